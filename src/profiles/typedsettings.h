#pragma once

#include <QString>

// What may be typed into the editable size and bitrate fields: only values the
// encoders take, read exactly as typed, so that a typed value never yields a useless
// file, a failed job or a job that quietly runs with another value.
namespace TypedSettings {

enum class Field { FrameSize, VideoBitrate, AudioBitrate };

// Both ends are allowed.
inline constexpr int kMinWidth = 16;
inline constexpr int kMinHeight = 16;
inline constexpr int kMaxWidth = 7680;
inline constexpr int kMaxHeight = 4320;
inline constexpr int kMinVideoKbps = 16;
inline constexpr int kMaxVideoKbps = 100000;
inline constexpr int kMinAudioKbps = 8;
inline constexpr int kMaxAudioKbps = 640;

// Whether a typed text is a value of the field that the job takes as it stands: a
// size as digits "x" digits, both even and within range (within what the video
// codec allows when one is given, by its display text); a bitrate in kbit/s as
// digits, with or without the "K" the listed bitrates carry.
bool accepts(Field field, const QString& text, const QString& videoCodec = {});

// The short note shown beside a field that refused a typed value.
QString rangeNote(Field field, const QString& videoCodec = {});

}  // namespace TypedSettings

#pragma once

#include <QString>

// What may be typed into the editable size and bitrate fields: only values the
// encoders take, so that a typed value never yields a useless file or a failed job.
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

// Whether a typed text is a value of the field within its range: a size as
// width "x" height, a bitrate in kbit/s as digits with or without a trailing "K".
bool accepts(Field field, const QString& text);

// The short note shown beside a field that refused a typed value.
QString rangeNote(Field field);

}  // namespace TypedSettings

#pragma once

#include <QString>

#include <optional>

// How the demux thread meets the end of its input: at the end of the file, or when
// reading fails (a stick pulled out, a share gone). Either way what was read plays
// and the preview ends as it does at the end of the file, with no box.

struct AVFormatContext;
struct PlayerState;

enum class ReadOutcome {
    TryAgain,  // nothing this time; the input goes on
    End,       // the end of the file
    Failed,    // the input cannot be read any further
};

// What a negative result of av_read_frame means; a failure is logged with its cause,
// cleared from the input and kept in player.reading_failed.
ReadOutcome readOutcome(PlayerState& player, AVFormatContext& input, int result);

// Nothing more comes from the input: the sound's queue is told so, and the picture
// decoder is sent the empty packet that drains what it holds, once until a seek
// clears drainQueued.
void endInput(PlayerState& player, bool& drainQueued);

// The box for a seek that failed, none when it failed because the input cannot be
// read: its own reads failed (ioError), or the reading had failed already and
// nothing was read since. The reading after such a seek meets the same failure,
// logs it and ends the preview, as at the end of the file.
std::optional<QString> seekFailedText(const QString& path, int ioError, bool readingFailed);

// Hands seekFailedText's box for the player's input, if it has one, to the window,
// and waits until it is closed.
void tellSeekFailed(PlayerState& player, const AVFormatContext& input);

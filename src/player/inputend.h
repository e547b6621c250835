#pragma once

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

// What a negative result of av_read_frame means; a failure is logged with its cause
// and cleared from the input.
ReadOutcome readOutcome(const PlayerState& player, AVFormatContext& input, int result);

// Nothing more comes from the input: the sound's queue is told so, and the picture
// decoder is sent the empty packet that drains what it holds, once until a seek
// clears drainQueued.
void endInput(PlayerState& player, bool& drainQueued);

// Tells the user that a seek failed. One that failed because the input cannot be
// read says nothing of its own: the reading after it meets the same failure, logs
// it and ends the preview, as at the end of the file.
void tellSeekFailed(const PlayerState& player, const AVFormatContext& input);

#pragma once

// The decisions of the video path as plain functions, so they can be checked
// without a thread or a window.

#include <cstdint>

namespace schedulerules {

constexpr int64_t kNoTimestamp = INT64_MIN;  // AV_NOPTS_VALUE
constexpr double kMaxPlausibleDelay = 10.0;
constexpr double kSyncThresholdFloor = 0.01;
constexpr double kNoSyncBound = 10.0;
constexpr float kPacingDecay = 0.95f;
constexpr float kPacingGrowth = 1.05f;
constexpr double kLateGrace = 0.5;
constexpr double kPositionAvLimit = 1.0;
constexpr int64_t kPositionSpacingUs = 30000;
constexpr double kRepeatFactor = 0.5;
// How far the sound's clock must be past a waiting picture's time before the wait is
// cut: more than one of the sound's blocks and than a picture's length at the usual
// rates, so that ordinary playback keeps its schedule.
constexpr double kSoundPassedPicture = 0.1;
// The longest the window goes without a new picture while pictures come in late: on a
// machine that decodes slower than the pictures' pace every one arrives past its
// turn, and dropping them all would show nothing and hold back the sound.
constexpr double kLongestUnseen = 0.25;

// Counts of timestamps that did not increase, and the last ones seen.
struct TimestampFaults
{
    int64_t badPts = 0;
    int64_t badDts = 0;
    int64_t lastPts = INT64_MIN;
    int64_t lastDts = INT64_MIN;
};

// Updates the counters with a decoded picture's timestamp and its packet's
// decoding timestamp and returns the one to use, in stream units (0 when none).
int64_t chooseTimestamp(TimestampFaults& faults, int64_t picturePts, int64_t packetDts);

// Adds one picture to the counter; false when the ratio drops this picture.
bool passesPacing(float& counter, float ratio);
// The ratio after the decoder found the ring full with no tick pending.
float decayedRatio(float ratio);

// One decoded picture: its time on the file's timeline, in seconds, and whether the
// pacing lets it go on.
struct PictureTurn
{
    double seconds;
    bool kept;
};
// stampedSeconds is the picture's own time, 0 when it has none: it then takes the
// predicted time. Every picture moves the prediction on by its duration (plus half a
// duration for each repeat), a dropped one too, so that drops take nothing out of
// the time line of pictures without times.
PictureTurn takePicture(double stampedSeconds, double& predicted, double duration, int repeat,
                        float& counter, float ratio);

// Seconds until the next picture: the gap between two timestamps when plausible,
// else the previous delay. Updates prevPts and prevDelay.
double pictureDelay(double pts, double& prevPts, double& prevDelay);
// The delay corrected by how far the video clock is from the audio clock.
double syncedDelay(double delay, double videoMinusAudio);

// How far to move the due time of the picture at the read index (and of those after
// it) so that it falls due when the sound reaches its time; `wait` is how long it still
// has until its due time (negative once due). Earlier, to now, once the sound has passed
// it: a jump forward in the times passes for a plausible delay when the picture is
// queued, before the sound has come to it. Later while the sound is behind the wall
// clock's schedule of it: over a picture that stands for seconds a sound held up (a busy
// machine, a device that runs slow) falls far behind. 0 within kSoundPassedPicture, and
// for a sound as far from the picture as the no-sync bound, which is not followed.
double soundShift(double pts, double audio, double wait);

// What the refresh does with the picture at the read index. ShowOverdue is a late
// picture shown because none has been seen for kLongestUnseen; it does not count as
// falling behind for the pacing, which would otherwise drop ever more of them.
enum class TickAction { Wait, Show, ShowOverdue, Drop };
// unseenFor is the wall time since the last picture was shown, infinite when none was
// since the start or the last seek.
TickAction decideTick(double now, double target, double nextTarget, int queued,
                      double unseenFor);

// The position the controls show.
double playbackPosition(bool hasAudio, bool hasVideo, double audio, double video,
                        double reference);
// Playback is over once the input has ended, the sound has been heard to its end
// and every picture has had its turn. Drained decoders alone also happen between a
// seek's flush and the packets after it.
bool playbackEnded(bool inputEnded, bool soundHeard, bool picturesShown);

// Whether the position may be written again now.
bool positionDue(int64_t lastUpdateUs, int64_t nowUs);

}  // namespace schedulerules

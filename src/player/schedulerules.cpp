#include "player/schedulerules.h"

#include <algorithm>
#include <cmath>

namespace schedulerules {

int64_t chooseTimestamp(TimestampFaults& faults, int64_t picturePts, int64_t packetDts)
{
    if (packetDts != kNoTimestamp) {
        if (packetDts <= faults.lastDts)
            ++faults.badDts;
        faults.lastDts = packetDts;
    }
    if (picturePts != kNoTimestamp) {
        if (picturePts <= faults.lastPts)
            ++faults.badPts;
        faults.lastPts = picturePts;
    }
    if (picturePts != kNoTimestamp && (faults.badPts < faults.badDts || packetDts == kNoTimestamp))
        return picturePts;
    if (packetDts != kNoTimestamp)
        return packetDts;
    return 0;
}

bool passesPacing(float& counter, float ratio)
{
    counter += 1.0f;
    if (counter < ratio)
        return false;
    counter -= std::max(ratio, 1.0f);
    return true;
}

float decayedRatio(float ratio)
{
    return std::max(ratio * kPacingDecay, kPacingDecay);
}

PictureTurn takePicture(double stampedSeconds, double& predicted, double duration, int repeat,
                        float& counter, float ratio)
{
    const double seconds = stampedSeconds != 0 ? stampedSeconds : predicted;
    predicted = seconds + duration + repeat * duration * kRepeatFactor;
    return {seconds, passesPacing(counter, ratio)};
}

double pictureDelay(double pts, double& prevPts, double& prevDelay)
{
    double delay = pts - prevPts;
    if (delay <= 0 || delay >= kMaxPlausibleDelay)
        delay = prevDelay;
    else
        prevDelay = delay;
    prevPts = pts;
    return delay;
}

double syncedDelay(double delay, double videoMinusAudio)
{
    const double threshold = std::max(kSyncThresholdFloor, delay);
    if (std::fabs(videoMinusAudio) < kNoSyncBound) {
        if (videoMinusAudio <= -threshold)
            return 0;
        if (videoMinusAudio >= threshold)
            return 2 * delay;
    }
    return delay;
}

double soundShift(double pts, double audio, double wait)
{
    const double untilSound = pts - audio;
    if (std::fabs(untilSound) >= kNoSyncBound)
        return 0;
    if (untilSound <= -kSoundPassedPicture)
        return wait > 0 ? -wait : 0;
    if (untilSound - wait >= kSoundPassedPicture)
        return untilSound - wait;
    return 0;
}

TickAction decideTick(double now, double target, double nextTarget, int queued,
                      double unseenFor)
{
    if (now < target)
        return TickAction::Wait;
    if (now > nextTarget && (queued > 1 || now > nextTarget + kLateGrace))
        return unseenFor >= kLongestUnseen ? TickAction::ShowOverdue : TickAction::Drop;
    return TickAction::Show;
}

double playbackPosition(bool hasAudio, bool hasVideo, double audio, double video,
                        double reference)
{
    if (hasAudio && hasVideo && audio - video > kPositionAvLimit)
        return reference - (audio - video);
    return reference;
}

bool playbackEnded(bool inputEnded, bool soundHeard, bool picturesShown)
{
    return inputEnded && soundHeard && picturesShown;
}

bool positionDue(int64_t lastUpdateUs, int64_t nowUs)
{
    return lastUpdateUs == 0 || nowUs - lastUpdateUs >= kPositionSpacingUs;
}

}  // namespace schedulerules

// Queues, clocks, requests and the video path's decisions, without threads of the
// player or a window.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

#include "player/packetfifo.h"
#include "player/playerclock.h"
#include "player/playerstate.h"
#include "player/schedulerules.h"

namespace {

AVPacket* payloadPacket(int size)
{
    AVPacket* packet = av_packet_alloc();
    av_new_packet(packet, size);
    std::memset(packet->data, 7, size);
    return packet;
}

struct Queue : testing::Test
{
    PacketFifo queue;
    void SetUp() override
    {
        initFlushPacket();
        initPacketFifo(queue);
    }
    void TearDown() override { destroyPacketFifo(queue); }
};

TEST_F(Queue, NewQueueHoldsOnlyTheFlushPacketAndChargesEachPacket)
{
    EXPECT_EQ(queue.packet_count, 1);
    EXPECT_EQ(queue.byte_size, 72);

    AVPacket* packet = payloadPacket(100);
    ASSERT_EQ(pushPacket(queue, packet), 0);
    av_packet_free(&packet);
    EXPECT_EQ(queue.packet_count, 2);
    EXPECT_EQ(queue.byte_size, 72 + 100 + 72);

    AVPacket* out = nullptr;
    ASSERT_EQ(popPacket(queue, &out), 1);
    EXPECT_EQ(out, &g_flushPacket);  // the very marker, not a copy
    EXPECT_TRUE(isFlushPacket(out));
    releasePacket(out);
    EXPECT_STREQ(reinterpret_cast<const char*>(g_flushPacket.data), "FLUSH");
    EXPECT_EQ(queue.byte_size, 172);

    ASSERT_EQ(popPacket(queue, &out), 1);
    EXPECT_FALSE(isFlushPacket(out));
    EXPECT_EQ(out->size, 100);
    EXPECT_EQ(out->data[99], 7);
    releasePacket(out);
    EXPECT_EQ(queue.packet_count, 0);
    EXPECT_EQ(queue.byte_size, 0);
}

TEST_F(Queue, PushedPacketOwnsItsPayloadEvenWhenTheSenderDidNot)
{
    uint8_t borrowed[16] = {1, 2, 3};
    AVPacket* packet = av_packet_alloc();
    packet->data = borrowed;
    packet->size = sizeof borrowed;
    ASSERT_EQ(pushPacket(queue, packet), 0);
    av_packet_free(&packet);
    borrowed[0] = 9;

    AVPacket* out = nullptr;
    popPacket(queue, &out);
    releasePacket(out);
    popPacket(queue, &out);
    EXPECT_NE(out->data, borrowed);
    EXPECT_EQ(out->data[0], 1);
    releasePacket(out);
}

TEST_F(Queue, AbortedQueuePopsMinusOneAtOnceAndClearKeepsTheAbort)
{
    abortPacketFifo(queue);
    AVPacket* out = nullptr;
    EXPECT_EQ(popPacket(queue, &out), -1);  // the flush packet is still queued
    clearPacketFifo(queue);
    EXPECT_EQ(queue.byte_size, 0);
    EXPECT_EQ(queue.aborted, 1);
    EXPECT_EQ(popPacket(queue, &out), -1);
}

TEST_F(Queue, AbortWakesAConsumerBlockedOnAnEmptyQueue)
{
    AVPacket* out = nullptr;
    popPacket(queue, &out);  // takes the flush packet; the queue is empty now
    std::atomic<int> result{0};
    std::thread consumer([&] {
        AVPacket* packet = nullptr;
        result = popPacket(queue, &packet);
    });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 100)
        std::this_thread::yield();
    EXPECT_EQ(result, 0);  // still waiting
    abortPacketFifo(queue);
    consumer.join();
    EXPECT_EQ(result, -1);
}

struct Clocks : testing::Test
{
    PlayerState player;
};

TEST_F(Clocks, PausedVideoClockStandsAndResumeDependsOnWhetherReadingPaused)
{
    // Wall times are bracketed, not assumed: a loaded machine may stop this thread anywhere.
    constexpr double kSlack = 1e-3;
    const double started = wallSeconds();
    player.shown_pts = 5.0;
    player.shown_pts_drift = 5.0 - started;
    togglePlayerPause(player);
    const double frozen = videoClock(player);
    EXPECT_DOUBLE_EQ(frozen, 5.0);
    const double pausedAt = wallSeconds();
    while (wallSeconds() - pausedAt < 0.2)
        std::this_thread::yield();
    EXPECT_DOUBLE_EQ(videoClock(player), frozen);

    // A local file cannot pause its reading: the clock goes on from where it stood.
    PlayerState local;
    local.shown_pts = 5.0;
    local.shown_pts_drift = 5.0 - pausedAt;
    local.is_paused = 1;
    local.read_pause_result = AVERROR(ENOSYS);
    const double beforeLocal = wallSeconds();
    togglePlayerPause(local);
    const double localClock = videoClock(local);
    const double afterLocal = wallSeconds();
    EXPECT_GE(localClock, 5.0 - kSlack);
    EXPECT_LE(localClock, 5.0 + (afterLocal - beforeLocal) + kSlack);

    // A reading that paused (or a pause not acted on yet, result 0) jumps on as if
    // it had never stopped.
    player.read_pause_result = 0;
    togglePlayerPause(player);
    EXPECT_EQ(player.is_paused, 0);
    const double before = wallSeconds();
    const double clock = videoClock(player);
    const double after = wallSeconds();
    EXPECT_GE(clock, 5.0 + (before - started) - kSlack);
    EXPECT_LE(clock, 5.0 + (after - started) + kSlack);
    EXPECT_GE(clock, 5.2 - kSlack);
}

TEST_F(Clocks, ReferenceIsTheVideoClockWithoutSound)
{
    player.shown_pts_drift = 3.0 - wallSeconds();
    const double earlier = videoClock(player);
    const double reference = referenceClock(player);
    EXPECT_GE(reference, earlier);
    EXPECT_LE(reference, videoClock(player));
}

TEST_F(Clocks, AudioClockCountsUnplayedBytesAtTheDeviceFormat)
{
    AVStream stream{};
    player.audio_av_stream = &stream;
    player.audio_pts_clock = 10.0;
    // A six-channel decoder on a stereo device at 48 kHz: 192000 bytes a second.
    player.audio_device_channels = 2;
    player.audio_device_rate = 48000;
    player.out_size = 19200;
    player.out_pos = 0;
    EXPECT_DOUBLE_EQ(audioClock(player), 10.0 - 0.1);
    player.out_pos = 19200;
    EXPECT_DOUBLE_EQ(audioClock(player), 10.0);
    EXPECT_DOUBLE_EQ(referenceClock(player), 10.0);
}

TEST_F(Clocks, SecondSeekBeforeTheFirstIsCarriedOutIsDropped)
{
    requestSeek(player, 1500000);
    requestSeek(player, 2500000);
    EXPECT_EQ(player.seek_pending, 1);
    EXPECT_EQ(player.seek_target_us, 1500000);
    player.seek_pending = 0;
    requestSeek(player, 2500000);
    EXPECT_EQ(player.seek_target_us, 2500000);
}

using namespace schedulerules;

TEST(TimestampChoice, PictureTimeOnlyWhenItFaultsLessOrThereIsNoDts)
{
    constexpr int64_t none = kNoTimestamp;
    const struct
    {
        TimestampFaults before;
        int64_t pts, dts, chosen;
    } cases[] = {
        {{0, 0, none, none}, 40, 40, 40},   // equal counts: the dts
        {{0, 0, none, none}, 80, 40, 40},
        {{0, 0, none, none}, 80, none, 80}, // no dts: the picture's time
        {{0, 3, none, none}, 80, 40, 80},   // dts faulted more often
        {{0, 0, none, none}, none, none, 0},
        {{0, 0, 100, 100}, 90, 120, 120},   // pts stepped back: counted
    };
    for (const auto& c : cases) {
        TimestampFaults faults = c.before;
        EXPECT_EQ(chooseTimestamp(faults, c.pts, c.dts), c.chosen) << c.pts << " " << c.dts;
    }
    TimestampFaults faults{0, 0, 100, 50};
    chooseTimestamp(faults, 90, 50);
    EXPECT_EQ(faults.badPts, 1);
    EXPECT_EQ(faults.badDts, 1);
    EXPECT_EQ(faults.lastPts, 90);
}

TEST(Pacing, RatioOneAndAHalfKeepsTwoOfEveryThree)
{
    float counter = 0;
    std::string pattern;
    for (int i = 0; i < 6; ++i)
        pattern += passesPacing(counter, 1.5f) ? 'k' : 'd';
    EXPECT_EQ(pattern, "dkkdkk");
    counter = 0;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(passesPacing(counter, 0.95f));
    EXPECT_FLOAT_EQ(decayedRatio(2.0f), 1.9f);
    EXPECT_FLOAT_EQ(decayedRatio(0.96f), 0.95f);
}

// Pictures without times take the predicted time; the pacing's drops move it on as
// kept pictures do, so the kept ones keep their places in the stream's time line.
TEST(PictureTime, DroppedPicturesMoveThePredictionOnAsKeptOnesDo)
{
    constexpr double d = 0.02;
    double predicted = 0;
    float counter = 0;
    std::vector<double> kept;
    for (int i = 0; i < 10; ++i) {
        const PictureTurn turn = takePicture(0, predicted, d, 0, counter, 2.0f);
        if (turn.kept)
            kept.push_back(turn.seconds);
    }
    ASSERT_EQ(kept.size(), 5u);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_NEAR(kept[i], (2 * i + 1) * d, 1e-9) << i;
    EXPECT_NEAR(predicted, 10 * d, 1e-9);

    // A picture with a time of its own sets the prediction; a repeat adds half a
    // duration each.
    const struct
    {
        double stamped;
        int repeat;
        double seconds, next;
    } cases[] = {{5.0, 0, 5.0, 5.0 + d}, {0, 0, 1.0, 1.0 + d}, {5.0, 2, 5.0, 5.0 + 2 * d}};
    for (const auto& c : cases) {
        predicted = 1.0;
        counter = 0;
        const PictureTurn turn = takePicture(c.stamped, predicted, d, c.repeat, counter, 1.0f);
        EXPECT_TRUE(turn.kept);
        EXPECT_DOUBLE_EQ(turn.seconds, c.seconds) << c.stamped;
        EXPECT_NEAR(predicted, c.next, 1e-9) << c.stamped;
    }
}

TEST(Delay, ImplausibleGapsReuseThePreviousDelay)
{
    const struct
    {
        double prevPts, prevDelay, pts, delay;
    } cases[] = {
        {1.00, 0.04, 1.25, 0.25},
        {1.00, 0.04, 1.00, 0.04},   // equal
        {1.00, 0.04, 0.50, 0.04},   // backwards
        {1.00, 0.04, 11.0, 0.04},   // 10 s jump
        {9223372036854775808.0, 0, 0.0, 0},  // first after a flush
    };
    for (const auto& c : cases) {
        double prevPts = c.prevPts, prevDelay = c.prevDelay;
        EXPECT_DOUBLE_EQ(pictureDelay(c.pts, prevPts, prevDelay), c.delay) << c.pts;
        EXPECT_DOUBLE_EQ(prevPts, c.pts);
    }
}

TEST(Sync, VideoBehindIsDueAtOnceAheadHoldsTwiceFarApartIsLeft)
{
    const struct
    {
        double delay, diff, result;
    } cases[] = {
        {0.04, 0.0, 0.04},   {0.04, -0.05, 0.0}, {0.04, 0.05, 0.08}, {0.04, 0.03, 0.04},
        {0.0, -0.01, 0.0},   {0.0, 0.005, 0.0},  {0.04, -12, 0.04},  {0.04, 10.0, 0.04},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(syncedDelay(c.delay, c.diff), c.result) << c.delay << " " << c.diff;
}

// The picture at the read index falls due when the sound reaches its time: at once when
// the sound has passed it (a jump forward in both streams), later while the sound lags
// behind the wall clock's schedule of a picture that stands for seconds; not for a sound
// a block away or too far off to follow.
TEST(Tick, APictureFallsDueWhenTheSoundReachesIt)
{
    const struct
    {
        double pts, audio, wait, shift;
    } cases[] = {
        {15.0, 15.2, 4.8, -4.8}, {15.0, 24.9, 5.0, -5.0},  // the sound crossed the jump first
        {15.0, 15.2, -0.1, 0.0},                           // passed, and already due
        {15.0, 15.02, 0.5, 0.0},                           // one block of sound ahead
        {15.0, 10.0, 5.0, 0.0},                            // on the sound's schedule
        {8.0, 7.0, 0.2, 0.8},                              // the sound lags: held for it
        {8.0, 7.3, -0.1, 0.8},                             // also once due by the wall clock
        {8.0, 7.95, 0.0, 0.0},                             // a block behind is near enough
        {15.0, 25.0, 1.0, 0.0}, {30.0, 15.0, 0.0, 0.0},    // too far apart to follow
    };
    for (const auto& c : cases)
        EXPECT_NEAR(soundShift(c.pts, c.audio, c.wait), c.shift, 1e-9)
            << c.pts << " " << c.audio << " " << c.wait;
}

TEST(Tick, LatePicturesAreDroppedOnlyWithASuccessorOrPastTheGraceWhileOthersAreSeen)
{
    using A = TickAction;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    const struct
    {
        double now, target, next;
        int queued;
        double unseenFor;
        A action;
    } cases[] = {
        {1.0, 1.5, 2.0, 1, 0.1, A::Wait},
        {1.6, 1.5, 2.0, 1, 0.1, A::Show},
        {2.2, 1.5, 2.0, 1, 0.1, A::Show},
        {2.6, 1.5, 2.0, 1, 0.1, A::Drop},
        {2.2, 1.5, 2.0, 2, 0.1, A::Drop},
        {1.9, 1.5, 2.0, 2, 0.1, A::Show},
        // No picture seen for a while, or none since the start or a seek: a late one is
        // shown rather than dropped; one on time or still waiting is as before.
        {2.6, 1.5, 2.0, 1, kLongestUnseen, A::ShowOverdue},
        {2.2, 1.5, 2.0, 2, kNone, A::ShowOverdue},
        {2.2, 1.5, 2.0, 2, kLongestUnseen - 0.01, A::Drop},
        {1.6, 1.5, 2.0, 1, kNone, A::Show},
        {1.0, 1.5, 2.0, 2, kNone, A::Wait},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decideTick(c.now, c.target, c.next, c.queued, c.unseenFor), c.action)
            << c.now << " " << c.queued << " " << c.unseenFor;
}

TEST(EndOfPlayback, OnlyAfterTheEndOfTheInputWithTheSoundHeardAndEveryPictureShown)
{
    EXPECT_TRUE(playbackEnded(true, true, true));
    EXPECT_FALSE(playbackEnded(false, true, true));  // between a flush and the next packets
    EXPECT_FALSE(playbackEnded(true, false, true));  // the device still plays the tail
    EXPECT_FALSE(playbackEnded(true, true, false));  // pictures left in the decoder or ring
}

TEST(Position, FollowsTheVideoWhenTheAudioRunsMoreThanASecondAhead)
{
    EXPECT_DOUBLE_EQ(playbackPosition(true, true, 11.5, 10.0, 11.5), 10.0);
    EXPECT_DOUBLE_EQ(playbackPosition(true, true, 10.5, 10.0, 10.5), 10.5);
    EXPECT_DOUBLE_EQ(playbackPosition(true, false, 11.5, 10.0, 11.5), 11.5);
    EXPECT_TRUE(positionDue(0, 5));
    EXPECT_FALSE(positionDue(1000000, 1029999));
    EXPECT_TRUE(positionDue(1000000, 1030000));
    EXPECT_FALSE(positionDue(1000000, 999000));
}

}  // namespace

// The end of a preview and seeks, through Play on rows added by the real adding path:
// every picture is shown, the whole sound reaches the device (SDL's disk driver
// writes what it receives), nothing sounds after the end, seeks in a clip with
// sparse key frames keep the pictures coming, and the sound thread rests while
// nothing plays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "player/framescheduler.h"
#include "player/playerclock.h"
#include "player/playersuite.h"
#include "player/playsteps.h"
#include "player/soundthread.h"

namespace {

using namespace playsteps;

constexpr double kToneSeconds = 4.0;
constexpr int kPictures = 100;  // 4 s at 25 a second
constexpr double kPictureSeconds = 0.04;
// How long the sound thread must be seen resting.
constexpr int kRestSpanMs = 300;
constexpr int kQuiet = 200;
// A stretch of quiet this long inside the tone is a gap (a zero crossing of the
// 440 Hz tone is quiet for a sample or two).
constexpr double kGapSeconds = 0.005;

const char* const kTone = "sine=frequency=440:sample_rate=48000:duration=4";
const char* const kPicture = "testsrc=size=160x120:rate=25:duration=4";

struct Capture
{
    std::vector<int16_t> samples;
    int channels = 1;
    int rate = 48000;

    int16_t at(long frame) const { return samples[size_t(frame * channels)]; }
    long frames() const { return long(samples.size()) / channels; }
};

// First and last sounding frame of the first channel, -1 when all is quiet.
std::pair<long, long> soundingSpan(const Capture& c)
{
    long first = -1;
    long last = -1;
    for (long i = 0; i < c.frames(); ++i) {
        if (std::abs(c.at(i)) > kQuiet) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return {first, last};
}

// The longest quiet stretch between the first and the last sounding frame.
double longestGap(const Capture& c)
{
    const auto [first, last] = soundingSpan(c);
    long longest = 0;
    long run = 0;
    for (long i = first; first >= 0 && i <= last; ++i) {
        run = std::abs(c.at(i)) > kQuiet ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return double(longest) / c.rate;
}

// The span of the tone less the gaps in it.
double heardSeconds(const Capture& c)
{
    const auto [first, last] = soundingSpan(c);
    long gaps = 0;
    long run = 0;
    const long shortest = long(kGapSeconds * c.rate);
    for (long i = first; first >= 0 && i <= last; ++i) {
        if (std::abs(c.at(i)) > kQuiet) {
            gaps += run >= shortest ? run : 0;
            run = 0;
        } else {
            ++run;
        }
    }
    return first < 0 ? 0 : double(last - first - gaps) / c.rate;
}

struct Shown
{
    double pts;
    qint64 atMs;
};

std::vector<Shown>* g_shown = nullptr;
QElapsedTimer g_since;
// Pictures dropped for coming late; the video thread drops some, so under a lock.
std::mutex g_droppedLock;
std::vector<double> g_dropped;

void recordShown(const PlayerState& player)
{
    if (g_shown)
        g_shown->push_back({player.shown_pts, g_since.elapsed()});
}

void recordDropped(const PlayerState&, double pts)
{
    std::lock_guard<std::mutex> hold(g_droppedLock);
    g_dropped.push_back(pts);
}

class PlayEnd : public RowPlayerSuite
{
protected:
    static void SetUpTestSuite() { prepareSuite({}); }

    void SetUp() override
    {
        RowPlayerSuite::SetUp();
        m_shown.clear();
        g_shown = &m_shown;
        g_since.start();
        g_pictureShownHook = recordShown;
        g_pictureDroppedHook = recordDropped;
        droppedPts();
    }

    void TearDown() override
    {
        g_pictureShownHook = nullptr;
        g_pictureDroppedHook = nullptr;
        g_shown = nullptr;
        RowPlayerSuite::TearDown();
    }

    // The file as the list's only and current row; its sound goes to path + ".raw".
    void addAsCurrentRow(const QString& path)
    {
        qputenv("SDL_DISKAUDIOFILE", (path + ".raw").toLocal8Bit());
        addFiles({path});
        ASSERT_EQ(list()->topLevelItemCount(), 1);
        list()->setCurrentItem(list()->topLevelItem(0));
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
    }

    // Adds the file as the current row and presses Play; returns once the preview has
    // ended and the window has put the preview back to its start, paused.
    void playRow(const QString& path, std::vector<Steps::Step> steps = {})
    {
        addAsCurrentRow(path);
        Steps run(std::move(steps));
        window().on_PlayButton_clicked();
        EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kEventTimeoutMs));
        // The window's poll notices the end, rewinds the preview and pauses it again.
        EXPECT_TRUE(testsupport::spinUntil(
            [&] {
                return g_currentPlayer && g_currentPlayer->is_paused &&
                       !ui()->StopButton->isEnabled();
            },
            kEventTimeoutMs));
        // Until the sound thread rests: a rewind's sound, had it any, has reached the
        // device by then.
        EXPECT_TRUE(testsupport::spinUntil(soundThreadRests(kRestSpanMs), kEventTimeoutMs))
            << "resting after the end";
    }

    // The times of the pictures dropped since the last call, in order.
    static std::vector<double> droppedPts()
    {
        std::lock_guard<std::mutex> hold(g_droppedLock);
        std::vector<double> pts;
        pts.swap(g_dropped);
        return pts;
    }

    Capture captured(const QString& path, int channels, int rate)
    {
        stopCurrentPlayer();  // closing the device closes the file
        Capture c;
        c.channels = channels;
        c.rate = rate;
        QFile file(path + ".raw");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        c.samples.resize(size_t(bytes.size()) / 2);
        std::memcpy(c.samples.data(), bytes.constData(), c.samples.size() * 2);
        return c;
    }

    std::vector<Shown> m_shown;
};

TEST_F(PlayEnd, EveryPictureAndTheWholeSoundPlayAndNothingSoundsAfterTheEnd)
{
    const struct
    {
        const char* name;
        QStringList codecs;
        int pictures;
        int channels;
    } files[] = {
        {"clip.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}, kPictures, 1},
        {"clip.MTS",
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "ac3", "-f", "mpegts",
          "-mpegts_m2ts_mode", "1"},
         kPictures, 1},
        {"clip.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2"}, kPictures, 1},
        {"clip.mkv", {"-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-c:a", "libopus"}, kPictures, 1},
        {"tone.mp3", {"-c:a", "libmp3lame"}, 0, 1},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        QStringList inputs = {"-f", "lavfi", "-i", kTone};
        if (file.pictures > 0)
            inputs << "-f" << "lavfi" << "-i" << kPicture;
        const QString path = makeFile(file.name, inputs + file.codecs);
        m_shown.clear();
        droppedPts();
        playRow(path);
        const std::vector<double> dropped = droppedPts();
        if (file.pictures == 0) {
            EXPECT_TRUE(m_shown.empty());
            EXPECT_TRUE(dropped.empty());
        } else {
            // Every picture had its turn once: shown, or dropped for coming late (a
            // busy machine drops some, as any player does). None is lost, at the end
            // least of all, and the last one is there to be seen.
            ASSERT_FALSE(m_shown.empty());
            std::vector<double> turns = dropped;
            for (const Shown& shown : m_shown)
                turns.push_back(shown.pts);
            std::sort(turns.begin(), turns.end());
            EXPECT_EQ(int(turns.size()), file.pictures) << m_shown.size() << " shown";
            for (size_t i = 1; i < turns.size(); ++i)
                EXPECT_NEAR(turns[i] - turns[i - 1], kPictureSeconds, kPictureSeconds / 2)
                    << "at " << turns[i];
            EXPECT_NEAR(m_shown.back().pts, turns.back(), kPictureSeconds / 2);
        }

        const Capture c = captured(path, file.channels, 48000);
        const auto [first, last] = soundingSpan(c);
        ASSERT_GE(first, 0);
        EXPECT_NEAR(double(last - first) / c.rate, kToneSeconds, 0.05);
        EXPECT_LT(longestGap(c), kGapSeconds);
        window().clean();
    }
}

TEST_F(PlayEnd, TheSoundThreadRestsWhilePausedAndAfterTheEndAndNothingIsCut)
{
    const QString path = makeFile("pause.mp4", {"-f", "lavfi", "-i", kTone, "-f", "lavfi", "-i",
                                                kPicture, "-c:v", "libx264", "-pix_fmt",
                                                "yuv420p", "-c:a", "aac"});
    // The engine's own pause and resume: the window's Pause leaves Stop disabled,
    // and its list poll stops a preview that plays so.
    const auto toggle = [] { togglePlayerPause(*g_currentPlayer); };
    playRow(path, {{"a second in", [] { return pictureShown() && g_playPosition > 1.0; }, toggle},
                   {"resting while paused", soundThreadRests(kRestSpanMs), toggle},
                   {"sounding again", soundThreadCallsBack(), {}}});
    // playRow has seen it rest after the end as well.
    // The device hears nothing while its thread rests: the tone comes whole, with
    // no more than the device's few silent buffers before the rest between its parts.
    const Capture c = captured(path, 1, 48000);
    EXPECT_NEAR(heardSeconds(c), kToneSeconds, 0.05);
}

TEST_F(PlayEnd, PicturesFollowEverySeekWhateverTheSpacingOfKeyFrames)
{
    constexpr int kSeconds = 30;
    const QStringList source = {"-f", "lavfi", "-i",
                                QString("testsrc2=size=320x240:rate=25:duration=%1").arg(kSeconds),
                                "-f", "lavfi", "-i",
                                QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(kSeconds),
                                "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                                "-sc_threshold", "0", "-c:a", "ac3", "-f", "mpegts"};
    const struct
    {
        const char* name;
        int keyInterval;
    } files[] = {
        {"sparse keys.ts", 250},  // x264's default: a key frame every 10 s
        {"camera.MTS", 12},
    };
    // Forward and back, across and within the spans between key frames.
    const int values[] = {20, 60, 35, 85, 10, 15};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = makeFile(
            file.name, source + QStringList{"-g", QString::number(file.keyInterval),
                                            "-keyint_min", QString::number(file.keyInterval)});
        std::vector<Steps::Step> steps{{"playing", pictureShown, {}}};
        auto target = std::make_shared<double>(0);
        auto since = std::make_shared<size_t>(0);
        for (const int value : values) {
            steps.push_back({"seek", always, [this, value, target, since] {
                                 const PlayerState& player = *g_currentPlayer;
                                 *target = (player.input_start_us + player.input_duration_us *
                                                                        (value / 100.0)) /
                                           1e6;
                                 *since = m_shown.size();
                                 window().on_horizontalSlider_sliderPressed();
                                 window().on_horizontalSlider_sliderMoved(value);
                                 window().on_horizontalSlider_sliderReleased();
                             }});
            // Pictures from the target on, and then a second of them.
            steps.push_back({"pictures after the seek", [this, target, since] {
                                 double landed = -1;
                                 for (size_t i = *since; i < m_shown.size(); ++i) {
                                     const double pts = m_shown[i].pts;
                                     if (landed < 0 && std::abs(pts - *target) < 0.5)
                                         landed = pts;
                                     if (landed >= 0 && pts > landed + 1.0)
                                         return true;
                                 }
                                 return false;
                             },
                             {}});
        }
        steps.push_back({"done", always, endPlayback});
        addAsCurrentRow(path);
        Steps run(std::move(steps));
        window().on_PlayButton_clicked();
        EXPECT_TRUE(run.finished());
        stopCurrentPlayer();
        window().clean();
    }
}

TEST_F(PlayEnd, SoundWithACoverPictureFollowsASeek)
{
    const QString cover = makeFile("cover.png", {"-f", "lavfi", "-i", "testsrc=size=300x300",
                                                 "-frames:v", "1"});
    const QStringList tone = {"-f", "lavfi", "-i",
                              "sine=frequency=440:sample_rate=48000:duration=10"};
    const struct
    {
        const char* name;
        QStringList picture;
    } files[] = {
        {"cover.mp3", {"-i", cover, "-map", "0:a", "-map", "1:v", "-c:v", "png",
                       "-disposition:v", "attached_pic"}},
        {"plain.mp3", {}},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = makeFile(file.name, tone + file.picture + QStringList{"-c:a", "libmp3lame"});
        auto target = std::make_shared<double>(-1);
        playRow(path, {{"playing", [] { return g_currentPlayer && g_playPosition > 0.5; },
                        [this, target] {
                            const PlayerState& player = *g_currentPlayer;
                            *target = (player.input_start_us + player.input_duration_us * 0.6) / 1e6;
                            window().on_horizontalSlider_sliderPressed();
                            window().on_horizontalSlider_sliderMoved(60);
                            window().on_horizontalSlider_sliderReleased();
                        }},
                       {"landed", [target] { return g_playPosition > *target + 0.5; },
                        endPlayback}});
        stopCurrentPlayer();
        window().clean();
    }
}

}  // namespace

// Files shaped as users' files are (odd and small widths, a phone's portrait video,
// cover art, no sound, late or short sound, hi-res audio) played through Play on the
// real window, and the impatient click sequences that used to freeze or stop a
// preview. Rows come through the real adding path; clips are made by ffmpeg.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QMutexLocker>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "mainwindow/sharedwindow.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playerstate.h"
#include "player/playersuite.h"
#include "player/playsteps.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

namespace {

using namespace playsteps;

constexpr int kPlaybackBoundMs = playsteps::kPlayWatchdogMs;
// The picture moves before the preview's own clock has run this far: a picture that
// stands while the clock runs on is the fault, however busy the machine.
constexpr double kMovingWithinSeconds = 1.0;
constexpr int kRounds = 20;
// Distinct pictures that make a picture "moving".
constexpr int kMovingPictures = 3;
constexpr char kH264Aac[] = "-c:v libx264 -pix_fmt yuv420p -c:a aac";

struct MadeClip
{
    const char* name;
    QStringList ffmpegArgs;  // inputs and codecs; the output path is appended
};

QStringList video(const char* size, double seconds)
{
    return {"-f", "lavfi", "-i",
            QString("testsrc=size=%1:rate=25:duration=%2").arg(size).arg(seconds)};
}

QStringList tone(double seconds, int rate = 44100, double offset = 0)
{
    QStringList args;
    if (offset > 0)
        args << "-itsoffset" << QString::number(offset);
    return args << "-f" << "lavfi" << "-i"
                << QString("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds);
}

QStringList operator+(QStringList a, const char* more)
{
    return a << QString::fromUtf8(more).split(' ');
}

// A fingerprint of the shown picture: rows spread over it, enough to tell frames apart.
QByteArray picturePrint()
{
    QMutexLocker hold(&g_previewImageLock);
    if (g_previewImage.isNull())
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    const int rows = g_previewImage.height();
    const int bytes = g_previewImage.width() * 3;
    for (int y = 0; y < rows; y += std::max(1, rows / 16))
        hash.addData(QByteArrayView(g_previewImage.constScanLine(y), bytes));
    return hash.result();
}

// Counts distinct pictures from the moment it is armed.
class MotionProbe
{
public:
    MotionProbe()
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this] { sample(); });
        m_tick.start(10);
    }
    void arm()
    {
        m_last = picturePrint();
        m_changes = 0;
        m_armed = true;
        m_movedAt = -1;
    }
    bool moving() const { return m_movedAt >= 0; }
    // The preview's position when the picture had moved.
    double movedAt() const { return m_movedAt; }

private:
    void sample()
    {
        if (!m_armed || moving())
            return;
        const QByteArray print = picturePrint();
        if (print.isEmpty() || print == m_last)
            return;
        m_last = print;
        if (++m_changes >= kMovingPictures)
            m_movedAt = g_playPosition;
    }

    QTimer m_tick;
    bool m_armed = false;
    QByteArray m_last;
    int m_changes = 0;
    double m_movedAt = -1;
};

class RealFiles : public RowPlayerSuite
{
protected:
    static void SetUpTestSuite()
    {
        prepareSuite({});
        const MadeClip clips[] = {
            {"w2.mp4", video("2x2", 3.7) + tone(3.7) + kH264Aac},
            {"w120.mp4", video("120x90", 3.7) + tone(3.7) + kH264Aac},
            {"odd size 351x239.avi",
             video("351x239", 3.7) + tone(3.7) + "-c:v mpeg4 -pix_fmt yuv420p -c:a libmp3lame"},
            {"w360.mp4", video("360x240", 3.7) + tone(3.7) + kH264Aac},
            {"w426.mp4", video("426x240", 3.7) + tone(3.7) + kH264Aac},
            {"w1000.mp4", video("1000x562", 3.7) + tone(3.7) + kH264Aac},
            {"phone 1080x1920.mp4", video("1080x1920", 3.7) + tone(3.7) + kH264Aac},
            {"w1920.mp4", video("1920x1080", 3.7) + tone(3.7) + kH264Aac},
            {"cover.mp3", tone(3.7) + "-f lavfi -i color=c=red:s=300x300:d=0.04 -map 0 -map 1 "
                                      "-c:a libmp3lame -c:v mjpeg -disposition:v attached_pic"},
            {"silent.mp4", video("1280x720", 3.7) + "-c:v libx264 -pix_fmt yuv420p"},
            {"hires 96k.flac", tone(3.7, 96000) + "-c:a flac -sample_fmt s32"},
            {"short sound.mkv", video("320x240", 3.7) + tone(1.7) + kH264Aac},
            {"late sound.mkv", video("320x240", 3.7) + tone(1.7, 44100, 2.0) + kH264Aac},
            {"one second.mp4", video("160x120", 1.0) + tone(1.0) + kH264Aac},
        };
        for (const MadeClip& clip : clips) {
            const QStringList args = QStringList{"-v", "error", "-y"} + clip.ffmpegArgs
                                     << clipPath(clip.name);
            QString output;
            ASSERT_EQ(testsupport::runCommand("ffmpeg", args, &output), 0)
                << clip.name << ": " << args.join(' ').toStdString() << "\n"
                << output.toStdString();
        }
    }

    // Play pressed from the event loop, and the events served until the steps end.
    void playThrough(Steps& steps, bool pressPlay = true)
    {
        if (pressPlay)
            QTimer::singleShot(0, [this] { window().on_PlayButton_clicked(); });
        const bool ended = testsupport::spinUntil(
            [&] { return steps.finished() && g_playerLoopDepth == 0; }, kPlaybackBoundMs * 3);
        EXPECT_TRUE(ended);
        if (!ended)
            g_playerStopRequested = 1;
    }

};

TEST_F(RealFiles, EveryShapePlaysToItsEndWithAMovingPictureAndTheLabelAtItsLength)
{
    const struct
    {
        const char* name;
        QSize picture;  // empty: no picture, the spectrum shows
        bool moving;
    } cases[] = {
        {"w2.mp4", {2, 2}, false},  // too small to tell frames apart
        {"w120.mp4", {120, 90}, true},
        {"odd size 351x239.avi", {351, 239}, true},
        {"w360.mp4", {360, 240}, true},
        {"w426.mp4", {426, 240}, true},
        {"w1000.mp4", {1000, 562}, true},
        {"phone 1080x1920.mp4", {1080, 1920}, true},
        {"w1920.mp4", {1920, 1080}, true},
        {"cover.mp3", {300, 300}, false},
        {"silent.mp4", {1280, 720}, true},
        {"hires 96k.flac", {}, false},
        {"short sound.mkv", {320, 240}, true},
        {"late sound.mkv", {320, 240}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window().clean();
        addRows({c.name});
        if (HasFatalFailure())
            return;
        select(0);
        {
            QMutexLocker hold(&g_previewImageLock);
            g_previewImage = QImage();
        }
        QSet<QByteArray> pictures;
        QString lastLabel;
        bool labelAtLength = false;
        bool spectrum = false;
        QSize shown;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (const QByteArray print = picturePrint(); !print.isEmpty())
                pictures.insert(print);
            {
                QMutexLocker hold(&g_previewImageLock);
                if (!g_previewImage.isNull())
                    shown = g_previewImage.size();
            }
            if (g_currentPlayer && g_currentPlayer->visual_mode == VisualSpectrum &&
                g_audioCallbackTime > 0)
                spectrum = true;
            lastLabel = ui()->labelTime->text();
            labelAtLength = labelAtLength || lastLabel == "00:00:03 / 00:00:03";
        });
        watch.start(10);
        QTimer bound;
        bound.setSingleShot(true);
        bool boundHit = false;
        QObject::connect(&bound, &QTimer::timeout, [&] {
            boundHit = true;
            g_playerStopRequested = 1;
        });
        bound.start(kPlaybackBoundMs);
        QElapsedTimer clock;
        clock.start();
        window().on_PlayButton_clicked();
        const qint64 playedMs = clock.elapsed();
        // The poll that follows the end stops the preview.
        EXPECT_TRUE(testsupport::spinUntil([&] { return !ui()->StopButton->isEnabled(); }, kEventTimeoutMs));
        watch.stop();

        EXPECT_FALSE(boundHit);
        EXPECT_GT(playedMs, 3000) << "ended early";
        EXPECT_TRUE(labelAtLength) << "label last read " << lastLabel.toStdString();
        if (c.picture.isEmpty()) {
            EXPECT_TRUE(spectrum);
        } else {
            EXPECT_EQ(shown, c.picture);
            if (c.moving)
                EXPECT_GE(pictures.size(), 25) << "distinct pictures";
        }
    }
}

// Each sequence ends with a picture that moves within the clip's first second, twenty
// times over.
TEST_F(RealFiles, VideoRowPlayedWithoutStopAfterASoundFileMovesAtOnce)
{
    addRows({"hires 96k.flac", "w426.mp4"});
    if (HasFatalFailure())
        return;
    MotionProbe probe;
    std::vector<Steps::Step> steps;
    for (int round = 0; round < kRounds; ++round) {
        steps.push_back({"sound playing", afterMs(300), [this, &probe] {
                             select(1);
                             window().on_PlayButton_clicked();
                             probe.arm();
                         }});
        steps.push_back({"picture moves", [&probe] { return probe.moving(); }, [this, &probe] {
                             EXPECT_LE(probe.movedAt(), kMovingWithinSeconds);
                             select(0);
                             window().on_PlayButton_clicked();
                         }});
    }
    steps.push_back({"done", always, endPlayback});
    select(0);
    Steps run(std::move(steps));
    playThrough(run);
}

TEST_F(RealFiles, PlayRightAfterTheEndMovesAtOnce)
{
    addRows({"one second.mp4"});
    if (HasFatalFailure())
        return;
    select(0);
    MotionProbe probe;
    std::vector<Steps::Step> steps;
    for (int round = 0; round < kRounds; ++round) {
        // The loop leaves as the clip ends: Play follows within a poll of that.
        steps.push_back({"clip ended", [] { return g_playerLoopDepth == 0; },
                         [this] { window().on_PlayButton_clicked(); }});
        // Armed once the new loop runs, so the ended picture does not count.
        steps.push_back({"new preview", always, [&probe] { probe.arm(); }});
        steps.push_back({"picture moves", [&probe] { return probe.moving(); }, [&probe] {
                             EXPECT_LE(probe.movedAt(), kMovingWithinSeconds);
                         }});
    }
    Steps run(std::move(steps));
    playThrough(run, false);
}

TEST_F(RealFiles, PlayWhilePlayingAndPlayRightAfterStopMoveAtOnce)
{
    addRows({"w360.mp4"});
    if (HasFatalFailure())
        return;
    select(0);
    MotionProbe probe;
    std::vector<Steps::Step> steps;
    for (int round = 0; round < kRounds; ++round) {
        // Play inside Play.
        steps.push_back({"playing", afterMs(200), [this, &probe] {
                             window().on_PlayButton_clicked();
                             probe.arm();
                         }});
        steps.push_back({"moves after Play", [&probe] { return probe.moving(); }, [this, &probe] {
                             EXPECT_LE(probe.movedAt(), kMovingWithinSeconds);
                             window().on_StopButton_clicked();
                         }});
        // Play within the pause that a Stop schedules.
        steps.push_back({"stopped", afterMs(20), [this, &probe] {
                             window().on_PlayButton_clicked();
                             probe.arm();
                         }});
        steps.push_back({"moves after Stop and Play", [&probe] { return probe.moving(); },
                         [&probe] { EXPECT_LE(probe.movedAt(), kMovingWithinSeconds); }});
        steps.push_back({"still playing", afterMs(200),
                         [] { EXPECT_FALSE(playerPaused()); }});
    }
    steps.push_back({"done", always, endPlayback});
    Steps run(std::move(steps));
    playThrough(run);
    EXPECT_LE(g_playerLoopDepth, 0);
}

TEST_F(RealFiles, ThousandsOfPlayAndStopClicksKeepTheStackFlat)
{
    addRows({"one second.mp4"});
    if (HasFatalFailure())
        return;
    select(0);
    constexpr int kClicks = 3000;
    constexpr int kEarly = 10;
    int clicks = 0;
    int deepestLoop = 0;
    uintptr_t stackAfterEarly = 0;
    uintptr_t stackAtEnd = 0;
    // Each click is its own event, served by whatever preview loop runs, as a
    // user's clicks are.
    std::function<void()> click = [&] {
        volatile char here = 0;
        const auto address = reinterpret_cast<uintptr_t>(&here);
        if (clicks == kEarly)
            stackAfterEarly = address;
        deepestLoop = std::max(deepestLoop, g_playerLoopDepth);
        if (clicks == kClicks) {
            stackAtEnd = address;
            g_playerStopRequested = 1;
            return;
        }
        ++clicks;
        QTimer::singleShot(0, click);
        if (clicks % 2)
            window().on_PlayButton_clicked();
        else
            window().on_StopButton_clicked();
    };
    QTimer::singleShot(0, click);
    EXPECT_TRUE(testsupport::spinUntil([&] { return stackAtEnd != 0 && g_playerLoopDepth == 0; },
                                       300000));
    EXPECT_EQ(clicks, kClicks);
    EXPECT_EQ(deepestLoop, 1);
    EXPECT_EQ(stackAtEnd, stackAfterEarly);
}

}  // namespace

// A preview whose file stops being readable part-way (a stick pulled out, a share
// gone) plays what was read and ends as at the end of the file. The reads fail
// inside FFmpeg's own calls through a preloaded library, on real clips played
// through Play on a row added by the real adding path.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

#include "player/inputend.h"
#include "player/playerclock.h"
#include "player/playersuite.h"
#include "player/playsteps.h"

namespace {

using namespace playsteps;

// The preloaded library's controls, found at run time.
bool failReads(const char* path, long long fromOffset)
{
    using Arm = bool (*)(const char*, long long);
    static const auto arm = reinterpret_cast<Arm>(dlsym(RTLD_DEFAULT, "zelmoFailReads"));
    return arm && arm(path, fromOffset);
}

long long failedReads()
{
    using Count = long long (*)();
    static const auto count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "zelmoFailedReads"));
    return count ? count() : -1;
}

// Generous: the end comes within a second or two on a quiet machine.
constexpr int kEndShownMs = 60000;

class ReadError : public RowPlayerSuite
{
protected:
    static void SetUpTestSuite() { prepareSuite({}); }

    void TearDown() override
    {
        failReads(nullptr, 0);
        RowPlayerSuite::TearDown();
    }

    // Reads of the file fail from that share of its bytes on.
    void failFrom(const QString& path, double share)
    {
        const long long offset = static_cast<long long>(QFileInfo(path).size() * share);
        ASSERT_TRUE(failReads(QFile::encodeName(path).constData(), offset));
    }

    // The file as the list's only and current row.
    void addAsCurrentRow(const QString& path)
    {
        addFiles({path});
        ASSERT_EQ(list()->topLevelItemCount(), 1);
        select(0);
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
    }

    // Play, the steps inside the preview, and then the window as after the end of a
    // file: Play shown again, Stop disabled, the preview rewound and paused, and no
    // message box on the way, also when the rewind cannot read the file either.
    void playToTheEnd(std::vector<Steps::Step> steps = {})
    {
        const auto boxShown = testsupport::onNextModal([](QWidget* box) { box->close(); },
                                                       kPlayWatchdogMs + 2 * kEndShownMs);
        Steps run(std::move(steps));
        window().on_PlayButton_clicked();
        EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kEndShownMs));
        EXPECT_TRUE(testsupport::spinUntil(
            [this] {
                return g_currentPlayer && g_currentPlayer->is_paused &&
                       !ui()->PlayButton->isHidden() && ui()->PauseButton->isHidden() &&
                       !ui()->StopButton->isEnabled();
            },
            kEndShownMs))
            << "the preview never came to its end";
        // A seek that fails waits for its box to be closed before it is done.
        EXPECT_TRUE(testsupport::spinUntil(
            [] { return g_currentPlayer && !g_currentPlayer->seek_pending; }, kEndShownMs));
        EXPECT_FALSE(*boxShown) << "a message box came up";
        EXPECT_GT(failedReads(), 0) << "the reading never failed";
    }
};

QStringList lavfi(const char* source, int seconds)
{
    return {"-f", "lavfi", "-i", QString("%1:duration=%2").arg(source).arg(seconds)};
}

const char* const kPicture = "testsrc2=size=320x240:rate=25";
const char* const kTone = "sine=frequency=440:sample_rate=48000";
const QStringList kCameraCodecs = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "ac3",
                                   "-f", "mpegts"};

TEST_F(ReadError, WhilePlayingEndsThePreviewAsTheEndOfTheFileDoes)
{
    // Reads fail from half the file on, or, as when a stick is pulled out, at any
    // offset from a second into the preview on.
    constexpr double kPulled = -1;
    const struct
    {
        const char* name;
        QStringList args;
        double failFromShare;
    } files[] = {
        // The reading runs far ahead of what plays: the error comes early on.
        {"camera.MTS", lavfi(kPicture, 6) + lavfi(kTone, 6) + kCameraCodecs, 0.5},
        // A few pictures ahead of what plays: the error comes half-way through.
        {"pictures.mp4",
         lavfi(kPicture, 6) + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags",
                                          "+faststart"},
         0.5},
        {"tone.mp3", lavfi(kTone, 6) + QStringList{"-c:a", "libmp3lame"}, 0.5},
        // Sound dense enough that the reading stays a few seconds ahead; the rewind
        // at the end cannot read the file either.
        {"pulled.MTS", lavfi(kPicture, 10) + lavfi(kTone, 10) + kCameraCodecs +
                           QStringList{"-b:a", "448k"},
         kPulled},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = makeFile(file.name, file.args);
        addAsCurrentRow(path);
        std::vector<Steps::Step> steps;
        if (file.failFromShare == kPulled)
            steps.push_back({"a second in", [] { return pictureShown() && g_playPosition > 1.0; },
                             [this, path] { failFrom(path, 0); }});
        else
            failFrom(path, file.failFromShare);
        playToTheEnd(std::move(steps));
        failReads(nullptr, 0);
        stopCurrentPlayer();
        window().on_StopButton_clicked();
        window().clean();
    }
}

// The reading goes on while paused until the queues are full; after a seek it fills
// them anew, and the error can come then.
TEST_F(ReadError, MetWhilePausedEndsThePreviewOnceResumed)
{
    const QString path =
        makeFile("paused.mp4", lavfi(kPicture, 6) + lavfi(kTone, 6) +
                                   QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g",
                                               "25", "-c:a", "aac", "-movflags", "+faststart"});
    addAsCurrentRow(path);
    // The engine's own pause and resume: the window's Pause leaves Stop disabled,
    // and its list poll stops a preview that plays so.
    const auto toggle = [] { togglePlayerPause(*g_currentPlayer); };
    playToTheEnd({{"playing", pictureShown, toggle},
                  {"paused",
                   [] { return playerPaused() && !g_currentPlayer->seek_pending; },
                   [this, path] {
                       failFrom(path, 0.6);
                       const PlayerState& player = *g_currentPlayer;
                       requestSeek(*g_currentPlayer,
                                   player.input_start_us + player.input_duration_us / 2);
                   }},
                  {"the error met while paused",
                   [] { return playerPaused() && g_currentPlayer->input_ended && failedReads() > 0; },
                   toggle}});
}

// A drag of the seek slider over a song that can no longer be read, as a real drag
// moves: the first move meets the failure, and the next one seeks an input whose
// reading has failed already. No box comes up, and the preview ends as at the end
// of the file, once it plays.
TEST_F(ReadError, DragOverASongThatCannotBeReadEndsThePreview)
{
    const QString path = makeFile("song.mp3", lavfi(kTone, 10) + QStringList{"-c:a", "libmp3lame",
                                                                             "-b:a", "128k"});
    const auto toggle = [] { togglePlayerPause(*g_currentPlayer); };
    const auto moveTo = [this](int value) {
        ui()->horizontalSlider->setValue(value);
        window().on_horizontalSlider_sliderMoved(value);
    };
    const auto settled = [] {
        return g_currentPlayer && !g_currentPlayer->seek_pending && g_playPosition > 0;
    };
    const auto atTwoFifths = [settled] {
        return settled() && !g_currentPlayer->is_paused &&
               g_playPosition * 1e6 > g_currentPlayer->input_duration_us * 0.4;
    };
    const auto toTwoFifths = [this, moveTo] {
        window().on_horizontalSlider_sliderPressed();
        moveTo(40);
        window().on_horizontalSlider_sliderReleased();
    };
    const auto pullAndMove = [this, path, moveTo] {
        failFrom(path, 0);
        window().on_horizontalSlider_sliderPressed();
        moveTo(42);
    };
    // The move's seek is done and the reading after it failed.
    const auto moveFailed = [] {
        return !g_currentPlayer->seek_pending && g_currentPlayer->input_ended && failedReads() > 0;
    };
    const auto moveOnAndRelease = [this, moveTo] {
        moveTo(45);
        window().on_horizontalSlider_sliderReleased();
    };
    for (const bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        addAsCurrentRow(path);
        std::vector<Steps::Step> steps = {{"playing", settled, toTwoFifths}};
        if (paused) {
            steps.push_back({"40 %", atTwoFifths, toggle});
            steps.push_back(
                {"paused", [settled] { return settled() && playerPaused(); }, pullAndMove});
        } else {
            steps.push_back({"40 %", atTwoFifths, pullAndMove});
        }
        steps.push_back({"the first move met the failure", moveFailed, moveOnAndRelease});
        if (paused)
            steps.push_back({"the second move met it too",
                             [moveFailed] { return playerPaused() && moveFailed(); }, toggle});
        playToTheEnd(std::move(steps));
        failReads(nullptr, 0);
        stopCurrentPlayer();
        window().on_StopButton_clicked();
        window().clean();
    }
}

// Only a seek refused on an input that still reads brings up a box; one that failed
// on the reading's failure, met by the seek itself or before it, leaves the ending
// to the reading.
TEST(SeekFailure, OnlyARefusalOnAReadableInputHasABox)
{
    const struct
    {
        int ioError;
        bool readingFailed;
        bool box;
    } cases[] = {
        {0, false, true},
        {AVERROR(EIO), false, false},
        {0, true, false},
        {AVERROR(EIO), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ioError << " " << c.readingFailed);
        const auto text = seekFailedText("/media/stick/song.mp3", c.ioError, c.readingFailed);
        EXPECT_EQ(text.has_value(), c.box);
        if (text)
            EXPECT_EQ(*text, "/media/stick/song.mp3: error while seeking.\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The reads must fail inside FFmpeg's calls, so the library is preloaded: a
    // process started without it starts itself again with it.
    if (!dlsym(RTLD_DEFAULT, "zelmoFailReads")) {
        if (qgetenv("LD_PRELOAD") == ZELMO_FAILING_READS) {
            std::fputs("the failing-reads library did not load\n", stderr);
            return 1;
        }
        setenv("LD_PRELOAD", ZELMO_FAILING_READS, 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    testsupport::waitForDisplay();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

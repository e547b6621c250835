// The preview engine driven through the real window under X, on clips made by
// ffmpeg at test time.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

#include "conversion/fileitem.h"
#include "mainwindow/sharedwindow.h"
#include "player/audiooutput.h"
#include "player/framescheduler.h"
#include "player/playerclock.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playersuite.h"
#include "player/playsteps.h"
#include "player/playerstate.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

using testsupport::Clip;

namespace {

using playsteps::Steps;
using playsteps::endPlayback;
using playsteps::pictureShown;
using playsteps::kEventTimeoutMs;

constexpr int kWatchdogMs = playsteps::kPlayWatchdogMs;
// Closing the sound device waits for nothing: a close that hangs never returns, so
// the bound only has to allow a busy machine.
constexpr int kCloseMs = kEventTimeoutMs;
// A scenario gives up on its state after 90 s and says so; past this it hung.
constexpr int kScenarioMs = 150000;

class Playback : public PlayerSuite
{
protected:
    static void SetUpTestSuite()
    {
        prepareSuite({{"three.mp4", Clip::VideoWithAudio, 3.0},
                      {"seek.mp4", Clip::Keyframed, 10.0},
                      {"tone.mp3", Clip::Mp3, 2.0},
                      {"short.mp4", Clip::VideoWithAudio, 1.0},
                      {"cut.mp4", Clip::Truncated, 2.0}});
    }

    void SetUp() override
    {
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
        g_frameWanted = 1;
        m_watchdogFired = false;
        // The window as Play leaves it, whatever the last test did: a Stop's pause still
        // to come would pause this preview, and the window's poll pauses one that plays
        // with Stop disabled, as a Pause leaves it.
        window().NowStop();
        window().form()->StopButton->setEnabled(true);
    }

    void TearDown() override
    {
        g_pictureShownHook = nullptr;
        stopCurrentPlayer();
    }

    MainWindow& window() { return sharedwindow::window(); }

    // Plays the file; a watchdog ends a playback that does not end by itself.
    qint64 play(const QString& path)
    {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            m_watchdogFired = true;
            g_playerStopRequested = 1;
        });
        watchdog.start(kWatchdogMs);
        QElapsedTimer clock;
        clock.start();
        window().playFile(path);
        return clock.elapsed();
    }

    // Runs action once, ms after the next playback starts.
    static void after(int ms, std::function<void()> action)
    {
        QTimer::singleShot(ms, action);
    }

    bool m_watchdogFired = false;
    inline static std::vector<double>* s_shown = nullptr;
};

TEST_F(Playback, ClipPlaysToItsEndWhileWindowTimersTick)
{
    // The position each tick of a window timer read while the clip played.
    std::vector<double> positions;
    QTimer windowTimer;
    QObject::connect(&windowTimer, &QTimer::timeout, [&] {
        if (g_currentPlayer && !g_playbackFinished)
            positions.push_back(g_playPosition);
    });
    windowTimer.start(100);

    const qint64 ms = play(clipPath("three.mp4"));

    EXPECT_FALSE(m_watchdogFired);
    EXPECT_EQ(g_playbackFinished, 1);
    EXPECT_GE(ms, 2700);  // played at its pace, never faster
    // The timer ticked while the picture moved through the middle of the clip.
    const auto midway = std::count_if(positions.begin(), positions.end(),
                                      [](double p) { return p > 0.5 && p < 2.5; });
    EXPECT_GE(midway, 2) << positions.size() << " ticks";
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_NEAR(g_playPosition, 3.0, 0.35);
    QMutexLocker hold(&g_previewImageLock);
    EXPECT_EQ(g_previewImage.size(), QSize(320, 240));
}

TEST_F(Playback, PlayShowsThePlayingLookAndPlaysTheCurrentRowsInput)
{
    Ui::MainWindow* ui = window().form();
    QTreeWidget* list = ui->treeWidget;
    auto* row = new QTreeWidgetItem(QStringList{"", "short.mp4"});
    row->setData(NameColumn, FileItemRoles::EncoderArgsRole,
                 QStringList{"-y", "-i", clipPath("short.mp4"), "out.avi"});
    list->addTopLevelItem(row);
    list->setCurrentItem(row);
    g_playbackFinished = 0;
    g_playerStopRequested = 0;

    window().on_PlayButton_clicked();

    EXPECT_EQ(g_playbackFinished, 1);
    EXPECT_NE(g_currentPlayer, nullptr);
    EXPECT_NEAR(g_playPosition, 1.0, 0.35);
    EXPECT_FALSE(ui->PlayButton->isVisible());
    EXPECT_TRUE(ui->PauseButton->isVisible());
    EXPECT_TRUE(ui->StopButton->isEnabled());
    EXPECT_TRUE(ui->captureButton->isEnabled());
    EXPECT_TRUE(ui->widgetTryMovie->isEnabled());
    delete row;
}

TEST_F(Playback, SeekLandsNearItsTarget)
{
    constexpr double kTarget = 6.0;
    // The pictures shown from the seek on: the landing is the first one that jumps
    // ahead of the one before it by more than the clip would play while a seek is
    // carried out, however slowly.
    std::vector<double> shown;
    g_pictureShownHook = [](const PlayerState& player) { s_shown->push_back(player.shown_pts); };
    s_shown = &shown;
    const auto landing = [&shown]() -> double {
        for (size_t i = 1; i < shown.size(); ++i)
            if (shown[i] - shown[i - 1] > 1.0)
                return shown[i];
        return -1;
    };
    // A picture of this playback (the preview may still hold the last one's).
    Steps run({{"playing", [&shown] { return !shown.empty(); },
                [] { requestSeek(*g_currentPlayer, int64_t(kTarget * 1e6)); }},
               {"landed", [&] { return landing() >= 0 || g_playbackFinished; }, endPlayback}});
    play(clipPath("seek.mp4"));
    g_pictureShownHook = nullptr;
    EXPECT_TRUE(run.finished());
    EXPECT_NEAR(landing(), kTarget, 0.3);
}

TEST_F(Playback, AudioOnlyFilePlaysInSpectrumMode)
{
    int mode = -1;
    // The first sound of the file handed to the device goes into the spectrum's ring.
    Steps run({{"first sound",
                [] { return g_currentPlayer && g_currentPlayer->sample_ring_pos > 0; },
                [&] { mode = g_currentPlayer->visual_mode; }}});
    const qint64 ms = play(clipPath("tone.mp3"));
    EXPECT_FALSE(m_watchdogFired);
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(mode, VisualSpectrum);
    EXPECT_GE(ms, 1700);  // played at its pace, never faster
    EXPECT_NEAR(g_playPosition, 2.0, 0.35);
}

TEST_F(Playback, NestedPlayAndRepeatedStopsLeaveNoThreadBehind)
{
    play(clipPath("short.mp4"));  // warms up whatever the toolkit starts once
    stopCurrentPlayer();
    const QStringList before = threadNames();

    g_playbackFinished = 0;
    bool innerReturned = false;
    after(300, [&] {
        window().playFile(clipPath("short.mp4"));
        innerReturned = true;
    });
    play(clipPath("three.mp4"));
    EXPECT_TRUE(innerReturned);
    EXPECT_FALSE(m_watchdogFired);
    stopCurrentPlayer();

    for (int round = 0; round < 10; ++round) {
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
        after(100 + 20 * round, [] { g_playerStopRequested = 1; });
        play(clipPath("three.mp4"));
        stopCurrentPlayer();
    }
    EXPECT_EQ(g_currentPlayer, nullptr);
    expectThreadsBackTo(before);
}

TEST_F(Playback, ClosingTheAudioReturnsDuringAndAfterPlayback)
{
    qint64 closeMs = -1;
    after(500, [&] {
        QElapsedTimer clock;
        clock.start();
        closePlayerAudio();
        closeMs = clock.elapsed();
        g_playerStopRequested = 1;
    });
    play(clipPath("three.mp4"));
    EXPECT_GE(closeMs, 0);
    EXPECT_LT(closeMs, kCloseMs);

    // At the end the audio callback waits for a packet that never comes.
    stopCurrentPlayer();
    g_playerStopRequested = 0;
    g_playbackFinished = 0;
    play(clipPath("short.mp4"));
    ASSERT_EQ(g_playbackFinished, 1);
    QElapsedTimer clock;
    clock.start();
    closePlayerAudio();
    EXPECT_LT(clock.elapsed(), kCloseMs);
}

TEST_F(Playback, BadInputsTellTheUserOrPlayWhatTheyCanAndTheWindowLivesOn)
{
    QTreeWidget* list = window().form()->treeWidget;
    auto* row = new QTreeWidgetItem(QStringList{"", "keep me"});
    list->addTopLevelItem(row);
    const int rows = list->topLevelItemCount();

    QFile(clipPath("empty.mp4")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(testsupport::makeClip(Clip::TextAsMp4, clipPath("text.mp4")));
    QFile noise(clipPath("noise.mp4"));
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    for (int i = 0; i < 64 * 1024; ++i) {
        const char byte = char(QRandomGenerator::global()->bounded(256));
        noise.write(&byte, 1);
    }
    noise.close();

    enum Expect { Box, Either };
    const struct
    {
        const char* name;
        Expect expect;
    } inputs[] = {
        {"vanished.mp4", Box}, {"empty.mp4", Box}, {"text.mp4", Box},
        {"noise.mp4", Either}, {"cut.mp4", Either},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
        const QString path = clipPath(input.name);
        QString text;
        auto shown = testsupport::onNextModal([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                text = box->text();
            modal->close();
        });
        play(path);
        EXPECT_FALSE(m_watchdogFired);
        if (input.expect == Box || *shown) {
            EXPECT_TRUE(*shown);
            EXPECT_TRUE(text.startsWith(path + ": ")) << text.toStdString();
            EXPECT_TRUE(text.endsWith("\n"));
        }
        // A failed file leaves no player; one that played what it could does.
        if (*shown && input.expect == Box)
            EXPECT_EQ(g_currentPlayer, nullptr);
        stopCurrentPlayer();
        testsupport::spinUntil([&] { return !QApplication::activeModalWidget(); }, kEventTimeoutMs);
    }
    EXPECT_EQ(list->topLevelItemCount(), rows);
    EXPECT_TRUE(window().isVisible());
    delete row;
}

TEST_F(Playback, NameWithForeignLettersBlanksAndQuotePlays)
{
    const QString odd = clipPath(QString::fromUtf8("Ünïcödé clip \"ß\" ёж.mp4"));
    ASSERT_TRUE(QFile::copy(clipPath("short.mp4"), odd));
    bool boxed = false;
    auto shown = testsupport::onNextModal([&](QWidget* modal) {
        boxed = true;
        modal->close();
    }, 3000);
    play(odd);
    EXPECT_FALSE(boxed);
    EXPECT_FALSE(m_watchdogFired);
    EXPECT_EQ(g_playbackFinished, 1);
    EXPECT_NEAR(g_playPosition, 1.0, 0.35);
}

TEST_F(Playback, ClosingTheWindowDuringPlaybackEndsTheProcessCleanly)
{
    testsupport::StageCopy stage;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(stage.path());
    child.start(ZELMO_PLAYER_SCENARIO, {clipPath("three.mp4"), "playing", "close"});
    ASSERT_TRUE(child.waitForStarted(kEventTimeoutMs));
    ASSERT_TRUE(child.waitForFinished(kScenarioMs)) << child.readAll().toStdString();
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("closing with blank picture")) << output.toStdString();
    EXPECT_FALSE(QFile::exists(stage.filePath(kBlankPictureFile)));
}

// The Exit command ends at once and the window's close after its own handling; either
// way the sound device is let go of first, also while it rests, which SDL's own close
// would otherwise wait for without end.
TEST_F(Playback, EveryWayOutEndsTheProcessWithZeroWhateverThePreviewDoes)
{
    const struct
    {
        const char* state;
        const char* way;
    } runs[] = {
        {"never", "exit"},  {"never", "close"},  {"playing", "exit"}, {"paused", "exit"},
        {"paused", "close"}, {"ended", "exit"}, {"ended", "close"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(run.state) + " " + run.way);
        testsupport::StageCopy stage;
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setWorkingDirectory(stage.path());
        child.start(ZELMO_PLAYER_SCENARIO, {clipPath("three.mp4"), run.state, run.way});
        ASSERT_TRUE(child.waitForStarted(kEventTimeoutMs));
        const bool ended = child.waitForFinished(kScenarioMs);
        if (!ended) {
            child.kill();
            child.waitForFinished(5000);
        }
        const std::string output = QString::fromLocal8Bit(child.readAll()).toStdString();
        EXPECT_TRUE(ended) << "the program hung on its way out\n" << output;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(child.exitCode(), 0) << output;
    }
}

}  // namespace

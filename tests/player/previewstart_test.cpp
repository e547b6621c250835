// How a preview starts and what the box and its title show around it, driven through
// the real window under X: Play after another row ended, the picture left in the box
// after the end or a Stop, Next and Previous in a fresh session, and the title after
// the playing row is removed. Rows come through the real adding path.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <functional>
#include <vector>

#include "conversion/fileitem.h"
#include "mainwindow/moviesurface.h"
#include "mainwindow/sharedwindow.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playerstate.h"
#include "player/playersuite.h"
#include "player/playsteps.h"
#include "player/previewrules.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

using testsupport::Clip;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using namespace playsteps;

// The mean grey difference under which two shots of the box show the same picture.
constexpr double kSamePicture = 6;
// Bounds the wait for a state; a busy machine may take long to reach it.
constexpr int kSettleMs = playsteps::kEventTimeoutMs;

class PreviewStart : public RowPlayerSuite
{
protected:
    static void SetUpTestSuite()
    {
        prepareSuite({{"sound.mp4", Clip::VideoWithAudio, 1.5},
                      {"counter.mp4", Clip::Keyframed, 2.5},
                      {"third.mp4", Clip::Keyframed, 2.0}});
        const QStringList tone = {"-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=44100:duration=2.5"};
        const struct
        {
            const char* name;
            QStringList args;
        } made[] = {
            // Without any sound, and shorter than the sound clip.
            {"silent.mp4", {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25:duration=1.0"}},
            // Brighter with every picture: the first, a later and the last picture
            // are far apart.
            {"fade.mp4",
             QStringList{"-f", "lavfi", "-i",
                         "color=c=gray:s=320x240:r=25:d=2.5,format=yuv420p,"
                         "geq=lum='40+80*T':cb=128:cr=128"} +
                 tone + QStringList{"-c:a", "aac", "-shortest", "-g", "5"}},
        };
        for (const auto& clip : made) {
            const QStringList args = QStringList{"-hide_banner", "-loglevel", "error", "-y"} +
                                     clip.args +
                                     QStringList{"-c:v", "libx264", "-preset", "ultrafast",
                                                 "-pix_fmt", "yuv420p", clipPath(clip.name)};
            ASSERT_EQ(testsupport::runCommand("ffmpeg", args), 0) << clip.name;
        }
    }

    void SetUp() override
    {
        RowPlayerSuite::SetUp();
        // A fresh session: nothing has played yet.
        stopCurrentPlayer();
        window().on_StopButton_clicked();
    }

    // Serves events until the steps are done and no preview loop runs any more.
    void runSteps(std::vector<Steps::Step> steps)
    {
        Steps run(std::move(steps));
        const bool ended = testsupport::spinUntil(
            [&] { return run.finished() && g_playerLoopDepth == 0; }, 120000);
        EXPECT_TRUE(ended);
        if (!ended)
            g_playerStopRequested = 1;
    }

    bool playingLook()
    {
        return !ui()->PlayButton->isVisible() && ui()->PauseButton->isVisible() &&
               ui()->StopButton->isEnabled() && ui()->MovieWidget->isShown();
    }
    bool stoppedLook()
    {
        return ui()->PlayButton->isVisible() && !ui()->PauseButton->isVisible() &&
               !ui()->StopButton->isEnabled() && !ui()->MovieWidget->isShown();
    }

    // The file of the current player, by name.
    static QString playingFile()
    {
        return g_currentPlayer ? QFileInfo(QFile::decodeName(g_currentPlayer->media_path)).fileName()
                               : QString();
    }

    // The file plays in Play's loop, under the playing look, and its clock moves.
    bool playsNow(const QString& name)
    {
        return g_playerLoopDepth > 0 && playingFile() == name && !playerPaused() &&
               g_playPosition > 0.3 && playingLook();
    }

};

// A picture as the box paints it: black around the picture fitted into the box.
QImage asPainted(const QImage& picture)
{
    QImage box(previewrules::kBoxWidth, previewrules::kBoxHeight, QImage::Format_RGB32);
    box.fill(Qt::black);
    QPainter painter(&box);
    painter.drawImage(previewrules::pictureTarget(picture.size(), 1.0)
                          .translated(-previewrules::kBoxLeft, -previewrules::kBoxTop),
                      picture);
    return box;
}

TEST_F(PreviewStart, PlayAfterALongerRowPlayedToItsEndStartsEveryTime)
{
    addRows({"sound.mp4", "silent.mp4"});
    if (HasFatalFailure())
        return;
    constexpr int kRounds = 6;
    int started = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // The silent row follows the end at once, once the poll has stopped the
        // ended preview, or a little later.
        std::function<bool()> ended = [] { return g_playerLoopDepth == 0; };
        if (round % 3 == 1)
            ended = [this] { return g_playerLoopDepth == 0 && stoppedLook(); };
        else if (round % 3 == 2)
            ended = [after = afterMs(2000)] { return after() && g_playerLoopDepth == 0; };
        runSteps({
            {"sound row", always, [this] {
                 select(0);
                 window().on_PlayButton_clicked();
             }},
            {"sound row ended", ended, [this] {
                 select(1);
                 window().on_PlayButton_clicked();
             }},
            // The position poll ticks every 300 ms, so one falls between the opening
            // and the first picture now and then; here it always does.
            {"opened", [] { return g_currentPlayer && g_currentPlayer->input_open; },
             [this] { window().scanTimer(); }},
            {"silent row plays or stands",
             [this, bound = afterMs(kSettleMs)] { return playsNow("silent.mp4") || bound(); },
             [this, &started] {
                 started += playsNow("silent.mp4");
                 endPlayback();
             }},
        });
    }
    EXPECT_EQ(started, kRounds);
}

TEST_F(PreviewStart, AfterTheEndOrAStopTheBoxShowsTheClipsFirstPicture)
{
    addRows({"fade.mp4"});
    if (HasFatalFailure())
        return;
    select(0);
    const QImage first = asPainted(testsupport::pictureAt(clipPath("fade.mp4"), 0));
    const QImage last = asPainted(testsupport::pictureAt(clipPath("fade.mp4"), 2.45));
    ASSERT_GT(testsupport::meanGreyDifference(first, last), 4 * kSamePicture);

    // The first picture, in several shots in a row: a picture that only passes by
    // does not count.
    int matching = 0;
    QImage lastShot;
    auto showsFirst = [&] {
        lastShot = previewBoxShot();
        matching = testsupport::meanGreyDifference(lastShot, first) < kSamePicture ? matching + 1 : 0;
        return matching >= 5;
    };
    auto settles = [&] {
        matching = 0;
        const bool settled = testsupport::spinUntil(showsFirst, kSettleMs);
        if (!settled)
            lastShot.save(QDir::temp().filePath("zelmo-preview-stopped.png"));
        return settled;
    };

    constexpr int kRounds = 4;
    int afterEnd = 0;
    int afterStop = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        runSteps({
            // To its end; the poll that follows stops the preview.
            {"play to the end", always, [this] { window().on_PlayButton_clicked(); }},
            {"ended and stopped", [this] { return g_playerLoopDepth == 0 && stoppedLook(); },
             [&] { afterEnd += settles(); }},
            // Stopped a second in, as the user does.
            {"play again", always, [this] { window().on_PlayButton_clicked(); }},
            {"a second in", [this] { return playsNow("fade.mp4") && g_playPosition > 1.0; },
             [&] {
                 window().on_StopButton_clicked();
                 afterStop += settles();
                 endPlayback();
             }},
        });
    }
    EXPECT_EQ(afterEnd, kRounds);
    EXPECT_EQ(afterStop, kRounds);
}

TEST_F(PreviewStart, NextAndPreviousInAFreshSessionPlayTheRowTheySelect)
{
    addRows({"sound.mp4", "counter.mp4", "third.mp4"});
    if (HasFatalFailure())
        return;
    select(0);
    window().checkTimer();  // Next and Previous as the poll leaves them for row 0
    ASSERT_EQ(g_currentPlayer, nullptr);
    QStringList played;
    auto playsRow = [this](int row, const char* name, const char* length) {
        return [this, row, name, length] {
            return playsNow(name) && list()->currentItem() == list()->topLevelItem(row) &&
                   ui()->labelFileName->text() == name &&
                   ui()->labelTime->text().endsWith(length);
        };
    };
    runSteps({
        {"Next", always, [this] { ui()->NextButton->click(); }},
        {"second row plays", playsRow(1, "counter.mp4", "/ 00:00:02"),
         [&] {
             played << playingFile();
             ui()->NextButton->click();
         }},
        {"third row plays", playsRow(2, "third.mp4", "/ 00:00:02"),
         [&] {
             played << playingFile();
             ui()->PreviousButton->click();
         }},
        {"second row plays again", playsRow(1, "counter.mp4", "/ 00:00:02"),
         [&] {
             played << playingFile();
             // Pause and Play: paused, then the row starts anew.
             window().on_PauseButton_clicked();
         }},
        {"paused", playerPaused, [this] { window().on_PlayButton_clicked(); }},
        {"plays after Pause and Play", playsRow(1, "counter.mp4", "/ 00:00:02"),
         [&] {
             played << playingFile();
             endPlayback();
         }},
    });
    EXPECT_EQ(played, QStringList({"counter.mp4", "third.mp4", "counter.mp4", "counter.mp4"}));
}

TEST_F(PreviewStart, AfterThePlayingRowIsRemovedTheTitleNamesWhatPlays)
{
    const struct
    {
        const char* name;
        QStringList rows;
        int playing;
        std::function<void(PreviewStart&)> remove;
    } cases[] = {
        {"Delete button, two rows left", {"sound.mp4", "counter.mp4", "third.mp4"}, 1,
         [](PreviewStart& t) { t.ui()->DeleteButton->click(); }},
        {"Delete button, one row left", {"sound.mp4", "counter.mp4"}, 1,
         [](PreviewStart& t) { t.ui()->DeleteButton->click(); }},
        {"remove command, first row", {"sound.mp4", "counter.mp4", "third.mp4"}, 0,
         [](PreviewStart& t) { t.window().on_actionRemove_del_triggered(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window().clean();
        addRows(c.rows);
        if (HasFatalFailure())
            return;
        select(c.playing);
        const QString removed = c.rows.at(c.playing);
        QString titleAfterRemove;
        QString currentAfterRemove;
        QString titleWhilePlaying;
        QString played;
        runSteps({
            {"plays", always, [this] { window().on_PlayButton_clicked(); }},
            {"removed while playing", [&] { return playsNow(removed); },
             [&] {
                 c.remove(*this);
                 titleAfterRemove = ui()->labelFileName->text();
                 if (const QTreeWidgetItem* row = list()->currentItem())
                     currentAfterRemove = row->text(NameColumn);
             }},
            {"Play", [] { return g_playerLoopDepth == 0; },
             [this] { window().on_PlayButton_clicked(); }},
            {"plays the current row", [&] { return g_playerLoopDepth > 0 && g_playPosition > 0.3; },
             [&] {
                 titleWhilePlaying = ui()->labelFileName->text();
                 played = playingFile();
                 endPlayback();
             }},
        });
        EXPECT_NE(titleAfterRemove, removed);
        EXPECT_EQ(titleAfterRemove, currentAfterRemove);
        EXPECT_FALSE(played.isEmpty());
        EXPECT_NE(played, removed);
        EXPECT_EQ(titleWhilePlaying, played);
    }
}

}  // namespace

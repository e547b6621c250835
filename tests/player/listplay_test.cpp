// List commands given while a preview plays, and a listed file that went away before
// Play: rows added through the real adding path, clips made by ffmpeg.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <vector>

#include "conversion/fileitem.h"
#include "conversion/openfilesdialog.h"
#include "mainwindow/moviesurface.h"
#include "mainwindow/sharedwindow.h"
#include "mainwindow/windowaccess.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playerstate.h"
#include "player/playersuite.h"
#include "player/playsteps.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

using testsupport::Clip;

namespace {

using namespace playsteps;

// Check-poll ticks a settled state has to survive.
constexpr int kStableTicks = 3;
// Which row a removal leaves current is the list view's own business.
constexpr int kAnyRow = -2;

class ListPlay : public RowPlayerSuite
{
protected:
    static void SetUpTestSuite()
    {
        prepareSuite({{"a.mp4", Clip::Keyframed, 4.0},
                      {"b.mp4", Clip::Keyframed, 4.0},
                      {"c.mp4", Clip::Keyframed, 4.0}});
    }

public:
    // Also reached by the commands of the case table.
    using RowPlayerSuite::list;
    using RowPlayerSuite::ui;
    using RowPlayerSuite::window;
    MainWindowInspector inspect() { return MainWindowInspector{window()}; }

protected:
    // The first `count` clips as rows, with row `current` current as a click makes it.
    void addRows(int count, int current)
    {
        QStringList paths;
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
            if (paths.size() < count)
                paths << clipPath(name);
        addFiles(paths);
        ASSERT_EQ(list()->topLevelItemCount(), count);
        list()->setCurrentItem(list()->topLevelItem(current));
        window().checkTimer();  // the poll's look for checked rows, without waiting for it
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
    }

    QStringList rowNames()
    {
        QStringList names;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            names << list()->topLevelItem(i)->text(NameColumn);
        return names;
    }

    bool stoppedLook()
    {
        return ui()->PlayButton->isVisible() && !ui()->PauseButton->isVisible() &&
               !ui()->StopButton->isEnabled() && !ui()->captureButton->isEnabled() &&
               !ui()->MovieWidget->isShown() && !ui()->widgetTryMovie->isEnabled();
    }
    bool playingLook()
    {
        return !ui()->PlayButton->isVisible() && ui()->PauseButton->isVisible() &&
               ui()->StopButton->isEnabled() && ui()->MovieWidget->isShown();
    }
};

// Counts the check poll's ticks from its creation on.
class TickCounter
{
public:
    explicit TickCounter(QTimer& poll)
        : m_connection(QObject::connect(&poll, &QTimer::timeout, [this] { ++m_ticks; }))
    {
    }
    ~TickCounter() { QObject::disconnect(m_connection); }
    int ticks() const { return m_ticks; }

private:
    int m_ticks = 0;
    QMetaObject::Connection m_connection;
};

TEST_F(ListPlay, ListCommandsWhilePlayingEndInTheStoppedLookAndLeaveNoThreadBehind)
{
    enum class Player { Paused, Gone };
    const struct
    {
        const char* name;
        int rows;
        int playing;  // the row that plays
        std::function<void(ListPlay&)> command;
        Player player;
        bool loopEnds;  // the command raises a flag that ends Play's loop
        QStringList rowsAfter;
        int currentAfter;
        const char* labelAfter;  // nullptr: whatever the removed row left there
    } cases[] = {
        {"selection change", 3, 0,
         [](ListPlay& t) { t.list()->setCurrentItem(t.list()->topLevelItem(2)); },
         Player::Paused, false, {"a.mp4", "b.mp4", "c.mp4"}, 2, "c.mp4"},
        {"Delete button, two rows left", 3, 1, [](ListPlay& t) { t.ui()->DeleteButton->click(); },
         Player::Gone, true, {"a.mp4", "c.mp4"}, kAnyRow, nullptr},
        // One row left: the audio is closed and the paused player stays.
        {"Delete button, one row left", 2, 0, [](ListPlay& t) { t.ui()->DeleteButton->click(); },
         Player::Paused, true, {"b.mp4"}, kAnyRow, nullptr},
        {"remove command on the only row", 1, 0,
         [](ListPlay& t) { t.window().on_actionRemove_del_triggered(); }, Player::Gone, true, {},
         -1, nullptr},
        {"Delete key", 3, 0,
         [](ListPlay& t) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
             t.inspect().keyPress(&press);
         },
         Player::Paused, false, {"b.mp4", "c.mp4"}, 0, "b.mp4"},
        {"Clean", 3, 1, [](ListPlay& t) { t.ui()->DeleteAllButton->click(); },
         Player::Paused, true, {}, -1, ""},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        addRows(c.rows, c.playing);
        if (HasFatalFailure())
            return;
        const QStringList threadsBefore = threadNames();
        TickCounter ticks(inspect().checkTimer());
        QElapsedTimer sinceCommand;
        qint64 settledAfterMs = -1;
        int loopDepthAtSettle = -1;
        int ticksAtSettle = 0;
        bool resumedAfterSettling = false;
        bool played = false;

        auto settled = [&] {
            if (!stoppedLook())
                return false;
            return c.player == Player::Gone ? g_currentPlayer == nullptr : playerPaused();
        };
        Steps run({
            {"playing", [] { return pictureShown() && g_playPosition > 0.5; },
             [&] {
                 played = playingLook();
                 sinceCommand.start();
                 c.command(*this);
             }},
            {"settled", settled, [&] {
                 settledAfterMs = sinceCommand.elapsed();
                 loopDepthAtSettle = g_playerLoopDepth;
                 ticksAtSettle = ticks.ticks();
             }},
            // The poll goes on ticking: the settled state holds.
            {"stays",
             [&] {
                 resumedAfterSettling = resumedAfterSettling || !settled();
                 return ticks.ticks() >= ticksAtSettle + kStableTicks;
             },
             [&] {
                 if (g_playerLoopDepth > 0)
                     endPlayback();
             }},
        });
        window().on_PlayButton_clicked();
        EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kStepTimeoutMs));

        EXPECT_TRUE(played);
        EXPECT_GE(settledAfterMs, 0);
        EXPECT_EQ(loopDepthAtSettle == 0, c.loopEnds);
        EXPECT_FALSE(resumedAfterSettling);
        EXPECT_EQ(rowNames(), c.rowsAfter);
        if (c.currentAfter != kAnyRow)
            EXPECT_EQ(list()->indexOfTopLevelItem(list()->currentItem()), c.currentAfter);
        if (c.currentAfter >= 0 && c.rowsAfter.size() == c.rows) {
            EXPECT_EQ(list()->selectedItems(),
                      QList<QTreeWidgetItem*>{list()->topLevelItem(c.currentAfter)});
        }
        if (c.labelAfter)
            EXPECT_EQ(ui()->labelFileName->text(), c.labelAfter);
        EXPECT_TRUE(stoppedLook());
        EXPECT_TRUE(window().isVisible());

        // A kept player is still whole: it stops in order and takes its threads along.
        stopCurrentPlayer();
        EXPECT_EQ(g_activePlayer.load(), nullptr);
        expectThreadsBackTo(threadsBefore);

        window().clean();
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
    }
}

TEST_F(ListPlay, CheckPollStopsAPreviewThatPlaysWithStopDisabledAndLeavesAPausedOneAlone)
{
    addRows(2, 0);
    TickCounter ticks(inspect().checkTimer());
    int ticksAtPause = 0;
    double pausedAt = -1;
    bool leftAlone = true;
    QElapsedTimer sinceTick;
    qint64 pausedAfterMs = -1;
    Steps run({
        {"a second in", [] { return pictureShown() && g_playPosition > 1.0; }, [&] {
             window().on_PauseButton_clicked();
             ASSERT_TRUE(playerPaused());
             ticksAtPause = ticks.ticks();
             pausedAt = g_playPosition;
         }},
        {"paused through the poll",
         [&] {
             leftAlone = leftAlone && playerPaused() && ui()->MovieWidget->isShown();
             return ticks.ticks() >= ticksAtPause + kStableTicks;
         },
         [&] {
             EXPECT_NEAR(g_playPosition, pausedAt, 0.05);
             // Resumed as the settings dialog does: it plays, Stop stays disabled.
             window().on_PauseButton_clicked();
             ASSERT_FALSE(playerPaused());
             ASSERT_FALSE(ui()->StopButton->isEnabled());
             window().checkTimer();
             sinceTick.start();
             EXPECT_TRUE(stoppedLook());
             EXPECT_FALSE(playerPaused());
         }},
        {"paused by NowStop", playerPaused, [&] {
             pausedAfterMs = sinceTick.elapsed();
             endPlayback();
         }},
    });
    window().on_PlayButton_clicked();
    EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kStepTimeoutMs));
    EXPECT_TRUE(leftAlone);
    EXPECT_GE(pausedAfterMs, 70);
    EXPECT_TRUE(window().isVisible());
}

TEST_F(ListPlay, AFileDeletedAfterAddingIsToldAtPlayAndTheNextRowStillPlays)
{
    const QString gone = m_out.filePath("gone.mp4");
    ASSERT_TRUE(QFile::copy(clipPath("a.mp4"), gone));
    addFiles({clipPath("b.mp4"), gone});
    ASSERT_EQ(rowNames(), QStringList({"b.mp4", "gone.mp4"}));
    window().checkTimer();
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_EQ(list()->currentItem(), list()->topLevelItem(1));

    QString text;
    auto told = testsupport::onNextModal([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text = box->text();
        modal->close();
    });
    g_playbackFinished = 0;
    g_playerStopRequested = 0;
    window().on_PlayButton_clicked();
    EXPECT_TRUE(*told);
    EXPECT_TRUE(text.startsWith(gone)) << text.toStdString();
    EXPECT_EQ(g_currentPlayer, nullptr);
    EXPECT_TRUE(stoppedLook());
    EXPECT_TRUE(window().isVisible());

    list()->setCurrentItem(list()->topLevelItem(0));
    EXPECT_EQ(ui()->labelFileName->text(), "b.mp4");
    bool played = false;
    Steps run({{"playing", pictureShown, [&] {
                    played = playingLook();
                    endPlayback();
                }}});
    window().on_PlayButton_clicked();
    EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kStepTimeoutMs));
    EXPECT_TRUE(played);
}

TEST_F(ListPlay, PlayAfterADeleteThatLeftRowsPlaysTheCurrentRow)
{
    addRows(3, 1);
    Steps run({{"playing", [] { return pictureShown() && g_playPosition > 0.5; },
                [&] { ui()->DeleteButton->click(); }}});
    window().on_PlayButton_clicked();
    ASSERT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kStepTimeoutMs));
    ASSERT_EQ(list()->topLevelItemCount(), 2);
    ASSERT_NE(list()->currentItem(), nullptr);

    bool played = false;
    Steps again({{"playing again", pictureShown, [&] {
                      // Inside Play's own loop: a Play that returned at once left a
                      // player behind that nobody shows.
                      played = g_playerLoopDepth > 0 && playingLook() && !playerPaused();
                      endPlayback();
                  }}});
    window().on_PlayButton_clicked();
    EXPECT_TRUE(testsupport::spinUntil([&] { return again.finished(); }, kStepTimeoutMs));
    EXPECT_TRUE(played);
}

}  // namespace

// Seeks the user never sees and the box of the one they asked for, through Play on
// rows added by the real adding path: raw camera streams, which cannot be sought by
// time, play, stop and play again without a box; a seek the input refuses shows its
// box over a dialog that is already open, holds a playing preview only while that box
// stands, and leaves nothing behind that a later dialog would act on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "player/playerclock.h"
#include "player/playersuite.h"
#include "player/playsteps.h"
#include "player/seeklanding.h"
#include "player/seekplace.h"
#include "player/workerbox.h"

namespace {

using namespace playsteps;

using namespace suiteclips;

// Long enough to watch each state for a few ticks of the window's polls.
constexpr int kWatchMs = 1500;

QMessageBox* messageBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

// What the window shows while a preview runs, sampled from a timer: the position, the
// label, the pictures in the preview box, whether the player plays, and every modal
// widget that comes up. Boxes are closed at once where none may come, so that the test
// goes on.
class Watch
{
public:
    Watch(Ui::MainWindow* ui, bool closeBoxes) : m_ui(ui), m_closeBoxes(closeBoxes)
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this] { sample(); });
        m_tick.start(kSampleMs);
        reset();
    }

    struct Seen
    {
        double lowestPosition = 1e9;
        double highestPosition = -1;
        // The sound's clock: it moves while the sound plays, also where no loop shows
        // the pictures (behind a modal dialog).
        double lowestSound = 1e9;
        double highestSound = -1;
        int lowestLabel = INT_MAX;
        int highestLabel = -1;
        int highestHandle = -1;  // where the seek handle is drawn
        int pictureChanges = 0;  // between shots taken a quarter second apart
        int shots = 0;
        int playingSamples = 0;
        int pausedSamples = 0;
        int samples = 0;
    };
    // Since the last reset.
    const Seen& seen() const { return m_seen; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    double positionGain() const { return m_seen.highestPosition - m_seen.lowestPosition; }
    double soundGain() const { return m_seen.highestSound - m_seen.lowestSound; }
    // Message boxes since the watch began.
    int boxes() const { return int(m_boxes.size()); }

    void reset()
    {
        m_seen = Seen{};
        m_pictures.reset();
        m_clock.start();
    }

private:
    static constexpr int kSampleMs = 50;

    void sample()
    {
        if (QMessageBox* box = messageBox()) {
            m_boxes.insert(box);
            if (m_closeBoxes)
                box->close();
        }
        const PlayerState* player = g_currentPlayer;
        if (!player || !player->input_open)
            return;
        const double at = playPosition();
        m_seen.lowestPosition = std::min(m_seen.lowestPosition, at);
        m_seen.highestPosition = std::max(m_seen.highestPosition, at);
        if (player->audio_av_stream) {
            const double sound = player->audio_pts_clock;
            m_seen.lowestSound = std::min(m_seen.lowestSound, sound);
            m_seen.highestSound = std::max(m_seen.highestSound, sound);
        }
        const int label = labelSeconds(m_ui->labelTime->text());
        m_seen.lowestLabel = std::min(m_seen.lowestLabel, label);
        m_seen.highestLabel = std::max(m_seen.highestLabel, label);
        m_seen.highestHandle =
            std::max(m_seen.highestHandle, m_ui->horizontalSlider->sliderPosition());
        ++(player->is_paused ? m_seen.pausedSamples : m_seen.playingSamples);
        ++m_seen.samples;
        m_pictures.sample(m_seen.pictureChanges, m_seen.shots);
    }

    Ui::MainWindow* m_ui;
    bool m_closeBoxes;
    Seen m_seen;
    std::set<const QMessageBox*> m_boxes;
    QTimer m_tick;
    QElapsedTimer m_clock;
    PictureChanges m_pictures;
};

class SeekBox : public RowPlayerSuite
{
protected:
    static void SetUpTestSuite() { prepareSuite({}); }

    bool playingLook()
    {
        return ui()->PlayButton->isHidden() && !ui()->PauseButton->isHidden() &&
               ui()->StopButton->isEnabled();
    }
    bool stoppedLook()
    {
        return !ui()->PlayButton->isHidden() && ui()->PauseButton->isHidden() &&
               !ui()->StopButton->isEnabled() && !ui()->widgetTryMovie->isEnabled();
    }

    // Whether the preview box showed the same picture in the last two shots, a quarter
    // second apart: the pictures queued before a pause are shown at their turn, and the
    // last one painted a moment later.
    bool previewStill()
    {
        int changes = 0;
        int shots = 0;
        m_still.sample(changes, shots);
        if (shots == 0)
            return false;
        m_stillShots = changes > 0 ? 1 : m_stillShots + 1;
        return m_stillShots >= 2;
    }
    void resetStill()
    {
        m_still.reset();
        m_stillShots = 0;
    }
    PictureChanges m_still;
    int m_stillShots = 0;

    // The seek handle pressed, moved to percent and let go, as the slider calls its
    // slots for a drag.
    void dragHandleTo(int percent)
    {
        window().on_horizontalSlider_sliderPressed();
        ui()->horizontalSlider->setValue(percent);
        window().on_horizontalSlider_sliderMoved(percent);
        window().on_horizontalSlider_sliderReleased();
    }

    // The real mouse on the seek handle: pressed on it and moved to percent of the
    // slider's width, then let go there unless the drag is to be held.
    void mouseDragHandle(int percent, bool release = true)
    {
        QSlider* slider = ui()->horizontalSlider;
        QStyleOptionSlider shape;
        shape.initFrom(slider);
        shape.orientation = slider->orientation();
        shape.minimum = slider->minimum();
        shape.maximum = slider->maximum();
        shape.sliderPosition = slider->sliderPosition();
        shape.sliderValue = slider->value();
        shape.state |= QStyle::State_Horizontal;
        const QPoint from = slider->style()
                                ->subControlRect(QStyle::CC_Slider, &shape,
                                                 QStyle::SC_SliderHandle, slider)
                                .center();
        const QPoint to(slider->width() * percent / 100, from.y());
        m_mouseAt = to;
        QTest::mousePress(slider, Qt::LeftButton, {}, from);
        constexpr int kMoves = 5;
        for (int move = 1; move <= kMoves; ++move)
            QTest::mouseMove(slider, from + (to - from) * move / kMoves);
        if (release)
            letGoOfHandle();
    }
    void letGoOfHandle() { QTest::mouseRelease(ui()->horizontalSlider, Qt::LeftButton, {}, m_mouseAt); }
    // A left click in the groove past the handle and a middle click there: a page step
    // and a jump of the handle to the click in the usual styles.
    void clickGroove(int percent)
    {
        QSlider* slider = ui()->horizontalSlider;
        const QPoint at(slider->width() * percent / 100, slider->height() / 2);
        QTest::mouseClick(slider, Qt::LeftButton, {}, at);
        QTest::mouseClick(slider, Qt::MiddleButton, {}, at);
    }
    QPoint m_mouseAt;

    // Serves events until the steps are done and no preview loop runs any more.
    void runSteps(Steps& run)
    {
        const bool ended = testsupport::spinUntil(
            [&] { return run.finished() && g_playerLoopDepth == 0; }, kPlayWatchdogMs);
        EXPECT_TRUE(ended) << "the steps never ended";
        if (!ended)
            g_playerStopRequested = 1;
    }
};

// A raw H.264 or HEVC stream has no index, no times and no length: Play shows its
// moving picture from the start with the label counting, a drag of the handle changes
// nothing, Pause holds it, Play starts it anew, Stop rewinds it and leaves it stopped,
// and played again it ends at its last picture. No box comes at any moment.
TEST_F(SeekBox, ARawCameraStreamPlaysStopsAndPlaysAgainWithoutABox)
{
    constexpr int kSeconds = 5;
    const struct
    {
        const char* name;
        QStringList codec;
    } files[] = {
        {"camera.h264", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "h264"}},
        {"raspberry.264",
         {"-c:v", "libx264", "-profile:v", "baseline", "-pix_fmt", "yuv420p", "-f", "h264"}},
        {"dashcam.h265",
         {"-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p", "-f",
          "hevc"}},
    };
    std::vector<std::pair<QString, QStringList>> making;
    for (const auto& file : files)
        making.emplace_back(file.name, lavfi(kPicture, kSeconds) + file.codec);
    const QStringList paths = makeFiles(making);
    for (size_t f = 0; f < std::size(files); ++f) {
        SCOPED_TRACE(files[f].name);
        addAsCurrentRow(paths[int(f)]);
        Watch watch(ui(), true);
        // Each step also goes on once a box came, which fails the test below.
        const auto orBox = [&watch](std::function<bool()> ready) {
            return [&watch, ready] { return watch.boxes() > 0 || ready(); };
        };
        Watch::Seen playing;
        Watch::Seen draggedOn;
        Watch::Seen paused;
        Watch::Seen restarted;
        Watch::Seen stopped;
        Watch::Seen playedAgain;
        double atDrag = 0;
        double atRestart = -1;
        double atPlayAfterStop = -1;
        bool endedLook = false;
        bool stoppedPaused = false;
        const auto movingFor = [&watch](double seconds) {
            return [&watch, seconds] {
                return pictureShown() && !playerPaused() && watch.positionGain() >= seconds &&
                       watch.seen().pictureChanges >= 3;
            };
        };
        const auto restartedAt = [](uint64_t* picture) {
            return [picture] {
                return pictureShown() && g_previewGeneration > *picture + 2 && !playerPaused();
            };
        };
        uint64_t pictureAtPlay = 0;
        Steps run({
            {"playing, the label counting",
             orBox([&] { return movingFor(1.5)() && labelSeconds(ui()->labelTime->text()) >= 1; }),
             [&] {
                 playing = watch.seen();
                 atDrag = playPosition();
                 dragHandleTo(50);
                 watch.reset();
             }},
            {"played on after the drag", orBox(movingFor(1.0)),
             [&] {
                 draggedOn = watch.seen();
                 window().on_PauseButton_clicked();
                 resetStill();
             }},
            {"paused", orBox([&] { return playerPaused() && g_currentPlayer->frame_slot_count == 0 &&
                                          previewStill(); }),
             [&] { watch.reset(); }},
            {"watched paused", orBox([&] { return watch.elapsedMs() >= kWatchMs; }),
             [&] {
                 paused = watch.seen();
                 pictureAtPlay = g_previewGeneration;
                 window().on_PlayButton_clicked();
                 watch.reset();
             }},
            {"started anew", orBox(restartedAt(&pictureAtPlay)), [&] { atRestart = playPosition(); }},
            {"playing again", orBox(movingFor(1.0)),
             [&] {
                 restarted = watch.seen();
                 window().on_StopButton_clicked();
             }},
            {"stopped",
             orBox([&] {
                 return stoppedLook() && playerPaused() && !g_currentPlayer->seek_pending &&
                        g_currentPlayer->frame_slot_count == 0;
             }),
             [&] { watch.reset(); }},
            {"watched stopped", orBox([&] { return watch.elapsedMs() >= kWatchMs; }),
             [&] {
                 stopped = watch.seen();
                 stoppedPaused = playerPaused() && stoppedLook();
                 pictureAtPlay = g_previewGeneration;
                 window().on_PlayButton_clicked();
                 watch.reset();
             }},
            {"started after the stop", orBox(restartedAt(&pictureAtPlay)),
             [&] { atPlayAfterStop = playPosition(); }},
            {"ended",
             orBox([&] {
                 return watch.seen().highestPosition > 0 && stoppedLook() && playerPaused() &&
                        g_playerLoopDepth == 0;
             }),
             [&] {
                 playedAgain = watch.seen();
                 endedLook = stoppedLook() && playerPaused();
                 // Boxes come one after another there; the preview is ended.
                 if (watch.boxes() > 0)
                     endPlayback();
             }},
        });
        window().on_PlayButton_clicked();
        runSteps(run);
        EXPECT_EQ(watch.boxes(), 0) << "a box came up";
        if (watch.boxes() > 0) {
            stopCurrentPlayer();
            window().on_StopButton_clicked();
            window().clean();
            continue;
        }
        // Playing: picture and label move from the start.
        EXPECT_LT(playing.lowestPosition, 1.0);
        EXPECT_GE(playing.highestLabel, 1);
        EXPECT_GE(playing.pictureChanges, 3);
        // A drag seeks nowhere in a stream without times; the preview plays on from
        // where it was.
        EXPECT_GE(draggedOn.lowestPosition, atDrag - 0.5);
        EXPECT_EQ(draggedOn.pausedSamples, 0);
        // Paused: nothing moves.
        EXPECT_EQ(paused.playingSamples, 0);
        EXPECT_EQ(paused.pictureChanges, 0);
        EXPECT_LE(paused.highestPosition, paused.lowestPosition + 0.05);
        EXPECT_LE(paused.highestLabel, paused.lowestLabel);
        // Play after Pause starts from the beginning.
        EXPECT_GE(atRestart, 0);
        EXPECT_LT(atRestart, 1.0);
        EXPECT_GE(restarted.pictureChanges, 3);
        // Stopped: it stays so through the polls, at 00:00:00.
        EXPECT_TRUE(stoppedPaused);
        EXPECT_EQ(stopped.playingSamples, 0) << "the stopped preview played";
        EXPECT_EQ(stopped.pictureChanges, 0);
        EXPECT_EQ(stopped.highestLabel, 0);
        // Played again from the start to its last picture, then stopped.
        EXPECT_GE(atPlayAfterStop, 0);
        EXPECT_LT(atPlayAfterStop, 1.0);
        EXPECT_GE(playedAgain.highestPosition, kSeconds - 0.6);
        EXPECT_GE(playedAgain.highestLabel, kSeconds - 1);
        EXPECT_GE(playedAgain.pictureChanges, 3);
        EXPECT_TRUE(endedLook);
        stopCurrentPlayer();
        window().on_StopButton_clicked();
        window().clean();
    }
}

// A raw stream has no length to place the handle in: the handle stays at the start
// while the mouse drags it, held or let go, or clicks in its groove, and the preview
// goes on as it was, playing, paused or stopped. The label reads the length as unknown.
TEST_F(SeekBox, TheHandleOfAStreamWithoutALengthStaysWhereThePreviewShowsIt)
{
    constexpr int kDragPercent = 60;
    addAsCurrentRow(makeFile("camera.h264", lavfi(kPicture, 20) + QStringList{"-c:v", "libx264",
                                                                           "-pix_fmt", "yuv420p",
                                                                           "-f", "h264"}));
    Watch watch(ui(), true);
    Watch::Seen held;
    Watch::Seen dropped;
    Watch::Seen pausedDrag;
    Watch::Seen stoppedDrag;
    double atDrag = 0;
    bool pausedLook = false;
    bool stayedStopped = false;
    QString playingLabel;
    QString stoppedLabel;
    const auto watched = [&watch] { return watch.elapsedMs() >= kWatchMs; };
    Steps run({
        {"playing",
         [&] {
             return pictureShown() && !playerPaused() && watch.positionGain() >= 1.0 &&
                    labelSeconds(ui()->labelTime->text()) >= 1;
         },
         [&] {
             atDrag = playPosition();
             mouseDragHandle(kDragPercent, false);
             watch.reset();
         }},
        {"held", watched,
         [&] {
             held = watch.seen();
             letGoOfHandle();
             clickGroove(kDragPercent);
             watch.reset();
         }},
        {"let go", watched,
         [&] {
             dropped = watch.seen();
             playingLabel = ui()->labelTime->text();
             window().on_PauseButton_clicked();
             resetStill();
         }},
        {"paused",
         [&] {
             return playerPaused() && g_currentPlayer->frame_slot_count == 0 && previewStill();
         },
         [&] {
             mouseDragHandle(kDragPercent);
             clickGroove(kDragPercent);
             watch.reset();
         }},
        {"dragged paused", watched,
         [&] {
             pausedDrag = watch.seen();
             pausedLook = playerPaused() && !ui()->PlayButton->isHidden();
             window().on_StopButton_clicked();
         }},
        {"stopped",
         [&] {
             return stoppedLook() && playerPaused() && !g_currentPlayer->seek_pending &&
                    g_currentPlayer->frame_slot_count == 0;
         },
         [&] {
             mouseDragHandle(kDragPercent);
             clickGroove(kDragPercent);
             watch.reset();
         }},
        {"dragged stopped", watched,
         [&] {
             stoppedDrag = watch.seen();
             stoppedLabel = ui()->labelTime->text();
             stayedStopped = playerPaused() && stoppedLook();
             endPlayback();
         }},
    });
    window().on_PlayButton_clicked();
    runSteps(run);
    EXPECT_EQ(watch.boxes(), 0) << "a box came up";
    // Held and let go, the handle stays at the start and the preview plays on.
    for (const Watch::Seen* seen : {&held, &dropped}) {
        SCOPED_TRACE(seen == &held ? "held" : "let go");
        EXPECT_EQ(seen->highestHandle, 0);
        EXPECT_EQ(seen->pausedSamples, 0);
        EXPECT_GE(seen->lowestPosition, atDrag - 0.5);
        EXPECT_GE(seen->highestPosition - seen->lowestPosition, 0.5);
        EXPECT_GT(seen->highestLabel, seen->lowestLabel);
    }
    // Paused, it stays paused and still.
    EXPECT_EQ(pausedDrag.highestHandle, 0);
    EXPECT_EQ(pausedDrag.playingSamples, 0);
    EXPECT_EQ(pausedDrag.pictureChanges, 0);
    EXPECT_TRUE(pausedLook);
    // Stopped, it stays stopped at the start.
    EXPECT_EQ(stoppedDrag.highestHandle, 0);
    EXPECT_EQ(stoppedDrag.playingSamples, 0);
    EXPECT_EQ(stoppedDrag.pictureChanges, 0);
    EXPECT_EQ(stoppedDrag.highestLabel, 0);
    EXPECT_TRUE(stayedStopped);
    EXPECT_TRUE(playingLabel.endsWith(" / --:--:--")) << playingLabel.toStdString();
    EXPECT_EQ(stoppedLabel, "00:00:00 / --:--:--");
}

// The box of a seek the input refuses, come while a dialog already stands over the
// window: the playing preview waits behind the box, plays on once it is closed with
// the dialog still open, and a later dialog leaves it playing, with no box of its
// own. Behind a dialog the pictures wait for the preview's loop, while the sound
// plays on.
TEST_F(SeekBox, ARefusedSeekOverAnOpenDialogHoldsThePreviewOnlyWhileItsBoxStands)
{
    constexpr int kRefusedPercent = 60;
    const QString camera = refusingCamera("refusing.MTS");
    addAsCurrentRow(camera);
    Watch watch(ui(), false);
    QPointer<QWidget> dialog;
    QString boxText;
    Watch::Seen behindBox;
    Watch::Seen afterBox;
    Watch::Seen behindLaterDialog;
    Watch::Seen afterDialogs;
    bool heldLook = false;
    // A dialog of the window's, no message box, stands.
    const auto dialogOpen = [] {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal->isVisible() && !qobject_cast<QMessageBox*>(modal);
    };
    const auto closeDialog = [&dialog] {
        if (dialog)
            dialog->close();
    };
    const auto soundPlayedOn = [&watch] {
        return watch.soundGain() >= 1.0 || watch.elapsedMs() >= kEventTimeoutMs / 3;
    };
    Steps run({
        {"two seconds in",
         [] { return pictureShown() && !g_currentPlayer->seek_pending && playPosition() > 2.0; },
         [this] { window().fileInfo(); }},
        {"the information open", dialogOpen,
         [&] {
             dialog = QApplication::activeModalWidget();
             dragHandleTo(kRefusedPercent);
         }},
        {"the box", [] { return messageBox() != nullptr; },
         [&] {
             boxText = messageBox()->text();
             watch.reset();
         }},
        {"the box read", [&] { return watch.elapsedMs() >= kWatchMs; },
         [&] {
             behindBox = watch.seen();
             heldLook = playingLook();
             QMessageBox* box = messageBox();
             if (box && !box->buttons().isEmpty())
                 box->buttons().first()->click();
         }},
        {"the box closed, the information still open",
         [&] { return !messageBox() && dialog && dialog->isVisible(); },
         [&] { watch.reset(); }},
        {"played on behind the information", soundPlayedOn,
         [&] {
             afterBox = watch.seen();
             closeDialog();
         }},
        {"the information closed", [] { return !QApplication::activeModalWidget(); },
         [this] { window().aboutFun(); }},
        {"another dialog open", dialogOpen,
         [&] {
             dialog = QApplication::activeModalWidget();
             watch.reset();
         }},
        {"played on behind it", soundPlayedOn,
         [&] {
             behindLaterDialog = watch.seen();
             closeDialog();
         }},
        {"closed", [] { return !QApplication::activeModalWidget(); }, [&] { watch.reset(); }},
        // The pictures catch up with the sound that played on behind the dialogs, and
        // the label follows at the poll's next ticks.
        {"the pictures shown again",
         [&] {
             return (watch.positionGain() >= 1.0 &&
                     watch.seen().highestLabel > watch.seen().lowestLabel &&
                     watch.seen().pictureChanges >= 3) ||
                    watch.elapsedMs() >= kEventTimeoutMs / 3;
         },
         [&] {
             afterDialogs = watch.seen();
             endPlayback();
         }},
    });
    window().on_PlayButton_clicked();
    runSteps(run);
    EXPECT_EQ(boxText, camera + ": error while seeking.\n");
    EXPECT_EQ(watch.boxes(), 1);
    // Held behind its box, with the look of a playing preview.
    EXPECT_GT(behindBox.samples, 0);
    EXPECT_EQ(behindBox.playingSamples, 0) << "the preview played behind the box";
    EXPECT_LE(behindBox.highestSound, behindBox.lowestSound + 0.1);
    EXPECT_LE(behindBox.highestPosition, behindBox.lowestPosition + 0.05);
    EXPECT_TRUE(heldLook);
    // Playing on once the box is closed, and behind a later dialog too.
    for (const Watch::Seen* seen : {&afterBox, &behindLaterDialog}) {
        SCOPED_TRACE(seen == &afterBox ? "after the box" : "behind a later dialog");
        EXPECT_GT(seen->samples, 0);
        EXPECT_EQ(seen->pausedSamples, 0) << "the preview was held";
        EXPECT_GE(seen->highestSound - seen->lowestSound, 1.0);
    }
    // And shown as it plays once the dialogs are gone.
    EXPECT_EQ(afterDialogs.pausedSamples, 0);
    EXPECT_GE(afterDialogs.highestPosition - afterDialogs.lowestPosition, 1.0);
    EXPECT_GT(afterDialogs.highestLabel, afterDialogs.lowestLabel);
    EXPECT_GE(afterDialogs.pictureChanges, 3);
}

// Which seeks have a box, on the real demuxer of a raw H.264 stream read part-way:
// the user's seek that it refuses has one; the player's own (Play's seek to the start,
// Stop's rewind, any other) has none. A seek to the start puts the reading at the
// first byte, and a refused one leaves it where it was.
TEST(SeekRequests, OnlyARefusedSeekOfTheUsersHasABox)
{
    constexpr int64_t kTwoSeconds = 2000000;
    constexpr int kPacketsRead = 20;
    QTemporaryDir dir;
    const QString path = dir.filePath("camera.h264");
    ASSERT_EQ(testsupport::runCommand(
                  "ffmpeg", QStringList{"-v", "error", "-y"} + lavfi(kPicture, 3) +
                                QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-f",
                                            "h264", path}),
              0);
    std::vector<std::pair<uint64_t, QString>> told;
    RefusedSeekTeller before = setRefusedSeekTeller(
        [&told](uint64_t serial, const QString& text) { told.emplace_back(serial, text); });
    const struct
    {
        const char* name;
        int64_t target;
        bool byUser;
        bool moves;
    } cases[] = {
        {"Play's seek to the start", 1, false, true},
        {"Stop's rewind", 0, false, true},
        {"a seek of the player's elsewhere", kTwoSeconds, false, false},
        {"the user's seek elsewhere", kTwoSeconds, true, false},
        {"the user's seek to the start", 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerState player;
        player.serial = 7;
        player.media_path = QFile::encodeName(path);
        AVFormatContext* input = nullptr;
        ASSERT_EQ(avformat_open_input(&input, player.media_path.constData(), nullptr, nullptr), 0);
        ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
        player.format_ctx = input;
        learnWhetherTimed(player);
        EXPECT_TRUE(player.untimed_input);
        AVPacket* packet = av_packet_alloc();
        int64_t lastPos = -1;
        for (int i = 0; i < kPacketsRead; ++i) {
            ASSERT_EQ(readNextPacket(player, *input, packet), 0);
            lastPos = packet->pos;
            av_packet_unref(packet);
        }
        told.clear();
        if (c.byUser)
            requestUserSeek(player, c.target);
        else
            requestSeek(player, c.target);
        SeekPlace place;
        EXPECT_EQ(carryOutSeek(player, place), c.moves);
        EXPECT_FALSE(player.seek_pending);
        EXPECT_EQ(told.size(), size_t(c.byUser && !c.moves));
        if (!told.empty()) {
            EXPECT_EQ(told.front().first, player.serial);
            EXPECT_EQ(told.front().second, path + ": error while seeking.\n");
        }
        ASSERT_EQ(readNextPacket(player, *input, packet), 0);
        if (c.moves)
            EXPECT_EQ(packet->pos, 0);
        else
            EXPECT_GT(packet->pos, lastPos);
        av_packet_free(&packet);
        av_packet_free(&player.peeked_packet);
        avformat_close_input(&input);
    }
    setRefusedSeekTeller(std::move(before));
}

}  // namespace

// The preview's controls, its painted picture and snapshots, driven through the real
// window under X while clips made by ffmpeg play.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstring>
#include <functional>
#include <vector>

#include "conversion/fileitem.h"
#include "mainwindow/moviesurface.h"
#include "mainwindow/sharedwindow.h"
#include "mainwindow/windowaccess.h"
#include "dialogs/preferencedialog.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playerstate.h"
#include "player/playersuite.h"
#include "player/playsteps.h"
#include "player/previewrules.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

using testsupport::Clip;

namespace {

using namespace playsteps;

class Controls : public ListedRowSuite
{
protected:
    static void SetUpTestSuite()
    {
        prepareSuite({{"three.mp4", Clip::Keyframed, 3.0},
                      {"wide.mp4", Clip::Wide16x9, 3.0},
                      {"tone.mp3", Clip::Mp3, 7.0}});
    }


    // A current row that plays the clip and lasts `seconds` by its facts.
    void addRow(const QString& clip, int seconds)
    {
        auto* row = new QTreeWidgetItem(QStringList{"", clip});
        // The check poll locks the seek slider while no row is checked.
        row->setCheckState(CheckColumn, Qt::Checked);
        row->setData(NameColumn, FileItemRoles::EncoderArgsRole,
                     QStringList{"-y", "-i", clipPath(clip), "out.avi"});
        row->setData(OriginalColumn, FileItemRoles::DurationSecondsRole, seconds);
        ui()->treeWidget->addTopLevelItem(row);
        ui()->treeWidget->setCurrentItem(row);
        window().checkTimer();  // what the check poll does for a checked row
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
    }

    // Plays the current row with the steps running inside the playback.
    void play(std::vector<Steps::Step> steps)
    {
        Steps run(std::move(steps));
        window().on_PlayButton_clicked();
        EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kStepTimeoutMs));
    }


    enum Look { Built, Playing, Paused, Stopped };
    void expectLook(Look look)
    {
        SCOPED_TRACE(look);
        const bool playing = look == Playing;
        EXPECT_EQ(ui()->PlayButton->isVisible(), !playing);
        EXPECT_EQ(ui()->PauseButton->isVisible(), playing);
        EXPECT_EQ(ui()->StopButton->isEnabled(), playing);
        EXPECT_EQ(ui()->captureButton->isEnabled(), playing);
        if (look != Paused) {
            EXPECT_EQ(ui()->MovieWidget->isShown(), playing);
            EXPECT_EQ(ui()->widgetTryMovie->isEnabled(), playing);
        }
    }
};

// Columns of the SDL screen holding anything but black.
int litSurfaceColumns()
{
    SDL_LockSurface(g_sdlScreen);
    int columns = 0;
    const int bytes = g_sdlScreen->format->BytesPerPixel;
    for (int x = 0; x < g_sdlScreen->w; ++x) {
        for (int y = 0; y < g_sdlScreen->h; ++y) {
            const auto* pixel =
                static_cast<const uint8_t*>(g_sdlScreen->pixels) + y * g_sdlScreen->pitch + x * bytes;
            Uint8 r = 0, g = 0, b = 0;
            Uint32 value = 0;
            std::memcpy(&value, pixel, std::min<int>(bytes, sizeof value));
            SDL_GetRGB(value, g_sdlScreen->format, &r, &g, &b);
            if (r > 24 || g > 24) {
                ++columns;
                break;
            }
        }
    }
    SDL_UnlockSurface(g_sdlScreen);
    return columns;
}

// Columns of a screenshot holding anything but black, read as litSurfaceColumns does.
int litShotColumns(const QImage& shot)
{
    int columns = 0;
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = 0; y < shot.height(); ++y) {
            const QRgb pixel = shot.pixel(x, y);
            if (qRed(pixel) > 24 || qGreen(pixel) > 24) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

bool rowsBlack(const QImage& shot, int first, int last)
{
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) > 16)
                return false;
    return true;
}

TEST_F(Controls, PreviewBoxIsTheMovieWidgetsRectangleInWindowCoordinates)
{
    const QWidget* movie = ui()->MovieWidget;
    const QRect inWindow(movie->mapTo(&window(), QPoint(0, 0)), movie->size());
    EXPECT_EQ(QRectF(inWindow), previewrules::previewBox());
    const QWidget* tryMovie = ui()->widgetTryMovie;
    EXPECT_EQ(QRect(tryMovie->mapTo(&window(), QPoint(0, 0)), tryMovie->size()), inWindow);
}

TEST_F(Controls, PlayPauseStopLookAndStopRewindsThenPausesAfter70Ms)
{
    addRow("three.mp4", 3);
    QElapsedTimer sinceStop;
    qint64 pausedAfterMs = -1;
    double restartedAt = -1;
    play({
        {"playing", pictureShown, [&] { expectLook(Playing); }},
        {"a second in", [] { return g_playPosition > 1.0; }, [&] {
             window().on_PauseButton_clicked();
             EXPECT_TRUE(playerPaused());
             expectLook(Paused);
             EXPECT_TRUE(ui()->MovieWidget->isShown());
             window().on_PauseButton_clicked();  // as the settings dialog does: resumes
             EXPECT_FALSE(playerPaused());
         }},
        {"stop while playing", afterMs(300), [&] {
             window().on_StopButton_clicked();
             sinceStop.start();
             expectLook(Stopped);
             EXPECT_EQ(ui()->labelTime->text(), "00:00:00 / 00:00:03");
             EXPECT_FALSE(playerPaused());
         }},
        {"paused by NowStop", playerPaused, [&] {
             pausedAfterMs = sinceStop.elapsed();
             EXPECT_EQ(ui()->horizontalSlider->value(), 0);
         }},
        {"play after pause", always, [&] {
             window().on_PauseButton_clicked();  // paused player: shows Play only
             expectLook(Paused);
             g_playPosition = -1;
             window().on_PlayButton_clicked();  // nested; replaces the player
         }},
        {"restarted", [] { return g_playPosition >= 0 && g_currentPlayer &&
                                  !g_currentPlayer->is_paused; },
         [&] {
             restartedAt = g_playPosition;
             expectLook(Playing);
             endPlayback();
         }},
    });
    EXPECT_GE(pausedAfterMs, 70);
    EXPECT_GE(restartedAt, 0.0);
    EXPECT_LT(restartedAt, 0.6);
}

TEST_F(Controls, NoRowPlaysNothingAndAFailedOpenEndsStopped)
{
    window().on_PlayButton_clicked();
    EXPECT_EQ(g_currentPlayer, nullptr);
    expectLook(Playing);
    window().on_StopButton_clicked();
    EXPECT_EQ(ui()->labelTime->text(), "00:00:00 / 00:00:00");

    auto* row = new QTreeWidgetItem(QStringList{"", "gone.mp4"});
    row->setData(NameColumn, FileItemRoles::EncoderArgsRole,
                 QStringList{"-y", "-i", clipPath("gone.mp4"), "out.avi"});
    ui()->treeWidget->addTopLevelItem(row);
    ui()->treeWidget->setCurrentItem(row);
    g_playerStopRequested = 0;
    QString text;
    auto shown = testsupport::onNextModal([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text = box->text();
        modal->close();
    });
    window().on_PlayButton_clicked();
    EXPECT_TRUE(*shown);
    EXPECT_TRUE(text.startsWith(clipPath("gone.mp4"))) << text.toStdString();
    EXPECT_EQ(g_currentPlayer, nullptr);
    expectLook(Stopped);
    EXPECT_TRUE(window().isVisible());
}

TEST_F(Controls, SeekDragKeepsThePauseStateItFoundAndLandsWhereTheHandleWent)
{
    addRow("three.mp4", 3);
    // Each drag: paused at the press?, moved?, paused during the move, paused after.
    const struct
    {
        const char* name;
        bool pausedBefore;
        bool moves;
        bool pausedWhileMoving;
        bool pausedAfter;
    } drags[] = {
        {"playing, moved", false, true, true, false},
        {"paused, moved", true, true, false, true},
        {"playing, no move", false, false, true, false},
        {"paused, no move", true, false, true, true},
    };
    std::vector<Steps::Step> steps{{"playing", pictureShown, {}}};
    double landed = -1;
    double last = -1;
    QElapsedTimer sinceLast;
    steps.push_back({"drag to half", always, [&] {
                         last = g_playPosition;
                         sinceLast.start();
                         window().on_horizontalSlider_sliderPressed();
                         window().on_horizontalSlider_sliderMoved(50);
                         window().on_horizontalSlider_sliderReleased();
                     }});
    // The first position after the jump, whatever the seek's own latency; playing on
    // moves the position as fast as the clock, which a starved poll must not mistake
    // for the jump.
    steps.push_back({"landed",
                     [&] {
                         const double now = g_playPosition;
                         const double played = sinceLast.restart() / 1000.0;
                         const bool jumped = std::abs(now - last - played) > 0.3;
                         last = now;
                         return jumped;
                     },
                     [&] { landed = g_playPosition; }});
    for (const auto& drag : drags) {
        steps.push_back({drag.name, afterMs(200), [&, drag] {
                             SCOPED_TRACE(drag.name);
                             if (playerPaused() != drag.pausedBefore)
                                 window().on_PauseButton_clicked();
                             ASSERT_EQ(playerPaused(), drag.pausedBefore);
                             window().on_horizontalSlider_sliderPressed();
                             EXPECT_TRUE(playerPaused());
                             if (drag.moves) {
                                 window().on_horizontalSlider_sliderMoved(0);
                                 EXPECT_EQ(playerPaused(), drag.pausedWhileMoving);
                             }
                             window().on_horizontalSlider_sliderReleased();
                             EXPECT_EQ(playerPaused(), drag.pausedAfter);
                         }});
    }
    steps.push_back({"end", always, endPlayback});
    play(std::move(steps));
    EXPECT_NEAR(landed, 1.5, 0.3);
}

TEST_F(Controls, MuteSilencesAndLocksTheVolumeUnmuteRestoresIt)
{
    ui()->volumeHSlider->setValue(90);
    EXPECT_EQ(g_mixVolume, 90);
    ui()->MuteButton->click();
    EXPECT_EQ(g_mixVolume, 0);
    EXPECT_FALSE(ui()->MuteButton->isVisible());
    EXPECT_TRUE(ui()->unMuteButton->isVisible());
    EXPECT_FALSE(ui()->volumeHSlider->isEnabled());
    ui()->unMuteButton->click();
    EXPECT_EQ(g_mixVolume, 90);
    EXPECT_TRUE(ui()->MuteButton->isVisible());
    EXPECT_TRUE(ui()->volumeHSlider->isEnabled());
    ui()->volumeHSlider->setValue(128);
}

TEST_F(Controls, PollFollowsTheClipAndItsEndBringsTheStoppedLook)
{
    addRow("three.mp4", 3);
    std::vector<int> sliderValues;
    QStringList labels;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        sliderValues.push_back(ui()->horizontalSlider->value());
        labels << ui()->labelTime->text();
    });
    sampler.start(250);
    play({{"playing", pictureShown, {}}});
    // Play has returned at the end; the next poll tick stops the preview.
    EXPECT_TRUE(testsupport::spinUntil([&] { return ui()->PlayButton->isVisible() &&
                                                    !ui()->StopButton->isEnabled(); },
                                       kEventTimeoutMs));
    sampler.stop();
    expectLook(Stopped);
    EXPECT_TRUE(testsupport::spinUntil(playerPaused, kEventTimeoutMs));
    EXPECT_EQ(ui()->horizontalSlider->value(), 0);
    EXPECT_EQ(ui()->labelTime->text(), "00:00:00 / 00:00:03");
    ASSERT_FALSE(sliderValues.empty());
    EXPECT_GE(*std::max_element(sliderValues.begin(), sliderValues.end()), 50);
    EXPECT_TRUE(labels.contains("00:00:01 / 00:00:03")) << labels.join(", ").toStdString();
    EXPECT_TRUE(labels.contains("00:00:02 / 00:00:03")) << labels.join(", ").toStdString();
}

TEST_F(Controls, PlayingPictureIsPaintedLetterBoxedAndPauseFreezesIt)
{
    addRow("three.mp4", 3);
    // Shots a quarter second apart until the picture changed four times; a picture
    // that stands gives up after a bounded number of shots.
    constexpr int kChanges = 4;
    constexpr int kMostShots = 40;
    PictureChanges pictures;
    int changes = 0;
    int shots = 0;
    double centreDifference = -1;
    bool mappedDuringVideo = true;
    const auto changedEnough = [&] {
        pictures.sample(changes, shots);
        return changes >= kChanges || shots >= kMostShots;
    };
    std::vector<Steps::Step> steps{{"playing", pictureShown, {}},
                                   {"moving", changedEnough, {}}};
    steps.push_back({"compare with the picture", always, [&] {
                         mappedDuringVideo = ui()->MovieWidget->isMapped();
                         // What the window should show: the picture over the whole box.
                         QImage expected(previewrules::kBoxWidth, previewrules::kBoxHeight,
                                         QImage::Format_RGB32);
                         {
                             QMutexLocker hold(&g_previewImageLock);
                             QPainter painter(&expected);
                             painter.drawImage(QRectF(expected.rect()), g_previewImage);
                         }
                         const QImage shot = previewBoxShot();
                         double sum = 0;
                         int n = 0;
                         for (int y = 60; y < 180; y += 4)
                             for (int x = 70; x < 230; x += 4, ++n)
                                 sum += std::abs(qGray(shot.pixel(x, y)) -
                                                 qGray(expected.pixel(x, y)));
                         centreDifference = sum / n;
                         endPlayback();
                     }});
    play(std::move(steps));
    EXPECT_GE(changes, kChanges) << shots << " shots";
    EXPECT_GE(centreDifference, 0);
    EXPECT_LT(centreDifference, 24);
    EXPECT_FALSE(mappedDuringVideo);

    stopCurrentPlayer();
    addRow("wide.mp4", 3);
    QImage bars;
    QImage frozen[2];
    double frozenAt = -1;
    double pausedAt = -1;
    QElapsedTimer shotClock;
    play({
        {"playing", pictureShown, {}},
        {"bars", afterMs(300), [&] { bars = previewBoxShot(); }},
        {"pause", always, [&] {
             window().on_PauseButton_clicked();
             pausedAt = g_playPosition;
         }},
        // A picture decoded before the pause may still arrive; then nothing changes.
        {"frozen",
         [&] {
             if (!playerPaused() || g_playbackFinished)
                 return false;
             if (shotClock.isValid() && shotClock.elapsed() < 300)
                 return false;
             shotClock.start();
             frozen[0] = frozen[1];
             frozen[1] = previewBoxShot();
             return !frozen[0].isNull() && frozen[0] == frozen[1];
         },
         [&] {
             frozenAt = g_playPosition;
             endPlayback();
         }},
    });
    // 640 × 360 in the box: 297 × 167.06 from window row 174, so rows 139..173 and
    // 342..375 stay black (box rows 0..34 and 203..236).
    bars.save(QDir::temp().filePath("zelmo-preview-wide.png"));
    EXPECT_TRUE(rowsBlack(bars, 0, 33));
    EXPECT_TRUE(rowsBlack(bars, 204, 236));
    EXPECT_FALSE(rowsBlack(bars, 100, 110));
    EXPECT_EQ(frozen[0], frozen[1]);
    // Frozen by the pause, not by the clip's end: where it was paused.
    EXPECT_NEAR(frozenAt, pausedAt, 0.2);
}

TEST_F(Controls, AudioOnlyFileMapsTheSdlAreaForItsSpectrum)
{
    addRow("tone.mp3", 7);
    int columnsEarly = -1;
    int columnsLater = -1;
    int columnsOnScreen = -1;
    bool mapped = false;
    int highestColumn = 0;
    bool wrapped = false;
    QTimer columnWatch;
    QObject::connect(&columnWatch, &QTimer::timeout, [&] {
        if (!g_currentPlayer)
            return;
        const int column = g_currentPlayer->spectrum_column;
        wrapped = wrapped || (highestColumn > 280 && column < 30);
        highestColumn = std::max(highestColumn, column);
    });
    columnWatch.start(20);
    constexpr int kColumnsBeforeEdge = 10;
    play({
        {"spectrum", [] { return g_currentPlayer && g_currentPlayer->spectrum_column > 20; },
         [&] {
             mapped = ui()->MovieWidget->isMapped();
             columnsEarly = litSurfaceColumns();
         }},
        {"a second later", afterMs(1000), [&] {
             const QImage shot = previewBoxShot();
             columnsLater = litSurfaceColumns();
             shot.save(QDir::temp().filePath("zelmo-preview-spectrum.png"));
             columnsOnScreen = litShotColumns(shot);
             // A busy machine draws some 40 columns a second, too few to reach the right
             // edge within the song: the drawing goes on a few columns before it.
             highestColumn = 0;
             if (PlayerState* player = g_currentPlayer)
                 player->spectrum_column = player->view_width - kColumnsBeforeEdge;
         }},
        {"wrapped", [&] { return wrapped; }, [&] {
             window().on_StopButton_clicked();
             EXPECT_FALSE(ui()->MovieWidget->isMapped());
             endPlayback();
         }},
    });
    EXPECT_TRUE(mapped);
    // About 50 columns a second; a busy machine draws fewer, never more.
    EXPECT_GT(columnsLater, columnsEarly);
    EXPECT_LE(columnsLater - columnsEarly, 65);
    // What SDL drew reaches the screen: no other window covers it.
    EXPECT_NEAR(columnsOnScreen, columnsLater, 6);
    EXPECT_TRUE(wrapped);
}

// The first quantisation value of a JPEG's first table: 16 × quality scale of the
// standard luma table, so 13 at quality 60 and 1 at 100.
int jpegFirstQuantiser(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    const int marker = data.indexOf(QByteArray("\xFF\xDB", 2));
    if (marker < 0 || marker + 5 >= data.size())
        return -1;
    return uchar(data.at(marker + 5));
}

// Chooses folder and format in the preferences dialog and presses its OK.
void choosePreferences(MainWindow& window, const QString& folder, int format)
{
    auto shown = testsupport::onNextModal([=](QWidget* modal) {
        auto* dialog = qobject_cast<preferenceDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        dialog->setSnapshotPath(folder);
        dialog->setSnapshotFormat(format);
        dialog->findChild<QPushButton*>("pushButtonOK")->click();
    });
    window.preferenceFun();
    EXPECT_TRUE(*shown);
}

TEST_F(Controls, SnapshotsWhilePlayingAreThePictureInTheChosenFormat)
{
    QTemporaryDir shots;
    const QString folder = shots.path() + "/";
    choosePreferences(window(), folder, 1);  // BMP
    ASSERT_EQ(MainWindowInspector{window()}.snapshotFolder(), folder);
    ui()->textEdit->clear();
    addRow("three.mp4", 3);

    const struct
    {
        const char* file;
        std::function<void()> choose;
        const char* readerFormat;
    } takes[] = {
        {"pic0.bmp", [] {}, "bmp"},
        // Numbered per extension: the first free name of its own kind.
        {"pic0.png", [&] { window().setpng(); }, "png"},
        {"pic0.jpg", [&] { window().setjpgL(); }, "jpeg"},
        {"pic0.tiff", [&] { choosePreferences(window(), folder, 0); }, "tiff"},
        {"pic1.jpg", [&] { window().setjpgH(); }, "jpeg"},
    };
    std::vector<Steps::Step> steps{{"playing", pictureShown, {}}};
    for (const auto& take : takes) {
        steps.push_back({take.file, always, [&] {
                             take.choose();
                             ui()->captureButton->click();  // logs the last save's outcome
                         }});
        // Waits for the file itself: the preferences dialog runs a loop of its own, in
        // which a flag left from the take before would let the next take start early.
        steps.push_back({"saved", [&] { return QFileInfo::exists(shots.filePath(take.file)); }, {}});
    }
    // A removed folder: the message, no file and no folder made again.
    QString gone;
    QString message;
    std::shared_ptr<bool> told;
    steps.push_back({"removed folder", always, [&] {
                         gone = shots.path() + "/gone/";
                         QDir().mkpath(gone);
                         choosePreferences(window(), gone, 2);
                         QDir(gone).removeRecursively();
                         told = testsupport::onNextModal([&](QWidget* modal) {
                             if (auto* box = qobject_cast<QMessageBox*>(modal))
                                 message = box->text();
                             modal->close();
                         });
                         ui()->captureButton->click();
                     }});
    steps.push_back({"told", [&] { return told && *told; }, endPlayback});
    play(std::move(steps));

    for (const auto& take : takes) {
        SCOPED_TRACE(take.file);
        QImageReader reader(shots.filePath(take.file));
        EXPECT_EQ(reader.format(), QByteArray(take.readerFormat));
        EXPECT_EQ(reader.size(), QSize(320, 240));
    }
    EXPECT_EQ(jpegFirstQuantiser(shots.filePath("pic0.jpg")), 13);
    EXPECT_EQ(jpegFirstQuantiser(shots.filePath("pic1.jpg")), 1);
    const QStringList log = ui()->textEdit->toPlainText().split('\n');
    EXPECT_TRUE(log.contains("230400")) << log.join(", ").toStdString();
    EXPECT_TRUE(log.contains("true")) << log.join(", ").toStdString();
    EXPECT_TRUE(message.contains("pic0.png")) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST_F(Controls, SnapshotFolderChosenInTheFolderDialogIsKeptWithItsSeparator)
{
    QTemporaryDir chosen;
    auto shown = testsupport::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        dialog->setDirectory(chosen.path());
        static_cast<QDialog*>(dialog)->accept();  // public on QDialog, virtual
    });
    window().setSnapshotFolder();
    ASSERT_TRUE(*shown);
    const QString expected = chosen.path() + "/";
    EXPECT_EQ(MainWindowInspector{window()}.snapshotFolder(), expected);
    EXPECT_EQ(testsupport::iniValue(sharedwindow::stage().filePath(product::kSettingsFile),
                                    "config/Snapshot")
                  .toString(),
              expected);
}

}  // namespace

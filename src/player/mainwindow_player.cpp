// The main window's side of the preview player and snapshots.
#include <QCoreApplication>
#include <QFileDialog>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPaintEvent>

#include <optional>

#include "app/settings.h"
#include "conversion/encoderoutput.h"
#include "conversion/fileitem.h"
#include "mainwindow/mainwindow.h"
#include "platform/desktop.h"
#include "player/playerclock.h"
#include "player/playerglobals.h"
#include "player/playerstate.h"
#include "player/previewrules.h"
#include "player/snapshotsave.h"
#include "player/workerbox.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kScanMs = 300;
constexpr int kRepaintMs = 30;
// With nothing playing, the box looks for a new picture this seldom once this many
// quick ticks brought none: the quick tick is most of what a paused window costs.
constexpr int kRestingRepaintMs = 200;
constexpr int kQuietTicksBeforeRest = 10;
constexpr int kStopPlayingMs = 70;
constexpr int kStopPausedMs = 80;

// The seek drag: the pause state at the first press (-1 between drags), and
// whether a move has resumed a player that was paused then.
int g_pausedBeforeDrag = -1;
int g_dragResumed = 0;

// Whether the list knows the row's length; a raw camera stream's it does not.
bool rowLengthKnown(const QTreeWidgetItem& row)
{
    return row.text(OriginalColumn) != QLatin1String(encoderoutput::kUnknownDuration);
}

// The current player while its demux thread is inside its file.
PlayerState* openPlayer()
{
    PlayerState* player = g_currentPlayer;
    return player && g_activePlayer.load() ? player : nullptr;
}

// Rewind, resume and pause again shortly after: what Stop does to a paused player.
void rewindPaused(PlayerState& player, QTimer& nowStop)
{
    requestRewind(player);
    togglePlayerPause(player);
    nowStop.start(kStopPausedMs);
}

}  // namespace

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    g_frameWanted = 1;
    if (!m_upImageTimer.isActive())
        m_upImageTimer.start(kRepaintMs);

    // Labels and buttons over the skin repaint the window under them; the picture is
    // drawn only where the box itself is to be painted.
    if (!event->region().intersects(previewrules::previewBox().toAlignedRect()))
        return;
    QMutexLocker hold(&g_previewImageLock);
    const QImage& picture = m_showStartPicture ? g_startPicture : g_previewImage;
    if (picture.isNull())
        return;
    const QRectF target = previewrules::pictureTarget(
        picture.size(), m_showStartPicture ? g_startPixelAspect : g_previewPixelAspect);
    QPainter painter(this);
    painter.fillRect(previewrules::previewBox(), QColor(0, 0, 0, 255));
    painter.drawImage(target, picture, QRectF(picture.rect()));
}

// Once stopped, the box shows the playback's first picture, where Stop rewinds to,
// whatever the decoder happens to convert around the rewind; Play or a drag ends that.
void MainWindow::showStartPicture(bool show)
{
    if (m_showStartPicture == show)
        return;
    m_showStartPicture = show;
    update(previewrules::previewBox().toAlignedRect());
}

void MainWindow::upImage()
{
    m_upImageTimer.stop();
    // Only a new picture is worth a repaint: the box's paint is most of what an idle
    // or paused window costs. Exposes and resizes bring paint events of their own.
    const quint64 picture = g_previewGeneration;
    if (picture != m_repaintedPicture) {
        m_repaintedPicture = picture;
        m_quietRepaintTicks = 0;
        update(previewrules::previewBox().toAlignedRect());
    } else if (m_quietRepaintTicks < kQuietTicksBeforeRest) {
        ++m_quietRepaintTicks;
    }
    const PlayerState* player = openPlayer();
    const bool resting = (!player || player->is_paused)
                         && m_quietRepaintTicks >= kQuietTicksBeforeRest;
    // X11 skips the paint while a native child covers the box; the cycle must not
    // depend on the paint to go on.
    m_upImageTimer.start(resting ? kRestingRepaintMs : kRepaintMs);
}

// A control that may bring a new picture ends the box's rest at once.
void MainWindow::repaintSoon()
{
    m_quietRepaintTicks = 0;
    m_upImageTimer.start(kRepaintMs);
}

void MainWindow::settiff()
{
    m_snapshotExt = ".tiff";
    m_snapshotFormat = 0;
}

void MainWindow::setbmp()
{
    m_snapshotExt = ".bmp";
    m_snapshotFormat = 1;
}

void MainWindow::setpng()
{
    m_snapshotExt = ".png";
    m_snapshotFormat = 2;
}

void MainWindow::setjpgH()
{
    m_snapshotExt = ".jpg";
    g_jpegQuality = 100;
    m_snapshotFormat = 3;
}

void MainWindow::setjpgS()
{
    m_snapshotExt = ".jpg";
    g_jpegQuality = 90;
    m_snapshotFormat = 4;
}

void MainWindow::setjpgL()
{
    m_snapshotExt = ".jpg";
    g_jpegQuality = 60;
    m_snapshotFormat = 5;
}

void MainWindow::on_PlayButton_clicked()
{
    repaintSoon();
    ui->widgetTryMovie->setEnabled(true);
    ui->PlayButton->hide();
    ui->PauseButton->show();
    ui->StopButton->setEnabled(true);
    ui->captureButton->setEnabled(true);
    ui->MovieWidget->setShown(true);
    if (!m_scanTimer.isActive())
        m_scanTimer.start(kScanMs);

    const QTreeWidgetItem* row = currentRow();
    if (!row)
        return;
    // A stop raised for the preview before (a removed row that moved no selection)
    // must not end this one before its first picture, with its sound left playing.
    g_playerStopRequested = 0;
    // A pause due from an earlier Stop would hit the new player, and the slider it
    // would have put back would stop it at the poll's next tick.
    m_nowStopTimer.stop();
    ui->horizontalSlider->setValue(0);
    showStartPicture(false);
    const QString input = rowInputPath(*row);
    showPreviewTitle(input);
    updateTimeLabel(0);
    playFile(input);
    // A file that did not open leaves no player: the controls must not look playing.
    if (!g_currentPlayer)
        on_StopButton_clicked();
}

void MainWindow::on_PauseButton_clicked()
{
    repaintSoon();
    ui->PlayButton->show();
    ui->PauseButton->hide();
    m_scanTimer.stop();
    if (PlayerState* player = openPlayer()) {
        togglePlayerPause(*player);
        ui->StopButton->setEnabled(false);
        ui->captureButton->setEnabled(false);
    }
    m_scanTimer.start(kScanMs);
}

void MainWindow::on_StopButton_clicked()
{
    repaintSoon();
    ui->widgetTryMovie->setEnabled(false);
    updateTimeLabel(0);
    ui->PlayButton->show();
    ui->PauseButton->hide();
    ui->StopButton->setEnabled(false);
    ui->captureButton->setEnabled(false);
    ui->MovieWidget->setShown(false);
    showStartPicture(true);
    PlayerState* player = g_currentPlayer;
    if (!g_activePlayer.load() || !player)
        return;
    if (player->is_paused) {
        rewindPaused(*player, m_nowStopTimer);
        return;
    }
    requestRewind(*player);
    m_nowStopTimer.start(kStopPlayingMs);
    // A player whose queues ran dry pauses itself.
    if (player->is_paused)
        rewindPaused(*player, m_nowStopTimer);
}

void MainWindow::NowStop()
{
    repaintSoon();
    m_nowStopTimer.stop();
    ui->horizontalSlider->setValue(0);
    if (PlayerState* player = g_currentPlayer; player && !player->is_paused)
        togglePlayerPause(*player);
}

void MainWindow::scanTimer()
{
    m_scanTimer.stop();
    if (!g_activePlayer.load()) {
        m_scanTimer.start(kScanMs);
        return;
    }
    PlayerState* player = g_currentPlayer;
    if (player && player->input_open && g_playbackFinished == 0) {
        // Paused, the position moves only by a seek, and the handle and label follow it.
        const bool pausedShown = player->is_paused && ui->widgetTryMovie->isEnabled();
        if (ui->horizontalSlider->isEnabled() && (ui->StopButton->isEnabled() || pausedShown))
            showPlayPosition(*player);
    }
    // Inside a preview loop the end is left to the loop, which returns within a few
    // milliseconds: rewinding first would keep it playing the rewound file.
    if (g_playbackFinished == 1 && g_playerLoopDepth == 0) {
        g_playbackFinished = 0;
        if (player)
            player->is_paused = 0;
        ui->horizontalSlider->setValue(0);
        on_StopButton_clicked();
    }
    // The end is the player's to tell: the slider's last step, reckoned from the
    // container's duration and a start in whole seconds, comes before the last
    // pictures and sound of a file that starts part-way into a second.
    m_scanTimer.start(kScanMs);
}

void MainWindow::showPlayPosition(const PlayerState& player)
{
    const double position = previewrules::filePosition(g_playPosition, player.input_start_us);
    ui->horizontalSlider->setValue(previewrules::sliderValue(position, player.input_duration_us));
    updateTimeLabel(position);
}

void MainWindow::updateTimeLabel(double position)
{
    const QTreeWidgetItem* row = currentRow();
    std::optional<int> duration;
    if (!row)
        duration = 0;
    else if (rowLengthKnown(*row))
        duration = row->data(OriginalColumn, FileItemRoles::DurationSecondsRole).toInt();
    ui->labelTime->setText(previewrules::timeLabelText(row != nullptr, duration, position));
}

bool MainWindow::seekHandleHeld() const
{
    if (const PlayerState* player = openPlayer())
        return !previewrules::handleSeeks(player->input_duration_us);
    const QTreeWidgetItem* row = currentRow();
    return row && !rowLengthKnown(*row);
}

// A modal box that comes up while the handle is held takes the button's release: the
// drag is ended here as the release would end it, or the player would stay paused
// for a drag that is over, and the handle, still held, would seek wherever the poll
// puts it.
void MainWindow::endDragForBox()
{
    QSlider* slider = ui->horizontalSlider;
    if (!slider->isSliderDown())
        return;
    const QPointF at = QRectF(slider->rect()).center();
    QMouseEvent release(QEvent::MouseButtonRelease, at, slider->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &release);
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked)
        endDragForBox();
    return QMainWindow::event(event);
}

// The playback stays where it was after a seek the input refused; so does the handle,
// also where the poll leaves it alone (paused). The box's own loop serves none of the
// player's events, so no picture would follow the sound behind it: a preview that
// plays waits for the box to be closed, and plays on after it unless it was stopped,
// paused or replaced meanwhile.
void MainWindow::showRefusedSeek(uint64_t serial, const QString& text)
{
    // Ended first, so that the drag leaves the preview as the user left it.
    endDragForBox();
    const auto refusingPlayer = [serial]() -> PlayerState* {
        PlayerState* player = openPlayer();
        return player && player->serial == serial ? player : nullptr;
    };
    const auto shownPlaying = [this] { return !ui->PauseButton->isHidden(); };
    bool held = false;
    if (PlayerState* player = refusingPlayer()) {
        showPlayPosition(*player);
        if (!player->is_paused && shownPlaying()) {
            togglePlayerPause(*player);
            held = true;
        }
    }
    runWorkerBox(text);
    PlayerState* player = refusingPlayer();
    if (held && player && player->is_paused && shownPlaying())
        togglePlayerPause(*player);
}

void MainWindow::on_horizontalSlider_sliderPressed()
{
    repaintSoon();
    PlayerState* player = g_currentPlayer;
    if (!g_activePlayer.load())
        return;
    // Nothing to seek in a stream of unknown length: the preview goes on as it is and
    // the poll keeps the handle where it shows the preview.
    if (seekHandleHeld())
        return;
    m_scanTimer.stop();
    if (!player)
        return;
    // The drag shows where it seeks, also from a stopped preview.
    showStartPicture(false);
    if (g_pausedBeforeDrag == -1)
        g_pausedBeforeDrag = player->is_paused;
    if (!player->is_paused)
        togglePlayerPause(*player);
}

void MainWindow::on_horizontalSlider_sliderMoved(int value)
{
    repaintSoon();
    PlayerState* player = openPlayer();
    if (!player)
        return;
    if (seekHandleHeld()) {
        // The move is undone before the slider takes it as its value, so the handle
        // never leaves the place the poll gave it.
        ui->horizontalSlider->setSliderPosition(ui->horizontalSlider->value());
        return;
    }
    // MTS files start late: the target counts from the input's start.
    if (const auto target = previewrules::seekTarget(player->input_start_us,
                                                     player->input_duration_us, value))
        requestUserSeek(*player, *target);
    if (g_pausedBeforeDrag != 0 && g_dragResumed == 0) {
        togglePlayerPause(*player);
        g_dragResumed = 1;
    }
}

void MainWindow::on_horizontalSlider_sliderReleased()
{
    repaintSoon();
    if (!g_activePlayer.load())
        return;
    m_scanTimer.start(kScanMs);
    if (PlayerState* player = g_currentPlayer) {
        if (g_pausedBeforeDrag == 0 || g_dragResumed == 1)
            togglePlayerPause(*player);
    }
    g_dragResumed = 0;
    g_pausedBeforeDrag = -1;
}

// Every way of moving the handle comes here before the slider takes the new place: a
// drag, a click in the groove, a middle click, the keys and the wheel. Where there is
// nothing to seek the move is undone, so the handle never leaves the poll's place.
void MainWindow::on_horizontalSlider_actionTriggered(int)
{
    if (seekHandleHeld())
        ui->horizontalSlider->setSliderPosition(ui->horizontalSlider->value());
}

void MainWindow::on_volumeHSlider_valueChanged(int value)
{
    g_mixVolume = value;
}

void MainWindow::on_MuteButton_clicked()
{
    ui->MuteButton->hide();
    ui->unMuteButton->show();
    ui->volumeHSlider->setEnabled(false);
    g_mixVolume = 0;
}

void MainWindow::on_unMuteButton_clicked()
{
    ui->MuteButton->show();
    ui->unMuteButton->hide();
    ui->volumeHSlider->setEnabled(true);
    g_mixVolume = ui->volumeHSlider->value();
}

void MainWindow::on_captureButton_clicked()
{
    if (!currentRow())
        return;
    requestSnapshot(previewrules::nextSnapshotPath(m_snapshotFolder, m_snapshotExt),
                    m_snapshotFormat);
    QMutexLocker hold(&g_previewImageLock);
    if (g_previewImage.isNull())
        return;
    // The picture's own bytes; its lines carry padding for the scaler.
    const qsizetype bytes = qsizetype(g_previewImage.width()) * g_previewImage.height() * 3;
    hold.unlock();
    appendLog(QString::number(bytes));
    appendLog(g_snapshotSaved ? QStringLiteral("true") : QStringLiteral("false"));
}

void MainWindow::on_setCaptureButton_pressed()
{
    if (!isPreviewPlaying()) {
        ui->setCaptureButton->showMenu();
        return;
    }
    on_PauseButton_clicked();
    ui->setCaptureButton->showMenu();
    on_PlayButton_clicked();
}

void MainWindow::setSnapshotFolder()
{
    const QString chosen = QFileDialog::getExistingDirectory(
        this, tr("Open Directory"), m_snapshotFolder,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (chosen.isEmpty())
        return;
    m_snapshotFolder = AppSettings::withTrailingSeparator(QDir::toNativeSeparators(chosen));
    AppSettings().setSnapshotFolder(m_snapshotFolder);
}

void MainWindow::openSnapshotFolder()
{
    platform::openFolder(QDir::toNativeSeparators(m_snapshotFolder));
}

// The main window's side of the preview player and snapshots.
#include <QPaintEvent>

#include "mainwindow/mainwindow.h"
#include "player/playerglobals.h"
#include "profiles/encoderargs.h"
#include "profiles/jobrow.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kScanMs = 300;

}  // namespace

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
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
    ui->widgetTryMovie->setEnabled(true);
    ui->PlayButton->hide();
    ui->PauseButton->show();
    ui->StopButton->setEnabled(true);
    ui->captureButton->setEnabled(true);
    ui->MovieWidget->show();
    if (!m_scanTimer.isActive())
        m_scanTimer.start(kScanMs);

    const QTreeWidgetItem* row = currentRow();
    if (!row)
        return;
    const QStringList args = JobRow::encoderArgs(*row);
    const QString input = args.contains(QStringLiteral("-i")) ? EncoderArgs::inputPath(args)
                                                              : args.value(0);
    playFile(input);
}
void MainWindow::on_PauseButton_clicked() {}
void MainWindow::on_StopButton_clicked() {}
void MainWindow::NowStop() {}
void MainWindow::scanTimer() {}
void MainWindow::on_horizontalSlider_sliderPressed() {}
void MainWindow::on_horizontalSlider_sliderMoved(int) {}
void MainWindow::on_horizontalSlider_sliderReleased() {}
void MainWindow::on_volumeHSlider_valueChanged(int) {}
void MainWindow::on_MuteButton_clicked() {}
void MainWindow::on_unMuteButton_clicked() {}
void MainWindow::upImage() {}
void MainWindow::on_captureButton_clicked() {}
void MainWindow::on_setCaptureButton_pressed() {}
void MainWindow::setSnapshotFolder() {}
void MainWindow::openSnapshotFolder() {}

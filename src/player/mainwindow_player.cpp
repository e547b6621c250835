// The main window's side of the preview player and snapshots.
#include <QPaintEvent>

#include "mainwindow/mainwindow.h"
#include "player/playerglobals.h"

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

void MainWindow::on_PlayButton_clicked() {}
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

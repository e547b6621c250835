// The main window's side of output profiles and per-file settings.
#include "mainwindow/mainwindow.h"

void MainWindow::initDeviceCombo() {}
void MainWindow::setDevicePicture(int) {}

void MainWindow::on_ProfileDevice_activated(const QString&) {}
void MainWindow::on_ProfileDetails_activated(int) {}
void MainWindow::on_Vcodec_activated(int) {}
void MainWindow::on_VSize_activated(int) {}
void MainWindow::on_VBitrate_activated(const QString&) {}
void MainWindow::on_VframeRate_activated(int) {}
void MainWindow::on_Vaspect_activated(const QString&) {}
void MainWindow::on_Acodec_activated(int) {}
void MainWindow::on_ASamplerate_activated(int) {}
void MainWindow::on_ABitrate_activated(int) {}
void MainWindow::on_AChannels_activated(int) {}
void MainWindow::on_SettingButton_clicked() {}
void MainWindow::on_browsePushButton_clicked() {}
void MainWindow::on_openPushButton_clicked() {}

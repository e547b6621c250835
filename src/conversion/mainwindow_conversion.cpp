// The main window's side of the conversion engine and the file list.
#include <QCoreApplication>
#include <QKeyEvent>

#include "conversion/avspluginpaths.h"
#include "mainwindow/mainwindow.h"
#include "ui_mainwindow.h"

void MainWindow::setConvertControlsEnabled(bool enabled)
{
    QWidget* const controls[] = {
        ui->ConvertePushButton, ui->label_pic,     ui->ProfileDetails,   ui->ProfileDevice,
        ui->groupBox,           ui->groupBox_2,    ui->label_12,         ui->progressAll,
        ui->PathLine,           ui->label_13,      ui->widgetSetting,    ui->DelFile,
        ui->CleanFile,          ui->PauseButton,   ui->PlayButton,       ui->PreviousButton,
        ui->NextButton,         ui->horizontalSlider, ui->MoveDownButton, ui->MoveUpButton,
        ui->DeleteButton,       ui->DeleteAllButton,
    };
    for (QWidget* control : controls)
        control->setEnabled(enabled);
    if (!enabled)
        ui->horizontalSlider->setValue(0);
}

void MainWindow::loadAvsPluginPaths()
{
    const AvsPluginPaths found = findAvsPluginPaths(QCoreApplication::applicationDirPath());
    for (const QString& path : found.listed)
        appendLog(path);
    if (!found.listed.isEmpty()) {
        m_avsImportPath = found.importPath;
        m_avsPluginPath = found.pluginPath;
    }
    m_avsHeaderPath = found.headerPath;
}

// Adding files.

void MainWindow::dropEvent(QDropEvent* event)
{
    QMainWindow::dropEvent(event);
}

void MainWindow::on_actionOpen_triggered() {}
void MainWindow::on_AddFile_clicked() {}
void MainWindow::fileInfo() {}
void MainWindow::outputCommand() {}

// List commands and navigation.

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    QMainWindow::keyPressEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    QMainWindow::dragEnterEvent(event);
}

void MainWindow::on_actionRemove_del_triggered() {}
void MainWindow::on_DelFile_clicked() {}
void MainWindow::on_DeleteButton_clicked() {}
void MainWindow::on_CleanFile_clicked() {}
void MainWindow::on_DeleteAllButton_clicked() {}
void MainWindow::clean() {}
void MainWindow::menuSelectAll() {}
void MainWindow::changeTreeChecked(bool) {}
void MainWindow::on_treeWidget_customContextMenuRequested(const QPoint&) {}
void MainWindow::on_treeWidget_itemSelectionChanged() {}
void MainWindow::on_NextButton_clicked() {}
void MainWindow::on_PreviousButton_clicked() {}
void MainWindow::checkTimer() {}

// Running jobs, pause and stop.

void MainWindow::on_ConvertePushButton_clicked() {}
void MainWindow::slotTimer() {}
void MainWindow::conversionOutput(const QString&) {}
void MainWindow::on_StopConvertePushButton_clicked() {}
void MainWindow::on_PausePushButton_clicked() {}
void MainWindow::on_PauseContinue_clicked() {}
void MainWindow::pauseCommand() {}

// The edit helper.

void MainWindow::on_editVideo_clicked() {}
void MainWindow::on_editVideo_Trim_clicked() {}
void MainWindow::on_editVideo_Effect_clicked() {}
void MainWindow::output() {}

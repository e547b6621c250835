// The frame the window system no longer draws: dragging, the title band's buttons,
// the main menu's entries, and the slots that only exist as connection targets.
#include <QMouseEvent>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdlib>

#include "dialogs/about.h"
#include "dialogs/exitdialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowrules.h"
#include "player/playershutdown.h"
#include "ui_mainwindow.h"

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->position().toPoint();
}

// Works from the stored left press alone, whatever buttons are held now.
void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (windowrules::dragApplies(m_pressPos, event->position().toPoint()))
        move(event->globalPosition().toPoint() - m_pressPos);
}

void MainWindow::on_sysInfo_clicked()
{
    ui->sysInfo->showMenu();
}

void MainWindow::on_minimaziAll_clicked()
{
    showMinimized();
}

void MainWindow::on_closeAll_clicked()
{
    if (ui->treeWidget->topLevelItemCount() > 0) {
        exitDialog confirm(nullptr);
        if (confirm.exec() != QDialog::Accepted)
            return;
    }
    close();
}

// Ends without confirmation, but cleans up as the close button does: a running job with its
// partial file, and a preview with its blank picture (that close ends the process itself).
void MainWindow::on_actionExit_X_triggered()
{
    close();
    releasePlayerAndSdl();
    std::exit(0);
}

void MainWindow::on_pushButton_2_clicked()
{
    ui->textEdit->clear();
}

void MainWindow::opentime()
{
    m_openTimer.stop();
}

void MainWindow::supportFun()
{
    openHomePage();
}

void MainWindow::homepage()
{
    openHomePage();
}

void MainWindow::aboutFun()
{
    m_about.exec();
}

// Targets of the form's connections; the list they served is never shown.
void MainWindow::on_MoveUpButton_clicked() {}
void MainWindow::on_MoveDownButton_clicked() {}
void MainWindow::on_tableWidget_currentCellChanged(int, int, int, int) {}
void MainWindow::on_tableWidget_customContextMenuRequested(const QPoint&) {}
void MainWindow::item_selectChanged() {}
void MainWindow::updateFileName(int, int) {}

// The application shell's slots: preferences, the update check, the shut-down after
// a run and what closing the window cleans up.
#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>

#include <SDL.h>

#include "app/product.h"
#include "app/settings.h"
#include "dialogs/preferencedialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/updateschedule.h"
#include "platform/helperprograms.h"
#include "platform/poweroff.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "profiles/avsscript.h"
#include "ui_mainwindow.h"

void MainWindow::preferenceFun()
{
    const int afterConvert = AppSettings().afterConvert();
    preferenceDialog dialog(nullptr);
    dialog.setShutDownAction(afterConvert);
    dialog.setSnapshotPath(m_snapshotFolder);
    dialog.setOutputPath(ui->PathLine->text());
    dialog.setSnapshotFormat(m_snapshotFormat);
    if (dialog.exec() != QDialog::Accepted)
        return;

    // Rows already in the list keep their output paths.
    ui->PathLine->setText(dialog.outputPath());
    m_snapshotFolder = dialog.snapshotPath();
    // Through the menu, so its checked entry and the format's slot agree.
    const QList<QAction*> formats = m_snapshotFormatMenu->actions();
    const int format = dialog.snapshotFormat();
    if (format >= 0 && format < formats.size())
        formats.at(format)->activate(QAction::Trigger);
    // A countdown the end of a run has scheduled stays only while shutting down is
    // still wanted; choosing it after a finished run schedules none.
    constexpr int kRunDone = 100;
    if (!(dialog.shutDownAction() == AppSettings::ShutDown &&
          ui->progressAll->value() == kRunDone))
        disarmShutdown();
}

void MainWindow::checkupFun()
{
    const QString folder = platform::updaterFolder();
    QDir().mkdir(folder);
    QProcess::startDetached(platform::helperProgramPath(product::kUpdaterProgram),
                            updateschedule::UpdaterArgs(folder));
}

void MainWindow::updateTimer()
{
    m_updateTimer.stop();
    {
        // This one reader goes by the program's folder, not the current directory.
        AppSettings settings(QCoreApplication::applicationDirPath() + "/" +
                             product::kSettingsFile);
        m_autoUpdate = settings.updateEnabled();
        if (m_autoUpdate)
            runUpdateSchedule(settings);
    }
    setDevicePicture(0);
}

void MainWindow::runUpdateSchedule(AppSettings& settings)
{
    constexpr int kMissing = -1;
    const QDate today = updateschedule::today();

    int cycle = settings.updateCycle(kMissing);
    if (cycle == kMissing) {
        cycle = AppSettings::EveryDay;
        settings.setUpdateCycle(cycle);
    }
    int storedDay = settings.lastCheckDay(kMissing);
    // A day no year has counts as never checked, so no edit of the file can stall
    // the schedule.
    if (storedDay < updateschedule::kFirstDay || storedDay > updateschedule::kLastDay) {
        storedDay = today.dayOfYear();
        settings.setLastCheckDay(storedDay);
    }
    if (updateschedule::checkDue(cycle, storedDay, today)) {
        settings.setLastCheckDay(today.dayOfYear());
        checkupFun();
    }
}

void MainWindow::shutTimer()
{
    m_shutdownTimer.stop();
    openProgress countdown(nullptr);
    countdown.startShutDownCountdown();
    const bool accepted = countdown.exec() == QDialog::Accepted;
    countdown.close();
    disarmShutdown();
    if (accepted)
        platform::requestPowerOff();
}

void MainWindow::disarmShutdown()
{
    m_shutdownTimer.stop();
    // Whichever way the end of a run connected it, nothing else is connected here.
    QObject::disconnect(&m_shutdownTimer, nullptr, this, nullptr);
}

void MainWindow::closeEvent(QCloseEvent*)
{
    const QString scripts = AvsScript::folder();
    removeDirContents(scripts);
    QDir folder(scripts);
    if (folder.exists()) {
        folder.setFilter(QDir::Files);
        for (const QFileInfo& entry : folder.entryInfoList())
            QFile::remove(entry.filePath());
        QDir().rmpath(scripts);
    }

    m_editProcess.kill();

    if (g_playerStopRequested == 0)
        g_playerStopRequested = g_playbackFinished.load();
    if (isConverting())
        on_StopConvertePushButton_clicked();

    if (g_activePlayer.load() == nullptr && g_playerStopRequested == 0)
        return;  // the window closes and the event loop ends

    if (QFile::exists(kBlankPictureFile))
        QFile::remove(kBlankPictureFile);
    if (PlayerState* player = g_activePlayer.load())
        abortVideoPackets(player);
    SDL_FreeSurface(g_blankSurface);
    g_blankSurface = nullptr;
    m_scanTimer.stop();
    m_nowStopTimer.stop();
    shutdownPlayer();
}

bool MainWindow::removeDirContents(const QString& path)
{
    QDir dir(path);
    if (!dir.exists())
        return false;
    dir.setFilter(QDir::Dirs | QDir::Files);
    dir.setSorting(QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& entry : dir.entryInfoList()) {
        const QString name = entry.fileName();
        if (name == "." || name == "..")
            continue;
        // A link is removed as the link it is; what it points to is not ours.
        if (entry.isDir() && !entry.isSymLink()) {
            removeDirContents(entry.filePath());
            QDir().rmpath(entry.filePath());
        } else {
            QFile::remove(entry.filePath());
        }
    }
    return true;
}

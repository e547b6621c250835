#pragma once

#include "mainwindow/mainwindow.h"

// Read access to the window's private state, for tests only.
struct MainWindowInspector
{
    const MainWindow& w;
    QString snapshotFolder() const { return w.m_snapshotFolder; }
    QString lastOpenFolder() const { return w.m_lastOpenFolder; }
    QString snapshotExt() const { return w.m_snapshotExt; }
    int snapshotFormat() const { return w.m_snapshotFormat; }
    QMenu* snapshotFormatMenu() const { return w.m_snapshotFormatMenu; }
    QCheckBox* checkAllBox() const { return w.m_checkAllBox; }
    QPoint pressPos() const { return w.m_pressPos; }
    QString avsHeaderPath() const { return w.m_avsHeaderPath; }
    bool updateTimerActive() const { return w.m_updateTimer.isActive(); }
    int updateTimerInterval() const { return w.m_updateTimer.interval(); }

    // Adding files.

    // Running jobs.

    // Preferences, update check and shut-down.
};

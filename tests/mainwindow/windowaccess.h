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
    MainWindow& window() const { return const_cast<MainWindow&>(w); }
    const ProbeInfo& probeInfo() const { return w.m_probeInfo; }
    bool hasVideo() const { return w.m_hasVideo; }
    bool hasAudio() const { return w.m_hasAudio; }
    int processMode() const { return w.m_processMode; }
    void setProcessMode(int mode) const { window().m_processMode = mode; }
    QStringList failedFiles() const { return w.m_failedFiles; }
    openProgress& addProgress() const { return window().m_openProgress; }
    errFiledialog& addResult() const { return window().m_errFiledialog; }
    videoInfo& fileInformation() const { return window().m_videoInfo; }
    bool isConverting() const { return w.isConverting(); }
    void probeFile(const QString& path) const { window().probeFile(path); }
    // The drop itself: a synthetic event is only routed to a drag's current target.
    void drop(QDropEvent* event) const { window().dropEvent(event); }
    void setupFileListView() const { window().setupFileListView(); }
    int checkedTotalSeconds() const { return w.checkedTotalSeconds(); }
    int lastCheckedRow() const { return w.lastCheckedRow(); }
    void setEditControlsEnabled(bool on) const { window().setEditControlsEnabled(on); }
    void updatePrevNextButtons() const { window().updatePrevNextButtons(); }
    QStringList currentFileInfoList() const { return w.currentFileInfoList(); }
    bool checkTimerActive() const { return w.m_checkTimer.isActive(); }
    // Each timeout is one tick of the check poll.
    QTimer& checkTimer() const { return window().m_checkTimer; }

    // Running jobs.
    int jobCursor() const { return w.m_jobCursor; }
    void setJobCursor(int cursor) const { window().m_jobCursor = cursor; }
    int doneSeconds() const { return w.m_doneSeconds; }
    int jobSeconds() const { return w.m_jobSeconds; }
    int totalSeconds() const { return w.m_totalSeconds; }
    bool jobTimerActive() const { return w.m_jobTimer.isActive(); }
    QTimer& jobTimer() const { return window().m_jobTimer; }
    QTimer& shutdownTimer() const { return window().m_shutdownTimer; }
    QString encoderPid() const { return w.m_encoderPid; }
    QProcess& encoder() const { return window().m_encodeProcess; }
    // Hands the conversion parser a piece of encoder output as if the encoder wrote it.
    void feedConversion(const QByteArray& bytes) const { window().conversionOutput(bytes); }
    // A run's state with row cursor - 1 as the job in progress, for feeding canned output.
    void beginCannedJob(int cursor) const
    {
        MainWindow& m = window();
        m.m_processMode = 2;
        m.m_jobCursor = cursor;
        m.m_doneSeconds = 0;
        m.m_jobCounted = false;
        m.m_conversionReader = encoderoutput::ConversionOutputReader();
        m.m_convertClock.start();
    }
    // The next job of a canned run: row cursor - 1, its length not counted yet.
    void nextCannedJob(int cursor) const
    {
        window().m_jobCursor = cursor;
        window().m_jobCounted = false;
    }
    QMenu* listContextMenu(const QPoint& pos) const { return window().listContextMenu(pos); }
    void keyPress(QKeyEvent* event) const { window().keyPressEvent(event); }
    void dragEnter(QDragEnterEvent* event) const { window().dragEnterEvent(event); }

    // Preferences, update check and shut-down.
    bool autoUpdate() const { return w.m_autoUpdate; }
    void stopUpdateTimer() const { window().m_updateTimer.stop(); }
    // As the end of a run does when the computer is to shut down afterwards.
    void armShutdownTimer(int ms) const
    {
        QObject::connect(&window().m_shutdownTimer, &QTimer::timeout, &window(),
                         &MainWindow::shutTimer, Qt::UniqueConnection);
        window().m_shutdownTimer.start(ms);
    }
    bool shutdownTimerActive() const { return w.m_shutdownTimer.isActive(); }
    void stopShutdownTimer() const { window().m_shutdownTimer.stop(); }
    // Whether the trigger still leads to the countdown; the connection is removed.
    bool takeShutdownConnection() const
    {
        return QObject::disconnect(&window().m_shutdownTimer, &QTimer::timeout, &window(),
                                   &MainWindow::shutTimer);
    }
};

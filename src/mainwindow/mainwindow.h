#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "conversion/encoderoutput.h"
#include "conversion/errfiledialog.h"
#include "conversion/openprogress.h"
#include "conversion/probeinfo.h"
#include "conversion/videoinfo.h"
#include "dialogs/about.h"
#include "profiles/settingdialog.h"

class AppSettings;
class QCheckBox;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPaintEvent;
class QProgressBar;
class QTreeWidgetItem;
struct PlayerState;
struct SettingCombos;

namespace Ui {
class MainWindow;
}

// The one main window. It hosts the slots of every part of the program and keeps
// the state they share; each part keeps its slots in a source file of its own.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    Ui::MainWindow* form() const { return ui; }

    // Appends one line to the hidden log, which keeps only its latest lines.
    void appendLog(const QString& line);

    // Plays the file in the preview from its start; returns when that playback has
    // ended, failed or a stop was asked for. Window events run meanwhile.
    int playFile(const QString& path);

signals:
    void setMove();

public slots:
    // A second start of the program brings this window to the front.
    void receiveMessage(const QString& message);

    // Window chrome and commands.
    void on_sysInfo_clicked();
    void on_minimaziAll_clicked();
    void on_closeAll_clicked();
    void on_actionExit_X_triggered();
    void on_pushButton_2_clicked();
    void on_MoveUpButton_clicked();
    void on_MoveDownButton_clicked();
    void on_tableWidget_currentCellChanged(int currentRow, int currentColumn, int previousRow,
                                           int previousColumn);
    void on_tableWidget_customContextMenuRequested(const QPoint& pos);
    void item_selectChanged();
    void updateFileName(int row, int column);
    void opentime();
    void supportFun();
    void homepage();
    void preferenceFun();
    void checkupFun();
    void updateTimer();
    void aboutFun();
    void shutTimer();

    // Output profiles and per-file settings.
    void on_ProfileDetails_activated(int index);
    void on_Vcodec_activated(int index);
    void on_VSize_activated(int index);
    void on_VframeRate_activated(int index);
    void on_Acodec_activated(int index);
    void on_ASamplerate_activated(int index);
    void on_ABitrate_activated(int index);
    void on_AChannels_activated(int index);
    void on_SettingButton_clicked();
    void on_browsePushButton_clicked();
    void on_openPushButton_clicked();

    // Conversion engine and file list.
    void on_actionOpen_triggered();
    void on_AddFile_clicked();
    void on_actionRemove_del_triggered();
    void on_DelFile_clicked();
    void on_DeleteButton_clicked();
    void on_CleanFile_clicked();
    void on_DeleteAllButton_clicked();
    void clean();
    void menuSelectAll();
    void changeTreeChecked(bool checked);
    void on_treeWidget_customContextMenuRequested(const QPoint& pos);
    void on_treeWidget_itemSelectionChanged();
    void on_NextButton_clicked();
    void on_PreviousButton_clicked();
    void fileInfo();
    void on_ConvertePushButton_clicked();
    void slotTimer();
    void outputCommand();
    void checkTimer();
    void on_StopConvertePushButton_clicked();
    void on_PausePushButton_clicked();
    void on_PauseContinue_clicked();
    void pauseCommand();
    void on_editVideo_clicked();
    void on_editVideo_Trim_clicked();
    void on_editVideo_Effect_clicked();
    void output();

    // Preview player and snapshots.
    void on_PlayButton_clicked();
    void on_PauseButton_clicked();
    void on_StopButton_clicked();
    void NowStop();
    void scanTimer();
    void on_horizontalSlider_sliderPressed();
    void on_horizontalSlider_sliderMoved(int position);
    void on_horizontalSlider_sliderReleased();
    void on_horizontalSlider_actionTriggered(int action);
    void on_volumeHSlider_valueChanged(int value);
    void on_MuteButton_clicked();
    void on_unMuteButton_clicked();
    void upImage();
    void on_captureButton_clicked();
    void on_setCaptureButton_pressed();
    void setSnapshotFolder();
    void openSnapshotFolder();
    void settiff();
    void setbmp();
    void setpng();
    void setjpgH();
    void setjpgS();
    void setjpgL();

public:
    // Handlers of the chosen text, connected to textActivated by hand: kept out of
    // the slots so that the connection by name does not look for "activated(QString)".
    void on_ProfileDevice_activated(const QString& category);
    void on_VBitrate_activated(const QString& text);
    void on_Vaspect_activated(const QString& text);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend struct MainWindowInspector;  // read access for tests

    // Construction steps.
    void createUserFolders();
    void buildMainMenu();
    void buildSnapshotMenu();
    void applyWindowSkin();
    void startSdlInPreview();
    void setupFileList();

    // Output profiles and per-file settings.
    void initDeviceCombo();
    // The size and bitrate combos take typed values only within what the encoders take.
    void guardTypedSettings();
    void setDevicePicture(int category);
    void loadProfile(const QString& fileName);
    void buildItemCommand(int row);
    void updateOutputInfoLabels();
    SettingCombos settingCombos() const;
    QTreeWidgetItem* currentRow() const;  // the row at the list's current index, or none
    void applyXvidAspect();
    // The settings dialog's OK: the row's stored choices through the combos' slots.
    void applySettingChoices(const QStringList& stored, const QStringList& argsBefore);
    void patchRowScript(const QTreeWidgetItem& row);
    // Conversion engine and file list: adding files, rows and their dialogs.
    void setConvertControlsEnabled(bool enabled);
    void loadAvsPluginPaths();
    // A run owns the encoder process: adding (which probes with it) waits until it ends.
    bool isConverting() const { return m_processMode == ConvertMode; }
    // Files are added only while nothing else holds the window: no run, no batch being
    // added and no open edit, which keeps the window locked until the helper has ended.
    bool takesNewFiles() const { return !isConverting() && !m_addingFiles && !m_editOpen; }
    void addFiles(const QStringList& paths);
    void probeFile(const QString& path);
    void addProbedFileRow();
    void setupFileListView();
    int checkedTotalSeconds() const;
    int lastCheckedRow() const;
    void setEditControlsEnabled(bool enabled);
    QList<QWidget*> editControls() const;
    void updatePrevNextButtons();
    QStringList currentFileInfoList() const;

    // Conversion engine and file list: running jobs, pause, stop, list commands.
    // The conversion mode of the encoder's output, past the part every mode shares.
    void conversionOutput(const QByteArray& bytes);
    void conversionChunk(const encoderoutput::ConversionChunk& chunk);
    // A progress line; false when the end-of-run check is not to follow.
    bool progressChunk(const encoderoutput::ConversionChunk& chunk);
    void startJob(QTreeWidgetItem* row);
    void encoderError(QProcess::ProcessError error);
    void encoderFinished();
    // Gives the job that just ended the error picture when it failed; a failed job leaves
    // nothing under its output name.
    void judgeEndedJob();
    void tellRowStatus(QTreeWidgetItem* row, const QString& words);
    // A job that succeeded under another name than its settled one: the row takes it.
    void takeWrittenName(QTreeWidgetItem& row);
    void countJobDone();
    void requestRunEnd();
    void finishRun();
    // Ends a running conversion at once; the stop button and closing the window use it.
    void stopConversion();
    QTreeWidgetItem* jobRow() const;  // the row of the job in progress, or none
    QProgressBar* jobBar(QTreeWidgetItem* row) const;
    void setStatusPicture(QTreeWidgetItem* row, const char* picture, const char* word);
    void listEncodersForPause();
    void stopListingEncoders();
    void connectSelectionHandler(bool on);
    void showRowSettings(const QTreeWidgetItem& row);
    // The file a row plays: the element after "-i" of its job, else the first.
    static QString rowInputPath(const QTreeWidgetItem& row);
    // The label over the preview names the file: the text after the path's last "/".
    void showPreviewTitle(const QString& path);
    void moveSelection(int step);
    QMenu* listContextMenu(const QPoint& pos);

    // Preview player: "position / duration" under the preview, for a position in seconds.
    void updateTimeLabel(double position);
    // The handle and the label where the player's playback is.
    void showPlayPosition(const PlayerState& player);
    // Whether the seek handle stays where the poll puts it: the preview's input, or
    // without a player the current row, has no known length to seek in.
    bool seekHandleHeld() const;
    // The box of a seek the user asked for and the input of player serial refused: the
    // handle and the label where the playback is, and a playing preview paused until
    // the box is closed.
    void showRefusedSeek(uint64_t serial, const QString& text);
    // Ends a drag of the seek handle whose release a modal box takes.
    void endDragForBox();
    // Whether the box shows the playback's first picture (stopped) or the latest one.
    void showStartPicture(bool show);
    void repaintSoon();

    // Conversion engine and file list: the edit helper.
    void launchEditHelper(const char* page);
    // Applies the ended helper's reply to the row it was opened for, then unlocks.
    void finishEdit();
    // Locks the window for the helper, noting what the lock takes away.
    void lockForEdit();
    // Gives the window back as it was before the helper; a run keeps its own controls.
    void unlockAfterEdit();
    // Why the reply cannot be applied to row; empty once it is applied.
    QString applyEditReply(QTreeWidgetItem& row, const QString& text, bool helperFailed);

    // Application shell: preferences, update check, closing and shut-down.
    void runUpdateSchedule(AppSettings& settings);
    // Stops the shut-down trigger and cuts it from shutTimer.
    void disarmShutdown();
    // Empties a folder depth-first without following links; false when it is missing.
    bool removeDirContents(const QString& path);

    about m_about;
    QTimer m_scanTimer;
    QTimer m_nowStopTimer;
    QTimer m_openTimer;
    QString m_avsPluginPath;
    QString m_avsImportPath;
    QString m_avsHeaderPath;
    QPoint m_pressPos;
    bool m_showStartPicture = false;
    QString m_snapshotFolder;
    QString m_lastOpenFolder;
    QElapsedTimer m_convertClock;
    QMenu* m_snapshotFormatMenu = nullptr;
    QTimer m_upImageTimer;
    int m_quietRepaintTicks = 0;     // upImage ticks in a row that found no new picture
    quint64 m_repaintedPicture = 0;  // the g_previewGeneration the box was last asked to show
    Ui::MainWindow* ui;
    QCheckBox* m_checkAllBox = nullptr;
    QTimer m_updateTimer;
    bool m_autoUpdate = false;
    QTimer m_shutdownTimer;
    QProcess m_encodeProcess;
    QProcess m_suspendProcess;
    QProcess m_editProcess;
    QString m_encoderPid;
    // What the encoder process runs for; its one output slot reads it.
    enum ProcessMode { NoProcessMode = 0, ProbeMode = 1, ConvertMode = 2 };
    int m_processMode = NoProcessMode;
    int m_totalSeconds = 0;
    int m_jobSeconds = 0;
    int m_doneSeconds = 0;
    int m_jobCursor = 0;
    ProbeInfo m_probeInfo;
    bool m_hasVideo = true;
    bool m_hasAudio = true;
    QStringList m_failedFiles;
    QTimer m_jobTimer;
    QTimer m_checkTimer;
    QString m_profileFile;
    int m_vcodecIndex = 0;
    int m_acodecIndex = 0;
    QString m_snapshotExt = ".bmp";
    int m_snapshotFormat = 1;

    // Adding files.
    videoInfo m_videoInfo;
    settingDialog m_settingDialog;
    openProgress m_openProgress;
    errFiledialog m_errFiledialog;
    encoderoutput::ProbeOutputReader m_probeOutput;  // the running probe's whole output
    bool m_addingFiles = false;

    // Running jobs.
    encoderoutput::ConversionOutputReader m_conversionReader;  // the job's output, by lines
    int m_jobRow = -1;             // the started job whose end is not judged yet
    QString m_jobFailure;          // the encoder's plain words for why the job failed
    QString m_jobNote;             // what a job that ended well still says about its source
    QString m_jobWrittenAs;        // the name the encoder says it wrote, until the job is judged
    bool m_jobCounted = false;     // its length already counts as done
    bool m_jobStartFailed = false;
    bool m_runEndPending = false;  // the run ends as soon as the encoder has exited
    QElapsedTimer m_jobEndClock;   // since the job reported its end with the encoder still on

    // The edit helper.
    QPersistentModelIndex m_editRow;  // the row the open helper edits
    QByteArray m_editReply;           // its standard error so far
    bool m_editOpen = false;          // a launch whose end is not handled yet
    QList<bool> m_enabledBeforeEdit;  // each edit control's own switch before the lock
    bool m_pollingBeforeEdit = false;

    // Preferences, update check and shut-down.
};

// The main window's side of the conversion engine and the file list.
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QThread>
#include <QUrl>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTreeWidget>

#include <SDL.h>

#include <algorithm>

#include "app/product.h"
#include "app/settings.h"
#include "conversion/addingrules.h"
#include "conversion/avspluginpaths.h"
#include "conversion/fileitem.h"
#include "conversion/filerow.h"
#include "conversion/maxdriverdialog.h"
#include "conversion/openfilesdialog.h"
#include "conversion/runprogress.h"
#include "conversion/runrules.h"
#include "mainwindow/mainwindow.h"
#include "platform/encoderprocess.h"
#include "platform/helperprograms.h"
#include "player/audiooutput.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "profiles/encoderargs.h"
#include "profiles/jobrow.h"
#include "profiles/outputname.h"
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

namespace {
namespace adding {

constexpr int kProbeWaitMs = 30000;
constexpr int kAfterProbePauseMs = AddingRules::kAfterProbePauseMs;
constexpr int kFirstListPollMs = 100;
constexpr int kProbeMode = 1;
constexpr int kConvertMode = 2;

}  // namespace adding
}  // namespace

void MainWindow::dropEvent(QDropEvent* event)
{
    if (isConverting() || m_addingFiles)
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    // Only local files can be probed; anything else is passed over.
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    if (paths.isEmpty())
        return;
    m_processMode = adding::kProbeMode;
    m_openProgress.setVisible(true);
    addFiles(paths);
}

void MainWindow::on_actionOpen_triggered()
{
    // The menu command and its shortcut stay live during a run; a probe would end the job.
    if (isConverting() || m_addingFiles)
        return;
    const QStringList paths = OpenFilesDialog::choose(this, m_lastOpenFolder);
    if (paths.isEmpty())
        return;
    m_lastOpenFolder = QDir::toNativeSeparators(QFileInfo(paths.first()).absolutePath());
    AppSettings().setOpenFolder(m_lastOpenFolder);
    m_openProgress.setVisible(true);
    m_processMode = adding::kProbeMode;
    addFiles(paths);
}

void MainWindow::on_AddFile_clicked()
{
    on_actionOpen_triggered();
}

void MainWindow::fileInfo()
{
    if (!currentRow())
        return;
    m_videoInfo.setFileInfo(currentFileInfoList());
    m_videoInfo.exec();
}

void MainWindow::outputCommand()
{
    m_encodeProcess.readAllStandardOutput();
    const QByteArray bytes = m_encodeProcess.readAllStandardError();
    const QString text = encoderoutput::decodeChunk(bytes);
    appendLog(text);

    ProbeInfo& p = m_probeInfo;
    for (QString* field : {&p.sourceAudioCodec, &p.fileSizeMB, &p.sourceVideoCodec,
                           &p.displayAspect, &p.sourceFrameRate, &p.sourceSize, &p.sourceBitrate,
                           &p.estimatedSizeMB, &p.outputAudioCodec, &p.outputVideoCodec,
                           &p.outputFrameRate, &p.outputSize, &p.outputVideoBitrate})
        field->clear();

    if (m_processMode == adding::kProbeMode)
        m_probeOutput.append(bytes);  // judged whole when the probe has ended
    else if (m_processMode == adding::kConvertMode)
        conversionOutput(bytes);
}

void MainWindow::probeFile(const QString& path)
{
    m_probeInfo.fileName = OutputName::fileNameOf(path);
    const QString extension = AddingRules::extensionOf(m_probeInfo.fileName);
    m_probeInfo.inputFormat = extension;
    m_probeInfo.inputFolder = OutputName::folderOf(path);
    if (AddingRules::isExcludedExtension(extension) || AddingRules::isUnsafePath(path)) {
        m_hasAudio = false;
        m_hasVideo = false;
        return;
    }

    m_processMode = adding::kProbeMode;
    m_encodeProcess.close();
    m_encodeProcess.waitForFinished(adding::kProbeWaitMs);
    m_encodeProcess.kill();

    m_probeOutput.finish();  // nothing of an earlier probe may count
    m_encodeProcess.start(platform::helperProgramPath(product::kEncoderProgram),
                          {QStringLiteral("-i"), path}, QIODevice::ReadWrite);
    // The output arrives through outputCommand while this waits, the last of it
    // before the wait returns.
    m_encodeProcess.waitForFinished(adding::kProbeWaitMs);
    m_encodeProcess.kill();

    // An encoder that printed nothing (or could not start) proves no stream either.
    const encoderoutput::ProbeResult probe = m_probeOutput.finish();
    probe.writeTo(m_probeInfo);
    if (probe.hasVideo) {
        m_hasVideo = true;
        if (probe.hasAudio)
            m_hasAudio = true;
    } else {
        m_hasVideo = false;
        m_hasAudio = probe.hasAudio;
    }

    m_probeInfo.outputFolder = AddingRules::outputFolderOf(ui->PathLine->text());
    m_probeInfo.outputFileName = AddingRules::outputNameFor(
        m_probeInfo.fileName, m_probeInfo.outputFormat, ui->treeWidget->topLevelItemCount());
    QThread::msleep(adding::kAfterProbePauseMs);
}

void MainWindow::addFiles(const QStringList& paths)
{
    m_addingFiles = true;
    QTreeWidget* list = ui->treeWidget;
    const int startRows = list->topLevelItemCount();
    int expected = int(paths.size());
    int accepted = 0;
    int rejected = 0;
    for (const QString& path : paths) {
        m_openProgress.setRange(0, expected);
        m_openProgress.setFileName(OutputName::fileNameOf(path));
        m_openProgress.setValue(accepted + 1);
        // Lets the progress show; user input waits until the batch is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        probeFile(path);

        if (!m_hasVideo && !m_hasAudio) {
            if (m_openProgress.value() >= expected)
                m_openProgress.close();
            --expected;
            ++rejected;
            m_failedFiles << m_probeInfo.inputFolder + m_probeInfo.fileName;
            continue;
        }

        ui->ConvertePushButton->setEnabled(true);
        QList<AddingRules::ListedRow> rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            const QStringList args = JobRow::encoderArgs(*row);
            rows.append({row->text(OutputFileColumn), EncoderArgs::inputPath(args),
                         args.isEmpty() ? QString() : args.last()});
        }
        m_probeInfo.outputFileName = AddingRules::listOutputName(
            m_probeInfo.outputFileName, m_probeInfo.inputFolder + m_probeInfo.fileName,
            m_probeInfo.outputFolder, rows);
        if (m_openProgress.value() >= expected)
            m_openProgress.close();
        m_probeInfo.outputAudioBitrate =
            AddingRules::textBefore(ui->ABitrate->currentText(), QLatin1Char('K'));
        addProbedFileRow();
        buildItemCommand(startRows + accepted);
        ++accepted;
    }
    m_openProgress.close();

    if (rejected > 0) {
        m_errFiledialog.setAddedCount(expected);
        m_errFiledialog.setFailedFiles(m_failedFiles);
        m_errFiledialog.exec();
        m_errFiledialog.clearFileList();
        m_failedFiles.clear();
    }

    const int count = list->topLevelItemCount();
    if (count > 0) {
        // The last row alone ends selected and current, and the handler shows its
        // settings once, whatever the moves before it.
        connectSelectionHandler(false);
        list->clearSelection();
        QTreeWidgetItem* last = list->topLevelItem(count - 1);
        last->setSelected(true);
        list->setCurrentItem(last, CheckColumn, QItemSelectionModel::NoUpdate);
        connectSelectionHandler(true);
        on_treeWidget_itemSelectionChanged();
    }
    m_probeInfo.fileName.clear();
    m_probeInfo.inputFormat.clear();
    m_addingFiles = false;
}

void MainWindow::addProbedFileRow()
{
    auto* row = new QTreeWidgetItem(ui->treeWidget);
    const RowChoices choices{ui->VSize->currentText(),      ui->Vcodec->currentText(),
                             ui->Acodec->currentText(),     ui->VframeRate->currentText(),
                             ui->VBitrate->currentText(),   ui->ABitrate->currentText()};
    m_checkTimer.start(adding::kFirstListPollMs);
    const qint64 bytes = QFileInfo(m_probeInfo.inputFolder + m_probeInfo.fileName).size();
    FileRow::fillProbedRow(*row, m_probeInfo, choices, bytes);
    setupFileListView();
}

void MainWindow::setupFileListView()
{
    QTreeWidget* list = ui->treeWidget;
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAlternatingRowColors(true);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        FileRow::setFlags(*list->topLevelItem(i));
}

int MainWindow::checkedTotalSeconds() const
{
    return RunProgress::checkedTotalSeconds(*ui->treeWidget);
}

int MainWindow::lastCheckedRow() const
{
    return RunProgress::lastCheckedRow(*ui->treeWidget);
}

void MainWindow::setEditControlsEnabled(bool enabled)
{
    QWidget* const controls[] = {
        ui->editVideo,      ui->editVideo_Trim,   ui->editVideo_Effect, ui->AddFile,
        ui->treeWidget,     ui->widgetSetting,    ui->ConvertePushButton, ui->PauseContinue,
        ui->MoveDownButton, ui->MoveUpButton,     ui->DeleteAllButton,  ui->DeleteButton,
        ui->label_13,       ui->PathLine,         ui->PlayButton,       ui->horizontalSlider,
        ui->volumeHSlider,  ui->unMuteButton,     ui->MuteButton,       ui->NextButton,
        ui->PreviousButton,
    };
    for (QWidget* control : controls)
        control->setEnabled(enabled);
}

void MainWindow::updatePrevNextButtons()
{
    const int count = ui->treeWidget->topLevelItemCount();
    const int row = ui->treeWidget->currentIndex().row();
    if (row == 0)
        ui->PreviousButton->setEnabled(false);
    if (row == count - 1)
        ui->NextButton->setEnabled(false);
}

QStringList MainWindow::currentFileInfoList() const
{
    return FileRow::fileInfoList(currentRow());
}

// List commands and navigation.

namespace {
namespace listing {

constexpr int kPollMs = 200;
constexpr int kHandlerPauseMs = 10;
constexpr int kHandlerSettleMs = 50;
constexpr int kScanMs = 200;
constexpr int kNavigateScanMs = 150;
constexpr int kGeneralAudioCategory = 1;

}  // namespace listing
}  // namespace

// The selection handler, reached by name from the form; whoever moves the selection
// itself turns it off meanwhile, so that it runs only when meant to.
void MainWindow::connectSelectionHandler(bool on)
{
    if (on)
        connect(ui->treeWidget, SIGNAL(itemSelectionChanged()), this,
                SLOT(on_treeWidget_itemSelectionChanged()), Qt::UniqueConnection);
    else
        disconnect(ui->treeWidget, SIGNAL(itemSelectionChanged()), this,
                   SLOT(on_treeWidget_itemSelectionChanged()));
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Delete)
        return;
    // During a run the jobs are found by their place in the list; a row stays put.
    if (isConverting())
        return;
    const int row = ui->treeWidget->currentIndex().row();
    if (row < 0)
        return;
    delete ui->treeWidget->takeTopLevelItem(row);
    if (row == 0)
        ui->ConvertePushButton->setEnabled(false);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void MainWindow::on_actionRemove_del_triggered()
{
    if (isConverting())
        return;
    QTreeWidget* list = ui->treeWidget;
    ui->MovieWidget->setShown(false);
    connectSelectionHandler(false);
    if (list->topLevelItemCount() > 0) {
        const int row = list->currentIndex().row();
        if (row >= 0)
            delete list->takeTopLevelItem(row);
        g_playerStopRequested = 1;
        if (list->topLevelItemCount() == 1)
            closePlayerAudio();
        else
            stopCurrentPlayer();
    }
    if (list->topLevelItemCount() == 0)
        ui->MovieWidget->setShown(false);
    connectSelectionHandler(true);
}

void MainWindow::on_DelFile_clicked()
{
    if (ui->MovieWidget->isShown()) {
        on_PauseButton_clicked();
        ui->MovieWidget->setShown(false);
        ui->widgetTryMovie->setEnabled(false);
        ui->horizontalSlider->setValue(0);
    }
    on_actionRemove_del_triggered();
}

void MainWindow::on_DeleteButton_clicked()
{
    on_DelFile_clicked();
}

void MainWindow::on_CleanFile_clicked()
{
    if (isConverting())
        return;
    if (g_currentPlayer)
        on_StopButton_clicked();
    ui->labelFileName->clear();
    clean();
}

void MainWindow::on_DeleteAllButton_clicked()
{
    on_CleanFile_clicked();
}

void MainWindow::clean()
{
    g_playerStopRequested = 1;
    g_playbackFinished = 1;
    connectSelectionHandler(false);
    QTreeWidget* list = ui->treeWidget;
    for (int row = list->topLevelItemCount() - 1; row >= 0; --row)
        delete list->takeTopLevelItem(row);
    list->clear();
    connectSelectionHandler(true);
    ui->MovieWidget->setShown(false);
    ui->labelShowState->clear();
}

void MainWindow::menuSelectAll()
{
    QTreeWidget* list = ui->treeWidget;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        list->topLevelItem(row)->setCheckState(CheckColumn, Qt::Checked);
}

void MainWindow::changeTreeChecked(bool checked)
{
    m_checkAllBox->setTristate(false);
    m_checkAllBox->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    QTreeWidget* list = ui->treeWidget;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        list->topLevelItem(row)->setCheckState(CheckColumn, checked ? Qt::Checked : Qt::Unchecked);
}

QMenu* MainWindow::listContextMenu(const QPoint& pos)
{
    auto* menu = new QMenu(this);
    auto* add = new QAction(tr("&Add Files..."), this);
    auto* del = new QAction(tr("&Del"), this);
    auto* cleanAll = new QAction(tr("C&lean"), this);
    auto* selectAll = new QAction(tr("Selec&t All"), this);
    auto* info = new QAction(tr("File In&formation"), this);
    for (QAction* action : {del, cleanAll, selectAll, info})
        action->setEnabled(false);
    menu->addAction(add);
    menu->addAction(del);
    menu->addAction(cleanAll);
    menu->addSeparator();
    menu->addAction(selectAll);
    menu->addSeparator();
    menu->addAction(info);
    // The actions live as long as the window; the menu takes them with it when it goes.
    for (QAction* action : {add, del, cleanAll, selectAll, info})
        action->setParent(menu);

    connect(add, &QAction::triggered, this, &MainWindow::on_AddFile_clicked);
    if (RunRules::inRowZone(pos.y(), ui->treeWidget->topLevelItemCount())) {
        for (QAction* action : {del, cleanAll, selectAll, info})
            action->setEnabled(true);
        connect(del, &QAction::triggered, this, &MainWindow::on_DelFile_clicked);
        connect(cleanAll, &QAction::triggered, this, &MainWindow::on_CleanFile_clicked);
        connect(selectAll, &QAction::triggered, this, &MainWindow::menuSelectAll);
        connect(info, &QAction::triggered, this, &MainWindow::fileInfo);
    }
    if (!ui->ConvertePushButton->isEnabled()) {
        for (QAction* action : {add, del, cleanAll, selectAll})
            action->setEnabled(false);
    }
    return menu;
}

void MainWindow::on_treeWidget_customContextMenuRequested(const QPoint& pos)
{
    QMenu* menu = listContextMenu(pos);
    menu->exec(QCursor::pos());
    delete menu;
}

void MainWindow::on_treeWidget_itemSelectionChanged()
{
    if (g_currentPlayer)
        on_StopButton_clicked();
    connectSelectionHandler(false);
    QTreeWidget* list = ui->treeWidget;
    const int row = list->currentIndex().row();
    QWidget* const editButtons[] = {ui->editVideo, ui->editVideo_Trim, ui->editVideo_Effect};
    if (row < 0) {
        for (QWidget* button : editButtons)
            button->setEnabled(false);
    } else if (row < list->topLevelItemCount()) {
        for (QWidget* button : editButtons)
            button->setEnabled(true);
        showRowSettings(*list->topLevelItem(row));
    }
    QThread::msleep(listing::kHandlerSettleMs);
    connectSelectionHandler(true);
}

void MainWindow::showRowSettings(const QTreeWidgetItem& row)
{
    using namespace FileItemRoles;
    const QStringList args = JobRow::encoderArgs(row);
    const QString output = args.isEmpty() ? QString() : args.last();
    const qsizetype slash = output.lastIndexOf(QLatin1Char('/'));
    ui->PathLine->setText(slash < 0 ? QString() : output.left(slash + 1));

    const SettingCombos combos = settingCombos();
    const struct
    {
        QComboBox* combo;
        int role;
    } lists[] = {
        {combos.vcodec, VcodecItemsRole},         {combos.vsize, VSizeItemsRole},
        {combos.vbitrate, VBitrateItemsRole},     {combos.vframeRate, VframeRateItemsRole},
        {combos.vaspect, VaspectItemsRole},       {combos.acodec, AcodecItemsRole},
        {combos.asampleRate, ASamplerateItemsRole}, {combos.abitrate, ABitrateItemsRole},
        {combos.achannels, AChannelsItemsRole},   {combos.format, ProfileDetailsItemsRole},
    };
    for (const auto& entry : lists) {
        entry.combo->clear();
        entry.combo->addItems(row.data(NameColumn, entry.role).toStringList());
    }
    QComboBox* const ordered[] = {combos.device,   combos.format,      combos.vcodec,
                                  combos.vsize,    combos.vbitrate,    combos.vframeRate,
                                  combos.vaspect,  combos.acodec,      combos.asampleRate,
                                  combos.abitrate, combos.achannels};
    const QStringList indexes = JobRow::settingIndexes(row);
    for (int i = 0; i < JobRow::SettingEntryCount; ++i) {
        const int index = i < indexes.size() ? indexes.at(i).toInt() : -1;
        ordered[i]->setCurrentIndex(index < ordered[i]->count() ? index : -1);
    }
    const bool video = combos.device->currentIndex() != listing::kGeneralAudioCategory;
    for (QWidget* combo : {static_cast<QWidget*>(ui->Vaspect), static_cast<QWidget*>(ui->VBitrate),
                           static_cast<QWidget*>(ui->Vcodec), static_cast<QWidget*>(ui->VframeRate),
                           static_cast<QWidget*>(ui->VSize)})
        combo->setEnabled(video);
    updateOutputInfoLabels();
    setDevicePicture(combos.device->currentIndex());

    g_playerStopRequested = 0;
    const QString input = args.contains(QStringLiteral("-i")) ? EncoderArgs::inputPath(args)
                                                              : args.value(0);
    QThread::msleep(listing::kHandlerPauseMs);
    if (m_nowStopTimer.isActive())
        m_nowStopTimer.stop();
    m_scanTimer.start(listing::kScanMs);
    if (!ui->StopButton->isEnabled())
        g_playbackFinished = 1;
    if (input.isEmpty())
        return;
    if (g_currentPlayer)
        closePlayerAudio();
    ui->horizontalSlider->setValue(0);
    ui->labelFileName->setText(input.mid(input.lastIndexOf(QLatin1Char('/')) + 1));
    g_playbackFinished = 0;
    const bool hasPicture = !currentFileInfoList().value(1).isEmpty();
    ui->editVideo->setEnabled(hasPicture);
    ui->editVideo_Trim->setEnabled(hasPicture);
    ui->editVideo_Effect->setEnabled(hasPicture);
}

void MainWindow::moveSelection(int step)
{
    on_StopButton_clicked();
    m_navigating = true;
    QTreeWidget* list = ui->treeWidget;
    const int count = list->topLevelItemCount();
    const int target = std::clamp(list->currentIndex().row() + step, 0, std::max(count - 1, 0));
    ui->MovieWidget->setShown(true);
    ui->widgetTryMovie->setEnabled(true);
    ui->PauseButton->show();
    ui->PlayButton->hide();
    ui->StopButton->setEnabled(true);
    ui->captureButton->setEnabled(true);
    m_scanTimer.start(listing::kNavigateScanMs);

    connectSelectionHandler(false);
    list->clearSelection();
    connectSelectionHandler(true);
    const int neighbour = list->currentIndex().row() + step;
    if (neighbour >= 0 && neighbour < count)
        list->setCurrentItem(list->topLevelItem(neighbour));
    else
        list->setCurrentItem(nullptr);
    if (count > 0)
        list->topLevelItem(target)->setSelected(true);
}

void MainWindow::on_NextButton_clicked()
{
    moveSelection(1);
}

void MainWindow::on_PreviousButton_clicked()
{
    moveSelection(-1);
}

void MainWindow::checkTimer()
{
    m_checkTimer.stop();
    if (isPreviewPlaying() && !ui->StopButton->isEnabled())
        on_StopButton_clicked();
    QTreeWidget* list = ui->treeWidget;
    const int rows = list->topLevelItemCount();
    int checked = 0;
    for (int row = 0; row < rows; ++row)
        checked += FileRow::isChecked(*list->topLevelItem(row)) ? 1 : 0;
    m_checkAllBox->setCheckState(RunRules::checkAllState(rows, checked));

    QWidget* const editButtons[] = {ui->editVideo, ui->editVideo_Trim, ui->editVideo_Effect};
    if (checked > 0) {
        setConvertControlsEnabled(true);
        ui->frameBackPic->setEnabled(true);
        ui->frameBackPic->hide();
        updatePrevNextButtons();
    } else if (rows > 0) {
        setConvertControlsEnabled(false);
        for (QWidget* button : editButtons)
            button->setEnabled(false);
        ui->DelFile->setEnabled(true);
        ui->CleanFile->setEnabled(true);
        for (QLabel* label : {ui->lab_AudioCodec, ui->lab_FrameRate, ui->lab_OutputFormat,
                              ui->lab_VideoCodec, ui->lab_VideoSize, ui->lab_VodecBitrate})
            label->clear();
        ui->frameBackPic->hide();
        ui->frameBackPic->setEnabled(true);
    } else {
        setConvertControlsEnabled(false);
        for (QWidget* button : editButtons)
            button->setEnabled(false);
        ui->frameBackPic->setEnabled(false);
        ui->frameBackPic->show();
    }
    m_checkTimer.start(listing::kPollMs);
}

// Running jobs, pause and stop.

namespace {
namespace running {

constexpr int kTickMs = 100;
// Once a job has reported its end the encoder exits at once; it is looked for sooner.
constexpr int kEndingTickMs = 10;
constexpr int kEncoderWaitMs = 30000;
constexpr int kHelperWaitMs = 30000;
constexpr int kPollAfterRunMs = 100;
constexpr int kPollAfterStopMs = 500;
constexpr int kShutdownDelayMs = 500;
// A helper that keeps reporting suspensions must not hold the window for ever.
constexpr int kMaxExtraResumeRuns = 16;

constexpr char kFinishedPicture[] = "status_finished.png";
constexpr char kErrorPicture[] = "status_err.png";
constexpr char kStoppedPicture[] = "status_stoped.png";
constexpr char kFinishedWord[] = "finished";
constexpr char kErrorWord[] = "error";
constexpr char kStoppedWord[] = "stopped";
constexpr char kResumeArgument[] = "/r";

QString statusWord(const QTreeWidgetItem& row)
{
    return row.data(StatusColumn, FileItemRoles::StatusWordRole).toString();
}

QProgressBar* newJobBar()
{
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setAlignment(Qt::AlignCenter);
    bar->setFixedHeight(FileRow::kRowHeight);
    return bar;
}

// Runs one suspend-helper command and returns what it wrote on standard error.
QString runSuspendHelper(QProcess& helper, const QStringList& args)
{
    helper.start(platform::helperProgramPath(product::kSuspendProgram), args,
                 QIODevice::ReadWrite);
    helper.waitForFinished(kHelperWaitMs);
    const QString err = QString::fromLocal8Bit(helper.readAllStandardError());
    helper.kill();
    helper.waitForFinished(kHelperWaitMs);
    return err;
}

}  // namespace running
}  // namespace

QTreeWidgetItem* MainWindow::jobRow() const
{
    return ui->treeWidget->topLevelItem(m_jobCursor - 1);
}

QProgressBar* MainWindow::jobBar(QTreeWidgetItem* row) const
{
    return row ? qobject_cast<QProgressBar*>(ui->treeWidget->itemWidget(row, StatusColumn))
               : nullptr;
}

void MainWindow::setStatusPicture(QTreeWidgetItem* row, const char* picture, const char* word)
{
    auto* label = new QLabel;
    label->setPixmap(QPixmap(QString(product::kSkinFolder) + picture));
    label->setAlignment(Qt::AlignCenter);
    ui->treeWidget->setItemWidget(row, StatusColumn, label);
    row->setData(StatusColumn, FileItemRoles::StatusWordRole, QString(word));
}

void MainWindow::countJobDone()
{
    // However many errors a job prints, its length counts once.
    if (m_jobCounted)
        return;
    m_jobCounted = true;
    m_doneSeconds += m_jobSeconds;
}

void MainWindow::on_ConvertePushButton_clicked()
{
    m_jobCursor = 0;
    if (ui->StopButton->isEnabled())
        on_StopButton_clicked();
    m_processMode = adding::kConvertMode;
    connectSelectionHandler(false);
    ui->StopConvertePushButton->setEnabled(true);
    ui->PausePushButton->setEnabled(true);
    ui->progressAll->setValue(0);

    QTreeWidget* list = ui->treeWidget;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (!FileRow::isChecked(*row))
            continue;
        list->removeItemWidget(row, StatusColumn);
        row->setText(StatusColumn, QStringLiteral("waiting"));
        // An earlier run's verdict does not hold for this one.
        row->setData(StatusColumn, FileItemRoles::StatusWordRole, QVariant());
        setConvertControlsEnabled(false);
        ui->editVideo->setEnabled(false);
        ui->editVideo_Trim->setEnabled(false);
        ui->editVideo_Effect->setEnabled(false);
        list->setAcceptDrops(false);
        setAcceptDrops(false);
        ui->AddFile->setEnabled(false);
    }
    if (m_encodeProcess.state() != QProcess::NotRunning) {
        m_encodeProcess.waitForFinished(running::kEncoderWaitMs);
        m_encodeProcess.kill();
        m_encodeProcess.waitForFinished(running::kEncoderWaitMs);
    }

    m_checkTimer.stop();
    m_jobTimer.start(0);  // the first job starts at once; the ticks then keep their pace
    m_jobRow = -1;
    m_runEndPending = false;
    m_doneSeconds = 0;
    m_jobSeconds = 0;
    m_totalSeconds = checkedTotalSeconds();
    m_convertClock.start();
    if (m_totalSeconds == 0) {
        // Nothing to convert: the window must not stay in a run that never ends, which
        // would refuse new files and keep the list's settings from showing.
        m_jobTimer.stop();
        m_processMode = adding::kProbeMode;
        ui->StopConvertePushButton->setEnabled(false);
        ui->PausePushButton->setEnabled(false);
        list->setAcceptDrops(true);
        setAcceptDrops(true);
        ui->AddFile->setEnabled(true);
        connectSelectionHandler(true);
        m_checkTimer.start(running::kPollAfterRunMs);
    }
}

void MainWindow::slotTimer()
{
    m_jobTimer.stop();
    const QProcess::ProcessState state = m_encodeProcess.state();
    if (state == QProcess::Running) {
        m_jobTimer.start(running::kTickMs);
        ui->ConvertePushButton->setEnabled(false);
        if (m_jobCursor <= 0)
            m_jobCursor = ui->treeWidget->currentIndex().row() + 1;
        const QProgressBar* bar = jobBar(jobRow());
        if (m_runEndPending || (bar && bar->value() == 100)) {
            m_jobTimer.start(running::kEndingTickMs);
            // The job has reported its end; an encoder that does not exit is ended.
            if (!m_jobEndClock.isValid())
                m_jobEndClock.start();
            else if (m_jobEndClock.hasExpired(running::kEncoderWaitMs))
                platform::killProcessGroup(m_encodeProcess);
        }
        return;
    }
    if (state == QProcess::Starting) {
        m_jobTimer.start(running::kTickMs);
        return;
    }

    judgeEndedJob();
    if (m_processMode != adding::kConvertMode)
        return;  // the job's last words ended or stopped the run
    if (m_runEndPending) {
        finishRun();
        return;
    }
    QTreeWidget* list = ui->treeWidget;
    if (list->topLevelItemCount() <= m_jobCursor) {
        // No checked row is left: the run is over, also when its last job failed.
        finishRun();
        return;
    }
    QTreeWidgetItem* row = list->topLevelItem(m_jobCursor);
    if (!FileRow::isChecked(*row)) {
        ++m_jobCursor;
        m_jobTimer.start(running::kTickMs);
        return;
    }
    for (int i = 0; i < m_jobCursor; ++i) {
        QTreeWidgetItem* earlier = list->topLevelItem(i);
        if (!FileRow::isChecked(*earlier) || running::statusWord(*earlier) == running::kErrorWord)
            continue;
        setStatusPicture(earlier, running::kFinishedPicture, running::kFinishedWord);
        setupFileListView();
    }
    startJob(row);
    row->setText(StatusColumn, QString());
    list->setItemWidget(row, StatusColumn, running::newJobBar());
    ++m_jobCursor;
    m_jobTimer.start(running::kTickMs);
}

void MainWindow::startJob(QTreeWidgetItem* row)
{
    const QStringList edits = row->data(NameColumn, FileItemRoles::EditParamsRole).toStringList();
    const QString watermark = edits.value(5);
    const qint64 watermarkBytes = watermark.isEmpty() ? 0 : QFileInfo(watermark).size();
    const QStringList args = RunRules::startedArgs(JobRow::encoderArgs(*row), edits, watermarkBytes);
    for (const QString& arg : args)
        appendLog(arg);

    m_jobRow = ui->treeWidget->indexOfTopLevelItem(row);
    m_jobCounted = false;
    m_jobSeconds = encoderoutput::clockSeconds(row->text(OriginalColumn));
    m_jobEndClock.invalidate();
    m_jobStartFailed = false;
    connect(&m_encodeProcess, &QProcess::errorOccurred, this, &MainWindow::encoderError,
            Qt::UniqueConnection);
    m_conversionReader = encoderoutput::ConversionOutputReader();
    platform::runInOwnProcessGroup(m_encodeProcess);
    // A stopped or failed job's half-written file goes with it.
    platform::removePartialOutputWhenEnded(m_encodeProcess);
    m_encodeProcess.start(platform::helperProgramPath(product::kEncoderProgram), args,
                          QIODevice::ReadWrite);
}

void MainWindow::encoderError(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart && m_jobRow >= 0)
        m_jobStartFailed = true;
}

void MainWindow::judgeEndedJob()
{
    if (m_jobRow < 0)
        return;
    QTreeWidgetItem* row = ui->treeWidget->topLevelItem(m_jobRow);
    m_jobRow = -1;
    // A job that could not start, crashed or ended with an error status failed, whatever
    // it printed before.
    const bool failed = m_jobStartFailed || m_encodeProcess.exitStatus() == QProcess::CrashExit
                        || m_encodeProcess.exitCode() != 0;
    if (failed && row && running::statusWord(*row) != running::kErrorWord) {
        setStatusPicture(row, running::kErrorPicture, running::kErrorWord);
        countJobDone();
    }
    const QList<encoderoutput::ConversionChunk> rest = m_conversionReader.finish();
    for (const encoderoutput::ConversionChunk& chunk : rest) {
        if (m_processMode != adding::kConvertMode)
            break;
        conversionChunk(chunk);
    }
}

void MainWindow::conversionOutput(const QByteArray& bytes)
{
    const QList<encoderoutput::ConversionChunk> chunks = m_conversionReader.append(bytes);
    for (const encoderoutput::ConversionChunk& chunk : chunks) {
        // A full drive stops the run in the middle of a read; the rest is not parsed.
        if (m_processMode != adding::kConvertMode)
            break;
        conversionChunk(chunk);
    }
}

void MainWindow::conversionChunk(const encoderoutput::ConversionChunk& chunk)
{
    using encoderoutput::ConversionChunk;
    QTreeWidgetItem* row = jobRow();
    QProgressBar* bar = jobBar(row);
    switch (chunk.kind) {
    case ConversionChunk::Progress:
        if (!progressChunk(chunk))
            return;
        break;
    case ConversionChunk::DecodeError:
        appendLog(QStringLiteral("BIG Error while decoding stream"));
        if (!row)
            return;
        if (bar)
            bar->setValue(100);
        countJobDone();
        setStatusPicture(row, running::kErrorPicture, running::kErrorWord);
        break;
    case ConversionChunk::WriteFailure:
        appendLog(QStringLiteral("BIG Operation not permitted"));
        if (row)
            countJobDone();
        if (RunRules::isDiskFull(platform::freeDiskBytes(ui->PathLine->text()))) {
            stopConversion();
            maxDriverDialog dialog(nullptr);
            dialog.exec();
        }
        if (!row)
            return;
        setStatusPicture(row, running::kErrorPicture, running::kErrorWord);
        break;
    case ConversionChunk::SummaryOnly:
        appendLog(QStringLiteral("small"));
        if (!row)
            return;
        if (bar)
            bar->setValue(100);
        if (m_jobCursor >= ui->treeWidget->topLevelItemCount())
            ui->progressAll->setValue(100);
        countJobDone();
        expectEncoderExit();
        break;
    case ConversionChunk::Other:
        if (m_jobCursor >= ui->treeWidget->topLevelItemCount())
            appendLog(QStringLiteral("ALLend"));
        break;
    }
    if (m_processMode == adding::kConvertMode && ui->progressAll->value() == 100)
        requestRunEnd();
}

bool MainWindow::progressChunk(const encoderoutput::ConversionChunk& chunk)
{
    QTreeWidgetItem* row = jobRow();
    if (!row) {
        m_jobSeconds = 0;
        return false;
    }
    const int progress = chunk.progressSeconds;
    m_jobSeconds = encoderoutput::clockSeconds(row->text(OriginalColumn));
    const int rowPercent = m_jobSeconds == 0 ? 0 : int(qint64(progress) * 100 / m_jobSeconds);
    if (!ui->treeWidget->itemWidget(row, StatusColumn))
        return false;
    QProgressBar* bar = jobBar(row);
    const bool lastJob = m_jobCursor > lastCheckedRow();
    if (bar) {
        bar->setValue(rowPercent);
        if (bar->value() == 100 && lastJob)
            ui->progressAll->setValue(100);
    }
    m_totalSeconds = checkedTotalSeconds();
    // Once a job counts as done (after an error) its progress adds nothing more, and a
    // job never adds more than its length: the total reaches 100 only at the last job.
    const int running = m_jobCounted ? 0 : std::min(progress, m_jobSeconds);
    if (m_totalSeconds == 0) {
        if (bar)
            bar->setValue(100);
        ui->progressAll->setValue(100);
    } else {
        ui->progressAll->setValue(RunRules::totalPercent(running, m_doneSeconds, m_totalSeconds));
    }
    if (chunk.jobEnded) {
        if (bar)
            bar->setValue(100);
        countJobDone();
        expectEncoderExit();
        if (lastJob)
            ui->progressAll->setValue(100);
    }

    QTreeWidget* list = ui->treeWidget;
    QList<QTreeWidgetItem*> checked;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (FileRow::isChecked(*list->topLevelItem(i)))
            checked << list->topLevelItem(i);
    }
    if (checked.size() == 1) {
        QWidget* cell = list->itemWidget(checked.first(), StatusColumn);
        if (!cell)
            return false;
        if (const auto* only = qobject_cast<QProgressBar*>(cell); only && only->value() == 100)
            ui->progressAll->setValue(100);
    }

    const int done = (m_jobCounted ? 0 : std::min(progress, m_jobSeconds)) + m_doneSeconds;
    const int percent = ui->progressAll->value();
    ui->labelShowState->setText(
        percent >= 0 && percent <= 99
            ? RunRules::progressText(percent, m_convertClock.elapsed(), done, m_totalSeconds)
            : QString());
    return true;
}

void MainWindow::expectEncoderExit()
{
    if (m_jobTimer.isActive())
        m_jobTimer.start(running::kEndingTickMs);
}

void MainWindow::requestRunEnd()
{
    // A run never ends while its encoder still works: the scheduler ends it once the
    // encoder has exited and its status is known.
    if (m_encodeProcess.state() != QProcess::NotRunning) {
        m_runEndPending = true;
        m_jobTimer.start(running::kEndingTickMs);
        return;
    }
    judgeEndedJob();
    if (m_processMode == adding::kConvertMode)
        finishRun();
}

void MainWindow::finishRun()
{
    m_runEndPending = false;
    ui->labelShowState->setText(QString());
    m_jobCursor = 0;
    m_totalSeconds = 0;
    m_jobSeconds = 0;
    m_doneSeconds = 0;
    m_processMode = adding::kProbeMode;
    ui->StopConvertePushButton->setEnabled(false);
    ui->PauseContinue->hide();
    ui->PausePushButton->setEnabled(false);
    ui->ConvertePushButton->show();
    ui->treeWidget->setAcceptDrops(true);
    setAcceptDrops(true);
    ui->AddFile->setEnabled(true);
    connectSelectionHandler(true);

    m_shutdownTimer.stop();
    if (AppSettings().afterConvert() == AppSettings::ShutDown) {
        connect(&m_shutdownTimer, &QTimer::timeout, this, &MainWindow::shutTimer,
                Qt::UniqueConnection);
        m_shutdownTimer.start(running::kShutdownDelayMs);
    } else {
        disconnect(&m_shutdownTimer, &QTimer::timeout, this, &MainWindow::shutTimer);
    }

    QTreeWidget* list = ui->treeWidget;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (!FileRow::isChecked(*row))
            continue;
        // A failed job keeps its error picture: only a job that ended well is finished.
        if (running::statusWord(*row) != running::kErrorWord) {
            list->removeItemWidget(row, StatusColumn);
            setStatusPicture(row, running::kFinishedPicture, running::kFinishedWord);
        }
        row->setCheckState(CheckColumn, Qt::Unchecked);
    }
    m_checkAllBox->setCheckState(Qt::Unchecked);
    setupFileListView();
    ui->ConvertePushButton->setEnabled(false);
    ui->progressAll->setValue(0);
    m_jobTimer.stop();
    m_checkTimer.start(running::kPollAfterRunMs);
}

void MainWindow::on_StopConvertePushButton_clicked()
{
    stopConversion();
}

void MainWindow::stopConversion()
{
    m_processMode = 0;
    m_runEndPending = false;
    m_jobRow = -1;  // the stopped job is no failure of its own
    if (m_encodeProcess.state() != QProcess::NotRunning) {
        platform::killProcessGroup(m_encodeProcess);
        m_jobTimer.stop();
        m_checkTimer.start(running::kPollAfterStopMs);
        if (QTreeWidgetItem* row = jobRow()) {
            setStatusPicture(row, running::kStoppedPicture, running::kStoppedWord);
        }
        ui->progressAll->setValue(0);
        m_encodeProcess.waitForFinished(running::kEncoderWaitMs);
    }
    ui->progressAll->setValue(0);
    m_totalSeconds = 0;
    m_jobSeconds = 0;
    m_doneSeconds = 0;
    ui->StopConvertePushButton->setEnabled(false);
    ui->PausePushButton->setEnabled(false);
    if (!m_checkTimer.isActive())
        m_checkTimer.start(running::kPollAfterRunMs);
    m_jobTimer.stop();
    ui->treeWidget->setAcceptDrops(true);
    setAcceptDrops(true);
    ui->AddFile->setEnabled(true);
    ui->PauseContinue->hide();
    ui->ConvertePushButton->show();
    m_encoderPid.clear();
    connectSelectionHandler(true);
}

void MainWindow::listEncodersForPause()
{
    connect(&m_suspendProcess, &QProcess::readyReadStandardOutput, this,
            &MainWindow::pauseCommand, Qt::UniqueConnection);
    connect(&m_suspendProcess, &QProcess::readyReadStandardError, this,
            &MainWindow::pauseCommand, Qt::UniqueConnection);
    m_suspendProcess.start(platform::helperProgramPath(product::kSuspendProgram), {},
                           QIODevice::ReadWrite);
    m_suspendProcess.waitForFinished(running::kHelperWaitMs);
    m_suspendProcess.kill();
    m_suspendProcess.waitForFinished(running::kHelperWaitMs);
}

void MainWindow::stopListingEncoders()
{
    disconnect(&m_suspendProcess, &QProcess::readyReadStandardOutput, this,
               &MainWindow::pauseCommand);
    disconnect(&m_suspendProcess, &QProcess::readyReadStandardError, this,
               &MainWindow::pauseCommand);
}

void MainWindow::on_PausePushButton_clicked()
{
    if (m_encoderPid.isEmpty()) {
        listEncodersForPause();
        ui->PauseContinue->show();
        ui->ConvertePushButton->hide();
        ui->PausePushButton->setEnabled(false);
        return;
    }
    // A pid kept from a pause that held nothing: this click lifts it first.
    stopListingEncoders();
    QProcess helper;
    running::runSuspendHelper(helper, {m_encoderPid, running::kResumeArgument});
    m_encoderPid.clear();
    m_processMode = adding::kConvertMode;
}

void MainWindow::pauseCommand()
{
    const QString text = encoderoutput::decodeChunk(m_suspendProcess.readAllStandardOutput());
    if (m_encoderPid.isEmpty()) {
        // Only the encoder this window runs is held, never another one of the user's.
        if (m_encodeProcess.state() != QProcess::Running)
            return;
        m_encoderPid = RunRules::encoderPidFromSuspendList(text, product::kEncoderProgram,
                                                           m_encodeProcess.processId());
    }
    if (m_encoderPid.isEmpty())
        return;
    QProcess helper;
    running::runSuspendHelper(helper, {m_encoderPid});
}

void MainWindow::on_PauseContinue_clicked()
{
    if (m_encoderPid.isEmpty()) {
        listEncodersForPause();
        return;
    }
    stopListingEncoders();
    QProcess helper;
    const QStringList resume = {m_encoderPid, running::kResumeArgument};
    running::runSuspendHelper(helper, resume);
    int count = running::runSuspendHelper(helper, resume).trimmed().toInt();
    for (int extra = 0; count > 1 && extra < running::kMaxExtraResumeRuns; ++extra)
        count = running::runSuspendHelper(helper, resume).trimmed().toInt();
    m_encoderPid.clear();
    m_processMode = adding::kConvertMode;
    ui->PauseContinue->hide();
    ui->ConvertePushButton->show();
    ui->PausePushButton->setEnabled(true);
}

// The main window's side of a conversion run: jobs, progress, pause and stop.
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

#include "app/product.h"
#include "app/settings.h"
#include "conversion/addingrules.h"
#include "conversion/avspluginpaths.h"
#include "conversion/fileitem.h"
#include "conversion/filerow.h"
#include "conversion/maxdriverdialog.h"
#include "conversion/runprogress.h"
#include "conversion/runrules.h"
#include "mainwindow/mainwindow.h"
#include "platform/encoderprocess.h"
#include "platform/helperprograms.h"
#include "platform/outputnumbering.h"
#include "profiles/jobrow.h"
#include "profiles/outputname.h"
#include "ui_mainwindow.h"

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

namespace {
namespace running {

constexpr int kTickMs = 100;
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
    // The widget covers the cell, so it carries what the row has to say.
    label->setToolTip(row->data(StatusColumn, Qt::ToolTipRole).toString());
    ui->treeWidget->setItemWidget(row, StatusColumn, label);
    row->setData(StatusColumn, FileItemRoles::StatusWordRole, QString(word));
}

void MainWindow::tellRowStatus(QTreeWidgetItem* row, const QString& words)
{
    const QString text =
        words.isEmpty() ? QString() : RunRules::rowStatusText(row->text(NameColumn), words);
    row->setData(StatusColumn, Qt::ToolTipRole, text);
    if (QWidget* cell = ui->treeWidget->itemWidget(row, StatusColumn))
        cell->setToolTip(text);
}

void MainWindow::takeWrittenName(QTreeWidgetItem& row)
{
    // The name was taken while the job ran; the file went under the next free one. A name
    // outside the row's own folder is not the row's, and its next run must not write there.
    const QString path = std::exchange(m_jobWrittenAs, QString());
    QStringList stored = JobRow::encoderArgs(row);
    if (path.isEmpty() || stored.isEmpty() || !AddingRules::liesBesideOutput(path, stored.last()))
        return;
    stored.last() = path;
    row.setData(NameColumn, FileItemRoles::EncoderArgsRole, stored);
    row.setText(OutputFileColumn, OutputName::fileNameOf(path));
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
    if (m_editOpen)
        return;  // the open edit holds the window; its reply lands on a row of the list
    m_jobCursor = 0;
    if (ui->StopButton->isEnabled())
        on_StopButton_clicked();
    m_processMode = ConvertMode;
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
        row->setData(StatusColumn, Qt::ToolTipRole, QVariant());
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
        m_processMode = ProbeMode;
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
    if (m_processMode != ConvertMode)
        return;  // the job's last words ended or stopped the run
    if (m_runEndPending) {
        finishRun();
        return;
    }
    QTreeWidget* list = ui->treeWidget;
    // Unchecked rows are passed over in one go, not one tick each.
    while (m_jobCursor < list->topLevelItemCount()
           && !FileRow::isChecked(*list->topLevelItem(m_jobCursor)))
        ++m_jobCursor;
    if (list->topLevelItemCount() <= m_jobCursor) {
        // No checked row is left: the run is over, also when its last job failed.
        finishRun();
        return;
    }
    QTreeWidgetItem* row = list->topLevelItem(m_jobCursor);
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
    // The output name is settled now, not when the row was added: files may have appeared
    // since. The row shows the name its job really writes.
    QStringList stored = JobRow::encoderArgs(*row);
    if (!stored.isEmpty()) {
        const QString output = JobRow::freeOutput(*row, JobRow::rowsOf(ui->treeWidget));
        if (stored.last() != output) {
            stored.last() = output;
            row->setData(NameColumn, FileItemRoles::EncoderArgsRole, stored);
            row->setText(OutputFileColumn, OutputName::fileNameOf(output));
        }
    }

    const QStringList edits = row->data(NameColumn, FileItemRoles::EditParamsRole).toStringList();
    const QString watermark = edits.value(5);
    const qint64 watermarkBytes = watermark.isEmpty() ? 0 : QFileInfo(watermark).size();
    const QStringList args = RunRules::startedArgs(stored, edits, watermarkBytes);
    for (const QString& arg : args)
        appendLog(arg);

    m_jobRow = ui->treeWidget->indexOfTopLevelItem(row);
    m_jobCounted = false;
    m_jobSeconds = RunProgress::jobSeconds(row->text(OriginalColumn));
    m_jobEndClock.invalidate();
    m_jobStartFailed = false;
    m_jobFailure.clear();
    m_jobNote.clear();
    m_jobWrittenAs.clear();
    row->setData(StatusColumn, Qt::ToolTipRole, QVariant());
    connect(&m_encodeProcess, &QProcess::errorOccurred, this, &MainWindow::encoderError,
            Qt::UniqueConnection);
    connect(&m_encodeProcess, &QProcess::finished, this, &MainWindow::encoderFinished,
            Qt::UniqueConnection);
    m_conversionReader = encoderoutput::ConversionOutputReader();
    platform::runInOwnProcessGroup(m_encodeProcess);
    // A stopped or failed job's half-written file goes with it.
    platform::removePartialOutputWhenEnded(m_encodeProcess);
    // A name taken while the job runs is left alone; the job numbers on as the list does.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(outputnumbering::kFirstNumberVariable),
                       QString::number(ui->treeWidget->topLevelItemCount()));
    m_encodeProcess.setProcessEnvironment(environment);
    m_encodeProcess.start(platform::helperProgramPath(product::kEncoderProgram), args,
                          QIODevice::ReadWrite);
}

void MainWindow::encoderError(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart && m_jobRow >= 0)
        m_jobStartFailed = true;
}

void MainWindow::encoderFinished()
{
    // The end of a job is acted on now, not at the next tick. The tick is only made due:
    // it runs once every handler of this end has run, the removal of the job's partial
    // file among them.
    if (m_processMode == ConvertMode && m_jobTimer.isActive())
        m_jobTimer.start(0);
}

void MainWindow::judgeEndedJob()
{
    if (m_jobRow < 0)
        return;
    // The encoder's last words may still wait without a line end.
    const QList<encoderoutput::ConversionChunk> rest = m_conversionReader.finish();
    for (const encoderoutput::ConversionChunk& chunk : rest) {
        if (m_processMode != ConvertMode)
            break;
        conversionChunk(chunk);
    }
    QTreeWidgetItem* row = ui->treeWidget->topLevelItem(m_jobRow);
    m_jobRow = -1;
    // The job's own verdict: a job that could not start, crashed or ended with an error
    // status failed, and one that ended well succeeded, whatever decoders complained about
    // on the way. The encoder never leaves a file under the output name of a failed job,
    // and what stands there now may be the user's: nothing is removed here.
    const bool crashed = m_encodeProcess.exitStatus() == QProcess::CrashExit;
    const bool failed = m_jobStartFailed || crashed || m_encodeProcess.exitCode() != 0;
    if (!row)
        return;
    if (failed || running::statusWord(*row) == running::kErrorWord) {
        if (running::statusWord(*row) != running::kErrorWord) {
            setStatusPicture(row, running::kErrorPicture, running::kErrorWord);
            countJobDone();
        }
        tellRowStatus(row, RunRules::failureWords(m_jobFailure, m_jobStartFailed, crashed,
                                                  m_encodeProcess.exitCode()));
    } else {
        takeWrittenName(*row);
        if (!m_jobNote.isEmpty())
            tellRowStatus(row, RunRules::noteWords(m_jobNote));
    }
}

void MainWindow::conversionOutput(const QByteArray& bytes)
{
    const QList<encoderoutput::ConversionChunk> chunks = m_conversionReader.append(bytes);
    for (const encoderoutput::ConversionChunk& chunk : chunks) {
        // A full drive stops the run in the middle of a read; the rest is not parsed.
        if (m_processMode != ConvertMode)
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
        // Damaged input that still decodes in part converts well more often than not: the
        // job's exit status tells, not the decoder's complaint.
        appendLog(QStringLiteral("BIG Error while decoding stream"));
        break;
    case ConversionChunk::WriteFailure: {
        appendLog(QStringLiteral("BIG Operation not permitted"));
        if (row)
            countJobDone();
        const bool diskFull = RunRules::isDiskFull(platform::freeDiskBytes(ui->PathLine->text()));
        if (diskFull) {
            stopConversion();
            maxDriverDialog dialog(nullptr);
            dialog.exec();
        }
        if (!row)
            return;
        setStatusPicture(row, running::kErrorPicture, running::kErrorWord);
        // A stopped run hears no more from the encoder; a job that goes on says why at its end.
        if (diskFull)
            tellRowStatus(row, QString::fromLatin1(RunRules::kDiskFullWords));
        break;
    }
    case ConversionChunk::Failed:
        m_jobFailure = chunk.detail;
        break;
    case ConversionChunk::Note:
        m_jobNote = chunk.detail;
        break;
    case ConversionChunk::WrittenAs:
        m_jobWrittenAs = chunk.detail;  // the row takes it only once the job has succeeded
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
        break;
    case ConversionChunk::Other:
        if (m_jobCursor >= ui->treeWidget->topLevelItemCount())
            appendLog(QStringLiteral("ALLend"));
        break;
    }
    if (m_processMode == ConvertMode && ui->progressAll->value() == 100)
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
    m_jobSeconds = RunProgress::jobSeconds(row->text(OriginalColumn));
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

void MainWindow::requestRunEnd()
{
    // A run never ends while its encoder still works: the scheduler ends it once the
    // encoder has exited and its status is known.
    if (m_encodeProcess.state() != QProcess::NotRunning) {
        m_runEndPending = true;
        if (!m_jobTimer.isActive())
            m_jobTimer.start(running::kTickMs);
        return;
    }
    judgeEndedJob();
    if (m_processMode == ConvertMode)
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
    m_processMode = ProbeMode;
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
    m_processMode = NoProcessMode;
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
    ui->labelShowState->setText(QString());  // a stopped run leaves no progress line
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
    m_processMode = ConvertMode;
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
    m_processMode = ConvertMode;
    ui->PauseContinue->hide();
    ui->ConvertePushButton->show();
    ui->PausePushButton->setEnabled(true);
}

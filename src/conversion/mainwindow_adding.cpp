// The main window's side of adding files: the probe, the new rows and the file facts.
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>

#include "app/product.h"
#include "app/settings.h"
#include "conversion/addingrules.h"
#include "conversion/fileitem.h"
#include "conversion/filerow.h"
#include "conversion/openfilesdialog.h"
#include "mainwindow/mainwindow.h"
#include "platform/helperprograms.h"
#include "profiles/encoderargs.h"
#include "profiles/jobrow.h"
#include "profiles/outputname.h"
#include "ui_mainwindow.h"

namespace {
namespace adding {

constexpr int kProbeWaitMs = 30000;
constexpr int kAfterProbePauseMs = AddingRules::kAfterProbePauseMs;
constexpr int kFirstListPollMs = 100;

}  // namespace adding
}  // namespace

void MainWindow::dropEvent(QDropEvent* event)
{
    if (!takesNewFiles())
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
    m_processMode = ProbeMode;
    m_openProgress.setVisible(true);
    addFiles(paths);
}

void MainWindow::on_actionOpen_triggered()
{
    // The menu command and its shortcut stay live during a run (a probe would end the
    // job) and while the edit helper is open.
    if (!takesNewFiles())
        return;
    const QStringList paths = OpenFilesDialog::choose(this, m_lastOpenFolder);
    if (paths.isEmpty())
        return;
    m_lastOpenFolder = QDir::toNativeSeparators(QFileInfo(paths.first()).absolutePath());
    AppSettings().setOpenFolder(m_lastOpenFolder);
    m_openProgress.setVisible(true);
    m_processMode = ProbeMode;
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

    if (m_processMode == ProbeMode)
        m_probeOutput.append(bytes);  // judged whole when the probe has ended
    else if (m_processMode == ConvertMode)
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

    m_processMode = ProbeMode;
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

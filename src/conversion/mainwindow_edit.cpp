// The main window's side of the edit helper: its launch and its reply.
#include <QMessageBox>
#include <QTreeWidget>

#include "app/product.h"
#include "conversion/editreply.h"
#include "conversion/fileitem.h"
#include "mainwindow/mainwindow.h"
#include "platform/helperprograms.h"
#include "profiles/avsscript.h"
#include "profiles/jobrow.h"
#include "ui_mainwindow.h"

using namespace FileItemRoles;

namespace {

constexpr int kHelperWaitMs = 30000;
const char kNotAppliedTitle[] = "Edit not applied";

// Edit list entries the reply handling reads.
enum Param { InputParam = 3, ScriptParam = 4, PictureParam = 5 };

// The row's own choice among its stored items; empty when it has none.
QString chosenItem(const QTreeWidgetItem& row, JobRow::SettingEntry entry, int itemsRole)
{
    const int index = JobRow::settingIndexes(row).value(entry).toInt();
    return row.data(NameColumn, itemsRole).toStringList().value(index);
}

EditReply::Limits editLimits(const QTreeWidgetItem& row)
{
    EditReply::Limits limits;
    const QString size = row.data(OriginalColumn, SourceSizeRole).toString();
    const qsizetype x = size.indexOf(QLatin1Char('x'));
    if (x > 0) {
        limits.width = size.left(x).toInt();
        limits.height = size.mid(x + 1).toInt();
    }
    limits.durationSeconds = row.data(OriginalColumn, DurationTenthsRole).toString().toDouble();
    return limits;
}

}  // namespace

void MainWindow::on_editVideo_clicked()
{
    launchEditHelper(EditReply::kCropPage);
}

void MainWindow::on_editVideo_Trim_clicked()
{
    launchEditHelper(EditReply::kTrimPage);
}

void MainWindow::on_editVideo_Effect_clicked()
{
    launchEditHelper(EditReply::kEffectPage);
}

void MainWindow::launchEditHelper(const char* page)
{
    if (m_editProcess.state() != QProcess::NotRunning
        && !m_editProcess.waitForFinished(kHelperWaitMs)) {
        m_editProcess.kill();
        m_editProcess.waitForFinished(kHelperWaitMs);
    }
    if (ui->StopButton->isEnabled())
        on_StopButton_clicked();
    QTreeWidgetItem* row = currentRow();
    if (!row)
        return;

    // Connected once: the reply is read as it comes and applied when the helper has ended.
    connect(&m_editProcess, &QProcess::readyReadStandardOutput, this, &MainWindow::output,
            Qt::UniqueConnection);
    connect(&m_editProcess, &QProcess::readyReadStandardError, this, &MainWindow::output,
            Qt::UniqueConnection);
    connect(&m_editProcess, &QProcess::finished, this, &MainWindow::output, Qt::UniqueConnection);
    connect(&m_editProcess, &QProcess::errorOccurred, this, &MainWindow::output,
            Qt::UniqueConnection);

    const QStringList args = EditReply::helperArgs(
        JobRow::encoderArgs(*row), row->data(NameColumn, EditParamsRole).toStringList(),
        row->data(NameColumn, WatermarkRole).toString(), QLatin1String(page));
    m_editRow = QPersistentModelIndex(
        ui->treeWidget->model()->index(ui->treeWidget->indexOfTopLevelItem(row), NameColumn));
    m_editReply.clear();
    m_editOpen = true;
    for (const QString& arg : args)
        appendLog(arg);
    // Locked before the start: a helper that cannot start ends the edit at once.
    lockForEdit();
    m_editProcess.start(platform::helperProgramPath(QLatin1String(product::kEditProgram)), args,
                        QIODevice::ReadWrite);
}

void MainWindow::output()
{
    m_editProcess.readAllStandardOutput();  // the helper's standard output means nothing
    m_editReply += m_editProcess.readAllStandardError();
    if (m_editOpen && m_editProcess.state() == QProcess::NotRunning)
        finishEdit();
}

void MainWindow::finishEdit()
{
    m_editOpen = false;
    const bool helperFailed = m_editProcess.error() == QProcess::FailedToStart
                              || m_editProcess.exitStatus() == QProcess::CrashExit;
    const QString text = EditReply::decode(m_editReply);
    m_editReply.clear();
    QTreeWidgetItem* row =
        m_editRow.isValid() ? ui->treeWidget->topLevelItem(m_editRow.row()) : nullptr;
    m_editRow = QPersistentModelIndex();

    QString why;
    if (row) {
        why = applyEditReply(*row, text, helperFailed);
    } else {
        // The user removed the row meanwhile; nothing is left to edit.
        appendLog(QStringLiteral("The edited file is no longer in the list."));
    }

    unlockAfterEdit();
    ui->treeWidget->setFocus(Qt::OtherFocusReason);

    if (!why.isEmpty()) {
        appendLog(why);
        if (isVisible())
            QMessageBox::warning(this, QLatin1String(kNotAppliedTitle), why);
    }
}

QString MainWindow::applyEditReply(QTreeWidgetItem& row, const QString& text, bool helperFailed)
{
    const EditReply::Result reply = EditReply::parse(text, editLimits(row));
    if (reply.found)
        appendLog(reply.logText);
    if (!reply.valid) {
        if (!reply.found && m_editProcess.error() == QProcess::FailedToStart)
            return QStringLiteral("The edit helper could not be started.");
        if (!reply.found && helperFailed)
            return QStringLiteral("The edit helper was stopped before it replied.");
        return reply.why;
    }
    const EditReply::Values& values = reply.values;

    QStringList args = JobRow::encoderArgs(row);
    EditReply::applyToArgs(args, values);
    const QStringList params =
        EditReply::editedParams(row.data(NameColumn, EditParamsRole).toStringList(), values);

    AvsScript::EditScriptValues script;
    AvsScript::FirstScriptValues& base = script.base;
    base.pluginPath = m_avsPluginPath;
    base.importPath = m_avsImportPath;
    base.headerPath = m_avsHeaderPath;
    base.inputPath = params.value(InputParam);
    base.sourceSize = row.data(OriginalColumn, SourceSizeRole).toString();
    base.displayAspect = row.data(OriginalColumn, DisplayAspectRole).toString();
    base.channelText = chosenItem(row, JobRow::AChannelsEntry, AChannelsItemsRole);
    base.sampleRate = chosenItem(row, JobRow::ASamplerateEntry, ASamplerateItemsRole);
    base.durationTenths = row.data(OriginalColumn, DurationTenthsRole).toString();
    script.cropLeft = values.left;
    script.cropTop = values.top;
    script.cropRight = values.right;
    script.cropBottom = values.bottom;
    script.saturation = params.value(0);
    script.brightness = params.value(1);
    script.contrast = params.value(2);
    script.watermarkPicture = values.hasWatermark ? params.value(PictureParam) : QString();
    script.trimStart = values.start;
    script.trimLength = values.length;
    const QString scriptPath = params.value(ScriptParam);
    if (!AvsScript::knowsPictureSize(base.sourceSize))
        return QStringLiteral("The size of the file's picture is not known, so the edit cannot be applied.");
    if (!AvsScript::writeEditScript(scriptPath, script))
        return QStringLiteral("The edit script \"%1\" could not be written.").arg(scriptPath);

    row.setData(NameColumn, EncoderArgsRole, args);
    row.setData(NameColumn, EditParamsRole, params);
    row.setText(OutputColumn, EditReply::outputLength(
                                  values, row.data(OriginalColumn, DurationSecondsRole).toInt()));
    if (values.watermarkTag)
        row.setData(NameColumn, WatermarkRole, values.watermark);
    return {};
}

QList<QWidget*> MainWindow::editControls() const
{
    return {
        ui->editVideo,      ui->editVideo_Trim,   ui->editVideo_Effect, ui->AddFile,
        ui->treeWidget,     ui->widgetSetting,    ui->ConvertePushButton, ui->PauseContinue,
        ui->MoveDownButton, ui->MoveUpButton,     ui->DeleteAllButton,  ui->DeleteButton,
        ui->label_13,       ui->PathLine,         ui->PlayButton,       ui->horizontalSlider,
        ui->volumeHSlider,  ui->unMuteButton,     ui->MuteButton,       ui->NextButton,
        ui->PreviousButton,
    };
}

void MainWindow::setEditControlsEnabled(bool enabled)
{
    for (QWidget* control : editControls())
        control->setEnabled(enabled);
}

void MainWindow::lockForEdit()
{
    m_enabledBeforeEdit.clear();
    // A control's own switch, not what its parent makes of it.
    for (const QWidget* control : editControls())
        m_enabledBeforeEdit << !control->testAttribute(Qt::WA_ForceDisabled);
    m_pollingBeforeEdit = m_checkTimer.isActive();
    setEditControlsEnabled(false);
    m_checkTimer.stop();
}

void MainWindow::unlockAfterEdit()
{
    if (isConverting())
        return;
    const QList<QWidget*> controls = editControls();
    for (int i = 0; i < controls.size(); ++i)
        controls[i]->setEnabled(m_enabledBeforeEdit.value(i, true));
    if (m_pollingBeforeEdit)
        m_checkTimer.start();  // with the period it last ran with
}

// The main window's side of output profiles and per-file settings: each slot finds
// the current row and hands it, with the combos, to the plain job code.
#include <QDir>
#include <QFileDialog>
#include <QPixmap>

#include <functional>

#include "app/settings.h"
#include "conversion/fileitem.h"
#include "dialogs/preferencedialog.h"
#include "mainwindow/mainwindow.h"
#include "platform/desktop.h"
#include "profiles/avsscript.h"
#include "profiles/catalogue.h"
#include "profiles/codectables.h"
#include "profiles/combopopup.h"
#include "profiles/jobrow.h"
#include "profiles/outputinfo.h"
#include "profiles/outputname.h"
#include "profiles/profiledocument.h"
#include "profiles/typedsettingguard.h"
#include "player/playerglobals.h"
#include "ui_mainwindow.h"
#include "ui_settingdialog.h"

namespace {

// Where the row's edit list keeps the path of its script.
constexpr int kScriptEditEntry = 4;

}  // namespace

SettingCombos MainWindow::settingCombos() const
{
    return {ui->ProfileDevice, ui->ProfileDetails, ui->Vcodec,      ui->VSize,
            ui->VBitrate,      ui->VframeRate,     ui->Vaspect,     ui->Acodec,
            ui->ASamplerate,   ui->ABitrate,       ui->AChannels};
}

QTreeWidgetItem* MainWindow::currentRow() const
{
    const int row = ui->treeWidget->currentIndex().row();
    return row < 0 ? nullptr : ui->treeWidget->topLevelItem(row);
}

void MainWindow::initDeviceCombo()
{
    ui->ProfileDevice->addItems(ProfileCatalogue::categoryNames());
    // The boxes are narrower than many format and codec names: their lists open wide.
    for (QComboBox* combo : findChildren<QComboBox*>())
        fitPopupToItems(combo);
}

void MainWindow::guardTypedSettings()
{
    // Each guard belongs to its combo.
    new TypedSettingGuard(ui->VSize, TypedSettings::Field::FrameSize, ui->Vcodec);
    new TypedSettingGuard(ui->VBitrate, TypedSettings::Field::VideoBitrate);
}

void MainWindow::setDevicePicture(int category)
{
    // Pictures are loaded in turn up to the format's own, each success replacing the
    // last: a missing iPod Nano or touch picture leaves the one before it standing.
    const int format = category == ProfileCatalogue::kIPod ? ui->ProfileDetails->currentIndex() : 0;
    QPixmap picture;
    QString loaded;
    for (int k = 0; k <= qMax(format, 0); ++k) {
        const QString name = ProfileCatalogue::devicePicture(category, k);
        if (name == loaded)
            continue;
        loaded = name;
        QPixmap next;
        if (next.load(name))
            picture = next;
    }
    ui->label_pic->setPixmap(picture);
}

void MainWindow::loadProfile(const QString& fileName)
{
    ProfileDocument::load(fileName, settingCombos().profileCombos(), &m_vcodecIndex,
                          &m_acodecIndex);
}

void MainWindow::applyXvidAspect()
{
    ui->Vaspect->setCurrentIndex(ProfileCatalogue::kAspect4x3);
    on_Vaspect_activated(ui->Vaspect->currentText());
}

void MainWindow::buildItemCommand(int row)
{
    QTreeWidgetItem* item = ui->treeWidget->topLevelItem(row);
    if (!item)
        return;
    const ScriptContext script{AvsScript::folder(), m_avsPluginPath, m_avsImportPath,
                               m_avsHeaderPath};
    JobRow::build(*item, settingCombos(), m_probeInfo, script, [this] { applyXvidAspect(); });
}

void MainWindow::updateOutputInfoLabels()
{
    const QTreeWidgetItem* row = currentRow();
    if (!row)
        return;
    const OutputInfoTexts texts = OutputInfoTexts::forRow(*row, ui->ProfileDevice->currentIndex());
    ui->lab_OutputFormat->setText(texts.outputFormat);
    ui->lab_AudioCodec->setText(texts.audioCodec);
    ui->lab_VideoCodec->setText(texts.videoCodec);
    ui->lab_FrameRate->setText(texts.frameRate);
    ui->lab_VideoSize->setText(texts.videoSize);
    ui->lab_VodecBitrate->setText(texts.videoBitrate);
}

void MainWindow::on_ProfileDevice_activated(const QString& category)
{
    const int listed = ProfileCatalogue::categoryIndexOf(category);
    if (listed >= 0) {
        ui->ProfileDetails->clear();
        ui->ProfileDetails->addItems(ProfileCatalogue::formatNames(listed));
        setDevicePicture(listed);
    }
    if (ui->treeWidget->topLevelItemCount() > 0) {
        QTreeWidgetItem* row = currentRow();
        if (!row)
            return;
        const int device = ui->ProfileDevice->currentIndex();
        JobRow::setSettingIndex(*row, JobRow::DeviceEntry, device);
        // The row keeps its format where the new category has one of that index, so
        // the row, the format combo and the loaded profile name one format.
        const int format = ProfileCatalogue::formatIndexIn(
            device, JobRow::settingIndexes(*row).value(JobRow::FormatEntry).toInt());
        ui->ProfileDetails->setCurrentIndex(format);
        on_ProfileDetails_activated(format);
        JobRow::writeOutputFacts(*row, settingCombos(), m_probeInfo.outputFormat);
        updateOutputInfoLabels();
    }
    ui->treeWidget->setFocus(Qt::OtherFocusReason);
}

void MainWindow::on_ProfileDetails_activated(int index)
{
    const int category = ui->ProfileDevice->currentIndex();
    if (const auto* entry =
            ProfileCatalogue::entryFor(ProfileCatalogue::formatCode(category, index))) {
        m_profileFile = QString::fromUtf8(entry->profileFile);
        loadProfile(m_profileFile);
        m_probeInfo.outputFormat = QString::fromLatin1(entry->outputWord);
    }

    settingCombos().showVideoChoicesFor(category);

    if (ui->treeWidget->topLevelItemCount() > 0) {
        const int rowIndex = ui->treeWidget->currentIndex().row();
        if (rowIndex >= 0) {
            QTreeWidgetItem* row = ui->treeWidget->topLevelItem(rowIndex);
            if (!row)
                return;
            // The adding rule applies here too: the new name never lands on an input
            // of the list or on another row's output.
            const QString output =
                JobRow::renamedOutput(*row, m_probeInfo.outputFormat, JobRow::rowsOf(ui->treeWidget));
            m_probeInfo.outputFileName = OutputName::fileNameOf(output);
            row->setText(OutputFileColumn, m_probeInfo.outputFileName);
            buildItemCommand(rowIndex);
            JobRow::writeOutputFacts(*row, settingCombos(), m_probeInfo.outputFormat);
        }
        updateOutputInfoLabels();
        setDevicePicture(ui->ProfileDevice->currentIndex());
    }
    ui->treeWidget->setFocus(Qt::OtherFocusReason);
}

void MainWindow::on_VSize_activated(int index)
{
    QTreeWidgetItem* row = currentRow();
    if (!row)
        return;
    JobRow::applyFrameSize(*row, settingCombos(), index);
    updateOutputInfoLabels();
}

void MainWindow::on_VframeRate_activated(int index)
{
    QTreeWidgetItem* row = currentRow();
    if (!row)
        return;
    JobRow::applyFrameRate(*row, settingCombos(), index);
    updateOutputInfoLabels();
}

// The text is not used: the combo's current item is what applies.
void MainWindow::on_Vaspect_activated(const QString&)
{
    QTreeWidgetItem* row = currentRow();
    if (!row)
        return;
    JobRow::applyAspect(*row, settingCombos());
}

void MainWindow::on_Vcodec_activated(int index)
{
    if (ui->treeWidget->currentIndex().row() < 0)
        return;
    if (CodecTables::videoCodecForcesAspect(ui->Vcodec->currentText()))
        applyXvidAspect();
    QTreeWidgetItem* row = currentRow();
    if (!row)
        return;
    // An audio job ("-vn") only records the choice.
    const bool hasVideo = JobRow::encoderArgs(*row).contains(QStringLiteral("-vcodec"));
    JobRow::applyVideoCodec(*row, settingCombos(), index);
    if (hasVideo)
        updateOutputInfoLabels();
}

void MainWindow::on_VBitrate_activated(const QString&)
{
    QTreeWidgetItem* row = currentRow();
    if (!row)
        return;
    JobRow::applyVideoBitrate(*row, settingCombos());
    updateOutputInfoLabels();
}

void MainWindow::on_Acodec_activated(int index)
{
    if (QTreeWidgetItem* row = currentRow()) {
        JobRow::applyAudioCodec(*row, settingCombos(), index);
        updateOutputInfoLabels();
    }
    ui->treeWidget->setFocus(Qt::OtherFocusReason);
}

void MainWindow::on_ASamplerate_activated(int index)
{
    if (QTreeWidgetItem* row = currentRow())
        JobRow::applySampleRate(*row, settingCombos(), index);
    ui->treeWidget->setFocus(Qt::OtherFocusReason);
}

void MainWindow::on_ABitrate_activated(int index)
{
    if (QTreeWidgetItem* row = currentRow()) {
        JobRow::applyAudioBitrate(*row, settingCombos(), index);
        updateOutputInfoLabels();
    }
    ui->treeWidget->setFocus(Qt::OtherFocusReason);
}

void MainWindow::on_AChannels_activated(int index)
{
    if (QTreeWidgetItem* row = currentRow())
        JobRow::applyChannels(*row, settingCombos(), index);
    ui->treeWidget->setFocus(Qt::OtherFocusReason);
}

void MainWindow::applySettingChoices(const QStringList& stored, const QStringList& argsBefore)
{
    using Apply = std::function<void(QComboBox*, int)>;
    const auto byIndex = [this](void (MainWindow::*slot)(int)) -> Apply {
        return [this, slot](QComboBox*, int index) { (this->*slot)(index); };
    };
    const auto byText = [this](void (MainWindow::*slot)(const QString&)) -> Apply {
        return [this, slot](QComboBox* combo, int) { (this->*slot)(combo->currentText()); };
    };
    const Ui::settingDialog* dialog = m_settingDialog.form();
    const SettingCombos c = settingCombos();
    const struct
    {
        QComboBox* combo;
        Apply apply;
        const QComboBox* typedIn = nullptr;  // editable in the dialog: may hold a typed text
        QString (*jobValue)(const QStringList&) = nullptr;
    } steps[JobRow::SettingEntryCount] = {
        {c.device, byText(&MainWindow::on_ProfileDevice_activated)},
        {c.format, byIndex(&MainWindow::on_ProfileDetails_activated)},
        {c.vcodec, byIndex(&MainWindow::on_Vcodec_activated)},
        {c.vsize, byIndex(&MainWindow::on_VSize_activated), dialog->VSize,
         &EncoderArgs::frameSize},
        {c.vbitrate, byText(&MainWindow::on_VBitrate_activated), dialog->VBitrate,
         &EncoderArgs::videoBitrate},
        {c.vframeRate, byIndex(&MainWindow::on_VframeRate_activated)},
        {c.vaspect, byText(&MainWindow::on_Vaspect_activated)},
        {c.acodec, byIndex(&MainWindow::on_Acodec_activated)},
        {c.asampleRate, byIndex(&MainWindow::on_ASamplerate_activated)},
        {c.abitrate, byIndex(&MainWindow::on_ABitrate_activated)},
        {c.achannels, byIndex(&MainWindow::on_AChannels_activated)},
    };
    for (int k = 0; k < JobRow::SettingEntryCount; ++k) {
        const QString element = stored.value(k, QStringLiteral("-1"));
        if (element == QLatin1String("-1"))
            continue;
        const auto& step = steps[k];
        int index = element.toInt();
        if (index < 0 || index >= step.combo->count()) {
            // Past the freshly loaded list the index stands for a typed size or
            // bitrate: the dialog's text, or the value the job had before. Anything
            // else names nothing and would empty the option.
            if (!step.typedIn)
                continue;
            QString typed = step.typedIn->currentText();
            if (typed.isEmpty())
                typed = step.jobValue(argsBefore);
            if (typed.isEmpty())
                continue;
            index = step.combo->findText(typed, Qt::MatchFixedString | Qt::MatchCaseSensitive);
            if (index < 0) {
                step.combo->addItem(typed);
                index = step.combo->count() - 1;
            }
        }
        step.combo->setCurrentIndex(index);
        step.apply(step.combo, index);
    }
}

void MainWindow::patchRowScript(const QTreeWidgetItem& row)
{
    const QStringList edits = row.data(NameColumn, FileItemRoles::EditParamsRole).toStringList();
    const AvsScript::UserParameters values{
        row.data(OriginalColumn, FileItemRoles::OutputSizeRole).toString(),
        ui->AChannels->currentText(), ui->ASamplerate->currentText()};
    QString error;
    if (!AvsScript::patchUserParameters(edits.value(kScriptEditEntry), values, &error))
        appendLog(error);
}

void MainWindow::on_SettingButton_clicked()
{
    const bool pausedPreview = isPreviewPlaying();
    if (pausedPreview)
        on_PauseButton_clicked();
    QTreeWidgetItem* row = currentRow();
    if (!row)
        return;  // nothing to set; the preview stays paused
    const QStringList indexesBefore = JobRow::settingIndexes(*row);
    const QStringList argsBefore = JobRow::encoderArgs(*row);
    m_settingDialog.setFileItem(row);
    const bool accepted = m_settingDialog.exec() == QDialog::Accepted;
    // Only a row that is still the current one is touched.
    row = m_settingDialog.fileItem();
    if (row && row == currentRow()) {
        if (accepted) {
            applySettingChoices(JobRow::settingIndexes(*row), argsBefore);
            patchRowScript(*row);
        } else {
            // The dialog stored each choice as it was made; a cancelled run must not
            // leave the indexes apart from the job.
            row->setData(NameColumn, FileItemRoles::SettingIndexesRole, indexesBefore);
        }
    }
    // Playing blocks until the restarted preview ends, so it comes last.
    if (pausedPreview)
        on_PlayButton_clicked();
}

void MainWindow::on_browsePushButton_clicked()
{
    const QString chosen = QFileDialog::getExistingDirectory(
        this, tr("Open Directory"), ui->PathLine->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (chosen.isEmpty() || preferenceDialog::refusesOutputFolder(this, chosen))
        return;
    const QString folder = QDir::toNativeSeparators(chosen);
    ui->PathLine->setText(folder);
    AppSettings().setOutputFolder(ui->PathLine->text());
    if (QTreeWidgetItem* row = currentRow())
        JobRow::redirectOutput(*row, folder, JobRow::rowsOf(ui->treeWidget));
}

void MainWindow::on_openPushButton_clicked()
{
    platform::openFolder(QDir::toNativeSeparators(ui->PathLine->text()));
}

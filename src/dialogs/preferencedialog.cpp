#include "dialogs/preferencedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "app/product.h"
#include "app/settings.h"
#include "conversion/addingrules.h"
#include "platform/desktop.h"
#include "ui_preferencedialog.h"

preferenceDialog::preferenceDialog(QWidget* parent)
    : SkinnedDialog(parent, QString(product::kSkinFolder) + "config.png",
                    DialogDrag{true, kDragXLimit}),
      ui(new Ui::preferenceDialog)
{
    ui->setupUi(this);
    // The skin comes with the first paint; until then the form's size holds.
    finishSkinnedSetup(false);

    const AppSettings settings;
    ui->OutputPath->setText(settings.outputFolder());
    ui->SnapPath->setText(settings.snapshotFolder());
    ui->SnapFormatComboBox->setCurrentIndex(1);
    ui->checkBoxUpdate->setChecked(settings.updateEnabled());
    ui->CycleComboBox->setCurrentIndex(settings.updateCycle(AppSettings::EveryWeek));

    ui->closeButton->setFocus(Qt::OtherFocusReason);
}

preferenceDialog::~preferenceDialog()
{
    delete ui;
}

bool preferenceDialog::refusesOutputFolder(QWidget* parent, const QString& folder)
{
    if (AddingRules::isUsableOutputFolder(folder))
        return false;
    QMessageBox::warning(parent, tr(kRefusedFolderTitle), tr(kRefusedFolderText));
    return true;
}

void preferenceDialog::setShutDownAction(int action)
{
    ui->ShutdownComboBox->setCurrentIndex(action);
}

void preferenceDialog::setSnapshotPath(const QString& path)
{
    m_snapshotPath = path;
    ui->SnapPath->setText(path);
}

void preferenceDialog::setOutputPath(const QString& path)
{
    m_outputPath = path;
    ui->OutputPath->setText(path);
}

void preferenceDialog::setSnapshotFormat(int format)
{
    ui->SnapFormatComboBox->setCurrentIndex(format);
}

int preferenceDialog::snapshotFormat() const
{
    return ui->SnapFormatComboBox->currentIndex();
}

int preferenceDialog::shutDownAction() const
{
    return ui->ShutdownComboBox->currentIndex();
}

void preferenceDialog::on_closeButton_clicked()
{
    close();
}

void preferenceDialog::on_CycleComboBox_activated(int index)
{
    AppSettings().setUpdateCycle(index);
}

void preferenceDialog::on_checkBoxUpdate_clicked(bool checked)
{
    AppSettings().setUpdateEnabled(checked);
}

void preferenceDialog::on_pushButtonCancel_clicked()
{
    AppSettings().setUpdateEnabled(ui->checkBoxUpdate->isChecked());
    reject();
}

void preferenceDialog::on_pushButtonOK_clicked()
{
    AppSettings settings;
    settings.setUpdateEnabled(ui->checkBoxUpdate->isChecked());
    settings.setAfterConvert(ui->ShutdownComboBox->currentIndex());
    accept();
}

void preferenceDialog::on_OpenSnapButton_clicked()
{
    platform::openFolder(QDir::toNativeSeparators(ui->SnapPath->text()));
}

void preferenceDialog::on_BrowseSnapButton_clicked()
{
    const QString chosen = askForFolder(m_snapshotPath);
    if (chosen.isEmpty())
        return;
    setSnapshotPath(AppSettings::withTrailingSeparator(QDir::toNativeSeparators(chosen)));
    AppSettings().setSnapshotFolder(m_snapshotPath);
}

void preferenceDialog::on_OpenOutputButton_clicked()
{
    platform::openFolder(QDir::toNativeSeparators(ui->OutputPath->text()));
}

void preferenceDialog::on_BrowseOutputButton_clicked()
{
    const QString chosen = askForFolder(ui->OutputPath->text());
    if (chosen.isEmpty() || refusesOutputFolder(this, chosen))
        return;
    ui->OutputPath->setText(QDir::toNativeSeparators(chosen));
    AppSettings().setOutputFolder(ui->OutputPath->text());
    m_outputPath = ui->OutputPath->text();
}

QString preferenceDialog::askForFolder(const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(
        this, tr("Open Directory"), startFolder,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

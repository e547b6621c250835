#include "profiles/settingdialog.h"

#include <QComboBox>
#include <QTreeWidgetItem>

#include "profiles/catalogue.h"
#include "profiles/codectables.h"
#include "profiles/combopopup.h"
#include "profiles/profiledocument.h"
#include "profiles/typedsettingguard.h"
#include "ui_settingdialog.h"

namespace {

const char kSkinPicture[] = "skins/default/settingsback.png";

// Every combo of the dialog wears the skin's combo pictures.
const char kComboStyleSheet[] =
    "QComboBox {\n"
    "\tborder-width: 5px 30px 5px 5px;\n"
    "\tborder-image: url(skins/default/combobox.png) 5 30 5 5;\n"
    "\tpadding: -5px -25px -5px -4px;\n"
    "\tmin-height:22px;\n"
    "\tmax-height:22px;\n"
    "\tmin-width:40px;\n"
    "}\n"
    "QComboBox:pressed {\n"
    "\tborder-image: url(skins/default/combo_pressed_c.png) 5 30 5 5;\n"
    "\tborder-width: 5px 30px 5px 5px;\n"
    "}\n"
    "QComboBox:on {\n"
    "\tborder-image: url(skins/default/combo_hover_c.png) 5 30 5 5;\n"
    "\tborder-width: 5px 30px 5px 5px;\n"
    "}\n"
    "QComboBox:hover {\n"
    "\tborder-image: url(skins/default/combobox_h.png) 5 30 5 5;\n"
    "\tborder-width: 5px 30px 5px 5px;\n"
    "}\n"
    "QComboBox:disabled {\n"
    "\tborder-image: url(skins/default/combo_disabled_c.png) 5 30 5 5;\n"
    "\tborder-width: 5px 30px 5px 5px;\n"
    "\tcolor: #c5c5c5;\n"
    "}\n"
    "QComboBox:!editable {\n"
    "\tborder-width: 5px 30px 5px 5px;\n"
    "\tborder-image: url(skins/default/combobox.png) 5 30 5 5;\n"
    "\tpadding:-5px -25px -5px -1px;\n"
    "}\n"
    "QComboBox:!editable:on {\n"
    "\tborder-width: 5px 30px 5px 5px;\n"
    "\tborder-image: url(skins/default/combobox.png) 5 30 5 5;\n"
    "}\n"
    "QComboBox:!editable:hover {\n"
    "\tborder-image: url(skins/default/combobox_h.png) 5 30 5 5;\n"
    "\tborder-width: 5px 30px 5px 5px;\n"
    "}\n"
    "QComboBox:!editable:pressed {\n"
    "\tborder-image: url(skins/default/combobox_p.png) 5 30 5 5;\n"
    "\tborder-width: 5px 30px 5px 5px;\n"
    "}\n"
    "QComboBox:!editable:disabled {\n"
    "\tborder-image: url(skins/default/combobox_d.png) 5 30 5 5;\n"
    "\tborder-width: 5px 30px 5px 5px;\n"
    "\tcolor: #c5c5c5;\n"
    "}\n"
    "QComboBox::drop-down {\n"
    "\tsubcontrol-origin: border;\n"
    "\tsubcontrol-position: right;\n"
    "\twidth: 22px;\n"
    "\tborder-left-style: solid;\n"
    "}\n"
    "QComboBox::down-arrow {\n"
    "\timage: url(skins/default/combobox_arrow_c.png);\n"
    "\tmargin-left:-4px;\n"
    "}\n"
    "QComboBox::down-arrow:hover {\n"
    "\timage: url(skins/default/combobox_arrow_h.png);\n"
    "}\n"
    "QComboBox::down-arrow:pressed {\n"
    "\timage: url(skins/default/combobox_arrow_p.png);\n"
    "}\n"
    "QComboBox::down-arrow:disabled {\n"
    "\timage: url(skins/default/combobox_arrow_d.png);\n"
    "}\n"
    "QComboBox::down-arrow:!editable {\n"
    "\timage: url(skins/default/combobox_arrow.png);\n"
    "\tmargin-left:-4px;\n"
    "}\n"
    "QComboBox::down-arrow:!editable:hover {\n"
    "\timage: url(skins/default/combobox_arrow_h.png);\n"
    "}\n"
    "QComboBox::down-arrow:!editable:pressed {\n"
    "\timage: url(skins/default/combobox_arrow_p.png);\n"
    "}\n"
    "QComboBox::down-arrow:!editable:disabled {\n"
    "\timage: url(skins/default/combobox_arrow_d.png);\n"
    "\tmargin-left:-4px;\n"
    "}";

}  // namespace

settingDialog::settingDialog(QWidget* parent)
    : SkinnedDialog(parent, QLatin1String(kSkinPicture)), ui(new Ui::settingDialog)
{
    ui->setupUi(this);
    connect(ui->ProfileDevice, &QComboBox::textActivated, this,
            &settingDialog::on_ProfileDevice_activated);
    setWindowTitle(tr("Settings"));
    const SettingCombos combos = settingCombos();
    for (QComboBox* combo :
         {combos.device, combos.format, combos.vcodec, combos.vsize, combos.vbitrate,
          combos.vframeRate, combos.vaspect, combos.acodec, combos.asampleRate, combos.abitrate,
          combos.achannels}) {
        combo->setStyleSheet(QLatin1String(kComboStyleSheet));
        fitPopupToItems(combo);
    }
    m_sizeGuard = new TypedSettingGuard(ui->VSize, TypedSettings::Field::FrameSize, ui->Vcodec);
    m_bitrateGuard = new TypedSettingGuard(ui->VBitrate, TypedSettings::Field::VideoBitrate);
    finishSkinnedSetup();
    ui->buttonBoxOKCANCEL->hide();
    initProfileCombos();
}

settingDialog::~settingDialog()
{
    delete ui;
}

SettingCombos settingDialog::settingCombos() const
{
    return {ui->ProfileDevice, ui->ProfileDetails, ui->Vcodec,      ui->VSize,
            ui->VBitrate,      ui->VframeRate,     ui->Vaspect,     ui->Acodec,
            ui->ASamplerate,   ui->ABitrate,       ui->AChannels};
}

void settingDialog::initProfileCombos()
{
    ui->ProfileDevice->addItems(ProfileCatalogue::categoryNames());
    ui->ProfileDetails->addItems(ProfileCatalogue::formatNames(ProfileCatalogue::kGeneralVideo));
}

void settingDialog::setFileItem(QTreeWidgetItem* item)
{
    m_item = item;
    if (!item)
        return;
    // The replay writes the row many times over; it reads the stored choices once.
    const QStringList stored = JobRow::settingIndexes(*item);
    const auto at = [&stored](int entry) { return stored.value(entry).toInt(); };

    ui->ProfileDevice->setCurrentIndex(at(JobRow::DeviceEntry));
    on_ProfileDevice_activated(ui->ProfileDevice->currentText());
    ui->ProfileDetails->setCurrentIndex(at(JobRow::FormatEntry));
    on_ProfileDetails_activated(at(JobRow::FormatEntry));

    // The aspect comes after the codec, so a stored aspect wins over the "Xvid" rule.
    const SettingCombos c = settingCombos();
    const QStringList args = JobRow::encoderArgs(*item);
    const struct
    {
        QComboBox* combo;
        void (settingDialog::*slot)(int);
        JobRow::SettingEntry entry;
        QString typedValue;  // what the job runs with, for a field that takes typed values
    } replay[] = {
        {c.vcodec, &settingDialog::on_Vcodec_activated, JobRow::VcodecEntry},
        {c.vsize, &settingDialog::on_VSize_activated, JobRow::VSizeEntry,
         EncoderArgs::frameSize(args)},
        {c.vbitrate, &settingDialog::on_VBitrate_activated, JobRow::VBitrateEntry,
         EncoderArgs::videoBitrate(args)},
        {c.vframeRate, &settingDialog::on_VframeRate_activated, JobRow::VframeRateEntry},
        {c.vaspect, &settingDialog::on_Vaspect_activated, JobRow::VaspectEntry},
        {c.acodec, &settingDialog::on_Acodec_activated, JobRow::AcodecEntry},
        {c.asampleRate, &settingDialog::on_ASamplerate_activated, JobRow::ASamplerateEntry},
        {c.abitrate, &settingDialog::on_ABitrate_activated, JobRow::ABitrateEntry},
        {c.achannels, &settingDialog::on_AChannels_activated, JobRow::AChannelsEntry},
    };
    for (const auto& step : replay) {
        int index = at(step.entry);
        // Past the profile's list the index stands for a value typed earlier: the field
        // shows the value in use as an item of its own. Any other index beyond the list
        // leaves the combo without a current item; the row keeps the number all the same.
        if (index >= step.combo->count() && !step.typedValue.isEmpty()) {
            index = step.combo->findText(step.typedValue,
                                         Qt::MatchFixedString | Qt::MatchCaseSensitive);
            if (index < 0) {
                step.combo->addItem(step.typedValue);
                index = step.combo->count() - 1;
            }
        }
        step.combo->setCurrentIndex(index);
        (this->*step.slot)(index);
    }
}

void settingDialog::storeIndex(JobRow::SettingEntry entry, int index)
{
    if (m_item)
        JobRow::setSettingIndex(*m_item, entry, index);
}

void settingDialog::loadProfile(const QString& fileName)
{
    ProfileDocument::load(fileName, settingCombos().profileCombos(), &m_vcodecIndex,
                          &m_acodecIndex);
}

void settingDialog::on_ProfileDevice_activated(const QString& category)
{
    const int listed = ProfileCatalogue::categoryIndexOf(category);
    if (listed >= 0) {
        ui->ProfileDetails->clear();
        ui->ProfileDetails->addItems(ProfileCatalogue::formatNames(listed));
    }
    storeIndex(JobRow::DeviceEntry, ui->ProfileDevice->currentIndex());
    // A new category always starts at its first format.
    on_ProfileDetails_activated(ui->ProfileDetails->currentIndex());
}

void settingDialog::on_ProfileDetails_activated(int index)
{
    const int category = ui->ProfileDevice->currentIndex();
    // Codes run on across categories: an index past this category's end must not
    // reach the next category's formats.
    if (index >= 0 && index < ProfileCatalogue::formatCount(category)) {
        if (const auto* entry =
                ProfileCatalogue::entryFor(ProfileCatalogue::formatCode(category, index))) {
            m_profileFile = QString::fromUtf8(entry->profileFile);
            loadProfile(m_profileFile);
        }
    }

    settingCombos().showVideoChoicesFor(category);

    storeIndex(JobRow::FormatEntry, ui->ProfileDetails->currentIndex());
    on_AChannels_activated(ui->AChannels->currentIndex());
    on_ABitrate_activated(ui->ABitrate->currentIndex());
    on_ASamplerate_activated(ui->ASamplerate->currentIndex());
    on_Acodec_activated(ui->Acodec->currentIndex());
    on_Vaspect_activated(ui->Vaspect->currentIndex());
    on_VframeRate_activated(ui->VframeRate->currentIndex());
    on_VBitrate_activated(ui->VBitrate->currentIndex());
    on_VSize_activated(ui->VSize->currentIndex());
    on_Vcodec_activated(ui->Vcodec->currentIndex());
}

void settingDialog::on_Vcodec_activated(int index)
{
    storeIndex(JobRow::VcodecEntry, index);
    if (CodecTables::videoCodecForcesAspect(ui->Vcodec->currentText())) {
        ui->Vaspect->setCurrentIndex(ProfileCatalogue::kAspect4x3);
        on_Vaspect_activated(ProfileCatalogue::kAspect4x3);
    }
}

void settingDialog::on_VSize_activated(int index)
{
    storeIndex(JobRow::VSizeEntry, index);
}

void settingDialog::on_VBitrate_activated(int index)
{
    storeIndex(JobRow::VBitrateEntry, index);
}

void settingDialog::on_VframeRate_activated(int index)
{
    storeIndex(JobRow::VframeRateEntry, index);
}

void settingDialog::on_Vaspect_activated(int index)
{
    storeIndex(JobRow::VaspectEntry, index);
}

void settingDialog::on_Acodec_activated(int index)
{
    storeIndex(JobRow::AcodecEntry, index);
}

void settingDialog::on_ASamplerate_activated(int index)
{
    storeIndex(JobRow::ASamplerateEntry, index);
}

void settingDialog::on_ABitrate_activated(int index)
{
    storeIndex(JobRow::ABitrateEntry, index);
}

void settingDialog::on_AChannels_activated(int index)
{
    storeIndex(JobRow::AChannelsEntry, index);
}

void settingDialog::on_pushButtonOk_clicked()
{
    // A size or bitrate typed but not yet taken counts as chosen; a refused one keeps
    // the dialog open, its note saying what fits.
    const bool sizeTaken = m_sizeGuard->confirm();
    const bool bitrateTaken = m_bitrateGuard->confirm();
    if (sizeTaken && bitrateTaken)
        accept();
}

void settingDialog::on_pushButtonCancel_clicked()
{
    reject();
}

void settingDialog::on_closeButton_clicked()
{
    close();
}

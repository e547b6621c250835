#pragma once

#include <QString>

#include "dialogs/skinneddialog.h"
#include "profiles/jobrow.h"

class QTreeWidgetItem;
class TypedSettingGuard;

namespace Ui {
class settingDialog;
}

// A row's output choices in a window of their own. The dialog keeps no copy of them:
// every choice goes into the bound row's setting indexes at once, and the main window
// turns the row's indexes into its job only after OK.
class settingDialog : public SkinnedDialog
{
    Q_OBJECT

public:
    explicit settingDialog(QWidget* parent = nullptr);
    ~settingDialog() override;

    Ui::settingDialog* form() const { return ui; }
    SettingCombos settingCombos() const;

    QTreeWidgetItem* fileItem() const { return m_item; }
    // Binds the row and shows its stored choices on the lists of its stored format.
    void setFileItem(QTreeWidgetItem* item);

    QString profileFile() const { return m_profileFile; }

private slots:
    void on_pushButtonCancel_clicked();
    void on_pushButtonOk_clicked();
    void on_closeButton_clicked();
    void on_AChannels_activated(int index);
    void on_ABitrate_activated(int index);
    void on_ASamplerate_activated(int index);
    void on_Acodec_activated(int index);
    void on_Vaspect_activated(int index);
    void on_VframeRate_activated(int index);
    void on_VBitrate_activated(int index);
    void on_VSize_activated(int index);
    void on_Vcodec_activated(int index);
    void on_ProfileDetails_activated(int index);

public:
    // Connected to textActivated by hand, outside the slots, so that the connection
    // by name does not look for "activated(QString)".
    void on_ProfileDevice_activated(const QString& category);

private:
    void initProfileCombos();
    void loadProfile(const QString& fileName);
    void storeIndex(JobRow::SettingEntry entry, int index);

    QTreeWidgetItem* m_item = nullptr;  // not owned
    QString m_profileFile;
    int m_vcodecIndex = 0;
    int m_acodecIndex = 0;
    Ui::settingDialog* ui;
    TypedSettingGuard* m_sizeGuard = nullptr;     // owned by its combo
    TypedSettingGuard* m_bitrateGuard = nullptr;  // owned by its combo
};

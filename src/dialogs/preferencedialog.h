#pragma once

#include <QString>

#include "dialogs/skinneddialog.h"

namespace Ui {
class preferenceDialog;
}

// The preferences: output and snapshot folders, the default snapshot format, the
// automatic update check, and what happens when converting is done. The folders,
// the update box and the cycle are saved the moment the user acts; the action after
// converting only on OK.
class preferenceDialog : public SkinnedDialog
{
    Q_OBJECT

public:
    // The dialog is also dragged while the pointer is right of this x.
    static constexpr int kDragXLimit = 518;

    explicit preferenceDialog(QWidget* parent = nullptr);
    ~preferenceDialog() override;

    // A folder the outputs cannot go to is refused where the user chooses it: the box
    // over parent says why, and the caller keeps the folder it had. True when refused.
    static bool refusesOutputFolder(QWidget* parent, const QString& folder);
    static constexpr char kRefusedFolderTitle[] = "Output Folder";
    static constexpr char kRefusedFolderText[] =
        "This folder cannot take the converted files: its path holds a line break or "
        "another control character. The output folder stays as it was.";

    Ui::preferenceDialog* form() const { return ui; }

    void setShutDownAction(int action);
    void setSnapshotPath(const QString& path);
    void setOutputPath(const QString& path);
    void setSnapshotFormat(int format);

    // The folders given or browsed to, never what was typed into the lines.
    QString outputPath() const { return m_outputPath; }
    QString snapshotPath() const { return m_snapshotPath; }
    int snapshotFormat() const;
    int shutDownAction() const;

private slots:
    void on_closeButton_clicked();
    void on_CycleComboBox_activated(int index);
    void on_checkBoxUpdate_clicked(bool checked);
    void on_pushButtonCancel_clicked();
    void on_pushButtonOK_clicked();
    void on_OpenSnapButton_clicked();
    void on_BrowseSnapButton_clicked();
    void on_OpenOutputButton_clicked();
    void on_BrowseOutputButton_clicked();

private:
    // An empty answer means the user cancelled.
    QString askForFolder(const QString& startFolder);

    Ui::preferenceDialog* ui;
    QString m_snapshotPath;
    QString m_outputPath;
};

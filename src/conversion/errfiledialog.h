#pragma once

#include <QStringList>

#include "dialogs/skinneddialog.h"

namespace Ui {
class errFiledialog;
}

// After adding: how many files became rows, and which files could not be added.
class errFiledialog : public SkinnedDialog
{
    Q_OBJECT

public:
    explicit errFiledialog(QWidget* parent = nullptr);
    ~errFiledialog() override;

    Ui::errFiledialog* form() const { return ui; }

    void setAddedCount(int count);
    // Appends each path as a line of its own, shown as written.
    void setFailedFiles(QStringList files);
    void clearFileList();

private slots:
    void on_pushButtonCancel_clicked();
    void on_pushButtonOK_clicked();
    void on_closeButton_clicked();

private:
    Ui::errFiledialog* ui;
};

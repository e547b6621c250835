#pragma once

#include "dialogs/skinneddialog.h"

namespace Ui {
class maxDriverDialog;
}

// Tells the user that the output folder's drive is full; the run has been stopped.
class maxDriverDialog : public SkinnedDialog
{
    Q_OBJECT

public:
    explicit maxDriverDialog(QWidget* parent = nullptr);
    ~maxDriverDialog() override;

    Ui::maxDriverDialog* form() const { return ui; }

private slots:
    void on_pushButton_clicked();
    void on_closeButton_clicked();

private:
    Ui::maxDriverDialog* ui;
};

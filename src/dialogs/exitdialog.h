#pragma once

#include "dialogs/skinneddialog.h"

namespace Ui {
class exitDialog;
}

// Asks before the window closes while the list still holds files.
class exitDialog : public SkinnedDialog
{
    Q_OBJECT

public:
    explicit exitDialog(QWidget* parent = nullptr);
    ~exitDialog() override;

    Ui::exitDialog* form() const { return ui; }

private slots:
    void on_CancelpushButton_clicked();
    void on_OKpushButton_clicked();
    void on_closeButton_clicked();

private:
    Ui::exitDialog* ui;
};

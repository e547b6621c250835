#pragma once

#include "dialogs/skinneddialog.h"

namespace Ui {
class about;
}

// Product name, version, home page links and copyright.
class about : public SkinnedDialog
{
    Q_OBJECT

public:
    explicit about(QWidget* parent = nullptr);
    ~about() override;

    Ui::about* form() const { return ui; }

private slots:
    void on_labelHomePage_linkActivated(const QString& link);
    void on_labelSupport_linkActivated(const QString& link);
    void on_closeBun_clicked();

private:
    Ui::about* ui;
};

// Opens the maker's home page in the user's browser; every link of the program leads there.
void openHomePage();

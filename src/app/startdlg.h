#pragma once

#include "dialogs/skinneddialog.h"

namespace Ui {
class startdlg;
}

// The splash shown while start-up checks the installation.
class startdlg : public SkinnedDialog
{
    Q_OBJECT

public:
    explicit startdlg(QWidget* parent = nullptr);
    ~startdlg() override;

    void setStatusText(const QString& text);
    QString statusText() const;

private:
    Ui::startdlg* ui;
};

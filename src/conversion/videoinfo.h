#pragma once

#include <QStringList>

#include "dialogs/skinneddialog.h"

namespace Ui {
class videoInfo;
}

// A size in megabytes as the information dialog shows it: cut (not rounded) to two
// decimals, "MB" below 1000, else divided by 1024 and cut again, "GB".
QString fileSizeText(const QString& megabytes);

// The facts of one list row: six of its source file, six of the output its job writes.
class videoInfo : public SkinnedDialog
{
    Q_OBJECT

public:
    explicit videoInfo(QWidget* parent = nullptr);
    ~videoInfo() override;

    Ui::videoInfo* form() const { return ui; }

    // The row's 17 file facts in role order; a missing entry shows as empty.
    void setFileInfo(QStringList info);

private slots:
    void on_closeButton_clicked();
    void on_closePushButton_clicked();

private:
    Ui::videoInfo* ui;
};

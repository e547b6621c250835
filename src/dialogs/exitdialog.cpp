#include "dialogs/exitdialog.h"

#include "ui_exitdialog.h"

exitDialog::exitDialog(QWidget* parent)
    : SkinnedDialog(parent, "skins/default/tixe.png"), ui(new Ui::exitDialog)
{
    ui->setupUi(this);
    finishSkinnedSetup();
}

exitDialog::~exitDialog()
{
    delete ui;
}

void exitDialog::on_CancelpushButton_clicked()
{
    reject();
}

void exitDialog::on_OKpushButton_clicked()
{
    accept();
}

void exitDialog::on_closeButton_clicked()
{
    close();
}

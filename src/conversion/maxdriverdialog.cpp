#include "conversion/maxdriverdialog.h"

#include "ui_maxdriverdialog.h"

maxDriverDialog::maxDriverDialog(QWidget* parent)
    : SkinnedDialog(parent, "skins/default/tixe.png"), ui(new Ui::maxDriverDialog)
{
    ui->setupUi(this);
    finishSkinnedSetup();
}

maxDriverDialog::~maxDriverDialog()
{
    delete ui;
}

void maxDriverDialog::on_pushButton_clicked()
{
    close();
}

// The small button closes this dialog as it does every other one.
void maxDriverDialog::on_closeButton_clicked()
{
    close();
}

#include "app/startdlg.h"

#include "app/product.h"
#include "ui_startdlg.h"

startdlg::startdlg(QWidget* parent)
    : SkinnedDialog(parent, "skins/default/loading.png", DialogDrag{false}), ui(new Ui::startdlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowTitle("Loading");
    ui->labelVersion->setText(QString("Version: \n") + product::kVersion);
    finishSkinnedSetup();
}

startdlg::~startdlg()
{
    delete ui;
}

void startdlg::setStatusText(const QString& text)
{
    ui->label->clear();
    ui->label->setText("Initializing: " + text);
}

QString startdlg::statusText() const
{
    return ui->label->text();
}

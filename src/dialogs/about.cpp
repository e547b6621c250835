#include "dialogs/about.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/product.h"
#include "ui_about.h"

void openHomePage()
{
    QDesktopServices::openUrl(QUrl(product::kHomePage));
}

about::about(QWidget* parent)
    : SkinnedDialog(parent, "skins/default/register.png"), ui(new Ui::about)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowTitle("About");
    ui->labelProductName->setText(product::kName);
    ui->labelProductName2->setText(product::kName);
    ui->labeltext->setText(product::kName);
    finishSkinnedSetup();
    ui->labelVersion->setText(QString("Version: ") + product::kVersion);
}

about::~about()
{
    delete ui;
}

void about::on_labelHomePage_linkActivated(const QString&)
{
    openHomePage();
}

void about::on_labelSupport_linkActivated(const QString&)
{
    openHomePage();
}

void about::on_closeBun_clicked()
{
    close();
}

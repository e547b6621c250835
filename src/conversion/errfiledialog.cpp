#include "conversion/errfiledialog.h"

#include <QTextCursor>
#include <QTextDocument>

#include "ui_errfiledialog.h"

errFiledialog::errFiledialog(QWidget* parent)
    : SkinnedDialog(parent, "skins/default/errorBackground.png"), ui(new Ui::errFiledialog)
{
    ui->setupUi(this);
    ui->buttonBox->hide();
    finishSkinnedSetup();
}

errFiledialog::~errFiledialog()
{
    delete ui;
}

void errFiledialog::setAddedCount(int count)
{
    ui->successLabel->setText(QStringLiteral("Total %1 file(s) be added in filelist.").arg(count));
}

void errFiledialog::setFailedFiles(QStringList files)
{
    QTextDocument* view = ui->errortextBrowser->document();
    QTextCursor cursor(view);
    for (QString file : files) {
        // Inserted as plain text: names may hold "<" or "&". A line break in a name
        // shows as "?", as a terminal listing shows it, so each file keeps one line.
        file.replace(QLatin1Char('\r'), QLatin1Char('?'));
        file.replace(QLatin1Char('\n'), QLatin1Char('?'));
        cursor.movePosition(QTextCursor::End);
        if (!view->isEmpty())
            cursor.insertBlock();
        cursor.insertText(file);
    }
    ui->errorLabel->setText(
        QStringLiteral("The following %1 file(s) can't be added in filelist.").arg(files.size()));
}

void errFiledialog::clearFileList()
{
    ui->errortextBrowser->clear();
}

void errFiledialog::on_pushButtonCancel_clicked()
{
    reject();
}

void errFiledialog::on_pushButtonOK_clicked()
{
    accept();
}

void errFiledialog::on_closeButton_clicked()
{
    close();
}

// File names hold "<" and "&" on Linux: every place that shows one shows it as written.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "conversion/errfiledialog.h"
#include "conversion/fileitem.h"
#include "conversion/openfilesdialog.h"
#include "conversion/openprogress.h"
#include "mainwindow/sharedwindow.h"
#include "mainwindow/windowaccess.h"
#include "support/testsupport.h"
#include "ui_errfiledialog.h"
#include "ui_mainwindow.h"
#include "ui_openprogress.h"

namespace {

TEST(FileNames, ShowAsPlainTextWhereverTheyAppear)
{
    QTemporaryDir clips;
    QTemporaryDir out;
    const QString media = "<i>ital.mp4";
    const QString notMedia = "<b>bold &amp; co.mp4";
    ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, clips.filePath(media)));
    ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::TextAsMp4, clips.filePath(notMedia)));

    MainWindow& window = sharedwindow::window();
    Ui::MainWindow* ui = window.form();
    const MainWindowInspector inspect{window};
    window.show();
    ui->PathLine->setText(out.path());

    QString listed;
    auto answered = testsupport::onNextModal([&listed](QWidget* modal) {
        if (auto* dialog = qobject_cast<errFiledialog*>(modal)) {
            listed = dialog->form()->errortextBrowser->toPlainText();
            dialog->form()->pushButtonOK->click();
        }
    });
    OpenFilesDialog::setChooser([&](QWidget*, const QString&) {
        return QStringList{clips.filePath(media), clips.filePath(notMedia)};
    });
    window.on_actionOpen_triggered();
    OpenFilesDialog::setChooser({});
    ASSERT_TRUE(*answered);
    ASSERT_EQ(ui->treeWidget->topLevelItemCount(), 1);

    QTreeWidgetItem* row = ui->treeWidget->topLevelItem(0);
    ui->treeWidget->setCurrentItem(row);
    EXPECT_EQ(row->text(NameColumn), media);
    EXPECT_EQ(listed, clips.filePath(notMedia));

    struct Shown
    {
        const char* where;
        const QLabel* label;
        QString text;
    };
    const QList<Shown> labels = {
        {"playing file", ui->labelFileName, media},
        {"add progress", inspect.addProgress().form()->labelFileNum, "Add file: " + notMedia},
    };
    for (const Shown& shown : labels) {
        EXPECT_EQ(shown.label->textFormat(), Qt::PlainText) << shown.where;
        EXPECT_EQ(shown.label->text(), shown.text) << shown.where;
        // Drawn with its tags, not as markup: as wide as the literal text.
        EXPECT_GE(shown.label->sizeHint().width(),
                  QFontMetrics(shown.label->font()).horizontalAdvance(shown.text))
            << shown.where;
    }
    ui->treeWidget->clear();
}

}  // namespace

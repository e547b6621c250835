// The file information, add progress and add result dialogs on their own, in the run
// folder where their skin pictures live.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "conversion/errfiledialog.h"
#include "conversion/openprogress.h"
#include "conversion/videoinfo.h"
#include "support/runfolder.h"
#include "support/testsupport.h"
#include "ui_errfiledialog.h"
#include "ui_openprogress.h"
#include "ui_videoinfo.h"

namespace {

void sendMouse(QWidget* w, QEvent::Type type, QPoint local)
{
    QMouseEvent event(type, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Presses at pressAt, moves to moveTo; whether the dialog followed.
bool dragMoves(QWidget* dialog, QPoint pressAt, QPoint moveTo)
{
    dialog->move(100, 100);
    testsupport::spin(20);
    const QPoint before = dialog->pos();
    sendMouse(dialog, QEvent::MouseButtonPress, pressAt);
    sendMouse(dialog, QEvent::MouseMove, moveTo);
    return dialog->pos() != before;
}

void pressEscape(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// The 17 facts of a video row, in role order.
QStringList videoFacts()
{
    return {"mp4", "1280x720", "h264", "aac", "29.97", "900", "12.345", "AVI", "640x480",
            "MPEG-4", "libmp3lame", "25", "1500", "1536.5", "3600", "128", "128"};
}

QStringList shownValues(const Ui::videoInfo* ui)
{
    return {ui->labelInputFileFormat->text(),  ui->labelInputFileResolution->text(),
            ui->labelInputVideoCodec->text(),  ui->labelInputAudioCodec->text(),
            ui->labelInputVideoFrame->text(),  ui->labelInputFileSize->text(),
            ui->labelOutputFileFormat->text(), ui->labelOutputFileResolution->text(),
            ui->labelOutputVideoCodec->text(), ui->labelOutputAudioCodec->text(),
            ui->labelOutputVideoFrame->text(), ui->labelOutputFileSize->text()};
}

TEST_F(InRunFolder, FileInformationShowsTheRowsFacts)
{
    videoInfo dialog;
    const Ui::videoInfo* ui = dialog.form();
    EXPECT_EQ(ui->labeltext->text(), "Video Infomations");
    EXPECT_EQ(ui->SourceFile->title(), "Source File");
    EXPECT_EQ(ui->SourceFile_2->title(), "Output File");
    EXPECT_EQ(ui->label_5->text(), "Video Frame:");
    EXPECT_EQ(ui->label_12->text(), "File Size:");

    dialog.setFileInfo(videoFacts());
    EXPECT_EQ(shownValues(ui), QStringList({"mp4", "1280x720", "h264", "aac", "29.97fps",
                                            "12.34MB", "AVI", "640x480", "MPEG-4", "mp3", "25fps",
                                            "1.5GB"}));

    // An audio row after a video row: nothing of the earlier row or of the form stays.
    QStringList audio = videoFacts();
    audio[1] = audio[2] = audio[4] = audio[8] = audio[11] = "";
    audio[10] = "libfaac";
    audio[6] = "0";
    audio[13] = "";
    dialog.setFileInfo(audio);
    EXPECT_EQ(shownValues(ui), QStringList({"mp4", "", "", "aac", "", "0MB", "AVI", "", "MPEG-4",
                                            "libfaac", "", "0MB"}));

    QStringList capitals = videoFacts();
    capitals[10] = "LIBMP3LAME";
    dialog.setFileInfo(capitals);
    EXPECT_EQ(ui->labelOutputAudioCodec->text(), "LIBMP3LAME");

    // Names from a file reach the labels as written, never as markup.
    QStringList marked = videoFacts();
    marked[2] = "<b>h264</b>";
    dialog.setFileInfo(marked);
    EXPECT_EQ(ui->labelInputVideoCodec->textFormat(), Qt::PlainText);

    dialog.setFileInfo({"mkv"});  // a short list shows what it has
    EXPECT_EQ(shownValues(ui).first(), "mkv");
    EXPECT_EQ(shownValues(ui).last(), "0MB");
}

TEST_F(InRunFolder, FileInformationIsFixedAndDraggedByItsBandOrRightStrip)
{
    videoInfo dialog;
    dialog.show();
    testsupport::spin(20);
    EXPECT_EQ(dialog.size(), QSize(400, 330));
    EXPECT_EQ(dialog.windowFlags(), Qt::Window | Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    EXPECT_TRUE(dragMoves(&dialog, {50, 25}, {80, 40}));
    EXPECT_FALSE(dragMoves(&dialog, {50, 26}, {80, 40}));
    EXPECT_TRUE(dragMoves(&dialog, {50, 100}, {367, 120}));
    EXPECT_FALSE(dragMoves(&dialog, {50, 100}, {366, 120}));
}

TEST_F(InRunFolder, FileInformationClosesEveryWay)
{
    videoInfo dialog;
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* d) { d->findChild<QPushButton*>("closePushButton")->click(); },
        [](QWidget* d) { d->findChild<QToolButton*>("closeButton")->click(); },
        [](QWidget* d) { pressEscape(d); },
    };
    for (const auto& way : ways) {
        auto done = testsupport::onNextModal(way);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_TRUE(*done);
    }
}

TEST_F(InRunFolder, AddProgressNamesTheFileAndCountsIt)
{
    openProgress dialog;
    const Ui::openProgress* ui = dialog.form();
    EXPECT_EQ(dialog.windowTitle(), "Open");
    EXPECT_EQ(ui->labeltext->text(), "Open");
    EXPECT_TRUE(ui->pushButtonShutDown->isHidden());
    EXPECT_TRUE(ui->pushButtonCancel->isHidden());
    EXPECT_EQ(dialog.windowFlags(), Qt::Window | Qt::FramelessWindowHint);

    dialog.setVisible(true);
    dialog.setRange(0, 3);
    dialog.setValue(2);
    dialog.setFileName("clip <1> & more.avi");
    EXPECT_EQ(dialog.value(), 2);
    EXPECT_EQ(ui->progressBarFileNum->maximum(), 3);
    EXPECT_EQ(ui->labelFileNum->text(), "Add file: clip <1> & more.avi");
    EXPECT_EQ(ui->labelFileNum->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.size(), QPixmap("skins/default/Progress.png").size());

    // It cannot be dragged at all.
    EXPECT_FALSE(dragMoves(&dialog, {50, 5}, {80, 40}));

    // Closing it while files are added only hides it.
    ui->closeButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ui->labelFileNum->text(), "Add file: clip <1> & more.avi");
}

QString countdownLabel(const openProgress& dialog)
{
    return dialog.form()->labelFileNum->text();
}

QString countdownText(int seconds)
{
    return QString("Your Systems will shut down in %1 seconds.").arg(seconds);
}

TEST_F(InRunFolder, CountdownShowsThirtyToZeroThenAccepts)
{
    openProgress dialog;
    dialog.startShutDownCountdown();
    const Ui::openProgress* ui = dialog.form();
    EXPECT_EQ(ui->labeltext->text(), "ShutDown");
    EXPECT_TRUE(ui->progressBarFileNum->isHidden());
    EXPECT_FALSE(ui->pushButtonShutDown->isHidden());
    EXPECT_FALSE(ui->pushButtonCancel->isHidden());
    EXPECT_EQ(ui->labelFileNum->pos(), QPoint(30, 60));
    EXPECT_EQ(countdownLabel(dialog), countdownText(30));

    // Tick by tick, as the timer would run them: 30 at once, then one a second.
    dialog.setVisible(true);
    for (int shown = 30; shown >= 0; --shown) {
        dialog.sdTimerSD();
        ASSERT_EQ(countdownLabel(dialog), countdownText(shown));
        ASSERT_TRUE(dialog.isVisible());
    }
    dialog.sdTimerSD();  // the 31st second
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ui->labeltext->text(), "Open");
    EXPECT_EQ(countdownLabel(dialog), "");
    EXPECT_EQ(ui->labelFileNum->pos(), QPoint(10, 90));
    EXPECT_TRUE(ui->pushButtonShutDown->isHidden());
    EXPECT_TRUE(ui->progressBarFileNum->isHidden());
}

TEST_F(InRunFolder, CountdownLeftAloneEndsAcceptedAfterThirtyOneSeconds)
{
    openProgress dialog;
    dialog.setTickInterval(10);  // a hundredth of the real second
    QStringList seen;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (seen.isEmpty() || seen.last() != countdownLabel(dialog))
            seen << countdownLabel(dialog);
    });
    sampler.start(1);
    dialog.startShutDownCountdown();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_GE(clock.elapsed(), 31 * 10);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(seen.first(), countdownText(30));
    EXPECT_TRUE(seen.contains(countdownText(0)));
}

TEST_F(InRunFolder, CountdownAnswers)
{
    const struct
    {
        const char* what;
        std::function<void(QWidget*)> action;
        int result;
        bool displayReset;
    } cases[] = {
        {"shut down", [](QWidget* d) { d->findChild<QPushButton*>("pushButtonShutDown")->click(); },
         QDialog::Accepted, true},
        {"cancel", [](QWidget* d) { d->findChild<QPushButton*>("pushButtonCancel")->click(); },
         QDialog::Rejected, true},
        {"close button", [](QWidget* d) { d->findChild<QToolButton*>("closeButton")->click(); },
         QDialog::Rejected, false},
        {"escape", [](QWidget* d) { pressEscape(d); }, QDialog::Rejected, false},
    };
    for (const auto& c : cases) {
        openProgress dialog;
        dialog.startShutDownCountdown();
        auto answered = testsupport::onNextModal(c.action);
        EXPECT_EQ(dialog.exec(), c.result) << c.what;
        EXPECT_TRUE(*answered) << c.what;
        EXPECT_EQ(countdownLabel(dialog).isEmpty(), c.displayReset) << c.what;
        EXPECT_EQ(dialog.form()->pushButtonCancel->isHidden(), c.displayReset) << c.what;
        // However it ended, the countdown does not go on behind the hidden dialog.
        const int left = dialog.secondsLeft();
        testsupport::spin(1200);
        EXPECT_EQ(dialog.secondsLeft(), left) << c.what;
        EXPECT_EQ(dialog.result(), c.result) << c.what;
    }
}

QStringList listedFiles(const errFiledialog& dialog)
{
    QStringList lines;
    const QTextDocument* view = dialog.form()->errortextBrowser->document();
    if (view->isEmpty())
        return lines;
    for (QTextBlock block = view->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

TEST_F(InRunFolder, AddResultCountsAndListsTheRejectedFiles)
{
    errFiledialog dialog;
    const Ui::errFiledialog* ui = dialog.form();
    EXPECT_EQ(ui->labeltext->text(), "Error");
    EXPECT_TRUE(ui->buttonBox->isHidden());
    EXPECT_EQ(dialog.windowFlags(), Qt::Window | Qt::FramelessWindowHint);

    dialog.setAddedCount(2);
    dialog.setFailedFiles({"/home/me/<b>bold</b> & co.txt"});
    EXPECT_EQ(ui->successLabel->text(), "Total 2 file(s) be added in filelist.");
    EXPECT_EQ(ui->errorLabel->text(), "The following 1 file(s) can't be added in filelist.");
    EXPECT_EQ(listedFiles(dialog), QStringList({"/home/me/<b>bold</b> & co.txt"}));
    dialog.clearFileList();

    // A second batch shows only its own files; a line break in a name keeps one line.
    dialog.setAddedCount(0);
    dialog.setFailedFiles({"/a/one.txt", "/a/two\nlines.mp4", "/a/say \"hi\".mp4"});
    EXPECT_EQ(ui->successLabel->text(), "Total 0 file(s) be added in filelist.");
    EXPECT_EQ(ui->errorLabel->text(), "The following 3 file(s) can't be added in filelist.");
    EXPECT_EQ(listedFiles(dialog),
              QStringList({"/a/one.txt", "/a/two?lines.mp4", "/a/say \"hi\".mp4"}));
}

TEST_F(InRunFolder, AddResultIsFixedClosesEveryWayAndDragsByItsBand)
{
    errFiledialog dialog;
    const struct { std::function<void(QWidget*)> action; int result; } ways[] = {
        {[](QWidget* d) { d->findChild<QPushButton*>("pushButtonOK")->click(); },
         QDialog::Accepted},
        {[](QWidget* d) { d->findChild<QPushButton*>("pushButtonCancel")->click(); },
         QDialog::Rejected},
        {[](QWidget* d) { d->findChild<QToolButton*>("closeButton")->click(); }, QDialog::Rejected},
        {[](QWidget* d) { pressEscape(d); }, QDialog::Rejected},
    };
    for (const auto& way : ways) {
        auto answered = testsupport::onNextModal(way.action);
        EXPECT_EQ(dialog.exec(), way.result);
        EXPECT_TRUE(*answered);
    }
    dialog.show();
    testsupport::spin(20);
    EXPECT_EQ(dialog.size(), QSize(500, 300));
    EXPECT_TRUE(dragMoves(&dialog, {50, 25}, {80, 40}));
    EXPECT_FALSE(dragMoves(&dialog, {50, 26}, {80, 40}));
}

}  // namespace

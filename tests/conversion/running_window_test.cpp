// Conversion runs in the real main window with the staged encoder and ffmpeg on clips
// generated here: progress, end of run, errors, a full disk, pause, resume and stop;
// and the list's commands, check poll and selection.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

#include "app/product.h"
#include "app/settings.h"
#include "conversion/fileitem.h"
#include "conversion/maxdriverdialog.h"
#include "conversion/openfilesdialog.h"
#include "mainwindow/windowaccess.h"
#include "mainwindow/sharedwindow.h"
#include "platform/encoderprocess.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "profiles/jobrow.h"
#include "support/rowword.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"
#include "ui_maxdriverdialog.h"

using namespace FileItemRoles;

namespace {

MainWindow& theWindow()
{
    return sharedwindow::window();
}

constexpr int kRunTimeoutMs = 180000;
constexpr int kMp4Format = 2;

QJsonObject ffprobe(const QString& file)
{
    QString out;
    testsupport::runCommand("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of",
                                        "json", file}, &out);
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

QJsonObject videoStream(const QJsonObject& probe)
{
    for (const QJsonValue& stream : probe["streams"].toArray()) {
        if (stream.toObject()["codec_type"].toString() == "video")
            return stream.toObject();
    }
    return {};
}

QString valueAfter(const QStringList& args, const QString& word)
{
    const qsizetype at = args.indexOf(word);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

// Keeps the output files of this process small, so a write fails as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit small = m_old;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { lift(); }
    void lift() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old {};
};

class RunningWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_clips = new QTemporaryDir;
        using testsupport::Clip;
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
            ASSERT_TRUE(testsupport::makeClip(Clip::VideoWithAudio, clip(name), 3));
    }
    static void TearDownTestSuite() { delete s_clips; }
    static QString clip(const QString& name) { return s_clips->filePath(name); }

    void SetUp() override
    {
        window().show();
        if (inspect().processMode() == 2)
            ui()->StopConvertePushButton->click();
        window().clean();
        ui()->PathLine->setText(m_out.path());
        inspect().setProcessMode(0);
        platform::setFreeSpaceQuery({});
        AppSettings().setAfterConvert(AppSettings::DoNothing);
        testsupport::spin(20);
    }
    void TearDown() override
    {
        platform::setFreeSpaceQuery({});
        inspect().shutdownTimer().stop();
        if (inspect().processMode() == 2)
            ui()->StopConvertePushButton->click();
    }

    MainWindow& window() { return theWindow(); }
    Ui::MainWindow* ui() { return theWindow().form(); }
    MainWindowInspector inspect() { return MainWindowInspector{theWindow()}; }
    QTreeWidget* tree() { return ui()->treeWidget; }
    QTreeWidgetItem* row(int i) { return tree()->topLevelItem(i); }
    testsupport::RowWord word(int i) { return testsupport::rowWord(row(i), ui()->textEdit->toPlainText()); }
    QWidget* cell(int i) { return tree()->itemWidget(row(i), StatusColumn); }
    QProgressBar* bar(int i) { return qobject_cast<QProgressBar*>(cell(i)); }
    bool showsPicture(int i)
    {
        const auto* label = qobject_cast<QLabel*>(cell(i));
        return label && !label->pixmap().isNull();
    }
    QStringList args(int i) { return JobRow::encoderArgs(*row(i)); }

    void openFiles(const QStringList& paths)
    {
        OpenFilesDialog::setChooser([paths](QWidget*, const QString&) { return paths; });
        window().on_actionOpen_triggered();
        OpenFilesDialog::setChooser({});
    }
    void choose(QComboBox* combo, int index, void (MainWindow::*slot)(int))
    {
        combo->setCurrentIndex(index);
        (window().*slot)(index);
    }
    void chooseFormat(int i, int format)
    {
        tree()->setCurrentItem(row(i));
        choose(ui()->ProfileDetails, format, &MainWindow::on_ProfileDetails_activated);
    }
    bool waitForRunEnd(int timeoutMs = kRunTimeoutMs)
    {
        return testsupport::spinUntil([&] { return inspect().processMode() != 2; }, timeoutMs);
    }
    bool encoderRunning() { return inspect().encoder().state() == QProcess::Running; }
    // One row whose job runs long enough to be held: a 20-second clip upscaled to
    // H.264 1080p. True once the encoder and its ffmpeg run and progress shows.
    bool startLongJob()
    {
        if (!testsupport::makeClip(testsupport::Clip::VideoWithAudio, clip("long.mp4"), 20))
            return false;
        openFiles({clip("long.mp4")});
        if (tree()->topLevelItemCount() != 1)
            return false;
        chooseFormat(0, kMp4Format);
        choose(ui()->Vcodec, 1, &MainWindow::on_Vcodec_activated);
        choose(ui()->VSize, ui()->VSize->findText("1920x1080"), &MainWindow::on_VSize_activated);
        window().on_ConvertePushButton_clicked();
        return testsupport::spinUntil([&] {
            return encoderRunning() && !ui()->labelShowState->text().isEmpty()
                   && testsupport::processGroupMembers(inspect().encoder().processId()).size()
                          >= 2;
        }, 60000);
    }

    static QTemporaryDir* s_clips;
    QTemporaryDir m_out;
};

QTemporaryDir* RunningWindow::s_clips = nullptr;

}  // namespace

TEST_F(RunningWindow, TwoClipsConvertToTwoFormatsAndTheControlsComeBack)
{
    openFiles({clip("a.mp4"), clip("b.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 2);
    chooseFormat(1, kMp4Format);

    window().on_ConvertePushButton_clicked();
    EXPECT_EQ(row(0)->text(StatusColumn), "waiting");
    EXPECT_EQ(row(1)->text(StatusColumn), "waiting");
    EXPECT_FALSE(ui()->AddFile->isEnabled());
    EXPECT_FALSE(window().acceptDrops());

    QStringList texts;
    bool bars[2] = {false, false};
    ASSERT_TRUE(testsupport::spinUntil([&] {
        for (int i : {0, 1})
            bars[i] = bars[i] || bar(i);
        const QString text = ui()->labelShowState->text();
        if (!text.isEmpty() && !texts.contains(text))
            texts << text;
        return inspect().processMode() != 2;
    }, kRunTimeoutMs));

    EXPECT_TRUE(bars[0] && bars[1]);
    ASSERT_FALSE(texts.isEmpty());
    const QRegularExpression shape("^Total progress:  \\d{1,2}%     Elapsed Time:  \\d\\d:\\d\\d:\\d\\d"
                                   "     Remaining Time:  \\d\\d:\\d\\d:\\d\\d$");
    for (const QString& text : texts)
        EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();

    const QString containers[] = {"avi", "mp4"};
    for (int i : {0, 1}) {
        EXPECT_EQ(word(i), "finished") << i;
        EXPECT_TRUE(showsPicture(i)) << i;
        EXPECT_EQ(row(i)->checkState(CheckColumn), Qt::Unchecked) << i;
        const QString output = args(i).last();
        ASSERT_TRUE(QFileInfo::exists(output)) << output.toStdString();
        const QJsonObject probe = ffprobe(output);
        EXPECT_TRUE(probe["format"].toObject()["format_name"].toString().contains(containers[i]))
            << output.toStdString();
        EXPECT_NEAR(probe["format"].toObject()["duration"].toString().toDouble(), 3.0, 0.5);
        const QJsonObject video = videoStream(probe);
        const QString size = valueAfter(args(i), "-s");
        if (!size.isEmpty())
            EXPECT_EQ(QString("%1x%2").arg(video["width"].toInt()).arg(video["height"].toInt()),
                      size);
        if (valueAfter(args(i), "-vcodec") == "mpeg4")
            EXPECT_EQ(video["codec_name"].toString(), "mpeg4");
    }

    EXPECT_EQ(inspect().processMode(), 1);
    EXPECT_TRUE(ui()->AddFile->isEnabled());
    EXPECT_TRUE(window().acceptDrops());
    EXPECT_TRUE(tree()->acceptDrops());
    EXPECT_FALSE(ui()->StopConvertePushButton->isEnabled());
    EXPECT_FALSE(ui()->PausePushButton->isEnabled());
    EXPECT_FALSE(ui()->ConvertePushButton->isHidden());
    EXPECT_EQ(ui()->progressAll->value(), 0);
    EXPECT_EQ(ui()->labelShowState->text(), "");
    EXPECT_FALSE(inspect().jobTimerActive());
    EXPECT_FALSE(inspect().shutdownTimer().isActive());
}

TEST_F(RunningWindow, PauseHoldsTheEncoderContinueResumesAndStopEndsIt)
{
    ASSERT_TRUE(startLongJob());
    const qint64 pid = inspect().encoder().processId();
    const QList<qint64> group = testsupport::processGroupMembers(pid);

    ui()->PausePushButton->click();
    EXPECT_EQ(inspect().encoderPid(), QString::number(pid));
    EXPECT_FALSE(ui()->PauseContinue->isHidden());
    EXPECT_TRUE(ui()->ConvertePushButton->isHidden());
    EXPECT_FALSE(ui()->PausePushButton->isEnabled());
    EXPECT_TRUE(testsupport::spinUntil([&] { return testsupport::allStopped(group); }, 10000));
    testsupport::spin(300);  // output already on its way may still arrive
    const int held = bar(0)->value();
    const QString heldText = ui()->labelShowState->text();
    testsupport::spin(1500);
    EXPECT_EQ(bar(0)->value(), held);
    EXPECT_EQ(ui()->labelShowState->text(), heldText);

    ui()->PauseContinue->click();
    EXPECT_TRUE(inspect().encoderPid().isEmpty());
    EXPECT_TRUE(ui()->PauseContinue->isHidden());
    EXPECT_TRUE(ui()->PausePushButton->isEnabled());
    EXPECT_TRUE(testsupport::spinUntil([&] {
        for (qint64 member : group) {
            if (testsupport::processState(member) == "T")
                return false;
        }
        return true;
    }, 10000));
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return ui()->labelShowState->text() != heldText; }, 60000));

    ui()->StopConvertePushButton->click();
    EXPECT_EQ(word(0), "stopped");
    EXPECT_TRUE(showsPicture(0));
    EXPECT_EQ(row(0)->checkState(CheckColumn), Qt::Checked);
    EXPECT_EQ(inspect().processMode(), 0);
    EXPECT_EQ(ui()->progressAll->value(), 0);
    EXPECT_EQ(ui()->labelShowState->text(), "");
    EXPECT_TRUE(ui()->AddFile->isEnabled());
    EXPECT_FALSE(ui()->StopConvertePushButton->isEnabled());
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return testsupport::processGroupMembers(pid).isEmpty(); }, 10000));
    for (qint64 member : group)
        EXPECT_EQ(testsupport::processState(member), "") << member;
}

TEST_F(RunningWindow, ClosingTheWindowEndsAHeldRunWithItsEncoder)
{
    ASSERT_TRUE(startLongJob());
    const qint64 pid = inspect().encoder().processId();
    const QList<qint64> group = testsupport::processGroupMembers(pid);
    // A paused encoder is the hardest to end: it must not outlive the window either.
    ui()->PausePushButton->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return testsupport::allStopped(group); }, 10000));

    window().close();
    EXPECT_EQ(inspect().processMode(), 0);
    EXPECT_EQ(word(0), "stopped");
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return testsupport::processGroupMembers(pid).isEmpty(); }, 10000));
    for (qint64 member : group)
        EXPECT_EQ(testsupport::processState(member), "") << member;
}

TEST_F(RunningWindow, WriteFailureOnAFullDiskStopsTheRunAndSaysSo)
{
    openFiles({clip("a.mp4"), clip("b.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 2);
    QStringList asked;
    platform::setFreeSpaceQuery([&](const QString& folder) {
        asked << folder;
        return qint64(5119);
    });
    QString message;
    auto shown = testsupport::onNextModal([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<maxDriverDialog*>(modal)) {
            message = dialog->form()->label->text();
            dialog->form()->pushButton->click();
        }
    }, 60000);

    FileSizeLimit limit(32 * 1024);
    window().on_ConvertePushButton_clicked();
    ASSERT_TRUE(testsupport::spinUntil([&] { return encoderRunning(); }, 20000));
    limit.lift();
    ASSERT_TRUE(waitForRunEnd(60000));

    EXPECT_TRUE(*shown);
    EXPECT_TRUE(message.contains("The hard disk space is full already!"));
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(inspect().processMode(), 0);
    EXPECT_EQ(word(0), "error");
    EXPECT_TRUE(showsPicture(0));
    EXPECT_EQ(row(1)->text(StatusColumn), "waiting");
    EXPECT_FALSE(ui()->StopConvertePushButton->isEnabled());
    EXPECT_EQ(ui()->labelShowState->text(), "");
}

// The progress line of a run that a full disk stopped is gone once the dialog closes,
// as after a run that finished. Canned output makes sure a line was showing first.
TEST_F(RunningWindow, AFullDiskLeavesNoProgressLineBehind)
{
    auto* item = new QTreeWidgetItem(tree());
    item->setText(OriginalColumn, "00:01:40");
    item->setCheckState(CheckColumn, Qt::Checked);
    auto* jobBar = new QProgressBar;
    jobBar->setRange(0, 100);
    tree()->setItemWidget(row(0), StatusColumn, jobBar);
    inspect().beginCannedJob(1);
    inspect().feedConversion("frame=  12 fps=0.0 q=2.0 size= 1kB time=50.70 bitrate= 1.0kbits/s\r");
    ASSERT_TRUE(ui()->labelShowState->text().startsWith("Total progress:  50%"));

    platform::setFreeSpaceQuery([](const QString&) { return qint64(0); });
    QString lineBehindDialog = "(no dialog)";
    auto shown = testsupport::onNextModal([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<maxDriverDialog*>(modal)) {
            lineBehindDialog = ui()->labelShowState->text();
            dialog->form()->pushButton->click();
        }
    });
    inspect().feedConversion("av_interleaved_write_frame(): Operation not permitted\n");
    EXPECT_TRUE(*shown);
    EXPECT_EQ(inspect().processMode(), 0);
    EXPECT_EQ(word(0), "error");
    EXPECT_EQ(lineBehindDialog, "");
    testsupport::spin(700);  // the list poll runs again after the stop
    EXPECT_EQ(ui()->labelShowState->text(), "");
    EXPECT_EQ(ui()->progressAll->value(), 0);
}

TEST_F(RunningWindow, WriteFailureWithRoomLeftFailsOnlyThatJob)
{
    openFiles({clip("a.mp4"), clip("b.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 2);
    platform::setFreeSpaceQuery([](const QString&) { return qint64(5120); });
    auto shown = testsupport::onNextModal([](QWidget* modal) { modal->close(); }, 5000);

    FileSizeLimit limit(32 * 1024);
    window().on_ConvertePushButton_clicked();
    ASSERT_TRUE(testsupport::spinUntil([&] { return encoderRunning(); }, 20000));
    limit.lift();
    ASSERT_TRUE(waitForRunEnd());

    EXPECT_FALSE(*shown);
    EXPECT_EQ(inspect().processMode(), 1);
    EXPECT_EQ(word(0), "error");
    EXPECT_TRUE(showsPicture(0));
    EXPECT_EQ(word(1), "finished");
    EXPECT_TRUE(QFileInfo::exists(args(1).last()));
}

// A clip of a fifth of a second and a video of one picture: each is a job of one
// second, converted by the real encoder like any other.
TEST_F(RunningWindow, ClipsShorterThanASecondAreConverted)
{
    ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, clip("short.mp4"), 0.2));
    ASSERT_EQ(testsupport::runCommand(
                  "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=320x240:rate=25", "-frames:v", "1", "-c:v", "libx264",
                             "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip("picture.mp4")}),
              0);
    openFiles({clip("short.mp4"), clip("picture.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 2);
    for (int i : {0, 1})
        EXPECT_EQ(row(i)->text(OriginalColumn), "00:00:00") << i;
    EXPECT_EQ(inspect().checkedTotalSeconds(), 2);

    window().on_ConvertePushButton_clicked();
    QStringList seen;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        for (int i : {0, 1}) {
            if (bar(i) && !seen.contains(QString::number(i)))
                seen << QString::number(i);
        }
        return inspect().processMode() != 2;
    }, kRunTimeoutMs));
    EXPECT_EQ(seen, QStringList({"0", "1"})) << "each row ran as a job";
    EXPECT_EQ(inspect().processMode(), 1);
    for (int i : {0, 1}) {
        EXPECT_EQ(word(i), "finished") << i;
        const QString output = args(i).last();
        ASSERT_TRUE(QFileInfo::exists(output)) << output.toStdString();
        EXPECT_FALSE(videoStream(ffprobe(output)).isEmpty()) << output.toStdString();
    }
    EXPECT_EQ(ui()->labelShowState->text(), "");
}

TEST_F(RunningWindow, FailedJobsKeepTheirErrorAndTheRunGoesOn)
{
    // Row 0 writes into a folder that is gone by the time it runs.
    QTemporaryDir gone;
    ui()->PathLine->setText(gone.path());
    openFiles({clip("a.mp4")});
    gone.remove();
    ui()->PathLine->setText(m_out.path());
    openFiles({clip("b.mp4"), clip("c.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 3);
    // Row 1 asks for an encoder this ffmpeg does not have.
    QStringList missing = args(1);
    missing[missing.indexOf("-vcodec") + 1] = "nosuchcodec";
    row(1)->setData(NameColumn, EncoderArgsRole, missing);
    AppSettings().setAfterConvert(AppSettings::ShutDown);

    window().on_ConvertePushButton_clicked();
    QStringList seenAtLastStart;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        if (bar(2) && seenAtLastStart.isEmpty())
            seenAtLastStart = {word(0), word(1)};
        return inspect().processMode() != 2;
    }, kRunTimeoutMs));

    EXPECT_EQ(seenAtLastStart, QStringList({"error", "error"}));
    EXPECT_EQ(inspect().processMode(), 1);
    EXPECT_EQ(QStringList({word(0), word(1), word(2)}),
              QStringList({"error", "error", "finished"}));
    for (int i : {0, 1, 2})
        EXPECT_TRUE(showsPicture(i)) << i;
    EXPECT_TRUE(QFileInfo::exists(args(2).last()));
    EXPECT_TRUE(ui()->AddFile->isEnabled());
    // "/config/down" 1 arms the shut-down.
    EXPECT_TRUE(inspect().shutdownTimer().isActive());
    EXPECT_EQ(inspect().shutdownTimer().interval(), 500);
    inspect().shutdownTimer().stop();
}

TEST_F(RunningWindow, AnEncoderThatCannotStartDoesNotStallTheRun)
{
    openFiles({clip("a.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    const QString encoder = sharedwindow::stage().filePath(product::kEncoderProgram);
    ASSERT_TRUE(QFile::rename(encoder, encoder + ".away"));
    window().on_ConvertePushButton_clicked();
    const bool ended = waitForRunEnd(20000);
    QFile::rename(encoder + ".away", encoder);

    ASSERT_TRUE(ended);
    EXPECT_EQ(word(0), "error");
    EXPECT_TRUE(showsPicture(0));
    EXPECT_EQ(tree()->itemWidget(row(0), StatusColumn)->toolTip(),
              "a.mp4: the encoder could not be started");
    EXPECT_EQ(row(0)->checkState(CheckColumn), Qt::Unchecked);
    EXPECT_TRUE(ui()->AddFile->isEnabled());
    EXPECT_FALSE(inspect().shutdownTimer().isActive());
}

// The parser on canned encoder output: rows of 100 s and 300 s.
TEST_F(RunningWindow, ProgressErrorsAndTheEndOfARunFromTheEncodersOutput)
{
    for (const char* length : {"00:01:40", "00:05:00"}) {
        auto* item = new QTreeWidgetItem(tree());
        item->setText(OriginalColumn, length);
        item->setCheckState(CheckColumn, Qt::Checked);
    }
    const auto newBar = [] {
        auto* b = new QProgressBar;
        b->setRange(0, 100);
        b->setValue(0);
        return b;
    };
    tree()->setItemWidget(row(0), StatusColumn, newBar());
    inspect().beginCannedJob(1);

    inspect().feedConversion("frame=  12 fps=0.0 q=2.0 size= 1kB time=50.70 bitrate= 1.0kbits/s\r");
    EXPECT_EQ(bar(0)->value(), 50);
    EXPECT_EQ(ui()->progressAll->value(), 12);
    EXPECT_TRUE(ui()->labelShowState->text().startsWith("Total progress:  12%     Elapsed Time:  "));
    inspect().feedConversion("frame=  99 fps=0.0 q=2.0 size= 1kB time=101.00 bitrate= 1.0kbits/s\r");
    EXPECT_EQ(bar(0)->value(), 50);  // 101 percent leaves the bar where it was

    // A decoder's complaint fails nothing: the job goes on and its end tells. Its closing
    // summary counts its length once.
    inspect().feedConversion("[h264] Error while decoding stream time=60.00 bitrate=1\n");
    inspect().feedConversion("[h264 @ 0x1] Error while decoding stream #0:0\n");
    inspect().feedConversion("[h264 @ 0x1] Error while decoding stream #0:0\n");
    EXPECT_EQ(word(0), "");
    EXPECT_EQ(bar(0)->value(), 60);
    EXPECT_EQ(inspect().doneSeconds(), 0);
    inspect().feedConversion("frame= 1 time=100.00 bitrate= 1.0kbits/s\n"
                             "video:10kB audio:2kB subtitle:0kB other streams:0kB global "
                             "headers:0kB muxing overhead: 1.5%\n");
    EXPECT_EQ(bar(0)->value(), 100);
    EXPECT_EQ(inspect().doneSeconds(), 100);

    tree()->setItemWidget(row(1), StatusColumn, newBar());
    inspect().nextCannedJob(2);
    inspect().feedConversion("frame= 1 fps=0.0 q=2.0 size= 1kB time=150.00 bitrate= 1.0kbits/s\r");
    EXPECT_EQ(bar(1)->value(), 50);
    EXPECT_EQ(ui()->progressAll->value(), 62);
    EXPECT_TRUE(ui()->labelShowState->text().startsWith("Total progress:  62%     Elapsed Time:  "));

    // The closing summary of the last job ends the run.
    inspect().feedConversion("frame= 1 time=300.00 bitrate= 1.0kbits/s\n"
                             "video:10kB audio:2kB subtitle:0kB other streams:0kB global "
                             "headers:0kB muxing overhead: 1.5%\n");
    EXPECT_EQ(inspect().processMode(), 1);
    EXPECT_EQ(word(0), "finished");
    EXPECT_EQ(word(1), "finished");
    EXPECT_EQ(row(0)->checkState(CheckColumn), Qt::Unchecked);
    EXPECT_EQ(row(1)->checkState(CheckColumn), Qt::Unchecked);
    EXPECT_EQ(inspect().doneSeconds(), 0);
    EXPECT_EQ(inspect().checkAllBox()->checkState(), Qt::Unchecked);
    EXPECT_TRUE(ui()->textEdit->toPlainText().contains("BIG Error while decoding stream"));
}

TEST_F(RunningWindow, CheckPollFollowsTheCheckMarks)
{
    window().checkTimer();
    EXPECT_EQ(inspect().checkAllBox()->checkState(), Qt::Checked);
    EXPECT_FALSE(ui()->ConvertePushButton->isEnabled());
    EXPECT_FALSE(ui()->frameBackPic->isHidden());

    openFiles({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 3);
    const struct
    {
        QList<Qt::CheckState> rows;
        Qt::CheckState box;
        bool convert;
    } cases[] = {
        {{Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}, Qt::Unchecked, false},
        {{Qt::Checked, Qt::Unchecked, Qt::Checked}, Qt::PartiallyChecked, true},
        {{Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked}, Qt::PartiallyChecked, true},
        {{Qt::Checked, Qt::Checked, Qt::Checked}, Qt::Checked, true},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i)
            row(i)->setCheckState(CheckColumn, c.rows[i]);
        window().checkTimer();
        EXPECT_EQ(inspect().checkAllBox()->checkState(), c.box);
        EXPECT_EQ(ui()->ConvertePushButton->isEnabled(), c.convert);
        EXPECT_TRUE(ui()->DeleteButton->isEnabled() == c.convert);
        EXPECT_TRUE(ui()->DelFile->isEnabled());
        EXPECT_TRUE(ui()->frameBackPic->isHidden());
        if (!c.convert)
            EXPECT_EQ(ui()->lab_OutputFormat->text(), "");
    }

    // A click on the partly checked box checks every row, the next one unchecks them.
    row(1)->setCheckState(CheckColumn, Qt::Unchecked);
    window().checkTimer();
    inspect().checkAllBox()->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row(i)->checkState(CheckColumn), Qt::Checked) << i;
    inspect().checkAllBox()->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row(i)->checkState(CheckColumn), Qt::Unchecked) << i;
    window().menuSelectAll();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row(i)->checkState(CheckColumn), Qt::Checked) << i;
}

TEST_F(RunningWindow, UncheckedRowsArePassedInOneTickAndAJobsEndIsActedOnAtOnce)
{
    openFiles({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 3);
    row(0)->setCheckState(CheckColumn, Qt::Unchecked);
    row(1)->setCheckState(CheckColumn, Qt::Unchecked);

    window().on_ConvertePushButton_clicked();
    // One tick passes both unchecked rows and starts the checked one.
    window().slotTimer();
    EXPECT_EQ(inspect().jobCursor(), 3);
    EXPECT_TRUE(bar(2));
    EXPECT_FALSE(cell(0) || cell(1));
    EXPECT_NE(inspect().encoder().state(), QProcess::NotRunning);

    // When the encoder ends, the scheduler's next step is due at once, not a tick later.
    int dueInMs = -1;
    QObject watch;
    QObject::connect(&inspect().encoder(), &QProcess::finished, &watch,
                     [&] { dueInMs = inspect().jobTimer().remainingTime(); });
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(dueInMs, 0);
    EXPECT_EQ(word(2), "finished");
    EXPECT_EQ(row(0)->text(StatusColumn), "Ready");
    EXPECT_EQ(row(1)->text(StatusColumn), "Ready");
}

TEST_F(RunningWindow, RemoveDeleteKeyCleanAndDrags)
{
    openFiles({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 3);
    window().checkTimer();

    // The Delete key takes the current row only; the first row greys Convert until the poll.
    tree()->setCurrentItem(row(0));
    row(2)->setSelected(true);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    inspect().keyPress(&del);
    ASSERT_EQ(tree()->topLevelItemCount(), 2);
    EXPECT_TRUE(row(0)->text(NameColumn).startsWith("b"));
    EXPECT_FALSE(ui()->ConvertePushButton->isEnabled());
    window().checkTimer();
    EXPECT_TRUE(ui()->ConvertePushButton->isEnabled());
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    inspect().keyPress(&other);
    EXPECT_EQ(tree()->topLevelItemCount(), 2);

    tree()->setCurrentItem(row(1));
    ui()->DeleteButton->click();
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    EXPECT_TRUE(row(0)->text(NameColumn).startsWith("b"));
    EXPECT_TRUE(ui()->MovieWidget->isHidden());

    ui()->labelShowState->setText("x");
    ui()->DeleteAllButton->click();
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    EXPECT_EQ(ui()->labelShowState->text(), "");
    ui()->DeleteButton->click();  // nothing left to remove
    EXPECT_EQ(tree()->topLevelItemCount(), 0);

    QMimeData text;
    text.setText("plain");
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    inspect().dragEnter(&refused);
    EXPECT_FALSE(refused.isAccepted());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(clip("a.mp4"))});
    QDragEnterEvent accepted(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton,
                             Qt::NoModifier);
    accepted.setAccepted(false);
    inspect().dragEnter(&accepted);
    EXPECT_TRUE(accepted.isAccepted());
}

TEST_F(RunningWindow, ContextMenuEntriesFollowTheRowZoneAndTheConvertButton)
{
    openFiles({clip("a.mp4"), clip("b.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 2);
    window().checkTimer();
    const auto enabled = [&](int y) {
        std::unique_ptr<QMenu> menu(inspect().listContextMenu(QPoint(5, y)));
        QStringList texts;
        QList<bool> states;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            texts << action->text();
            states << action->isEnabled();
        }
        EXPECT_EQ(texts, QStringList({"&Add Files...", "&Del", "C&lean", "Selec&t All",
                                      "File In&formation"}));
        return states;
    };
    EXPECT_EQ(enabled(10), QList<bool>({true, true, true, true, true}));
    EXPECT_EQ(enabled(43), QList<bool>({true, true, true, true, true}));
    EXPECT_EQ(enabled(44), QList<bool>({true, false, false, false, false}));

    for (int i = 0; i < 2; ++i)
        row(i)->setCheckState(CheckColumn, Qt::Unchecked);
    window().checkTimer();
    EXPECT_EQ(enabled(10), QList<bool>({false, false, false, false, true}));
    EXPECT_EQ(enabled(44), QList<bool>({false, false, false, false, false}));
}

TEST_F(RunningWindow, SelectingARowShowsItsSettingsAndNextMovesOn)
{
    openFiles({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 3);
    chooseFormat(1, kMp4Format);
    const QString mp4Codec = ui()->Vcodec->currentText();

    tree()->setCurrentItem(row(0));
    EXPECT_EQ(ui()->ProfileDetails->currentIndex(), 0);
    EXPECT_EQ(ui()->PathLine->text(), m_out.path() + "/");
    EXPECT_EQ(ui()->labelFileName->text(), "a.mp4");
    EXPECT_TRUE(ui()->editVideo->isEnabled());

    tree()->setCurrentItem(row(1));
    EXPECT_EQ(ui()->ProfileDetails->currentIndex(), kMp4Format);
    EXPECT_EQ(ui()->Vcodec->currentText(), mp4Codec);
    EXPECT_EQ(ui()->labelFileName->text(), "b.mp4");

    // Next and Previous play the row they select; each playback ends as it starts.
    const auto endNextPlayback = [] { QTimer::singleShot(0, [] { g_playerStopRequested = 1; }); };
    tree()->setCurrentItem(row(0));
    endNextPlayback();
    window().on_NextButton_clicked();
    EXPECT_EQ(tree()->currentIndex().row(), 1);
    ASSERT_EQ(tree()->selectedItems().size(), 1);
    EXPECT_EQ(tree()->selectedItems().first(), row(1));
    EXPECT_EQ(ui()->labelFileName->text(), "b.mp4");
    endNextPlayback();
    window().on_PreviousButton_clicked();
    EXPECT_EQ(tree()->currentIndex().row(), 0);
    EXPECT_EQ(ui()->labelFileName->text(), "a.mp4");
    stopCurrentPlayer();
}

// A song whose cover sits in an MP4 file becomes a still picture as long as the song, as it
// does from an MP3: the cover is known by the file's streams, not by its name.
TEST_F(RunningWindow, ASongWithItsCoverInAnMp4ConvertsToAPictureAsLongAsTheSong)
{
    const QString song = clip("song with cover.mp4");
    ASSERT_EQ(testsupport::runCommand(
                  "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "sine=frequency=440:duration=6", "-f", "lavfi", "-i",
                             "testsrc=size=300x300:duration=1", "-map", "0", "-map", "1",
                             "-frames:v", "1", "-c:v", "mjpeg", "-disposition:v", "attached_pic",
                             "-c:a", "aac", song}),
              0);
    // The source is what the name says: an MP4 whose only picture is its cover.
    const QJsonObject source = ffprobe(song);
    ASSERT_TRUE(source["format"].toObject()["format_name"].toString().split(',').contains("mp4"));
    ASSERT_EQ(videoStream(source)["disposition"].toObject()["attached_pic"].toInt(), 1);
    const double songSeconds = testsupport::streamSeconds(song, "a:0");
    ASSERT_NEAR(songSeconds, 6.0, 0.15);

    openFiles({song});
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    row(0)->setCheckState(CheckColumn, Qt::Checked);
    window().on_ConvertePushButton_clicked();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(word(0), "finished");
    const QString output = args(0).last();
    ASSERT_TRUE(QFileInfo::exists(output)) << output.toStdString();
    EXPECT_NEAR(testsupport::streamSeconds(output, "a:0"), songSeconds, 0.15);
    // A still picture for the whole song, not the cover's one frame.
    EXPECT_NEAR(testsupport::streamSeconds(output, "v:0"), songSeconds, 0.25);
}

// Adding files to the real main window: the open command (through its seam) and drops,
// probed by the staged encoder on clips generated here.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/product.h"
#include "app/settings.h"
#include "conversion/fileitem.h"
#include "conversion/openfilesdialog.h"
#include "mainwindow/windowaccess.h"
#include "mainwindow/sharedwindow.h"
#include "profiles/jobrow.h"
#include "support/testsupport.h"
#include "ui_errfiledialog.h"
#include "ui_mainwindow.h"
#include "ui_openprogress.h"
#include "ui_videoinfo.h"

using namespace FileItemRoles;

namespace {

MainWindow& theWindow()
{
    return sharedwindow::window();
}

// What the add-result dialog said when it came up.
struct AddResult
{
    bool shown = false;
    QString added, failed;
    QStringList files;
};

// Answers the next add-result dialog with OK and keeps what it showed.
std::shared_ptr<AddResult> expectAddResult(int timeoutMs = 10000)
{
    auto result = std::make_shared<AddResult>();
    testsupport::onNextModal([result](QWidget* modal) {
        auto* dialog = qobject_cast<errFiledialog*>(modal);
        if (!dialog)
            return;
        result->shown = true;
        result->added = dialog->form()->successLabel->text();
        result->failed = dialog->form()->errorLabel->text();
        const QTextDocument* view = dialog->form()->errortextBrowser->document();
        for (QTextBlock block = view->begin(); block.isValid(); block = block.next())
            result->files << block.text();
        dialog->form()->pushButtonOK->click();
    }, timeoutMs);
    return result;
}

QJsonObject ffprobe(const QString& file)
{
    QString out;
    testsupport::runCommand("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of",
                                        "json", file}, &out);
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// Overall and per-stream bit rates in kbit/s, as the banner prints them.
QString overallKbps(const QString& file)
{
    return QString::number(ffprobe(file)["format"].toObject()["bit_rate"].toString().toLongLong()
                           / 1000);
}

QString streamKbps(const QString& file, int stream)
{
    const QJsonObject s = ffprobe(file)["streams"].toArray()[stream].toObject();
    return QString::number(s["bit_rate"].toString().toLongLong() / 1000);
}

QString megabytes(const QString& file)
{
    return QString::number(QFileInfo(file).size() / 1048576.0, 'f', 3);
}

class AddingWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_clips = new QTemporaryDir;
        using testsupport::Clip;
        ASSERT_TRUE(testsupport::makeClip(Clip::VideoWithAudio, clip("clip.mp4")));
        ASSERT_TRUE(testsupport::makeClip(Clip::Wide16x9, clip("wide.mp4")));
        ASSERT_TRUE(testsupport::makeClip(Clip::Mp3, clip("tone.mp3")));
        ASSERT_TRUE(testsupport::makeClip(Clip::Wav, clip("tone.wav")));
        ASSERT_TRUE(testsupport::makeClip(Clip::TextAsMp4, clip("fake.mp4")));
        ASSERT_TRUE(testsupport::makeClip(Clip::TextAsMp4, clip("notes.txt")));
        ASSERT_EQ(testsupport::runCommand("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                     "testsrc=size=176x144:rate=15:duration=1",
                                                     "-c:v", "mpeg4", clip("silent.avi")}),
                  0);
    }
    static void TearDownTestSuite() { delete s_clips; }
    static QString clip(const QString& name) { return s_clips->filePath(name); }

    void SetUp() override
    {
        window().show();
        tree()->clear();
        ui()->PathLine->setText(m_out.path());
        OpenFilesDialog::setChooser({});
        inspect().setProcessMode(0);
        testsupport::spin(20);
    }
    void TearDown() override { OpenFilesDialog::setChooser({}); }

    MainWindow& window() { return theWindow(); }
    Ui::MainWindow* ui() { return theWindow().form(); }
    MainWindowInspector inspect() { return MainWindowInspector{theWindow()}; }
    QTreeWidget* tree() { return ui()->treeWidget; }
    QTreeWidgetItem* row(int i) { return tree()->topLevelItem(i); }

    void openFiles(const QStringList& paths)
    {
        OpenFilesDialog::setChooser([this, paths](QWidget*, const QString& startFolder) {
            m_startFolder = startFolder;
            return paths;
        });
        window().on_actionOpen_triggered();
        OpenFilesDialog::setChooser({});
    }
    void dropUrls(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        inspect().drop(&event);
    }
    void dropFiles(const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        dropUrls(urls);
    }
    QString savedOpenFolder()
    {
        return testsupport::iniValue(sharedwindow::stage().filePath(product::kSettingsFile),
                                     AppSettings::kOpenFolder)
            .toString();
    }
    QString log() { return ui()->textEdit->toPlainText(); }
    QStringList columns(int i)
    {
        QStringList texts;
        for (int column = 0; column <= OutputFileColumn; ++column)
            texts << row(i)->text(column);
        return texts;
    }
    QStringList facts(int i)
    {
        QStringList values;
        for (int role = InputFormatRole; role <= DurationTenthsRole; ++role)
            values << row(i)->data(OriginalColumn, role).toString();
        return values;
    }
    QList<int> selectedRows()
    {
        QList<int> rows;
        for (QTreeWidgetItem* item : tree()->selectedItems())
            rows << tree()->indexOfTopLevelItem(item);
        return rows;
    }

    static QTemporaryDir* s_clips;
    QTemporaryDir m_out;
    QString m_startFolder;  // where the last open dialog began
};

QTemporaryDir* AddingWindow::s_clips = nullptr;

TEST_F(AddingWindow, OpenedAndDroppedFilesBecomeRowsWithTheirFacts)
{
    // The first format is AVI with its profile's defaults.
    ASSERT_EQ(inspect().probeInfo().outputFormat, "AVI");
    const QStringList combos = {ui()->VSize->currentText(), ui()->Vcodec->currentText(),
                                ui()->Acodec->currentText(), ui()->VframeRate->currentText(),
                                ui()->VBitrate->currentText(), ui()->ABitrate->currentText()};
    ASSERT_EQ(combos, QStringList({"640x480", "MPEG-4", "mp3", "25fps", "1500K", "128K"}));
    const QString logBefore = log();

    auto opened = expectAddResult();
    openFiles({clip("clip.mp4"), clip("tone.mp3"), clip("fake.mp4")});
    EXPECT_TRUE(opened->shown);
    EXPECT_EQ(opened->added, "Total 2 file(s) be added in filelist.");
    EXPECT_EQ(opened->failed, "The following 1 file(s) can't be added in filelist.");
    EXPECT_EQ(opened->files, QStringList({clip("fake.mp4")}));
    EXPECT_EQ(savedOpenFolder(), QDir::toNativeSeparators(s_clips->path()));
    EXPECT_EQ(inspect().lastOpenFolder(), QDir::toNativeSeparators(s_clips->path()));

    auto dropped = expectAddResult();
    dropFiles({clip("tone.wav"), clip("wide.mp4"), clip("notes.txt")});
    EXPECT_TRUE(dropped->shown);
    EXPECT_EQ(dropped->added, "Total 2 file(s) be added in filelist.");
    EXPECT_EQ(dropped->files, QStringList({clip("notes.txt")}));
    EXPECT_TRUE(inspect().failedFiles().isEmpty());

    ASSERT_EQ(tree()->topLevelItemCount(), 4);
    // 2 s at 1500 + 128 kbit/s is 0.397 MB; the column cuts it.
    EXPECT_EQ(columns(0), QStringList({"", "clip.mp4", "Ready", "00:00:02", "00:00:02", "0.3MB",
                                       "clip.avi"}));
    EXPECT_EQ(columns(1), QStringList({"", "tone.mp3", "Ready", "00:00:02", "00:00:02", "0.3MB",
                                       "tone.avi"}));
    // Its name was taken by the MP3's row: the row count goes in.
    EXPECT_EQ(columns(2), QStringList({"", "tone.wav", "Ready", "00:00:02", "00:00:02", "0.3MB",
                                       "tone2.avi"}));
    EXPECT_EQ(columns(3), QStringList({"", "wide.mp4", "Ready", "00:00:02", "00:00:02", "0.3MB",
                                       "wide.avi"}));

    const QString outputs = "AVI|640x480|MPEG-4|mp3|25|1500|0.397|2";
    auto expected = [&](const QString& source, const QString& file, const QString& audioKbps,
                        const QString& aspect) {
        return (source.arg(overallKbps(file), megabytes(file)) + "|" + outputs + "|" + audioKbps
                + "|128|" + aspect + "|2")
            .split('|');
    };
    EXPECT_EQ(facts(0), expected("mp4|320x240|h264|aac|25|%1|%2", clip("clip.mp4"),
                                 streamKbps(clip("clip.mp4"), 1), "1.333"));
    EXPECT_EQ(facts(1), expected("mp3|||mp3||%1|%2", clip("tone.mp3"),
                                 streamKbps(clip("tone.mp3"), 0), ""));
    EXPECT_EQ(facts(2), expected("wav|||pcm_s16le||%1|%2", clip("tone.wav"),
                                 streamKbps(clip("tone.wav"), 0), ""));
    EXPECT_EQ(facts(3), expected("mp4|640x360|h264|aac|30|%1|%2", clip("wide.mp4"),
                                 streamKbps(clip("wide.mp4"), 1), "1.778"));

    for (int i = 0; i < 4; ++i) {
        const QStringList args = JobRow::encoderArgs(*row(i));
        ASSERT_FALSE(args.isEmpty());
        EXPECT_EQ(args.value(args.indexOf("-i") + 1), clip(row(i)->text(NameColumn)));
        EXPECT_EQ(args.last(), m_out.path() + "/" + row(i)->text(OutputFileColumn));
        EXPECT_EQ(row(i)->checkState(CheckColumn), Qt::Checked);
        EXPECT_EQ(row(i)->flags(),
                  Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        EXPECT_EQ(tree()->visualItemRect(row(i)).height(), 22);
    }

    // The excluded file never reached the encoder; the one it rejected did.
    const QString added = log().mid(logBefore.size());
    EXPECT_FALSE(added.contains("notes.txt"));
    EXPECT_TRUE(added.contains("fake.mp4"));
    EXPECT_TRUE(added.contains("Duration:"));

    // The last row alone is selected and current; the batch leaves no input behind.
    EXPECT_EQ(selectedRows(), QList<int>({3}));
    EXPECT_EQ(tree()->currentIndex().row(), 3);
    EXPECT_TRUE(inspect().probeInfo().fileName.isEmpty());
    EXPECT_TRUE(inspect().probeInfo().inputFormat.isEmpty());
    EXPECT_FALSE(inspect().addProgress().isVisible());
    EXPECT_TRUE(inspect().checkTimerActive());
    EXPECT_TRUE(ui()->ConvertePushButton->isEnabled());
    EXPECT_EQ(inspect().processMode(), 1);
}

// A raw camera stream has no length the encoder can tell ("Duration: N/A, start: ...");
// its row says so in the length columns' form, and the next file's row reads its own.
TEST_F(AddingWindow, ARawStreamShowsItsUnknownLengthAsUnknown)
{
    const QString raw = clip("camera.h264");
    ASSERT_EQ(testsupport::runCommand("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                 "testsrc=size=176x144:rate=15:duration=2",
                                                 "-c:v", "libx264", "-f", "h264", raw}),
              0);
    openFiles({raw, clip("clip.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 2);
    EXPECT_EQ(columns(0).mid(NameColumn, 4).join('|').toStdString(),
              "camera.h264|Ready|--:--:--|--:--:--");
    EXPECT_EQ(row(0)->data(OriginalColumn, DurationSecondsRole).toString(), "0");
    EXPECT_EQ(row(0)->data(OriginalColumn, DurationTenthsRole).toString(), "0");
    EXPECT_EQ(columns(1).mid(NameColumn, 4).join('|').toStdString(),
              "clip.mp4|Ready|00:00:02|00:00:02");
}

// Two camera clips of 10 s joined end to end, as cat joins them, are one movie of 20 s: the
// row's length, which the editor's limits and the size estimate take too, is their sum.
TEST_F(AddingWindow, ClipsJoinedEndToEndReadAsTheirSum)
{
    const QString joined = clip("joined.MTS");
    QFile out(joined);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    for (const char* colour : {"red", "blue"}) {
        const QString part = clip(QString("part-%1.MTS").arg(colour));
        ASSERT_EQ(testsupport::runCommand("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                     QString("color=c=%1:size=160x120:rate=25:duration=10").arg(colour),
                                                     "-f", "lavfi", "-i", "sine=duration=10", "-c:v", "mpeg2video",
                                                     "-c:a", "mp2", "-f", "mpegts", part}),
                  0);
        QFile in(part);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        out.write(in.readAll());
    }
    out.close();
    openFiles({joined});
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    EXPECT_EQ(columns(0).mid(NameColumn, 4).join('|').toStdString(), "joined.MTS|Ready|00:00:20|00:00:20");
    EXPECT_EQ(row(0)->data(OriginalColumn, DurationSecondsRole).toString(), "20");
}

TEST_F(AddingWindow, ProgressCountsTheFilesThatCanStillBecomeRows)
{
    struct Step
    {
        int value, maximum;
        QString label;
        bool operator==(const Step& o) const
        {
            return value == o.value && maximum == o.maximum && label == o.label;
        }
    };
    QList<Step> steps;
    QTimer sampler;
    const Ui::openProgress* progress = inspect().addProgress().form();
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!inspect().addProgress().isVisible())
            return;
        const QProgressBar* bar = progress->progressBarFileNum;
        const Step now{bar->value(), bar->maximum(), progress->labelFileNum->text()};
        if (steps.isEmpty() || !(steps.last() == now))
            steps << now;
    });
    sampler.start(0);
    auto result = expectAddResult();
    openFiles({clip("notes.txt"), clip("clip.mp4"), clip("tone.mp3")});
    sampler.stop();
    EXPECT_TRUE(result->shown);
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps[0], (Step{1, 3, "Add file: notes.txt"}));
    EXPECT_EQ(steps[1], (Step{1, 2, "Add file: clip.mp4"}));
    EXPECT_EQ(steps[2], (Step{2, 2, "Add file: tone.mp3"}));
    EXPECT_FALSE(inspect().addProgress().isVisible());
}

TEST_F(AddingWindow, EveryFileRejectedLeavesNoRowButStoresTheFolder)
{
    AppSettings().setOpenFolder("/nowhere");
    auto result = expectAddResult();
    openFiles({clip("notes.txt")});
    EXPECT_TRUE(result->shown);
    EXPECT_EQ(result->added, "Total 0 file(s) be added in filelist.");
    EXPECT_EQ(result->files, QStringList({clip("notes.txt")}));
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(tree()->selectedItems().isEmpty());
    EXPECT_EQ(savedOpenFolder(), QDir::toNativeSeparators(s_clips->path()));

    // A batch without rejections shows no result at all; the dialog opened where the
    // last choice was made.
    auto none = expectAddResult(500);
    openFiles({clip("tone.mp3")});
    EXPECT_EQ(m_startFolder, QDir::toNativeSeparators(s_clips->path()));
    testsupport::spin(600);
    EXPECT_FALSE(none->shown);
    EXPECT_EQ(tree()->topLevelItemCount(), 1);
}

TEST_F(AddingWindow, OutputsNeverLandOnAListedInputOrOutput)
{
    QTemporaryDir in, other;
    for (const QString& copy : {in.filePath("a.mp4"), in.filePath("a.mkv"), in.filePath("c.avi"),
                                other.filePath("c.mkv")})
        ASSERT_TRUE(QFile::copy(clip("clip.mp4"), copy));

    openFiles({in.filePath("a.mp4"), in.filePath("a.mkv")});
    ASSERT_EQ(tree()->topLevelItemCount(), 2);
    EXPECT_EQ(row(0)->text(OutputFileColumn), "a.avi");
    EXPECT_EQ(row(1)->text(OutputFileColumn), "a1.avi");

    // Its own name: numbered with the row count.
    openFiles({in.filePath("c.avi")});
    EXPECT_EQ(row(2)->text(OutputFileColumn), "c2.avi");

    // With the output folder on the inputs, c.avi would overwrite the listed input.
    ui()->PathLine->setText(in.path());
    openFiles({other.filePath("c.mkv")});
    ASSERT_EQ(tree()->topLevelItemCount(), 4);
    EXPECT_EQ(row(3)->text(OutputFileColumn), "c3.avi");
    EXPECT_EQ(JobRow::encoderArgs(*row(3)).last(), in.filePath("c3.avi"));
}

TEST_F(AddingWindow, PathsWithQuotesOrLineBreaksAreRejected)
{
    QTemporaryDir in;
    const QString quoted = in.filePath("say \"hi\".mp4");
    const QString broken = in.filePath("two\nlines.mp4");
    ASSERT_TRUE(QFile::copy(clip("clip.mp4"), quoted));
    ASSERT_TRUE(QFile::copy(clip("clip.mp4"), broken));
    const QString logBefore = log();

    auto result = expectAddResult();
    openFiles({quoted, clip("clip.mp4"), broken});
    EXPECT_EQ(result->added, "Total 1 file(s) be added in filelist.");
    EXPECT_EQ(result->failed, "The following 2 file(s) can't be added in filelist.");
    EXPECT_EQ(result->files, QStringList({quoted, in.filePath("two?lines.mp4")}));
    EXPECT_EQ(tree()->topLevelItemCount(), 1);
    EXPECT_FALSE(log().mid(logBefore.size()).contains("lines.mp4"));
}

TEST_F(AddingWindow, NothingIsAddedWhileAConversionRuns)
{
    inspect().setProcessMode(2);
    ASSERT_TRUE(inspect().isConverting());
    const QString folder = savedOpenFolder();
    bool asked = false;
    OpenFilesDialog::setChooser([&](QWidget*, const QString&) {
        asked = true;
        return QStringList{clip("clip.mp4")};
    });
    window().on_actionOpen_triggered();
    window().on_AddFile_clicked();
    ui()->actionOpen->trigger();
    dropFiles({clip("clip.mp4")});
    EXPECT_FALSE(asked);
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    EXPECT_EQ(inspect().processMode(), 2);
    EXPECT_EQ(savedOpenFolder(), folder);
    EXPECT_FALSE(inspect().addProgress().isVisible());
    inspect().setProcessMode(0);
}

TEST_F(AddingWindow, DropSkipsWhatIsNotALocalFileAndRemembersNoFolder)
{
    AppSettings().setOpenFolder("/nowhere");
    dropUrls({QUrl("https://example.com/movie.mp4"), QUrl::fromLocalFile(clip("tone.mp3")),
              QUrl("ftp://example.com/b.mp4"), QUrl::fromLocalFile(clip("clip.mp4"))});
    ASSERT_EQ(tree()->topLevelItemCount(), 2);
    EXPECT_EQ(row(0)->text(NameColumn), "tone.mp3");
    EXPECT_EQ(row(1)->text(NameColumn), "clip.mp4");
    EXPECT_EQ(selectedRows(), QList<int>({1}));
    EXPECT_TRUE(inspect().probeInfo().fileName.isEmpty());
    EXPECT_FALSE(inspect().addProgress().isVisible());
    EXPECT_EQ(savedOpenFolder(), "/nowhere");

    // A drop of nothing local changes nothing.
    dropUrls({QUrl("https://example.com/movie.mp4")});
    EXPECT_EQ(tree()->topLevelItemCount(), 2);
}

TEST_F(AddingWindow, FileInformationShowsTheCurrentRow)
{
    openFiles({clip("clip.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    const QStringList list = inspect().currentFileInfoList();
    ASSERT_EQ(list.size(), 17);
    EXPECT_EQ(list.mid(0, 5), QStringList({"mp4", "320x240", "h264", "aac", "25"}));

    QStringList shown;
    auto done = testsupport::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<videoInfo*>(modal);
        if (!dialog)
            return;
        const Ui::videoInfo* f = dialog->form();
        shown = {f->labelInputFileFormat->text(),  f->labelInputFileResolution->text(),
                 f->labelInputVideoCodec->text(),  f->labelInputAudioCodec->text(),
                 f->labelInputVideoFrame->text(),  f->labelOutputFileFormat->text(),
                 f->labelOutputFileResolution->text(), f->labelOutputVideoCodec->text(),
                 f->labelOutputAudioCodec->text(), f->labelOutputVideoFrame->text(),
                 f->labelOutputFileSize->text()};
        f->closePushButton->click();
    });
    window().fileInfo();
    EXPECT_TRUE(*done);
    EXPECT_EQ(shown, QStringList({"mp4", "320x240", "h264", "aac", "25fps", "AVI", "640x480",
                                  "MPEG-4", "mp3", "25fps", "0.39MB"}));

    // Without a current row there is nothing to show.
    tree()->setCurrentItem(nullptr);
    auto unexpected = testsupport::onNextModal([](QWidget* modal) { modal->close(); }, 300);
    window().fileInfo();
    testsupport::spin(400);
    EXPECT_FALSE(*unexpected);
}

TEST_F(AddingWindow, ProbeVerdictComesFromTheEncodersWholeOutput)
{
    inspect().probeFile(clip("notes.txt"));
    EXPECT_FALSE(inspect().hasVideo());
    EXPECT_FALSE(inspect().hasAudio());
    EXPECT_EQ(inspect().probeInfo().inputFormat, "txt");

    inspect().probeFile(clip("silent.avi"));
    EXPECT_TRUE(inspect().hasVideo());
    EXPECT_FALSE(inspect().hasAudio());  // kept from the probe before
    EXPECT_EQ(inspect().probeInfo().sourceSize, "176x144");
    EXPECT_EQ(inspect().probeInfo().outputFileName, "silent0.avi");

    // An encoder that cannot run proves nothing: the file is not taken on old facts.
    inspect().probeFile(clip("clip.mp4"));
    ASSERT_TRUE(inspect().hasVideo() && inspect().hasAudio());
    const QString encoder = sharedwindow::stage().filePath(product::kEncoderProgram);
    ASSERT_TRUE(QFile::rename(encoder, encoder + ".away"));
    inspect().probeFile(clip("clip.mp4"));
    QFile::rename(encoder + ".away", encoder);
    EXPECT_FALSE(inspect().hasVideo());
    EXPECT_FALSE(inspect().hasAudio());
}

TEST_F(AddingWindow, ControlGroupsAndListHelpers)
{
    openFiles({clip("clip.mp4"), clip("tone.mp3")});
    ASSERT_EQ(tree()->topLevelItemCount(), 2);
    EXPECT_EQ(inspect().checkedTotalSeconds(), 4);
    EXPECT_EQ(inspect().lastCheckedRow(), 1);
    row(1)->setCheckState(CheckColumn, Qt::Unchecked);
    EXPECT_EQ(inspect().checkedTotalSeconds(), 2);
    EXPECT_EQ(inspect().lastCheckedRow(), 0);

    QWidget* const editGroup[] = {
        ui()->editVideo, ui()->editVideo_Trim, ui()->editVideo_Effect, ui()->AddFile,
        ui()->treeWidget, ui()->widgetSetting, ui()->ConvertePushButton, ui()->PauseContinue,
        ui()->MoveDownButton, ui()->MoveUpButton, ui()->DeleteAllButton, ui()->DeleteButton,
        ui()->label_13, ui()->PathLine, ui()->PlayButton, ui()->horizontalSlider,
        ui()->volumeHSlider, ui()->unMuteButton, ui()->MuteButton, ui()->NextButton,
        ui()->PreviousButton};
    ui()->ProfileDevice->setEnabled(true);
    inspect().setEditControlsEnabled(false);
    for (QWidget* w : editGroup)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The combos inside the panel keep their own switch.
    EXPECT_FALSE(ui()->ProfileDevice->testAttribute(Qt::WA_ForceDisabled));
    inspect().setEditControlsEnabled(true);
    for (QWidget* w : editGroup)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    auto prevNext = [&] {
        return std::make_pair(ui()->PreviousButton->isEnabled(), ui()->NextButton->isEnabled());
    };
    tree()->setCurrentItem(row(1));
    inspect().updatePrevNextButtons();
    EXPECT_EQ(prevNext(), std::make_pair(true, false));
    ui()->NextButton->setEnabled(true);
    tree()->setCurrentItem(row(0));
    inspect().updatePrevNextButtons();
    EXPECT_EQ(prevNext(), std::make_pair(false, true));
    ui()->PreviousButton->setEnabled(true);
    tree()->setCurrentItem(nullptr);
    inspect().updatePrevNextButtons();
    EXPECT_EQ(prevNext(), std::make_pair(true, true));
    delete row(1);
    tree()->setCurrentItem(row(0));
    inspect().updatePrevNextButtons();
    EXPECT_EQ(prevNext(), std::make_pair(false, false));
}

TEST_F(AddingWindow, RowsAreNeverEdited)
{
    openFiles({clip("clip.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    tree()->setFocus();
    const QRect cell = tree()->visualItemRect(row(0));
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(tree(), Qt::Key_A);
    QTest::keyClick(tree(), Qt::Key_F2);
    testsupport::spin(50);
    EXPECT_TRUE(tree()->viewport()->findChildren<QLineEdit*>().isEmpty());
    EXPECT_EQ(row(0)->text(NameColumn), "clip.mp4");
}

}  // namespace

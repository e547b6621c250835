// Under an output name there is either the finished file of a job or nothing, and a file
// the user has is never replaced: jobs of the real window with the staged encoder, ended
// by Stop, by closing the window while paused, by a refused write, by a killed encoder and
// by damaged input, and jobs that finish beside files, folders and earlier outputs of the
// same name. Inputs are never touched.
#include <QComboBox>
#include <QCryptographicHash>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/resource.h>

#include "app/product.h"
#include "app/settings.h"
#include "conversion/fileitem.h"
#include "conversion/openfilesdialog.h"
#include "conversion/runrules.h"
#include "dialogs/preferencedialog.h"
#include "mainwindow/sharedwindow.h"
#include "mainwindow/windowaccess.h"
#include "platform/encoderprocess.h"
#include "platform/jobverdict.h"
#include "platform/partialoutput.h"
#include "profiles/jobrow.h"
#include "profiles/outputname.h"
#include "support/rowword.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"
#include "ui_preferencedialog.h"

using namespace FileItemRoles;

namespace {

constexpr int kMp4Format = 2;
constexpr int kRunTimeoutMs = 180000;

QByteArray digest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
               : QByteArray();
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Damage as a disk or a transfer leaves it: bytes overwritten in place, or the end cut off.
bool overwriteAt(const QString& path, int percent, int bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.seek(file.size() * percent / 100) && file.write(QByteArray(bytes, 'Z')) == bytes;
}

bool cutTo(const QString& path, int percent)
{
    QFile file(path);
    return file.resize(file.size() * percent / 100);
}

QString videoCodecOf(const QString& path)
{
    QString codec;
    testsupport::runCommand("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "stream=codec_name", "-of", "csv=p=0", path},
                            &codec);
    return codec.trimmed();
}

// Output files of the window's encoder (it inherits this limit) stop growing at this size,
// as on a full disk.
struct WriteLimit
{
    rlimit old {};
    explicit WriteLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~WriteLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

// Closes the next message box and reports its title and text; a box that never comes
// leaves the flag false.
std::shared_ptr<bool> closeNextMessageBox(QString* said)
{
    auto done = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            *said = box->windowTitle() + ": " + box->text();
            *done = true;
            box->button(QMessageBox::Ok)->click();
        } else if (clock->elapsed() < 60000) {
            return;
        }
        timer->stop();
        timer->deleteLater();
    });
    timer->start(20);
    return done;
}

// A folder whose name holds a line that reads as the encoder's report of another name.
QString folderNamedLikeAReport(const QString& parent, const QString& other)
{
    const QString folder = parent + "/out\n" + jobverdict::kWrittenAsPrefix + other;
    return QDir().mkpath(folder) ? folder : QString();
}

class OutputSafety : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        s_clips = new QTemporaryDir;
        ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, clip("short.mp4"), 2));
        ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, clip("long.mp4"), 20));
    }
    static void TearDownTestSuite() { delete s_clips; }
    static QString clip(const QString& name) { return s_clips->filePath(name); }

    void SetUp() override
    {
        window().show();
        if (inspect().isConverting())
            ui()->StopConvertePushButton->click();
        window().clean();
        ui()->PathLine->setText(m_out.path());
        platform::setFreeSpaceQuery([](const QString&) { return qint64(1) << 40; });
        m_inputDigests = {digest(clip("short.mp4")), digest(clip("long.mp4"))};
    }
    void TearDown() override
    {
        if (inspect().isConverting())
            ui()->StopConvertePushButton->click();
        platform::setFreeSpaceQuery({});
        EXPECT_EQ(QList<QByteArray>({digest(clip("short.mp4")), digest(clip("long.mp4"))}),
                  m_inputDigests)
            << "an input was touched";
    }

    MainWindow& window() { return sharedwindow::window(); }
    Ui::MainWindow* ui() { return window().form(); }
    MainWindowInspector inspect() { return MainWindowInspector{window()}; }
    QTreeWidgetItem* row() { return ui()->treeWidget->topLevelItem(0); }
    testsupport::RowWord word() { return testsupport::rowWord(row(), ui()->textEdit->toPlainText()); }
    QString output() { return JobRow::encoderArgs(*row()).last(); }
    // Partial files in the output folder the window shows.
    QStringList partials()
    {
        return QDir(ui()->PathLine->text())
            .entryList({QString("*") + partialoutput::kSuffix}, QDir::Files | QDir::Hidden);
    }

    bool addOne(const QString& file)
    {
        OpenFilesDialog::setChooser([file](QWidget*, const QString&) { return QStringList{file}; });
        window().on_actionOpen_triggered();
        OpenFilesDialog::setChooser({});
        return ui()->treeWidget->topLevelItemCount() == 1;
    }
    // The long clip upscaled to H.264 1080p runs long enough to be stopped at leisure.
    bool startLongJob()
    {
        if (!addOne(clip("long.mp4")))
            return false;
        ui()->treeWidget->setCurrentItem(row());
        ui()->ProfileDetails->setCurrentIndex(kMp4Format);
        window().on_ProfileDetails_activated(kMp4Format);
        ui()->Vcodec->setCurrentIndex(1);
        window().on_Vcodec_activated(1);
        const int size = ui()->VSize->findText("1920x1080");
        ui()->VSize->setCurrentIndex(size);
        window().on_VSize_activated(size);
        window().on_ConvertePushButton_clicked();
        return testsupport::spinUntil([&] {
            return !ui()->labelShowState->text().isEmpty() && partials().size() == 1;
        }, 60000);
    }
    bool waitForRunEnd()
    {
        return testsupport::spinUntil([&] {
            return !inspect().isConverting() && inspect().encoder().state() == QProcess::NotRunning;
        }, kRunTimeoutMs);
    }

    static QTemporaryDir* s_clips;
    QTemporaryDir m_out;
    QList<QByteArray> m_inputDigests;
};

QTemporaryDir* OutputSafety::s_clips = nullptr;

}  // namespace

TEST_F(OutputSafety, AJobEndedEarlyLeavesNothingUnderItsOutputName)
{
    struct Ending
    {
        const char* name;
        const char* word;  // the row's status word afterwards
        std::function<void(OutputSafety&)> end;
    };
    const Ending endings[] = {
        {"stop", "stopped", [](OutputSafety& t) { t.ui()->StopConvertePushButton->click(); }},
        {"close while paused", "stopped",
         [](OutputSafety& t) {
             t.ui()->PausePushButton->click();
             const qint64 group = t.inspect().encoder().processId();
             EXPECT_TRUE(testsupport::spinUntil(
                 [&] { return testsupport::allStopped(testsupport::processGroupMembers(group)); }, 10000));
             t.window().close();
         }},
        {"killed encoder", "error",
         [](OutputSafety& t) { ::kill(pid_t(t.inspect().encoder().processId()), SIGKILL); }},
    };
    for (const Ending& e : endings) {
        SetUp();
        ASSERT_TRUE(startLongJob()) << e.name;
        const QString out = output();
        EXPECT_FALSE(QFileInfo::exists(out)) << e.name << ": a running job shows under its name";
        e.end(*this);
        ASSERT_TRUE(waitForRunEnd()) << e.name;
        EXPECT_EQ(word(), e.word) << e.name;
        // A stopped job is no failure and needs no reason; a killed one does.
        EXPECT_EQ(row()->data(StatusColumn, Qt::ToolTipRole).toString(),
                  QString(e.word) == "error" ? "long.mp4: the encoder ended unexpectedly" : "")
            << e.name;
        EXPECT_FALSE(QFileInfo::exists(out)) << e.name;
        EXPECT_TRUE(partials().isEmpty()) << e.name << ": " << partials().join(' ').toStdString();
    }
}

TEST_F(OutputSafety, AFailedWriteLeavesNothingAndAFinishedJobShowsUnderItsName)
{
    ASSERT_TRUE(addOne(clip("short.mp4")));
    {
        WriteLimit limit(32 * 1024);
        window().on_ConvertePushButton_clicked();
        ASSERT_TRUE(waitForRunEnd());
    }
    EXPECT_EQ(word(), "error");
    EXPECT_EQ(row()->data(StatusColumn, Qt::ToolTipRole).toString(),
              "short.mp4: the output file grew too large for its disk (File too large)");
    EXPECT_FALSE(QFileInfo::exists(output()));
    EXPECT_TRUE(partials().isEmpty()) << partials().join(' ').toStdString();

    row()->setCheckState(CheckColumn, Qt::Checked);
    window().on_ConvertePushButton_clicked();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(word(), "finished");
    EXPECT_EQ(videoCodecOf(output()), "mpeg4");
    EXPECT_TRUE(partials().isEmpty());
}

// A file that appears under a row's name after adding is the user's too: the job takes the
// next free name, whether it finishes or fails, with "-y" in its list or without.
TEST_F(OutputSafety, AFileThatAppearedAfterAddingIsNeverReplaced)
{
    struct Case
    {
        const char* name;
        bool withY;
        bool writeFails;
        const char* word;
    };
    const Case cases[] = {
        {"finished", true, false, "finished"},
        {"write failed", true, true, "error"},
        {"without -y", false, false, "finished"},
    };
    const QByteArray older = "an older file of this name";
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(addOne(clip("short.mp4"))) << c.name;
        const QString shown = output();
        ASSERT_TRUE(writeFile(shown, older)) << c.name;
        if (!c.withY) {
            QStringList args = JobRow::encoderArgs(*row());
            args.removeAll("-y");
            row()->setData(NameColumn, EncoderArgsRole, args);
        }
        {
            std::unique_ptr<WriteLimit> limit(c.writeFails ? new WriteLimit(32 * 1024) : nullptr);
            window().on_ConvertePushButton_clicked();
            ASSERT_TRUE(waitForRunEnd()) << c.name;
        }
        EXPECT_EQ(word(), c.word) << c.name;
        EXPECT_EQ(contentOf(shown), older) << c.name;
        EXPECT_NE(output(), shown) << c.name;
        EXPECT_EQ(row()->text(OutputFileColumn), QFileInfo(output()).fileName()) << c.name;
        if (c.writeFails)
            EXPECT_FALSE(QFileInfo::exists(output())) << c.name;
        else
            EXPECT_EQ(videoCodecOf(output()), "mpeg4") << c.name;
        EXPECT_TRUE(partials().isEmpty()) << c.name;
    }
}

// The destination is the sources' folder, where the user keeps a notes.avi of their own.
TEST_F(OutputSafety, FilesTheUserHasAreNeverReplaced)
{
    const QString notes = m_out.filePath("notes.mp4");
    ASSERT_TRUE(QFile::copy(clip("short.mp4"), notes));
    const QByteArray users = "the user's own notes.avi";
    ASSERT_TRUE(writeFile(m_out.filePath("notes.avi"), users));

    ASSERT_TRUE(addOne(notes));
    EXPECT_EQ(row()->text(OutputFileColumn), "notes0.avi") << "a free name shows at adding";
    // Between adding and running a file takes that name and a folder the next one.
    ASSERT_TRUE(writeFile(m_out.filePath("notes0.avi"), "appeared"));
    ASSERT_TRUE(QDir(m_out.path()).mkdir("notes01.avi"));
    window().on_ConvertePushButton_clicked();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(word(), "finished");
    const QString first = m_out.filePath("notes02.avi");
    EXPECT_EQ(output(), first);
    EXPECT_EQ(row()->text(OutputFileColumn), "notes02.avi");
    EXPECT_EQ(videoCodecOf(first), "mpeg4");

    // The same row once more: the first output stays as it is.
    const QByteArray firstDigest = digest(first);
    row()->setCheckState(CheckColumn, Qt::Checked);
    window().on_ConvertePushButton_clicked();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(word(), "finished");
    EXPECT_NE(output(), first);
    EXPECT_EQ(videoCodecOf(output()), "mpeg4");
    EXPECT_EQ(digest(first), firstDigest);

    // A later session lists the file anew: its row shows a name nothing stands under.
    window().clean();
    ASSERT_TRUE(addOne(notes));
    EXPECT_FALSE(QFileInfo::exists(output())) << output().toStdString();
    EXPECT_EQ(OutputName::folderOf(output()), m_out.path() + "/");

    EXPECT_EQ(contentOf(m_out.filePath("notes.avi")), users);
    EXPECT_EQ(contentOf(m_out.filePath("notes0.avi")), "appeared");
    EXPECT_TRUE(QFileInfo(m_out.filePath("notes01.avi")).isDir());
    EXPECT_TRUE(partials().isEmpty());
}

// A name chosen after adding, by a format or by a folder, is free on disk as well.
TEST_F(OutputSafety, AFormatOrFolderChosenLaterShowsAFreeName)
{
    ASSERT_TRUE(addOne(clip("short.mp4")));
    ASSERT_TRUE(writeFile(m_out.filePath("short.mp4"), "the user's"));
    ui()->treeWidget->setCurrentItem(row());
    ui()->ProfileDetails->setCurrentIndex(kMp4Format);
    window().on_ProfileDetails_activated(kMp4Format);
    EXPECT_EQ(output(), m_out.filePath("short1.mp4"));
    EXPECT_EQ(row()->text(OutputFileColumn), "short1.mp4");

    QTemporaryDir other;
    ASSERT_TRUE(writeFile(other.filePath("short1.mp4"), "another"));
    QString caption;
    auto answered = testsupport::answerFolderDialog(other.path(), &caption);
    ui()->browsePushButton->click();
    ASSERT_TRUE(*answered);
    EXPECT_EQ(output(), other.filePath("short11.mp4"));
    EXPECT_EQ(row()->text(OutputFileColumn), "short11.mp4");
}

// An edited job reads its script instead of the media; its output is settled all the same.
TEST_F(OutputSafety, AnEditedJobTakesAFreeNameToo)
{
    ASSERT_TRUE(addOne(clip("short.mp4")));
    QStringList edits = row()->data(NameColumn, EditParamsRole).toStringList();
    edits[0] = "1.2";  // a saturation edit: the job runs through the script
    row()->setData(NameColumn, EditParamsRole, edits);
    const QString shown = output();
    const QByteArray older = "kept";
    ASSERT_TRUE(writeFile(shown, older));
    ui()->textEdit->clear();

    window().on_ConvertePushButton_clicked();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(word(), "finished");
    EXPECT_EQ(contentOf(shown), older);
    EXPECT_NE(output(), shown);
    EXPECT_EQ(videoCodecOf(output()), "mpeg4");
    const QStringList logged = ui()->textEdit->toPlainText().split('\n');
    const qsizetype input = logged.indexOf("-i");
    ASSERT_GE(input, 0);
    EXPECT_EQ(logged.value(input + 1), edits[4]);
    EXPECT_TRUE(logged.contains(output()));
    EXPECT_FALSE(logged.contains(shown));
}

// Damaged input: the row says what the job said. Whatever the staged encoder makes of a
// file when run alone with the same list, the window shows; an error leaves no file.
TEST_F(OutputSafety, ARowsStatusFollowsTheJobOnDamagedInput)
{
    struct Case
    {
        const char* name;
        std::function<bool(const QString&)> damage;
        bool afterAdding;  // the file is damaged between adding and running
    };
    const auto overwritten = [](int percent) {
        return [percent](const QString& f) { return overwriteAt(f, percent, 4096); };
    };
    const Case cases[] = {
        {"mp4, 4 KiB overwritten at 30 %", overwritten(30), false},
        {"mp4, 4 KiB overwritten at 50 %", overwritten(50), false},
        {"mp4, 4 KiB overwritten at 70 %", overwritten(70), false},
        {"avi cut at 66 %", [](const QString& f) { return cutTo(f, 66); }, false},
        {"avi cut to its first bytes after adding", [](const QString& f) { return cutTo(f, 1); },
         true},
    };
    QTemporaryDir inputs, alone;
    QList<int> statuses;
    QStringList told;
    for (const Case& c : cases) {
        SetUp();
        const bool avi = QString(c.name).startsWith("avi");
        const QString file = inputs.filePath(QString("damaged%1.%2")
                                                 .arg(statuses.size())
                                                 .arg(avi ? "avi" : "mp4"));
        if (avi) {
            ASSERT_EQ(testsupport::runCommand(
                          "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i",
                                     clip("long.mp4"), "-t", "4", "-c:v", "mpeg4", "-c:a",
                                     "libmp3lame", file}),
                      0);
        } else {
            ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, file, 10));
        }
        if (!c.afterAdding)
            ASSERT_TRUE(c.damage(file)) << c.name;
        ASSERT_TRUE(addOne(file)) << c.name;
        if (c.afterAdding)
            ASSERT_TRUE(c.damage(file)) << c.name;

        QStringList started = RunRules::startedArgs(
            JobRow::encoderArgs(*row()), row()->data(NameColumn, EditParamsRole).toStringList(), 0);
        started.last() = alone.filePath(QString("alone%1.avi").arg(statuses.size()));
        const int status = testsupport::runCommand(
            sharedwindow::stage().filePath(product::kEncoderProgram), started);
        statuses << status;

        ui()->textEdit->clear();
        window().on_ConvertePushButton_clicked();
        ASSERT_TRUE(waitForRunEnd()) << c.name;
        EXPECT_EQ(word(), status == 0 ? "finished" : "error") << c.name << ", exit " << status;
        // What the job said of its source in the log, the status cell says after the name.
        // (Decoding threads may count a damaged picture or two apart from one run to the next.)
        QString expected;
        for (const QString& line : ui()->textEdit->toPlainText().split('\n')) {
            if (line.startsWith(jobverdict::kFailedPrefix))
                expected = QFileInfo(file).fileName() + ": "
                           + line.mid(qsizetype(strlen(jobverdict::kFailedPrefix)));
            else if (line.startsWith(jobverdict::kNotePrefix))
                expected = QFileInfo(file).fileName() + ": converted, but "
                           + line.mid(qsizetype(strlen(jobverdict::kNotePrefix)));
        }
        told << expected;
        EXPECT_EQ(ui()->treeWidget->itemWidget(row(), StatusColumn)->toolTip().toStdString(),
                  expected.toStdString())
            << c.name;
        EXPECT_EQ(QFileInfo::exists(output()), status == 0) << c.name;
        EXPECT_TRUE(partials().isEmpty()) << c.name;
    }
    // Damage the decoders skip over converts; damage that costs much of a stream fails.
    EXPECT_TRUE(statuses.contains(0));
    EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), [](int s) { return s != 0; }));
    // A finished row tells what its source lost, and an error row why it failed.
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const QString& t) {
        return t.contains(": converted, but the source is damaged: ");
    })) << told.join('\n').toStdString();
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const QString& t) {
        return !t.contains("converted, but") && t.contains("the source");
    })) << told.join('\n').toStdString();
}

// A file the user saves under the row's output name while the job runs is theirs: a job that
// ends well goes under the next free name, which the row then shows, and one that fails
// removes only its own partial file.
TEST_F(OutputSafety, AFileSavedUnderTheOutputNameWhileTheJobRunsStays)
{
    struct Case
    {
        const char* name;
        bool link;        // the user's thing is a link to another file of theirs
        bool failJob;     // the job's ffmpeg is killed after the name was taken
        const char* word;
    };
    const Case cases[] = {
        {"a file, job finishes", false, false, "finished"},
        {"a link, job finishes", true, false, "finished"},
        {"a file, job fails", false, true, "error"},
    };
    const QByteArray mine = "saved by the user while the job ran";
    for (const Case& c : cases) {
        SetUp();
        const QString notes = m_out.filePath("notes.txt");
        ASSERT_TRUE(writeFile(notes, mine)) << c.name;
        ASSERT_TRUE(startLongJob()) << c.name;
        const QString shown = output();
        if (c.link)
            ASSERT_TRUE(QFile::link(notes, shown)) << c.name;
        else
            ASSERT_TRUE(writeFile(shown, mine)) << c.name;
        ASSERT_EQ(inspect().encoder().state(), QProcess::Running) << c.name;
        if (c.failJob) {
            const QList<qint64> ffmpeg =
                testsupport::processGroupMembers(inspect().encoder().processId());
            ASSERT_GE(ffmpeg.size(), 2) << c.name;
            for (qint64 pid : ffmpeg)
                if (pid != inspect().encoder().processId())
                    ::kill(pid_t(pid), SIGKILL);
        }
        ASSERT_TRUE(waitForRunEnd()) << c.name;

        EXPECT_EQ(word(), c.word) << c.name;
        EXPECT_EQ(QFileInfo(shown).isSymLink(), c.link) << c.name;
        EXPECT_EQ(contentOf(shown), mine) << c.name;
        EXPECT_EQ(contentOf(notes), mine) << c.name;
        if (c.failJob) {
            EXPECT_EQ(output(), shown) << c.name;
        } else {
            EXPECT_NE(output(), shown) << c.name;
            EXPECT_EQ(OutputName::folderOf(output()), OutputName::folderOf(shown)) << c.name;
            EXPECT_EQ(row()->text(OutputFileColumn), QFileInfo(output()).fileName()) << c.name;
            EXPECT_EQ(videoCodecOf(output()), "h264") << c.name;
        }
        EXPECT_TRUE(partials().isEmpty()) << c.name << ": " << partials().join(' ').toStdString();
    }
}

// An error row tells why in one line that names the file, where the user looks at the row:
// the tooltip of its status cell.
TEST_F(OutputSafety, EveryErrorRowSaysWhy)
{
    struct Case
    {
        const char* name;
        std::function<void(OutputSafety&, const QString& source)> spoil;
        const char* words;  // what the status cell says after the file's name
    };
    const auto setArg = [](OutputSafety& t, const QString& option, const QString& value) {
        QStringList args = JobRow::encoderArgs(*t.row());
        const qsizetype at = args.indexOf(option);
        ASSERT_GE(at, 0);
        args[at + 1] = value;
        t.row()->setData(NameColumn, EncoderArgsRole, args);
    };
    const Case cases[] = {
        {"output folder not writable",
         [](OutputSafety& t, const QString&) {
             // Even root may not create files there.
             QStringList args = JobRow::encoderArgs(*t.row());
             args.last() = "/sys/" + QFileInfo(args.last()).fileName();
             t.row()->setData(NameColumn, EncoderArgsRole, args);
         },
         "the output folder cannot be written (Permission denied)"},
        {"source gone", [](OutputSafety&, const QString& source) { QFile::remove(source); },
         "the source cannot be read (No such file or directory)"},
        {"source no longer media",
         [](OutputSafety&, const QString& source) { writeFile(source, "no media at all"); },
         "the source cannot be read as video or sound (Invalid data found when processing input)"},
        {"size the codec refuses",
         [setArg](OutputSafety& t, const QString&) {
             setArg(t, "-vcodec", "h263");
             setArg(t, "-s", "322x242");
         },
         "the video codec refused the frame size (width and height must be a multiple of 4)"},
    };
    QTemporaryDir inputs;
    int round = 0;
    for (const Case& c : cases) {
        SetUp();
        const QString source = inputs.filePath(QString("clip %1.mp4").arg(round++));
        ASSERT_TRUE(QFile::copy(clip("short.mp4"), source)) << c.name;
        ASSERT_TRUE(addOne(source)) << c.name;
        c.spoil(*this, source);
        window().on_ConvertePushButton_clicked();
        ASSERT_TRUE(waitForRunEnd()) << c.name;
        EXPECT_EQ(word(), "error") << c.name;
        const QString said = QFileInfo(source).fileName() + ": " + c.words;
        const QWidget* cell = ui()->treeWidget->itemWidget(row(), StatusColumn);
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(cell->toolTip(), said) << c.name;
        EXPECT_EQ(row()->data(StatusColumn, Qt::ToolTipRole).toString(), said) << c.name;
    }
    // A new run of a row that converts clears what the earlier run said.
    SetUp();
    ASSERT_TRUE(addOne(clip("short.mp4")));
    setArg(*this, "-s", "322x242");
    setArg(*this, "-vcodec", "h263");
    window().on_ConvertePushButton_clicked();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_FALSE(row()->data(StatusColumn, Qt::ToolTipRole).toString().isEmpty());
    setArg(*this, "-s", "352x288");
    row()->setCheckState(CheckColumn, Qt::Checked);
    window().on_ConvertePushButton_clicked();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(word(), "finished");
    EXPECT_TRUE(ui()->treeWidget->itemWidget(row(), StatusColumn)->toolTip().isEmpty());
}

// An output folder whose name would split the encoder's report line is refused wherever the
// user chooses it and ignored where the settings file names it; the old folder stays.
TEST_F(OutputSafety, AFolderThatWouldSplitAReportLineIsNeverTakenAsTheOutputFolder)
{
    QTemporaryDir other;
    const QString odd = folderNamedLikeAReport(m_out.path(), other.filePath("x"));
    ASSERT_FALSE(odd.isEmpty());
    const QString ini = sharedwindow::stage().filePath(product::kSettingsFile);
    AppSettings(ini).setOutputFolder(odd);
    const QString refusal = QString(preferenceDialog::kRefusedFolderTitle) + ": "
                            + preferenceDialog::kRefusedFolderText;

    // The preferences read the file: the default folder shows.
    {
        preferenceDialog dialog;
        EXPECT_EQ(dialog.form()->OutputPath->text(), AppSettings::defaultOutputFolder());
    }

    // Chosen in the preferences: the box says why, and the dialog and the file keep theirs.
    AppSettings(ini).setOutputFolder(m_out.path());
    {
        preferenceDialog dialog;
        dialog.setOutputPath(m_out.path());
        QString caption, said;
        auto answered = testsupport::answerFolderDialog(odd, &caption);
        auto told = closeNextMessageBox(&said);
        dialog.form()->BrowseOutputButton->click();
        ASSERT_TRUE(*answered);
        ASSERT_TRUE(*told);
        EXPECT_EQ(said, refusal);
        EXPECT_EQ(dialog.form()->OutputPath->text(), m_out.path());
        EXPECT_EQ(dialog.outputPath(), m_out.path());
        EXPECT_EQ(testsupport::iniValue(ini, AppSettings::kOutput).toString(), m_out.path());
    }

    // Chosen with the window's own button: the line, the file and the current row keep theirs.
    ASSERT_TRUE(addOne(clip("short.mp4")));
    ui()->treeWidget->setCurrentItem(row());
    const QStringList args = JobRow::encoderArgs(*row());
    const QString line = ui()->PathLine->text();
    QString caption, said;
    auto answered = testsupport::answerFolderDialog(odd, &caption);
    auto told = closeNextMessageBox(&said);
    ui()->browsePushButton->click();
    ASSERT_TRUE(*answered);
    ASSERT_TRUE(*told);
    EXPECT_EQ(said, refusal);
    EXPECT_EQ(ui()->PathLine->text(), line);
    EXPECT_EQ(JobRow::encoderArgs(*row()), args);
    EXPECT_EQ(testsupport::iniValue(ini, AppSettings::kOutput).toString(), m_out.path());
    QFile::remove(ini);
}

// Typed into the window's line, such a folder is carried whole: a job that has to take the
// next free name puts its file there, and the row keeps pointing there.
TEST_F(OutputSafety, AJobInAFolderNamedLikeAReportKeepsItsOutputInThatFolder)
{
    QTemporaryDir other;
    const QString odd = folderNamedLikeAReport(m_out.path(), other.path());
    ASSERT_FALSE(odd.isEmpty());
    ui()->PathLine->setText(odd);
    ASSERT_TRUE(startLongJob());
    const QString shown = output();
    ASSERT_EQ(OutputName::folderOf(shown), odd + "/");
    ASSERT_TRUE(writeFile(shown, "saved by the user while the job ran"));
    ASSERT_TRUE(waitForRunEnd());

    EXPECT_EQ(word(), "finished");
    EXPECT_NE(output(), shown);
    EXPECT_EQ(OutputName::folderOf(output()), odd + "/");
    EXPECT_EQ(row()->text(OutputFileColumn), OutputName::fileNameOf(output()));
    EXPECT_EQ(videoCodecOf(output()), "h264");
    EXPECT_TRUE(QDir(other.path()).isEmpty()) << "written outside the output folder";
    EXPECT_TRUE(partials().isEmpty());
}

// The encoder's word on another name counts only for a job that succeeded, and only inside
// the row's folder. The real encoder no longer says anything else, so a stand-in says it.
TEST_F(OutputSafety, ARowTakesAWrittenNameOnlyFromASucceededJobInItsOwnFolder)
{
    struct Case
    {
        const char* name;
        QString written;  // relative to the output folder, or absolute
        int exitCode;
        bool taken;
    };
    QTemporaryDir other;
    const Case cases[] = {
        {"beside the output, succeeded", "short9.avi", 0, true},
        {"beside the output, failed", "short9.avi", 1, false},
        {"in another folder, succeeded", other.filePath("short9.avi"), 0, false},
        {"in a sub folder, succeeded", "sub/short9.avi", 0, false},
    };
    const QString encoder = sharedwindow::stage().filePath(product::kEncoderProgram);
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(addOne(clip("short.mp4"))) << c.name;
        const QStringList settled = JobRow::encoderArgs(*row());
        const QString written = QDir(m_out.path()).filePath(c.written);
        {
            ASSERT_TRUE(QFile::rename(encoder, encoder + ".away")) << c.name;
            struct Restore
            {
                QString path;
                ~Restore()
                {
                    QFile::remove(path);
                    QFile::rename(path + ".away", path);
                }
            } restore{encoder};
            QFile standIn(encoder);
            ASSERT_TRUE(standIn.open(QIODevice::WriteOnly)) << c.name;
            standIn.write(QString("#!/bin/sh\nprintf '%s\\n' '%1%2' >&2\nexit %3\n")
                              .arg(jobverdict::kWrittenAsPrefix, written)
                              .arg(c.exitCode)
                              .toUtf8());
            standIn.close();
            standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            window().on_ConvertePushButton_clicked();
            ASSERT_TRUE(waitForRunEnd()) << c.name;
        }
        EXPECT_EQ(word() == "error", c.exitCode != 0) << c.name;
        EXPECT_EQ(output(), c.taken ? written : settled.last()) << c.name;
        EXPECT_EQ(row()->text(OutputFileColumn), OutputName::fileNameOf(output())) << c.name;
    }
}

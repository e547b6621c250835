// Under an output name there is either the finished file of a job or nothing (or the
// older file a list may not replace): jobs of the real window with the staged encoder,
// ended by Stop, by closing the window while paused, by a refused write and by a killed
// encoder, and jobs that finish with and without "-y". Inputs are never touched.
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>

#include "conversion/fileitem.h"
#include "conversion/openfilesdialog.h"
#include "mainwindow/sharedwindow.h"
#include "mainwindow/windowaccess.h"
#include "platform/encoderprocess.h"
#include "platform/partialoutput.h"
#include "profiles/jobrow.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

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
    QString word() { return row()->data(StatusColumn, StatusWordRole).toString(); }
    QString output() { return JobRow::encoderArgs(*row()).last(); }
    QStringList partials()
    {
        return QDir(m_out.path()).entryList({QString("*") + partialoutput::kSuffix},
                                            QDir::Files | QDir::Hidden);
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
             EXPECT_TRUE(testsupport::spinUntil([&] {
                 for (qint64 pid : testsupport::processGroupMembers(group))
                     if (testsupport::processState(pid) != "T")
                         return false;
                 return true;
             }, 10000));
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
    EXPECT_FALSE(QFileInfo::exists(output()));
    EXPECT_TRUE(partials().isEmpty()) << partials().join(' ').toStdString();

    row()->setCheckState(CheckColumn, Qt::Checked);
    window().on_ConvertePushButton_clicked();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(word(), "finished");
    EXPECT_EQ(videoCodecOf(output()), "mpeg4");
    EXPECT_TRUE(partials().isEmpty());
}

TEST_F(OutputSafety, AnOlderFileIsReplacedOnlyBySuccessAndOnlyWithY)
{
    struct Case
    {
        const char* name;
        bool withY;
        bool writeFails;
        bool replaced;
        const char* word;
    };
    const Case cases[] = {
        {"with -y, finished", true, false, true, "finished"},
        {"with -y, write failed", true, true, false, "error"},
        {"without -y", false, false, false, "error"},
    };
    const QByteArray older = "an older file of this name";
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(addOne(clip("short.mp4"))) << c.name;
        QFile file(output());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(older) == older.size());
        file.close();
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
        if (c.replaced)
            EXPECT_EQ(videoCodecOf(output()), "mpeg4") << c.name;
        else
            EXPECT_EQ(contentOf(output()), older) << c.name;
        EXPECT_TRUE(partials().isEmpty()) << c.name;
    }
}

// A job's partial file never outlives the job, whoever ends it: a link the user saves under
// the output name while the job runs does not move the file removed at the end, and the
// program ended by SIGTERM, SIGINT or its Exit command ends a running job as closing the
// window does. Real window, staged encoder; the ways out of the program run the window in a
// process of its own (this binary, started with kScenarioArgument).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "conversion/maxdriverdialog.h"
#include "conversion/openfilesdialog.h"
#include "mainwindow/sharedwindow.h"
#include "mainwindow/windowaccess.h"
#include "platform/encoderprocess.h"
#include "platform/partialoutput.h"
#include "profiles/jobrow.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"
#include "ui_maxdriverdialog.h"

namespace {

constexpr char kScenarioArgument[] = "--job-end-scenario";
constexpr char kEncoderLine[] = "encoder=";
constexpr int kMp4Format = 2;
constexpr int kJobStartMs = 120000;
constexpr int kEndMs = 120000;

QStringList partialsIn(const QString& folder)
{
    return QDir(folder).entryList({QString("*") + partialoutput::kSuffix},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

// Adds clip as the window's only row and starts it as H.264 at 1080p, a job long enough
// to be ended at leisure.
void startLongJob(MainWindow& window, const QString& clip, const QString& outFolder)
{
    Ui::MainWindow* ui = window.form();
    ui->PathLine->setText(outFolder);
    OpenFilesDialog::setChooser([clip](QWidget*, const QString&) { return QStringList{clip}; });
    window.on_actionOpen_triggered();
    OpenFilesDialog::setChooser({});
    ui->treeWidget->setCurrentItem(ui->treeWidget->topLevelItem(0));
    ui->ProfileDetails->setCurrentIndex(kMp4Format);
    window.on_ProfileDetails_activated(kMp4Format);
    ui->Vcodec->setCurrentIndex(1);
    window.on_Vcodec_activated(1);
    const int size = ui->VSize->findText("1920x1080");
    ui->VSize->setCurrentIndex(size);
    window.on_VSize_activated(size);
    window.on_ConvertePushButton_clicked();
}

bool jobWriting(MainWindow& window, const QString& outFolder)
{
    const MainWindowInspector inspect{window};
    return inspect.encoder().state() == QProcess::Running
           && !window.form()->labelShowState->text().isEmpty() && partialsIn(outFolder).size() == 1;
}

// The window in this process: once its job writes, prints the encoder's pid and waits for a
// signal, or leaves through the Exit command ("exit").
int runScenario(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 5)
        return 2;
    const QString way = argv[2];
    const QString clip = QString::fromLocal8Bit(argv[3]);
    const QString out = QString::fromLocal8Bit(argv[4]);
    MainWindow window;
    window.show();
    startLongJob(window, clip, out);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!jobWriting(window, out))
            return;
        poll.stop();
        std::printf("%s%lld\n", kEncoderLine, MainWindowInspector{window}.encoder().processId());
        std::fflush(stdout);
        if (way == "exit")
            window.form()->actionExit_X->trigger();
    });
    poll.start(20);
    QTimer::singleShot(kJobStartMs, [] {
        std::printf("the job never started writing\n");
        std::fflush(stdout);
        std::_Exit(4);
    });
    const int status = app.exec();
    std::printf("event loop returned %d\n", status);
    return 3;
}

class JobEndClips : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, clip(), 20));
    }
    void TearDown() override { delete s_dir; }
    static QString clip() { return s_dir->filePath("long.mp4"); }

private:
    static QTemporaryDir* s_dir;
};

QTemporaryDir* JobEndClips::s_dir = nullptr;

// --- Inside the shared window: a link under the output name, then the job is ended. ---

struct WindowEnding
{
    const char* name;
    std::function<void(MainWindow&)> end;
};

void PrintTo(const WindowEnding& e, std::ostream* os)
{
    *os << e.name;
}

class LinkUnderOutputName : public ::testing::TestWithParam<WindowEnding>
{
protected:
    void SetUp() override
    {
        window().show();
        if (inspect().isConverting())
            ui()->StopConvertePushButton->click();
        window().clean();
        platform::setFreeSpaceQuery([](const QString&) { return qint64(1) << 40; });
    }
    void TearDown() override
    {
        if (inspect().isConverting())
            ui()->StopConvertePushButton->click();
        platform::setFreeSpaceQuery({});
    }
    MainWindow& window() { return sharedwindow::window(); }
    Ui::MainWindow* ui() { return window().form(); }
    MainWindowInspector inspect() { return MainWindowInspector{window()}; }

    QTemporaryDir m_out, m_elsewhere;
};

TEST_P(LinkUnderOutputName, TheJobsPartialFileGoesWithTheJob)
{
    const QString notes = m_elsewhere.filePath("notes.txt");
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the user's notes");
    file.close();

    startLongJob(window(), JobEndClips::clip(), m_out.path());
    ASSERT_TRUE(testsupport::spinUntil([&] { return jobWriting(window(), m_out.path()); },
                                       kJobStartMs));
    // The window names the very file the encoder writes.
    EXPECT_EQ(platform::jobPartialOutput(inspect().encoder()),
              m_out.filePath(partialsIn(m_out.path()).value(0)));
    const QString output = JobRow::encoderArgs(*ui()->treeWidget->topLevelItem(0)).last();
    ASSERT_TRUE(QFile::link(notes, output));

    GetParam().end(window());
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return !inspect().isConverting() && inspect().encoder().state() == QProcess::NotRunning;
    }, kEndMs));

    EXPECT_TRUE(partialsIn(m_out.path()).isEmpty()) << partialsIn(m_out.path()).join(' ').toStdString();
    EXPECT_TRUE(partialsIn(m_elsewhere.path()).isEmpty());
    EXPECT_EQ(QFile::symLinkTarget(output), notes);
    QFile kept(notes);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the user's notes");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LinkUnderOutputName,
    ::testing::Values(
        WindowEnding{"Stop", [](MainWindow& w) { w.form()->StopConvertePushButton->click(); }},
        WindowEnding{"FullDisk",
                     [](MainWindow& w) {
                         platform::setFreeSpaceQuery([](const QString&) { return qint64(0); });
                         auto answered = testsupport::onNextModal([](QWidget* modal) {
                             if (auto* dialog = qobject_cast<maxDriverDialog*>(modal))
                                 dialog->form()->pushButton->click();
                         });
                         // A line of its own, whatever the encoder had begun to write.
                         MainWindowInspector{w}.feedConversion(
                             "\nav_interleaved_write_frame(): Operation not permitted\n");
                         EXPECT_TRUE(*answered);
                     }},
        WindowEnding{"WindowClosed", [](MainWindow& w) { w.close(); }}),
    [](const ::testing::TestParamInfo<WindowEnding>& info) { return std::string(info.param.name); });

// --- The program ended from outside, or by its Exit command, while a job runs. ---

struct ProgramEnding
{
    const char* name;
    int signal;  // 0: the Exit command
};

void PrintTo(const ProgramEnding& e, std::ostream* os)
{
    *os << e.name;
}

class ProgramEnded : public ::testing::TestWithParam<ProgramEnding>
{
};

TEST_P(ProgramEnded, EndsItsJobAndLeavesNothingInTheOutputFolder)
{
    const ProgramEnding& way = GetParam();
    testsupport::StageCopy stage;
    QTemporaryDir out;
    QProcess program;
    program.setWorkingDirectory(stage.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    // As from a terminal: a runner may have passed its own SIGINT down ignored.
    program.setChildProcessModifier([] { std::signal(SIGINT, SIG_DFL); });
    program.start(QCoreApplication::applicationFilePath(),
                  {kScenarioArgument, way.signal ? "signal" : "exit", JobEndClips::clip(), out.path()});
    ASSERT_TRUE(program.waitForStarted(30000));

    QString said;
    qint64 encoder = 0;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        said += QString::fromLocal8Bit(program.readAll());
        const qsizetype at = said.indexOf(kEncoderLine);
        const qsizetype from = at + qsizetype(std::strlen(kEncoderLine));
        const qsizetype end = said.indexOf('\n', at);
        if (at >= 0 && end > at)
            encoder = said.mid(from, end - from).toLongLong();
        return encoder > 0 || program.state() == QProcess::NotRunning;
    }, kJobStartMs + 30000));
    ASSERT_GT(encoder, 0) << said.toStdString();
    if (way.signal)
        ::kill(pid_t(program.processId()), way.signal);

    const bool ended = program.waitForFinished(kEndMs);
    if (!ended) {
        program.kill();
        program.waitForFinished(10000);
    }
    said += QString::fromLocal8Bit(program.readAll());
    ASSERT_TRUE(ended) << "the program did not end\n" << said.toStdString();
    if (way.signal) {
        // Ended by the signal itself, as a parent that sent it expects.
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << said.toStdString();
    } else {
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
    }
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return testsupport::processGroupMembers(encoder).isEmpty(); }, 60000))
        << "the encoder outlived the program";
    // Neither the partial file nor anything under the output name.
    const QStringList left = QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden
                                                        | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEnded,
                         ::testing::Values(ProgramEnding{"SIGTERM", SIGTERM},
                                           ProgramEnding{"SIGINT", SIGINT},
                                           ProgramEnding{"ExitCommand", 0}),
                         [](const ::testing::TestParamInfo<ProgramEnding>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QString(argv[1]) == kScenarioArgument)
        return runScenario(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new JobEndClips);
    testsupport::waitForDisplay();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

// A job's partial file never outlives the job, whoever ends it: a link the user saves under
// the output name while the job runs does not move the file removed at the end. The program
// ended by SIGTERM, SIGINT, SIGHUP or its Exit command, at any moment (an idle window, a job
// running, held or finished, a preview playing, paused or ended), ends by that way and leaves
// neither an encoder, nor a partial file, nor the preview's blank picture, and keeps finished
// work. So does a program that dies at once (a second SIGTERM, SIGKILL) while a job runs or is
// held: the encoder cleans up after it.
// Real window, staged encoder; the ways out of the program run the window in a process of its
// own (this binary, started with kScenarioArgument).
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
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
#include <cctype>
#include <cstring>
#include <functional>
#include <vector>

#include "conversion/fileitem.h"
#include "conversion/maxdriverdialog.h"
#include "conversion/openfilesdialog.h"
#include "mainwindow/sharedwindow.h"
#include "mainwindow/windowaccess.h"
#include "platform/encoderprocess.h"
#include "platform/partialoutput.h"
#include "player/playerglobals.h"
#include "player/playerstate.h"
#include "player/scenariosteps.h"
#include "player/soundthread.h"
#include "profiles/jobrow.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"
#include "ui_maxdriverdialog.h"

namespace {

constexpr char kScenarioArgument[] = "--job-end-scenario";
constexpr char kReadyLine[] = "ready encoder=";
constexpr char kKeptLine[] = "kept=";
constexpr char kLongClip[] = "long.mp4";
constexpr char kShortClip[] = "short.mp4";
constexpr double kShortClipSeconds = 2.0;
constexpr int kMp4Format = 2;
constexpr int kMomentMs = 120000;
constexpr int kEndMs = 150000;
// The sound thread counts as resting once it has not run for this long.
constexpr int kRestingSpanMs = 1000;

using testsupport::partialFilesIn;

QStringList entriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

QByteArray sha1Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
}

void addOnlyRow(MainWindow& window, const QString& clip)
{
    OpenFilesDialog::setChooser([clip](QWidget*, const QString&) { return QStringList{clip}; });
    window.on_actionOpen_triggered();
    OpenFilesDialog::setChooser({});
    window.form()->treeWidget->setCurrentItem(window.form()->treeWidget->topLevelItem(0));
}

// Adds clip as the window's only row and starts it as H.264 at 1080p, a job long enough
// to be ended at leisure.
void startLongJob(MainWindow& window, const QString& clip, const QString& outFolder)
{
    Ui::MainWindow* ui = window.form();
    ui->PathLine->setText(outFolder);
    addOnlyRow(window, clip);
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
           && !window.form()->labelShowState->text().isEmpty() && partialFilesIn(outFolder).size() == 1;
}

// The window in this process: brings it to a moment, then prints what the output folder
// holds and the encoder's pid (0 without a job), and waits for a signal, or leaves
// through the Exit command ("exit").
//   MOMENT: idle (a row, nothing run), running, paused (the job held by Pause), finished,
//           playing, previewPaused, previewEnded (a preview of the row)
int runScenario(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 6)
        return 2;
    const QString moment = argv[2];
    const QString way = argv[3];
    const QDir clips(QString::fromLocal8Bit(argv[4]));
    const QString out = QString::fromLocal8Bit(argv[5]);
    MainWindow window;
    Ui::MainWindow* ui = window.form();
    window.show();
    const MainWindowInspector inspect{window};

    QTimer giveUp;
    const auto atMoment = [&] {
        giveUp.stop();
        for (const QString& name : entriesIn(out)) {
            if (!name.endsWith(partialoutput::kSuffix))
                std::printf("%s%s\t%s\n", kKeptLine, qPrintable(name),
                            sha1Of(QDir(out).filePath(name)).constData());
        }
        const qint64 encoder = inspect.encoder().state() == QProcess::NotRunning
                                   ? 0 : inspect.encoder().processId();
        std::printf("%s%lld\n", kReadyLine, encoder);
        std::fflush(stdout);
        if (way == "exit")
            ui->actionExit_X->trigger();
    };
    const auto writing = [&] { return jobWriting(window, out); };
    const auto playing = [] { return previewPictureShown() && g_playPosition > 0.05; };
    const auto play = [&](const char* clip) {
        addOnlyRow(window, clips.filePath(clip));
        // Play blocks while the preview plays; the steps run from the preview's loop.
        QTimer::singleShot(0, &window, &MainWindow::on_PlayButton_clicked);
    };
    QList<qint64> group;
    std::vector<ScenarioStep> steps;
    if (moment == "idle") {
        addOnlyRow(window, clips.filePath(kLongClip));
        steps = {{[&] { return window.isVisible() && ui->treeWidget->topLevelItemCount() == 1; },
                  atMoment}};
    } else if (moment == "running") {
        startLongJob(window, clips.filePath(kLongClip), out);
        steps = {{writing, atMoment}};
    } else if (moment == "paused") {
        startLongJob(window, clips.filePath(kLongClip), out);
        steps = {{writing,
                  [&] {
                      group = testsupport::processGroupMembers(inspect.encoder().processId());
                      ui->PausePushButton->click();
                  }},
                 {[&] { return testsupport::allStopped(group); }, atMoment}};
    } else if (moment == "finished") {
        startLongJob(window, clips.filePath(kShortClip), out);
        const auto done = [&] {
            const QTreeWidgetItem* row = ui->treeWidget->topLevelItem(0);
            return !inspect.isConverting() && inspect.encoder().state() == QProcess::NotRunning
                   && row
                   && row->data(StatusColumn, FileItemRoles::StatusWordRole) == "finished";
        };
        steps = {{done, atMoment}};
    } else if (moment == "playing") {
        play(kLongClip);
        steps = {{playing, atMoment}};
    } else if (moment == "previewPaused") {
        play(kLongClip);
        steps = {{playing, [&] { window.on_PauseButton_clicked(); }},
                 {[resting = soundThreadRests(kRestingSpanMs)] {
                      return g_currentPlayer && g_currentPlayer->is_paused && resting();
                  },
                  atMoment}};
    } else if (moment == "previewEnded") {
        play(kShortClip);
        steps = {{[ui, resting = soundThreadRests(kRestingSpanMs)] { return previewEndShown(ui) && resting(); },
                  atMoment}};
    } else {
        return 2;
    }

    ScenarioSteps run;
    run.start(std::move(steps));
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        std::printf("the moment %s never came (step %zu)\n", qPrintable(moment), run.next());
        std::fflush(stdout);
        std::_Exit(4);
    });
    giveUp.start(kMomentMs);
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
        ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio,
                                          s_dir->filePath(kShortClip), kShortClipSeconds));
    }
    void TearDown() override { delete s_dir; }
    static QString folder() { return s_dir->path(); }
    static QString clip() { return s_dir->filePath(kLongClip); }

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
                                       kMomentMs));
    // The window names the very file the encoder writes.
    EXPECT_EQ(platform::jobPartialOutput(inspect().encoder()),
              m_out.filePath(partialFilesIn(m_out.path()).value(0)));
    const QString output = JobRow::encoderArgs(*ui()->treeWidget->topLevelItem(0)).last();
    ASSERT_TRUE(QFile::link(notes, output));

    GetParam().end(window());
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return !inspect().isConverting() && inspect().encoder().state() == QProcess::NotRunning;
    }, kEndMs));

    EXPECT_TRUE(partialFilesIn(m_out.path()).isEmpty()) << partialFilesIn(m_out.path()).join(' ').toStdString();
    EXPECT_TRUE(partialFilesIn(m_elsewhere.path()).isEmpty());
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

// --- The program ended from outside, or by its Exit command, at every moment. ---

struct ProgramEnding
{
    const char* moment;      // the scenario's MOMENT
    int signal;              // 0: the Exit command
    bool insisting = false;  // the signal comes twice
};

std::string endingName(const ProgramEnding& e)
{
    std::string way = e.signal ? std::string("SIG") + sigabbrev_np(e.signal) : "Exit";
    if (e.insisting)
        way += "Twice";
    std::string name = e.moment;
    name[0] = char(std::toupper(name[0]));
    return name + "_" + way;
}

void PrintTo(const ProgramEnding& e, std::ostream* os)
{
    *os << endingName(e);
}

class ProgramEnded : public ::testing::TestWithParam<ProgramEnding>
{
};

// What a line "PREFIXvalue" says, for each such line of text.
QStringList linesAfter(const QString& text, const char* prefix)
{
    QStringList values;
    for (const QString& line : text.split('\n')) {
        if (line.startsWith(prefix))
            values << line.mid(qsizetype(std::strlen(prefix)));
    }
    return values;
}

// Whether signal waits to be taken by the process.
bool signalPending(qint64 pid, int signal)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) {
            const quint64 mask = line.mid(line.indexOf(':') + 1).trimmed().toULongLong(nullptr, 16);
            if (mask & (quint64(1) << (signal - 1)))
                return true;
        }
    }
    return false;
}

double mediaSeconds(const QString& path)
{
    QString said;
    testsupport::runCommand("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                        "default=nw=1:nk=1", path}, &said);
    return said.trimmed().toDouble();
}

TEST_P(ProgramEnded, EndsByItsWayAndLeavesOnlyFinishedWork)
{
    const ProgramEnding& way = GetParam();
    const bool finished = std::strcmp(way.moment, "finished") == 0;
    testsupport::StageCopy stage;
    QTemporaryDir out;
    QProcess program;
    program.setWorkingDirectory(stage.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    // As from a terminal: a runner may have passed its own SIGINT down ignored.
    program.setChildProcessModifier([] { std::signal(SIGINT, SIG_DFL); });
    program.start(QCoreApplication::applicationFilePath(),
                  {kScenarioArgument, way.moment, way.signal ? "signal" : "exit",
                   JobEndClips::folder(), out.path()});
    ASSERT_TRUE(program.waitForStarted(30000));

    QString said;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        said += QString::fromLocal8Bit(program.readAll());
        return said.contains(kReadyLine) && said.endsWith('\n')
               || program.state() == QProcess::NotRunning;
    }, kMomentMs + 30000));
    said += QString::fromLocal8Bit(program.readAll());  // what came as the program ended
    const QStringList ready = linesAfter(said, kReadyLine);
    ASSERT_EQ(ready.size(), 1) << said.toStdString();
    const qint64 encoder = ready.first().toLongLong();
    const pid_t pid = pid_t(program.processId());
    if (way.signal)
        ::kill(pid, way.signal);
    if (way.insisting) {
        // Once the first is taken, so that the two cannot merge into one.
        EXPECT_TRUE(
            testsupport::spinUntil([&] { return !signalPending(pid, way.signal); }, kEndMs));
        ::kill(pid, way.signal);
    }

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
        EXPECT_EQ(program.exitCode(), way.signal) << said.toStdString();
    } else {
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
    }
    if (encoder > 0) {
        const bool held = std::strcmp(way.moment, "paused") == 0;
        if (held && way.signal == SIGKILL && !testsupport::heldGroupWokenByParentDeath(encoder)) {
            ::kill(-pid_t(encoder), SIGKILL);
            GTEST_SKIP() << "a reaper in this session keeps a held encoder asleep";
        }
        // Also a held one: no process of its group is left, stopped or not.
        EXPECT_TRUE(testsupport::spinUntil(
            [&] { return testsupport::processGroupMembers(encoder).isEmpty(); }, 60000))
            << "the encoder outlived the program";
    }

    // The output folder holds what was finished, unchanged, and nothing else.
    QStringList keptNames;
    for (const QString& kept : linesAfter(said, kKeptLine)) {
        const QString name = kept.section('\t', 0, 0);
        keptNames << name;
        EXPECT_EQ(sha1Of(out.filePath(name)), kept.section('\t', 1).toLatin1())
            << name.toStdString();
    }
    EXPECT_EQ(entriesIn(out.path()), keptNames) << entriesIn(out.path()).join(' ').toStdString();
    if (finished) {
        ASSERT_EQ(keptNames.size(), 1) << said.toStdString();
        EXPECT_NEAR(mediaSeconds(out.filePath(keptNames.first())), kShortClipSeconds, 0.5);
    } else {
        EXPECT_TRUE(keptNames.isEmpty()) << keptNames.join(' ').toStdString();
    }
    // Nor does the preview leave its blank picture in the program's folder.
    EXPECT_FALSE(QFile::exists(stage.filePath(kBlankPictureFile)));
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ProgramEnded,
    ::testing::Values(ProgramEnding{"idle", SIGTERM}, ProgramEnding{"idle", 0},
                      ProgramEnding{"running", SIGTERM}, ProgramEnding{"running", SIGINT},
                      ProgramEnding{"running", 0}, ProgramEnding{"running", SIGHUP},
                      ProgramEnding{"running", SIGTERM, true}, ProgramEnding{"running", SIGKILL},
                      ProgramEnding{"paused", SIGTERM}, ProgramEnding{"paused", SIGINT},
                      ProgramEnding{"paused", 0}, ProgramEnding{"paused", SIGKILL},
                      ProgramEnding{"finished", SIGTERM}, ProgramEnding{"finished", 0},
                      ProgramEnding{"playing", SIGTERM}, ProgramEnding{"playing", SIGINT},
                      ProgramEnding{"playing", 0},
                      ProgramEnding{"previewPaused", SIGTERM}, ProgramEnding{"previewPaused", 0},
                      ProgramEnding{"previewEnded", SIGTERM}, ProgramEnding{"previewEnded", 0}),
    [](const ::testing::TestParamInfo<ProgramEnding>& info) { return endingName(info.param); });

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

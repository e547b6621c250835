// The encoder outlives no converter with its partial file: when the program that started it
// dies (also while the job is held), or stops reading what the job says, or the encoder is
// told to quit, it ends its ffmpeg, removes the partial file and exits; an ffmpeg that does
// not end on the signal is killed after a grace. A stop while the finished file is checked
// removes it; once the file has its name the job counts as finished. A stop does not wait
// for the reading of the sources nor for a look at the sources or the file, and one that
// comes as ffmpeg starts still ends it; a stopped job says so. Real
// encoder, with the real ffmpeg or a stand-in that never stops, and a stand-in ffprobe or a
// preloaded shim that hold the encoder at a chosen moment; the dying program is this binary
// started with kParentArgument, which starts the encoder as the window does.
#include "encworkrun.h"
#include "platform/encoderprocess.h"
#include "platform/jobverdict.h"
#include "platform/partialoutput.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace encworktest;
using testsupport::partialFilesIn;

namespace {

constexpr char kParentArgument[] = "--encoder-parent";
constexpr char kEncoderLine[] = "encoder=";
constexpr char kEndedLine[] = "ended=";
constexpr char kOutputName[] = "out.mp4";
constexpr int kStartMs = 60000;
constexpr int kEndMs = 60000;

// The program that starts the encoder and may be killed: prints the encoder's pid and
// keeps reading what the encoder says until it dies or the encoder ends, whose exit status
// it prints.
int runParent(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QProcess encoder;
    encoder.setWorkingDirectory(testsupport::stageDir());
    platform::runInOwnProcessGroup(encoder);
    QObject::connect(&encoder, &QProcess::finished, [&](int code, QProcess::ExitStatus how) {
        std::printf("%s%d\n", kEndedLine, how == QProcess::NormalExit ? code : -1);
        std::fflush(stdout);
        app.quit();
    });
    encoder.start(encworkPath(), app.arguments().mid(2));
    if (!encoder.waitForStarted(kStartMs))
        return 2;
    std::printf("%s%lld\n", kEncoderLine, encoder.processId());
    std::fflush(stdout);
    return app.exec();
}

class LongClip : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, path(), 20));
    }
    void TearDown() override { delete s_dir; }
    static QString path() { return s_dir->filePath("long.mp4"); }

private:
    static QTemporaryDir* s_dir;
};

QTemporaryDir* LongClip::s_dir = nullptr;

// A job of many seconds, as the converter gives it.
QStringList jobArgs(const QString& output)
{
    return {"-i", LongClip::path(), "-y", "-s", "1920x1080", "-vcodec", "libx264", "-threads", "2",
            "-acodec", "libfaac", output};
}

// A short job: the stop tests time the encoder's end, not ffmpeg's.
QStringList lightJobArgs(const QString& output)
{
    return {"-i", LongClip::path(), "-y", "-s", "320x240", "-vcodec", "mpeg4", "-acodec", "libmp3lame", output};
}

// A short trimmed job: its check reads the sources beside ffmpeg and the written file after
// it. (A job over whole sources is mostly judged from what ffmpeg itself said.)
QStringList checkedJobArgs(const QString& output)
{
    return QStringList{"-t", "15"} + lightJobArgs(output);
}

// Far more than an encoder needs to end its ffmpeg and go on a loaded machine, far less than
// a held look at the sources or the file lasts, or the grace a lost signal would cost.
constexpr int kStopEndsWithinMs = 3000;

// The last words of a stopped job, as the encoder writes them.
bool saysItWasStopped(const QByteArray& said)
{
    return said.endsWith(QByteArray(jobverdict::kFailedPrefix) + jobverdict::kStoppedWords + "\n");
}

bool ffmpegRuns(qint64 encoder)
{
    return testsupport::processGroupMembers(encoder).size() > 1;
}

class EncoderJob : public ::testing::Test
{
protected:
    // Whatever a failed check left of the job.
    void TearDown() override
    {
        if (m_encoder > 0 && !testsupport::processGroupMembers(m_encoder).isEmpty()) {
            ::kill(-pid_t(m_encoder), SIGKILL);
            ::kill(-pid_t(m_encoder), SIGCONT);
        }
    }

    // Starts this program as the encoder's parent with the job's arguments and learns the
    // encoder's process id from the line the parent prints; said keeps what it printed.
    void startParent(QProcess& parent, const QStringList& job, QString& said)
    {
        parent.start(QCoreApplication::applicationFilePath(), QStringList{kParentArgument} + job);
        ASSERT_TRUE(parent.waitForStarted(kStartMs));
        ASSERT_TRUE(testsupport::spinUntil([&] {
            said += QString::fromLocal8Bit(parent.readAllStandardOutput());
            return said.contains('\n') || parent.state() == QProcess::NotRunning;
        }, kStartMs));
        ASSERT_TRUE(said.startsWith(kEncoderLine)) << said.toStdString();
        m_encoder = said.mid(qsizetype(sizeof kEncoderLine - 1)).trimmed().toLongLong();
        ASSERT_GT(m_encoder, 0);
    }

    QTemporaryDir m_out;
    qint64 m_encoder = 0;
};

// The job is under way once ffmpeg has begun to write the partial file.
bool writing(qint64 encoder, const QString& folder)
{
    const QStringList partials = partialFilesIn(folder);
    return ffmpegRuns(encoder) && partials.size() == 1
           && QFileInfo(QDir(folder).filePath(partials.first())).size() > 0;
}

// The encoder's ffmpeg: the real one, or a stand-in that ignores every signal the encoder
// forwards, as an ffmpeg hung in a stalled read or write behaves, alone or with a child that
// holds its stderr open.
enum class Ffmpeg { Real, Stuck, StuckWithChild };
// How the job is told to end: its converter dies, also while the job is held, or the
// encoder gets SIGTERM.
enum class Ending { ParentKilled, HeldParentKilled, Terminated };

struct EndCase
{
    const char* name;
    Ffmpeg ffmpeg;
    Ending ending;
};

const EndCase kEndCases[] = {
    {"Running", Ffmpeg::Real, Ending::ParentKilled},
    {"Held", Ffmpeg::Real, Ending::HeldParentKilled},
    {"StuckParentKilled", Ffmpeg::Stuck, Ending::ParentKilled},
    {"StuckHeld", Ffmpeg::Stuck, Ending::HeldParentKilled},
    {"StuckTerminated", Ffmpeg::Stuck, Ending::Terminated},
    {"StuckWithChildParentKilled", Ffmpeg::StuckWithChild, Ending::ParentKilled},
    {"StuckWithChildTerminated", Ffmpeg::StuckWithChild, Ending::Terminated},
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

bool gone(qint64 pid)
{
    return testsupport::processState(pid).isEmpty();
}

class JobEnd : public EncoderJob, public ::testing::WithParamInterface<EndCase>
{
protected:
    // Puts the stuck stand-in first in the parent's PATH (the encoder inherits it; ffprobe
    // stays the real one). Once it ignores the signals it writes its pid to m_ranFile.
    void useStuckFfmpeg(QProcess& parent, bool withChild)
    {
        m_ranFile = m_tools.filePath("ran");
        const QString script = m_tools.filePath("ffmpeg");
        ASSERT_TRUE(writeText(script, QString("#!/bin/sh\ntrap '' TERM INT HUP QUIT\n%1"
                                              "echo $$ > '%2'\nexec sleep 1000\n")
                                          .arg(withChild ? "sleep 1000 &\n" : "", m_ranFile)));
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", m_tools.path() + ":" + environment.value("PATH"));
        parent.setProcessEnvironment(environment);
    }

    // The stand-in's pid once it runs, 0 before.
    qint64 stuckFfmpeg() const
    {
        QFile ran(m_ranFile);
        if (!ran.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = ran.readAll();
        return text.endsWith('\n') ? text.trimmed().toLongLong() : 0;
    }

    QTemporaryDir m_tools;
    QString m_ranFile;
};

TEST_P(JobEnd, LeavesNoProcessNorPartialFile)
{
    const EndCase& c = GetParam();
    QProcess parent;
    if (c.ffmpeg != Ffmpeg::Real)
        ASSERT_NO_FATAL_FAILURE(useStuckFfmpeg(parent, c.ffmpeg == Ffmpeg::StuckWithChild));
    QString said;
    ASSERT_NO_FATAL_FAILURE(startParent(parent, jobArgs(m_out.filePath(kOutputName)), said));
    qint64 stuck = 0;
    if (c.ffmpeg == Ffmpeg::Real)
        ASSERT_TRUE(testsupport::spinUntil([&] { return writing(m_encoder, m_out.path()); }, kStartMs));
    else
        ASSERT_TRUE(testsupport::spinUntil([&] { return (stuck = stuckFfmpeg()) > 0; }, kStartMs));
    const bool held = c.ending == Ending::HeldParentKilled;
    if (held) {
        ::kill(-pid_t(m_encoder), SIGSTOP);
        // Taken anew: a short-lived ffprobe of the job's set-up may have ended meanwhile.
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return testsupport::allStopped(testsupport::processGroupMembers(m_encoder)); },
            kStartMs));
    }

    if (c.ending == Ending::Terminated) {
        ::kill(pid_t(m_encoder), SIGTERM);
        EXPECT_TRUE(testsupport::spinUntil([&] {
            said += QString::fromLocal8Bit(parent.readAllStandardOutput());
            return said.contains(kEndedLine);
        }, kEndMs)) << "the encoder did not end";
        EXPECT_TRUE(said.endsWith(QString("%1%2\n").arg(kEndedLine).arg(128 + SIGTERM)))
            << said.toStdString();
    } else {
        parent.kill();
        ASSERT_TRUE(parent.waitForFinished(kEndMs));
        if (held && !testsupport::heldGroupWokenByParentDeath(m_encoder))
            GTEST_SKIP() << "a reaper in this session keeps a held encoder asleep";
    }
    // The stand-in's child keeps its place in the group: only the stand-in is the encoder's.
    EXPECT_TRUE(testsupport::spinUntil([&] {
        return c.ffmpeg == Ffmpeg::StuckWithChild ? gone(m_encoder) && gone(stuck)
                                                  : testsupport::processGroupMembers(m_encoder).isEmpty();
    }, kEndMs)) << "the encoder or its ffmpeg outlived the job";
    EXPECT_EQ(partialFilesIn(m_out.path()).join(' ').toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(m_out.filePath(kOutputName)));
}

INSTANTIATE_TEST_SUITE_P(Job, JobEnd, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

// The encoder with its stderr on a pipe whose read end the test holds.
pid_t startOnPipe(const QStringList& args, int* readEnd)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    const QByteArray program = QFile::encodeName(encworkPath());
    const QByteArray folder = QFile::encodeName(testsupport::stageDir());
    QList<QByteArray> held;
    std::vector<char*> argv = {const_cast<char*>(program.constData())};
    for (const QString& arg : args) {
        held << QFile::encodeName(arg);
        argv.push_back(held.last().data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (chdir(folder.constData()) != 0 || dup2(pipeEnds[1], STDERR_FILENO) < 0)
            _exit(127);
        execv(program.constData(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    *readEnd = pipeEnds[0];
    fcntl(*readEnd, F_SETFL, O_NONBLOCK);
    return pid;
}

TEST_F(EncoderJob, NobodyReadingEndsTheJobAndItsPartialFile)
{
    int readEnd = -1;
    const pid_t pid = startOnPipe(jobArgs(m_out.filePath(kOutputName)), &readEnd);
    ASSERT_GT(pid, 0);
    m_encoder = pid;
    QByteArray said;
    const bool progressed = testsupport::spinUntil([&] {
        char buffer[4096];
        for (ssize_t n; (n = read(readEnd, buffer, sizeof buffer)) > 0;)
            said.append(buffer, n);
        return said.contains("time=") && writing(pid, m_out.path());
    }, kStartMs);
    close(readEnd);
    ASSERT_TRUE(progressed) << said.toStdString();

    int status = 0;
    bool reaped = false;
    EXPECT_TRUE(testsupport::spinUntil([&] {
        reaped = reaped || waitpid(pid, &status, WNOHANG) == pid;
        return reaped;
    }, kEndMs)) << "the encoder went on without a reader";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGPIPE);
    EXPECT_TRUE(testsupport::processGroupMembers(pid).isEmpty()) << "ffmpeg outlived the encoder";
    EXPECT_EQ(partialFilesIn(m_out.path()).join(' ').toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(m_out.filePath(kOutputName)));
}

// Holds the encoder at a chosen moment of its end, until released: a stand-in ffprobe first
// in PATH whose packet listing of a file that names `held` waits (its real listing follows),
// with libav not loaded so that the stream check lists through ffprobe; or a preloaded shim
// that waits right after the encoder's rename. Each says on a marker file that it holds.
class Hold
{
public:
    Hold() = default;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { release(); }

    bool listing(const QString& held)
    {
        const QString real = QStandardPaths::findExecutable("ffprobe");
        const QString script = m_tools.filePath("ffprobe");
        const QString text = QString("#!/bin/sh\n"
                                     "case \"$*\" in\n"
                                     "  *packet=*'%1'*) : > '%2'; n=0\n"
                                     "    while [ ! -e '%3' ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done ;;\n"
                                     "esac\n"
                                     "exec '%4' \"$@\"\n")
                                 .arg(held, marker(), releaseFile(), real);
        if (real.isEmpty() || !writeText(script, text)
            || !QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        m_environment.insert("PATH", m_tools.path() + ":" + m_environment.value("PATH"));
        m_environment.insert("ENCWORK_LIBAVFORMAT", "libavformat-none.so.0");
        return true;
    }
    void afterRename()
    {
        m_environment.insert("LD_PRELOAD", RENAMEHOLD_PATH);
        m_environment.insert("RENAMEHOLD_MARKER", marker());
        m_environment.insert("RENAMEHOLD_RELEASE", releaseFile());
    }
    const QProcessEnvironment& environment() const { return m_environment; }
    bool holds() const { return QFileInfo::exists(marker()); }
    void release() { writeText(releaseFile(), {}); }

private:
    QString marker() const { return m_tools.filePath("holding"); }
    QString releaseFile() const { return m_tools.filePath("release"); }

    QTemporaryDir m_tools;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

// When a stop reaches the encoder: while a trimmed job looks for its key frame before ffmpeg
// runs; after ffmpeg ended, while the finished file is checked, or right after the file took
// its name.
enum class Moment { Planned, Checked, Named };

struct DecisionCase
{
    const char* name;
    Moment moment;
    int exitStatus;
    bool kept;
};

const DecisionCase kDecisionCases[] = {
    {"StopBeforeFfmpegRuns", Moment::Planned, 128 + SIGTERM, false},
    {"StopWhileTheFileIsChecked", Moment::Checked, 128 + SIGTERM, false},
    {"StopOnceTheFileIsNamed", Moment::Named, 0, true},
};

void PrintTo(const DecisionCase& c, std::ostream* os)
{
    *os << c.name;
}

class JobEndAndItsFile : public EncoderJob, public ::testing::WithParamInterface<DecisionCase>
{
};

TEST_P(JobEndAndItsFile, AStopRemovesTheFileUnlessItWasNamed)
{
    const DecisionCase& c = GetParam();
    Hold hold;
    const QString output = m_out.filePath("out.avi");
    QStringList args = lightJobArgs(output);
    if (c.moment == Moment::Planned) {
        ASSERT_TRUE(hold.listing(QFileInfo(LongClip::path()).fileName()));
        args = QStringList{"-ss", "1", "-t", "1"} + args;
    } else if (c.moment == Moment::Checked) {
        ASSERT_TRUE(hold.listing(partialoutput::kSuffix));
        args = checkedJobArgs(output);
    } else {
        hold.afterRename();
    }
    QProcess encoder;
    encoder.setProcessEnvironment(hold.environment());
    startEncwork(encoder, args);
    ASSERT_TRUE(encoder.waitForStarted(kStartMs));
    m_encoder = encoder.processId();
    ASSERT_TRUE(testsupport::spinUntil([&] { return hold.holds() || encoder.state() == QProcess::NotRunning; },
                                       kJobTimeoutMs));
    ASSERT_TRUE(hold.holds()) << encoder.readAllStandardError().toStdString();
    if (c.moment == Moment::Named)
        EXPECT_TRUE(QFileInfo::exists(output));
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(m_encoder), SIGTERM);
    // A held look is let go only once the encoder has ended: the stop must not wait for it.
    if (c.moment == Moment::Named)
        hold.release();
    EXPECT_TRUE(testsupport::spinUntil([&] { return encoder.state() == QProcess::NotRunning; }, kStopEndsWithinMs))
        << "the job went on after the stop: still there after " << clock.elapsed() << " ms";
    hold.release();
    ASSERT_TRUE(encoder.state() == QProcess::NotRunning || encoder.waitForFinished(kEndMs));
    const QByteArray said = encoder.readAllStandardError();
    EXPECT_EQ(encoder.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(encoder.exitCode(), c.exitStatus) << said.toStdString();
    EXPECT_EQ(saysItWasStopped(said), !c.kept) << said.toStdString();
    EXPECT_EQ(QFileInfo::exists(output), c.kept);
    EXPECT_EQ(partialFilesIn(m_out.path()).join(' ').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Job, JobEndAndItsFile, ::testing::ValuesIn(kDecisionCases),
                         [](const ::testing::TestParamInfo<DecisionCase>& info) {
                             return std::string(info.param.name);
                         });

class JobEndAtItsStart : public EncoderJob
{
};

// A stop that comes as the job starts reaches ffmpeg also while it is being started. A long
// PATH to search before ffmpeg is found widens that moment.
TEST_F(JobEndAtItsStart, AStopAsTheJobStartsEndsItAtOnce)
{
    // Short names: the whole variable must stay within what one exec takes.
    QTemporaryDir nowhere(QDir::tempPath() + "/p-XXXXXX");
    QStringList search;
    for (int i = 0; i < 3000; ++i)
        search << nowhere.filePath(QString::number(i));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", search.join(':') + ':' + environment.value("PATH"));
    const QString output = m_out.filePath(kOutputName);
    QProcess encoder;
    encoder.setProcessEnvironment(environment);
    startEncwork(encoder, jobArgs(output));
    ASSERT_TRUE(encoder.waitForStarted(kStartMs));
    m_encoder = encoder.processId();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return !partialFilesIn(m_out.path()).isEmpty() || encoder.state() == QProcess::NotRunning; },
        kStartMs));
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(m_encoder), SIGTERM);
    EXPECT_TRUE(testsupport::spinUntil([&] { return encoder.state() == QProcess::NotRunning; }, kStopEndsWithinMs))
        << "the job went on after the stop: still there after " << clock.elapsed() << " ms";
    ASSERT_TRUE(encoder.state() == QProcess::NotRunning || encoder.waitForFinished(kEndMs));
    const QByteArray said = encoder.readAllStandardError();
    EXPECT_EQ(encoder.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(saysItWasStopped(said)) << said.toStdString();
    EXPECT_TRUE(testsupport::spinUntil([&] { return testsupport::processGroupMembers(m_encoder).isEmpty(); },
                                       kEndMs));
    EXPECT_EQ(partialFilesIn(m_out.path()).join(' ').toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(output));
}

void PrintTo(Ending ending, std::ostream* os)
{
    *os << (ending == Ending::Terminated     ? "Terminated"
            : ending == Ending::ParentKilled ? "ParentKilled"
                                             : "HeldParentKilled");
}

class JobEndWithoutWaiting : public EncoderJob, public ::testing::WithParamInterface<Ending>
{
};

// The reading of the sources for the stream check is held, as a big source read at low
// priority holds it: the job ends when it is told to all the same.
TEST_P(JobEndWithoutWaiting, AStopDoesNotWaitForTheReadingOfTheSources)
{
    Hold hold;
    ASSERT_TRUE(hold.listing(LongClip::path()));
    QProcess parent;
    parent.setProcessEnvironment(hold.environment());
    QString said;
    ASSERT_NO_FATAL_FAILURE(startParent(parent, checkedJobArgs(m_out.filePath(kOutputName)), said));
    ASSERT_TRUE(testsupport::spinUntil([&] { return hold.holds() && partialFilesIn(m_out.path()).size() == 1; },
                                       kStartMs));

    QElapsedTimer clock;
    clock.start();
    if (GetParam() == Ending::Terminated) {
        ::kill(pid_t(m_encoder), SIGTERM);
    } else {
        parent.kill();
        ASSERT_TRUE(parent.waitForFinished(kEndMs));
    }
    EXPECT_TRUE(testsupport::spinUntil([&] { return gone(m_encoder); }, kStopEndsWithinMs))
        << "the encoder waited for the reading of its sources: still there after " << clock.elapsed() << " ms";
    hold.release();
    if (GetParam() == Ending::Terminated) {
        EXPECT_TRUE(testsupport::spinUntil([&] {
            said += QString::fromLocal8Bit(parent.readAllStandardOutput());
            return said.contains(kEndedLine);
        }, kEndMs));
        EXPECT_TRUE(said.endsWith(QString("%1%2\n").arg(kEndedLine).arg(128 + SIGTERM))) << said.toStdString();
    }
    EXPECT_TRUE(testsupport::spinUntil([&] { return testsupport::processGroupMembers(m_encoder).isEmpty(); },
                                       kEndMs))
        << "the encoder's ffmpeg or ffprobe outlived the job";
    EXPECT_EQ(partialFilesIn(m_out.path()).join(' ').toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(m_out.filePath(kOutputName)));
}

INSTANTIATE_TEST_SUITE_P(Job, JobEndWithoutWaiting, ::testing::Values(Ending::Terminated, Ending::ParentKilled),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return ::testing::PrintToString(info.param);
                         });

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QString(argv[1]) == kParentArgument)
        return runParent(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new LongClip);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

// Guards of the encoder: never overwrite the input, report refused writes the
// way the converter recognises them, and behave as one process under signals.
#include "conversion/encoderoutput.h"
#include "encworkrun.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

using namespace encworktest;
using testsupport::Clip;

namespace {

std::unique_ptr<QTemporaryDir> g_dir;

QString clip(const QString& name)
{
    return g_dir->filePath(name);
}

class EncworkSafety : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        g_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(testsupport::makeClip(Clip::VideoWithAudio, clip("av.mp4"), 1.0));
        ASSERT_TRUE(testsupport::makeClip(Clip::Wide16x9, clip("slow.mp4"), 8.0));
    }
    static void TearDownTestSuite() { g_dir.reset(); }
};

QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

TEST_F(EncworkSafety, OutputThatIsTheInputIsRefused)
{
    const QString input = clip("av.mp4");
    const QByteArray before = digest(input);
    ASSERT_EQ(::link(QFile::encodeName(input).constData(), QFile::encodeName(clip("hard.mp4")).constData()), 0);
    const QString script = clip("same.avs");
    ASSERT_TRUE(writeText(script, scriptText(input, 320, 240, 1.0)));
    const QString outputs[] = {input, clip("hard.mp4"), clip("./av.mp4")};
    for (const QString& out : outputs) {
        for (const QString& in : {input, script}) {
            const EncworkRun run = runEncwork({"-i", in, "-y", "-vcodec", "mpeg4", "-acodec", "libfaac", out});
            EXPECT_NE(run.exitCode, 0) << out.toStdString();
            EXPECT_TRUE(run.stderrAll().contains("same file")) << run.stderrAll().toStdString();
        }
    }
    EXPECT_EQ(digest(input), before);
}

bool reportsWriteFailure(const EncworkRun& run)
{
    encoderoutput::ConversionOutputReader reader;
    QList<encoderoutput::ConversionChunk> chunks;
    for (const QByteArray& piece : run.stderrPieces)
        chunks += reader.append(piece);
    chunks += reader.finish();
    for (const auto& chunk : chunks)
        if (chunk.kind == encoderoutput::ConversionChunk::WriteFailure)
            return true;
    return false;
}

TEST_F(EncworkSafety, RefusedWritesSayOperationNotPermitted)
{
    // A file-size limit of 20 KB, and a device that is always full.
    const QString limited = clip("limited.avi");
    QProcess shell;
    shell.setWorkingDirectory(testsupport::stageDir());
    shell.start("bash", {"-c", "ulimit -f 20; exec \"$0\" \"$@\"", encworkPath(), "-i",
                         clip("slow.mp4"), "-y", "-vcodec", "mpeg4", "-b", "2000K", "-acodec",
                         "libmp3lame", limited});
    ASSERT_TRUE(shell.waitForFinished(60000));
    const QByteArray said = shell.readAllStandardError();
    EXPECT_NE(shell.exitCode(), 0);
    EXPECT_TRUE(said.contains("Operation not permitted")) << said.toStdString();
    EXPECT_FALSE(said.contains("overhead")) << "a refused job must not look finished";
    EncworkRun limitedRun;
    limitedRun.stderrPieces.push_back(said);
    EXPECT_TRUE(reportsWriteFailure(limitedRun));

    const QString full = clip("full.mp4");
    ASSERT_TRUE(QFile::link("/dev/full", full));
    const EncworkRun run = runEncwork({"-i", clip("av.mp4"), "-y", "-vcodec", "mpeg4", "-acodec",
                                       "libfaac", full});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.stderrAll().contains("Operation not permitted")) << run.stderrAll().toStdString();
    EXPECT_TRUE(reportsWriteFailure(run));
}

QList<qint64> childrenOf(qint64 pid)
{
    QFile file(QString("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> pids;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& p : file.readAll().split(' '))
            if (!p.trimmed().isEmpty())
                pids << p.trimmed().toLongLong();
    return pids;
}

bool alive(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

char state(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray text = stat.readAll();
    return text.at(text.lastIndexOf(')') + 2);
}

// A job that runs for several seconds, started as the converter starts it.
struct SlowJob
{
    QProcess process;
    QByteArray said;
    qint64 ffmpeg = 0;

    SlowJob()
    {
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { said += process.readAllStandardError(); });
        startEncwork(process, {"-i", clip("slow.mp4"), "-y", "-s", "1920x1080", "-vcodec", "libx264",
                               "-threads", "2", "-acodec", "libfaac", clip("slow-out.mp4")});
    }
    bool waitForProgress()
    {
        return testsupport::spinUntil([this] { return said.contains("time="); }, 20000);
    }
    bool findFfmpeg()
    {
        const auto kids = childrenOf(process.processId());
        ffmpeg = kids.isEmpty() ? 0 : kids.first();
        return ffmpeg > 0;
    }
    ~SlowJob()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(-pid_t(process.processId()), SIGCONT);
            ::kill(-pid_t(process.processId()), SIGKILL);
            process.waitForFinished(5000);
        }
    }
};

TEST_F(EncworkSafety, KillingEncworkLeavesNoFfmpeg)
{
    SlowJob job;
    ASSERT_TRUE(job.waitForProgress()) << job.said.toStdString();
    ASSERT_TRUE(job.findFfmpeg());
    ::kill(pid_t(job.process.processId()), SIGKILL);  // the wrapper alone
    ASSERT_TRUE(job.process.waitForFinished(5000));
    EXPECT_TRUE(testsupport::spinUntil([&] { return !alive(job.ffmpeg); }, 5000));
}

TEST_F(EncworkSafety, TerminationIsForwardedToFfmpeg)
{
    SlowJob job;
    ASSERT_TRUE(job.waitForProgress()) << job.said.toStdString();
    ASSERT_TRUE(job.findFfmpeg());
    job.process.terminate();  // SIGTERM to encwork's pid only
    ASSERT_TRUE(job.process.waitForFinished(10000));
    EXPECT_NE(job.process.exitCode(), 0);
    EXPECT_FALSE(alive(job.ffmpeg));
    EXPECT_FALSE(job.said.contains("overhead"));
}

TEST_F(EncworkSafety, StoppingTheGroupStopsTheProgress)
{
    SlowJob job;
    ASSERT_TRUE(job.waitForProgress()) << job.said.toStdString();
    ASSERT_TRUE(job.findFfmpeg());
    const pid_t group = pid_t(job.process.processId());
    ASSERT_EQ(::kill(-group, SIGSTOP), 0);
    EXPECT_TRUE(testsupport::spinUntil([&] { return state(job.ffmpeg) == 'T'; }, 3000));
    testsupport::spin(200);
    const qsizetype frozen = job.said.size();
    testsupport::spin(1500);
    EXPECT_EQ(job.said.size(), frozen) << "progress went on while stopped";
    ASSERT_EQ(::kill(-group, SIGCONT), 0);
    EXPECT_TRUE(testsupport::spinUntil([&] { return job.said.size() > frozen; }, 10000));
}

}  // namespace

// Guards of the encoder: never overwrite the input, never leave a broken file under an
// output name, report refused writes the way the converter recognises them, and behave as
// one process under signals.
#include "conversion/encoderoutput.h"
#include "encworkrun.h"
#include "platform/jobverdict.h"
#include "platform/outputnumbering.h"
#include "platform/partialoutput.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <limits>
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
        ASSERT_TRUE(testsupport::makeClip(Clip::TextAsMp4, clip("text.mp4")));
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
    const QList<encoderoutput::ConversionChunk> chunks = chunksOf(run);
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
    EXPECT_FALSE(QFileInfo::exists(limited)) << "a refused write left a broken output";
    const QStringList left = testsupport::partialFilesIn(g_dir->path());
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();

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

    explicit SlowJob(const QString& output = clip("slow-out.mp4"))
    {
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { said += process.readAllStandardError(); });
        startEncwork(process, {"-i", clip("slow.mp4"), "-y", "-s", "1920x1080", "-vcodec", "libx264",
                               "-threads", "2", "-acodec", "libfaac", output});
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

TEST_F(EncworkSafety, AJobWritesAHiddenPartialFileAndEndedEarlyLeavesNoOutput)
{
    QTemporaryDir out;
    const QString output = out.filePath("Camera 00012.mp4");
    {
        // Ended by a signal that encwork sees: nothing of the job is left.
        SlowJob job(output);
        ASSERT_TRUE(job.waitForProgress()) << job.said.toStdString();
        const QString partial = QFile::decodeName(
            partialoutput::partialPath(QFile::encodeName(output).toStdString(), long(job.process.processId()))
                .c_str());
        EXPECT_EQ(testsupport::partialFilesIn(out.path()), QStringList{QFileInfo(partial).fileName()});
        EXPECT_TRUE(QFileInfo(partial).isHidden());
        EXPECT_EQ(QFileInfo(partial).path(), out.path());
        EXPECT_FALSE(QFileInfo::exists(output));
        job.process.terminate();
        ASSERT_TRUE(job.process.waitForFinished(10000));
        EXPECT_NE(job.process.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(output));
        EXPECT_TRUE(testsupport::partialFilesIn(out.path()).isEmpty());
    }
    {
        // Killed outright: it cannot clean up, but its partial file is no output.
        SlowJob job(output);
        ASSERT_TRUE(job.waitForProgress()) << job.said.toStdString();
        ::kill(pid_t(job.process.processId()), SIGKILL);
        ASSERT_TRUE(job.process.waitForFinished(5000));
        EXPECT_FALSE(QFileInfo::exists(output));
        EXPECT_EQ(testsupport::partialFilesIn(out.path()).size(), 1);
    }
    // The next job for that output removes what the killed one left.
    const EncworkRun next = runEncwork({"-i", clip("av.mp4"), "-y", "-vcodec", "mpeg4", "-acodec",
                                        "libfaac", output});
    EXPECT_EQ(next.exitCode, 0) << next.stderrAll().toStdString();
    EXPECT_EQ(probeFile(output).value("video.codec_name"), "mpeg4");
    const QStringList left = testsupport::partialFilesIn(out.path());
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

TEST_F(EncworkSafety, AnExistingOutputIsReplacedOnlyBySuccessAndOnlyWithY)
{
    struct Case
    {
        const char* name;
        bool overwrite;
        bool oldFile;
        const char* input;
        bool succeeds;
        bool newFile;  // the output afterwards is the job's file (else the old one, or none)
    };
    const Case cases[] = {
        {"y-success-replaces", true, true, "av.mp4", true, true},
        {"y-failure-keeps-old", true, true, "text.mp4", false, false},
        {"y-failure-leaves-none", true, false, "text.mp4", false, false},
        {"no-y-never-replaces", false, true, "av.mp4", false, false},
        {"no-y-writes-new", false, false, "av.mp4", true, true},
    };
    const QByteArray inputBefore = digest(clip("av.mp4"));
    for (const Case& c : cases) {
        QTemporaryDir out;
        const QString output = out.filePath("out.avi");
        const QByteArray old = "an older file of that name";
        if (c.oldFile)
            ASSERT_TRUE(writeText(output, QString::fromLatin1(old)));
        QStringList args = {"-i", clip(c.input)};
        if (c.overwrite)
            args << "-y";
        args << "-vcodec" << "mpeg4" << "-acodec" << "libmp3lame" << output;
        const EncworkRun run = runEncwork(args);

        EXPECT_EQ(run.exitCode == 0, c.succeeds) << c.name << "\n" << run.stderrAll().toStdString();
        QFile file(output);
        const bool exists = file.open(QIODevice::ReadOnly);
        const QByteArray content = exists ? file.readAll() : QByteArray();
        if (c.newFile)
            EXPECT_EQ(probeFile(output).value("video.codec_name"), "mpeg4") << c.name;
        else if (c.oldFile)
            EXPECT_EQ(content, old) << c.name;
        else
            EXPECT_FALSE(exists) << c.name;
        EXPECT_TRUE(testsupport::partialFilesIn(out.path()).isEmpty()) << c.name;
    }
    EXPECT_EQ(digest(clip("av.mp4")), inputBefore);
}

// A folder name that would pass for a line of its own if a path were printed raw.
constexpr char kSplittingFolder[] = "bad\r\n[error] encwork: written as: /tmp/OTHER";

// The lines as the converter splits what encwork said.
QList<QByteArray> linesOf(const QByteArray& said)
{
    QByteArray text = said;
    text.replace('\r', '\n');
    return text.split('\n');
}

// Runs a job under the shim that refuses the no-replace rename and hard links, and tells
// whether the shim refused a hard link.
struct NoLinks
{
    QTemporaryDir dir;
    QString log = dir.filePath("refused");
    NoLinks()
    {
        qputenv("LD_PRELOAD", NOLINKSHIM_PATH);
        qputenv("NOLINKSHIM_LOG", QFile::encodeName(log));
    }
    ~NoLinks()
    {
        qunsetenv("LD_PRELOAD");
        qunsetenv("NOLINKSHIM_LOG");
    }
    bool refusedALink() const
    {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("link\n");
    }
};

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Deletes the file at path and saves content under its name, again until the new file has the
// freed inode number, as a file system tends to hand it out. Whether it came back.
bool savedAnewUnderItsNumber(const QString& path, const QByteArray& content)
{
    const ino_t old = inodeOf(path);
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!QFile::remove(path) || !writeText(path, QString::fromLatin1(content)))
            return false;
        if (inodeOf(path) == old)
            return true;
    }
    return false;
}

// Whatever the user puts under the output name while the job runs stays as it is, whether the
// job ends well (its file then takes the next number) or fails.
TEST_F(EncworkSafety, ANameTakenWhileTheJobRunsIsNeverReplaced)
{
    struct Case
    {
        const char* name;
        const char* thing;      // what appears: "file", "link" (to another file), "broken link"
        const char* firstNumber;  // as the converter gives it; nullptr: none given
        bool killFfmpeg;        // the job fails instead
        const char* writtenAs;  // the job's file afterwards; nullptr: none
        bool stoodThere = false;  // a file stood under the name at the start, which the user
                                  // deletes before saving a new one (its inode number would
                                  // return, were the job not holding the file)
        const char* folder = nullptr;  // the output folder inside the temporary one
        bool noLinks = false;   // a file system without the no-replace rename and hard links
    };
    const Case cases[] = {
        {"file", "file", "4", false, "clip4.mp4"},
        {"link", "link", nullptr, false, "clip1.mp4"},
        {"broken link", "broken link", "2", false, "clip2.mp4"},
        {"file, job fails", "file", "4", true, nullptr},
        {"the replaced file deleted and a new one saved", "file", nullptr, false, "clip1.mp4", true},
        {"a folder name with line ends", "file", nullptr, false, "clip1.mp4", false, kSplittingFolder},
        {"no hard links", "file", "3", false, "clip3.mp4", false, nullptr, true},
    };
    QStringList skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir top;
        const QString folder = c.folder ? top.filePath(QString::fromUtf8(c.folder)) : top.path();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString output = folder + "/clip.mp4";
        const QString other = folder + "/notes.txt";
        const QByteArray mine = "the user's own file";
        ASSERT_TRUE(writeText(other, QString::fromLatin1(mine)));
        if (c.stoodThere) {
            // The case proves something only where a file nothing holds gets its number back.
            ASSERT_TRUE(writeText(output, "a file nothing holds"));
            if (!savedAnewUnderItsNumber(output, "its successor")) {
                skipped << QString("%1: this file system gives a deleted file's inode number to no new "
                                   "file").arg(c.name);
                continue;
            }
            ASSERT_TRUE(writeText(output, "the file the job may replace"));
        }
        if (c.firstNumber)
            qputenv(outputnumbering::kFirstNumberVariable, c.firstNumber);
        std::unique_ptr<NoLinks> noLinks(c.noLinks ? new NoLinks : nullptr);
        SlowJob job(output);
        qunsetenv("LD_PRELOAD");
        qunsetenv(outputnumbering::kFirstNumberVariable);
        ASSERT_TRUE(job.waitForProgress()) << job.said.toStdString();
        ASSERT_EQ(testsupport::partialFilesIn(folder).size(), 1);
        if (c.stoodThere)
            savedAnewUnderItsNumber(output, mine);  // the held file keeps its number to itself
        else if (QString(c.thing) == "file")
            ASSERT_TRUE(writeText(output, QString::fromLatin1(mine)));
        else
            ASSERT_TRUE(QFile::link(QString(c.thing) == "link" ? other : folder + "/gone", output));
        ASSERT_EQ(job.process.state(), QProcess::Running) << "the job ended before the name was taken";
        if (c.killFfmpeg) {
            ASSERT_TRUE(job.findFfmpeg());
            ::kill(pid_t(job.ffmpeg), SIGKILL);
        }
        ASSERT_TRUE(job.process.waitForFinished(120000));
        job.said += job.process.readAllStandardError();

        EXPECT_EQ(job.process.exitCode() == 0, !c.killFfmpeg) << job.said.toStdString();
        const QFileInfo taken(output);
        if (QString(c.thing) == "file") {
            EXPECT_FALSE(taken.isSymLink());
            QFile file(output);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), mine);
        } else {
            EXPECT_TRUE(taken.isSymLink());
            EXPECT_EQ(taken.symLinkTarget(), QString(c.thing) == "link" ? other : folder + "/gone");
        }
        QFile kept(other);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), mine);
        QList<QByteArray> writtenAs;
        for (const QByteArray& line : linesOf(job.said)) {
            if (line.startsWith(jobverdict::kWrittenAsPrefix))
                writtenAs << line.mid(qsizetype(sizeof jobverdict::kWrittenAsPrefix) - 1);
        }
        if (c.writtenAs) {
            const QString written = folder + "/" + c.writtenAs;
            EXPECT_EQ(probeFile(written).value("video.codec_name"), "h264");
            ASSERT_EQ(writtenAs.size(), 1) << job.said.toStdString();
            EXPECT_EQ(jobverdict::unescapedPath(writtenAs.first().toStdString()),
                      QFile::encodeName(written).toStdString());
        } else {
            EXPECT_TRUE(job.said.contains(jobverdict::kFailedPrefix)) << job.said.toStdString();
            EXPECT_TRUE(writtenAs.isEmpty());
        }
        if (noLinks)
            EXPECT_TRUE(noLinks->refusedALink());
        const auto entries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        EXPECT_EQ(QDir(folder).entryList(entries).size(), c.writtenAs ? 3 : 2)
            << QDir(folder).entryList(entries).join(' ').toStdString();
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join("; ").toStdString();
}

// On a file system that refuses the no-replace rename and hard links alike, a finished job
// still takes its name through an exclusive placeholder.
TEST_F(EncworkSafety, AFileSystemWithoutHardLinksKeepsTheConvertedFile)
{
    QTemporaryDir out;
    const QString output = out.filePath("out.avi");
    NoLinks noLinks;
    const EncworkRun run = runEncwork({"-i", clip("av.mp4"), "-vcodec", "mpeg4", "-acodec", "libmp3lame", output});
    qunsetenv("LD_PRELOAD");
    EXPECT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
    EXPECT_TRUE(noLinks.refusedALink());
    EXPECT_EQ(probeFile(output).value("video.codec_name"), "mpeg4");
    EXPECT_TRUE(testsupport::partialFilesIn(out.path()).isEmpty());
}

// Where encwork can start no thread (its ffmpeg used up a process limit), the job still ends
// cleanly: its file under the output's name, and no partial file left behind.
TEST_F(EncworkSafety, AJobThatCanStartNoThreadEndsCleanly)
{
    QTemporaryDir out;
    const QString refusals = out.filePath("refused threads");
    const struct
    {
        const char* name;
        QStringList trim;
        double seconds;
    } cases[] = {
        {"whole", {}, 1.0},
        {"trimmed", {"-ss", "0.2", "-t", "0.5"}, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = out.filePath(QString("%1.avi").arg(c.name));
        qputenv("LD_PRELOAD", NOTHREADSHIM_PATH);
        qputenv("NOTHREADSHIM_LOG", QFile::encodeName(refusals));
        const EncworkRun run = runEncwork(c.trim + QStringList{"-i", clip("av.mp4"), "-vcodec", "mpeg4", "-acodec",
                                                               "libmp3lame", output});
        qunsetenv("LD_PRELOAD");
        qunsetenv("NOTHREADSHIM_LOG");
        EXPECT_TRUE(QFileInfo(refusals).size() > 0) << "no thread was refused";
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
        EXPECT_NEAR(testsupport::streamSeconds(output, "a:0"), c.seconds, 0.15);
        EXPECT_TRUE(testsupport::partialFilesIn(out.path()).isEmpty());
        QFile::remove(refusals);
    }
}

// Every line encwork prints about a failed job names a path with line ends in it whole, in
// its escaped form, whether encwork, ffprobe or ffmpeg put it there.
TEST_F(EncworkSafety, APathWithLineEndsNeverSplitsALine)
{
    QTemporaryDir top;
    const QString missing = top.filePath(QString("gone/") + kSplittingFolder);
    const QString there = top.filePath(kSplittingFolder);
    ASSERT_TRUE(QDir().mkpath(there));
    ASSERT_TRUE(writeText(there + "/out.avi", "an older file"));
    ASSERT_TRUE(QFile::copy(clip("text.mp4"), there + "/text.mp4"));
    const QStringList codecs = {"-vcodec", "mpeg4", "-acodec", "libmp3lame"};
    const struct
    {
        const char* name;
        QString folder;  // the one with line ends the job names
        QStringList args;
    } cases[] = {
        {"probing a missing file", missing, {"-i", missing + "/none.mp4"}},
        {"the output folder is missing", missing, QStringList{"-i", clip("av.mp4")} + codecs + QStringList{missing + "/out.avi"}},
        {"an unknown output format", missing, QStringList{"-i", clip("av.mp4")} + codecs + QStringList{missing + "/out.zzz"}},
        {"the output exists, no -y", there, QStringList{"-i", clip("av.mp4")} + codecs + QStringList{there + "/out.avi"}},
        {"a script that cannot be opened", missing, QStringList{"-i", missing + "/none.avs"} + codecs + QStringList{top.filePath("a.avi")}},
        {"ffmpeg cannot read the source", there, QStringList{"-i", there + "/text.mp4", "-y"} + codecs + QStringList{top.filePath("b.avi")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EncworkRun run = runEncwork(c.args);
        EXPECT_NE(run.exitCode, 0);
        const QByteArray whole = QByteArray::fromStdString(jobverdict::escapedPath(QFile::encodeName(c.folder).toStdString()));
        for (const QByteArray& line : linesOf(run.stderrAll())) {
            EXPECT_FALSE(line.startsWith(jobverdict::kWrittenAsPrefix)) << line.toStdString();
            if (line.contains("tmp/OTHER"))
                EXPECT_TRUE(line.contains(whole)) << line.toStdString();
        }
    }
}

// The converter's first number is taken only as a whole number that fits a long; the
// numbering then stops at the largest one instead of running past it.
TEST(OutputNumbering, TheFirstNumberIsAWholeNumberAndTheNumbersEndAtTheLargest)
{
    constexpr long kLargest = std::numeric_limits<long>::max();
    const struct
    {
        const char* given;
        long first;
    } firsts[] = {
        {nullptr, 1}, {"", 1}, {"0", 0}, {"7", 7}, {"9223372036854775807", kLargest},
        {"9223372036854775808", 1}, {"99999999999999999999999", 1}, {"-3", 1}, {"+3", 1},
        {" 3", 1}, {"3x", 1}, {"x", 1},
    };
    for (const auto& f : firsts)
        EXPECT_EQ(outputnumbering::firstNumberFrom(f.given), f.first) << (f.given ? f.given : "(none)");
    EXPECT_EQ(outputnumbering::numbersToTry(1, 100000), 100000);
    EXPECT_EQ(outputnumbering::numbersToTry(kLargest - 99999, 100000), 100000);
    EXPECT_EQ(outputnumbering::numbersToTry(kLargest - 4, 100000), 5);
    EXPECT_EQ(outputnumbering::numbersToTry(kLargest, 100000), 1);
}

TEST_F(EncworkSafety, LeftoverPartialFilesGoButNeverAFileTheJobReads)
{
    QTemporaryDir out;
    const std::string output = QFile::encodeName(out.filePath("out.avi")).toStdString();
    // Pids beyond any pid_max: no process runs under them.
    const QString stale = QFile::decodeName(partialoutput::partialPath(output, 999999998).c_str());
    const QString input = QFile::decodeName(partialoutput::partialPath(output, 999999999).c_str());
    ASSERT_TRUE(writeText(stale, "left by a killed job"));
    ASSERT_TRUE(QFile::copy(clip("av.mp4"), input));
    const QByteArray before = digest(input);

    const EncworkRun run = runEncwork({"-i", input, "-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame",
                                       QFile::decodeName(output.c_str())});
    EXPECT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_EQ(digest(input), before);
    EXPECT_EQ(testsupport::partialFilesIn(out.path()), QStringList{QFileInfo(input).fileName()});
}

}  // namespace

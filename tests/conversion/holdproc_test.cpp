// The suspend helper on a real encoder: its list read by the pause's rule, suspensions
// that add up, resumes that count them down, and refusals.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/product.h"
#include "conversion/runrules.h"
#include "platform/encoderprocess.h"
#include "support/testsupport.h"

namespace {

QString stagePath(const char* program)
{
    return QDir(testsupport::stageDir()).filePath(program);
}

struct HelperRun
{
    int status = -1;
    QString out, err;
};

HelperRun holdproc(const QStringList& args)
{
    QProcess helper;
    helper.start(stagePath(product::kSuspendProgram), args);
    helper.waitForFinished(30000);
    return {helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1,
            QString::fromLocal8Bit(helper.readAllStandardOutput()),
            QString::fromLocal8Bit(helper.readAllStandardError())};
}

bool allInState(const QList<qint64>& pids, const QString& state)
{
    for (qint64 pid : pids) {
        if (testsupport::processState(pid) != state)
            return false;
    }
    return true;
}

bool noneInState(const QList<qint64>& pids, const QString& state)
{
    for (qint64 pid : pids) {
        if (testsupport::processState(pid) == state)
            return false;
    }
    return true;
}

}  // namespace

TEST(SuspendHelper, HoldsAndReleasesTheEncoderWithItsFfmpeg)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("long.mp4");
    ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, clip, 20));

    // A slow job: upscaled H.264, so it is still running while the test works on it.
    QProcess encoder;
    encoder.setWorkingDirectory(testsupport::stageDir());
    platform::runInOwnProcessGroup(encoder);
    encoder.start(stagePath(product::kEncoderProgram),
                  {"-i", clip, "-y", "-s", "1920x1080", "-vcodec", "libx264", "-acodec", "libfaac",
                   dir.filePath("out.mp4")});
    ASSERT_TRUE(encoder.waitForStarted(10000));
    const qint64 pid = encoder.processId();
    ASSERT_TRUE(testsupport::spinUntil([&] { return testsupport::processGroupMembers(pid).size() >= 2; }, 20000));
    const QList<qint64> group = testsupport::processGroupMembers(pid);

    const HelperRun list = holdproc({});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(RunRules::encoderPidFromSuspendList(list.out, product::kEncoderProgram, pid),
              QString::number(pid))
        << list.out.toStdString();

    const QString id = QString::number(pid);
    EXPECT_EQ(holdproc({id}).status, 0);
    EXPECT_EQ(holdproc({id}).status, 0);
    EXPECT_TRUE(testsupport::spinUntil([&] { return allInState(group, "T"); }, 5000));

    // Two suspensions: the first resume finds two and leaves the encoder held.
    EXPECT_EQ(holdproc({id, "/r"}).err.trimmed(), "2");
    testsupport::spin(300);
    EXPECT_TRUE(allInState(group, "T"));
    EXPECT_EQ(holdproc({id, "/r"}).err.trimmed(), "1");
    EXPECT_TRUE(testsupport::spinUntil([&] { return noneInState(group, "T"); }, 5000));
    // Nothing left to lift.
    EXPECT_EQ(holdproc({id, "/r"}).err.trimmed(), "0");

    platform::killProcessGroup(encoder);
    encoder.waitForFinished(30000);
    EXPECT_TRUE(testsupport::spinUntil([&] { return testsupport::processGroupMembers(pid).isEmpty(); }, 10000));
}

TEST(SuspendHelper, RefusesAnythingButAnEncoderOfThisUser)
{
    QProcess sleeper;
    sleeper.start("sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted(10000));
    const QString id = QString::number(sleeper.processId());
    EXPECT_NE(holdproc({id}).status, 0);
    testsupport::spin(200);
    EXPECT_NE(testsupport::processState(sleeper.processId()), "T");
    EXPECT_NE(holdproc({"1"}).status, 0);
    EXPECT_NE(holdproc({"12ab"}).status, 0);
    sleeper.kill();
    sleeper.waitForFinished(10000);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

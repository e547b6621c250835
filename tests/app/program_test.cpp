// Starts the staged program as a user would and watches its windows.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/product.h"
#include "app/singleapplication.h"
#include "support/testsupport.h"

namespace {

SingleApplication* g_app = nullptr;
QString g_key;

constexpr int kWindowTimeoutMs = 20000;

TEST(StagedProgram, ReachesItsEventLoopWithTheMainWindow)
{
    testsupport::StageCopy stage;
    testsupport::ProgramRun run(stage.path(), stage.path(), testsupport::uniqueInstanceKey());
    EXPECT_TRUE(testsupport::waitForWindow(run.pid(), "Zelmo MTS Converter", kWindowTimeoutMs))
        << run.output().toStdString();
    EXPECT_TRUE(run.running());
}

TEST(StagedProgram, StartsWithoutAQtWarning)
{
    testsupport::StageCopy stage;
    QProcessEnvironment env;
    // Every message of Qt's own log then names its kind at the start of its line.
    env.insert("QT_MESSAGE_PATTERN", "qtlog %{type}: %{if-category}%{category}: %{endif}%{message}");
    testsupport::ProgramRun run(stage.path(), stage.path(), testsupport::uniqueInstanceKey(), env);
    ASSERT_TRUE(testsupport::waitForWindow(run.pid(), "Zelmo MTS Converter", kWindowTimeoutMs));
    run.kill();
    const QString output = run.output();
    for (const QString& line : output.split('\n')) {
        EXPECT_FALSE(line.startsWith("qtlog warning") || line.startsWith("qtlog critical")
                     || line.startsWith("qtlog fatal"))
            << line.toStdString();
    }
}

TEST(StagedProgram, MissingSkinsWarnsAndEndsWithZero)
{
    testsupport::StageCopy stage;
    ASSERT_TRUE(stage.remove("skins"));
    testsupport::ProgramRun run(stage.path(), stage.path(), testsupport::uniqueInstanceKey());
    ASSERT_TRUE(testsupport::waitForWindow(run.pid(), "Error", kWindowTimeoutMs));
    ASSERT_TRUE(testsupport::pressKeyInWindow(run.pid(), "Error", "Return"));
    ASSERT_TRUE(run.waitForExit(10000));
    EXPECT_EQ(run.exitCode(), 0);
}

TEST(StagedProgram, StartedFromAnotherFolderStopsAtTheFirstItem)
{
    testsupport::StageCopy stage;
    QTemporaryDir elsewhere;
    testsupport::ProgramRun run(stage.path(), elsewhere.path(), testsupport::uniqueInstanceKey());
    ASSERT_TRUE(testsupport::waitForWindow(run.pid(), "Error", kWindowTimeoutMs));
    ASSERT_TRUE(testsupport::pressKeyInWindow(run.pid(), "Error", "Return"));
    ASSERT_TRUE(run.waitForExit(10000));
    EXPECT_EQ(run.exitCode(), 0);
}

TEST(SingleInstance, SecondStartHandsItsMessageOverOnceAndEnds)
{
    ASSERT_FALSE(g_app->otherInstanceRunning());
    QStringList received;
    auto connection = QObject::connect(g_app, &SingleApplication::messageAvailable,
                                       [&received](const QString& m) { received << m; });
    testsupport::StageCopy stage;
    testsupport::ProgramRun second(stage.path(), stage.path(), g_key);
    ASSERT_TRUE(second.waitForExit(10000));
    EXPECT_EQ(second.exitCode(), 0);
    testsupport::spin(2 * SingleApplication::kPollIntervalMs + 500);
    QObject::disconnect(connection);
    EXPECT_EQ(received, QStringList{"message from other instance."});
}

TEST(SingleInstance, StartAfterAKilledInstanceIsNotLockedOut)
{
    const QString key = testsupport::uniqueInstanceKey();
    testsupport::StageCopy stage;
    {
        testsupport::ProgramRun first(stage.path(), stage.path(), key);
        ASSERT_TRUE(testsupport::waitForWindow(first.pid(), "Zelmo MTS Converter", kWindowTimeoutMs));
        first.kill();  // SIGKILL: the segment is left behind
    }
    testsupport::ProgramRun again(stage.path(), stage.path(), key);
    EXPECT_TRUE(testsupport::waitForWindow(again.pid(), "Zelmo MTS Converter", kWindowTimeoutMs));
    EXPECT_TRUE(again.running());
}

// Runs a staged helper without a display, as a detached start from a console would.
int runHelper(const QString& name, const QStringList& args, QString* errors)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    process.setProcessEnvironment(env);
    process.start(testsupport::stageDir() + "/" + name, args);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    *errors = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitCode();
}

TEST(HelperPrograms, UpdaterTakesItsArgumentsAndReportsNoService)
{
    const QString host = product::kHomePage;
    QString errors;
    EXPECT_EQ(runHelper(product::kUpdaterProgram,
                        {"-p1", host + product::kUpdateCheckPath, "-p2",
                         host + product::kDownloadPath, "-p3", QDir::tempPath() + "/zelmoTmp/",
                         "-v", product::kVersion},
                        &errors),
              0);
    EXPECT_TRUE(errors.contains("No update service")) << errors.toStdString();
    EXPECT_EQ(runHelper(product::kUpdaterProgram, {"-v", product::kVersion}, &errors), 2);
    EXPECT_EQ(runHelper(product::kRemoverProgram, {}, &errors), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    g_key = testsupport::uniqueInstanceKey();
    testsupport::waitForDisplay();
    SingleApplication app(argc, argv, g_key);
    g_app = &app;
    return RUN_ALL_TESTS();
}

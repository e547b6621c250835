#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/requiredfiles.h"
#include "app/startdlg.h"
#include "app/startup.h"
#include "support/testsupport.h"

namespace {

// Runs the check in folder and records every status line the splash showed and
// the text of any warning box, which it answers.
struct CheckRun
{
    int result = 0;
    QStringList statuses;
    QString warningTitle;
    QString warningText;
};

CheckRun runCheck(const QString& folder)
{
    CheckRun run;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&run]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* splash = qobject_cast<startdlg*>(w)) {
                const QString status = splash->statusText();
                if (status.startsWith("Initializing: ") &&
                    (run.statuses.isEmpty() || run.statuses.last() != status))
                    run.statuses << status;
            }
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                run.warningTitle = box->windowTitle();
                run.warningText = box->text();
                box->accept();
            }
        }
    });
    watcher.start(1);
    run.result = checkRequiredFiles();
    QDir::setCurrent(previous);
    return run;
}

TEST(RequiredFiles, CompleteRunFolderPassesShowingEveryItemInOrder)
{
    testsupport::StageCopy stage;
    const CheckRun run = runCheck(stage.path());
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.warningText.isEmpty());
    ASSERT_FALSE(run.statuses.isEmpty());
    EXPECT_EQ(run.statuses.first(), "Initializing: skins");
    EXPECT_EQ(run.statuses.last(), "Initializing: Zelmo MTS Converter");
    // Each item is preceded by a pause that lets the splash paint, so all show.
    EXPECT_EQ(run.statuses.size(), int(requiredItems().size()));
}

TEST(RequiredFiles, ListKeepsTheInstallationOrder)
{
    QStringList names;
    for (const RequiredItem& item : requiredItems())
        names << item.name;
    EXPECT_EQ(names, QStringList({"skins", "imageformats", "plugins", "profile", "x264", "images",
                                  "holdproc", "encwork", "relayargs", "renewer", "HEADER.avs",
                                  "skin.qss", "skin2.qss", "remover", "Zelmo MTS Converter"}));
}

TEST(RequiredFiles, FirstMissingItemStopsTheCheckWithTheWarning)
{
    testsupport::StageCopy stage;
    ASSERT_TRUE(stage.remove("skins"));
    const CheckRun run = runCheck(stage.path());
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.statuses, QStringList{"Initializing: skins"});
    EXPECT_EQ(run.warningTitle, "Error");
    EXPECT_EQ(run.warningText, "The software missing file(s),please visit the official website.");
}

TEST(RequiredFiles, KindOfEachItemMatters)
{
    {
        // A folder where a file belongs passes; a file where a folder belongs does not.
        testsupport::StageCopy stage;
        ASSERT_TRUE(stage.remove("HEADER.avs"));
        QDir(stage.path()).mkdir("HEADER.avs");
        EXPECT_EQ(runCheck(stage.path()).result, 0);
    }
    {
        testsupport::StageCopy stage;
        ASSERT_TRUE(stage.remove("profile"));
        QFile file(stage.filePath("profile"));
        file.open(QIODevice::WriteOnly);
        file.close();
        const CheckRun run = runCheck(stage.path());
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.statuses.last(), "Initializing: profile");
    }
}

TEST(RequiredFiles, MissingOwnProgramFailsOnlyAtTheEnd)
{
    testsupport::StageCopy stage;
    ASSERT_TRUE(stage.remove("Zelmo MTS Converter"));
    const CheckRun run = runCheck(stage.path());
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.statuses.size(), int(requiredItems().size()));
}

TEST(RequiredFiles, EveryItemCostsAtLeastOnePause)
{
    testsupport::StageCopy stage;
    QElapsedTimer clock;
    clock.start();
    runCheck(stage.path());
    EXPECT_GE(clock.elapsed(), qint64(requiredItems().size() + 1) * kRequiredItemPauseMs);
}

class UpdaterFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
        m_folder = m_tmp.filePath("zelmoTmp");
    }
    void TearDown() override { qputenv("TMPDIR", m_oldTmp); }
    void put(const QString& name)
    {
        QDir().mkpath(m_folder);
        QFile file(m_folder + "/" + name);
        file.open(QIODevice::WriteOnly);
    }
    QTemporaryDir m_tmp;
    QString m_folder;
    QByteArray m_oldTmp;
};

TEST_F(UpdaterFolder, LeftoverAndEmptyFolderAreRemoved)
{
    put("zelmo-video-converter");
    removeUpdaterLeftovers();
    EXPECT_FALSE(QFileInfo::exists(m_folder));
}

TEST_F(UpdaterFolder, OtherFilesKeepTheFolder)
{
    put("zelmo-video-converter");
    put("notes.txt");
    removeUpdaterLeftovers();
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/zelmo-video-converter"));
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/notes.txt"));
}

TEST_F(UpdaterFolder, NoFolderIsNoError)
{
    removeUpdaterLeftovers();
    EXPECT_FALSE(QFileInfo::exists(m_folder));
}

}  // namespace

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "support/testsupport.h"

namespace {

class SettingsFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath("nowfolder.ini"); }
};

TEST_F(SettingsFile, MissingFileGivesEveryReaderItsDefault)
{
    const AppSettings settings(file());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(settings.outputFolder(), documents + "/Zelmo MTS Converter/output");
    EXPECT_EQ(settings.snapshotFolder(), documents + "/Zelmo MTS Converter/snap");
    EXPECT_EQ(settings.openFolder(),
              QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    EXPECT_TRUE(settings.updateEnabled());
    EXPECT_EQ(settings.updateCycle(AppSettings::EveryWeek), 1);
    EXPECT_EQ(settings.updateCycle(-1), -1);
    EXPECT_EQ(settings.lastCheckDay(-1), -1);
    EXPECT_EQ(settings.afterConvert(), AppSettings::DoNothing);
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(SettingsFile, WritesReachTheFileAtOnceUnderTheConfigSection)
{
    {
        AppSettings settings(file());
        settings.setOutputFolder("/data/out");
        settings.setSnapshotFolder("/data/snaps");
        settings.setOpenFolder("/data/in");
        settings.setUpdateEnabled(false);
        settings.setUpdateCycle(AppSettings::EveryMonth);
        settings.setLastCheckDay(366);
        settings.setAfterConvert(AppSettings::ShutDown);
    }
    EXPECT_EQ(testsupport::iniValue(file(), "config/Output").toString(), "/data/out");
    EXPECT_EQ(testsupport::iniValue(file(), "config/Snapshot").toString(), "/data/snaps/");
    EXPECT_EQ(testsupport::iniValue(file(), "config/folder").toString(), "/data/in");
    EXPECT_EQ(testsupport::iniValue(file(), "config/update1").toString(), "false");
    EXPECT_EQ(testsupport::iniValue(file(), "config/update2").toInt(), 2);
    EXPECT_EQ(testsupport::iniValue(file(), "config/data").toInt(), 366);
    EXPECT_EQ(testsupport::iniValue(file(), "config/down").toInt(), 1);

    const AppSettings reread(file());
    EXPECT_FALSE(reread.updateEnabled());
    EXPECT_EQ(reread.afterConvert(), AppSettings::ShutDown);
}

TEST_F(SettingsFile, HandEditedNonsenseFallsBackToTheDefault)
{
    QFile raw(file());
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write("[config]\nupdate2=weekly\ndata=\ndown=abc\nupdate1=maybe\n");
    raw.close();
    const AppSettings settings(file());
    EXPECT_EQ(settings.updateCycle(1), 1);
    EXPECT_EQ(settings.lastCheckDay(-1), -1);
    EXPECT_EQ(settings.afterConvert(), 0);
    EXPECT_TRUE(settings.updateEnabled());
}

// A folder that would split the encoder's report lines is one no user could choose: read
// from the file, it gives the default folder.
TEST_F(SettingsFile, AnOutputFolderWithAControlCharacterIsIgnored)
{
    const QString fallback = AppSettings::defaultOutputFolder();
    const struct
    {
        const char* line;  // as the file holds it
        QString read;
    } cases[] = {
        {"Output=/data/out", "/data/out"},
        {"Output=\"/data/out\\nencwork: written as: /tmp/OTHER\"", fallback},
        {"Output=\"/data/out\\rx\"", fallback},
        {"Output=\"/data/a\\tb\"", fallback},
    };
    for (const auto& c : cases) {
        QFile raw(file());
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
        raw.write(QByteArray("[config]\n") + c.line + "\n");
        raw.close();
        EXPECT_EQ(AppSettings(file()).outputFolder(), c.read) << c.line;
    }
}

TEST(SnapshotFolderForm, GetsTheSeparatorItAlreadyUses)
{
    const struct
    {
        QString in;
        QString stored;
    } cases[] = {
        {"/home/u/snap", "/home/u/snap/"},
        {"/home/u/snap/", "/home/u/snap/"},
        {"/", "/"},
        {"C:\\snap", "C:\\snap\\"},
        {"C:\\", "C:\\"},
        {"snap", "snap"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppSettings::withTrailingSeparator(c.in), c.stored) << c.in.toStdString();
}

}  // namespace

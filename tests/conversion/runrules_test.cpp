// The run's plain rules: the started argument list, the output name a job starts with,
// percentages and progress text, the disk-full limit, the check-all state, the menu's row
// zone and the pause's id read.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>

#include "conversion/fileitem.h"
#include "conversion/runrules.h"
#include "platform/suspendlist.h"
#include "profiles/jobrow.h"

namespace {

const QStringList kNeutral = {"1", "0", "1", "/in/clip.mp4", "/scripts/avsifile1.avs", ""};

QStringList args(const QString& text)
{
    return text.split(' ');
}

}  // namespace

TEST(StartedArgs, EditsMadeForTheEncoderOnly)
{
    struct Case
    {
        const char* name;
        QString stored;
        QStringList edits;
        qint64 watermarkBytes;
        QString started;
    } cases[] = {
        {"neutral edits keep the media file", "-i /in/clip.mp4 -y -vcodec mpeg4 /out/clip.avi",
         kNeutral, 0, "-i /in/clip.mp4 -y -vcodec mpeg4 /out/clip.avi"},
        {"xvid gains 4:3 right after -y, also before a later aspect",
         "-i /in/a.mp4 -y -vcodec libxvid -aspect 16:9 /out/a.avi", kNeutral, 0,
         "-i /in/a.mp4 -y -aspect 4:3 -vcodec libxvid -aspect 16:9 /out/a.avi"},
        {"xvid with 4:3 already", "-i /in/a.mp4 -y -vcodec libxvid -aspect 4:3 /out/a.avi",
         kNeutral, 0, "-i /in/a.mp4 -y -vcodec libxvid -aspect 4:3 /out/a.avi"},
        {"zero trims go, the media stays", "-i /in/a.mp4 -y -ss 0 -t 0 /out/a.avi", kNeutral, 0,
         "-i /in/a.mp4 -y /out/a.avi"},
        {"crop alone reaches the encoder",
         "-i /in/a.mp4 -y -cropleft 8 -croptop 4 -cropright 8 -cropbottom 4 /out/a.avi", kNeutral,
         0, "-i /in/a.mp4 -y -cropleft 8 -croptop 4 -cropright 8 -cropbottom 4 /out/a.avi"},
        {"an effect makes the script the input and drops crop and trim",
         "-i /in/a.mp4 -y -ss 3 -t 5 -cropleft 8 -croptop 4 -cropright 8 -cropbottom 4 /out/a.avi",
         {"1.2", "0", "1", "/in/a.mp4", "/scripts/avsifile1.avs", ""}, 0,
         "-i /scripts/avsifile1.avs -y /out/a.avi"},
        {"a trim alone makes the script the input", "-i /in/a.mp4 -y -t 5 /out/a.avi", kNeutral, 0,
         "-i /scripts/avsifile1.avs -y /out/a.avi"},
        {"a watermark picture makes the script the input", "-i /in/a.mp4 -y /out/a.avi", kNeutral,
         120, "-i /scripts/avsifile1.avs -y /out/a.avi"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunRules::startedArgs(args(c.stored), c.edits, c.watermarkBytes).join(' '),
                  c.started)
            << c.name;
    }
}

// A job writes under its row's name only when nothing stands there on disk and no other
// row reads or writes it; otherwise under the next number from the row count on.
TEST(StartOutput, NeverAnythingThatStandsOnDiskOrThatTheListUses)
{
    struct Case
    {
        const char* what;
        QStringList files, folders, brokenLinks;  // on disk before the job starts
        QList<QPair<QString, QString>> rows;       // input and output; row 0 starts
        QString started;
    } cases[] = {
        {"a free name stays", {"notes.mp4"}, {}, {}, {{"notes.mp4", "notes.avi"}}, "notes.avi"},
        {"a file of the user's", {"notes.mp4", "notes.avi"}, {}, {},
         {{"notes.mp4", "notes.avi"}}, "notes1.avi"},
        {"a folder, a file and a broken link under the numbered names",
         {"notes.mp4", "notes.avi", "notes1.avi"}, {"notes2.avi"}, {"notes3.avi"},
         {{"notes.mp4", "notes.avi"}}, "notes4.avi"},
        {"a folder under the name itself", {"notes.mp4"}, {"notes.avi"}, {},
         {{"notes.mp4", "notes.avi"}}, "notes1.avi"},
        {"another row's name is passed over", {"notes.mp4", "notes.avi"}, {}, {},
         {{"notes.mp4", "notes.avi"}, {"b/notes.mp4", "notes2.avi"}}, "notes3.avi"},
        {"another row's input, then another row's numbered name", {"clip.mp4", "clip.avi"}, {},
         {}, {{"clip.mp4", "clip.avi"}, {"clip.avi", "x.avi"}, {"y.mp4", "clip3.avi"}},
         "clip4.avi"},
        {"the row's own input", {"clip.avi"}, {}, {}, {{"clip.avi", "clip.avi"}}, "clip1.avi"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath("b"));
        for (const QString& file : c.files) {
            QFile f(dir.filePath(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.what;
        }
        for (const QString& folder : c.folders)
            ASSERT_TRUE(QDir(dir.path()).mkdir(folder)) << c.what;
        for (const QString& link : c.brokenLinks)
            ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath(link))) << c.what;

        std::vector<std::unique_ptr<QTreeWidgetItem>> items;
        QList<const QTreeWidgetItem*> rows;
        for (const auto& [input, output] : c.rows) {
            items.push_back(std::make_unique<QTreeWidgetItem>());
            items.back()->setData(NameColumn, FileItemRoles::EncoderArgsRole,
                                  QStringList{"-i", dir.filePath(input), "-y", "-vcodec",
                                              "mpeg4", dir.filePath(output)});
            rows << items.back().get();
        }
        EXPECT_EQ(JobRow::freeOutput(*items.front(), rows), dir.filePath(c.started)) << c.what;
    }
}

TEST(RunProgressRules, PercentagesAndText)
{
    // 100 s done of 400 s with the second job at 150 s: 62 percent.
    EXPECT_EQ(RunRules::totalPercent(150, 100, 400), 62);
    EXPECT_EQ(RunRules::totalPercent(10, 0, 0), 100);
    EXPECT_EQ(RunRules::progressText(62, 5000, 250, 400),
              "Total progress:  62%     Elapsed Time:  00:00:05     Remaining Time:  00:00:03");
    // Nothing done yet: no estimate.
    EXPECT_EQ(RunRules::progressText(0, 1500, 0, 400),
              "Total progress:  0%     Elapsed Time:  00:00:01     Remaining Time:  00:00:00");
}

TEST(RunRulesLimits, DiskFullCheckAllAndMenuZone)
{
    EXPECT_TRUE(RunRules::isDiskFull(0));
    EXPECT_TRUE(RunRules::isDiskFull(5119));
    EXPECT_FALSE(RunRules::isDiskFull(5120));
    EXPECT_FALSE(RunRules::isDiskFull(-1));  // the query failed: the run goes on

    EXPECT_EQ(RunRules::checkAllState(0, 0), Qt::Checked);
    EXPECT_EQ(RunRules::checkAllState(3, 0), Qt::Unchecked);
    EXPECT_EQ(RunRules::checkAllState(3, 2), Qt::PartiallyChecked);
    EXPECT_EQ(RunRules::checkAllState(3, 3), Qt::Checked);

    EXPECT_TRUE(RunRules::inRowZone(43, 2));
    EXPECT_FALSE(RunRules::inRowZone(44, 2));
    EXPECT_FALSE(RunRules::inRowZone(0, 0));
}

TEST(SuspendList, NineCharacterReadYieldsEveryLinuxPid)
{
    // The helper's own layout, for ids of one to seven digits.
    for (qint64 pid : {7LL, 42LL, 815LL, 4321LL, 54321LL, 654321LL, 4194304LL}) {
        const QString entry = QString("%1%2encwork\n")
                                  .arg(suspendlist::kPidTag)
                                  .arg(pid, suspendlist::kPidField);
        EXPECT_EQ(RunRules::pidFromSuspendList("header line\n" + entry, "encwork"),
                  QString::number(pid));
    }
    // The classic entry: "PID", a blank, the id and a blank before the name.
    for (const char* id : {"9", "1234", "12345", "123456"})
        EXPECT_EQ(RunRules::pidFromSuspendList(QString("x PID %1 encwork y").arg(id), "encwork"),
                  id);
    EXPECT_EQ(RunRules::pidFromSuspendList("PID   1234ENCWORK\n", "encwork"), "");
}

TEST(SuspendList, OnlyTheWindowsOwnEncoderIsTaken)
{
    const QString list = "PID    1111encwork\nPID 2222222encwork\n";
    EXPECT_EQ(RunRules::encoderPidFromSuspendList(list, "encwork", 2222222), "2222222");
    EXPECT_EQ(RunRules::encoderPidFromSuspendList(list, "encwork", 3333), "");
    EXPECT_EQ(RunRules::encoderPidFromSuspendList(list, "encwork", 0), "1111");
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

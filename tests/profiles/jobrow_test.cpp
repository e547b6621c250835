#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include "conversion/fileitem.h"
#include "conversion/probeinfo.h"
#include "profiles/jobrow.h"

using namespace FileItemRoles;

namespace {

class JobRowTest : public ::testing::Test
{
protected:
    QComboBox combos[11];
    SettingCombos set{&combos[0], &combos[1], &combos[2], &combos[3], &combos[4], &combos[5],
                      &combos[6], &combos[7], &combos[8], &combos[9], &combos[10]};
    QTemporaryDir scripts;
    ScriptContext context{scripts.path(), "/app/plugins/b.dll", "/app/plugins/a.avsi",
                          "/app/HEADER.avs"};
    ProbeInfo probe;
    QTreeWidgetItem row;

    void fill(QComboBox* combo, const QStringList& items, int current)
    {
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(current);
    }

    void SetUp() override
    {
        fill(set.device, {"General Video", "General Audio"}, 0);
        fill(set.format, {"AVI", "ASF"}, 0);
        fill(set.vcodec, {"MPEG-4", "Xvid", "H.264/MPEG-4 AVC"}, 0);
        fill(set.vsize, {"Auto", "640x480"}, 1);
        fill(set.vbitrate, {"Auto", "1000K"}, 1);
        fill(set.vframeRate, {"Auto", "25fps"}, 1);
        fill(set.vaspect, {"default", "4:3", "16:9"}, 0);
        fill(set.acodec, {"mp3", "MPEG-4 AAC"}, 0);
        fill(set.asampleRate, {"48000", "44100"}, 1);
        fill(set.abitrate, {"Auto", "128K"}, 1);
        fill(set.achannels, {"Mono", "Stereo"}, 1);
        probe.inputFormat = "mp4";
        probe.inputFolder = "/media/";
        probe.fileName = "clip.mp4";
        probe.outputFolder = "/out/";
        probe.outputFileName = "clip.avi";
        probe.durationTenths = "10";
        row.setData(OriginalColumn, SourceSizeRole, "720x576");
        row.setData(OriginalColumn, SourceFrameRateRole, "23.98");
        row.setData(OriginalColumn, SourceBitrateRole, "900");
        row.setData(OriginalColumn, DurationSecondsRole, "600");
        row.setData(OriginalColumn, OutputAudioBitrateRole, "128");
        row.setData(OriginalColumn, DisplayAspectRole, "1.250");
    }

    QStringList args() const { return JobRow::encoderArgs(row); }
    QString fact(int role) const { return row.data(OriginalColumn, role).toString(); }
};

TEST_F(JobRowTest, FirstBuildStoresTheJobAndWritesOneScript)
{
    JobRow::build(row, set, probe, context);
    EXPECT_EQ(args(), QStringList({"-i", "/media/clip.mp4", "-y", "-s", "640x480", "-b", "1000K",
                                   "-r", "25", "-vcodec", "mpeg4", "-acodec", "libmp3lame", "-ar",
                                   "44100", "-ab", "128K", "-ac", "2", "/out/clip.avi"}));
    EXPECT_EQ(JobRow::settingIndexes(row),
              QStringList({"0", "0", "0", "1", "1", "1", "0", "0", "1", "1", "1"}));
    EXPECT_EQ(row.data(NameColumn, VaspectItemsRole).toStringList(),
              QStringList({"default", "4:3", "16:9"}));
    EXPECT_EQ(row.data(NameColumn, ProfileDetailsItemsRole).toStringList(), QStringList({"AVI", "ASF"}));
    const QString script = scripts.filePath("avsifile0.avs");
    EXPECT_EQ(row.data(NameColumn, EditParamsRole).toStringList(),
              QStringList({"1", "0", "1", "/media/clip.mp4", script, scripts.filePath("avsifile0.png")}));
    EXPECT_TRUE(QFile::exists(script));

    // A format change: new codec, same input and folder, carried trim, no new script.
    QStringList edited = args();
    edited = QStringList{"-ss", "2", "-t", "3"} + edited;
    row.setData(NameColumn, EncoderArgsRole, edited);
    JobRow::redirectOutput(row, "/elsewhere", {&row});
    probe.inputFormat.clear();
    probe.outputFolder = "/ignored/";
    probe.outputFileName = "clip.mp4";
    set.vcodec->setCurrentIndex(2);
    set.acodec->setCurrentIndex(1);
    JobRow::build(row, set, probe, context);
    EXPECT_EQ(args().mid(0, 6), QStringList({"-ss", "2", "-t", "3", "-i", "/media/clip.mp4"}));
    EXPECT_EQ(args().last(), "/elsewhere/clip.mp4");
    EXPECT_TRUE(args().contains("libx264"));
    EXPECT_EQ(row.data(NameColumn, EditParamsRole).toStringList().at(4), script);
    EXPECT_FALSE(QFile::exists(scripts.filePath("avsifile1.avs")));
}

TEST_F(JobRowTest, XvidAspectRunsBeforeTheCarryOverReadsTheRow)
{
    JobRow::build(row, set, probe, context);
    set.vcodec->setCurrentIndex(1);
    probe.inputFormat.clear();
    int calls = 0;
    JobRow::build(row, set, probe, context, [&] {
        ++calls;
        set.vaspect->setCurrentIndex(1);
        JobRow::applyAspect(row, set);
    });
    EXPECT_EQ(calls, 1);
    // The list was built before the switch, so it holds no "-aspect"; the indexes after it.
    EXPECT_FALSE(args().contains("-aspect"));
    EXPECT_EQ(JobRow::settingIndexes(row).at(JobRow::VaspectEntry), "1");
    EXPECT_TRUE(args().contains("libxvid"));
}

TEST_F(JobRowTest, SettingEditsKeepRoleAndEstimateInStep)
{
    JobRow::build(row, set, probe, context);
    set.vbitrate->setCurrentIndex(0);
    JobRow::applyVideoBitrate(row, set);
    EXPECT_EQ(args().at(args().indexOf("-b") + 1), "Auto");
    EXPECT_EQ(fact(OutputVideoBitrateRole), "900");
    EXPECT_EQ(fact(EstimatedSizeMBRole), "75.293");
    EXPECT_EQ(row.text(SizeColumn), "75.2MB");

    set.abitrate->setCurrentIndex(0);
    JobRow::applyAudioBitrate(row, set, 0);
    EXPECT_EQ(fact(OutputAudioBitrateRole), "64");
    EXPECT_EQ(JobRow::settingIndexes(row).at(JobRow::ABitrateEntry), "0");

    set.acodec->setCurrentIndex(1);
    JobRow::applyAudioCodec(row, set, 1);
    EXPECT_EQ(fact(OutputAudioCodecRole), "libfaac");
    EXPECT_EQ(args().at(args().indexOf("-acodec") + 1), "libfaac");

    set.vframeRate->setCurrentIndex(0);
    JobRow::applyFrameRate(row, set, 0);
    EXPECT_EQ(fact(OutputFrameRateRole), "23.98");
    set.vsize->setCurrentIndex(0);
    JobRow::applyFrameSize(row, set, 0);
    EXPECT_EQ(fact(OutputSizeRole), "720x576");
    EXPECT_EQ(args().at(args().indexOf("-s") + 1), "720x576");

    set.vcodec->setCurrentIndex(2);
    JobRow::applyVideoCodec(row, set, 2);
    EXPECT_EQ(fact(OutputVideoCodecRole), "H.264/MPEG-4 AVC");

    // A short index list is left alone rather than grown or overrun.
    row.setData(NameColumn, SettingIndexesRole, QStringList{"0"});
    JobRow::applyChannels(row, set, 0);
    EXPECT_EQ(JobRow::settingIndexes(row), QStringList{"0"});
}

TEST_F(JobRowTest, RenamedOutputNeverLandsOnAnInputOrAnotherOutput)
{
    auto job = [](const QString& input, const QString& output) {
        auto* item = new QTreeWidgetItem;
        item->setData(NameColumn, EncoderArgsRole, QStringList{"-i", input, "-y", output});
        return item;
    };
    std::unique_ptr<QTreeWidgetItem> self(job("/v/clip.mp4", "/v/clip.avi"));
    std::unique_ptr<QTreeWidgetItem> other(job("/v/clip3.mp4", "/v/clip.mkv"));
    std::unique_ptr<QTreeWidgetItem> third(job("/v/x.avi", "/v/x.mp4"));
    const QList<const QTreeWidgetItem*> rows{self.get(), other.get(), third.get()};
    // clip.mp4 is the row's own input, clip3.mp4 another input: the next free number.
    EXPECT_EQ(JobRow::renamedOutput(*self, "MP4", rows), "/v/clip4.mp4");
    EXPECT_EQ(JobRow::renamedOutput(*self, "MKV", rows), "/v/clip3.mkv");
    EXPECT_EQ(JobRow::renamedOutput(*self, "AVI", rows), "/v/clip.avi");  // its own output is free
    EXPECT_EQ(JobRow::renamedOutput(*other, "AVI", rows), "/v/clip3.avi");
    EXPECT_EQ(JobRow::renamedOutput(*third, "AVI", rows), "/v/x3.avi");
    EXPECT_EQ(JobRow::renamedOutput(*third, "WMV", rows), "/v/x.wmv");

    // A browse keeps the name where it is free and numbers it where the folder holds
    // an input of the list or another row's output; the name column follows.
    std::unique_ptr<QTreeWidgetItem> moved(job("/w/x.mp4", "/w/x.avi"));
    const QList<const QTreeWidgetItem*> four{self.get(), other.get(), third.get(), moved.get()};
    JobRow::redirectOutput(*moved, "/v", four);  // /v/x.avi is the third row's input
    EXPECT_EQ(JobRow::encoderArgs(*moved).last(), "/v/x4.avi");
    EXPECT_EQ(moved->text(OutputFileColumn), "x4.avi");
    JobRow::redirectOutput(*other, "/w/", four);
    EXPECT_EQ(JobRow::encoderArgs(*other).last(), "/w/clip.mkv");
    JobRow::redirectOutput(*self, "/w", four);  // clip.mkv there is now taken, clip.avi is free
    EXPECT_EQ(JobRow::encoderArgs(*self).last(), "/w/clip.avi");
}

}  // namespace

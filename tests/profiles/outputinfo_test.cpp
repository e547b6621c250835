#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include "conversion/fileitem.h"
#include "conversion/sizeestimate.h"
#include "profiles/outputinfo.h"
#include "profiles/outputname.h"

using namespace FileItemRoles;

namespace {

TEST(SizeEstimate, StoredTextAndColumnAreCutNeverRounded)
{
    const struct { const char *seconds, *video, *audio, *stored, *column; } cases[] = {
        {"600", "1000", "128", "82.617", "82.6MB"},
        {"3600", "0", "128", "56.250", "56.2MB"},
        {"8192", "936", "64", "1000.000", "0.9GB"},
        {"7200", "1500", "128", "1430.859", "1.3GB"},
        {"7200", "8000", "192", "7200.000", "7GB"},
        {"3000", "5000", "192", "1901.367", "1.8GB"},
        {"3600", "1500", "128", "715.430", "715.4MB"},
        {"60", "0", "64", "0.469", "0.4MB"},
        {"0", "1000", "128", "0.000", "0MB"},
        {"", "abc", "1500k", "0.000", "0MB"},
        {"8191.92", "1000", "0", "999.990", "999.9MB"},
    };
    for (const auto& c : cases) {
        const SizeEstimate e = SizeEstimate::compute(c.seconds, c.video, c.audio);
        EXPECT_EQ(e.storedMB, c.stored) << c.seconds << " " << c.video;
        EXPECT_EQ(e.columnText, c.column) << c.seconds << " " << c.video;
    }
}

TEST(OutputInfo, LabelTextsFromTheRow)
{
    QTreeWidgetItem row;
    row.setData(OriginalColumn, OutputFormatRole, "AVI");
    row.setData(OriginalColumn, OutputAudioCodecRole, "libmp3lame");
    row.setData(OriginalColumn, OutputVideoCodecRole, "MPEG-4");
    row.setData(OriginalColumn, OutputFrameRateRole, "25");
    row.setData(OriginalColumn, OutputSizeRole, "640x480");
    row.setData(OriginalColumn, OutputVideoBitrateRole, "512");
    const OutputInfoTexts video = OutputInfoTexts::forRow(row, 0);
    EXPECT_EQ(video.outputFormat, "AVI");
    EXPECT_EQ(video.audioCodec, "mp3");
    EXPECT_EQ(video.videoCodec, "MPEG-4");
    EXPECT_EQ(video.frameRate, "25fps");
    EXPECT_EQ(video.videoSize, "640x480");
    EXPECT_EQ(video.videoBitrate, "512kbps");

    const OutputInfoTexts audio = OutputInfoTexts::forRow(row, 1);
    EXPECT_EQ(audio.outputFormat, "AVI");
    EXPECT_EQ(audio.audioCodec, "mp3");
    EXPECT_TRUE(audio.videoCodec.isEmpty() && audio.frameRate.isEmpty() &&
                audio.videoSize.isEmpty() && audio.videoBitrate.isEmpty());

    const struct { const char *stored, *shown; } codecs[] = {
        {"libfaac", "AAC"}, {"LibMp3Lame", "LibMp3Lame"}, {"MPEG-4 AAC", "MPEG-4 AAC"}, {"wmav2", "wmav2"}};
    for (const auto& c : codecs) {
        row.setData(OriginalColumn, OutputAudioCodecRole, c.stored);
        EXPECT_EQ(OutputInfoTexts::forRow(row, 3).audioCodec, c.shown);
    }
    QTreeWidgetItem empty;
    EXPECT_EQ(OutputInfoTexts::forRow(empty, 0).frameRate, "fps");
    EXPECT_EQ(OutputInfoTexts::forRow(empty, 0).videoBitrate, "kbps");
}

TEST(OutputName, FormatChangeAndBrowse)
{
    EXPECT_EQ(OutputName::withFormat("/out/clip.avi", "MP4"), "/out/clip.mp4");
    EXPECT_EQ(OutputName::withFormat("/out/my.video.avi", "MP4"), "/out/my.video.mp4");
    EXPECT_EQ(OutputName::fileNameOf("/out/my.video.mp4"), "my.video.mp4");
    EXPECT_EQ(OutputName::redirect("/out/clip.avi", "/data/Videos"), "/data/Videos/clip.avi");
    EXPECT_EQ(OutputName::redirect("/out/clip.avi", "/data/Videos/"), "/data/Videos/clip.avi");
    EXPECT_EQ(OutputName::redirect("clip.avi", "/data"), "/data/clip.avi");
    EXPECT_EQ(OutputName::unique("/v/a.avi", {"/v//a.avi"}, 2), "/v/a2.avi");
    EXPECT_EQ(OutputName::unique("/v/a.avi", {"/v/a.avi", "/v/a2.avi"}, 2), "/v/a3.avi");
    EXPECT_EQ(OutputName::unique("/v/a.avi", {"/v/A.avi"}, 2), "/v/a.avi");
}

}  // namespace

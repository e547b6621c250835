// Clips whose picture widths make libswscale write past the end of a row, played
// through the real window: each plays to its end and the preview picture takes the
// picture's own size.
#include <gtest/gtest.h>

#include <QMutexLocker>
#include <QSize>
#include <QStringList>

#include "mainwindow/sharedwindow.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playersuite.h"
#include "player/playsteps.h"
#include "support/testsupport.h"

namespace {

using namespace playsteps;

struct OddClip
{
    const char* name;
    QStringList ffmpegArgs;  // inputs and codecs; the output path follows
    QSize picture;
};

const QString kTone = "sine=frequency=440:sample_rate=44100:duration=1";

const OddClip kClips[] = {
    {"wide426.mp4",
     {"-f", "lavfi", "-i", "testsrc=size=426x240:rate=25:duration=1", "-f", "lavfi", "-i", kTone,
      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"},
     {426, 240}},
    {"odd351.avi",
     {"-f", "lavfi", "-i", "testsrc=size=351x239:rate=25:duration=1", "-f", "lavfi", "-i", kTone,
      "-c:v", "mpeg4", "-c:a", "libmp3lame", "-shortest"},
     {351, 239}},
    // The cover is one JPEG picture, attached to the sound.
    {"cover.mp3",
     {"-f", "lavfi", "-i", kTone, "-f", "lavfi", "-i", "color=c=blue:s=300x300:d=0.04",
      "-frames:v", "1", "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "mjpeg",
      "-disposition:v", "attached_pic"},
     {300, 300}},
};

class OddSizes : public PlayerSuite
{
protected:
    static void SetUpTestSuite()
    {
        prepareSuite({});
        for (const OddClip& clip : kClips) {
            const QStringList args = QStringList{"-hide_banner", "-loglevel", "error", "-y"} +
                                     clip.ffmpegArgs + QStringList{clipPath(clip.name)};
            ASSERT_EQ(testsupport::runCommand("ffmpeg", args), 0) << clip.name;
        }
    }

    void SetUp() override
    {
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
        g_frameWanted = 1;
    }

    void TearDown() override { stopCurrentPlayer(); }
};

TEST_F(OddSizes, ClipsPlayToTheirEndWithThePreviewAtThePicturesSize)
{
    for (const OddClip& clip : kClips) {
        SCOPED_TRACE(clip.name);
        // The last clip's player would end this one at once.
        stopCurrentPlayer();
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
        Steps run({{"picture shown", pictureShown, {}}});
        sharedwindow::window().playFile(clipPath(clip.name));
        EXPECT_EQ(g_playbackFinished, 1);
        EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kStepTimeoutMs));
        QMutexLocker hold(&g_previewImageLock);
        EXPECT_EQ(g_previewImage.size(), clip.picture);
        EXPECT_EQ(g_previewImage.format(), QImage::Format_RGB888);
    }
}

}  // namespace

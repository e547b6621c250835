// Pictures of every shape in the real window's preview box: where the black bars lie
// while the clip plays and once it is stopped, read from screenshots of the box.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidget>

#include "conversion/fileitem.h"
#include "mainwindow/sharedwindow.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playersuite.h"
#include "player/playsteps.h"
#include "player/previewrules.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

namespace {

using namespace playsteps;

// Anti-aliased edges and the encoder's rounding of the picture's border.
constexpr int kEdgeSlack = 2;

struct ShapedClip
{
    const char* name;
    QStringList ffmpegArgs;  // inputs and codecs; the output path follows
    QSize shape;             // width and height it is shown at
};

QStringList grey(const char* size)
{
    return {"-f", "lavfi", "-i", QString("color=c=gray:s=%1:r=25:d=2").arg(size), "-c:v",
            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
}

const ShapedClip kClips[] = {
    {"portrait.mp4", grey("360x640"), {9, 16}},
    {"square.mp4", grey("480x480"), {1, 1}},
    {"dvd16x9.mp4", grey("720x576") << "-aspect" << "16:9", {16, 9}},
    {"dvd4x3.mp4", grey("720x576") << "-vf" << "setsar=16/15", {4, 3}},
    // A cover picture attached to the sound.
    {"cover.mp3",
     {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-f", "lavfi",
      "-i", "color=c=red:s=300x300:d=0.04", "-frames:v", "1", "-map", "0", "-map", "1", "-c:a",
      "libmp3lame", "-c:v", "mjpeg", "-disposition:v", "attached_pic"},
     {1, 1}},
};

// A landscape picture stored with a phone's quarter turn shows upright, standing.
const char kTurnedSource[] = "landscape.mp4";
const char kTurned[] = "turned90.mp4";

class PictureShape : public ListedRowSuite
{
protected:
    static void SetUpTestSuite()
    {
        prepareSuite({});
        auto make = [](const char* name, const QStringList& args) {
            ASSERT_EQ(testsupport::runCommand(
                          "ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} +
                                        args + QStringList{clipPath(name)}),
                      0)
                << name;
        };
        for (const ShapedClip& clip : kClips)
            make(clip.name, clip.ffmpegArgs);
        make(kTurnedSource, grey("640x360"));
        ASSERT_TRUE(testsupport::tagRotation(clipPath(kTurnedSource), clipPath(kTurned), 90));
    }


    void addRow(const QString& clip)
    {
        auto* row = new QTreeWidgetItem(QStringList{"", clip});
        row->setCheckState(CheckColumn, Qt::Checked);
        row->setData(NameColumn, FileItemRoles::EncoderArgsRole,
                     QStringList{"-y", "-i", clipPath(clip), "out.avi"});
        row->setData(OriginalColumn, FileItemRoles::DurationSecondsRole, 2);
        ui()->treeWidget->addTopLevelItem(row);
        ui()->treeWidget->setCurrentItem(row);
        window().checkTimer();
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
    }

};

// The part of the box that is not black, in box coordinates.
QRect litArea(const QImage& shot)
{
    QRect lit;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) > 24)
                lit |= QRect(x, y, 1, 1);
    return lit;
}

bool near(const QRect& a, const QRect& b)
{
    return std::abs(a.left() - b.left()) <= kEdgeSlack &&
           std::abs(a.right() - b.right()) <= kEdgeSlack &&
           std::abs(a.top() - b.top()) <= kEdgeSlack &&
           std::abs(a.bottom() - b.bottom()) <= kEdgeSlack;
}

TEST_F(PictureShape, EveryPictureIsShownAtItsDisplayShapeWithBarsAroundIt)
{
    struct Case
    {
        const char* name;
        QSize shape;
    };
    std::vector<Case> cases;
    for (const ShapedClip& clip : kClips)
        cases.push_back({clip.name, clip.shape});
    cases.push_back({kTurned, {9, 16}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stopCurrentPlayer();
        addRow(c.name);
        // Where a picture of that shape goes, scaled up so rounding cannot matter.
        const QRect expected =
            previewrules::pictureTarget(c.shape * 120, 1.0)
                .translated(-previewrules::kBoxLeft, -previewrules::kBoxTop)
                .toAlignedRect()
                .intersected(QRect(0, 0, previewrules::kBoxWidth, previewrules::kBoxHeight));
        QRect playing;
        QRect stopped;
        Steps run({
            {"playing", [&] { return pictureShown() && near(litArea(previewBoxShot()), expected); },
             [&] { playing = litArea(previewBoxShot()); }},
            {"stopped", always, [&] { window().on_StopButton_clicked(); }},
            // The picture the stopped box keeps has the same shape.
            {"stopped shot", [&] { return playerPaused() && near(litArea(previewBoxShot()), expected); },
             [&] {
                 stopped = litArea(previewBoxShot());
                 endPlayback();
             }},
        });
        window().on_PlayButton_clicked();
        EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kStepTimeoutMs));
        if (!near(playing, expected))
            previewBoxShot().save(QDir::temp().filePath(QString("zelmo-shape-%1.png").arg(c.name)));
        EXPECT_TRUE(near(playing, expected))
            << "lit " << playing.left() << "," << playing.top() << " to " << playing.right()
            << "," << playing.bottom() << "; expected " << expected.left() << ","
            << expected.top() << " to " << expected.right() << "," << expected.bottom();
        EXPECT_TRUE(near(stopped, expected));
    }
}

}  // namespace

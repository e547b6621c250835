// DVD bitmap subtitles of a clip played through the real window: decoded into the
// subtitle ring, blended into the presented picture's overlay while due, released
// once over, and never in the painted picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "conversion/fileitem.h"
#include "dvdsubclip.h"
#include "mainwindow/sharedwindow.h"
#include "player/framescheduler.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playerstate.h"
#include "player/playsteps.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

namespace {

using namespace playsteps;
using dvdsubclip::Box;
using dvdsubclip::kBoxes;

constexpr int kBoxCount = int(std::size(kBoxes));
// White in the DVD palette, blended at full alpha.
constexpr int kWhiteLuma = 235;
// The grey clip goes through a lossy codec.
constexpr int kLumaSlack = 2;
// Pictures this close to a box's start or end are not judged: the stream's end time
// is rounded to the subtitle clock's units.
constexpr double kEdgeSeconds = 0.03;
// Pixels beyond each edge of a box where the clip must show through.
constexpr int kOutsideGap = 2;

// What the presented overlay held after the display step of one picture.
struct Shown
{
    double pts = 0;
    int ringCount = 0;
    // A filled slot whose subtitle ended before this picture, or holds nothing.
    bool ringStale = false;
    int corner = 0;
    int centre[kBoxCount] = {};
    int outside[kBoxCount][4] = {};
    // The painted picture at the same places; -1 while there is none.
    int previewCorner = -1;
    int previewCentre[kBoxCount] = {};
};

std::vector<Shown> s_shown;

int lumaAt(const SDL_Overlay& overlay, int x, int y)
{
    return overlay.pixels[0][y * overlay.pitches[0] + x];
}

void recordShown(const PlayerState& player)
{
    const FrameSlot& slot = player.frame_slots[player.frame_read];
    if (!slot.overlay)
        return;
    Shown shown;
    shown.pts = slot.frame_pts;
    shown.ringCount = player.subtitle_slot_count;
    for (int i = 0; i < shown.ringCount; ++i) {
        const SubtitleSlot& sub =
            player.subtitle_slots[(player.subtitle_read + i) % kSubtitleSlots];
        const double end = sub.show_pts + sub.decoded.end_display_time / 1000.0;
        shown.ringStale |= sub.decoded.num_rects == 0 || end < shown.pts - kEdgeSeconds;
    }
    SDL_LockYUVOverlay(slot.overlay);
    const SDL_Overlay& overlay = *slot.overlay;
    shown.corner = lumaAt(overlay, 4, 4);
    for (int b = 0; b < kBoxCount; ++b) {
        const Box& box = kBoxes[b];
        const int midX = box.x + box.w / 2;
        const int midY = box.y + box.h / 2;
        shown.centre[b] = lumaAt(overlay, midX, midY);
        const int points[4][2] = {
            {box.x - kOutsideGap, midY},
            {box.x + box.w - 1 + kOutsideGap, midY},
            {midX, box.y - kOutsideGap},
            {midX, box.y + box.h - 1 + kOutsideGap},
        };
        for (int p = 0; p < 4; ++p)
            shown.outside[b][p] = lumaAt(overlay, points[p][0], points[p][1]);
    }
    SDL_UnlockYUVOverlay(slot.overlay);
    {
        QMutexLocker hold(&g_previewImageLock);
        if (!g_previewImage.isNull()) {
            shown.previewCorner = qGray(g_previewImage.pixel(4, 4));
            for (int b = 0; b < kBoxCount; ++b)
                shown.previewCentre[b] = qGray(
                    g_previewImage.pixel(kBoxes[b].x + kBoxes[b].w / 2, kBoxes[b].y + kBoxes[b].h / 2));
        }
    }
    s_shown.push_back(shown);
}

enum class Due { Yes, No, Unsure };

Due dueAt(const Box& box, double pts)
{
    if (pts >= box.start + kEdgeSeconds && pts <= box.end - kEdgeSeconds)
        return Due::Yes;
    if (pts < box.start - kEdgeSeconds || pts > box.end + kEdgeSeconds)
        return Due::No;
    return Due::Unsure;
}

int threadCount()
{
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

class Subtitles : public testing::Test
{
protected:
    static QTemporaryDir* s_clips;

    static void SetUpTestSuite()
    {
        s_clips = new QTemporaryDir;
        QString error;
        ASSERT_TRUE(dvdsubclip::make(clipPath(), &error)) << error.toStdString();
        sharedwindow::window().show();
        testsupport::spinUntil([] { return sharedwindow::window().isActiveWindow(); }, 3000);
    }

    static void TearDownTestSuite()
    {
        stopCurrentPlayer();
        delete s_clips;
        s_clips = nullptr;
    }

    static QString clipPath() { return s_clips->filePath("boxes.mkv"); }

    void SetUp() override
    {
        s_shown.clear();
        g_pictureShownHook = recordShown;
        g_frameWanted = 1;
        Ui::MainWindow* ui = window().form();
        ui->treeWidget->clear();
        auto* row = new QTreeWidgetItem(QStringList{"", "boxes.mkv"});
        row->setData(NameColumn, FileItemRoles::EncoderArgsRole,
                     QStringList{"-y", "-i", clipPath(), "out.avi"});
        ui->treeWidget->addTopLevelItem(row);
        ui->treeWidget->setCurrentItem(row);
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
    }

    void TearDown() override
    {
        g_pictureShownHook = nullptr;
        stopCurrentPlayer();
        window().on_StopButton_clicked();
        window().form()->treeWidget->clear();
    }

    MainWindow& window() { return sharedwindow::window(); }

    // Plays the current row with the steps inside; whether it ran to its end.
    bool play(std::vector<Steps::Step> steps)
    {
        Steps run(std::move(steps));
        window().on_PlayButton_clicked();
        // The window's poll clears the flag soon after the loop returns.
        const bool ended = g_playbackFinished == 1;
        EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kStepTimeoutMs));
        return ended;
    }
};

QTemporaryDir* Subtitles::s_clips = nullptr;

bool ringFilled()
{
    return g_currentPlayer && g_currentPlayer->subtitle_slot_count > 0;
}

TEST_F(Subtitles, DueBoxIsBlendedIntoThePresentedOverlayAndItsSlotFreedWhenOver)
{
    const int threadsBefore = threadCount();
    const double lastEnd = kBoxes[kBoxCount - 1].end;
    const bool ended = play({
        {"subtitle stream open",
         [] { return g_currentPlayer && g_currentPlayer->subtitle_av_stream; }, {}},
        {"a subtitle in the ring", ringFilled, {}},
        {"ring empty after the last box",
         [lastEnd] {
             return g_currentPlayer && g_currentPlayer->shown_pts > lastEnd + kEdgeSeconds &&
                    g_currentPlayer->subtitle_slot_count == 0;
         },
         {}},
    });
    EXPECT_TRUE(ended);
    EXPECT_NEAR(g_playPosition, dvdsubclip::kSeconds, 0.35);
    ASSERT_NE(g_currentPlayer, nullptr);
    for (const SubtitleSlot& slot : g_currentPlayer->subtitle_slots) {
        EXPECT_EQ(slot.decoded.num_rects, 0u);
        EXPECT_EQ(slot.decoded.rects, nullptr);
    }

    ASSERT_FALSE(s_shown.empty());
    int dueShown[kBoxCount] = {};
    int clearShown = 0;
    int mostFilled = 0;
    for (const Shown& shown : s_shown) {
        SCOPED_TRACE(testing::Message() << "picture at " << shown.pts << " s");
        mostFilled = std::max(mostFilled, shown.ringCount);
        EXPECT_FALSE(shown.ringStale);
        if (shown.pts > lastEnd + kEdgeSeconds)
            EXPECT_EQ(shown.ringCount, 0);
        const int clip = shown.corner;
        EXPECT_GT(std::abs(clip - kWhiteLuma), 50) << "the clip itself is not grey";
        bool anyDue = false;
        for (int b = 0; b < kBoxCount; ++b) {
            SCOPED_TRACE(testing::Message() << "box " << b);
            const Due due = dueAt(kBoxes[b], shown.pts);
            if (due == Due::Yes) {
                anyDue = true;
                ++dueShown[b];
                EXPECT_EQ(shown.centre[b], kWhiteLuma);
                for (int luma : shown.outside[b])
                    EXPECT_NEAR(luma, clip, kLumaSlack);
                // Subtitles stay out of the painted picture.
                if (shown.previewCorner >= 0)
                    EXPECT_NEAR(shown.previewCentre[b], shown.previewCorner, kLumaSlack);
            } else if (due == Due::No) {
                EXPECT_NEAR(shown.centre[b], clip, kLumaSlack);
            }
        }
        if (!anyDue)
            ++clearShown;
    }
    for (int b = 0; b < kBoxCount; ++b)
        EXPECT_GT(dueShown[b], 0) << "no picture shown while box " << b << " was due";
    EXPECT_GT(clearShown, 0);
    EXPECT_GT(mostFilled, 0);

    window().on_StopButton_clicked();
    stopCurrentPlayer();
    EXPECT_EQ(g_currentPlayer, nullptr);
    EXPECT_TRUE(testsupport::spinUntil([&] { return threadCount() <= threadsBefore; }, 5000))
        << threadCount() << " threads, " << threadsBefore << " before";
}

}  // namespace

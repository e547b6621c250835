// DVD bitmap subtitles of clips played through the real window: decoded into the
// subtitle ring, blended into the presented picture's overlay while due, released
// once over, and never in the painted picture.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMutexLocker>
#include <QStringList>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "conversion/fileitem.h"
#include "dvdsubclip.h"
#include "mainwindow/sharedwindow.h"
#include "player/framescheduler.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playerstate.h"
#include "player/playersuite.h"
#include "player/playsteps.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

namespace {

using namespace playsteps;
using dvdsubclip::Box;

// Three boxes apart from one another in time and place, so a test can tell which
// subtitle is blended.
const std::vector<Box> kThreeBoxes = {
    {0.5, 1.0, 20, 20, 60, 40},
    {1.5, 2.0, 130, 100, 60, 40},
    {2.5, 3.0, 240, 180, 60, 40},
};
// More subtitles than the ring holds, all read long before they are due.
const std::vector<Box> kSixBoxes = {
    {0.9, 1.15, 20, 40, 60, 40},  {1.3, 1.55, 130, 40, 60, 40},  {1.7, 1.95, 240, 40, 60, 40},
    {2.1, 2.35, 20, 150, 60, 40}, {2.5, 2.75, 130, 150, 60, 40}, {2.9, 3.15, 240, 150, 60, 40},
};

// White in the DVD palette, blended at full alpha.
constexpr int kWhiteLuma = 235;
// The grey clip goes through a lossy codec.
constexpr int kLumaSlack = 2;
// Pictures this close to a box's start or end are not judged: the end time is
// rounded to the subtitle clock's units.
constexpr double kEdgeSeconds = 0.03;
// Pixels beyond each edge of a box where the clip must show through.
constexpr int kOutsideGap = 2;
// A corner no box covers.
constexpr int kCorner = 4;

// What the presented overlay held after the display step of one picture, read at
// each box of the playing clip.
struct Shown
{
    struct AtBox
    {
        int centre = 0;
        int outside[4] = {};
        int previewCentre = -1;  // the painted picture; -1 while there is none
    };

    double pts = 0;
    int ringCount = 0;
    // A filled slot whose subtitle ended before this picture, or holds nothing.
    bool ringStale = false;
    int corner = 0;
    int previewCorner = -1;
    std::vector<AtBox> boxes;
};

const std::vector<Box>* s_boxes = nullptr;
std::vector<Shown> s_shown;

int lumaAt(const SDL_Overlay& overlay, int x, int y)
{
    return overlay.pixels[0][y * overlay.pitches[0] + x];
}

void recordShown(const PlayerState& player)
{
    const FrameSlot& slot = player.frame_slots[player.frame_read];
    if (!slot.overlay || !s_boxes)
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
    shown.boxes.resize(s_boxes->size());
    SDL_LockYUVOverlay(slot.overlay);
    const SDL_Overlay& overlay = *slot.overlay;
    shown.corner = lumaAt(overlay, kCorner, kCorner);
    for (size_t b = 0; b < s_boxes->size(); ++b) {
        const Box& box = (*s_boxes)[b];
        const int midX = box.x + box.w / 2;
        const int midY = box.y + box.h / 2;
        const int points[4][2] = {
            {box.x - kOutsideGap, midY},
            {box.x + box.w - 1 + kOutsideGap, midY},
            {midX, box.y - kOutsideGap},
            {midX, box.y + box.h - 1 + kOutsideGap},
        };
        shown.boxes[b].centre = lumaAt(overlay, midX, midY);
        for (int p = 0; p < 4; ++p)
            shown.boxes[b].outside[p] = lumaAt(overlay, points[p][0], points[p][1]);
    }
    SDL_UnlockYUVOverlay(slot.overlay);
    QMutexLocker hold(&g_previewImageLock);
    if (!g_previewImage.isNull()) {
        shown.previewCorner = qGray(g_previewImage.pixel(kCorner, kCorner));
        for (size_t b = 0; b < s_boxes->size(); ++b) {
            const Box& box = (*s_boxes)[b];
            shown.boxes[b].previewCentre =
                qGray(g_previewImage.pixel(box.x + box.w / 2, box.y + box.h / 2));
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

// Every recorded picture against the clip's boxes: a due box is white in the
// overlay with the clip around it, any other box place shows the clip, the ring
// holds no subtitle that is over, and the painted picture never shows a box.
void expectOverlaysFollowTheBoxes(const std::vector<Box>& boxes)
{
    ASSERT_FALSE(s_shown.empty());
    std::vector<int> dueShown(boxes.size());
    int clearShown = 0;
    int mostFilled = 0;
    for (const Shown& shown : s_shown) {
        SCOPED_TRACE(testing::Message() << "picture at " << shown.pts << " s");
        mostFilled = std::max(mostFilled, shown.ringCount);
        EXPECT_FALSE(shown.ringStale);
        if (shown.pts > boxes.back().end + kEdgeSeconds)
            EXPECT_EQ(shown.ringCount, 0);
        const int clip = shown.corner;
        EXPECT_GT(std::abs(clip - kWhiteLuma), 50) << "the clip itself is not grey";
        bool anyDue = false;
        for (size_t b = 0; b < boxes.size(); ++b) {
            SCOPED_TRACE(testing::Message() << "box " << b);
            const Shown::AtBox& at = shown.boxes[b];
            const Due due = dueAt(boxes[b], shown.pts);
            if (due == Due::Yes) {
                anyDue = true;
                ++dueShown[b];
                EXPECT_EQ(at.centre, kWhiteLuma);
                for (int luma : at.outside)
                    EXPECT_NEAR(luma, clip, kLumaSlack);
                if (shown.previewCorner >= 0)
                    EXPECT_NEAR(at.previewCentre, shown.previewCorner, kLumaSlack);
            } else if (due == Due::No) {
                EXPECT_NEAR(at.centre, clip, kLumaSlack);
            }
        }
        if (!anyDue)
            ++clearShown;
    }
    for (size_t b = 0; b < boxes.size(); ++b)
        EXPECT_GT(dueShown[b], 0) << "no picture shown while box " << b << " was due";
    EXPECT_GT(clearShown, 0);
    EXPECT_GT(mostFilled, 0) << "no subtitle ever reached the ring";
    EXPECT_LE(mostFilled, kSubtitleSlots);
}

bool ringHolds(int count)
{
    return g_currentPlayer && g_currentPlayer->subtitle_slot_count == count;
}

class Subtitles : public PlayerSuite
{
protected:
    // Each test runs in a process of its own and makes only its own clip.
    static void SetUpTestSuite() { prepareSuite({}); }

    void SetUp() override
    {
        s_shown.clear();
        g_pictureShownHook = recordShown;
        g_frameWanted = 1;
    }

    void TearDown() override
    {
        g_pictureShownHook = nullptr;
        s_boxes = nullptr;
        stopCurrentPlayer();
        window().on_StopButton_clicked();
        window().form()->treeWidget->clear();
    }

    MainWindow& window() { return sharedwindow::window(); }

    // Makes the clip the current row and plays it through Play with the steps
    // inside; whether it ran to its end.
    bool play(const QString& clip, const std::vector<Box>& boxes, std::vector<Steps::Step> steps)
    {
        if (!QFileInfo::exists(clipPath(clip))) {
            QString error;
            if (!dvdsubclip::make(clipPath(clip), boxes, &error)) {
                ADD_FAILURE() << error.toStdString();
                return false;
            }
        }
        s_boxes = &boxes;
        QTreeWidget* list = window().form()->treeWidget;
        list->clear();
        auto* row = new QTreeWidgetItem(QStringList{"", clip});
        row->setData(NameColumn, FileItemRoles::EncoderArgsRole,
                     QStringList{"-y", "-i", clipPath(clip), "out.avi"});
        list->addTopLevelItem(row);
        list->setCurrentItem(row);
        g_playbackFinished = 0;
        g_playerStopRequested = 0;

        m_threadsBefore = threadNames();
        Steps run(std::move(steps));
        window().on_PlayButton_clicked();
        // The window's poll clears the flag soon after the loop returns.
        const bool ended = g_playbackFinished == 1;
        EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kStepTimeoutMs));
        return ended;
    }

    // Stop, then the player's end: no record and no thread of it left.
    void expectStoppedClean()
    {
        window().on_StopButton_clicked();
        stopCurrentPlayer();
        EXPECT_EQ(g_currentPlayer, nullptr);
        expectThreadsBackTo(m_threadsBefore);
    }

    QStringList m_threadsBefore;
};

TEST_F(Subtitles, DueBoxIsBlendedIntoThePresentedOverlayAndItsSlotFreedWhenOver)
{
    const double lastEnd = kThreeBoxes.back().end;
    const bool ended = play("three.mkv", kThreeBoxes, {
        {"subtitle stream open",
         [] { return g_currentPlayer && g_currentPlayer->subtitle_av_stream; }, {}},
        {"a subtitle in the ring", [] { return g_currentPlayer &&
                                               g_currentPlayer->subtitle_slot_count > 0; }, {}},
        {"ring empty after the last box",
         [lastEnd] { return ringHolds(0) && g_currentPlayer->shown_pts > lastEnd + kEdgeSeconds; },
         {}},
    });
    EXPECT_TRUE(ended);
    EXPECT_NEAR(g_playPosition, dvdsubclip::kSeconds, 0.35);
    ASSERT_NE(g_currentPlayer, nullptr);
    for (const SubtitleSlot& slot : g_currentPlayer->subtitle_slots) {
        EXPECT_EQ(slot.decoded.num_rects, 0u);
        EXPECT_EQ(slot.decoded.rects, nullptr);
    }
    expectOverlaysFollowTheBoxes(kThreeBoxes);
    expectStoppedClean();
}

// The decoder waits for a slot rather than overwrite one, and goes on once the
// scheduler frees it: every subtitle still shows in its time.
TEST_F(Subtitles, MoreSubtitlesThanSlotsEachShowInTheirTime)
{
    const bool ended = play("six.mkv", kSixBoxes, {
        {"ring full before the first box is due",
         [] { return ringHolds(kSubtitleSlots); },
         [] { EXPECT_LT(g_currentPlayer->shown_pts, kSixBoxes.front().start); }},
    });
    EXPECT_TRUE(ended);
    expectOverlaysFollowTheBoxes(kSixBoxes);
    expectStoppedClean();
}

// Closing the stream must wake a decoder that waits for a free slot.
TEST_F(Subtitles, StopWhileTheRingIsFullLeavesNoThread)
{
    play("six.mkv", kSixBoxes, {{"ring full", [] { return ringHolds(kSubtitleSlots); },
                                 endPlayback}});
    expectStoppedClean();
}

}  // namespace

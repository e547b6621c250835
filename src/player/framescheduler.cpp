#include "player/framescheduler.h"

extern "C" {
#include <libavutil/time.h>
}

#include <QMutexLocker>

#include <limits>
#include <utility>

#include "player/framedisplay.h"
#include "player/playerclock.h"
#include "player/playerglobals.h"
#include "player/playerstate.h"
#include "player/schedulerules.h"

void (*g_pictureShownHook)(const PlayerState& player) = nullptr;
void (*g_pictureDroppedHook)(const PlayerState& player, double pts) = nullptr;

namespace {

constexpr double kSubtitleTimeUnit = 1000.0;

void freeFrameSlot(PlayerState& player)
{
    player.frame_read = (player.frame_read + 1) % kFrameSlots;
    SDL_mutexP(player.frame_lock);
    player.frame_slot_count -= 1;
    SDL_CondSignal(player.frame_wakeup);
    SDL_mutexV(player.frame_lock);
}

void freeSubtitleSlot(PlayerState& player)
{
    releaseSubtitleSlot(player.subtitle_slots[player.subtitle_read]);
    player.subtitle_read = (player.subtitle_read + 1) % kSubtitleSlots;
    player.subtitle_slot_count -= 1;
}

void expireSubtitles(PlayerState& player)
{
    if (player.subtitle_reset) {
        SDL_mutexP(player.subtitle_lock);
        while (player.subtitle_slot_count > 0)
            freeSubtitleSlot(player);
        player.subtitle_reset = 0;
        SDL_CondSignal(player.subtitle_wakeup);
        SDL_mutexV(player.subtitle_lock);
        return;
    }
    if (player.subtitle_slot_count == 0)
        return;
    const double shown = player.shown_pts;
    const SubtitleSlot& sp = player.subtitle_slots[player.subtitle_read];
    bool expired = shown > sp.show_pts + sp.decoded.end_display_time / kSubtitleTimeUnit;
    if (player.subtitle_slot_count > 1) {
        const SubtitleSlot& sp2 = player.subtitle_slots[(player.subtitle_read + 1) % kSubtitleSlots];
        expired = expired || shown > sp2.show_pts + sp2.decoded.start_display_time / kSubtitleTimeUnit;
    }
    if (!expired)
        return;
    SDL_mutexP(player.subtitle_lock);
    freeSubtitleSlot(player);
    SDL_CondSignal(player.subtitle_wakeup);
    SDL_mutexV(player.subtitle_lock);
}

// The sound sets the pace: the picture at the read index falls due when the sound
// reaches its time, and the pictures scheduled after it move by as much. While paused
// nothing moves.
void followSound(PlayerState& player, double now)
{
    if (player.is_paused || !soundLeads(player))
        return;
    const double audio = audioClock(player);
    SDL_mutexP(player.frame_lock);
    // Read under the lock: a flush may have made the pictures due at once.
    const FrameSlot& vp = player.frame_slots[player.frame_read];
    const double shift =
        vp.target_clock > 0 ? schedulerules::soundShift(vp.frame_pts, audio, vp.target_clock - now)
                            : 0;
    if (shift != 0) {
        for (int i = 0; i < player.frame_slot_count; ++i)
            player.frame_slots[(player.frame_read + i) % kFrameSlots].target_clock += shift;
        player.frame_due_time += shift;
    }
    SDL_mutexV(player.frame_lock);
}

// The picture's turn has come: the preview shows it now, not when it was decoded,
// which may be long before (a picture that stands for seconds).
void showPreviewPicture(PlayerState& player, FrameSlot& slot)
{
    if (slot.preview.isNull())
        return;
    QMutexLocker hold(&g_previewImageLock);
    // The slot takes the picture shown until now as memory for a later one.
    std::swap(g_previewImage, slot.preview);
    g_previewPixelAspect = slot.preview_aspect;
    if (!player.start_picture_kept) {
        // Shared, so the next picture is converted into memory of its own.
        g_startPicture = g_previewImage;
        g_startPixelAspect = slot.preview_aspect;
        player.start_picture_kept = true;
    }
    ++g_previewGeneration;
}

void updatePosition(const PlayerState& player)
{
    // Before the first picture the video clock is the wall clock, which would read
    // as a position far past the end.
    if (player.video_av_stream && !player.picture_shown)
        return;
    const int64_t nowUs = av_gettime();
    if (!schedulerules::positionDue(g_lastPositionUpdate, nowUs))
        return;
    // A cover picture's clock is only the time since it was shown.
    const bool moving = player.video_av_stream && !stillPicture(player);
    g_playPosition = schedulerules::playbackPosition(
        soundLeads(player), moving, audioClock(player),
        videoClock(player), referenceClock(player));
    g_lastPositionUpdate = nowUs;
}

}  // namespace

void onRefreshTick(PlayerState& player)
{
    if (!player.video_av_stream) {
        if (player.audio_av_stream)
            displayCurrentFrame(player);
        updatePosition(player);
        return;
    }
    while (player.frame_slot_count > 0) {
        const double now = wallSeconds();
        FrameSlot& vp = player.frame_slots[player.frame_read];
        followSound(player, now);
        // The position moves on while a picture waits for its time.
        if (now < vp.target_clock)
            break;
        player.shown_pts = vp.frame_pts;
        player.shown_pts_drift = vp.frame_pts - now;
        const double nextTarget =
            player.frame_slot_count > 1
                ? player.frame_slots[(player.frame_read + 1) % kFrameSlots].target_clock
                : vp.target_clock + player.video_pts_clock - vp.frame_pts;
        const double unseenFor = player.picture_shown ? now - player.shown_wall
                                                      : std::numeric_limits<double>::infinity();
        const auto action = schedulerules::decideTick(now, vp.target_clock, nextTarget,
                                                      player.frame_slot_count, unseenFor);
        if (now > nextTarget && action != schedulerules::TickAction::ShowOverdue) {
            SDL_mutexP(player.frame_lock);
            player.skip_ratio *= schedulerules::kPacingGrowth;
            SDL_mutexV(player.frame_lock);
        }
        if (action == schedulerules::TickAction::Drop) {
            if (g_pictureDroppedHook)
                g_pictureDroppedHook(player, vp.frame_pts);
            freeFrameSlot(player);
            continue;
        }
        if (player.subtitle_av_stream)
            expireSubtitles(player);
        showPreviewPicture(player, vp);
        displayCurrentFrame(player);
        player.picture_shown = 1;
        player.shown_wall = now;
        if (g_pictureShownHook)
            g_pictureShownHook(player);
        freeFrameSlot(player);
        break;
    }
    updatePosition(player);
}

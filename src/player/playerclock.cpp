#include "player/playerclock.h"

#include <chrono>
#include <initializer_list>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/time.h>
}

#include "player/playerstate.h"

double wallSeconds()
{
    return av_gettime() / 1000000.0;
}

double audioClock(const PlayerState& player)
{
    double clock = player.audio_pts_clock;
    // The device's layout and rate, not the decoder's: that is what the bytes are in.
    const int bytesPerSecond = player.audio_device_rate * player.audio_device_channels * 2;
    if (player.audio_av_stream && bytesPerSecond != 0)
        clock -= double(player.out_size - player.out_pos) / bytesPerSecond;
    return clock;
}

double videoClock(const PlayerState& player)
{
    if (player.is_paused)
        return player.shown_pts;
    return player.shown_pts_drift + wallSeconds();
}

bool stillPicture(const PlayerState& player)
{
    const AVStream* video = player.video_av_stream;
    return video && (video->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

bool soundLeads(const PlayerState& player)
{
    if (!player.audio_av_stream || player.audio_packets.aborted)
        return false;
    if (!player.video_av_stream || stillPicture(player))
        return true;
    return player.audio_started && !player.audio_drained;
}

double referenceClock(const PlayerState& player)
{
    if (soundLeads(player))
        return audioClock(player);
    // A closed sound without a picture still holds where it stopped.
    return player.audio_av_stream && !player.video_av_stream ? audioClock(player)
                                                             : videoClock(player);
}

void togglePlayerPause(PlayerState& player)
{
    if (!player.is_paused) {
        player.is_paused = 1;
        wakePlayerThreads(player);
        return;
    }
    // The decoding thread moves the schedule under this lock too.
    if (player.frame_lock)
        SDL_mutexP(player.frame_lock);
    player.frame_due_time += wallSeconds() + player.shown_pts_drift - player.shown_pts;
    if (player.frame_lock)
        SDL_mutexV(player.frame_lock);
    // An input whose reading really paused (or whose pause was not acted on yet)
    // jumps on as a live source does.
    if (player.read_pause_result != AVERROR(ENOSYS))
        player.shown_pts = player.shown_pts_drift + wallSeconds();
    player.shown_pts_drift = player.shown_pts - wallSeconds();
    player.is_paused = 0;
    wakePlayerThreads(player);
}

namespace {

void raiseSeek(PlayerState& player, int64_t targetUs, bool byUser)
{
    if (player.seek_pending)
        return;
    player.rewind_silent = 0;
    player.seek_by_user = byUser ? 1 : 0;
    player.seek_target_us = targetUs;
    player.seek_pending = 1;
    wakePlayerThreads(player);
}

}  // namespace

void requestSeek(PlayerState& player, int64_t targetUs)
{
    raiseSeek(player, targetUs, false);
}

void requestUserSeek(PlayerState& player, int64_t targetUs)
{
    raiseSeek(player, targetUs, true);
}

void requestRewind(PlayerState& player)
{
    // Raised before the seek, so no sound of the new place is decoded first; silent
    // also when an earlier seek keeps this one from being made.
    player.rewind_silent = 1;
    if (player.seek_pending)
        return;
    player.seek_by_user = 0;
    player.seek_target_us = 0;
    player.seek_pending = 1;
    wakePlayerThreads(player);
}

namespace {

// Taken under the waiters' lock, so a change made just before it is never missed.
void notifyWaiters(PlayerState& player, std::initializer_list<std::condition_variable*> waiters)
{
    { std::lock_guard<std::mutex> hold(player.wake_lock); }
    for (std::condition_variable* waiter : waiters)
        waiter->notify_all();
}

void waitOn(PlayerState& player, std::condition_variable& waiter, int ms,
            const std::function<bool()>& ready)
{
    std::unique_lock<std::mutex> hold(player.wake_lock);
    waiter.wait_for(hold, std::chrono::milliseconds(ms), ready);
}

}  // namespace

void wakePlayerThreads(PlayerState& player)
{
    notifyWaiters(player, {&player.wake, &player.room, &player.tick});
}

void wakeRefreshThread(PlayerState& player)
{
    notifyWaiters(player, {&player.tick});
}

void refreshTickServed(PlayerState& player)
{
    player.refresh_pending = 0;
    wakeRefreshThread(player);
}

void signalRoom(PlayerState& player)
{
    if (player.demux_waits_for_room)
        notifyWaiters(player, {&player.room});
}

void waitForPlayerChange(PlayerState& player, int ms, const std::function<bool()>& ready)
{
    waitOn(player, player.wake, ms, ready);
}

void waitForRefreshChange(PlayerState& player, int ms, const std::function<bool()>& ready)
{
    waitOn(player, player.tick, ms, ready);
}

#include "player/videodecode.h"

#include <algorithm>
#include <cstdio>
#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "platform/threadname.h"
#include "player/convertbuffer.h"
#include "player/framescheduler.h"
#include "player/packetfifo.h"
#include "player/playerclock.h"
#include "player/playerevents.h"
#include "player/playerglobals.h"
#include "player/playerstate.h"
#include "player/previewrules.h"
#include "player/schedulerules.h"
#include "player/snapshotsave.h"
#include "player/streamrotation.h"
#include "player/workerbox.h"

namespace {

// Longest sleep while paused; a resume or a stop wakes it at once.
constexpr int kPausePollMs = 100;
constexpr int kOverlayRetryMs = 10;
// AV_NOPTS_VALUE read as an unsigned number: the next delay comes out negative and
// falls back to the previous one.
constexpr double kNoPreviousPts = 9223372036854775808.0;

enum class Step { Next, End };

class FrameLock
{
public:
    explicit FrameLock(PlayerState& player) : m_player(player) { SDL_mutexP(player.frame_lock); }
    ~FrameLock() { SDL_mutexV(m_player.frame_lock); }
    void wait() { SDL_CondWait(m_player.frame_wakeup, m_player.frame_lock); }

private:
    PlayerState& m_player;
};

bool aborted(const PlayerState& player)
{
    return player.video_packets.aborted;
}

void flushVideo(PlayerState& player)
{
    avcodec_flush_buffers(player.video_decoder);
    {
        FrameLock hold(player);
        for (FrameSlot& slot : player.frame_slots)
            slot.target_clock = 0;
        while (player.frame_slot_count > 0 && !aborted(player))
            hold.wait();
        player.skip_ratio = 1.0f;
        player.last_pts_seen = INT64_MIN;
        player.last_dts_seen = INT64_MIN;
        player.prev_frame_pts = kNoPreviousPts;
        player.prev_frame_delay = 0;
        player.frame_due_time = wallSeconds();
    }
    // Pictures without a time of their own count on from where the seek landed.
    if (const int64_t landing = player.seek_landing_us; landing != AV_NOPTS_VALUE)
        player.video_pts_clock = std::max<int64_t>(landing, 0) / double(AV_TIME_BASE);
    player.skip_counter = 0.0f;
    player.video_drained = 0;
    // The sound of the new place waits for its first picture; a cover picture is
    // not sent again.
    if (!stillPicture(player))
        player.picture_shown = 0;
}

double frameDuration(const PlayerState& player)
{
    const AVRational rate =
        av_guess_frame_rate(player.format_ctx, player.video_av_stream.load(), nullptr);
    return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0;
}

// A seek decodes from the key frame before its target; the pictures up to the
// target are only the way there.
bool beforeSeekLanding(const PlayerState& player, int64_t timestamp)
{
    const int64_t landing = player.seek_landing_us;
    if (landing == AV_NOPTS_VALUE || timestamp == 0)
        return false;
    const double t = timestamp * av_q2d(player.video_av_stream.load()->time_base);
    return t < landing / double(AV_TIME_BASE) - frameDuration(player) / 2;
}

// A picture decoded when the pause came waits with it: one queued now would be shown
// at its turn, and the paused preview would move on after the pause.
bool waitWhilePaused(PlayerState& player)
{
    while (player.is_paused && !aborted(player))
        waitForPlayerChange(player, kPausePollMs,
                            [&player] { return !player.is_paused || aborted(player); });
    return !aborted(player);
}

bool waitForFreeSlot(PlayerState& player)
{
    FrameLock hold(player);
    if (player.frame_slot_count >= kFrameSlots && player.refresh_pending == 0)
        player.skip_ratio = schedulerules::decayedRatio(player.skip_ratio);
    while (player.frame_slot_count >= kFrameSlots && !aborted(player))
        hold.wait();
    return !aborted(player);
}

// Asks the GUI thread for an overlay of the picture's size; false when aborted.
bool ensureOverlay(PlayerState& player, FrameSlot& slot, const AVFrame& frame)
{
    if (slot.overlay && slot.frame_width == frame.width && slot.frame_height == frame.height)
        return true;
    {
        FrameLock hold(player);
        slot.overlay_ready = 0;
        slot.frame_width = frame.width;
        slot.frame_height = frame.height;
        slot.pixel_format = frame.format;
    }
    while (!pushPlayerEvent(player, OverlayNeeded)) {
        if (aborted(player))
            return false;
        SDL_Delay(kOverlayRetryMs);
    }
    FrameLock hold(player);
    while (!slot.overlay_ready && !aborted(player))
        hold.wait();
    return !aborted(player);
}

int scalerFlags()
{
    int64_t flags = g_scalerFlags;
    if (g_scalerOptions && av_opt_get_int(g_scalerOptions, "sws_flags", 0, &flags) >= 0)
        g_scalerFlags = int(flags);
    return g_scalerFlags;
}

// Whole rows of one plane, as many bytes and rows as both sides hold.
void copyPlane(const uint8_t* from, int fromPitch, int fromBytes, int fromRows, uint8_t* to,
               int toPitch, int toBytes, int toRows)
{
    const int bytes = std::min({fromBytes, toBytes, toPitch});
    av_image_copy_plane(to, toPitch, from, fromPitch, bytes, std::min(fromRows, toRows));
}

// sws never writes into the overlay itself: SDL allocates its planes without room
// for sws's overshoot, and its chroma planes at half the size rounded down.
bool convertIntoOverlay(PlayerState& player, FrameSlot& slot, const AVFrame& frame)
{
    const int w = slot.frame_width;
    const int h = slot.frame_height;
    player.scaler = sws_getCachedContext(player.scaler, w, h, AVPixelFormat(frame.format), w, h,
                                         AV_PIX_FMT_YUV420P, scalerFlags(), nullptr, nullptr,
                                         nullptr);
    ConvertBuffer& yuv = player.overlay_buffer;
    if (!player.scaler || !yuv.fitPicture(AV_PIX_FMT_YUV420P, w, h))
        return false;
    sws_scale(player.scaler, frame.data, frame.linesize, 0, h, yuv.planes(), yuv.lineSizes());

    SDL_Overlay& overlay = *slot.overlay;
    copyPlane(yuv.planes()[0], yuv.lineSizes()[0], w, h, overlay.pixels[0], overlay.pitches[0],
              overlay.w, overlay.h);
    // A YV12 overlay keeps V before U.
    for (const auto [from, to] : {std::pair{1, 2}, std::pair{2, 1}})
        copyPlane(yuv.planes()[from], yuv.lineSizes()[from], (w + 1) / 2, (h + 1) / 2,
                  overlay.pixels[to], overlay.pitches[to], overlay.w / 2, overlay.h / 2);
    return true;
}

SwsContext* rgbScaler(SwsContext* cached, const AVFrame& frame)
{
    return sws_getCachedContext(cached, frame.width, frame.height, AVPixelFormat(frame.format),
                                frame.width, frame.height, AV_PIX_FMT_RGB24, SWS_BICUBIC,
                                nullptr, nullptr, nullptr);
}

// The frame as RGB into picture. Only this makes the preview picture, on memory with
// room for sws's overshoot; a new one is made when the size changes or a copy is
// still held (a snapshot being written), whose pixels must not change under it.
void convertToRgb(SwsContext* scaler, const AVFrame& frame, QImage& picture)
{
    if (picture.size() != QSize(frame.width, frame.height) || !picture.isDetached())
        picture = ConvertBuffer::rgbImage(frame.width, frame.height);
    if (picture.isNull())
        return;
    // Not shared, so bits() is that memory itself, not a detached copy.
    uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
    const int lineSizes[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, lineSizes);
}

// One decoded picture into the ring.
Step queuePicture(PlayerState& player, AVFrame& frame)
{
    schedulerules::TimestampFaults faults{player.bad_pts_count, player.bad_dts_count,
                                          player.last_pts_seen, player.last_dts_seen};
    const int64_t timestamp = schedulerules::chooseTimestamp(faults, frame.pts, frame.pkt_dts);
    player.bad_pts_count = faults.badPts;
    player.bad_dts_count = faults.badDts;
    player.last_pts_seen = faults.lastPts;
    player.last_dts_seen = faults.lastDts;

    if (beforeSeekLanding(player, timestamp))
        return Step::Next;

    float ratio;
    {
        FrameLock hold(player);
        ratio = player.skip_ratio;
    }
    // Decoders leave their time base unset: the nominal frame duration comes from the
    // stream's frame rate.
    double predicted = player.video_pts_clock;
    const schedulerules::PictureTurn turn = schedulerules::takePicture(
        timestamp * av_q2d(player.video_av_stream.load()->time_base), predicted,
        frameDuration(player), frame.repeat_pict, player.skip_counter, ratio);
    player.video_pts_clock = predicted;
    const double t = turn.seconds;
    if (!turn.kept) {
        if (g_pictureDroppedHook)
            g_pictureDroppedHook(player, t);
        return Step::Next;
    }

    // Paused again while the ring was full: only this thread fills it, so the slot
    // stays free meanwhile.
    if (!waitWhilePaused(player) || !waitForFreeSlot(player) || !waitWhilePaused(player))
        return Step::End;
    FrameSlot& slot = player.frame_slots[player.frame_write];
    if (!ensureOverlay(player, slot, frame))
        return Step::End;
    if (!slot.overlay)
        return Step::Next;  // no overlay was made: the next picture asks again

    SDL_LockYUVOverlay(slot.overlay);
    if (g_frameWanted == 1)
        updatePreviewImage(player, slot, frame);
    else
        slot.preview = QImage();
    const bool converted = convertIntoOverlay(player, slot, frame);
    SDL_UnlockYUVOverlay(slot.overlay);
    if (!converted) {
        showWorkerBox(player, "Cannot initialize the conversion context\n", &player.video_packets.aborted);
        pushPlayerEvent(player, PlayerFailed);
        return Step::End;
    }

    slot.frame_pts = t;
    player.frame_write = (player.frame_write + 1) % kFrameSlots;
    {
        FrameLock hold(player);
        computeTargetClock(player, slot);
        player.frame_slot_count += 1;
    }
    wakeRefreshThread(player);  // it sleeps until a picture is queued
    return Step::Next;
}

}  // namespace

void computeTargetClock(PlayerState& player, FrameSlot& slot)
{
    double delay = schedulerules::pictureDelay(slot.frame_pts, player.prev_frame_pts,
                                               player.prev_frame_delay);
    if (soundLeads(player))
        delay = schedulerules::syncedDelay(delay, videoClock(player) - referenceClock(player));
    player.frame_due_time += delay;
    slot.target_clock = player.frame_due_time;
}

void updatePreviewImage(PlayerState& player, FrameSlot& slot, const AVFrame& frame)
{
    player.preview_scaler = rgbScaler(player.preview_scaler, frame);
    if (!player.preview_scaler) {
        std::fputs("Cannot initialize the conversion context!\n Can't snap picture!", stdout);
        slot.preview = QImage();
        dropSnapshotRequest();
        return;
    }
    // A phone's portrait clip is stored lying on its side: shown and saved upright.
    const int turn = player.video_turn;
    const AVRational sar =
        av_guess_sample_aspect_ratio(player.format_ctx, player.video_av_stream.load(),
                                     const_cast<AVFrame*>(&frame));
    slot.preview_aspect = previewrules::uprightPixelAspect(sar.num, sar.den, turn);
    // The slot's memory is the picture shown two turns ago, handed back at its
    // show; converted into it again unless the window or a snapshot still holds it.
    if (turn == 0) {
        convertToRgb(player.preview_scaler, frame, slot.preview);
    } else {
        thread_local QImage stored;
        convertToRgb(player.preview_scaler, frame, stored);
        slot.preview = turnedUpright(stored, turn);
    }
    saveRequestedSnapshot(slot.preview);
}

int videoDecodeThread(void* opaque)
{
    platform::nameThisThread("video decode");
    auto& player = *static_cast<PlayerState*>(opaque);
    AVCodecContext* decoder = player.video_decoder;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = nullptr;
    bool running = true;
    while (running) {
        waitWhilePaused(player);
        if (popPacket(player.video_packets, &packet) < 0)
            break;
        if (isFlushPacket(packet)) {
            flushVideo(player);
            packet = nullptr;
            continue;
        }
        // The empty packet at the end drains the decoder; sending it again once
        // drained gives AVERROR_EOF, which is no error.
        const int sent = avcodec_send_packet(decoder, packet->size == 0 ? nullptr : packet);
        releasePacket(packet);
        if (sent < 0 && sent != AVERROR_EOF)
            continue;
        int received = 0;
        while (running && (received = avcodec_receive_frame(decoder, frame)) == 0) {
            running = queuePicture(player, *frame) == Step::Next;
            av_frame_unref(frame);
        }
        // Counted after the last picture went into the ring, so whoever reads this
        // and then finds the ring empty knows every picture had its turn.
        if (running && received == AVERROR_EOF)
            player.video_drained = 1;
    }
    av_frame_free(&frame);
    return 0;
}

#include "player/subtitledecode.h"

#include "platform/threadname.h"
#include "player/framedisplay.h"
#include "player/packetfifo.h"
#include "player/playerclock.h"
#include "player/playerstate.h"
#include "player/subtitleblend.h"

namespace {

// Longest sleep while paused; a resume or a stop wakes it at once.
constexpr int kPausedPollMs = 100;
constexpr int kBitmapSubtitle = 0;

bool aborted(const PlayerState& player)
{
    return player.subtitle_packets.aborted != 0;
}

// Waits for a free slot; false once the queue is aborted.
bool waitForFreeSlot(PlayerState& player)
{
    SDL_mutexP(player.subtitle_lock);
    while (player.subtitle_slot_count >= kSubtitleSlots && !aborted(player))
        SDL_CondWait(player.subtitle_wakeup, player.subtitle_lock);
    const bool free = !aborted(player);
    SDL_mutexV(player.subtitle_lock);
    return free;
}

void decodeInto(PlayerState& player, SubtitleSlot& slot, AVPacket* packet)
{
    const AVRational base = player.subtitle_av_stream.load()->time_base;
    const double pts = packet->pts != AV_NOPTS_VALUE ? double(packet->pts) * base.num / base.den
                                                     : 0.0;
    int gotSubtitle = 0;
    const int used =
        avcodec_decode_subtitle2(player.subtitle_decoder, &slot.decoded, &gotSubtitle, packet);
    if (used < 0 || !gotSubtitle)
        return;
    if (slot.decoded.format != kBitmapSubtitle) {
        // Only bitmaps can be blended; anything else would hold the slot for nothing.
        releaseSubtitleSlot(slot);
        return;
    }
    slot.show_pts = pts;
    for (unsigned i = 0; i < slot.decoded.num_rects; ++i) {
        AVSubtitleRect* rect = slot.decoded.rects[i];
        if (rect && rect->data[1])
            subtitleblend::convertPalette(reinterpret_cast<uint32_t*>(rect->data[1]),
                                          rect->nb_colors);
    }
    player.subtitle_write = (player.subtitle_write + 1) % kSubtitleSlots;
    SDL_mutexP(player.subtitle_lock);
    player.subtitle_slot_count += 1;
    SDL_mutexV(player.subtitle_lock);
}

}  // namespace

int subtitleDecodeThread(void* opaque)
{
    platform::nameThisThread("subtitles");
    auto& player = *static_cast<PlayerState*>(opaque);
    for (;;) {
        while (player.is_paused && !aborted(player))
            waitForPlayerChange(player, kPausedPollMs,
                                [&player] { return !player.is_paused || aborted(player); });
        AVPacket* packet = nullptr;
        if (popPacket(player.subtitle_packets, &packet) < 0)
            break;
        if (isFlushPacket(packet)) {
            avcodec_flush_buffers(player.subtitle_decoder);
            continue;
        }
        if (!waitForFreeSlot(player)) {
            releasePacket(packet);
            break;
        }
        decodeInto(player, player.subtitle_slots[player.subtitle_write], packet);
        releasePacket(packet);
    }
    return 0;
}

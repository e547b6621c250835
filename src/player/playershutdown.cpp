#include "player/playershutdown.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "player/framedisplay.h"
#include "player/playerclock.h"
#include "player/playerglobals.h"
#include "player/playerstate.h"

void stopCurrentPlayer()
{
    PlayerState* player = g_currentPlayer;
    if (!player)
        return;
    player->shutting_down = 1;
    wakePlayerThreads(*player);
    // The demux thread closes every stream on its way out, which ends the decoding
    // threads and the audio device.
    SDL_WaitThread(player->demux_worker, nullptr);
    if (player->refresh_worker)
        SDL_WaitThread(player->refresh_worker, nullptr);
    for (FrameSlot& slot : player->frame_slots) {
        if (slot.overlay)
            SDL_FreeYUVOverlay(slot.overlay);
        slot.overlay = nullptr;
    }
    // The subtitle thread has ended with the demux thread; what it decoded stays here.
    for (SubtitleSlot& slot : player->subtitle_slots)
        releaseSubtitleSlot(slot);
    SDL_DestroyMutex(player->frame_lock);
    SDL_DestroyCond(player->frame_wakeup);
    SDL_DestroyMutex(player->subtitle_lock);
    SDL_DestroyCond(player->subtitle_wakeup);
    if (player->scaler)
        sws_freeContext(player->scaler);
    if (player->preview_scaler)
        sws_freeContext(player->preview_scaler);
    if (player->spectrum_fft)
        av_rdft_end(player->spectrum_fft);
    delete player;
    g_currentPlayer = nullptr;
}

void abortVideoPackets(PlayerState* player)
{
    if (!player || !player->video_packets.lock)
        return;
    SDL_mutexP(player->video_packets.lock);
    player->video_packets.aborted = 1;
    SDL_mutexV(player->video_packets.lock);
}

void releasePlayerAndSdl()
{
    stopCurrentPlayer();
    SDL_Quit();
}

void shutdownPlayer()
{
    releasePlayerAndSdl();
    for (AVCodecContext*& holder : g_codecOptions)
        avcodec_free_context(&holder);
    avformat_free_context(g_formatOptions);
    g_formatOptions = nullptr;
    sws_freeContext(g_scalerOptions);
    g_scalerOptions = nullptr;
    std::fputs("\n", stdout);
    std::exit(0);
}

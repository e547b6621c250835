#include "player/framedisplay.h"

#include <vector>

extern "C" {
#include <libavutil/time.h>
}

#include "mainwindow/moviesurface.h"
#include "player/playerglobals.h"
#include "player/playerstate.h"
#include "player/spectrum.h"
#include "player/subtitleblend.h"

namespace {

constexpr double kSubtitleTimeUnit = 1000.0;

MovieSurface* s_surface = nullptr;

// A freshly mapped window holds whatever X left there.
void clearScreen()
{
    SDL_FillRect(g_sdlScreen, nullptr, SDL_MapRGB(g_sdlScreen->format, 0, 0, 0));
    SDL_UpdateRect(g_sdlScreen, 0, 0, 0, 0);
}

void blendSubtitle(SDL_Overlay& overlay, const AVSubtitle& subtitle)
{
    const subtitleblend::Yv12Planes picture{
        overlay.pixels[0], overlay.pitches[0], overlay.pixels[2], overlay.pitches[2],
        overlay.pixels[1], overlay.pitches[1], overlay.w, overlay.h, overlay.w / 2, overlay.h / 2,
    };
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        const AVSubtitleRect* rect = subtitle.rects[i];
        if (!rect || !rect->data[0] || !rect->data[1])
            continue;
        const subtitleblend::BitmapRect bitmap{
            rect->x, rect->y, rect->w, rect->h, rect->data[0], rect->linesize[0],
            reinterpret_cast<const uint32_t*>(rect->data[1]), rect->nb_colors,
        };
        subtitleblend::blendRect(picture, bitmap);
    }
}

void blendDueSubtitle(PlayerState& player)
{
    const FrameSlot& slot = player.frame_slots[player.frame_read];
    if (!player.subtitle_av_stream || player.subtitle_slot_count <= 0 || !slot.overlay)
        return;
    const SubtitleSlot& due = player.subtitle_slots[player.subtitle_read];
    if (slot.frame_pts < due.show_pts + due.decoded.start_display_time / kSubtitleTimeUnit)
        return;
    SDL_LockYUVOverlay(slot.overlay);
    blendSubtitle(*slot.overlay, due.decoded);
    SDL_UnlockYUVOverlay(slot.overlay);
}

}  // namespace

void setSpectrumSurface(MovieSurface* surface)
{
    s_surface = surface;
}

void displayCurrentFrame(PlayerState& player)
{
    if (g_sdlScreen && g_currentPlayer) {
        g_currentPlayer->view_width = g_sdlScreen->w;
        g_currentPlayer->view_height = g_sdlScreen->h;
    }
    if (player.audio_av_stream && player.visual_mode != VisualNone) {
        drawAudioVisual(player);
        return;
    }
    // Pictures are painted by the window; its native child must not cover them.
    if (s_surface)
        s_surface->mapForSpectrum(false);
    if (player.video_av_stream)
        blendDueSubtitle(player);
}

void drawAudioVisual(PlayerState& player)
{
    // Without a screen there is nothing to draw on; the start-up makes one.
    if (!g_sdlScreen)
        return;
    if (s_surface && s_surface->mapForSpectrum(true))
        clearScreen();
    const int height = player.view_height;
    const spectrum::RingState ring{
        player.sample_ring,         kAudioRingSamples,
        player.sample_ring_pos,     player.audio_device_channels,
        player.audio_device_rate,   player.out_size - player.out_pos,
        g_audioCallbackTime,
    };
    if (!player.is_paused)
        player.last_visual_start = spectrum::windowStart(ring, av_gettime(),
                                                         spectrum::sizesFor(height).length);
    // Kept between ticks: no allocation per column.
    static std::vector<spectrum::Bar> bars;
    if (int(bars.size()) < height)
        bars.resize(height);
    if (!spectrum::computeColumn(ring, player.last_visual_start, height, player.spectrum_fft,
                                 player.spectrum_fft_bits, bars.data()))
        return;
    const int x = player.spectrum_column;
    for (int y = 0; y < height; ++y) {
        const int a = bars[y].a;
        const int b = bars[y].b;
        SDL_Rect dot{Sint16(x), Sint16(player.view_top + height - 1 - y), 1, 1};
        SDL_FillRect(g_sdlScreen, &dot, SDL_MapRGB(g_sdlScreen->format, a, b, (a + b) / 2));
    }
    SDL_UpdateRect(g_sdlScreen, x, player.view_top, 1, height);
    player.spectrum_column = spectrum::nextColumn(x, player.view_left, player.view_width);
}

void releaseSubtitleSlot(SubtitleSlot& slot)
{
    avsubtitle_free(&slot.decoded);
    slot.decoded = AVSubtitle{};
}

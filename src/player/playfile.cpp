// The one entry into the preview player and its event loop on the GUI thread.
#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>

#include <cstdio>

extern "C" {
#include <libavutil/opt.h>
}

#include "mainwindow/mainwindow.h"
#include "player/demux.h"
#include "player/framescheduler.h"
#include "player/packetfifo.h"
#include "player/playerclock.h"
#include "player/playerevents.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playerstate.h"
#include "player/snapshotsave.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kBlankSettleMs = 10;
constexpr int kResizeFlags = SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_HWACCEL | SDL_RESIZABLE;
constexpr int kOptionHolderSide = 16;
// The first seek lands just after the start and flushes the queues.
constexpr int64_t kStartSeekUs = 1;

uint64_t g_lastSerial = 0;

// The arrow shown over the SDL area: X black, . white, blank transparent; the
// last line is the hot spot.
const char* const g_arrowCursorXpm[] = {
    "32 32 3 1",
    "X c #000000",
    ". c #ffffff",
    "  c None",
    "X", "XX", "X.X", "X..X", "X...X", "X....X", "X.....X", "X......X", "X.......X",
    "X........X", "X.........X", "X......XXXXX", "X...X..X", "X..X X..X", "X.X  X..X",
    "XX    X..X", "X     X..X", "       X..X", "       X..X", "        XX",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "0,0",
};

SDL_Cursor* arrowCursor()
{
    static SDL_Cursor* cursor = [] {
        constexpr int kSide = 32;
        constexpr int kFirstRow = 4;
        Uint8 data[kSide * kSide / 8] = {};
        Uint8 mask[kSide * kSide / 8] = {};
        int i = -1;
        for (int row = 0; row < kSide; ++row) {
            const char* text = g_arrowCursorXpm[kFirstRow + row];
            bool ended = false;
            for (int col = 0; col < kSide; ++col) {
                if (col % 8 == 0) {
                    ++i;
                } else {
                    data[i] <<= 1;
                    mask[i] <<= 1;
                }
                const char pixel = ended ? ' ' : text[col];
                ended = ended || pixel == '\0';
                if (pixel == 'X') {
                    data[i] |= 0x01;
                    mask[i] |= 0x01;
                } else if (pixel == '.') {
                    mask[i] |= 0x01;
                }
            }
        }
        int hotX = 0;
        int hotY = 0;
        std::sscanf(g_arrowCursorXpm[kFirstRow + kSide], "%d,%d", &hotX, &hotY);
        return SDL_CreateCursor(data, mask, kSide, kSide, hotX, hotY);
    }();
    return cursor;
}

// Paints the SDL area black through the blank picture file.
void paintBlank(int width, int height)
{
    if (QFile::exists(kBlankPictureFile))
        QFile::remove(kBlankPictureFile);
    SDL_FreeSurface(g_blankSurface);
    g_blankSurface = nullptr;
    if (SDL_Surface* blank = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0, 0, 0, 0)) {
        SDL_SetColorKey(blank, SDL_SRCCOLORKEY, 0);
        SDL_SaveBMP(blank, kBlankPictureFile);
        SDL_FreeSurface(blank);
    }
}

void remakeOptionHolders()
{
    sws_freeContext(g_scalerOptions);
    g_scalerOptions = sws_alloc_context();
    if (g_scalerOptions) {
        av_opt_set_int(g_scalerOptions, "srcw", kOptionHolderSide, 0);
        av_opt_set_int(g_scalerOptions, "srch", kOptionHolderSide, 0);
        av_opt_set_int(g_scalerOptions, "dstw", kOptionHolderSide, 0);
        av_opt_set_int(g_scalerOptions, "dsth", kOptionHolderSide, 0);
        av_opt_set_int(g_scalerOptions, "src_format", AV_PIX_FMT_YUV420P, 0);
        av_opt_set_int(g_scalerOptions, "dst_format", AV_PIX_FMT_YUV420P, 0);
        av_opt_set_int(g_scalerOptions, "sws_flags", g_scalerFlags, 0);
    }
    for (int type = 0; type < kCodecOptionHolders; ++type) {
        avcodec_free_context(&g_codecOptions[type]);
        g_codecOptions[type] = avcodec_alloc_context3(nullptr);
        if (g_codecOptions[type])
            g_codecOptions[type]->codec_type = AVMediaType(type);
    }
    avformat_free_context(g_formatOptions);
    g_formatOptions = avformat_alloc_context();
}

void makeOverlay(PlayerState& player)
{
    if (g_sdlScreen) {
        player.view_width = g_sdlScreen->w;
        player.view_height = g_sdlScreen->h;
    }
    // The decoding thread recorded the picture's size and waits for this.
    FrameSlot& slot = player.frame_slots[player.frame_write];
    if (slot.overlay)
        SDL_FreeYUVOverlay(slot.overlay);
    slot.overlay = g_sdlScreen ? SDL_CreateYUVOverlay(slot.frame_width, slot.frame_height,
                                                      SDL_YV12_OVERLAY, g_sdlScreen)
                               : nullptr;
    SDL_mutexP(player.frame_lock);
    slot.overlay_ready = 1;
    SDL_CondSignal(player.frame_wakeup);
    SDL_mutexV(player.frame_lock);
}

// The current player when the event is one of its own; a freed record's address
// may come back, so the serial must match too.
PlayerState* eventPlayer(const SDL_Event& event)
{
    PlayerState* player = g_currentPlayer;
    if (!player || event.user.data1 != player ||
        uintptr_t(event.user.data2) != uintptr_t(player->serial))
        return nullptr;
    return player;
}

void dispatchEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEMOTION:
        SDL_SetCursor(arrowCursor());
        break;
    case SDL_QUIT:
        shutdownPlayer();
    case SDL_VIDEORESIZE:
        if (PlayerState* player = g_currentPlayer) {
            g_sdlScreen = SDL_SetVideoMode(event.resize.w, event.resize.h, 0, kResizeFlags);
            player->view_width = event.resize.w;
            player->view_height = event.resize.h;
        }
        break;
    case OverlayNeeded:
        if (PlayerState* player = eventPlayer(event))
            makeOverlay(*player);
        break;
    case FrameTick:
        if (g_playerStopRequested)
            break;
        if (PlayerState* player = eventPlayer(event)) {
            onRefreshTick(*player);
            refreshTickServed(*player);
        }
        break;
    case PlayerFailed:
        // The failure was told already; this player ends, the program goes on.
        if (eventPlayer(event))
            stopCurrentPlayer();
        break;
    default:
        break;
    }
}

bool loopGoesOn()
{
    return !g_playbackFinished && !g_playerStopRequested && g_currentPlayer;
}

// Window events and the player's events in turn, until the playback ends or a
// stop is asked for. Slots run from here, a second Play included.
void runPlayerLoop()
{
    while (loopGoesOn()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        SDL_Event event;
        bool served = false;
        while (loopGoesOn() && SDL_PollEvent(&event)) {
            dispatchEvent(event);
            served = true;
        }
        if (!served && loopGoesOn())
            waitForPlayerEvent();
    }
}

}  // namespace

int MainWindow::playFile(const QString& path)
{
    stopCurrentPlayer();
    // The replaced player's threads have ended, so none of them can raise this
    // again for the new one.
    g_playbackFinished = 0;
    // Until its first picture the new playback writes no position: the poll must not
    // read the replaced one's, which may lie past the new file's end.
    g_playPosition = 0;
    {
        // A file without pictures has no first picture to show when stopped.
        QMutexLocker hold(&g_previewImageLock);
        g_startPicture = QImage();
    }
    dropSnapshotRequest();
    // Each of these also empties SDL's queue of what the replaced playback left.
    SDL_EventState(SDL_ACTIVEEVENT, SDL_IGNORE);
    SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
    SDL_EventState(SDL_USEREVENT, SDL_IGNORE);
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        SDL_InitSubSystem(SDL_INIT_VIDEO);

    const int width = ui->MovieWidget->width();
    const int height = ui->MovieWidget->height();
    paintBlank(width, height);
    remakeOptionHolders();
    g_blankSurface = SDL_LoadBMP(kBlankPictureFile);
    if (g_blankSurface && g_sdlScreen) {
        SDL_BlitSurface(g_blankSurface, nullptr, g_sdlScreen, nullptr);
        SDL_Delay(kBlankSettleMs);
        SDL_Flip(g_sdlScreen);
    }
    initFlushPacket();

    auto* player = new PlayerState;
    player->serial = ++g_lastSerial;
    player->media_path = QFile::encodeName(path);
    player->frame_lock = SDL_CreateMutex();
    player->frame_wakeup = SDL_CreateCond();
    player->subtitle_lock = SDL_CreateMutex();
    player->subtitle_wakeup = SDL_CreateCond();
    for (PacketFifo* queue : {&player->audio_packets, &player->video_packets, &player->subtitle_packets})
        queue->taken = [player] { signalRoom(*player); };
    if (g_sdlScreen) {
        player->view_width = g_sdlScreen->w;
        player->view_height = g_sdlScreen->h;
    }
    g_currentPlayer = player;
    player->demux_worker = SDL_CreateThread(demuxThread, player);
    if (!player->demux_worker) {
        SDL_DestroyMutex(player->frame_lock);
        SDL_DestroyCond(player->frame_wakeup);
        SDL_DestroyMutex(player->subtitle_lock);
        SDL_DestroyCond(player->subtitle_wakeup);
        delete player;
        g_currentPlayer = nullptr;
        return 0;
    }
    requestSeek(*player, kStartSeekUs);
    // A Play from inside a running loop leaves the new player to that loop: one
    // loop at a time keeps the stack flat however often Play is pressed.
    if (g_playerLoopDepth > 0)
        return 0;
    ++g_playerLoopDepth;
    runPlayerLoop();
    --g_playerLoopDepth;
    return 0;
}

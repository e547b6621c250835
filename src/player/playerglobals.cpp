#include "player/playerglobals.h"

PlayerState* g_currentPlayer = nullptr;
std::atomic<PlayerState*> g_activePlayer{nullptr};

bool isPreviewPlaying()
{
    if (!g_currentPlayer)
        return false;
    // TODO(player): also require g_currentPlayer->is_paused == 0 once PlayerState
    // is defined; until then a player that exists counts as playing.
    return true;
}

std::atomic<int> g_playbackFinished{0};
std::atomic<int> g_playerStopRequested{0};

SDL_Surface* g_sdlScreen = nullptr;
SDL_Surface* g_blankSurface = nullptr;
SDL_Surface* g_spareSurface = nullptr;

QImage g_previewImage;
QMutex g_previewImageLock;

std::atomic<int> g_snapshotRequested{0};
QString g_snapshotFilePath;
std::atomic<int> g_jpegQuality{-1};
std::atomic<int> g_mixVolume{128};

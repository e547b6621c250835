#include "player/playerglobals.h"
#include "player/playerstate.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libswscale/swscale.h>
}

PlayerState* g_currentPlayer = nullptr;
std::atomic<PlayerState*> g_activePlayer{nullptr};

bool isPreviewPlaying()
{
    return g_currentPlayer && g_currentPlayer->is_paused == 0;
}

std::atomic<int> g_playbackFinished{0};
int g_playerLoopDepth = 0;
std::atomic<int> g_playerStopRequested{0};

SDL_Surface* g_sdlScreen = nullptr;
SDL_Surface* g_blankSurface = nullptr;

AVPacket g_flushPacket;

AVCodecContext* g_codecOptions[kCodecOptionHolders] = {};
AVFormatContext* g_formatOptions = nullptr;
SwsContext* g_scalerOptions = nullptr;
std::atomic<int> g_scalerFlags{SWS_BICUBIC};

std::atomic<double> g_playPosition{0};
std::atomic<int64_t> g_lastPositionUpdate{0};
std::atomic<int64_t> g_audioCallbackTime{0};
std::atomic<int> g_frameWanted{0};

QImage g_previewImage;
QMutex g_previewImageLock;
double g_previewPixelAspect = 1.0;
QImage g_startPicture;
double g_startPixelAspect = 1.0;
std::atomic<uint64_t> g_previewGeneration{0};

std::atomic<int> g_snapshotRequested{0};
QString g_snapshotFilePath;
std::atomic<bool> g_snapshotSaved{false};
std::atomic<int> g_jpegQuality{-1};
std::atomic<int> g_mixVolume{128};

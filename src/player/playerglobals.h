#pragma once

// State the preview player shares with the main window. The player's threads and
// the GUI thread both touch the flags, so they are atomics; the picture has its lock.

#include <QImage>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>

struct PlayerState;
struct SDL_Surface;
struct AVCodecContext;
struct AVPacket;
struct AVFormatContext;
struct SwsContext;

// The blank picture of the preview area, written to the current directory.
inline constexpr char kBlankPictureFile[] = "acd.bmp";

// The record of the playback that `playFile` started last; empty when none.
extern PlayerState* g_currentPlayer;
// Set by the demultiplexing thread while it works on its input.
extern std::atomic<PlayerState*> g_activePlayer;

// True while a preview player exists and is not paused.
bool isPreviewPlaying();

extern std::atomic<int> g_playbackFinished;
// How many preview loops of `playFile` are on the GUI thread's stack.
extern int g_playerLoopDepth;
extern std::atomic<int> g_playerStopRequested;

// The surface SDL opened inside the preview widget at start.
extern SDL_Surface* g_sdlScreen;
extern SDL_Surface* g_blankSurface;

// The marker put at the head of every queue when it is made and after every seek.
// Consumers know it by its data pointer and flush their decoder; it is never copied
// or released.
extern AVPacket g_flushPacket;

// Option holders made at every preview start. Only the scaler's "sws_flags" are
// read back; the others are handed to a step that applies nothing.
constexpr int kCodecOptionHolders = 5;
extern AVCodecContext* g_codecOptions[kCodecOptionHolders];
extern AVFormatContext* g_formatOptions;
extern SwsContext* g_scalerOptions;
extern std::atomic<int> g_scalerFlags;

// Seconds on the player's clock, written by the picture refresh.
extern std::atomic<double> g_playPosition;
extern std::atomic<int64_t> g_lastPositionUpdate;
// Microseconds at the start of the last audio callback; 0 before the first.
extern std::atomic<int64_t> g_audioCallbackTime;
// Raised by the window's paint; while 1 each decoded picture becomes g_previewImage.
extern std::atomic<int> g_frameWanted;

// The RGB picture shown in the preview area; g_previewImageLock guards it and the
// three below.
extern QImage g_previewImage;
extern QMutex g_previewImageLock;
// The width of one of g_previewImage's pixels over its height, as its stream asks.
extern double g_previewPixelAspect;
// The first picture of the current playback and its pixel shape: what the preview
// area shows once the preview is stopped. Null for a file without pictures.
extern QImage g_startPicture;
extern double g_startPixelAspect;
// Counts the pictures written into g_previewImage, so the window repaints only new ones.
extern std::atomic<uint64_t> g_previewGeneration;

extern std::atomic<int> g_snapshotRequested;
extern QString g_snapshotFilePath;
extern std::atomic<bool> g_snapshotSaved;
// Quality handed to the JPEG writer; -1 is the writer's default.
extern std::atomic<int> g_jpegQuality;
// 0 to 128, SDL's mixing scale.
extern std::atomic<int> g_mixVolume;

#pragma once

// State the preview player shares with the main window. The player's threads and
// the GUI thread both touch the flags, so they are atomics; the picture has its lock.

#include <QImage>
#include <QMutex>
#include <QString>

#include <atomic>

struct PlayerState;
struct SDL_Surface;

// The record of the playback that `playFile` started last; empty when none.
extern PlayerState* g_currentPlayer;
// Set by the demultiplexing thread while it works on its input.
extern std::atomic<PlayerState*> g_activePlayer;

// True while a preview player exists and is not paused.
bool isPreviewPlaying();

extern std::atomic<int> g_playbackFinished;
extern std::atomic<int> g_playerStopRequested;

// The surface SDL opened inside the preview widget at start.
extern SDL_Surface* g_sdlScreen;
extern SDL_Surface* g_blankSurface;
extern SDL_Surface* g_spareSurface;

// The RGB picture shown in the preview area; g_previewImageLock guards it.
extern QImage g_previewImage;
extern QMutex g_previewImageLock;

extern std::atomic<int> g_snapshotRequested;
extern QString g_snapshotFilePath;
// Quality handed to the JPEG writer; -1 is the writer's default.
extern std::atomic<int> g_jpegQuality;
// 0 to 128, SDL's mixing scale.
extern std::atomic<int> g_mixVolume;

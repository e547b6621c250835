#pragma once

struct PlayerState;

// The GUI thread's half of the video path, run for every refresh tick: shows or
// drops the due picture, retires subtitles and keeps g_playPosition.
void onRefreshTick(PlayerState& player);

// Called on the GUI thread after each shown picture; for measurements, else empty.
extern void (*g_pictureShownHook)(const PlayerState& player);

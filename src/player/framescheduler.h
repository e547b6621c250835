#pragma once

struct PlayerState;

// The GUI thread's half of the video path, run for every refresh tick: shows or
// drops the due picture, retires subtitles and keeps g_playPosition.
void onRefreshTick(PlayerState& player);

// Called on the GUI thread after each shown picture; for measurements, else empty.
extern void (*g_pictureShownHook)(const PlayerState& player);
// Called for each picture dropped for coming too late, with its time in seconds, on the
// thread that drops it (the GUI thread or the video thread); for measurements, else empty.
extern void (*g_pictureDroppedHook)(const PlayerState& player, double pts);

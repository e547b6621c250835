#pragma once

#include <cstdint>

struct PlayerState;

// Wall clock in seconds.
double wallSeconds();

// The time of the sample the audio device is about to receive.
double audioClock(const PlayerState& player);
double videoClock(const PlayerState& player);
// The clock the playback follows: the audio clock when there is sound.
double referenceClock(const PlayerState& player);

// Pauses a running playback or resumes a paused one.
void togglePlayerPause(PlayerState& player);
// Asks the demux thread to seek; a request made while one is pending is dropped.
void requestSeek(PlayerState& player, int64_t targetUs);

#pragma once

#include <cstdint>
#include <functional>

struct PlayerState;

// Wall clock in seconds.
double wallSeconds();

// The time of the sample the audio device is about to receive.
double audioClock(const PlayerState& player);
double videoClock(const PlayerState& player);
// Whether the picture is a file's cover, shown once and with no place on the timeline.
bool stillPicture(const PlayerState& player);
// Whether the sound sets the pace: there is sound, it is being heard, and with a
// picture it has caught up with it and not yet run out before it.
bool soundLeads(const PlayerState& player);
// The clock the playback follows: the audio clock while the sound leads.
double referenceClock(const PlayerState& player);

// Pauses a running playback or resumes a paused one.
void togglePlayerPause(PlayerState& player);
// Asks the demux thread to seek; a request made while one is pending is dropped.
// The input refusing it goes unsaid.
void requestSeek(PlayerState& player, int64_t targetUs);
// The same for a seek the user asked for (the seek slider): its refusal has a box.
void requestUserSeek(PlayerState& player, int64_t targetUs);
// Stop's seek to the start: nothing of it is heard until the next seek, as the
// preview is paused there a moment later.
void requestRewind(PlayerState& player);

// Wakes every thread that waits for a pause, seek or stop (waitForPlayerChange,
// waitForRefreshChange, the demux thread's wait for room); taken under their lock,
// so a change made just before it is never missed.
void wakePlayerThreads(PlayerState& player);
// Wakes the refresh thread alone: a picture was queued or a tick handled.
void wakeRefreshThread(PlayerState& player);
// The GUI thread has handled the last refresh tick: the refresh thread may send the
// next one.
void refreshTickServed(PlayerState& player);
// A packet left a queue: wakes the demux thread if it waits for room.
void signalRoom(PlayerState& player);
// Waits at most ms milliseconds, or until woken with ready() true.
void waitForPlayerChange(PlayerState& player, int ms, const std::function<bool()>& ready);
// The same for the refresh thread, which is also woken by wakeRefreshThread.
void waitForRefreshChange(PlayerState& player, int ms, const std::function<bool()>& ready);

#pragma once

struct PlayerState;

// Stops the current player in place: ends its threads, frees its record and
// empties g_currentPlayer. Nothing happens without a current player.
void stopCurrentPlayer();

// Makes the player's video decoding thread stop waiting for packets: the abort
// flag is set under the queue's lock; the condition is not signalled, shutting
// the player down ends that thread. Nothing happens for a file without video.
void abortVideoPackets(PlayerState* player);

// Every way out of the program passes here before the process ends: the window's
// close and SDL's quit event (through shutdownPlayer), the Exit command, the end of
// the event loop, and exit itself, with which it is registered in SDL_Quit's place.
// Ends the preview player, whose threads let go of the sound device before it
// closes, then shuts SDL down; SDL's own close would wait for ever for an audio
// thread that a resting device keeps waiting. A second call finds nothing to do.
void releasePlayerAndSdl();

// Releases the player and SDL, frees the option holders and ends the process with
// exit status 0, so the exit handlers run.
[[noreturn]] void shutdownPlayer();

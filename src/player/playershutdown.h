#pragma once

struct PlayerState;

// Stops the current player in place: ends its threads, frees its record and
// empties g_currentPlayer. Nothing happens without a current player.
void stopCurrentPlayer();

// Makes the player's video decoding thread stop waiting for packets: the abort
// flag is set under the queue's lock; the condition is not signalled, shutting
// the player down ends that thread. Nothing happens for a file without video.
void abortVideoPackets(PlayerState* player);

// Ends the preview player's threads, frees its record, shuts SDL down and ends the
// process with exit status 0, so the exit handlers run.
[[noreturn]] void shutdownPlayer();

#pragma once

struct PlayerState;

// Makes the player's video decoding thread stop waiting for packets. The queue's
// condition is not signalled: shutting the player down ends that thread.
void abortVideoPackets(PlayerState* player);

// Ends the preview player's threads, frees its record, shuts SDL down and ends the
// process with exit status 0, so the exit handlers run.
[[noreturn]] void shutdownPlayer();

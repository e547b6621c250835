#pragma once

#include "player/playerstate.h"

// Pushes one of the player's events to the GUI thread's loop, carrying the record
// and its serial. false when SDL's queue is full.
bool pushPlayerEvent(PlayerState& player, PlayerEvent type);
// Sleeps until the next player event is pushed, at most ms milliseconds.
void waitForPlayerEvent(int ms);

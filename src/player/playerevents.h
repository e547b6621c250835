#pragma once

#include "player/playerstate.h"

// Pushes one of the player's events to the GUI thread's loop, carrying the record
// and its serial. false when SDL's queue is full.
bool pushPlayerEvent(PlayerState& player, PlayerEvent type);
// Ends the GUI thread's wait in the preview loop, from any thread.
void wakePreviewLoop();
// On the GUI thread: sleeps until a player event is pushed, the preview loop is
// woken, or the toolkit has events of its own (which it then serves).
void waitForPlayerEvent();

#include "player/playershutdown.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "player/playerglobals.h"

// The player's record has no queues yet; there is nothing to wake.
void abortVideoPackets(PlayerState*) {}

void shutdownPlayer()
{
    g_currentPlayer = nullptr;
    std::fputs("\n", stdout);
    SDL_Quit();
    std::exit(0);
}

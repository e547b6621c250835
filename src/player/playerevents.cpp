#include "player/playerevents.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::mutex g_wakeLock;
std::condition_variable g_wake;
bool g_eventPushed = false;

}  // namespace

bool pushPlayerEvent(PlayerState& player, PlayerEvent type)
{
    SDL_Event event{};
    event.type = Uint8(type);
    event.user.code = type;
    event.user.data1 = &player;
    event.user.data2 = reinterpret_cast<void*>(uintptr_t(player.serial));
    const bool pushed = SDL_PushEvent(&event) == 0;
    {
        std::lock_guard<std::mutex> hold(g_wakeLock);
        g_eventPushed = true;
    }
    g_wake.notify_all();
    return pushed;
}

void waitForPlayerEvent(int ms)
{
    std::unique_lock<std::mutex> hold(g_wakeLock);
    g_wake.wait_for(hold, std::chrono::milliseconds(ms), [] { return g_eventPushed; });
    g_eventPushed = false;
}

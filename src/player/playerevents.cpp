#include "player/playerevents.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <atomic>

namespace {

std::atomic<bool> g_eventPushed{false};

}  // namespace

void wakePreviewLoop()
{
    g_eventPushed = true;
    // The loop sleeps in the toolkit's own wait, which the toolkit's events end too.
    if (QCoreApplication* app = QCoreApplication::instance())
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread()))
            dispatcher->wakeUp();
}

bool pushPlayerEvent(PlayerState& player, PlayerEvent type)
{
    SDL_Event event{};
    event.type = Uint8(type);
    event.user.code = type;
    event.user.data1 = &player;
    event.user.data2 = reinterpret_cast<void*>(uintptr_t(player.serial));
    const bool pushed = SDL_PushEvent(&event) == 0;
    wakePreviewLoop();
    return pushed;
}

void waitForPlayerEvent()
{
    if (g_eventPushed.exchange(false))
        return;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

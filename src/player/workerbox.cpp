#include "player/workerbox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "player/playerstate.h"

namespace {

// Shared by the worker and the GUI thread, so it outlives whichever ends first.
struct BoxRequest
{
    std::mutex lock;
    std::condition_variable changed;
    bool closed = false;
    bool abandoned = false;  // the player went away before the box was shown
};

RefusedSeekTeller& refusedSeekTeller()
{
    static RefusedSeekTeller teller;
    return teller;
}

// Runs show on the GUI thread and waits until it has returned, or until the player
// is being stopped or giveUp is raised.
void showOnGuiThread(const PlayerState& player, const std::function<void()>& show,
                     const std::atomic<int>* giveUp)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        show();
        return;
    }
    auto request = std::make_shared<BoxRequest>();
    QMetaObject::invokeMethod(
        app,
        [request, show] {
            {
                std::lock_guard<std::mutex> hold(request->lock);
                if (request->abandoned)
                    return;
            }
            show();
            std::lock_guard<std::mutex> hold(request->lock);
            request->closed = true;
            request->changed.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock<std::mutex> hold(request->lock);
    while (!request->closed && !player.shutting_down && !(giveUp && *giveUp))
        request->changed.wait_for(hold, std::chrono::milliseconds(10));
    if (!request->closed)
        request->abandoned = true;
}

}  // namespace

void runWorkerBox(const QString& text)
{
    QMessageBox box;
    box.setText(text);
    box.exec();
}

void showWorkerBox(const PlayerState& player, const QString& text, const std::atomic<int>* giveUp)
{
    showOnGuiThread(player, [text] { runWorkerBox(text); }, giveUp);
}

RefusedSeekTeller setRefusedSeekTeller(RefusedSeekTeller teller)
{
    return std::exchange(refusedSeekTeller(), std::move(teller));
}

void showRefusedSeekBox(const PlayerState& player, const QString& text)
{
    const uint64_t serial = player.serial;
    showOnGuiThread(
        player,
        [serial, text] {
            if (const RefusedSeekTeller& teller = refusedSeekTeller())
                teller(serial, text);
            else
                runWorkerBox(text);
        },
        nullptr);
}

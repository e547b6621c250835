#include "player/workerbox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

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

void runBox(const QString& text)
{
    QMessageBox box;
    box.setText(text);
    box.exec();
}

}  // namespace

void showWorkerBox(const PlayerState& player, const QString& text, const std::atomic<int>* giveUp)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        runBox(text);
        return;
    }
    auto request = std::make_shared<BoxRequest>();
    QMetaObject::invokeMethod(
        app,
        [request, text] {
            {
                std::lock_guard<std::mutex> hold(request->lock);
                if (request->abandoned)
                    return;
            }
            runBox(text);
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

#include "platform/quitsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalledExitBase = 128;

// The handler may only write a byte and touch a lock-free atomic: the event loop reads
// the byte and does the rest.
int g_wakePipe[2] = {-1, -1};
std::atomic<int> g_caught {0};
static_assert(std::atomic<int>::is_always_lock_free);

QSocketNotifier* g_notifier = nullptr;

// Only calls that are safe inside a signal handler: the handler calls this too.
[[noreturn]] void dieNow(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(kSignalledExitBase + signal);
}

// The handling may end the program through exit() (closing the window after a preview
// does): it still ends by the signal.
void dieOfCaughtSignal()
{
    dieOfSignal(g_caught.load());
}

std::function<void(int)> g_handle;

extern "C" void onQuitSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    if (!g_caught.compare_exchange_strong(none, signal))
        dieNow(signal);  // the first is still being handled: the user insists
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_wakePipe[1], &byte, 1);
    errno = savedErrno;
}

void takeSignal()
{
    char bytes[16];
    while (::read(g_wakePipe[0], bytes, sizeof bytes) > 0) {
    }
    const int signal = g_caught.load();
    if (signal == 0 || !g_handle)
        return;
    std::atexit(dieOfCaughtSignal);
    g_handle(signal);
}

}  // namespace

void catchQuitSignals(QObject* context, std::function<void(int signal)> handle)
{
    g_handle = std::move(handle);
    if (g_wakePipe[0] < 0 && ::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    delete g_notifier;
    g_notifier = new QSocketNotifier(g_wakePipe[0], QSocketNotifier::Read, context);
    QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, takeSignal);
    QObject::connect(g_notifier, &QObject::destroyed, [] { g_notifier = nullptr; });

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kQuitSignals) {
        // A signal ignored from the start (a job started in the background, nohup) stays ignored.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

void dieOfSignal(int signal)
{
    std::fflush(nullptr);
    dieNow(signal);
}

}  // namespace platform

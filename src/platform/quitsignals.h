#pragma once

#include <QObject>

#include <functional>

namespace platform {

// SIGTERM, SIGINT and SIGHUP (a logout, a shut-down, Ctrl+C or the terminal closed) reach
// the event loop as a call of handle, so that the program can end its work before it goes.
// A second one that comes while the first is handled ends the program at once. Replaces the
// handlers there were (a library's), but a signal ignored from the start stays ignored; a
// later call replaces handle.
void catchQuitSignals(QObject* context, std::function<void(int signal)> handle);

// Ends the program by signal, as its default action would have.
[[noreturn]] void dieOfSignal(int signal);

}  // namespace platform

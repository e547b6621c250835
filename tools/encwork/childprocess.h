#pragma once

// Starting, reading and reaping the programs a job runs (ffmpeg, ffprobe), and the quit
// signals that stop a job on their way to them.

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace encwork {

// The waits look for a stop this often: a handler that ran just before a wait began, or on
// another thread, does not interrupt it.
constexpr int kWatchMs = 200;

// From here a quit signal ends the child that runs, instead of encwork, and is noted as the
// job's stop. quit gets those signals, for blocking them.
void forwardQuitSignals(sigset_t* quit);
// The quit signal that stopped the job; 0 while none came.
int stopSignal();
// Stops the job from within as if by sig (once; a stop that came first stays): the child
// that runs is asked to end.
void stopJob(int sig);
// Kills the child that runs now, at once.
void killChild();

// Signals blocked while the object lives, or until restore(); then the mask before.
class BlockedSignals
{
public:
    explicit BlockedSignals(const sigset_t& blocked) { pthread_sigmask(SIG_BLOCK, &blocked, &m_previous); }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;
    ~BlockedSignals() { restore(); }
    void restore()
    {
        if (m_blocked)
            pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
        m_blocked = false;
    }

private:
    sigset_t m_previous;
    bool m_blocked = true;
};

// Runs a program to its end and keeps what it printed; its exit status, -1 when it could
// not run. A stop ends it at once (-1): what a job reads with it, a stopped job needs no more.
int capture(const std::vector<std::string>& argv, std::string& stdoutText, std::string& stderrText);

// How one run of a child ended: its exit status, -1 when killed; or why it could not start.
struct ChildRun
{
    int status = -1;
    std::string error;
};

// Runs argv until it ends, passing each piece it writes to stderr to said. A quit signal
// while it is being started waits, and then goes to it; one that came before does not let it
// start. After a quit signal it has a short grace to end, then it is killed.
ChildRun runChild(const std::vector<std::string>& argv, const sigset_t& quit,
                  const std::function<void(const char*, size_t)>& said);

}  // namespace encwork

#include "childprocess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace encwork {

namespace {

volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_forwarded = 0;

// Ends the child, also a paused one; its end then ends the job.
void endChild(int sig)
{
    if (g_child > 0) {
        kill(g_child, sig);
        kill(g_child, SIGCONT);
    }
}

void forwardSignal(int sig)
{
    const int savedErrno = errno;
    g_forwarded = sig;
    endChild(sig);
    errno = savedErrno;
}

const int kForwarded[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Time ffmpeg has to end on a forwarded signal before it is killed outright. It flushes its
// encoders first, which may take seconds on a busy machine, and one hung in a stalled read or
// write never ends on the signal; what it would still write goes with the stopped job's file.
constexpr std::chrono::milliseconds kEndGrace{1000};
constexpr int kReapStepMs = 10;

// Kills ffmpeg outright once a forwarded signal's grace is over. The handlers only note the
// signal; the clock and the kill run here, outside them.
class EndDeadline
{
public:
    // How long the next wait may last, at most stepMs; 0 once ffmpeg was killed.
    int nextWaitMs(int stepMs)
    {
        if (m_killed)
            return 0;
        if (!g_forwarded)
            return stepMs;
        const auto now = std::chrono::steady_clock::now();
        if (!m_noted) {
            m_end = now + kEndGrace;
            m_noted = true;
        }
        if (now >= m_end) {
            if (g_child > 0)
                kill(g_child, SIGKILL);
            m_killed = true;
            return 0;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_end - now).count();
        return int(std::min<long long>(left, stepMs));
    }
    bool killed() const { return m_killed; }

private:
    std::chrono::steady_clock::time_point m_end;
    bool m_noted = false;
    bool m_killed = false;
};

// The file a search of PATH finds for name, as execvp would find it; empty when there is
// none. Searched before the fork: between fork and exec the child may only call what is safe
// there, and encwork has threads that may hold a lock at the fork.
std::string programPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/bin:/usr/bin";
    size_t from = 0;
    while (from <= folders.size()) {
        const size_t colon = std::min(folders.find(':', from), folders.size());
        const std::string folder = folders.substr(from, colon - from);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = colon + 1;
    }
    return {};
}

// Starts a program with stderr (and optionally stdout) on pipes made with O_CLOEXEC. The
// child stays in encwork's process group, so stopping or killing the group reaches both,
// and dies with encwork. -1 with errno when it could not be started, also when its exec
// failed: the child tells that through a pipe its exec closes.
pid_t spawn(const std::vector<std::string>& argv, int errPipe[2], int* outPipe)
{
    const std::string program = programPath(argv.front());
    if (program.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::vector<char*> cargv;
    for (const std::string& a : argv)
        cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    const char* file = program.c_str();
    int execFailure[2];
    if (pipe2(execFailure, O_CLOEXEC) != 0)
        return -1;

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(execFailure[0]);
        close(execFailure[1]);
        errno = error;
        return -1;
    }
    if (pid > 0) {
        close(execFailure[1]);
        int error = 0;
        ssize_t n = 0;
        do
            n = read(execFailure[0], &error, sizeof error);
        while (n < 0 && errno == EINTR);
        close(execFailure[0]);
        if (n != ssize_t(sizeof error))
            return pid;  // the exec closed the pipe
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        errno = error;
        return -1;
    }

    // Only calls that are safe between fork and exec from here.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    signal(SIGPIPE, SIG_DFL);
    // A quit signal forwarded before the exec ends the child, instead of being taken by
    // encwork's handler, which it still has, and lost to the program it becomes.
    for (int sig : kForwarded)
        signal(sig, SIG_DFL);
    // A file-size limit then fails the write instead of killing ffmpeg silently.
    signal(SIGXFSZ, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(outPipe ? outPipe[1] : devNull, STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    execve(file, cargv.data(), environ);
    const int error = errno;
    while (write(execFailure[1], &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

int waitStatus(pid_t pid, bool* signaled = nullptr)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (signaled)
        *signaled = WIFSIGNALED(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A descriptor that turns readable when the process ends (closed on exec), so that a poll
// sees the end as it comes; -1 where the kernel has none.
int processHandle(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Reads what stands in the pipe now, without waiting for more.
void readWaiting(int fd, const std::function<void(const char*, size_t)>& said, char* buffer, size_t size)
{
    pollfd readable = {fd, POLLIN, 0};
    while (poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN)) {
        const ssize_t n = read(fd, buffer, size);
        if (n <= 0)
            return;
        said(buffer, size_t(n));
    }
}

// Passes what ffmpeg says to said until ffmpeg ends. With a handle on the process its end is seen as it comes, and what it wrote
// before is still read; without one, until ffmpeg closes its stderr. A killed ffmpeg's
// stderr is not waited for: a process it started may hold the pipe open.
void readUntilEnd(int fd, int ended, EndDeadline& deadline, const std::function<void(const char*, size_t)>& said)
{
    char buffer[65536];
    bool open = true;
    while (open || ended >= 0) {
        const int waitMs = deadline.nextWaitMs(kWatchMs);
        if (deadline.killed())
            return;
        pollfd fds[2] = {{open ? fd : -1, POLLIN, 0}, {ended, POLLIN, 0}};
        const int ready = poll(fds, 2, waitMs);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        if (ready < 0)
            return;
        if (fds[0].revents) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                said(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                open = false;
            }
        }
        if (fds[1].revents & POLLIN) {
            if (open)
                readWaiting(fd, said, buffer, sizeof buffer);
            return;
        }
        if (fds[1].revents)
            ended = -1;  // a handle that cannot tell: stderr's end tells instead
    }
}

// Reaps ffmpeg as waitStatus does. It normally has ended by now; one that lingers is looked
// at in steps, so that a forwarded signal's grace still ends it.
int reap(pid_t pid, EndDeadline& deadline, bool* signaled)
{
    while (!deadline.killed()) {
        siginfo_t ended {};
        if (waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 && errno != EINTR)
            break;
        if (ended.si_pid == pid)
            break;
        poll(nullptr, 0, deadline.nextWaitMs(kReapStepMs));
    }
    return waitStatus(pid, signaled);
}

}  // namespace

void forwardQuitSignals(sigset_t* quit)
{
    sigemptyset(quit);
    for (int sig : kForwarded)
        sigaddset(quit, sig);
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kForwarded)
        sigaction(sig, &action, nullptr);
}

int stopSignal()
{
    return g_forwarded;
}

void stopJob(int sig)
{
    if (g_forwarded)
        return;
    g_forwarded = sig;
    endChild(SIGTERM);
}

void killChild()
{
    if (g_child > 0)
        kill(g_child, SIGKILL);
}

// Runs a program to its end and keeps what it printed; its exit status, -1 when it could
// not run. A stop ends it at once (-1): what a job reads with it, a stopped job needs no more.
int capture(const std::vector<std::string>& argv, std::string& stdoutText, std::string& stderrText)
{
    if (g_forwarded)
        return -1;
    int err[2], out[2];
    if (pipe2(err, O_CLOEXEC) != 0)
        return -1;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(err[0]);
        close(err[1]);
        return -1;
    }
    const pid_t pid = spawn(argv, err, out);
    close(err[1]);
    close(out[1]);
    if (pid < 0) {
        close(err[0]);
        close(out[0]);
        return -1;
    }
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (g_forwarded) {
            kill(pid, SIGKILL);
            break;
        }
        const int ready = poll(fds, 2, kWatchMs);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        if (ready < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? stdoutText : stderrText).append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }
    const int status = waitStatus(pid);
    return g_forwarded ? -1 : status;
}

ChildRun runChild(const std::vector<std::string>& argv, const sigset_t& quit,
                  const std::function<void(const char*, size_t)>& said)
{
    ChildRun run;
    BlockedSignals starting(quit);
    if (g_forwarded)
        return run;
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) {
        run.error = "cannot create a pipe";
        return run;
    }
    const pid_t pid = spawn(argv, err, nullptr);
    const int startError = errno;
    close(err[1]);
    if (pid < 0) {
        close(err[0]);
        run.error = "cannot start " + argv.front() + ": " + strerror(startError);
        return run;
    }
    g_child = pid;
    const int ended = processHandle(pid);
    starting.restore();
    EndDeadline deadline;
    readUntilEnd(err[0], ended, deadline, said);
    close(err[0]);
    bool signaled = false;
    const int status = reap(pid, deadline, &signaled);
    g_child = 0;
    if (ended >= 0)
        close(ended);
    run.status = signaled ? -1 : status;
    return run;
}

}  // namespace encwork

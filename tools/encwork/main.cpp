// encwork: the converter's encoder. Takes the classic argument list, runs
// Debian's ffmpeg (or ffprobe for "-i FILE") with the modern equivalent and
// prints diagnostics in the classic shape the converter reads.

#include "classicoutput.h"
#include "coverquestion.h"
#include "damagecheck.h"
#include "failurereason.h"
#include "jobplan.h"
#include "mediacheck.h"
#include "outputfile.h"
#include "platform/jobverdict.h"
#include "streamcheck.h"
#include "trimcheck.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_forwarded = 0;

// False when the text could not be written whole (errno tells why).
bool writeAll(int fd, const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= size_t(n);
    }
    return true;
}

// Ends ffmpeg, also a paused one; its end then ends the job.
void endChild(int sig)
{
    if (g_child > 0) {
        kill(g_child, sig);
        kill(g_child, SIGCONT);
    }
}

// Nobody reads what the job says any more (the converter is gone): a job that went on
// would make a file nobody takes. It ends as if by SIGPIPE.
void readerGone()
{
    if (g_forwarded)
        return;
    g_forwarded = SIGPIPE;
    endChild(SIGTERM);
}

// One write per message: the converter judges each piece as it arrives.
void report(const std::string& text)
{
    if (!writeAll(STDERR_FILENO, text) && errno == EPIPE)
        readerGone();
}

int fail(const std::string& message)
{
    report("encwork: " + message + "\n");
    return 1;
}

// A job that cannot run: what went wrong, and the reason in plain words for the converter,
// in one write.
int failJob(const std::string& message, const std::string& reason)
{
    report("encwork: " + jobverdict::oneLine(message) + "\n" + jobverdict::kFailedPrefix + jobverdict::oneLine(reason)
           + "\n");
    return 1;
}

std::string programDir()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, size_t(n));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

void forwardSignal(int sig)
{
    const int savedErrno = errno;
    g_forwarded = sig;
    endChild(sig);
    errno = savedErrno;
}

const int kForwarded[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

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

// Time ffmpeg has to end on a forwarded signal before it is killed outright. It flushes its
// encoders first, which may take seconds on a busy machine, and one hung in a stalled read or
// write never ends on the signal; what it would still write goes with the stopped job's file.
constexpr std::chrono::milliseconds kEndGrace{1000};
// The waits look for a forwarded signal this often: a handler that ran just before a wait
// began, or on another thread, does not interrupt it.
constexpr int kWatchMs = 200;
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

void setForwarding(sigset_t* blocked)
{
    sigemptyset(blocked);
    for (int sig : kForwarded)
        sigaddset(blocked, sig);
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kForwarded)
        sigaction(sig, &action, nullptr);
}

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

// Runs a program to its end and keeps what it printed; its exit status, -1 when it could
// not run. A stop ends it at once (-1): what a job reads with it, a stopped job needs no more.
// So does the time until, for a look that may be given up.
int capture(const std::vector<std::string>& argv, std::string& stdoutText, std::string& stderrText,
            std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max())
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
    bool late = false;
    while (open > 0) {
        late = std::chrono::steady_clock::now() >= until;
        if (g_forwarded || late) {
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
    return g_forwarded || late ? -1 : status;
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
void readWaiting(int fd, encwork::OutputTranslator& translator, char* buffer, size_t size)
{
    pollfd readable = {fd, POLLIN, 0};
    while (poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN)) {
        const ssize_t n = read(fd, buffer, size);
        if (n <= 0)
            return;
        translator.feed(buffer, size_t(n));
    }
}

// Feeds what ffmpeg says to the translator until ffmpeg ends, calling heard as it says
// anything. With a handle on the process its end is seen as it comes, and what it wrote
// before is still read; without one, until ffmpeg closes its stderr. A killed ffmpeg's
// stderr is not waited for: a process it started may hold the pipe open.
void readUntilEnd(int fd, int ended, encwork::OutputTranslator& translator, EndDeadline& deadline,
                  const std::function<void()>& heard)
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
                translator.feed(buffer, size_t(n));
                heard();
            } else if (n == 0 || errno != EINTR) {
                open = false;
            }
        }
        if (fds[1].revents & POLLIN) {
            if (open)
                readWaiting(fd, translator, buffer, sizeof buffer);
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

// ffprobe's listing of a file, empty when it cannot read it.
std::string listing(const std::vector<std::string>& argv)
{
    std::string out, err;
    return capture(argv, out, err) == 0 ? out : std::string();
}

int probe(const std::string& file)
{
    const std::vector<std::string> argv = {
        "ffprobe", "-v", "error", "-show_entries",
        "format=format_name,duration,start_time,bit_rate,size:stream=codec_type,codec_name,pix_fmt,"
        "width,height,sample_aspect_ratio,display_aspect_ratio,r_frame_rate,avg_frame_rate,bit_rate,"
        "sample_rate,channels,channel_layout,sample_fmt,bits_per_sample:stream_disposition=attached_pic"
        ":stream_side_data=rotation",
        "-of", "default", "file:" + file};
    std::string stdoutText, stderrText;
    const int status = capture(argv, stdoutText, stderrText);
    if (status < 0 && stdoutText.empty() && stderrText.empty())
        return fail("cannot start ffprobe");
    if (status == 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(encwork::kLatePictureLookMs);
        stdoutText = encwork::listingPastLatePicture(file, argv, stdoutText, [until](const encwork::Args& look) {
            std::string out, err;
            return capture(look, out, err, until) == 0 ? out : std::string();
        });
    }
    const std::string banner = status == 0 ? encwork::probeBanner(stdoutText) : std::string();
    if (banner.empty()) {
        // What ffprobe said about the file, so the converter rejects it.
        // The path in it escaped, so that it stays within its line.
        const std::string named = jobverdict::escapedPath(file);
        std::string said = stderrText.empty() ? named + ": Invalid data found when processing input\n"
                                              : stderrText;
        for (auto at = said.find("file:" + file); at != std::string::npos;
             at = said.find("file:" + file, at + named.size()))
            said.replace(at, 5 + file.size(), named);
        report(said);
        return 1;
    }
    report(banner);
    return 0;
}

// Where a trimmed job seeks in media: before the key frame that precedes the start.
double keyFrameSeek(const std::string& media, double seconds)
{
    // Reading a pipe would take the data ffmpeg is to convert, and ffmpeg cannot seek in
    // one: it is decoded from its start and dropped up to the trim.
    if (!encwork::isRegularFile(media))
        return 0.0;
    for (double back : encwork::keyFrameLookBacks()) {
        const std::string packets = listing(encwork::keyFramePacketsArgs(media, seconds, back));
        const double seek = encwork::seekBeforeKeyFrame(packets, seconds);
        if (seek >= 0.0 || back < 0.0 || back >= seconds)
            return seek;
    }
    return -1.0;
}

double coverLength(const std::string& media)
{
    return encwork::coverLength(media, listing);
}

// Where the picture of media starts when it has nothing up to seconds; negative when unknown.
double latePictureStart(const std::string& media, double seconds)
{
    if (!encwork::isRegularFile(media))
        return -1.0;
    return encwork::pictureStartIn(listing(encwork::firstPictureArgs(media, seconds)));
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

// Why a job that ran failed, in plain words.
std::string failureReason(const encwork::JobPlan& plan, const encwork::OutputFile& output,
                          const encwork::OutputTranslator& translator, int ffmpegStatus,
                          const std::string& failure)
{
    if (translator.writeFailed())
        return encwork::failurereason::forWriteError(translator.writeError());
    if (ffmpegStatus != 0)
        return encwork::failurereason::forFfmpeg(ffmpegStatus, translator.errorLines(), plan.reads,
                                                 output.writePath());
    if (output.error() != 0)
        return encwork::failurereason::forWriteError(output.error());
    return failure;
}

// A stopped job's last words: that it was stopped, and nothing ffmpeg said on its way out
// (a decode error held for the verdict would count as a failure of its own). Its exit status
// tells the signal. Nothing of the job's file is left by now.
[[noreturn]] void endStopped(int sig)
{
    report(std::string(jobverdict::kFailedPrefix) + jobverdict::kStoppedWords + "\n");
    _exit(128 + sig);
}

// Runs work on a thread of its own, with the quit signals blocked there, and waits for it
// in steps that look for a stop: false when a stop came first. The job then goes on without
// it and ends with _exit, which ends the thread too; work must not touch what the job still
// uses.
bool doneUnlessStopped(const sigset_t& forwarded, std::function<void()> work)
{
    struct Done
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    const auto state = std::make_shared<Done>();
    BlockedSignals quiet(forwarded);
    std::thread worker([state, work = std::move(work)] {
        work();
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
        state->changed.notify_all();
    });
    quiet.restore();
    std::unique_lock<std::mutex> lock(state->mutex);
    while (!state->done && !g_forwarded)
        state->changed.wait_for(lock, std::chrono::milliseconds(kWatchMs));
    const bool done = state->done;
    lock.unlock();
    if (done)
        worker.join();
    else
        worker.detach();
    return done;
}

// How one run of ffmpeg ended: its exit status, -1 when killed; or why it could not start.
struct FfmpegRun
{
    int status = -1;
    std::string error;
};

// Runs ffmpeg with args until it ends, feeding what it says to translator and calling heard
// after each piece. A quit signal while it is being started waits, and then goes to it; one
// that came before does not let it start.
FfmpegRun runFfmpeg(const encwork::Args& args, const sigset_t& forwarded, encwork::OutputTranslator& translator,
                    const std::function<void()>& heard)
{
    FfmpegRun run;
    std::vector<std::string> argv = {"ffmpeg"};
    argv.insert(argv.end(), args.begin(), args.end());
    BlockedSignals starting(forwarded);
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
        run.error = std::string("cannot start ffmpeg: ") + strerror(startError);
        return run;
    }
    g_child = pid;
    const int ended = processHandle(pid);
    starting.restore();
    EndDeadline deadline;
    readUntilEnd(err[0], ended, translator, deadline, heard);
    close(err[0]);
    bool signaled = false;
    const int status = reap(pid, deadline, &signaled);
    g_child = 0;
    if (ended >= 0)
        close(ended);
    run.status = signaled ? -1 : status;
    translator.flush();
    return run;
}

int runJob(const encwork::Args& classic)
{
    // From here a quit signal ends the job rather than encwork: the look at the sources ends
    // its ffprobe at once, and a job stopped before ffmpeg runs says so. While ffmpeg is
    // being started the signal waits, and then goes to it.
    sigset_t forwarded;
    setForwarding(&forwarded);
    encwork::JobPlan plan = encwork::planJob(classic, programDir(), keyFrameSeek, coverLength, latePictureStart);
    BlockedSignals waiting(forwarded);
    if (g_forwarded)
        endStopped(g_forwarded);
    if (!plan.error.empty())
        return failJob(plan.error, "the job cannot be converted (" + plan.error + ")");
    for (const std::string& read : plan.reads) {
        if (read == plan.output || sameFile(read, plan.output))
            return failJob("the output file is the same file as the input; refusing to overwrite it",
                           "the output would replace the source");
    }
    // The list's trim starts after the script's own ends: nothing is left, however long the
    // sources last.
    if (plan.spanLength == 0.0)
        return failJob(encwork::kTrimPastEnd, encwork::kTrimPastEnd);

    // ffmpeg writes a partial file that takes the output's name only once it succeeded.
    encwork::OutputFile output;
    std::string why;
    if (!output.open(plan.output, plan.replaces, plan.reads, why))
        return failJob(why, encwork::failurereason::forWriteError(output.error()));
    // A trim's sources are read once ffmpeg speaks, which it does only once its libraries
    // are loaded: libav loaded beside them at the same moment slows ffmpeg's start by more
    // than a short job costs us in all. A job over whole sources mostly needs no reading:
    // ffmpeg's own words tell what it kept. The reader starts with the forwarded signals
    // blocked, so that it never takes them.
    encwork::StreamCheck streams(listing);
    streams.setSources(plan.pictureSource, plan.soundSource, {plan.spanStart, plan.spanLength});
    bool reading = plan.wholeSpan();
    const auto readSources = [&] {
        if (std::exchange(reading, true))
            return;
        BlockedSignals quiet(forwarded);
        streams.readSources();
    };
    waiting.restore();
    std::vector<std::string> named = plan.reads;
    named.push_back(output.writePath());
    // A source read from its start whose picture ffmpeg's first look missed (a picture that
    // starts late) would lose its picture: ffmpeg is stopped as soon as it says so, and runs
    // once more, told to look past where the picture starts.
    const bool mayLookFurther = plan.wholeSpan() && !plan.inputs.empty() && !plan.pictureSource.empty()
        && plan.inputs.front().path == plan.pictureSource && encwork::isRegularFile(plan.pictureSource);
    std::unique_ptr<encwork::OutputTranslator> words;
    FfmpegRun run;
    for (bool lookFurther = mayLookFurther;;) {
        words = std::make_unique<encwork::OutputTranslator>(report);
        words->setPaths(named);
        bool missed = false;
        run = runFfmpeg(encwork::writingTo(plan, output.writePath()), forwarded, *words, [&] {
            readSources();
            if (lookFurther && !missed && words->told().pictureUnmet(0)) {
                missed = true;
                kill(g_child, SIGKILL);
            }
        });
        missed = missed || (lookFurther && words->told().pictureUnmet(0));
        if (!missed || g_forwarded || !run.error.empty())
            break;
        lookFurther = false;
        encwork::JobPlan further = encwork::planJob(classic, programDir(), keyFrameSeek, coverLength,
                                                    latePictureStart, latePictureStart(plan.pictureSource, 0.0));
        if (further.error.empty())
            plan = std::move(further);
    }
    readSources();
    if (!run.error.empty()) {
        output.discard();
        return failJob(run.error, "the encoder could not be started");
    }
    const int ffmpegStatus = run.status;
    encwork::OutputTranslator& translator = *words;
    bool succeeded = ffmpegStatus == 0 && !translator.writeFailed() && !g_forwarded;
    std::string moveFailure;
    encwork::DamageVerdict damage;
    std::string notice;
    if (succeeded) {
        // The finished job's checks may read much of the sources again: a stop does not wait
        // for them. They get copies of what the job goes on to change.
        const std::vector<encwork::StreamDamage> counts = translator.decodeCounts();
        const std::string written = output.isFile() ? output.writePath() : std::string();
        const bool told = translator.told().showKept(plan);
        // Unless they are done, nothing they write is read.
        succeeded = doneUnlessStopped(forwarded, [&, counts, written, told] {
            damage = encwork::judgeDamage(counts, plan, [&](const std::string& media, encwork::StreamDamage& count) {
                return streams.countWithinSpan(media, count);
            });
            moveFailure = damage.failure;
            // A stop while the sources are still being read ends the wait for them.
            if (!moveFailure.empty() || written.empty() || told
                || !streams.waitForSources([] { return g_forwarded != 0; }, kWatchMs))
                return;
            moveFailure = streams.lacking(written);
            notice = streams.notice();
        });
        if (succeeded && !notice.empty())
            report(notice + "\n");
        succeeded = succeeded && moveFailure.empty();
    }
    // The stop and the file's name are decided at one moment: a quit signal from here waits
    // until the file has its name or is gone, so that the exit status tells what became of it.
    BlockedSignals deciding(forwarded);
    const int stoppedBy = g_forwarded;
    const bool kept = succeeded && !stoppedBy && output.commit(moveFailure);
    if (!kept)
        output.discard();
    deciding.restore();
    if (stoppedBy)
        endStopped(stoppedBy);
    std::string reason;
    if (kept) {
        if (output.tookAnotherName())
            report(jobverdict::kWrittenAsPrefix + jobverdict::escapedPath(output.writtenPath()) + "\n");
        if (!damage.note.empty())
            report(jobverdict::kNotePrefix + damage.note + "\n");
    } else {
        reason = failureReason(plan, output, translator, ffmpegStatus, moveFailure);
    }
    const int result = translator.finish(ffmpegStatus, moveFailure, reason);
    // The process ends here, without its teardown. A job that ended does not wait for the
    // reading of its sources, which may still be opening a big one at low priority; an ffprobe
    // it runs dies with encwork. And the hundred-odd libraries the checks loaded need no
    // unloading, which costs milliseconds a job. Every message went out in its own write:
    // nothing is left in a buffer.
    _exit(result);
}

}  // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    encwork::Args args(argv + 1, argv + argc);
    if (args.empty())
        return fail("usage: encwork -i FILE | encwork [classic options] -i INPUT ... OUTPUT");
    if (args.size() == 2 && args[0] == "-i")
        return probe(args[1]);
    return runJob(args);
}

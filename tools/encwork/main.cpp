// encwork: the converter's encoder. Takes the classic argument list, runs
// Debian's ffmpeg (or ffprobe for "-i FILE") with the modern equivalent and
// prints diagnostics in the classic shape the converter reads.

#include "childprocess.h"
#include "classicoutput.h"
#include "coverquestion.h"
#include "damagecheck.h"
#include "failurereason.h"
#include "jobplan.h"
#include "mediacheck.h"
#include "outputfile.h"
#include "sourcereading.h"
#include "platform/jobverdict.h"
#include "streamcheck.h"
#include "trimcheck.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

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

// Nobody reads what the job says any more (the converter is gone): a job that went on
// would make a file nobody takes. It ends as if by SIGPIPE.
void readerGone()
{
    encwork::stopJob(SIGPIPE);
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


// ffprobe's listing of a file, empty when it cannot read it.
std::string listing(const std::vector<std::string>& argv)
{
    std::string out, err;
    return encwork::capture(argv, out, err) == 0 ? out : std::string();
}

int probe(const std::string& file)
{
    // Clips joined end to end are one movie: their lengths add up.
    const encwork::Source source = encwork::sourceFor(file);
    std::vector<std::string> argv = {
        "ffprobe", "-v", "error", "-show_entries",
        "format=format_name,duration,start_time,bit_rate,size:stream=codec_type,codec_name,pix_fmt,"
        "width,height,sample_aspect_ratio,display_aspect_ratio,r_frame_rate,avg_frame_rate,bit_rate,"
        "sample_rate,channels,channel_layout,sample_fmt,bits_per_sample:stream_disposition=attached_pic"
        ":stream_side_data=rotation",
        "-of", "default"};
    const encwork::Args input = encwork::inputArgs(source);
    argv.insert(argv.end(), input.begin(), input.end());
    std::string stdoutText, stderrText;
    const int status = encwork::capture(argv, stdoutText, stderrText);
    if (source.movie())
        stdoutText = encwork::asFileListing(stdoutText, source);
    if (status < 0 && stdoutText.empty() && stderrText.empty())
        return fail("cannot start ffprobe");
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
double keyFrameSeek(const encwork::Source& media, double seconds)
{
    // Reading a pipe would take the data ffmpeg is to convert, and ffmpeg cannot seek in
    // one: it is decoded from its start and dropped up to the trim.
    if (!encwork::isRegularFile(media.path))
        return 0.0;
    if (media.movie())
        return encwork::seekInMovie(media, seconds, keyFrameSeek);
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
bool doneUnlessStopped(const sigset_t& quit, std::function<void()> work)
{
    struct Done
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    const auto state = std::make_shared<Done>();
    encwork::BlockedSignals quiet(quit);
    std::thread worker([state, work = std::move(work)] {
        work();
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
        state->changed.notify_all();
    });
    quiet.restore();
    std::unique_lock<std::mutex> lock(state->mutex);
    while (!state->done && !encwork::stopSignal())
        state->changed.wait_for(lock, std::chrono::milliseconds(encwork::kWatchMs));
    const bool done = state->done;
    lock.unlock();
    if (done)
        worker.join();
    else
        worker.detach();
    return done;
}

encwork::JobPlan planFor(const encwork::Args& classic, double pictureFrom = -1.0)
{
    return encwork::planJob(classic, programDir(), keyFrameSeek, coverLength, latePictureStart, pictureFrom);
}

// Why a planned job may not run: what went wrong, and the reason in plain words; empty when
// it may.
struct Refusal
{
    std::string message;
    std::string reason;
};

Refusal refusal(const encwork::JobPlan& plan)
{
    if (!plan.error.empty())
        return {plan.error, "the job cannot be converted (" + plan.error + ")"};
    for (const std::string& read : plan.reads) {
        if (read == plan.output || sameFile(read, plan.output))
            return {"the output file is the same file as the input; refusing to overwrite it",
                    "the output would replace the source"};
    }
    // The list's trim starts after the script's own ends: nothing is left, however long the
    // sources last.
    if (plan.spanLength == 0.0)
        return {encwork::kTrimPastEnd, encwork::kTrimPastEnd};
    return {};
}

// One run of ffmpeg and what it said.
struct FfmpegRun
{
    encwork::ChildRun run;
    std::unique_ptr<encwork::OutputTranslator> words;
};

// Runs ffmpeg over plan into output's partial file, its words read by a translator of its
// own; heard is called after each piece it says.
FfmpegRun runFfmpeg(const encwork::JobPlan& plan, const encwork::OutputFile& output, const sigset_t& quit,
                    const std::function<void(const encwork::OutputTranslator&)>& heard)
{
    FfmpegRun ffmpeg;
    ffmpeg.words = std::make_unique<encwork::OutputTranslator>(report);
    encwork::OutputTranslator& words = *ffmpeg.words;
    std::vector<std::string> named = plan.reads;
    named.push_back(output.writePath());
    words.setPaths(named);
    std::vector<std::string> argv = {"ffmpeg"};
    const encwork::Args args = encwork::writingTo(plan, output.writePath());
    argv.insert(argv.end(), args.begin(), args.end());
    ffmpeg.run = encwork::runChild(argv, quit, [&](const char* data, size_t size) {
        words.feed(data, size);
        heard(words);
    });
    words.flush();
    return ffmpeg;
}

// Runs the job's ffmpeg. A source read from its start whose picture ffmpeg's first look
// missed (a picture that starts late) would lose its picture: ffmpeg is stopped as soon as it
// says so, and runs once more, told to look past where the picture starts; plan becomes that
// run's plan.
FfmpegRun runWithRetry(const encwork::Args& classic, encwork::JobPlan& plan, const encwork::OutputFile& output,
                       const sigset_t& quit, const std::function<void()>& heard)
{
    const bool mayLookFurther = plan.wholeSpan() && !plan.inputs.empty() && !plan.pictureSource.empty()
        && plan.inputs.front().path == plan.pictureSource && encwork::isRegularFile(plan.pictureSource);
    for (bool lookFurther = mayLookFurther;;) {
        bool missed = false;
        FfmpegRun ffmpeg = runFfmpeg(plan, output, quit, [&](const encwork::OutputTranslator& words) {
            heard();
            if (lookFurther && !missed && words.told().pictureUnmet(0)) {
                missed = true;
                encwork::killChild();
            }
        });
        missed = missed || (lookFurther && ffmpeg.words->told().pictureUnmet(0));
        if (!missed || encwork::stopSignal() || !ffmpeg.run.error.empty())
            return ffmpeg;
        lookFurther = false;
        encwork::JobPlan further = planFor(classic, latePictureStart(plan.pictureSource, 0.0));
        if (further.error.empty())
            plan = std::move(further);
    }
}

// What the checks of a finished run found. It lives as long as the job: a check that a stop
// left running still writes it.
struct Verdict
{
    bool succeeded = false;
    std::string failure;  // why the file cannot count as the job's result
    encwork::DamageVerdict damage;
    std::string notice;
};

// Checks what ffmpeg wrote against what the sources hold within the job's span.
void check(const encwork::JobPlan& plan, const encwork::OutputFile& output, const encwork::OutputTranslator& words,
           int ffmpegStatus, encwork::StreamCheck& streams, const sigset_t& quit, Verdict& verdict)
{
    verdict.succeeded = ffmpegStatus == 0 && !words.writeFailed() && !encwork::stopSignal();
    if (!verdict.succeeded)
        return;
    // The checks may read much of the sources again: a stop does not wait for them. They get
    // copies of what the job goes on to change.
    const std::vector<encwork::StreamDamage> counts = words.decodeCounts();
    const std::string written = output.isFile() ? output.writePath() : std::string();
    const bool told = words.told().showKept(plan);
    // Unless they are done, nothing they write is read.
    verdict.succeeded = doneUnlessStopped(quit, [&plan, &streams, &verdict, counts, written, told] {
        verdict.damage = encwork::judgeDamage(counts, plan, [&](const encwork::Source& media, encwork::StreamDamage& count) {
            return streams.countWithinSpan(media, count);
        });
        verdict.failure = verdict.damage.failure;
        // A stop while the sources are still being read ends the wait for them.
        if (!verdict.failure.empty() || written.empty() || told
            || !streams.waitForSources([] { return encwork::stopSignal() != 0; }, encwork::kWatchMs))
            return;
        verdict.failure = streams.lacking(written);
        verdict.notice = streams.notice();
    });
    if (verdict.succeeded && !verdict.notice.empty())
        report(verdict.notice + "\n");
    verdict.succeeded = verdict.succeeded && verdict.failure.empty();
}

// Gives the checked file the output's name, or removes it; true when it took a name. The stop
// and the name are decided at one moment: a quit signal from here waits until the file has
// its name or is gone, so that the exit status tells what became of it. A stopped job ends
// here.
bool nameFile(encwork::OutputFile& output, Verdict& verdict, const sigset_t& quit)
{
    encwork::BlockedSignals deciding(quit);
    const int stoppedBy = encwork::stopSignal();
    const bool kept = verdict.succeeded && !stoppedBy && output.commit(verdict.failure);
    if (!kept)
        output.discard();
    deciding.restore();
    if (stoppedBy)
        endStopped(stoppedBy);
    return kept;
}

// The job's closing words; its exit status.
int closeJob(const encwork::JobPlan& plan, const encwork::OutputFile& output, encwork::OutputTranslator& words,
             int ffmpegStatus, const Verdict& verdict, bool kept)
{
    std::string reason;
    if (kept) {
        if (output.tookAnotherName())
            report(jobverdict::kWrittenAsPrefix + jobverdict::escapedPath(output.writtenPath()) + "\n");
        if (!verdict.damage.note.empty())
            report(jobverdict::kNotePrefix + verdict.damage.note + "\n");
    } else {
        reason = failureReason(plan, output, words, ffmpegStatus, verdict.failure);
    }
    return words.finish(ffmpegStatus, verdict.failure, reason);
}

int runJob(const encwork::Args& classic)
{
    // From here a quit signal ends the job rather than encwork: the look at the sources ends
    // its ffprobe at once, and a job stopped before ffmpeg runs says so. While ffmpeg is
    // being started the signal waits, and then goes to it.
    sigset_t quit;
    encwork::forwardQuitSignals(&quit);
    encwork::JobPlan plan = planFor(classic);
    encwork::BlockedSignals waiting(quit);
    if (encwork::stopSignal())
        endStopped(encwork::stopSignal());
    const Refusal refused = refusal(plan);
    if (!refused.message.empty())
        return failJob(refused.message, refused.reason);

    // ffmpeg writes a partial file that takes the output's name only once it succeeded.
    encwork::OutputFile output;
    std::string why;
    if (!output.open(plan.output, plan.replaces, plan.reads, why))
        return failJob(why, encwork::failurereason::forWriteError(output.error()));
    // A trim's sources are read once ffmpeg speaks, which it does only once its libraries
    // are loaded: libav loaded beside them at the same moment slows ffmpeg's start by more
    // than a short job costs us in all. A job over whole sources mostly needs no reading:
    // ffmpeg's own words tell what it kept. The reader starts with the quit signals blocked,
    // so that it never takes them.
    encwork::StreamCheck streams(listing);
    streams.setSources(plan.sourceOf(plan.pictureSource), plan.sourceOf(plan.soundSource),
                       {plan.spanStart, plan.spanLength});
    bool reading = plan.wholeSpan();
    const auto readSources = [&] {
        if (std::exchange(reading, true))
            return;
        encwork::BlockedSignals quiet(quit);
        streams.readSources();
    };
    waiting.restore();
    FfmpegRun ffmpeg = runWithRetry(classic, plan, output, quit, readSources);
    readSources();
    if (!ffmpeg.run.error.empty()) {
        output.discard();
        return failJob(ffmpeg.run.error, "the encoder could not be started");
    }
    Verdict verdict;
    check(plan, output, *ffmpeg.words, ffmpeg.run.status, streams, quit, verdict);
    const bool kept = nameFile(output, verdict, quit);
    const int result = closeJob(plan, output, *ffmpeg.words, ffmpeg.run.status, verdict, kept);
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

// Processor and wall time of one job through encwork next to the same conversion by plain
// ffmpeg (the arguments encwork gives it), paired and in alternation. Processor time counts
// every process of the job: a check that reads beside ffmpeg on another core costs a laptop
// as much as one that makes the job wait. For a 20-second 1280x720 clip two jobs: the
// default one (General Video, AVI: MPEG-4 and MP3) and H.264 in MP4. For a 3-second 320x240
// clip the default job, where what encwork does around ffmpeg weighs most: a list of short
// clips pays it once per clip. For a 5-minute camera stream a song taken from 10 s to its
// end, where the checks must not read the stream beside ffmpeg.
// Prints figures; never fails on them. Usage: encwork_bench [pairs]
// The load average is printed before and after each job: a busy machine widens the spread.
#include "jobplan.h"
#include "pairedtiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Enough pairs that one slow moment of a shared machine moves the median little.
constexpr int kPairs = 11;

struct Cost
{
    double wall = 0.0;
    double user = 0.0;  // of the process and its children
    double system = 0.0;
    double processor() const { return user + system; }
};

// The times of one side's timed runs.
struct Side
{
    std::vector<double> wall, user, system;
    void add(const Cost& cost)
    {
        wall.push_back(cost.wall);
        user.push_back(cost.user);
        system.push_back(cost.system);
    }
};

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

Cost runCost(const std::vector<std::string>& argv)
{
    std::vector<char*> cargv;
    for (const std::string& a : argv)
        cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Descriptors only: reopening the streams would flush this program's buffered text.
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execvp(cargv[0], cargv.data());
        _exit(127);
    }
    int status = 0;
    // The child's usage holds that of the children it waited for: ffmpeg and the probes.
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    Cost cost;
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    cost.user = seconds(usage.ru_utime);
    cost.system = seconds(usage.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", argv[0].c_str());
        std::exit(1);
    }
    return cost;
}

// The timed runs, the warm-up left out: user and system time of each side, and the wall
// time ratio of the pairs.
void printSides(const Side& ours, const Side& peer)
{
    const auto timed = [](const std::vector<double>& all) { return std::vector<double>(all.begin() + 1, all.end()); };
    std::printf("  user / system, medians: encwork %.3f / %.3f s, ffmpeg %.3f / %.3f s\n",
                bench::median(timed(ours.user)), bench::median(timed(ours.system)), bench::median(timed(peer.user)),
                bench::median(timed(peer.system)));
    std::vector<double> ratios;
    for (size_t i = 1; i < ours.wall.size() && i < peer.wall.size(); ++i)
        ratios.push_back(ours.wall[i] / peer.wall[i]);
    if (ratios.empty())
        return;
    std::printf("  wall time ratio, median of pairs: %.4f  (min %.4f, max %.4f)\n", bench::median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
}

struct Job
{
    const char* title;
    const char* target;
    encwork::Args classic;  // the list the converter builds for the format's defaults
};

}  // namespace

int main(int argc, char** argv)
{
    // Each job's figures show as they come, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string stage = ZELMO_STAGE_DIR;
    const int pairs = bench::pairsFrom(argc, argv, kPairs);
    char folder[] = "/tmp/encwork-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    auto makeClip = [&](const std::string& name, const std::string& size, int seconds,
                        const std::vector<std::string>& codecs = {"-c:a", "aac"}) {
        const std::string clip = dir + "/" + name;
        const std::string duration = ":duration=" + std::to_string(seconds);
        std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc2=size=" + size + ":rate=25" + duration, "-f", "lavfi", "-i",
                                         "sine=frequency=440" + duration, "-c:v", "libx264", "-preset", "ultrafast",
                                         "-pix_fmt", "yuv420p"};
        args.insert(args.end(), codecs.begin(), codecs.end());
        args.insert(args.end(), {"-shortest", clip});
        runCost(args);
        return clip;
    };
    const std::string clip = makeClip("clip.mp4", "1280x720", 20);
    const std::string shortClip = makeClip("short.mp4", "320x240", 3);
    // A camera's rate: about 400 MB over five minutes.
    const std::string camera = makeClip("camera.mts", "1280x720", 300,
                                        {"-b:v", "10M", "-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"});
    if (chdir(stage.c_str()) != 0)
        return 1;

    const Job jobs[] = {
        {"3 s 320x240 clip, General Video, AVI (MPEG-4 + MP3), 640x480", "<= 1.05",
         {"-i", shortClip, "-y", "-s", "640x480", "-b", "1500K", "-r", "25", "-vcodec", "mpeg4",
          "-acodec", "libmp3lame", "-ar", "44100", "-ab", "128K", "-ac", "2", dir + "/short.avi"}},
        {"General Video, AVI (MPEG-4 + MP3), 640x480", "<= 1.02",
         {"-i", clip, "-y", "-s", "640x480", "-b", "1500K", "-r", "25", "-vcodec", "mpeg4",
          "-acodec", "libmp3lame", "-ar", "44100", "-ab", "128K", "-ac", "2", dir + "/out.avi"}},
        {"H.264 in MP4, 1280x720", "<= 1.02",
         {"-i", clip, "-y", "-s", "1280x720", "-b", "1500K", "-r", "25", "-vcodec", "libx264",
          "-fpre", "x264/libx264-veryfast.ffpreset", "-threads", "0", "-acodec", "libfaac",
          "-ar", "44100", "-ab", "128K", "-ac", "2", dir + "/out.mp4"}},
        {"5 min 1280x720 camera stream from 10 s to its end, MP3 (sound only)", "<= 1.05",
         {"-ss", "10", "-i", camera, "-y", "-vn", "-acodec", "libmp3lame", "-ar", "44100", "-ab", "128K", "-ac", "2",
          dir + "/song.mp3"}},
    };
    std::printf("encwork against plain ffmpeg in processor time (user + system, children included), "
                "%d pairs after a warm-up\n", pairs);
    for (const Job& job : jobs) {
        const encwork::JobPlan plan = encwork::planJob(job.classic, stage);
        if (!plan.error.empty()) {
            std::fprintf(stderr, "%s\n", plan.error.c_str());
            return 1;
        }
        std::vector<std::string> wrapped = {stage + "/encwork"};
        wrapped.insert(wrapped.end(), job.classic.begin(), job.classic.end());
        std::vector<std::string> plain = {"ffmpeg"};
        plain.insert(plain.end(), plan.ffmpegArgs.begin(), plan.ffmpegArgs.end());
        Side ours, peer;
        const auto timed = [](const std::vector<std::string>& argv, Side& side) {
            const Cost cost = runCost(argv);
            side.add(cost);
            return cost.processor();
        };
        const std::string loadBefore = loadAverage();
        const bench::PairedFigures figures =
            bench::timePairs(pairs, [&] { return timed(wrapped, ours); }, [&] { return timed(plain, peer); });
        bench::printFigures(job.title, "encwork job:", "plain ffmpeg:", figures, job.target);
        printSides(ours, peer);
        std::printf("  load average before: %s, after: %s\n", loadBefore.c_str(), loadAverage().c_str());
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}

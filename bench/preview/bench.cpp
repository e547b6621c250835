// CPU time of a preview played by our engine (playFile with the preview picture
// wanted) next to Debian's ffmpeg doing the matching decode work in real time, and,
// when it is installed, next to mpv playing the same file in a window of the preview
// box's size; for three generated 20-second clips (720p H.264 + AAC in MP4, a 1080p
// camera-style .MTS with AC3 5.1, an mp3). Also how far our pictures are from the
// sound when shown. Prints figures; never fails on them.
// Run under an X server: xvfb-run -a ./preview_bench [pairs] [720p|mts|mp3 ...]
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "mainwindow/sharedwindow.h"
#include "player/framescheduler.h"
#include "player/playerclock.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playerstate.h"
#include "support/testsupport.h"
#include "threadcpu.h"

extern char** environ;

namespace {

struct Clip
{
    const char* key;
    const char* what;
    const char* file;
    QStringList makeArgs;  // ffmpeg's arguments before the output name
    bool hasPicture;
    double floorTarget;  // 0: no target against the ffmpeg floor
    double mpvTarget;
};

const QStringList kTone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=20"};

std::vector<Clip> clips()
{
    return {
        {"720p", "20 s 1280x720 25 fps H.264 (veryfast) + stereo AAC 48 kHz, MP4", "clip.mp4",
         QStringList{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=20"} + kTone +
             QStringList{"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a",
                         "aac", "-ac", "2", "-shortest"},
         true, 1.2, 0.9},
        // A camcorder's file: high-rate 1080 H.264 and 5.1 AC3 in an M2TS stream.
        {"mts", "20 s 1920x1080 25 fps H.264 12 Mb/s + AC3 5.1 448 kb/s, .MTS (M2TS)", "clip.MTS",
         QStringList{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=20"} + kTone +
             QStringList{"-c:v", "libx264", "-preset", "veryfast", "-b:v", "12M", "-maxrate", "12M",
                         "-bufsize", "6M", "-pix_fmt", "yuv420p", "-c:a", "ac3", "-ac", "6", "-b:a",
                         "448k", "-shortest", "-f", "mpegts", "-mpegts_m2ts_mode", "1"},
         true, 0, 0.9},
        {"mp3", "20 s stereo 44.1 kHz MP3 192 kb/s (the preview shows its spectrum)", "clip.mp3",
         QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20", "-ac",
                     "2", "-c:a", "libmp3lame", "-b:a", "192k"},
         false, 0, 1.1},
    };
}

double cpuSeconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// The floor: decode every stream at the input's pace, pictures scaled to the
// preview box as RGB24, sound as interleaved s16 stereo, one decoding thread.
const std::vector<std::string> kFloorArgs = {
    "ffmpeg", "-hide_banner", "-loglevel", "error", "-threads", "1", "-re", "-i", "CLIP",
    "-filter_threads", "1", "-vf", "scale=297:237", "-pix_fmt", "rgb24", "-c:v", "rawvideo",
    "-c:a", "pcm_s16le", "-ac", "2", "-f", "null", "-"};

// A general-purpose player in a window of the preview box's size on the same X
// server, sound decoded and paced but not played.
const std::vector<std::string> kMpvArgs = {
    "mpv", "--no-config", "--vo=x11", "--ao=null", "--geometry=297x237", "CLIP"};

// CPU of the child (all its threads, from wait4), or -1 when it failed.
double childCpuSeconds(std::vector<std::string> args, const QString& clip)
{
    std::replace(args.begin(), args.end(), std::string("CLIP"), clip.toStdString());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? cpuSeconds(usage) : -1;
}

std::vector<double> g_avOffsets;

void recordOffset(const PlayerState& player)
{
    g_avOffsets.push_back(audioClock(player) - videoClock(player));
}

double ourCpuSeconds(MainWindow& window, const QString& clip)
{
    g_playbackFinished = 0;
    g_playerStopRequested = 0;
    g_frameWanted = 1;
    rusage before{};
    rusage after{};
    getrusage(RUSAGE_SELF, &before);
    window.playFile(clip);
    stopCurrentPlayer();
    getrusage(RUSAGE_SELF, &after);
    return cpuSeconds(after) - cpuSeconds(before);
}

// Where our time goes, thread by thread, over the steady part of one more playback:
// clip position 2 s to 18 s, past the start-up and short of the end.
void printThreadBreakdown(MainWindow& window, const QString& clip)
{
    QList<bench::ThreadRun> from;
    QList<bench::ThreadRun> to;
    QElapsedTimer clock;
    double seconds = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (from.isEmpty() && g_playPosition >= 2.0) {
            from = bench::threadRuns(getpid());
            clock.start();
        } else if (!from.isEmpty() && to.isEmpty() && g_playPosition >= 18.0) {
            to = bench::threadRuns(getpid());
            seconds = clock.nsecsElapsed() / 1e9;
        }
    });
    probe.start(100);
    ourCpuSeconds(window, clip);
    if (to.isEmpty())
        return;
    bench::printProcessUse("  ours, thread by thread, clip position 2 s to 18 s",
                           bench::processUse(from, to, seconds), "none");
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRatios(const char* name, const std::vector<double>& ratios, double target)
{
    if (ratios.empty()) {
        std::printf("  ours/%s: no figure (it did not run)\n", name);
        return;
    }
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("  CPU ratio ours/%s: median %.3f (min %.3f, max %.3f)", name, median(ratios), *low,
                *high);
    if (target > 0)
        std::printf(", target <= %.1f", target);
    std::printf("\n");
}

void runClip(MainWindow& window, const Clip& clip, const QString& path, int pairs, bool withMpv)
{
    std::printf("\n== %s: %s\n", clip.key, clip.what);
    std::fflush(stdout);
    ourCpuSeconds(window, path);  // warm-ups
    childCpuSeconds(kFloorArgs, path);
    if (withMpv)
        childCpuSeconds(kMpvArgs, path);

    g_avOffsets.clear();
    g_pictureShownHook = recordOffset;
    std::vector<double> ours;
    std::vector<double> floorRatios;
    std::vector<double> mpvRatios;
    for (int pair = 0; pair < pairs; ++pair) {
        double mine = 0;
        double floor = 0;
        double mpv = -1;
        // Every other round the peers go first, so neither side always follows the other.
        if (pair % 2 == 0) {
            mine = ourCpuSeconds(window, path);
            floor = childCpuSeconds(kFloorArgs, path);
            if (withMpv)
                mpv = childCpuSeconds(kMpvArgs, path);
        } else {
            if (withMpv)
                mpv = childCpuSeconds(kMpvArgs, path);
            floor = childCpuSeconds(kFloorArgs, path);
            mine = ourCpuSeconds(window, path);
        }
        ours.push_back(mine);
        std::printf("  round %d: ours %.2f s, ffmpeg -re %.2f s", pair + 1, mine, floor);
        if (floor > 0) {
            floorRatios.push_back(mine / floor);
            std::printf(" (%.3f)", mine / floor);
        }
        if (withMpv) {
            std::printf(", mpv %.2f s", mpv);
            if (mpv > 0) {
                mpvRatios.push_back(mine / mpv);
                std::printf(" (%.3f)", mine / mpv);
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    g_pictureShownHook = nullptr;

    printRatios("ffmpeg -re", floorRatios, clip.floorTarget);
    if (withMpv)
        printRatios("mpv", mpvRatios, clip.mpvTarget);
    const auto [low, high] = std::minmax_element(ours.begin(), ours.end());
    std::printf("  our own spread: max/min %.3f (%.2f-%.2f s), target <= 1.3\n", *high / *low, *low,
                *high);
    double sum = 0;
    double worst = 0;
    for (double offset : g_avOffsets) {
        sum += std::fabs(offset);
        worst = std::max(worst, std::fabs(offset));
    }
    if (clip.hasPicture && !g_avOffsets.empty())
        std::printf("  |A-V| at %zu shown pictures: mean %.1f ms, max %.1f ms, target mean <= 40 ms\n",
                    g_avOffsets.size(), 1000 * sum / g_avOffsets.size(), 1000 * worst);
    printThreadBreakdown(window, path);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    testsupport::useScratchHome(home);
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(5, QString(argv[1]).toInt()) : 7;
    QStringList wanted;
    for (int i = 2; i < argc; ++i)
        wanted << QString(argv[i]);
    const bool withMpv = !QStandardPaths::findExecutable("mpv").isEmpty();

    MainWindow& window = sharedwindow::window();
    window.show();

    std::printf("ours: playFile with g_frameWanted 1, SDL_AUDIODRIVER=dummy, CPU of this process\n");
    std::printf("floor:");
    for (const std::string& arg : kFloorArgs)
        std::printf(" %s", arg.c_str());
    std::printf("\nmpv:  ");
    for (const std::string& arg : kMpvArgs)
        std::printf(" %s", arg.c_str());
    std::printf("%s\n(peers: CPU of the child, from wait4; %d rounds after a warm-up of each)\n",
                withMpv ? "" : "   [not installed: apt-get install mpv]", pairs);

    QTemporaryDir work;
    for (const Clip& clip : clips()) {
        if (!wanted.isEmpty() && !wanted.contains(clip.key))
            continue;
        const QString path = work.filePath(clip.file);
        const QStringList args =
            QStringList{"-hide_banner", "-loglevel", "error", "-y"} + clip.makeArgs + QStringList{path};
        if (testsupport::runCommand("ffmpeg", args, nullptr, 300000) != 0) {
            std::fprintf(stderr, "cannot make %s with ffmpeg\n", clip.file);
            return 1;
        }
        runClip(window, clip, path, pairs, withMpv);
    }
    return 0;
}

// CPU time of a preview played by our engine (playFile with the preview picture
// wanted) next to Debian's ffmpeg doing the matching decode work in real time, on a
// 20-second 1280x720 25 fps H.264 + stereo AAC clip; and how far our pictures are
// from the sound when shown. Prints figures; never fails on them.
// Run under an X server: xvfb-run -a ./preview_bench [pairs]
#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "mainwindow/sharedwindow.h"
#include "player/framescheduler.h"
#include "player/playerclock.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playerstate.h"
#include "support/testsupport.h"

extern char** environ;

namespace {

double cpuSeconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// The peer: decode both streams at the input's pace, pictures scaled to the
// preview box as RGB24, sound as interleaved s16 stereo, one decoding thread.
const std::vector<std::string> kPeerArgs = {
    "ffmpeg", "-hide_banner", "-loglevel", "error", "-threads", "1", "-re", "-i", "CLIP",
    "-filter_threads", "1", "-vf", "scale=297:237", "-pix_fmt", "rgb24", "-c:v", "rawvideo",
    "-c:a", "pcm_s16le", "-ac", "2", "-f", "null", "-"};

double peerCpuSeconds(const QString& clip)
{
    std::vector<std::string> args = kPeerArgs;
    std::replace(args.begin(), args.end(), std::string("CLIP"), clip.toStdString());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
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

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    testsupport::useScratchHome(home);
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(5, QString(argv[1]).toInt()) : 5;

    QTemporaryDir work;
    const QString clip = work.filePath("clip.mp4");
    if (testsupport::runCommand(
            "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       "testsrc2=size=1280x720:rate=25:duration=20", "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=48000:duration=20", "-c:v", "libx264",
                       "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
                       "-shortest", clip},
            nullptr, 300000) != 0) {
        std::fprintf(stderr, "cannot make the clip with ffmpeg\n");
        return 1;
    }

    MainWindow& window = sharedwindow::window();
    window.show();

    std::printf("clip: 20 s 1280x720 25 fps H.264 (veryfast) + stereo AAC 48 kHz\n");
    std::printf("ours: playFile with g_frameWanted 1, SDL_AUDIODRIVER=dummy, CPU of this process\n");
    std::printf("peer:");
    for (const std::string& arg : kPeerArgs)
        std::printf(" %s", arg.c_str());
    std::printf("\n      (CPU of the child, from wait4)\n");

    ourCpuSeconds(window, clip);  // warm-up
    peerCpuSeconds(clip);
    g_pictureShownHook = recordOffset;
    std::vector<double> ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        const double ours = ourCpuSeconds(window, clip);
        const double peer = peerCpuSeconds(clip);
        std::printf("pair %d: ours %.2f s, ffmpeg %.2f s, ratio %.3f\n", pair + 1, ours, peer,
                    peer > 0 ? ours / peer : 0.0);
        std::fflush(stdout);
        if (peer > 0)
            ratios.push_back(ours / peer);
    }
    g_pictureShownHook = nullptr;
    if (ratios.empty()) {
        std::fprintf(stderr, "ffmpeg did not run\n");
        return 1;
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios.size() % 2 ? ratios[ratios.size() / 2]
                                            : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
    std::printf("CPU ratio ours/ffmpeg: median %.3f (min %.3f, max %.3f), target <= 1.2\n", median,
                ratios.front(), ratios.back());

    double sum = 0;
    double worst = 0;
    for (double offset : g_avOffsets) {
        sum += std::fabs(offset);
        worst = std::max(worst, std::fabs(offset));
    }
    if (!g_avOffsets.empty())
        std::printf("|A-V| at %zu shown pictures: mean %.1f ms, max %.1f ms, target mean <= 40 ms\n",
                    g_avOffsets.size(), 1000 * sum / g_avOffsets.size(), 1000 * worst);
    return 0;
}

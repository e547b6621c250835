// Wall time of one job through encwork next to the same conversion by plain
// ffmpeg, for a 20-second 1280x720 clip. Prints figures; never fails on them.
#include "jobplan.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double runSeconds(const std::vector<std::string>& argv, bool quiet)
{
    std::vector<char*> cargv;
    for (const std::string& a : argv)
        cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (quiet) {
            freopen("/dev/null", "w", stderr);
            freopen("/dev/null", "w", stdout);
        }
        execvp(cargv[0], cargv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", argv[0].c_str());
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string stage = ZELMO_STAGE_DIR;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    char folder[] = "/tmp/encwork-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    const std::string clip = dir + "/clip.mp4";
    runSeconds({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "testsrc2=size=1280x720:rate=25:duration=20", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=20", "-c:v", "libx264", "-preset", "ultrafast",
                "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip},
               true);
    if (chdir(stage.c_str()) != 0)
        return 1;

    // The default list of an H.264 profile, as the converter builds it.
    const encwork::Args classic = {"-i", clip, "-y", "-s", "1280x720", "-b", "1500K", "-r", "25",
                                   "-vcodec", "libx264", "-fpre", "x264/libx264-veryfast.ffpreset",
                                   "-threads", "0", "-acodec", "libfaac", "-ar", "44100", "-ab",
                                   "128K", "-ac", "2", dir + "/out.mp4"};
    const encwork::JobPlan plan = encwork::planJob(classic, stage);
    if (!plan.error.empty()) {
        std::fprintf(stderr, "%s\n", plan.error.c_str());
        return 1;
    }
    std::vector<std::string> wrapped = {stage + "/encwork"};
    wrapped.insert(wrapped.end(), classic.begin(), classic.end());
    std::vector<std::string> plain = {"ffmpeg"};
    plain.insert(plain.end(), plan.ffmpegArgs.begin(), plan.ffmpegArgs.end());

    double best[2] = {1e9, 1e9};
    for (int i = 0; i < rounds; ++i) {
        best[0] = std::min(best[0], runSeconds(wrapped, true));
        best[1] = std::min(best[1], runSeconds(plain, true));
    }
    std::printf("encwork job:  %.3f s\nplain ffmpeg: %.3f s\nratio:        %.4f (target <= 1.02)\n",
                best[0], best[1], best[0] / best[1]);
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}

// Wall time of one job through encwork next to the same conversion by plain ffmpeg (the
// arguments encwork gives it), paired and in alternation. For a 20-second 1280x720 clip two
// jobs: the default one (General Video, AVI: MPEG-4 and MP3) and H.264 in MP4. For a
// 3-second 320x240 clip the default job, where what encwork does around ffmpeg weighs most:
// a list of short clips pays it once per clip.
// Prints figures; never fails on them. Usage: encwork_bench [pairs]
#include "jobplan.h"
#include "pairedtiming.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double runSeconds(const std::vector<std::string>& argv)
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
    waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", argv[0].c_str());
        std::exit(1);
    }
    return seconds;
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
    const std::string stage = ZELMO_STAGE_DIR;
    const int pairs = bench::pairsFrom(argc, argv);
    char folder[] = "/tmp/encwork-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    auto makeClip = [&](const std::string& name, const std::string& size, int seconds) {
        const std::string clip = dir + "/" + name;
        const std::string duration = ":duration=" + std::to_string(seconds);
        runSeconds({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=size=" + size + ":rate=25" + duration, "-f", "lavfi", "-i",
                    "sine=frequency=440" + duration, "-c:v", "libx264", "-preset", "ultrafast",
                    "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip});
        return clip;
    };
    const std::string clip = makeClip("clip.mp4", "1280x720", 20);
    const std::string shortClip = makeClip("short.mp4", "320x240", 3);
    if (chdir(stage.c_str()) != 0)
        return 1;

    const Job jobs[] = {
        {"3 s 320x240 clip, General Video, AVI (MPEG-4 + MP3), 640x480", "<= 1.10",
         {"-i", shortClip, "-y", "-s", "640x480", "-b", "1500K", "-r", "25", "-vcodec", "mpeg4",
          "-acodec", "libmp3lame", "-ar", "44100", "-ab", "128K", "-ac", "2", dir + "/short.avi"}},
        {"General Video, AVI (MPEG-4 + MP3), 640x480", "<= 1.02",
         {"-i", clip, "-y", "-s", "640x480", "-b", "1500K", "-r", "25", "-vcodec", "mpeg4",
          "-acodec", "libmp3lame", "-ar", "44100", "-ab", "128K", "-ac", "2", dir + "/out.avi"}},
        {"H.264 in MP4, 1280x720", "<= 1.02",
         {"-i", clip, "-y", "-s", "1280x720", "-b", "1500K", "-r", "25", "-vcodec", "libx264",
          "-fpre", "x264/libx264-veryfast.ffpreset", "-threads", "0", "-acodec", "libfaac",
          "-ar", "44100", "-ab", "128K", "-ac", "2", dir + "/out.mp4"}},
    };
    std::printf("encwork against plain ffmpeg, %d pairs after a warm-up\n", pairs);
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
        const bench::PairedFigures figures = bench::timePairs(
            pairs, [&] { return runSeconds(wrapped); }, [&] { return runSeconds(plain); });
        bench::printFigures(job.title, "encwork job:", "plain ffmpeg:", figures, job.target);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}

// holdproc: the suspend helper.
//   holdproc            lists this user's encoders, one entry per process
//   holdproc PID        suspends that encoder with its ffmpeg (its process group)
//   holdproc PID /r     lifts one suspension; prints on stderr how many it found,
//                       so a count above 1 means the encoder is still held
// Suspensions add up; the count is kept in a small file per process, as a stop
// signal itself does not count. Anything but an encoder of this user is refused.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/product.h"
#include "platform/suspendlist.h"

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool isNumber(const char* text)
{
    if (!*text)
        return false;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

// Real user id of a process, or -1.
long ownerOf(long pid)
{
    std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) == 0)
            return std::strtol(line.c_str() + 4, nullptr, 10);
    }
    return -1;
}

bool isOwnEncoder(long pid)
{
    std::string name = readFile("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name == product::kEncoderProgram && ownerOf(pid) == long(getuid());
}

// Start time in clock ticks: tells a process from a later one with the same id.
std::string startTimeOf(long pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22)
            return field;
    }
    return {};
}

std::string countFolder()
{
    const std::string folder = "/tmp/holdproc-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    struct stat st {};
    // Someone else's folder, or a link planted there, is not used.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & 077) != 0)
        return {};
    return folder;
}

std::string countFile(long pid)
{
    const std::string folder = countFolder();
    if (folder.empty())
        return {};
    return folder + "/" + std::to_string(pid) + "-" + startTimeOf(pid);
}

int readCount(const std::string& file)
{
    return file.empty() ? 0 : std::atoi(readFile(file).c_str());
}

void writeCount(const std::string& file, int count)
{
    if (file.empty())
        return;
    if (count <= 0) {
        unlink(file.c_str());
        return;
    }
    std::ofstream(file) << count << "\n";
}

// Counts of processes that are gone would only pile up.
void dropStaleCounts()
{
    const std::string folder = countFolder();
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const auto dash = name.find('-');
        if (dash == std::string::npos)
            continue;
        const long pid = std::strtol(name.c_str(), nullptr, 10);
        if (pid <= 0 || startTimeOf(pid) != name.substr(dash + 1))
            unlink((folder + "/" + name).c_str());
    }
    closedir(dir);
}

// The encoder's whole group when it leads one, so its ffmpeg is held too.
void signalEncoder(long pid, int signal)
{
    const pid_t target = getpgid(pid_t(pid)) == pid_t(pid) ? -pid_t(pid) : pid_t(pid);
    kill(target, signal);
}

int list()
{
    dropStaleCounts();
    DIR* proc = opendir("/proc");
    if (!proc)
        return 1;
    while (dirent* entry = readdir(proc)) {
        if (!isNumber(entry->d_name))
            continue;
        const long pid = std::strtol(entry->d_name, nullptr, 10);
        if (isOwnEncoder(pid))
            std::printf("%s%*ld%s\n", suspendlist::kPidTag, suspendlist::kPidField, pid,
                        product::kEncoderProgram);
    }
    closedir(proc);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 1)
        return list();
    const bool resume = argc == 3 && std::strcmp(argv[2], "/r") == 0;
    if ((argc != 2 && !resume) || !isNumber(argv[1]) || std::strlen(argv[1]) > 9) {
        std::fprintf(stderr, "usage: holdproc [PID [/r]]\n");
        return 2;
    }
    const long pid = std::strtol(argv[1], nullptr, 10);
    if (pid <= 1 || !isOwnEncoder(pid)) {
        std::fprintf(stderr, "holdproc: %s is not an encoder of this user\n", argv[1]);
        return 1;
    }

    const std::string file = countFile(pid);
    const int count = readCount(file);
    if (!resume) {
        writeCount(file, count + 1);
        signalEncoder(pid, SIGSTOP);
        return 0;
    }
    writeCount(file, count - 1);
    if (count <= 1)
        signalEncoder(pid, SIGCONT);
    std::fprintf(stderr, "%d", count);
    return 0;
}

// Preloaded into the encoder: once the encoder has moved a file under a new name, it creates
// the file RENAMEHOLD_MARKER names and waits until the file RENAMEHOLD_RELEASE names exists,
// so that a test can act at the moment right after the rename. Other programs that inherit
// the preload (ffmpeg, ffprobe) rename as usual.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kMostWaitMs = 120000;

using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);

void holdAfterRename()
{
    const char* marker = std::getenv("RENAMEHOLD_MARKER");
    const char* release = std::getenv("RENAMEHOLD_RELEASE");
    if (!marker || !release || std::strcmp(program_invocation_short_name, "encwork") != 0)
        return;
    const int fd = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
    const timespec step = {0, 10 * 1000 * 1000};
    for (int waited = 0; waited < kMostWaitMs && access(release, F_OK) != 0; waited += 10)
        nanosleep(&step, nullptr);
}

}  // namespace

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    static const auto real = reinterpret_cast<Renameat2>(dlsym(RTLD_NEXT, "renameat2"));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    const int result = real(fromDir, from, toDir, to, flags);
    const int savedErrno = errno;
    if (result == 0)
        holdAfterRename();
    errno = savedErrno;
    return result;
}

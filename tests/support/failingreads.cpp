// Preloaded into a test process: once armed, reads of one file fail with EIO from a
// byte offset on, as they do when a stick is pulled out or a share goes away. The
// test arms it through zelmoFailReads, which it finds with dlsym. Every other read,
// and every read of a process that never arms it, goes through untouched.
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<dev_t> g_device{0};
std::atomic<ino_t> g_inode{0};
std::atomic<long long> g_fromOffset{0};
std::atomic<long long> g_failed{0};

using ReadFunction = ssize_t (*)(int, void*, size_t);

ReadFunction systemRead()
{
    static const auto next = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    return next;
}

bool failsAt(int fd)
{
    if (!g_armed)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != g_device ||
        st.st_ino != g_inode)
        return false;
    return lseek(fd, 0, SEEK_CUR) >= g_fromOffset;
}

}  // namespace

extern "C" {

// Reads of path from byte fromOffset on fail from now on; a null path disarms.
// False when the file cannot be found.
__attribute__((visibility("default"))) bool zelmoFailReads(const char* path, long long fromOffset)
{
    g_armed = false;
    if (!path)
        return true;
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    g_device = st.st_dev;
    g_inode = st.st_ino;
    g_fromOffset = fromOffset;
    g_failed = 0;
    g_armed = true;
    return true;
}

// Reads failed since the last arming.
__attribute__((visibility("default"))) long long zelmoFailedReads()
{
    return g_failed;
}

__attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t size)
{
    if (failsAt(fd)) {
        ++g_failed;
        errno = EIO;
        return -1;
    }
    return systemRead()(fd, buffer, size);
}

}  // extern "C"

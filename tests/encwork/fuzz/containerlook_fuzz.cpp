// Feeds the header look any bytes and holds its answer to libav's: a file the look says
// shows a picture of its own must not be one that libav reads as a song with its cover.
#include "containerlook.h"
#include "coverquestion.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The look reads a path: a file in memory under its descriptor's name spares the disk.
    static const int fd = memfd_create("containerlook", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        std::abort();
    if (encwork::showsPictureOfItsOwn(path)) {
        const encwork::LibavPictures pictures = encwork::libavPictures(path);
        if (pictures.cover && !pictures.own)
            std::abort();
    }
    return 0;
}

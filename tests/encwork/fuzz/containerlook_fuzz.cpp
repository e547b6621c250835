// Feeds the header look any bytes and holds its answer to libav's: a file the look says
// shows a picture of its own must not be one that libav reads as a song with its cover. The
// description of clips joined end to end reads the same bytes.
// With CONTAINERLOOK_FUZZ_ALONE set, libav is not asked: a run many times as fast, which
// finds only what the sanitizers catch.
#include "containerlook.h"
#include "coverquestion.h"
#include "platform/joinedclips.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The look reads a path: a file in memory under its descriptor's name spares the disk.
    static const int fd = memfd_create("containerlook", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        std::abort();
    static const bool alone = std::getenv("CONTAINERLOOK_FUZZ_ALONE") != nullptr;
    if (encwork::showsPictureOfItsOwn(path) && !alone) {
        const encwork::LibavPictures pictures = encwork::libavPictures(path);
        if (pictures.cover && !pictures.own)
            std::abort();
    }
    const std::vector<joinedclips::Clip> clips = joinedclips::clipsOf(path);
    long long end = 0;
    for (const joinedclips::Clip& clip : clips) {
        // The clips lie in file order, one after another, within the file.
        if (clip.byteStart != end || clip.byteEnd <= clip.byteStart || clip.byteEnd > (long long)size)
            std::abort();
        end = clip.byteEnd;
    }
    if (!clips.empty() && end != (long long)size)
        std::abort();
    return 0;
}

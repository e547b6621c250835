// Preloaded into the encoder: a file system that has neither the no-replace rename nor hard
// links, as some FUSE and network file systems answer. Each refusal is noted in the file
// NOLINKSHIM_LOG names, so a test can tell the shim was in play.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

int refuse(const char* what, int error)
{
    if (const char* log = std::getenv("NOLINKSHIM_LOG")) {
        if (FILE* file = std::fopen(log, "a")) {
            std::fprintf(file, "%s\n", what);
            std::fclose(file);
        }
    }
    errno = error;
    return -1;
}

}  // namespace

extern "C" {

int renameat2(int, const char*, int, const char*, unsigned int)
{
    return refuse("renameat2", EINVAL);
}

int link(const char*, const char*)
{
    return refuse("link", ENOSYS);
}

int linkat(int, const char*, int, const char*, int)
{
    return refuse("linkat", ENOSYS);
}

}

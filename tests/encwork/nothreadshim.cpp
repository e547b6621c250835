// Preloaded into the encoder: it can start no thread, as under a process limit its ffmpeg has
// used up. The programs it runs start theirs as ever. Each refusal is noted in the file
// NOTHREADSHIM_LOG names, so a test can tell the shim was in play.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    if (std::strcmp(program_invocation_short_name, "encwork") != 0) {
        using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
        static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
        return real ? real(thread, attributes, start, argument) : EAGAIN;
    }
    if (const char* log = std::getenv("NOTHREADSHIM_LOG")) {
        if (FILE* file = std::fopen(log, "a")) {
            std::fputs("thread\n", file);
            std::fclose(file);
        }
    }
    return EAGAIN;
}

}

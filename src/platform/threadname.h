#pragma once

#include <pthread.h>

namespace platform {

// Names the calling thread as top, perf and /proc show it (at most 15 characters),
// so the cost of each of the player's threads can be told apart.
inline void nameThisThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

}  // namespace platform

// Whether the sound thread (SDL's audio thread, named when it first calls back) rests.
// Not having run for a while is no proof: a thread starved of a processor has not run
// either. A resting one sleeps in a lock wait (the resting thread holds SDL's audio
// lock), uses no processor time and hands the device nothing, however long it is
// watched.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <sys/syscall.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "player/playerglobals.h"

struct SoundThreadLook
{
    bool found = false;
    char state = '?';         // R running or runnable, S sleeping, ...
    long syscall = -1;        // the call it sleeps in; -1 while it runs
    long long cpuTicks = -1;  // user and system time so far
};

// One look at the sound thread in /proc.
inline SoundThreadLook lookAtSoundThread()
{
    SoundThreadLook look;
    const QDir tasks("/proc/self/task");
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + "/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "sound")
            continue;
        QFile stat(tasks.filePath(task + "/stat"));
        QFile call(tasks.filePath(task + "/syscall"));
        if (!stat.open(QIODevice::ReadOnly) || !call.open(QIODevice::ReadOnly))
            return look;
        // The name in parentheses may hold blanks: the fields start after its end.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // From the state on: state is field 3 of the file, utime 14 and stime 15.
        if (fields.size() < 13 || fields[0].isEmpty())
            return look;
        const QByteArray callLine = call.readAll().trimmed();
        look.found = true;
        look.state = fields[0][0];
        look.cpuTicks = fields[11].toLongLong() + fields[12].toLongLong();
        bool number = false;
        const long nr = callLine.split(' ').value(0).toLong(&number);
        look.syscall = number ? nr : -1;
        return look;
    }
    return look;
}

// Polled: true once the sound thread has been seen resting at every look for spanMs
// and at least kRestLooks looks in a row: asleep in a lock wait each time, its
// processor time unchanged, and no callback begun. Any other look starts again.
inline std::function<bool()> soundThreadRests(int spanMs)
{
    constexpr int kRestLooks = 10;
    struct Watch
    {
        QElapsedTimer since;
        int looks = 0;
        long long cpuTicks = -1;
        int64_t callbackTime = -1;
        bool proven = false;
    };
    auto watch = std::make_shared<Watch>();
    return [watch, spanMs] {
        if (watch->proven)
            return true;  // asked again after it held
        const SoundThreadLook look = lookAtSoundThread();
        const int64_t callbackTime = g_audioCallbackTime;
        const bool asleep = look.found && look.state == 'S' && look.syscall == SYS_futex;
        if (!asleep || watch->looks == 0 || look.cpuTicks != watch->cpuTicks ||
            callbackTime != watch->callbackTime) {
            watch->since.start();
            watch->looks = asleep ? 1 : 0;
            watch->cpuTicks = look.cpuTicks;
            watch->callbackTime = callbackTime;
            return false;
        }
        ++watch->looks;
        watch->proven = watch->looks >= kRestLooks && watch->since.elapsed() >= spanMs;
        return watch->proven;
    };
}

// Polled: true once the sound thread hands the device buffers again after the first
// call: a callback has begun since.
inline std::function<bool()> soundThreadCallsBack()
{
    auto first = std::make_shared<int64_t>(-1);
    return [first] {
        if (*first < 0) {
            *first = g_audioCallbackTime;
            return false;
        }
        return g_audioCallbackTime != *first;
    };
}

#pragma once

// CPU time of another process's threads as the scheduler counts it. The utime and stime
// of /proc/PID/stat are sampled at the clock tick, and a thread that wakes often for a
// few microseconds is seldom caught running: an idle window can read 0 ticks over
// seconds of real work. The first field of /proc/PID/task/TID/schedstat sums every run
// in nanoseconds; the third counts the runs, about one per wake-up.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

struct ThreadRun
{
    qint64 tid = 0;
    QString name;
    qint64 runNs = 0;
    qint64 runs = 0;
};

inline QByteArray readProcFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every thread of the process now; empty when the process is gone.
inline QList<ThreadRun> threadRuns(qint64 pid)
{
    QList<ThreadRun> threads;
    const QString taskFolder = QString("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(taskFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QList<QByteArray> fields =
            readProcFile(taskFolder + "/" + tid + "/schedstat").simplified().split(' ');
        if (fields.size() < 3)
            continue;  // the thread ended while being read
        ThreadRun run;
        run.tid = tid.toLongLong();
        run.name = QString::fromUtf8(readProcFile(taskFolder + "/" + tid + "/comm").trimmed());
        // Unnamed threads carry the program's name; the main thread is told apart.
        if (run.tid == pid)
            run.name = "(main) " + run.name;
        run.runNs = fields.at(0).toLongLong();
        run.runs = fields.at(2).toLongLong();
        threads << run;
    }
    return threads;
}

struct ThreadUse
{
    qint64 tid = 0;
    QString name;
    double ms = 0;
    double runsPerSecond = 0;
};

struct ProcessUse
{
    double seconds = 0;
    double percentOfCore = 0;
    int threadsEnded = 0;  // their time after the first reading is not counted
    std::vector<ThreadUse> threads;  // busiest first
};

// What each thread ran between two readings taken `seconds` apart. A thread that
// started in between counts from nothing.
inline ProcessUse processUse(const QList<ThreadRun>& before, const QList<ThreadRun>& after,
                             double seconds)
{
    ProcessUse use;
    use.seconds = seconds;
    double totalMs = 0;
    for (const ThreadRun& now : after) {
        ThreadRun then;
        for (const ThreadRun& earlier : before) {
            if (earlier.tid == now.tid)
                then = earlier;
        }
        ThreadUse thread;
        thread.tid = now.tid;
        thread.name = now.name;
        thread.ms = (now.runNs - then.runNs) / 1e6;
        thread.runsPerSecond = (now.runs - then.runs) / seconds;
        totalMs += thread.ms;
        use.threads.push_back(thread);
    }
    for (const ThreadRun& earlier : before) {
        const bool alive = std::any_of(after.begin(), after.end(),
                                       [&](const ThreadRun& now) { return now.tid == earlier.tid; });
        use.threadsEnded += alive ? 0 : 1;
    }
    std::sort(use.threads.begin(), use.threads.end(),
              [](const ThreadUse& a, const ThreadUse& b) { return a.ms > b.ms; });
    use.percentOfCore = seconds > 0 ? totalMs / (seconds * 1000.0) * 100.0 : 0;
    return use;
}

inline void printProcessUse(const char* what, const ProcessUse& use, const char* target)
{
    std::printf("%s: %.2f %% of one core over %.1f s (target %s)\n", what, use.percentOfCore,
                use.seconds, target);
    for (const ThreadUse& thread : use.threads) {
        std::printf("  %-23s %7lld  %8.1f ms  %7.1f runs/s\n", qPrintable(thread.name),
                    static_cast<long long>(thread.tid), thread.ms, thread.runsPerSecond);
    }
    if (use.threadsEnded > 0)
        std::printf("  (%d threads ended during the reading and are not counted)\n",
                    use.threadsEnded);
}

}  // namespace bench

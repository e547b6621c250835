#pragma once

// The peer of the conversion benchmarks: Debian's ffmpeg run on a given command.

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <cstdio>

namespace bench {

// Wall time in seconds of one ffmpeg run; a failed run is said on stderr.
inline double plainSeconds(const QStringList& args)
{
    QElapsedTimer clock;
    clock.start();
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    ffmpeg.waitForFinished(-1);
    if (ffmpeg.exitCode() != 0)
        std::fprintf(stderr, "plain ffmpeg failed\n");
    return clock.elapsed() / 1000.0;
}

}  // namespace bench

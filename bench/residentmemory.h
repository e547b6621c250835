#pragma once

// The resident memory of this process, for the benchmarks that watch it grow.

#include <QByteArray>
#include <QFile>

namespace bench {

// VmRSS in MB; 0 when it cannot be read.
inline double residentMB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

}  // namespace bench

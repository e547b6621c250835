#pragma once

// Memory figures of a process from its status file, for the benchmarks that watch it.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace bench {

// One "kB" field of a /proc status file (e.g. "VmRSS:") in MB; 0 when it cannot be read.
inline double statusMB(const QString& statusFile, const char* field)
{
    QFile status(statusFile);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const int tag = int(qstrlen(field));
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(tag).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The resident memory of this process, in MB.
inline double residentMB()
{
    return statusMB(QStringLiteral("/proc/self/status"), "VmRSS:");
}

}  // namespace bench

// How often the sound thread (SDL's audio thread, named when it first calls back)
// has run: a resting one stops counting up.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

// Runs of the sound thread so far; -1 while there is none.
inline long soundThreadRuns()
{
    const QDir tasks("/proc/self/task");
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + "/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "sound")
            continue;
        QFile stat(tasks.filePath(task + "/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = stat.readAll().trimmed().split(' ');
        return fields.size() == 3 ? fields[2].toLong() : -1;
    }
    return -1;
}

#pragma once

#include <QString>

#include <functional>

class QProcess;

namespace platform {

// The encoder runs in a process group of its own (its ffmpeg stays in that group) and
// ends with this program: however this program dies, the encoder gets SIGTERM, on which it
// ends its ffmpeg and removes its partial file. Call before QProcess::start.
void runInOwnProcessGroup(QProcess& process);

// Once a job of the encoder has ended, however it ended (finished, stopped, killed, failed),
// removes the partial file it may have left beside its output, the job's last argument: the
// file settled when the job started. Call before each start; connects only once per process
// object.
void removePartialOutputWhenEnded(QProcess& encoder);

// The partial file of the job that runs now; empty when none was settled.
QString jobPartialOutput(const QProcess& encoder);

// The hidden file a job of the encoder with this pid writes until it has succeeded.
QString partialOutputPath(const QString& output, qint64 encoderPid);

// SIGKILL to the group led by a process this program started and has not yet reaped;
// false when there is none. An encoder's partial file goes first: the killed encoder cannot
// remove it, and this program may die before it sees the encoder end.
bool killProcessGroup(QProcess& process);

// Bytes available to the user on the file system of folder, or of its nearest
// existing ancestor; -1 when that cannot be told.
qint64 freeDiskBytes(const QString& folder);

// Tests put a fake in place of the file-system query; an empty function restores it.
using FreeSpaceQuery = std::function<qint64(const QString& folder)>;
void setFreeSpaceQuery(FreeSpaceQuery query);

}  // namespace platform

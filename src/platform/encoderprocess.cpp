#include "platform/encoderprocess.h"

#include "platform/partialoutput.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kWatchedProperty[] = "zelmoPartialOutputWatched";
constexpr char kPartialProperty[] = "zelmoPartialOutput";
// A probe ("-i" and a file) writes nothing.
constexpr int kProbeArgumentCount = 2;

FreeSpaceQuery& freeSpaceQuery()
{
    static FreeSpaceQuery query;
    return query;
}

qint64 statvfsFreeBytes(const QString& folder)
{
    // A folder not made yet counts with the file system it will be made on.
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return -1;
        path = parent;
    }
    struct statvfs fs {};
    if (statvfs(QFile::encodeName(path).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

// The partial file of the encoder's job, when one was settled at its start.
void removeJobPartialOutput(const QProcess& encoder)
{
    const QString partial = jobPartialOutput(encoder);
    if (!partial.isEmpty())
        QFile::remove(partial);
}

}  // namespace

void runInOwnProcessGroup(QProcess& process)
{
    process.setChildProcessModifier([parent = getpid()] {
        setpgid(0, 0);
        // A signal the encoder can catch: killed outright it would leave its partial file.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // This program died before the line above: nobody is left to send it.
        if (getppid() != parent)
            _exit(127);
    });
}

QString partialOutputPath(const QString& output, qint64 encoderPid)
{
    return QFile::decodeName(
        partialoutput::partialPath(QFile::encodeName(output).toStdString(), long(encoderPid)).c_str());
}

void removePartialOutputWhenEnded(QProcess& encoder)
{
    if (encoder.property(kWatchedProperty).toBool())
        return;
    encoder.setProperty(kWatchedProperty, true);
    // Settled as the job starts, as the encoder settles it: whatever is saved under the
    // output name later must not move the file removed at the end.
    QObject::connect(&encoder, &QProcess::started, &encoder, [&encoder] {
        const QStringList args = encoder.arguments();
        const qint64 pid = encoder.processId();
        encoder.setProperty(kPartialProperty, pid > 0 && args.size() > kProbeArgumentCount
                                                  ? partialOutputPath(args.last(), pid)
                                                  : QString());
    });
    QObject::connect(&encoder, &QProcess::finished, &encoder, [&encoder] {
        removeJobPartialOutput(encoder);
        encoder.setProperty(kPartialProperty, QVariant());
    });
}

QString jobPartialOutput(const QProcess& encoder)
{
    return encoder.property(kPartialProperty).toString();
}

bool killProcessGroup(QProcess& process)
{
    // Until QProcess reaps it the leader's id cannot be reused, so the group is ours.
    if (process.state() == QProcess::NotRunning)
        return false;
    const qint64 pid = process.processId();
    if (pid <= 0)
        return false;
    removeJobPartialOutput(process);
    // Right after the start the child may not have made its group yet.
    return ::kill(-pid_t(pid), SIGKILL) == 0 || ::kill(pid_t(pid), SIGKILL) == 0;
}

qint64 freeDiskBytes(const QString& folder)
{
    if (freeSpaceQuery())
        return freeSpaceQuery()(folder);
    return statvfsFreeBytes(folder);
}

void setFreeSpaceQuery(FreeSpaceQuery query)
{
    freeSpaceQuery() = std::move(query);
}

}  // namespace platform

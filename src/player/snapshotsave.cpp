#include "player/snapshotsave.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>

#include "player/playerglobals.h"
#include "player/snapshotwriter.h"

namespace {

// Path, format and flag change together, so a raised request always carries its own.
QMutex s_requestLock;
int s_requestFormat = SnapshotBmp;

void tellSaveFailed(const QString& path)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const QString text =
        QStringLiteral("Could not save the snapshot %1\n").arg(QDir::toNativeSeparators(path));
    QMetaObject::invokeMethod(
        app,
        [text] {
            // open() returns at once: the player's loop keeps running behind the box.
            auto* box = new QMessageBox(QMessageBox::Warning, QString(), text);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        },
        Qt::QueuedConnection);
}

}  // namespace

void requestSnapshot(const QString& path, int format)
{
    QMutexLocker hold(&s_requestLock);
    g_snapshotFilePath = QDir::toNativeSeparators(path);
    s_requestFormat = format;
    g_snapshotRequested = 1;
}

void dropSnapshotRequest()
{
    QMutexLocker hold(&s_requestLock);
    g_snapshotRequested = 0;
}

void saveRequestedSnapshot(const QImage& picture)
{
    QString path;
    int format = SnapshotBmp;
    {
        QMutexLocker hold(&s_requestLock);
        if (g_snapshotRequested != 1) {
            g_snapshotRequested = 0;
            return;
        }
        path = g_snapshotFilePath;
        format = s_requestFormat;
        g_snapshotRequested = 0;
    }
    const bool saved = !picture.isNull() && writeSnapshot(picture, path, format);
    g_snapshotSaved = saved;
    if (!saved)
        tellSaveFailed(path);
}

#pragma once

#include <QString>

class QImage;

// The snapshot formats in the order of the format menu and the preferences dialog.
enum SnapshotFormat {
    SnapshotTiff = 0,
    SnapshotBmp = 1,
    SnapshotPng = 2,
    SnapshotJpegHigh = 3,
    SnapshotJpegStandard = 4,
    SnapshotJpegLow = 5,
};

// The file extension with its dot (".tiff", ".bmp", ".png", ".jpg"); empty for an
// index outside the six.
QString snapshotExtension(int format);

// The JPEG quality of a format (100, 90, 60); -1, the writer's default, otherwise.
int snapshotQuality(int format);

// Writes the picture to `path` in the given format, whatever the path's suffix.
// False when the format is unknown or the file could not be written (a missing
// folder is not made).
bool writeSnapshot(const QImage& picture, const QString& path, int format);

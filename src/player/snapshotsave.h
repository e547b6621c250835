#pragma once

#include <QString>

class QImage;

// Asks the video decoding thread to save its next preview picture to `path` in the
// given SnapshotFormat. A newer request replaces one not yet served. GUI thread.
void requestSnapshot(const QString& path, int format);

// Forgets a request not yet served, so a new preview never saves a picture of
// another file.
void dropSnapshotRequest();

// Saves the picture just made for the preview when a snapshot was asked for; ends
// every preview update by clearing the request. A failed save is told to the user by
// the GUI thread, without waiting for it. Runs on the video decoding thread.
void saveRequestedSnapshot(const QImage& picture);

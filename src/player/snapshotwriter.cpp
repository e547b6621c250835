#include "player/snapshotwriter.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <iterator>

namespace {

struct FormatEntry
{
    const char* extension;
    const char* writer;
    int quality;
};

// Indexed by SnapshotFormat.
constexpr FormatEntry kFormats[] = {
    {".tiff", "tiff", -1},
    {".bmp", "bmp", -1},
    {".png", "png", -1},
    {".jpg", "jpeg", 100},
    {".jpg", "jpeg", 90},
    {".jpg", "jpeg", 60},
};

const FormatEntry* entry(int format)
{
    if (format < 0 || format >= int(std::size(kFormats)))
        return nullptr;
    return &kFormats[format];
}

}  // namespace

QString snapshotExtension(int format)
{
    const FormatEntry* e = entry(format);
    return e ? QString::fromLatin1(e->extension) : QString();
}

int snapshotQuality(int format)
{
    const FormatEntry* e = entry(format);
    return e ? e->quality : -1;
}

bool writeSnapshot(const QImage& picture, const QString& path, int format)
{
    const FormatEntry* e = entry(format);
    if (!e || picture.isNull())
        return false;
    const bool existed = QFile::exists(path);
    QImageWriter writer(path, e->writer);
    writer.setQuality(e->quality);
    if (writer.write(picture))
        return true;
    // A writer that failed halfway leaves a broken picture behind; take it away.
    writer.setDevice(nullptr);
    if (!existed)
        QFile::remove(path);
    return false;
}

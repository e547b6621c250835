#include "profiles/typedsettings.h"

#include <QRegularExpression>
#include <QStringList>

#include "profiles/codectables.h"

namespace TypedSettings {

namespace {

// MPEG-1 codes its picture size in 12 bits.
constexpr int kMaxMpeg1Side = 4095;

// H.263 has no custom picture size: only its five standard formats.
const char* const kH263Sizes[] = {"128x96", "176x144", "352x288", "704x576", "1408x1152"};

// The sizes a codec takes; every job's size must also be even, since the encoders
// work on 4:2:0 pictures (and the job runner evens every size).
struct SizeRange
{
    int maxWidth = kMaxWidth;
    int maxHeight = kMaxHeight;
    bool fixedSizesOnly = false;
};

SizeRange sizeRangeFor(const QString& videoCodec)
{
    SizeRange range;
    if (videoCodec == QLatin1String(CodecTables::kMpeg1)) {
        range.maxWidth = qMin(range.maxWidth, kMaxMpeg1Side);
        range.maxHeight = qMin(range.maxHeight, kMaxMpeg1Side);
    }
    range.fixedSizesOnly = videoCodec == QLatin1String(CodecTables::kH263);
    return range;
}

bool within(const QString& digits, qint64 low, qint64 high, qint64* value = nullptr)
{
    bool ok = false;
    const qint64 read = digits.toLongLong(&ok);
    if (value)
        *value = read;
    return ok && read >= low && read <= high;
}

}  // namespace

bool accepts(Field field, const QString& text, const QString& videoCodec)
{
    static const QRegularExpression size(QStringLiteral("^([0-9]+)x([0-9]+)$"));
    static const QRegularExpression bitrate(QStringLiteral("^([0-9]+)K?$"));
    if (field == Field::FrameSize) {
        const SizeRange range = sizeRangeFor(videoCodec);
        if (range.fixedSizesOnly) {
            for (const char* fixed : kH263Sizes)
                if (text == QLatin1String(fixed))
                    return true;
            return false;
        }
        const QRegularExpressionMatch m = size.match(text);
        qint64 width = 0, height = 0;
        return m.hasMatch() && within(m.captured(1), kMinWidth, range.maxWidth, &width)
               && within(m.captured(2), kMinHeight, range.maxHeight, &height)
               && width % 2 == 0 && height % 2 == 0;
    }
    const QRegularExpressionMatch m = bitrate.match(text);
    if (!m.hasMatch())
        return false;
    return field == Field::VideoBitrate ? within(m.captured(1), kMinVideoKbps, kMaxVideoKbps)
                                        : within(m.captured(1), kMinAudioKbps, kMaxAudioKbps);
}

QString rangeNote(Field field, const QString& videoCodec)
{
    switch (field) {
    case Field::FrameSize: {
        const SizeRange range = sizeRangeFor(videoCodec);
        if (range.fixedSizesOnly) {
            QStringList sizes;
            for (const char* fixed : kH263Sizes)
                sizes << QLatin1String(fixed);
            const QString last = sizes.takeLast();
            return QStringLiteral("%1 only: %2 or %3").arg(videoCodec, sizes.join(", "), last);
        }
        // Up to the largest even size within range.
        return QStringLiteral("Even sizes from %1x%2 to %3x%4")
            .arg(kMinWidth)
            .arg(kMinHeight)
            .arg(range.maxWidth / 2 * 2)
            .arg(range.maxHeight / 2 * 2);
    }
    case Field::VideoBitrate:
        return QStringLiteral("From %1 to %2 kbps").arg(kMinVideoKbps).arg(kMaxVideoKbps);
    case Field::AudioBitrate:
        return QStringLiteral("From %1 to %2 kbps").arg(kMinAudioKbps).arg(kMaxAudioKbps);
    }
    return {};
}

}  // namespace TypedSettings

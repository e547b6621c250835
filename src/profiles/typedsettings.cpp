#include "profiles/typedsettings.h"

#include <QRegularExpression>

namespace TypedSettings {

namespace {

bool within(const QString& digits, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok && value >= low && value <= high;
}

}  // namespace

bool accepts(Field field, const QString& text)
{
    static const QRegularExpression size(QStringLiteral("^([0-9]+)x([0-9]+)$"));
    static const QRegularExpression bitrate(QStringLiteral("^([0-9]+)K?$"));
    if (field == Field::FrameSize) {
        const QRegularExpressionMatch m = size.match(text);
        return m.hasMatch() && within(m.captured(1), kMinWidth, kMaxWidth)
               && within(m.captured(2), kMinHeight, kMaxHeight);
    }
    const QRegularExpressionMatch m = bitrate.match(text);
    if (!m.hasMatch())
        return false;
    return field == Field::VideoBitrate ? within(m.captured(1), kMinVideoKbps, kMaxVideoKbps)
                                        : within(m.captured(1), kMinAudioKbps, kMaxAudioKbps);
}

QString rangeNote(Field field)
{
    switch (field) {
    case Field::FrameSize:
        return QStringLiteral("From %1x%2 to %3x%4")
            .arg(kMinWidth).arg(kMinHeight).arg(kMaxWidth).arg(kMaxHeight);
    case Field::VideoBitrate:
        return QStringLiteral("From %1 to %2 kbps").arg(kMinVideoKbps).arg(kMaxVideoKbps);
    case Field::AudioBitrate:
        return QStringLiteral("From %1 to %2 kbps").arg(kMinAudioKbps).arg(kMaxAudioKbps);
    }
    return {};
}

}  // namespace TypedSettings

#include "player/previewrules.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cmath>

#include "conversion/encoderoutput.h"
#include "conversion/runprogress.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace previewrules {

namespace {

// Whole seconds of a time in microseconds, truncated; unknown counts as 0.
int64_t wholeSeconds(int64_t us)
{
    return us == AV_NOPTS_VALUE ? 0 : us / 1000000;
}

}  // namespace

QRectF previewBox()
{
    return QRectF(kBoxLeft, kBoxTop, kBoxWidth, kBoxHeight);
}

double uprightPixelAspect(int sampleAspectNum, int sampleAspectDen, int clockwiseTurn)
{
    if (sampleAspectNum <= 0 || sampleAspectDen <= 0)
        return 1.0;
    const double aspect = double(sampleAspectNum) / sampleAspectDen;
    return clockwiseTurn % 180 == 0 ? aspect : 1.0 / aspect;
}

QRectF pictureTarget(const QSize& picture, double pixelAspect)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return QRectF();
    const double w = picture.width() * (pixelAspect > 0 ? pixelAspect : 1.0);
    const double h = picture.height();
    QRectF target = previewBox();
    if (w * kBoxHeight > kBoxWidth * h) {
        const double height = kBoxWidth / w * h;
        target.setTop(kBoxTop + (kBoxHeight - std::trunc(height)) * 0.5);
        target.setHeight(height);
    } else {
        const double width = kBoxHeight / h * w;
        target.setLeft(kBoxLeft + (kBoxWidth - std::trunc(width)) * 0.5);
        target.setWidth(width);
    }
    return target;
}

QString nextSnapshotPath(const QString& folder, const QString& ext)
{
    QString base = folder;
    if (base.contains(QLatin1Char('/')) && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    for (qint64 n = 0;; ++n) {
        const QString candidate = base + QStringLiteral("pic%1").arg(n) + ext;
        if (!QFile::exists(candidate))
            return candidate;
    }
}

QString timeLabelText(bool hasRow, std::optional<int> durationSeconds, double positionSeconds)
{
    if (!hasRow)
        return QStringLiteral("00:00:00 / 00:00:00");
    double shown = durationSeconds ? std::min(positionSeconds, double(*durationSeconds))
                                   : positionSeconds;
    if (std::isnan(shown))
        shown = 0;
    // Clamped, so the cast to int cannot overflow; every negative shows zero.
    const int seconds = int(std::trunc(std::clamp(shown, -1.0, double(INT_MAX))));
    const QString length = durationSeconds ? secondsToTime(*durationSeconds)
                                           : QString::fromLatin1(encoderoutput::kUnknownDuration);
    return secondsToTime(seconds) + QStringLiteral(" / ") + length;
}

double filePosition(double playPosition, int64_t startUs)
{
    const int64_t start = wholeSeconds(startUs);
    return start >= 1 ? playPosition - double(start) : playPosition;
}

int sliderValue(double position, int64_t durationUs)
{
    if (wholeSeconds(durationUs) <= 0 || std::isnan(position))
        return 0;
    // The share of the whole length: whole seconds alone would reach 100, and so
    // stop the preview, up to a second before the file's end.
    const double percent = std::trunc(position / (double(durationUs) / 1000000.0) * 100);
    return int(std::clamp(percent, 0.0, 100.0));
}

bool handleSeeks(int64_t durationUs)
{
    return durationUs != AV_NOPTS_VALUE && durationUs > 0;
}

std::optional<int64_t> seekTarget(int64_t startUs, int64_t durationUs, int value)
{
    if (!handleSeeks(durationUs))
        return std::nullopt;
    const int64_t start = startUs == AV_NOPTS_VALUE ? 0 : startUs;
    return start + int64_t(std::trunc(double(durationUs) * value / 100));
}

}  // namespace previewrules

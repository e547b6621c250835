#include "sizeestimate.h"

#include <cmath>

namespace {

constexpr double kKbitSecondsPerMB = 8192.0;  // 8 bits x 1024
constexpr double kGBThresholdMB = 1000.0;     // shown as GB from here on, divided by 1024
constexpr double kMBPerGB = 1024.0;

double cutToTenths(double value)
{
    return std::trunc(value * 10.0) / 10.0;
}

}  // namespace

SizeEstimate SizeEstimate::compute(const QString& durationSeconds, const QString& videoKbps,
                                   const QString& audioKbps)
{
    const double megabytes = durationSeconds.toDouble() *
                             (videoKbps.toDouble() + audioKbps.toDouble()) / kKbitSecondsPerMB;
    SizeEstimate result;
    result.storedMB = QString::number(megabytes, 'f', 3);
    // The column follows the stored text, not the unrounded value.
    const double tenths = cutToTenths(result.storedMB.toDouble());
    if (tenths < kGBThresholdMB)
        result.columnText = QString::number(tenths, 'g', 6) + QLatin1String("MB");
    else
        result.columnText = QString::number(cutToTenths(tenths / kMBPerGB), 'g', 6) +
                            QLatin1String("GB");
    return result;
}

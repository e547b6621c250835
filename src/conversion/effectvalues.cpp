#include "conversion/effectvalues.h"

namespace EffectValues {

namespace {

constexpr double kBrightnessScale = 255;
constexpr double kPercent = 100;
// Above factor 1 the scale is nine times as wide as below it.
constexpr double kUpperSpan = 9;

double number(const QString& text)
{
    return text.toDouble();  // C locale; 0 when it is no number
}

// printf's %g at precision 6, which the factors and percents have always been written in.
QString text(double value)
{
    return QString::asprintf("%g", value);
}

}  // namespace

QString brightnessToPercent(const QString& brightness)
{
    return text(number(brightness) / kBrightnessScale * kPercent);
}

QString percentToBrightness(const QString& percent)
{
    return text(number(percent) / kPercent * kBrightnessScale);
}

QString tweakFactorToPercent(const QString& factor)
{
    const double f = number(factor);
    return text(f < 1 ? f * kPercent - kPercent : (f - 1) * kPercent / kUpperSpan);
}

QString percentToTweakFactor(const QString& percent)
{
    const double p = number(percent);
    return text(p < 0 ? (p + kPercent) / kPercent : p * kUpperSpan / kPercent + 1);
}

}  // namespace EffectValues

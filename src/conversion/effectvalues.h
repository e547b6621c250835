#pragma once

#include <QString>

// The picture effects between the edit helper's percents (0 unchanged, -100 to 100)
// and the units the script's Tweak call takes: saturation and contrast as factors
// (1 unchanged, 0 to 10), brightness as an offset (0 unchanged, -255 to 255).
// Text in, text out; a text that is no number counts as 0, and nothing is clamped.
namespace EffectValues {

QString brightnessToPercent(const QString& brightness);
QString tweakFactorToPercent(const QString& factor);
QString percentToBrightness(const QString& percent);
QString percentToTweakFactor(const QString& percent);

}  // namespace EffectValues

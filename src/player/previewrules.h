#pragma once

// Rules of the preview controls that need neither a window nor a player: where the
// picture goes in the preview box, the next snapshot's file name, the time label,
// the position poll and the seek target of a slider drag.

#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace previewrules {

// The preview box in main-window coordinates; `MovieWidget` and `widgetTryMovie` sit here.
constexpr int kBoxLeft = 542;
constexpr int kBoxTop = 139;
constexpr int kBoxWidth = 297;
constexpr int kBoxHeight = 237;
QRectF previewBox();

// The width of one pixel over its height once the picture is turned upright by a
// clockwise quarter turn or two: a sideways turn swaps the pixel's sides. An unknown
// or senseless sample aspect ratio counts as square pixels.
double uprightPixelAspect(int sampleAspectNum, int sampleAspectDen, int clockwiseTurn);

// Where a picture of the given size, with pixels pixelAspect times as wide as high, is
// painted: at its display shape, as large as the box allows and centred, so that black
// bars fill the box above and below or at the sides. Empty for a picture without pixels.
QRectF pictureTarget(const QSize& picture, double pixelAspect);

// The first free "<folder><sep>pic<N><ext>" with N = 0, 1, 2, ...; gaps are filled.
// The separator "/" is added only when the folder text already holds one and does
// not end with it, so "shots" gives "shotspic0.bmp".
QString nextSnapshotPath(const QString& folder, const QString& ext);

// "position / duration" as clock texts; the position is truncated toward zero and
// never shows more than the duration, where that is known. An unknown duration (a raw
// camera stream) reads as the list's row reads it, and the position counts on. Without
// a row both read 00:00:00.
QString timeLabelText(bool hasRow, std::optional<int> durationSeconds, double positionSeconds);

// The position the poll shows: the player's clock less the input's start in whole
// seconds (only when the start is at least one second). `startUs` may be unknown.
double filePosition(double playPosition, int64_t startUs);

// The seek slider's value 0..100 for a position; 0 when the duration is unknown or
// shorter than a second.
int sliderValue(double position, int64_t durationUs);

// Whether a drag of the handle can seek: only an input of known length has a place
// for each of the handle's positions.
bool handleSeeks(int64_t durationUs);

// The target of a drag to `value` (0..100): the input's start (0 when unknown) plus
// that share of its duration, in microseconds. None where the handle cannot seek.
std::optional<int64_t> seekTarget(int64_t startUs, int64_t durationUs, int value);

}  // namespace previewrules

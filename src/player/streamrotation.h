#pragma once

// The turn a stream's display matrix asks for, and a picture turned by it. Header-only: the
// edit helper reads its pictures with the same rule.

#include <QImage>
#include <QTransform>

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include "platform/displayrotation.h"

// The clockwise turn, 0, 90, 180 or 270, that shows the stream's picture upright.
inline int streamRotation(const AVStream* stream)
{
    if (!stream)
        return 0;
    size_t size = 0;
    const auto* matrix = reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    return displayrotation::clockwiseDegrees(av_display_rotation_get(matrix));
}

// The picture turned clockwise by a quarter turn or two; the same picture for 0.
inline QImage turnedUpright(const QImage& stored, int clockwise)
{
    return clockwise == 0 ? stored : stored.transformed(QTransform().rotate(clockwise));
}

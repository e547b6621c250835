#pragma once

#include <QFontMetrics>
#include <QString>

namespace testsupport {

// horizontalAdvance up to the last glyph's ink: that glyph's own side bearing and
// trailing blanks are never drawn, so they may fall outside the widget.
inline int drawnTextWidth(const QFontMetrics& metrics, QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (text.isEmpty())
        return 0;
    return metrics.horizontalAdvance(text) - qMax(0, metrics.rightBearing(text.back()));
}

}  // namespace testsupport

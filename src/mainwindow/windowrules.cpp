#include "mainwindow/windowrules.h"

#include <QTextDocument>

#include <cstdlib>

namespace windowrules {

bool dragApplies(const QPoint& press, const QPoint& pointer)
{
    return press.y() <= kBandBottom && std::abs(press.x() - pointer.x()) <= kMaxDragStep &&
           pointer.x() <= kMaxPointerX;
}

void capLogLines(QTextDocument* log)
{
    log->setMaximumBlockCount(kLogMaxLines);
}

}  // namespace windowrules

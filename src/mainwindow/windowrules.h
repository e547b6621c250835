#pragma once

#include <QPoint>

class QTextDocument;

namespace windowrules {

// The frameless window is dragged by its title band; the three tool buttons at the
// band's right end start at x = 796, so moves over them never drag.
constexpr int kBandBottom = 25;
constexpr int kMaxDragStep = 99;
constexpr int kMaxPointerX = 777;

// Whether a move with the pointer at `pointer` (window coordinates) drags the window,
// given the last left press at `press`.
bool dragApplies(const QPoint& press, const QPoint& pointer);

// The hidden log collects every encoder chunk of a session; older lines go first.
constexpr int kLogMaxLines = 3000;
void capLogLines(QTextDocument* log);

}  // namespace windowrules

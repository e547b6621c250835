#pragma once

#include <QWidget>

class QPaintEngine;

// The preview area SDL draws into. It needs an X11 window of its own, and Qt must
// never paint over it: without WA_PaintOnScreen Qt repaints SDL's picture black.
class MovieSurface : public QWidget
{
public:
    explicit MovieSurface(QWidget* parent = nullptr) : QWidget(parent)
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
    }

    QPaintEngine* paintEngine() const override { return nullptr; }
};

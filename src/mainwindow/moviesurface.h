#pragma once

#include <QWidget>

class QPaintEngine;

// The preview area SDL draws into. It needs an X11 window of its own, and Qt must
// never paint over it: without WA_PaintOnScreen Qt repaints SDL's picture black.
//
// On X11 a mapped native child hides the painting of its parent beneath it, and the
// parent paints the video picture into the same box. So whether the preview area is
// shown (the controls' look) is kept apart from whether its X window is mapped: the
// window is mapped only while the area is shown and the current player draws its
// spectrum here, and only a spectrum tick maps it.
class MovieSurface : public QWidget
{
public:
    explicit MovieSurface(QWidget* parent = nullptr) : QWidget(parent)
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setVisible(false);
    }

    QPaintEngine* paintEngine() const override { return nullptr; }

    // The look of the controls: shown from Play until a stop or a row change hides it.
    // Every call unmaps the window; a spectrum tick maps it again.
    void setShown(bool shown)
    {
        m_shown = shown;
        mapForSpectrum(false);
    }
    bool isShown() const { return m_shown; }

    // Called by each spectrum tick with true, and with false when the current player
    // shows pictures. True when this call mapped the window: what it holds then is stale
    // and is to be cleared before drawing.
    bool mapForSpectrum(bool spectrum)
    {
        const bool map = spectrum && m_shown;
        if (map == isMapped())
            return false;
        setVisible(map);
        // Its native siblings in the same box (widgetTryMovie) are stacked above it and
        // would cover the spectrum with the parent's painting.
        if (map)
            raise();
        return map;
    }
    bool isMapped() const { return !isHidden(); }

private:
    bool m_shown = false;
};

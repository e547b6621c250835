#include "dialogs/skinneddialog.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>

void applyDialogSkin(QWidget* dialog, const QString& picturePath)
{
    const QPixmap picture(picturePath);
    QPalette palette;
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(picture));
    dialog->setPalette(palette);
    dialog->resize(picture.size());
    // Transparent pixels are no part of the window; an opaque picture gives an
    // empty mask, which leaves the whole rectangle.
    dialog->setMask(picture.mask());
}

bool DialogDrag::applies(const QPoint& pressPos, const QPoint& pointerPos) const
{
    if (!enabled)
        return false;
    if (pressPos.y() <= kBandBottom)
        return true;
    return xLimit != kNoXLimit && pointerPos.x() > xLimit;
}

SkinnedDialog::SkinnedDialog(QWidget* parent, const QString& skinPicture, DialogDrag drag)
    : QDialog(parent), m_skinPicture(skinPicture), m_drag(drag)
{
}

void SkinnedDialog::finishSkinnedSetup(bool applySkinNow)
{
    setWindowFlags(Qt::FramelessWindowHint);
    if (applySkinNow)
        applyDialogSkin(this, m_skinPicture);
}

void SkinnedDialog::mousePressEvent(QMouseEvent* event)
{
    if (!m_drag.enabled) {
        QDialog::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->position().toPoint();
}

void SkinnedDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_drag.enabled) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    if (m_drag.applies(m_pressPos, event->position().toPoint()))
        move(event->globalPosition().toPoint() - m_pressPos);
}

void SkinnedDialog::paintEvent(QPaintEvent*)
{
    applyDialogSkin(this, m_skinPicture);
}

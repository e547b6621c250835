#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

class QMouseEvent;
class QPaintEvent;

// Size, background brush and window mask from one skin picture.
void applyDialogSkin(QWidget* dialog, const QString& picturePath);

// How a frameless dialog may be dragged: by a press in its top band, and for some
// dialogs also while the pointer is right of a limit.
struct DialogDrag
{
    static constexpr int kBandBottom = 25;
    static constexpr int kNoXLimit = -1;

    bool enabled = true;
    int xLimit = kNoXLimit;

    bool applies(const QPoint& pressPos, const QPoint& pointerPos) const;
};

// Base of every dialog: frameless, skinned on every paint, dragged by its title band.
class SkinnedDialog : public QDialog
{
    Q_OBJECT

public:
    SkinnedDialog(QWidget* parent, const QString& skinPicture, DialogDrag drag = {});

    QPoint pressPosition() const { return m_pressPos; }
    QString skinPicture() const { return m_skinPicture; }

protected:
    // Called last by each constructor, once the form exists.
    void finishSkinnedSetup(bool applySkinNow = true);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_skinPicture;
    DialogDrag m_drag;
    QPoint m_pressPos;
};

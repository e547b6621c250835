#pragma once

#include <QObject>

#include "profiles/typedsettings.h"

class QComboBox;
class QLabel;

// Stands by an editable size or bitrate combo and owns every way a typed value is
// taken: Return or Enter, leaving the field (Tab, a click elsewhere) and the window's
// OK. The combo's own completion and insertion are switched off, so a text is read
// exactly as typed; a value the field does not allow keeps the combo's current item
// and shows a short note beside the field.
class TypedSettingGuard : public QObject
{
    Q_OBJECT

public:
    // codecCombo: the video codec combo whose choice bounds a frame size; may be null.
    TypedSettingGuard(QComboBox* combo, TypedSettings::Field field,
                      const QComboBox* codecCombo = nullptr);

    // Takes the field's text as the user's choice: an item's text selects that item;
    // a typed value the field allows selects its item, added at the end where the list
    // has none, and the combo's activation signals fire as for a picked item. Anything
    // else is refused: false, the current item's text comes back and the note shows.
    bool commit();
    // For a window's OK: commit, and false also when the field refused a value since
    // the last call and nothing was typed since, so that the click that took the focus
    // from a refused value does not close the window over its note, or when the size
    // in the field does not suit the codec chosen since (the note then says why).
    bool confirm();
    const QLabel* note() const { return m_note; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString codec() const;
    void refuse();
    void showNote();

    QComboBox* m_combo;
    TypedSettings::Field m_field;
    const QComboBox* m_codec;
    QLabel* m_note;  // owned by the combo's window
    bool m_refusedUnanswered = false;
};

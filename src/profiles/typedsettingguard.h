#pragma once

#include <QObject>

#include "profiles/typedsettings.h"

class QComboBox;
class QLabel;

// Stands by an editable size or bitrate combo: Enter on a typed value the field does
// not allow keeps the combo's current item and shows a short note beside the field.
class TypedSettingGuard : public QObject
{
    Q_OBJECT

public:
    TypedSettingGuard(QComboBox* combo, TypedSettings::Field field);

    // True when the combo's text may be taken: one of its items, or a typed value in
    // range. Otherwise the current item's text comes back and the note shows.
    bool check();
    const QLabel* note() const { return m_note; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNote();

    QComboBox* m_combo;
    TypedSettings::Field m_field;
    QLabel* m_note;  // owned by the combo's window
};

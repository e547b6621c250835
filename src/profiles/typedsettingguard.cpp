#include "profiles/typedsettingguard.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int kNoteGap = 4;

}  // namespace

TypedSettingGuard::TypedSettingGuard(QComboBox* combo, TypedSettings::Field field,
                                     const QComboBox* codecCombo)
    : QObject(combo), m_combo(combo), m_field(field), m_codec(codecCombo),
      m_note(new QLabel(combo->window()))
{
    m_note->setObjectName(combo->objectName() + QLatin1String("Note"));
    m_note->setText(TypedSettings::rangeNote(field));
    // Drawn over whatever lies beside the field, like a tool tip that stays.
    m_note->setFrameShape(QFrame::Box);
    m_note->setAutoFillBackground(true);
    m_note->setBackgroundRole(QPalette::ToolTipBase);
    m_note->setForegroundRole(QPalette::ToolTipText);
    m_note->setMargin(2);
    m_note->hide();
    // Completion would turn "1" into the first item starting with it, and the combo's
    // own insertion would take any text on Return: this guard decides instead.
    combo->setCompleter(nullptr);
    combo->setValidator(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo keeps the focus and hands key events to its line edit
    // directly, past any filter on the line edit: the keys are watched on the combo.
    combo->installEventFilter(this);
    if (QLineEdit* edit = combo->lineEdit()) {
        edit->installEventFilter(this);
        // Only the user's own typing answers a refusal, not a text put back.
        connect(edit, &QLineEdit::textEdited, this, [this] { m_refusedUnanswered = false; });
    }
    // Any new text or choice in the field answers the note.
    connect(combo, &QComboBox::editTextChanged, m_note, &QWidget::hide);
}

bool TypedSettingGuard::commit()
{
    const QLineEdit* edit = m_combo->lineEdit();
    if (!edit || !m_combo->isEnabled())
        return true;
    const QString text = edit->text();
    const QString current = m_combo->itemText(m_combo->currentIndex());
    if (text == current || text.isEmpty()) {
        // Nothing new typed; an emptied field shows its value again.
        m_combo->setEditText(current);
        return true;
    }
    int index = m_combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0) {
        if (!TypedSettings::accepts(m_field, text, codec())) {
            refuse();
            return false;
        }
        m_combo->addItem(text);
        index = m_combo->count() - 1;
    }
    m_note->hide();
    m_refusedUnanswered = false;
    m_combo->setCurrentIndex(index);
    emit m_combo->activated(index);
    emit m_combo->textActivated(m_combo->itemText(index));
    return true;
}

bool TypedSettingGuard::confirm()
{
    const bool unanswered = m_refusedUnanswered;
    bool taken = commit();
    m_refusedUnanswered = false;
    // A size taken earlier may not suit a codec chosen since. Texts that are no size
    // at all ("Auto") are the list's own and stand for the source.
    const QString text = m_combo->currentText();
    if (taken && m_codec && TypedSettings::accepts(m_field, text)
        && !TypedSettings::accepts(m_field, text, codec())) {
        showNote();
        taken = false;
    }
    return taken && !unanswered;
}

QString TypedSettingGuard::codec() const
{
    return m_codec ? m_codec->currentText() : QString();
}

void TypedSettingGuard::refuse()
{
    m_combo->setEditText(m_combo->itemText(m_combo->currentIndex()));
    m_refusedUnanswered = true;
    showNote();
}

void TypedSettingGuard::showNote()
{
    QWidget* host = m_note->parentWidget();
    m_note->setText(TypedSettings::rangeNote(m_field, codec()));
    m_note->adjustSize();
    QPoint at = m_combo->mapTo(host, QPoint(m_combo->width() + kNoteGap, 0));
    // Kept inside the window; where the right side is too narrow it covers the field's end.
    at.setX(qMax(0, qMin(at.x(), host->width() - m_note->width())));
    at.setY(at.y() + (m_combo->height() - m_note->height()) / 2);
    m_note->move(at);
    m_note->raise();
    m_note->show();
}

bool TypedSettingGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_combo && watched != m_combo->lineEdit())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Hide:
        if (watched == m_combo)
            m_note->hide();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commit();
            return true;  // the value is taken or refused here; no window button fires
        }
        break;
    }
    case QEvent::FocusOut: {
        // Leaving the field takes its value, except for its own list opening and for
        // the window losing the focus (a closing dialog must not take a cancelled text).
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == m_combo && reason != Qt::PopupFocusReason
            && reason != Qt::ActiveWindowFocusReason)
            commit();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

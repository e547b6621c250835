#include "profiles/typedsettingguard.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int kNoteGap = 4;

}  // namespace

TypedSettingGuard::TypedSettingGuard(QComboBox* combo, TypedSettings::Field field)
    : QObject(combo), m_combo(combo), m_field(field), m_note(new QLabel(combo->window()))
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
    combo->installEventFilter(this);
    if (QLineEdit* edit = combo->lineEdit())
        edit->installEventFilter(this);
    // Any new text or choice in the field answers the note.
    connect(combo, &QComboBox::editTextChanged, m_note, &QWidget::hide);
}

bool TypedSettingGuard::check()
{
    const QString text = m_combo->currentText();
    if (m_combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0
        || TypedSettings::accepts(m_field, text)) {
        m_note->hide();
        return true;
    }
    m_combo->setEditText(m_combo->itemText(m_combo->currentIndex()));
    showNote();
    return false;
}

void TypedSettingGuard::showNote()
{
    QWidget* host = m_note->parentWidget();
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
    if (watched == m_combo && event->type() == QEvent::Hide) {
        m_note->hide();
    } else if (watched == m_combo->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !check())
            return true;  // refused: the combo takes nothing and the dialog stays
    }
    return QObject::eventFilter(watched, event);
}

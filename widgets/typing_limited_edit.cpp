/*
 * A line edit that checks each printable keystroke without Control, Alt or Meta, and each
 * committed input-method string, against a character limit before the base class inserts it. The
 * selected text is counted as replaced by what is typed.
 */
#include "widgets/typing_limited_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace lumbrix {

TypingLimitedEdit::TypingLimitedEdit(QWidget *parent)
    : QLineEdit(parent)
{ }

bool TypingLimitedEdit::fits(const QString &typed) const
{
    // For example, with a limit of 10, a text of 10 characters and 3 of them selected, typing one
    // character gives 10 − 3 + 1 = 8, which is accepted.
    return m_limit < 0 || text().size() - selectedText().size() + typed.size() <= m_limit;
}

void TypingLimitedEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool typing = !typed.isEmpty() && typed.front().isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing && !isReadOnly() && !fits(typed)) {
        event->accept(); // refused, as a full box refuses a key
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TypingLimitedEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty() && !fits(event->commitString())) {
        // A refused commit is passed on as an event holding only the preedit text and attributes,
        // so the composition still updates but nothing is inserted.
        QInputMethodEvent refused(event->preeditString(), event->attributes());
        QLineEdit::inputMethodEvent(&refused);
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

} // namespace lumbrix

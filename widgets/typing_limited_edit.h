#pragma once

#include <QLineEdit>

namespace lumbrix {

/// A one-line text box that refuses keystrokes which would make its text longer than a limit,
/// while the program may still write longer text into it: setMaxLength would cut that too.
/// Pasting is not limited.
class TypingLimitedEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TypingLimitedEdit(QWidget *parent = nullptr);

    /// The most characters typing may leave in the box; -1 for no limit.
    void setTypingLimit(int characters) { m_limit = characters; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    /// Whether typing `typed` over the selection stays within the limit.
    bool fits(const QString &typed) const;

    int m_limit = -1;
};

} // namespace lumbrix

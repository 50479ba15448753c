/*
 * Gives the information windows their shared behaviour: a size fixed in twips at construction, a
 * position measured from the chosen screen, Esc swallowed, and Enter in chosen text boxes sent to
 * a default button. setDefaultButton stores the button and the boxes and installs this dialog as
 * an event filter on each box, so eventFilter sees their key presses before they do. The free
 * functions build the fonts, boxes, labels and pictures those windows share.
 */
#include "info_windows/info_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace lumbrix {

InfoDialog::InfoDialog(QWidget *parent, Qt::WindowFlags flags, int clientWidth, int clientHeight)
    : QDialog(parent, flags)
{
    // Converting a rect at the origin yields just the client size in pixels. setFixedSize makes
    // the minimum and maximum equal, so the user cannot resize the window.
    setFixedSize(toPixels(TwipRect {0, 0, clientWidth, clientHeight}).size());
    setSizeGripEnabled(false);
}

QScreen *InfoDialog::targetScreen() const
{
    // The parent's screen comes first, then the window's own screen, then the primary screen. The
    // result can still be null, and both callers check for that.
    if (parentWidget() && parentWidget()->screen())
        return parentWidget()->screen();
    return screen() ? screen() : QGuiApplication::primaryScreen();
}

void InfoDialog::placeOnScreen(int left, int top)
{
    QPoint origin;
    if (QScreen *s = targetScreen())
        origin = s->geometry().topLeft();
    // With no screen, the origin stays at (0, 0), so the twip offset counts from the desktop's
    // corner.
    move(origin + QPoint(toPixels(left), toPixels(top)));
}

void InfoDialog::centreOnScreen()
{
    if (QScreen *s = targetScreen())
        move(s->geometry().center() - QPoint(width() / 2, height() / 2));
}

void InfoDialog::setDefaultButton(QPushButton *button, const QList<QPlainTextEdit *> &boxes)
{
    m_defaultButton = button;
    button->setDefault(true);
    m_enterBoxes = boxes;
    for (QPlainTextEdit *box : boxes)
        box->installEventFilter(this);
}

void InfoDialog::keyPressEvent(QKeyEvent *event)
{
    // No cancel button: Esc must not close the window (the close box still does).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool InfoDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Until setDefaultButton has run there is no button, so every event goes straight on to
    // QDialog.
    if (event->type() == QEvent::KeyPress && m_defaultButton) {
        auto *box = qobject_cast<QPlainTextEdit *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        if (box && m_enterBoxes.contains(box) && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // A multi-line box would take Enter for a new line; here Enter belongs to the default
            // button, and Ctrl+Enter is how the user breaks a line.
            if (key->modifiers() & Qt::ControlModifier)
                box->textCursor().insertBlock();
            else
                m_defaultButton->click();
            // Returning true consumes the key, so the box never handles Enter itself.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QFont boldInterfaceFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    return font;
}

void setUpTextBox(QPlainTextEdit *box, const QColor &background, const QFont &font)
{
    box->setReadOnly(false);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    box->setFont(font);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, background);
    box->setPalette(palette);
}

QLabel *makeLabel(QWidget *window, const char *name, bool wrap)
{
    auto *label = makeControl<QLabel>(window, name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(wrap);
    return label;
}

QLabel *makePicture(QWidget *window, const char *name, const char *resourcePath)
{
    auto *picture = makeLabel(window, name, false);
    picture->setPixmap(QPixmap(QString::fromLatin1(resourcePath)));
    return picture;
}

} // namespace lumbrix

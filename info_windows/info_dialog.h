#pragma once

#include "core/twip_layout.h"

#include <QDialog>
#include <QFont>
#include <QList>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScreen;

namespace lumbrix {

/// The picture shared by the Help and About windows (33 x 33, one transparent colour).
inline constexpr char InfoPicturePath[] = ":/resources/info/info_picture.gif";
/// The 16 x 16 icon of the Help and About windows.
inline constexpr char InfoIconPath[] = ":/resources/info/info_icon.png";

/// What the three information windows have in common: a fixed client size, a place chosen by the
/// program, Esc that does nothing (none of them has a cancel button), and multi-line boxes in
/// which Enter presses the window's default button while Ctrl+Enter breaks the line.
class InfoDialog : public QDialog
{
    Q_OBJECT

protected:
    /// A window of `clientWidth` x `clientHeight` twips that the user cannot resize.
    InfoDialog(QWidget *parent, Qt::WindowFlags flags, int clientWidth, int clientHeight);

    /// Puts the window's outer top-left corner at (`left`, `top`) twips from the screen's corner.
    void placeOnScreen(int left, int top);
    /// Puts the window in the middle of its screen.
    void centreOnScreen();
    /// Makes `button` the default button and lets Enter inside `boxes` press it.
    void setDefaultButton(QPushButton *button, const QList<QPlainTextEdit *> &boxes);

    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScreen *targetScreen() const;

    QPushButton *m_defaultButton = nullptr;
    QList<QPlainTextEdit *> m_enterBoxes;
};

/// The application's font in bold: the bold face of the interface font.
QFont boldInterfaceFont();

/// Sets up `box` the way the information windows show a text file: editable, wrapping at the box's
/// width, a vertical scroll bar and no horizontal one, Tab moving the focus on, on `background`.
void setUpTextBox(QPlainTextEdit *box, const QColor &background, const QFont &font);

/// A plain-text label on `window` (file names and captions never turn into rich text), aligned top-left like
/// the captions it shows, wrapping at word boundaries when `wrap` is set.
QLabel *makeLabel(QWidget *window, const char *name, bool wrap);

/// A label on `window` showing the picture at `resourcePath` at its own size from the top-left corner.
QLabel *makePicture(QWidget *window, const char *name, const char *resourcePath);

} // namespace lumbrix

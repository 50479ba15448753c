/*
 * A push button that draws its caption itself, splitting it into lines. The style draws the frame,
 * face and focus with the text removed. The caption, broken at each run of spaces between words,
 * is then drawn centred in the style's contents rectangle, with mnemonics shown. A mnemonic marker
 * such as "&" stays in the text and is drawn as an underline.
 */
#include "widgets/wrapping_button.h"

#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace lumbrix {

WrappingButton::WrappingButton(QWidget *parent)
    : QPushButton(parent)
{ }

QStringList WrappingButton::captionLines() const
{
    // Breaks at each run of blanks between two words.
    static const QRegularExpression between(QStringLiteral("(?<=\\S) +(?=\\S)"));
    // For example, "Open  this folder" gives three lines. Blanks at the start or the end have no
    // word on one side, so they stay.
    return text().split(between);
}

QRect WrappingButton::captionRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

void WrappingButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option); // the frame, the face and the focus
    painter.drawItemText(captionRect(),
        Qt::AlignCenter | Qt::TextShowMnemonic,
        palette(),
        isEnabled(),
        captionLines().join(QLatin1Char('\n')),
        QPalette::ButtonText);
}

} // namespace lumbrix

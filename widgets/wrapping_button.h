#pragma once

#include <QPushButton>

namespace lumbrix {

/// A narrow push button whose caption wraps at its inner blanks: each word on a line of its
/// own, centred ("Slow" above "Down"), whatever the font's width, so the caption never runs
/// out at the sides. Blanks before the first word stay with it. text() stays the caption as
/// given, blanks and all.
class WrappingButton : public QPushButton
{
    Q_OBJECT
public:
    explicit WrappingButton(QWidget *parent = nullptr);

    /// The caption's lines, top to bottom.
    QStringList captionLines() const;
    /// Where the caption goes, inside the button's frame.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace lumbrix

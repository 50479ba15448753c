#pragma once

#include <QString>
#include <QStringView>

namespace lumbrix {

/// The number a text begins with: an optional sign, digits and at most one "." as decimal
/// point, blanks anywhere among them skipped. A text that does not begin with a number (empty,
/// a letter, a lone sign or point) reads as 0.
double leadingNumber(QStringView text);

/// `value` in its shortest decimal form at 15 significant digits, with "." as decimal point and
/// never in exponent form: 60, 7, 0, 0.5, -5, and 3.1 for 0.1 + 4 - 1.
QString shortestDecimal(double value);

/// `value` rounded to the nearest 32-bit whole number, a half going to the even neighbour
/// (0.5 gives 0, 1.5 and 2.5 give 2); beyond the range it stops at the end of the range.
int roundHalfEven(double value);

/// The delay text written back after an edit: at most 60 seconds.
inline constexpr double MaxSlideDelay = 60.0;

/// Milliseconds a slide stays on screen for a delay of `seconds`.
int slideIntervalMs(double seconds);
/// Milliseconds between two of the countdown's 50 steps for a delay of `seconds`.
int countdownIntervalMs(double seconds);

/// The index a random slide shows for a draw `r` in [0, 1): the whole part of `count` x r,
/// always inside 0 to `count` - 1 (0 when there is nothing to pick from).
int randomPick(int count, float r);

/// Status panel 4 of the slideshow: "Delay = 10 sec.".
QString delayPanelText(double seconds);

} // namespace lumbrix

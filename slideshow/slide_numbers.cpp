#include "slideshow/slide_numbers.h"

#include <QLocale>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace lumbrix {

double leadingNumber(QStringView text)
{
    QString number;
    bool digits = false;
    bool point = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && number.isEmpty())
            number += c;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            number += c, digits = true;
        else if (c == QLatin1Char('.') && !point)
            number += c, point = true;
        else
            break;
    }
    if (!digits)
        return 0.0;
    // Written out in full (".5" as "0.5", "7." as "7.0") for the C locale's reader, which
    // does not depend on the user's decimal separator.
    const qsizetype start = number.front().isDigit() || number.front() == QLatin1Char('.') ? 0 : 1;
    if (number.at(start) == QLatin1Char('.'))
        number.insert(start, QLatin1Char('0'));
    if (number.endsWith(QLatin1Char('.')))
        number += QLatin1Char('0');
    const double value = QLocale::c().toDouble(number);
    // Hundreds of digits overflow: the largest number there is will do.
    return std::isinf(value) ? std::copysign(DBL_MAX, value) : value;
}

QString shortestDecimal(double value)
{
    // Rounded to the 15 digits a double holds for certain first, so that the binary error of a
    // sum such as 0.1 + 4 - 1 (3.0999999999999996) does not show; the shortest form that reads
    // back as that rounded value is then written out in full, without an exponent.
    const double rounded = QString::number(value, 'g', 15).toDouble();
    if (rounded == 0.0)
        return QStringLiteral("0"); // -0 reads as 0
    return QString::number(rounded, 'f', QLocale::FloatingPointShortest);
}

int roundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(value); // the default rounding mode: a half to even
    return static_cast<int>(std::clamp(rounded, double(INT_MIN), double(INT_MAX)));
}

int slideIntervalMs(double seconds)
{
    return roundHalfEven(1000 * seconds);
}

int countdownIntervalMs(double seconds)
{
    return roundHalfEven(1000 * seconds / 50);
}

int randomPick(int count, float r)
{
    if (count <= 0)
        return 0;
    // The product of a float and an int is exact in double precision, so its whole part is
    // exactly that of count x r.
    const int index = static_cast<int>(std::floor(double(count) * double(r)));
    return std::clamp(index, 0, count - 1);
}

QString delayPanelText(double seconds)
{
    return QStringLiteral("Delay = ") + shortestDecimal(seconds) + QStringLiteral(" sec.");
}

} // namespace lumbrix

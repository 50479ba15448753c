/*
 * Escapes the text as HTML inside a paragraph that keeps whitespace unwrapped.
 */
#include "widgets/plain_tool_tip.h"

namespace lumbrix {

QString plainToolTip(const QString &text)
{
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

} // namespace lumbrix

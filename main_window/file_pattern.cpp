/*
 * Joins the patterns of the ticked format boxes with semicolons, and maps an empty result to
 * "none" for the file list.
 */
#include "main_window/file_pattern.h"

#include "main_window/main_layout.h"

namespace lumbrix {

QString BuildFilePattern(std::span<const bool> ticked)
{
    QString pattern;
    const auto boxes = formatBoxes();
    // Stops at the shorter list, so surplus entries on either side are ignored.
    for (std::size_t i = 0; i < boxes.size() && i < ticked.size(); ++i) {
        if (!ticked[i])
            continue;
        if (!pattern.isEmpty())
            pattern += QLatin1Char(';');
        pattern += QLatin1String(boxes[i].pattern);
    }
    return pattern;
}

QString listPatternFor(const QString &filePattern)
{
    return filePattern.isEmpty() ? QStringLiteral("none") : filePattern;
}

} // namespace lumbrix

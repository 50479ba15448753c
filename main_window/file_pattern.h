#pragma once

#include <QString>

#include <span>

namespace lumbrix {

/// The file pattern for the ticked formats: their pieces in list order, joined by single
/// semicolons. `ticked[i]` tells whether format box i is ticked. Empty when none is.
QString BuildFilePattern(std::span<const bool> ticked);

/// What the file list filters by: the pattern, or "none" (which matches no picture) when empty.
QString listPatternFor(const QString &filePattern);

} // namespace lumbrix

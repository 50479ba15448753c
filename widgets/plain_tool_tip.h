#pragma once

#include <QString>

namespace lumbrix {

/// `text` as a tooltip shows it exactly: never read as markup (a file name may hold "<b>"), its
/// blanks kept, on one line.
QString plainToolTip(const QString &text);

} // namespace lumbrix

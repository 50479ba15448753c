#pragma once

#include "platform/result.h"

#include <QStringList>

#include <vector>

namespace lumbrix {

/// ";"-separated wildcard patterns ("*.bmp;*.jpg"), matched ignoring letter case:
/// "*" stands for any run of characters, "?" for exactly one.
class FilePatterns
{
public:
    explicit FilePatterns(const QString &patterns);
    bool matches(QStringView name) const;

private:
    std::vector<QString> m_patterns; // case-folded
};

/// Natural, case-insensitive order: "img2" before "img10", "a" beside "A". Names that compare
/// equal that way are ordered by their exact text, so the order is total and stable.
bool naturalLess(const QString &a, const QString &b);

/// Names of the regular, non-hidden files in `folder` that match `patterns`, in natural order.
/// Reads the folder once without looking at each file, except where the system cannot tell a
/// file's type from the listing itself.
Result<QStringList> listMatchingFiles(const QString &folder, const QString &patterns);

/// Names of the visible subfolders of `folder`, in natural order; the reason when it does not
/// exist, is no folder or cannot be opened.
Result<QStringList> listSubfolders(const QString &folder);

} // namespace lumbrix

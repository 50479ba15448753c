#pragma once

// What the fuzz target and the replay test do with one input: measure it, then render it at
// a few sizes and crops the way the display does, and check what the picture service promises.

#include "platform/picture_service.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace lumbrix::fuzz {

/// The natural size in pixels of a picture measured `hiMetric` (2540 / 96 units a pixel); 16
/// x 16 for one that could not be measured.
inline QSize naturalPixels(const Result<QSize> &hiMetric)
{
    if (!hiMetric)
        return QSize(16, 16);
    return QSize(std::max(1, int(std::lround(hiMetric->width() * 96.0 / 2540.0))),
        std::max(1, int(std::lround(hiMetric->height() * 96.0 / 2540.0))));
}

/// The sizes pictures are drawn at: shrunk to fit 64 x 64, and grown three times (from at most
/// 4096 pixels a side).
inline QSize shrunkToFit(QSize natural)
{
    const double fit = std::min({1.0, 64.0 / natural.width(), 64.0 / natural.height()});
    return QSize(std::max(1, int(natural.width() * fit)), std::max(1, int(natural.height() * fit)));
}
inline QSize grownThrice(QSize natural)
{
    return QSize(std::min(natural.width(), 4096) * 3, std::min(natural.height(), 4096) * 3);
}

/// Measures and renders the picture at `path`; returns what broke a promise of the picture
/// service, or an empty text. A crash, a sanitizer report or a hang is the caller's to see.
inline QString exercisePicture(const QString &path)
{
    const auto measured = measurePicture(path);
    if (measured && (measured->width() <= 0 || measured->height() <= 0))
        return QStringLiteral("measured a size that is not positive");
    if (!measured && measured.error().isEmpty())
        return QStringLiteral("measuring failed without a reason");
    const QSize natural = naturalPixels(measured);

    // Shrunk to fit 64 x 64, the natural size (only its top-left part shown), grown three
    // times and cut from a negative origin, and a single pixel.
    const QSize shrunk = shrunkToFit(natural);
    const QSize grown = grownThrice(natural);
    const struct {
        QSize drawSize;
        QRect visible;
    } renders[] = {
        {shrunk, QRect(QPoint(0, 0), shrunk)},
        {natural, QRect(0, 0, 200, 150)},
        {grown, QRect(-7, -5, 90, 70)},
        {QSize(1, 1), QRect(0, 0, 1, 1)},
    };
    for (const auto &r : renders) {
        const auto image = renderPicture(path, r.drawSize, r.visible);
        if (!image) {
            if (image.error().isEmpty())
                return QStringLiteral("rendering failed without a reason");
            if (measured)
                continue; // a damaged picture may still measure
            if (image.error() != measured.error())
                return QStringLiteral("rendering and measuring failed for different reasons");
            continue;
        }
        if (!measured)
            return QStringLiteral("rendered a picture that could not be measured");
        const QRect part = r.visible & QRect(QPoint(0, 0), r.drawSize);
        if (image->size() != part.size())
            return QStringLiteral("rendered %1 x %2 pixels for a part of %3 x %4")
                .arg(image->width())
                .arg(image->height())
                .arg(part.width())
                .arg(part.height());
    }
    return {};
}

} // namespace lumbrix::fuzz

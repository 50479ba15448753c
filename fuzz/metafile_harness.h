#pragma once

// What the metafile fuzz target and its replay test do with one input: read it as the picture
// service does, play it at a few sizes and crops the way the display does, and check what the
// parser and the player promise.

#include "platform/metafile/metafile.h"
#include "platform/metafile/metafile_player.h"
#include "platform/picture/decoding.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace lumbrix::fuzz {

/// Parses and plays the metafile `bytes`; returns what broke a promise, or an empty text. A
/// crash, a sanitizer report or a hang is the caller's to see.
inline QString exerciseMetafile(const QByteArray &bytes)
{
    using namespace lumbrix::metafile;
    const auto parsed = parseMetafile(bytes);
    if (!parsed)
        return parsed.error().isEmpty() ? QStringLiteral("refused without a reason") : QString();
    const QSize hiMetric = parsed->hiMetric;
    if (!checkHiMetricSize(hiMetric.width(), hiMetric.height()))
        return QStringLiteral("measured %1 x %2 HiMetric").arg(hiMetric.width()).arg(hiMetric.height());
    for (const Record &record : parsed->records()) {
        if (record.offset < 0 || record.size <= 0 || record.offset > parsed->data.size() - record.size)
            return QStringLiteral("a record of %1 bytes at %2 lies outside the file")
                .arg(record.size)
                .arg(record.offset);
    }

    // As the display draws it: shrunk to fit 64 x 64, at the natural size (only its top-left
    // part shown), grown three times and cut from a negative origin, and a single pixel.
    const QSize natural(std::max(1, int(std::lround(hiMetric.width() * 96.0 / 2540.0))),
        std::max(1, int(std::lround(hiMetric.height() * 96.0 / 2540.0))));
    const double fit = std::min({1.0, 64.0 / natural.width(), 64.0 / natural.height()});
    const QSize shrunk(std::max(1, int(natural.width() * fit)), std::max(1, int(natural.height() * fit)));
    const QSize grown(std::min(natural.width(), 4096) * 3, std::min(natural.height(), 4096) * 3);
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
        const auto image = renderMetafile(*parsed, r.drawSize, r.visible);
        if (!image)
            return QStringLiteral("playing failed: %1").arg(image.error());
        const QRect part = r.visible & QRect(QPoint(0, 0), r.drawSize);
        if (image->size() != part.size())
            return QStringLiteral("played %1 x %2 pixels for a part of %3 x %4")
                .arg(image->width())
                .arg(image->height())
                .arg(part.width())
                .arg(part.height());
    }
    return {};
}

} // namespace lumbrix::fuzz

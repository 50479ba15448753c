#pragma once

// What the picture benchmark's parts share: CPU timing and where the main window draws a
// picture.

#include "display/fit_picture.h"
#include "platform/picture_service.h"

#include <QFile>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <vector>

#include "bench/measure.h"

namespace lumbrix {

using bench::cpuSeconds;
using bench::median;

/// Median CPU milliseconds of `runs` calls of `work`, after one call that is not counted.
inline double medianCpuMs(int runs, const std::function<void()> &work)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = cpuSeconds();
        work();
        times.push_back((cpuSeconds() - start) * 1000.0);
    }
    return median(times);
}

/// Where a picture of natural size `himetric` is drawn in the main picture area: the drawn
/// size and the visible part in device pixels, as the display computes them.
struct Placement {
    QSize drawSize;
    QRect visible;
};

inline Placement mainAreaPlacement(QSize himetric)
{
    constexpr int twipsPerPixel = 15;
    const Fit fit = FitPicture(himetric.width(), himetric.height(), 0, true);
    const auto edge = [](double twips) {
        return int(std::lround(twips / twipsPerPixel));
    };
    const QPoint topLeft(edge(fit.x), edge(fit.y));
    const QSize drawSize(edge(fit.x + fit.width) - topLeft.x(), edge(fit.y + fit.height) - topLeft.y());
    const QSize area(edge(MainAreaWidth), edge(MainAreaHeight));
    return {drawSize, QRect(-topLeft, area)};
}

/// One display through the picture service as the main window does it: measure, fit into the
/// main area, render.
inline bool displayOurs(const QString &path, QImage *out = nullptr)
{
    const auto size = measurePicture(path);
    if (!size)
        return false;
    const Placement place = mainAreaPlacement(*size);
    const auto image = renderPicture(path, place.drawSize, place.visible);
    if (out && image)
        *out = *image;
    return image.ok();
}

/// A field of a /proc status file in KiB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline qint64 statusKiB(const QString &statusFile, const char *field)
{
    QFile status(statusFile);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

/// Sharpness of JPEG reductions against the exact area average of the full-size decode, for
/// each least final reduction tried, and the display time of each (bench/quality_bench.cpp).
int benchSharpness(const QStringList &jpegs, int runs);
/// What converting embedded colour profiles costs: making the transform, converting pixels,
/// and one display of the photos with and without a profile (bench/quality_bench.cpp).
int benchColor(const QStringList &jpegs, int runs);
/// One display of each crafted metafile, written into `folder`, in a child process stopped past
/// `limitSeconds` or `capMiB` resident (bench/metafile_bench.cpp).
int benchCraftedMetafiles(
    const QString &self, const QString &folder, double limitSeconds, qint64 capMiB, const QString &match = QString());
/// In the child: one display of `path` after one of `tiny`; prints idle and peak KiB, wall
/// and CPU ms, whether it was shown.
int craftedDisplayChild(const QString &path, const QString &tiny);

} // namespace lumbrix

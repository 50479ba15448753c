// Sharpness of JPEG reductions and the cost of colour profiles, each measured against the
// way it was done before in the same run.

#include "platform/picture/color_profile.h"
#include "platform/picture/jpeg_decoder.h"
#include "platform/picture/orientation.h"
#include "platform/picture_service.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdio>

#include "bench/bench_support.h"
#include "tests/platform/picture/profile_fixtures.h"

namespace lumbrix {

namespace {

/// The least final reductions tried; 1 lets the decoder stop at any eighth that covers the
/// drawn size, as it did before.
constexpr double reductionsTried[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5};

/// Renders the JPEG at `path` as the display does at `drawSize` (upright), with the given
/// least final reduction, and its colour profile or without.
Result<QImage> renderWith(const QString &path, QSize drawSize, QRect visible, double minReduction, bool profile)
{
    // The file stays open through renderJpeg, so the header read by readJpegInfo and the pixel
    // decode both use this one QFile.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QImage>::failure(reason::cannotRead());
    auto info = readJpegInfo(file);
    if (!info)
        return Result<QImage>::failure(info.error());
    // A render without the colour profile is asked for by clearing the profile in the header info
    // just read; the file on disk is not changed.
    if (!profile)
        info.value().profile.clear();
    // The visible part is first clipped to the drawn rectangle in upright coordinates, then the
    // size and the rectangle are both mapped to the stored orientation `o`, because renderJpeg
    // works on the picture as stored.
    const int o = info->orientation;
    const QRect part = visible & QRect(QPoint(0, 0), drawSize);
    return renderJpeg(file, *info, storedSize(drawSize, o), storedRect(part, drawSize, o), minReduction);
}

/// One display in the main area: measure, fit, render.
bool displayWith(const QString &path, double minReduction, bool profile)
{
    // A failed measurement counts as a failed display. Otherwise the placement picks the drawn
    // size and visible part that renderWith uses, as the display does.
    const auto size = measurePicture(path);
    if (!size)
        return false;
    const Placement place = mainAreaPlacement(*size);
    return renderWith(path, place.drawSize, place.visible, minReduction, profile).ok();
}

/// Each drawn pixel the exact average of the source area it covers, in double precision:
/// red, green and blue of each pixel in turn, row by row.
std::vector<double> exactAverage(const QImage &source, QSize drawSize)
{
    // The two passes are separable. Each source row is first reduced across to `dw` columns, then
    // those rows are mixed down to `dh` rows. The source is read as QRgb, so it must be 32 bits
    // per pixel; callers convert to Format_RGB32.
    const int sw = source.width();
    const int sh = source.height();
    const int dw = drawSize.width();
    const int dh = drawSize.height();
    // Weights of source pixel i in output pixel o along one side.
    struct Span {
        int first = 0;
        std::vector<double> weights;
    };
    // Output pixel o covers source interval [o*scale, (o+1)*scale). Each source pixel i gets its
    // overlap with that interval divided by scale, so the weights of a span sum to 1. Example:
    // from 5 to 2 gives scale 2.5. o=0 gets 0.4, 0.4, 0.2 from pixels 0 to 2, and o=1 starts at 2
    // with 0.2, 0.4, 0.4.
    const auto spans = [](int from, int to) {
        std::vector<Span> result(static_cast<size_t>(to));
        const double scale = double(from) / to;
        for (int o = 0; o < to; ++o) {
            const double a = o * scale;
            const double b = (o + 1) * scale;
            Span &span = result[size_t(o)];
            span.first = int(a);
            // `i < from` keeps rounding at the far end from stepping past the last source pixel.
            // On enlargement, scale is below 1 and each output takes one source pixel with weight
            // 1.
            for (int i = span.first; i < from && i < b; ++i)
                span.weights.push_back((std::min(b, i + 1.0) - std::max(a, double(i))) / scale);
        }
        return result;
    };
    const std::vector<Span> columns = spans(sw, dw);
    const std::vector<Span> rows = spans(sh, dh);
    // The intermediate holds every source row at the output width, dw × sh × 3 doubles. This is
    // far less work than summing a full 2D area for each output pixel.
    std::vector<double> across(size_t(dw) * sh * 3);
    for (int y = 0; y < sh; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < dw; ++x) {
            double r = 0, g = 0, b = 0;
            const Span &span = columns[size_t(x)];
            for (size_t k = 0; k < span.weights.size(); ++k) {
                const QRgb p = line[size_t(span.first) + k];
                r += span.weights[k] * qRed(p);
                g += span.weights[k] * qGreen(p);
                b += span.weights[k] * qBlue(p);
            }
            // Channels are kept unrounded in double, so the reference is the exact average and not
            // an 8-bit approximation.
            double *out = &across[(size_t(y) * dw + x) * 3];
            out[0] = r;
            out[1] = g;
            out[2] = b;
        }
    }
    std::vector<double> result(size_t(dw) * dh * 3, 0.0);
    for (int y = 0; y < dh; ++y) {
        const Span &span = rows[size_t(y)];
        double *out = &result[size_t(y) * dw * 3];
        for (size_t k = 0; k < span.weights.size(); ++k) {
            // Row `span.first + k` of the horizontal pass is added whole, all dw × 3 values,
            // weighted by that row's share of output row y.
            const double *in = &across[(size_t(span.first) + k) * dw * 3];
            for (size_t i = 0; i < size_t(dw) * 3; ++i)
                out[i] += span.weights[k] * in[i];
        }
    }
    return result;
}

/// Peak signal-to-noise ratio of `image` against `reference` (as exactAverage() gives it), in dB.
double psnr(const QImage &image, const std::vector<double> &reference)
{
    // `ref` walks the reference three values per pixel in the same row-by-row order exactExample
    // writes. The image must therefore have exactly the drawn size the reference was made for.
    double sum = 0;
    const double *ref = reference.data();
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, ref += 3) {
            const double dr = qRed(line[x]) - ref[0];
            const double dg = qGreen(line[x]) - ref[1];
            const double db = qBlue(line[x]) - ref[2];
            sum += dr * dr + dg * dg + db * db;
        }
    }
    // The squared error is averaged over all three channels of every pixel. Example: an MSE of 1
    // gives 10·log10(65025) ≈ 48.13 dB. Identical images have MSE 0, and their PSNR is capped at
    // 99 instead of infinity.
    const double mse = sum / (3.0 * image.width() * image.height());
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// Gives the number of eighths the decoder would decode for this drawn size and least reduction, as
// printed in brackets. It returns 0 when the file cannot be opened or its header cannot be read.
int eighthsFor(const QString &path, QSize uprightDraw, double minReduction)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const auto info = readJpegInfo(file);
    return info ? jpegDecodeEighths(info->storedSize, storedSize(uprightDraw, info->orientation), minReduction) : 0;
}

} // namespace

int benchSharpness(const QStringList &jpegs, int runs)
{
    constexpr size_t tried = std::size(reductionsTried);
    // Each row of the main-area table lists one PSNR per entry of reductionsTried, with the
    // eighths decoded for it.
    std::printf("Sharpness: PSNR (dB) of the shown picture against the exact area average of the full-size\n"
                "decode, for each least final reduction tried (1.00: the decoder stops at the first eighth\n"
                "that covers the drawn size, as before; %.2f: as now). Colour profiles are left out here.\n\n",
        minFinalReduction);
    std::printf("In the main area (eighths decoded in brackets):\n%-26s %-11s", "file", "drawn");
    for (double t : reductionsTried)
        std::printf(" %11.2f", t);
    std::printf("\n");

    // Drawn at these reductions of the whole picture too, to choose the least final one.
    constexpr double sweep[] = {1.1, 1.3, 1.45, 1.7, 1.95, 2.2, 2.7, 3.3, 3.9, 4.6, 5.5, 6.5, 7.5, 9.0};
    // The worst values start at 1e9 so the first display replaces them through std::min.
    std::vector<double> sweepSum(tried, 0.0);
    std::vector<double> sweepWorst(tried, 1e9);
    // Render time against the first one tried, photos of 10 MP and more only.
    std::vector<double> timeRatioSum(tried, 0.0);
    std::vector<double> timeRatioWorst(tried, 0.0);
    int timedCount = 0;
    std::vector<double> mainBefore, mainAfter;
    int sweepCount = 0;
    QStringList bigPhotos;
    // Auto-transform makes the full decode upright, matching the upright draw sizes renderWith
    // takes. Pictures Qt cannot read are skipped entirely.
    for (const QString &path : jpegs) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage full = reader.read().convertToFormat(QImage::Format_RGB32);
        if (full.isNull())
            continue;
        // Width times height is taken in qint64 so very large pictures cannot overflow int before
        // the 10 MP test.
        if (qint64(full.width()) * full.height() >= 10'000'000)
            bigPhotos << path;
        // mainAreaPlacement takes the size in HiMetric units, so the pixel size is converted
        // before placing.
        const QSize himetric(pixelsToHiMetric(full.width()), pixelsToHiMetric(full.height()));
        const Placement place = mainAreaPlacement(himetric);
        const std::vector<double> reference = exactAverage(full, place.drawSize);
        const QRect whole(QPoint(0, 0), place.drawSize);
        std::printf("%-26s %-11s",
            qPrintable(QFileInfo(path).fileName().left(26)),
            qPrintable(QStringLiteral("%1x%2").arg(place.drawSize.width()).arg(place.drawSize.height())));
        // A failed render scores 0 dB. The scores at 1.0 and at minFinalReduction are kept per
        // picture for the goal check below.
        for (double t : reductionsTried) {
            const auto image = renderWith(path, place.drawSize, whole, t, false);
            const double db = image ? psnr(*image, reference) : 0;
            std::printf(" %6.2f (%d)", db, eighthsFor(path, place.drawSize, t));
            if (t == 1.0)
                mainBefore.push_back(db);
            if (t == minFinalReduction)
                mainAfter.push_back(db);
        }
        std::printf("\n");
        // Each sweep size is the full size divided by r, rounded, and at least 1 pixel. Example:
        // 4000×3000 at r=1.45 gives 2759×2069.
        for (double r : sweep) {
            const QSize drawSize(
                std::max(1, int(std::lround(full.width() / r))), std::max(1, int(std::lround(full.height() / r))));
            const std::vector<double> exact = exactAverage(full, drawSize);
            const QRect all(QPoint(0, 0), drawSize);
            const bool timed = qint64(full.width()) * full.height() >= 10'000'000;
            double first = 0;
            for (size_t i = 0; i < tried; ++i) {
                const auto image = renderWith(path, drawSize, all, reductionsTried[i], false);
                const double db = image ? psnr(*image, exact) : 0;
                sweepSum[i] += db;
                sweepWorst[i] = std::min(sweepWorst[i], db);
                if (!timed)
                    continue;
                // Timing uses a third of the runs, but at least 3, because each big picture is
                // rendered at every sweep size and every reduction.
                const double ms = medianCpuMs(std::max(3, runs / 3), [&] {
                    (void)renderWith(path, drawSize, all, reductionsTried[i], false);
                });
                // Index 0 (reduction 1.0) is timed first and becomes the baseline, so its ratio is
                // always 1 and the other columns read as multiples of it.
                first = i == 0 ? ms : first;
                timeRatioSum[i] += ms / first;
                timeRatioWorst[i] = std::max(timeRatioWorst[i], ms / first);
            }
            ++sweepCount;
            // The bool adds 1 only for displays of 10 MP and more, which are the only ones that
            // feed the time ratios.
            timedCount += timed;
        }
    }
    // With no readable picture, there is nothing to average and the run counts as passing.
    if (sweepCount == 0)
        return 0;
    std::printf("\nDrawn at %zu reductions from 1.1 to 9 of each picture, %d displays:\n%-26s",
        std::size(sweep),
        sweepCount,
        "");
    for (double t : reductionsTried)
        std::printf(" %11.2f", t);
    std::printf("\n%-26s", "mean PSNR dB");
    for (size_t i = 0; i < tried; ++i)
        std::printf(" %11.2f", sweepSum[i] / sweepCount);
    std::printf("\n%-26s", "worst PSNR dB");
    for (size_t i = 0; i < tried; ++i)
        std::printf(" %11.2f", sweepWorst[i]);
    if (timedCount > 0) {
        std::printf("\n%-26s", "10 MP+: mean time ratio");
        for (size_t i = 0; i < tried; ++i)
            std::printf(" %11.2f", timeRatioSum[i] / timedCount);
        std::printf("\n%-26s", "10 MP+: worst time ratio");
        for (size_t i = 0; i < tried; ++i)
            std::printf(" %11.2f", timeRatioWorst[i]);
    }
    std::printf("\n");

    // What it costs: one display of each photo of 10 MP and more in the main area.
    std::printf("\nOne display in the main area, CPU ms (median of %d):\n", runs);
    bool goalsMet = true;
    // The sharpness goal holds only if every main-area picture at minFinalReduction is within 0.05
    // dB of its score at 1.0.
    for (size_t i = 0; i < mainBefore.size(); ++i)
        goalsMet = goalsMet && mainAfter[i] >= mainBefore[i] - 0.05;
    for (const QString &path : bigPhotos) {
        std::printf("%-26s", qPrintable(QFileInfo(path).fileName().left(26)));
        double before = 0;
        double now = 0;
        for (double t : reductionsTried) {
            // These timings include measuring, placement and the colour profile (`true`), so they
            // cost a whole display rather than the bare render in the sweep.
            const double ms = medianCpuMs(runs, [&] {
                displayWith(path, t, true);
            });
            std::printf(" %11.1f", ms);
            if (t == 1.0)
                before = ms;
            if (t == minFinalReduction)
                now = ms;
        }
        std::printf("   now/before %.2f\n", now / before);
        // The time goal fails if any big photo takes more than 1.3 times as long as with reduction
        // 1.0.
        goalsMet = goalsMet && now <= 1.3 * before;
    }
    std::printf("\nGoals (as now: no picture in the main area less sharp than before; photos of 10 MP and\n"
                "more displayed in at most 1.3 x the time): %s\n\n",
        goalsMet ? "met" : "NOT met");
    // The nonzero result when a goal is missed lets a script calling the benchmark detect it.
    return goalsMet ? 0 : 1;
}

int benchColor(const QStringList &jpegs, int runs)
{
    std::printf("Colour profiles: CPU ms to make the transform from each profile, and to find it made\n"
                "already (medians of %d), and ns to convert one pixel (1 megapixel at once).\n\n",
        runs);
    // The names are fixture profile files loaded by test::debianProfile. The pixel kind says which
    // input the transform is built for.
    const struct {
        const char *name;
        ProfilePixels pixels;
    } profiles[] = {
        {"colord/AdobeRGB1998.icc", ProfilePixels::Rgb},
        {"colord/ProPhotoRGB.icc", ProfilePixels::Rgb},
        {"Gray.icc", ProfilePixels::Gray},
        {"ghostscript/default_cmyk.icc", ProfilePixels::Cmyk},
    };
    std::printf("%-30s %10s %10s %10s\n", "profile", "make ms", "kept ms", "ns/pixel");
    // Synthetic input of one megapixel. The differing divisors and moduli vary the three channels
    // independently, and the CMYK bytes come from shifted indices, so conversion does not run on
    // uniform colour.
    constexpr int pixels = 1'000'000;
    std::vector<QRgb> rgb(pixels);
    std::vector<uchar> cmyk(size_t(pixels) * 4);
    for (int i = 0; i < pixels; ++i) {
        rgb[size_t(i)] = qRgb(i % 251, (i / 7) % 253, (i / 61) % 256);
        for (int c = 0; c < 4; ++c)
            cmyk[size_t(i) * 4 + c] = uchar((i >> (c * 3)) % 256);
    }
    for (const auto &p : profiles) {
        const QByteArray profile = test::debianProfile(QLatin1String(p.name));
        if (profile.isEmpty()) {
            std::printf("%-30s missing\n", p.name);
            continue;
        }
        // Bytes after its end leave a profile as it is, but make it new to the kept ones.
        int variant = 0;
        // Each run appends one more zero byte, so every run builds a fresh transform. The `kept`
        // timing below instead repeats the same bytes and measures finding one already made.
        const double make = medianCpuMs(runs, [&] {
            (void)ColorTransform::fromProfile(profile + QByteArray(++variant, '\0'), p.pixels);
        });
        const double kept = medianCpuMs(runs, [&] {
            (void)ColorTransform::fromProfile(profile, p.pixels);
        });
        const ColorTransform transform = ColorTransform::fromProfile(profile, p.pixels);
        // For RGB, `out` is reset from `rgb` inside each timed run because the conversion works in
        // place. For CMYK, the input stays in `cmyk` and only `out` is written.
        std::vector<QRgb> out(rgb);
        const double convert = medianCpuMs(std::max(3, runs / 3), [&] {
            if (p.pixels == ProfilePixels::Cmyk) {
                transform.convertCmyk(cmyk.data(), out.data(), pixels);
            } else {
                out = rgb;
                transform.convert(out.data(), pixels);
            }
        });
        // The convert time is in ms for one megapixel, so ms × 1e6 / pixels gives ns per pixel.
        // Example: 5 ms gives 5.0 ns/pixel.
        std::printf("%-30s %10.2f %10.3f %10.1f\n", p.name, make, kept, convert * 1e6 / pixels);
    }

    // Displays of the photos, and of copies with a profile embedded, with and without it.
    QTemporaryDir dir;
    const QByteArray adobe = test::debianProfile(QStringLiteral("colord/AdobeRGB1998.icc"));
    const QByteArray cmykProfile = test::debianProfile(QStringLiteral("ghostscript/default_cmyk.icc"));
    QStringList files;
    for (const QString &path : jpegs) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto info = readJpegInfo(file);
        if (!info)
            continue;
        // Files that already carry a profile are used as they are. Only big photos without one get
        // an AdobeRGB copy, and only when that fixture loaded.
        if (!info->profile.isEmpty()) {
            files << path;
        } else if (!adobe.isEmpty() && qint64(info->storedSize.width()) * info->storedSize.height() >= 10'000'000) {
            // readJpegInfo has moved the read position, so the file is rewound to copy all of its
            // bytes.
            file.seek(0);
            const QString copy = dir.filePath(QFileInfo(path).completeBaseName() + QStringLiteral("-adobe.jpg"));
            if (test::writeFile(copy, test::withJpegProfile(file.readAll(), adobe)))
                files << copy;
        }
    }
    // One photo in CMYK with the print profile, the way print work arrives.
    if (!cmykProfile.isEmpty() && !files.isEmpty()) {
        QImageReader reader(jpegs.first());
        // RGB888 matches the packed 3-byte TYPE_RGB_8 input. Rows are transformed one scanline at
        // a time because QImage rows may carry padding.
        const QImage photo = reader.read().convertToFormat(QImage::Format_RGB888);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHPROFILE print = cmsOpenProfileFromMem(cmykProfile.constData(), cmsUInt32Number(cmykProfile.size()));
        cmsHTRANSFORM toInk = cmsCreateTransform(srgb, TYPE_RGB_8, print, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);
        if (toInk && !photo.isNull()) {
            // The ink buffer is packed with 4 bytes per pixel and no row padding, which is the
            // layout handed to the CMYK encoder.
            QByteArray ink(qsizetype(photo.width()) * photo.height() * 4, Qt::Uninitialized);
            for (int y = 0; y < photo.height(); ++y) {
                cmsDoTransform(toInk,
                    photo.constScanLine(y),
                    ink.data() + qsizetype(y) * photo.width() * 4,
                    cmsUInt32Number(photo.width()));
            }
            const QString copy = dir.filePath(QStringLiteral("photo-cmyk.jpg"));
            if (test::writeFile(copy,
                    test::encodeCmykJpeg(photo.width(), photo.height(), ink, test::CmykKind::Inverted, cmykProfile)))
                files << copy;
        }
        // The transform and print profile may be null if creation failed, so they are freed only
        // when present. The sRGB profile is always closed.
        if (toInk)
            cmsDeleteTransform(toInk);
        if (print)
            cmsCloseProfile(print);
        cmsCloseProfile(srgb);
    }

    std::printf("\nOne display in the main area, CPU ms (median of %d, the transform made in the first run\n"
                "and kept), with the embedded profile and without:\n"
                "%-30s %-12s %10s %10s %8s\n",
        runs,
        "file",
        "size",
        "without",
        "with",
        "added");
    for (const QString &path : files) {
        // Both timings use minFinalReduction, so the difference between them is the cost of the
        // profile. The added percentage is relative to the time without it.
        const double without = medianCpuMs(runs, [&] {
            displayWith(path, minFinalReduction, false);
        });
        const double with = medianCpuMs(runs, [&] {
            displayWith(path, minFinalReduction, true);
        });
        // The reader only reports the header size for the printed column; it decodes no pixels.
        QImageReader reader(path);
        std::printf("%-30s %-12s %10.1f %10.1f %7.0f%%\n",
            qPrintable(QFileInfo(path).fileName().left(30)),
            qPrintable(QStringLiteral("%1x%2").arg(reader.size().width()).arg(reader.size().height())),
            without,
            with,
            100.0 * (with - without) / without);
    }
    std::printf("\n");
    return 0;
}

} // namespace lumbrix

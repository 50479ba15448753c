// Times one display of real photos through the picture service against the plain way
// (full decode, then smooth scale) and against `djpeg -scale 1/8`, and one of a large GIF it
// makes against Qt's reader; measures the memory a display takes, and times listing a folder
// of many files. Linux only: it reads /proc/self/status and spawns djpeg and itself.

#include "platform/file_list.h"
#include "platform/picture/jpeg_decoder.h"
#include "platform/picture/qt_reader.h"
#include "platform/picture/resampler.h"
#include "platform/picture_service.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gif_lib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "bench/bench_support.h"
#include "bench/chart_metafile.h"
#include "tests/platform/picture/crafted_pictures.h"

extern char **environ;

namespace lumbrix {

namespace {

/// One display the plain way: decode the whole picture, then scale it smoothly.
bool displayPlain(const QString &path, QImage *out = nullptr)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage full = reader.read();
    if (full.isNull())
        return false;
    const QSize himetric(pixelsToHiMetric(full.width()), pixelsToHiMetric(full.height()));
    const Placement place = mainAreaPlacement(himetric);
    const QImage scaled = full.scaled(place.drawSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (out)
        *out = scaled;
    return !scaled.isNull();
}

/// One display of a GIF as the picture service did it before giflib: Qt's reader decodes the
/// first frame whole, then it is scaled like any picture.
bool displayQtGif(const QString &path)
{
    const auto size = measurePicture(path);
    QFile file(path);
    if (!size || !file.open(QIODevice::ReadOnly))
        return false;
    const Placement place = mainAreaPlacement(*size);
    const QSize pixels(int(std::lround(size->width() * 96 / 2540.0)), int(std::lround(size->height() * 96 / 2540.0)));
    const auto image = decodeWithQt(file, "gif", pixels);
    return image && resampleImage(*image, place.drawSize, place.visible, 0).ok();
}

/// One display as the stub did it, loading twice like the display sequence: a full decode to
/// measure, then a full decode and smooth scale to draw.
bool displayPlainTwice(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.read().size();
    if (size.isEmpty())
        return false;
    const QSize himetric(pixelsToHiMetric(size.width()), pixelsToHiMetric(size.height()));
    const Placement place = mainAreaPlacement(himetric);
    QImageReader again(path);
    again.setAutoTransform(true);
    return !again.read().scaled(place.drawSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).isNull();
}

/// Runs `program` with `args` to the end and returns its CPU seconds (user + system).
double childCpuSeconds(const QByteArray &program, const QList<QByteArray> &args, bool quiet)
{
    std::vector<char *> argv;
    QList<QByteArray> all = {program};
    all += args;
    for (QByteArray &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return -1;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double djpegMs(const QString &path, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs + 1; ++i) {
        const double s
            = childCpuSeconds("djpeg", {"-scale", "1/8", "-outfile", "/dev/null", QFile::encodeName(path)}, true);
        if (s < 0)
            return -1;
        if (i > 0) // the first run only warms the page cache
            times.push_back(s * 1000.0);
    }
    return median(times);
}

/// In a child process: the peak memory (KiB) one display adds to the process's idle memory.
/// Libraries and plugins are loaded first by displaying a tiny picture the same way, then
/// the kernel's peak counter is reset (clear_refs 5) and the display runs once.
int memoryChild(const QString &way, const QString &path, const QString &tiny)
{
    const auto display = [&](const QString &p) {
        if (way == QLatin1String("qt-gif"))
            return displayQtGif(p);
        return way == QLatin1String("ours") ? displayOurs(p) : displayPlain(p);
    };
    display(tiny);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const qint64 idle = statusKiB(QStringLiteral("/proc/self/status"), "VmRSS:");
    if (!display(path))
        return 2;
    const qint64 peak = statusKiB(QStringLiteral("/proc/self/status"), "VmHWM:");
    std::printf("%lld %lld %d\n", idle, peak, reset ? 1 : 0);
    return 0;
}

double memoryMiB(const QString &self, const QString &way, const QString &path, const QString &tiny)
{
    // The child prints "idle peak reset" on its standard output; read it through a file.
    QTemporaryDir dir;
    const QString outPath = dir.filePath(QStringLiteral("out"));
    const QByteArray shell = "\"$0\" --memory-child \"$1\" \"$2\" \"$3\" > \"$4\"";
    if (childCpuSeconds("sh",
            {"-c",
                shell,
                QFile::encodeName(self),
                way.toUtf8(),
                QFile::encodeName(path),
                QFile::encodeName(tiny),
                QFile::encodeName(outPath)},
            false)
        < 0)
        return -1;
    QFile out(outPath);
    if (!out.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = out.readAll().trimmed().split(' ');
    if (fields.size() < 3)
        return -1;
    return double(fields[1].toLongLong() - fields[0].toLongLong()) / 1024.0;
}

QString describe(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    return QStringLiteral("%1x%2 %3 MP")
        .arg(size.width())
        .arg(size.height())
        .arg(double(size.width()) * size.height() / 1e6, 0, 'f', 1);
}

/// Whether the JPEG has several scans, so the decoder keeps all its coefficients.
bool keepsCoefficients(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto info = readJpegInfo(file);
    return info && info->fixedBytes > 0;
}

int benchDisplays(const QString &self, const QStringList &files, int runs)
{
    QTemporaryDir dir;
    const QString tinyJpeg = dir.filePath(QStringLiteral("tiny.jpg"));
    const QString tinyBmp = dir.filePath(QStringLiteral("tiny.bmp"));
    QImage tiny(16, 16, QImage::Format_RGB32);
    tiny.fill(Qt::darkCyan);
    tiny.save(tinyJpeg, "JPEG");
    tiny.save(tinyBmp, "BMP");

    std::printf("One display in the main picture area (638 x 623 px): measure + fit + render.\n"
                "ours: the picture service. plain: one full decode (QImageReader, EXIF applied), then a\n"
                "smooth scale. 2 loads: the same done twice over, as a display measures and draws with\n"
                "a load each. djpeg 1/8: `djpeg -scale 1/8` on the same file, CPU of the child process.\n"
                "CPU ms are medians of %d runs after one warm-up; MiB is the peak memory one display adds\n"
                "to an idle process (a fresh child per figure).\n\n",
        runs);
    std::printf("%-26s %-19s %8s %8s %7s %8s %7s %8s %7s %8s %8s\n",
        "file",
        "size",
        "ours",
        "plain",
        "plain/",
        "2 loads",
        "2loads/",
        "djpeg",
        "ours/",
        "ours",
        "plain");
    std::printf("%-26s %-19s %8s %8s %7s %8s %7s %8s %7s %8s %8s\n",
        "",
        "",
        "CPU ms",
        "CPU ms",
        "ours",
        "CPU ms",
        "ours",
        "1/8 ms",
        "djpeg",
        "MiB",
        "MiB");
    bool goalsMet = true;
    QStringList goalLines;
    for (const QString &file : files) {
        const bool jpeg = file.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
        if (!displayOurs(file)) {
            std::printf("%-34s cannot be shown: %s\n",
                qPrintable(QFileInfo(file).fileName()),
                qPrintable(renderPicture(file, {1, 1}, {0, 0, 1, 1}).error()));
            continue;
        }
        const double ours = medianCpuMs(runs, [&] {
            displayOurs(file);
        });
        const double plain = medianCpuMs(std::max(3, runs / 3), [&] {
            displayPlain(file);
        });
        const double twice = medianCpuMs(std::max(3, runs / 3), [&] {
            displayPlainTwice(file);
        });
        const double djpeg = jpeg ? djpegMs(file, runs) : -1;
        const QString tinyFile = jpeg ? tinyJpeg : tinyBmp;
        const double oursMiB = memoryMiB(self, QStringLiteral("ours"), file, tinyFile);
        const double plainMiB = memoryMiB(self, QStringLiteral("plain"), file, tinyFile);
        const QString name = QFileInfo(file).fileName();
        std::printf("%-26s %-19s %8.1f %8.1f %7.1f %8.1f %7.1f %8s %7s %8.1f %8.1f\n",
            qPrintable(name.left(26)),
            qPrintable(describe(file)),
            ours,
            plain,
            plain / ours,
            twice,
            twice / ours,
            djpeg > 0 ? qPrintable(QString::number(djpeg, 'f', 1)) : "-",
            djpeg > 0 ? qPrintable(QString::number(ours / djpeg, 'f', 2)) : "-",
            oursMiB,
            plainMiB);
        QImageReader reader(file);
        const qint64 pixels = qint64(reader.size().width()) * reader.size().height();
        // Progressive files must decode every coefficient at full size whatever the scale:
        // their goal is the work budget's (benchJpegBudget).
        if (jpeg && pixels >= 10'000'000 && !keepsCoefficients(file)) {
            QStringList missed;
            if (ours > 1.5 * djpeg)
                missed << QStringLiteral("ours > 1.5 x djpeg");
            if (plain < 5 * ours)
                missed << QStringLiteral("plain < 5 x ours");
            if (pixels >= 40'000'000 && oursMiB > 20)
                missed << QStringLiteral("memory > 20 MiB");
            goalsMet = goalsMet && missed.isEmpty();
            goalLines << QStringLiteral("  %1: %2")
                             .arg(name, missed.isEmpty() ? QStringLiteral("met") : missed.join(QStringLiteral(", ")));
        }
    }
    std::printf("\nGoals for the photos of 12 MP and more (ours <= 1.5 x djpeg 1/8, plain >= 5 x ours;\n"
                "48 MP: at most 20 MiB above idle):\n%s\n\n",
        qPrintable(goalLines.join(QLatin1Char('\n'))));
    return goalsMet ? 0 : 1;
}

/// The JPEG work budget: what the header walk estimates for real photos and for crafted files
/// at and over the budget, and what one display of each costs.
int benchJpegBudget(const QString &self, const QStringList &jpegs, int runs)
{
    QTemporaryDir dir;
    const QString tiny = dir.filePath(QStringLiteral("tiny.jpg"));
    QImage(16, 16, QImage::Format_RGB32).save(tiny, "JPEG");
    // Crafted: end-of-band scans that visit every block, grey unless said.
    const struct {
        const char *name;
        int side;
        bool colour;
        int scans;
    } crafted[] = {
        {"edge-one-scan", 12640, false, 1}, // 2.5 million coefficient blocks
        {"edge-500-scans", 5216, false, 500}, // 212 million visits
        {"edge-colour-120-scans", 8000, true, 120},
        {"over-17000-500-scans", 17000, false, 500},
        {"over-17000-500-colour", 17000, true, 500},
    };
    QStringList files = jpegs;
    for (const auto &c : crafted) {
        const QString path = dir.filePath(QLatin1String(c.name) + QStringLiteral(".jpg"));
        if (!test::writeFile(path, test::progressiveEobJpeg(c.side, c.side, c.colour, c.scans)))
            return 1;
        files << path;
    }

    std::printf("JPEG work budget: %lld block visits (a coefficient block kept for a later scan counts\n"
                "as %d). work: the header walk's estimate; walk: CPU ms of that walk; ours: CPU ms of one\n"
                "display (median of %d); MiB: peak memory one display adds.\n\n",
        qlonglong(maxDecodeWork),
        int(coefficientBlockWork),
        runs);
    std::printf("%-34s %-12s %9s %6s %7s %9s %8s  %s\n", "file", "size", "work M", "budget", "walk", "ours", "MiB", "");
    double photoMs = 0;
    double worstAcceptedMs = 0;
    double worstWalkShare = 0;
    for (const QString &file : files) {
        QFile device(file);
        if (!device.open(QIODevice::ReadOnly))
            continue;
        const auto info = readJpegInfo(device);
        if (!info) {
            std::printf("%-34s %s\n", qPrintable(QFileInfo(file).fileName()), qPrintable(info.error()));
            continue;
        }
        const double walkMs = medianCpuMs(runs, [&] {
            (void)readJpegInfo(device);
        });
        const bool shown = info->decodeWork <= maxDecodeWork;
        QString why;
        const double ours = medianCpuMs(shown ? runs : 3, [&] {
            if (!displayOurs(file))
                why = renderPicture(file, {1, 1}, {0, 0, 1, 1}).error();
        });
        const double mib = shown ? memoryMiB(self, QStringLiteral("ours"), file, tiny) : 0;
        const QSize size = info->storedSize;
        std::printf("%-34s %-12s %9.1f %5.0f%% %7.1f %9.1f %8.1f  %s\n",
            qPrintable(QFileInfo(file).fileName().left(34)),
            qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())),
            double(info->decodeWork) / 1e6,
            100.0 * double(info->decodeWork) / double(maxDecodeWork),
            walkMs,
            ours,
            mib,
            shown ? "shown" : qPrintable(QStringLiteral("refused: ") + why));
        const bool photo = !QFileInfo(file).fileName().startsWith(QLatin1String("edge-"))
            && !QFileInfo(file).fileName().startsWith(QLatin1String("over-"));
        if (photo && info->fixedBytes > 0 && qint64(size.width()) * size.height() >= 40'000'000)
            photoMs = std::max(photoMs, ours);
        if (!photo && shown)
            worstAcceptedMs = std::max(worstAcceptedMs, ours);
        if (photo)
            worstWalkShare = std::max(worstWalkShare, 2 * walkMs / ours); // measured and rendered
    }
    QStringList missed;
    if (photoMs <= 0)
        missed << QStringLiteral("no progressive photo of 40 MP or more to compare with");
    else if (worstAcceptedMs > 1.5 * photoMs)
        missed << QStringLiteral("a crafted file within the budget takes over 1.5 x the progressive 48 MP photo");
    if (worstWalkShare > 0.05)
        missed << QStringLiteral("the header walks take over 5% of a photo's display");
    std::printf("\nGoals (crafted files within the budget take at most 1.5 x a progressive 48 MP photo: %.0f ms vs\n"
                "%.0f ms; the two header walks of a display at most 5%% of it: worst %.1f%%): %s\n\n",
        worstAcceptedMs,
        photoMs,
        100 * worstWalkShare,
        missed.isEmpty() ? "met" : qPrintable(missed.join(QStringLiteral("; "))));
    return missed.isEmpty() ? 0 : 1;
}

int appendGifBytes(GifFileType *gif, const GifByteType *bytes, int count)
{
    return static_cast<QFile *>(gif->UserData)->write(reinterpret_cast<const char *>(bytes), count) == count ? count
                                                                                                             : 0;
}

/// Writes a `side` x `side` GIF of 252 colours (6 x 7 x 6 levels) that looks like a
/// rendering: smooth shading with some grain, which compresses about as real ones do.
bool writeLargeGif(const QString &path, int side, bool interlaced)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    int error = 0;
    GifFileType *gif = EGifOpen(&file, appendGifBytes, &error);
    if (!gif)
        return false;
    std::vector<GifColorType> colors(256, GifColorType {0, 0, 0});
    for (int i = 0; i < 252; ++i)
        colors[size_t(i)] = {GifByteType(i / 42 * 51), GifByteType(i / 6 % 7 * 42), GifByteType(i % 6 * 51)};
    ColorMapObject *map = GifMakeMapObject(256, colors.data());
    bool ok = EGifPutScreenDesc(gif, side, side, 8, 0, map) == GIF_OK
        && EGifPutImageDesc(gif, 0, 0, side, side, interlaced, nullptr) == GIF_OK;
    GifFreeMapObject(map);
    std::vector<GifPixelType> line(static_cast<size_t>(side));
    quint32 grain = 1;
    const auto level = [&](double v, int levels) {
        grain = grain * 1664525u + 1013904223u;
        return std::clamp(int(v * levels + (grain >> 24) / 256.0 - 0.5), 0, levels - 1);
    };
    std::vector<int> order;
    for (const auto &[start, step] : {std::pair(0, 8), std::pair(4, 8), std::pair(2, 4), std::pair(1, 2)}) {
        for (int y = interlaced ? start : 0; y < side; y += interlaced ? step : 1)
            order.push_back(y);
        if (!interlaced)
            break;
    }
    for (int y : order) {
        for (int x = 0; x < side && ok; ++x) {
            const double u = double(x) / side, v = double(y) / side;
            const int r = level(0.5 + 0.45 * std::sin(6.0 * u + 2.0 * v), 6);
            const int g = level(0.5 + 0.45 * std::sin(5.0 * v - 3.0 * u * u), 7);
            const int b = level(0.5 + 0.45 * std::cos(9.0 * u * v), 6);
            line[size_t(x)] = GifPixelType(r * 42 + g * 6 + b);
        }
        ok = ok && EGifPutLine(gif, line.data(), side) == GIF_OK;
    }
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

/// A 5600 x 5600 GIF shown in the main area: through giflib as now, through Qt's reader as
/// before, and the plain way.
int benchGif(const QString &self, int runs)
{
    QTemporaryDir dir;
    const QString tiny = dir.filePath(QStringLiteral("tiny.gif"));
    if (!writeLargeGif(tiny, 16, false))
        return 1;
    std::printf("A 5600 x 5600 GIF in the main picture area (measure + fit + render). ours: giflib, its\n"
                "lines scaled as they come; Qt path: the picture service before, Qt's reader decoding the\n"
                "whole frame, then the same scaling; plain: QImageReader and a smooth scale. CPU ms are\n"
                "medians of %d runs (3 for the others); MiB is the peak memory one display adds.\n\n",
        runs);
    std::printf("%-30s %8s %8s %8s %9s %9s %9s %7s\n",
        "file",
        "ours",
        "Qt path",
        "plain",
        "ours",
        "Qt path",
        "plain",
        "Qt/ours");
    std::printf("%-30s %8s %8s %8s %9s %9s %9s %7s\n", "", "CPU ms", "CPU ms", "CPU ms", "MiB", "MiB", "MiB", "memory");
    bool met = true;
    for (const bool interlaced : {false, true}) {
        const QString name = interlaced ? QStringLiteral("5600-interlaced.gif") : QStringLiteral("5600.gif");
        const QString path = dir.filePath(name);
        if (!writeLargeGif(path, 5600, interlaced) || !displayOurs(path)) {
            std::printf("%s cannot be made or shown\n", qPrintable(name));
            return 1;
        }
        const double ours = medianCpuMs(runs, [&] {
            displayOurs(path);
        });
        const double qt = medianCpuMs(std::min(runs, 3), [&] {
            displayQtGif(path);
        });
        const double plain = medianCpuMs(std::min(runs, 3), [&] {
            displayPlain(path);
        });
        const double oursMiB = memoryMiB(self, QStringLiteral("ours"), path, tiny);
        const double qtMiB = memoryMiB(self, QStringLiteral("qt-gif"), path, tiny);
        const double plainMiB = memoryMiB(self, QStringLiteral("plain"), path, tiny);
        std::printf("%-30s %8.1f %8.1f %8.1f %9.1f %9.1f %9.1f %7.1f\n",
            qPrintable(QStringLiteral("%1 (%2 MB)").arg(name).arg(QFileInfo(path).size() / 1e6, 0, 'f', 1)),
            ours,
            qt,
            plain,
            oursMiB,
            qtMiB,
            plainMiB,
            qtMiB / oursMiB);
        met = met && oursMiB * 4 <= qtMiB;
    }
    std::printf("\nGoal (memory at most a quarter of the Qt path's): %s\n\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}

/// A folder of `count` files with photo-like names, most of them matching the pattern.
bool makeListFolder(const QString &folder, int count)
{
    QDir dir(folder);
    if (dir.exists() && dir.entryList(QDir::Files).size() == count)
        return true;
    dir.removeRecursively();
    if (!QDir().mkpath(folder))
        return false;
    const char *extensions[] = {".jpg", ".JPG", ".jpeg", ".bmp", ".gif", ".png", ".txt", ".Jpg"};
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1 %2%3")
                                 .arg(i % 3 == 0 ? QStringLiteral("IMG") : QStringLiteral("holiday photo"))
                                 .arg(i)
                                 .arg(QLatin1String(extensions[i % 8]));
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

int benchListing(const QString &folder, int count, int runs)
{
    if (!makeListFolder(folder, count)) {
        std::printf("Cannot make the listing folder %s\n", qPrintable(folder));
        return 1;
    }
    const QString pattern = QStringLiteral("*.bmp;*.jpg;*.jpeg;*.gif");
    qsizetype oursCount = 0;
    qsizetype plainCount = 0;
    const double ours = medianCpuMs(runs, [&] {
        const auto names = listMatchingFiles(folder, pattern);
        oursCount = names ? names->size() : -1;
    });
    const double plain = medianCpuMs(runs, [&] {
        QStringList names;
        QDirIterator it(folder, {"*.bmp", "*.jpg", "*.jpeg", "*.gif"}, QDir::Files);
        while (it.hasNext()) {
            it.next();
            names.append(it.fileName());
        }
        QCollator collator;
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::pair<QCollatorSortKey, QString>> keyed;
        keyed.reserve(size_t(names.size()));
        for (const QString &n : names)
            keyed.emplace_back(collator.sortKey(n), n);
        std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
            return a.first.compare(b.first) < 0;
        });
        plainCount = qsizetype(keyed.size());
    });
    std::printf("Listing %d files (%lld match \"%s\"), CPU ms, median of %d:\n",
        count,
        qlonglong(oursCount),
        qPrintable(pattern),
        runs);
    std::printf("  listMatchingFiles: %8.1f\n  QDirIterator + QCollator sort keys (%lld names): %8.1f\n  ratio: %.2f "
                "(goal <= 1.5): %s\n",
        ours,
        qlonglong(plainCount),
        plain,
        ours / plain,
        ours <= 1.5 * plain ? "met" : "NOT met");
    return ours <= 1.5 * plain ? 0 : 1;
}

/// Times a display of chart metafiles of 40,000 drawing records against the JPEG path showing
/// a photo of the drawn size, made from `photo` (or from a generated picture).
int benchMetafiles(const QString &photo, int runs)
{
    QTemporaryDir dir;
    const QString emf = dir.filePath(QStringLiteral("chart.emf"));
    const QString wmf = dir.filePath(QStringLiteral("chart.wmf"));
    for (const auto &[path, isEmf] : {std::pair(emf, true), std::pair(wmf, false)}) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(chartMetafile(isEmf, 20000)) < 0)
            return 1;
    }
    const auto size = measurePicture(emf);
    if (!size) {
        std::printf("The chart cannot be shown: %s\n", qPrintable(size.error()));
        return 1;
    }
    const Placement place = mainAreaPlacement(*size);
    QImage picture = photo.isEmpty() ? QImage() : QImageReader(photo).read();
    if (picture.isNull()) {
        picture = QImage(place.drawSize, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256));
    }
    // The photo at the chart's drawn size in pixels, so the JPEG path shows it unscaled.
    const QSize pixels = place.drawSize;
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(jpeg, "JPEG", 90);
    const double jpegMs = medianCpuMs(runs, [&] {
        displayOurs(jpeg);
    });
    std::printf("Chart metafiles of 20,000 labels in 20,000 bars (40,000 drawing records), shown in the\n"
                "main picture area at %d x %d px, against the JPEG path showing a photo of that pixel\n"
                "size: CPU ms, median of %d runs after one warm-up.\n",
        pixels.width(),
        pixels.height(),
        runs);
    std::printf("  JPEG %dx%d: %8.1f\n", pixels.width(), pixels.height(), jpegMs);
    // For reference: a photo as large as the chart is at 96 dpi, shrunk to fit like it.
    const QSize natural(int(std::lround(size->width() * 96 / 2540.0)), int(std::lround(size->height() * 96 / 2540.0)));
    const QString naturalJpeg = dir.filePath(QStringLiteral("natural.jpg"));
    picture.scaled(natural, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(naturalJpeg, "JPEG", 90);
    const double naturalMs = medianCpuMs(runs, [&] {
        displayOurs(naturalJpeg);
    });
    std::printf("  JPEG %dx%d, shrunk to fit (for reference): %8.1f\n", natural.width(), natural.height(), naturalMs);
    bool met = true;
    for (const auto &[path, name] : {std::pair(emf, "EMF"), std::pair(wmf, "WMF")}) {
        if (!displayOurs(path)) {
            std::printf("  %s chart cannot be shown\n", name);
            met = false;
            continue;
        }
        const double ms = medianCpuMs(runs, [&] {
            displayOurs(path);
        });
        const bool ok = ms < 10 * jpegMs;
        met = met && ok;
        std::printf("  %s chart (%lld KiB): %8.1f   ratio %.1f (goal < 10): %s\n",
            name,
            qlonglong(QFileInfo(path).size() / 1024),
            ms,
            ms / jpegMs,
            ok ? "met" : "NOT met");
    }
    std::printf("\n");
    return met ? 0 : 1;
}

void usage()
{
    std::printf(
        "usage: lumbrix_bench [--runs N] [--quality-only] [--list-folder DIR] [--list-count N] [--metafiles]\n"
        "                     [--gif] PICTURE...\n"
        "       lumbrix_bench --crafted DIR [--crafted-limit SECONDS] [--crafted-cap MIB] [--crafted-match TEXT]\n"
        "       lumbrix_bench --list-once DIR   (lists once, for counting system calls)\n");
}

} // namespace

} // namespace lumbrix

int main(int argc, char **argv)
{
    using namespace lumbrix;
    // A GUI application, for the fonts the metafiles' text is drawn in.
    QGuiApplication app(argc, argv);
    // The plain way needs Qt's allocation limit lifted to decode 48-megapixel photos at all.
    QImageReader::setAllocationLimit(0);
    QStringList args = app.arguments();
    const QString self = args.takeFirst();
    if (args.value(0) == QLatin1String("--memory-child") && args.size() == 4)
        return memoryChild(args[1], args[2], args[3]);
    if (args.value(0) == QLatin1String("--crafted-child") && args.size() == 3)
        return craftedDisplayChild(args[1], args[2]);
    if (args.value(0) == QLatin1String("--list-once") && args.size() == 2) {
        const auto names = listMatchingFiles(args[1], QStringLiteral("*.bmp;*.jpg;*.jpeg;*.gif"));
        std::printf("%lld names\n", names ? qlonglong(names->size()) : -1LL);
        return names ? 0 : 1;
    }
    int runs = 9;
    bool qualityOnly = false;
    int listCount = 30000;
    QString listFolder;
    QStringList pictures;
    bool metafiles = false;
    bool gif = false;
    QString craftedFolder;
    double craftedLimit = 120;
    qint64 craftedCap = 6144;
    QString craftedMatch;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--runs") && !args.isEmpty())
            runs = std::max(1, args.takeFirst().toInt());
        else if (a == QLatin1String("--list-folder") && !args.isEmpty())
            listFolder = args.takeFirst();
        else if (a == QLatin1String("--list-count") && !args.isEmpty())
            listCount = args.takeFirst().toInt();
        else if (a == QLatin1String("--quality-only"))
            qualityOnly = true;
        else if (a == QLatin1String("--metafiles"))
            metafiles = true;
        else if (a == QLatin1String("--gif"))
            gif = true;
        else if (a == QLatin1String("--crafted") && !args.isEmpty())
            craftedFolder = args.takeFirst();
        else if (a == QLatin1String("--crafted-limit") && !args.isEmpty())
            craftedLimit = args.takeFirst().toDouble();
        else if (a == QLatin1String("--crafted-cap") && !args.isEmpty())
            craftedCap = args.takeFirst().toLongLong();
        else if (a == QLatin1String("--crafted-match") && !args.isEmpty())
            craftedMatch = args.takeFirst();
        else if (a.startsWith(QLatin1String("--"))) {
            usage();
            return 2;
        } else
            pictures.append(a);
    }
    if (!craftedFolder.isEmpty())
        return benchCraftedMetafiles(self, craftedFolder, craftedLimit, craftedCap, craftedMatch);
    if (pictures.isEmpty() && listFolder.isEmpty() && !metafiles && !gif) {
        usage();
        return 2;
    }
    int failures = 0;
    if (gif && !qualityOnly)
        failures += benchGif(self, runs);
    if (metafiles && !qualityOnly)
        failures += benchMetafiles(pictures.value(0), runs);
    if (!pictures.isEmpty() && !qualityOnly)
        failures += benchDisplays(self, pictures, runs);
    QStringList jpegs;
    for (const QString &p : pictures) {
        if (p.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
            jpegs << p;
    }
    if (!jpegs.isEmpty() && !qualityOnly)
        failures += benchJpegBudget(self, jpegs, runs);
    // Sharpness and colour on the photos as cameras wrote them, not on the copies run.sh
    // makes (which hold the same pixels) nor on the tiled 48 MP one.
    QStringList baseline;
    for (const QString &p : jpegs) {
        const QString name = QFileInfo(p).fileName();
        if (!name.startsWith(QLatin1String("progressive-")) && !name.startsWith(QLatin1String("photo-48mp")))
            baseline << p;
    }
    if (!baseline.isEmpty()) {
        failures += benchSharpness(baseline, runs);
        failures += benchColor(baseline, runs);
    }
    if (!listFolder.isEmpty() && !qualityOnly)
        failures += benchListing(listFolder, listCount, runs);
    return failures == 0 ? 0 : 1;
}

// libFuzzer target for the raster path of the picture service: each input is written to a
// file and measured and rendered as the display does (fuzz/raster_harness.h), and a GIF is
// played as an animation besides (fuzz/animation_harness.h). Built four times: for any
// format, and with a BMP, an icon or a GIF signature put before the input, so that the fuzzer
// spends its time inside one decoder.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/animation_harness.h"
#include "fuzz/raster_harness.h"

// 0: any format, 1: BMP, 2: icon, 3: GIF.
#ifndef LUMBRIX_FUZZ_FORMAT
#define LUMBRIX_FUZZ_FORMAT 0
#endif

namespace {

QString inputPath;

QByteArray signature()
{
    switch (LUMBRIX_FUZZ_FORMAT) {
    case 1:
        return QByteArrayLiteral("BM");
    case 2:
        return QByteArray("\0\0\1\0", 4);
    case 3:
        return QByteArrayLiteral("GIF89a");
    default:
        return {};
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Metafiles, which the service also plays, draw text with the installed fonts: that needs
    // a GUI application, though no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // One file per fuzzing process, in memory where the system has a place for it.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/lumbrix-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + "/lumbrix-fuzz-XXXXXX");
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        std::abort();
    }
    inputPath = dir.filePath(QStringLiteral("input"));
    // Qt's readers report damaged GIFs and PNGs on the console; thousands of times a second
    // that hides the fuzzer's own lines.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray prefix = signature();
    QFile file(inputPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(prefix);
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    QString broken = lumbrix::fuzz::exercisePicture(inputPath);
    const bool gif = prefix.startsWith("GIF") || (size >= 3 && std::memcmp(data, "GIF", 3) == 0);
    if (broken.isEmpty() && gif)
        broken = lumbrix::fuzz::exerciseAnimation(inputPath);
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "broken promise: %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}

// libFuzzer target for the metafile player: each input is parsed and played as the display
// does (fuzz/metafile_harness.h), straight from memory. Built with LUMBRIX_FUZZ_LARGE, the
// records of each input get the points, rectangles and rows their counts declare first
// (declaredInFull), so small inputs stand for files of megabytes.

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/metafile_harness.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Text is drawn with the installed fonts, which need a GUI application; no screen is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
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
#ifdef LUMBRIX_FUZZ_LARGE
    const QByteArray bytes
        = lumbrix::fuzz::declaredInFull(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
#else
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
#endif
    const QString broken = lumbrix::fuzz::exerciseMetafile(bytes);
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "broken promise: %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}

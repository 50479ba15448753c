// Draws one WMF or EMF with Lumbrix's player into a PNG, for tools/compare_metafiles.py.
//   lumbrix_render_metafile IN OUT.png [WIDTHxHEIGHT]
// Without a size the picture is drawn at 96 dots to the inch, at most 2000 pixels on its longer
// side. Prints the size drawn; exits non-zero with the reason when the file cannot be drawn.
#include "platform/picture_service.h"

#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace lumbrix;

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // the text needs the fonts of a GUI application
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: %s IN OUT.png [WIDTHxHEIGHT]\n", qPrintable(args.value(0)));
        return 2;
    }
    QSize size;
    if (args.size() == 4) {
        const auto m = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(args[3]);
        if (!m.hasMatch()) {
            std::fprintf(stderr, "bad size: %s\n", qPrintable(args[3]));
            return 2;
        }
        size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    } else {
        const Result<QSize> natural = measurePicture(args[1]);
        if (!natural.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(natural.error()));
            return 1;
        }
        const double w = natural.value().width() / 2540.0 * 96, h = natural.value().height() / 2540.0 * 96;
        const double shrink = std::min(1.0, 2000 / std::max({w, h, 1.0}));
        size = QSize(std::max(1, int(std::lround(w * shrink))), std::max(1, int(std::lround(h * shrink))));
    }
    const Result<QImage> image = renderPicture(args[1], size, QRect(QPoint(0, 0), size));
    if (!image.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(image.error()));
        return 1;
    }
    if (!image.value().save(args[2], "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    std::printf("%dx%d\n", size.width(), size.height());
    return 0;
}

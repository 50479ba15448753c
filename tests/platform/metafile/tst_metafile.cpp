#include "platform/metafile/dib.h"
#include "platform/metafile/metafile.h"
#include "platform/metafile/metafile_player.h"
#include "platform/picture/decoding.h"
#include "platform/picture_service.h"

#include <QElapsedTimer>
#include <QTest>

#include "metafile_writer.h"
#include "support/temp_folder.h"

using namespace lumbrix;
using namespace lumbrix::metafile;
using namespace lumbrix::test;

using Probes = QList<QPair<QPoint, QRgb>>;

/// The metafile player through its records: sizes from the headers, mapping, text, clipping,
/// bitmaps, mix modes, EMF+ files and damaged files. Each fixture is written record by
/// record; most are EMFs with a 100 mm frame on a device of 10 pixels to the millimetre,
/// drawn at 100 x 100 pixels, so one drawn pixel is ten device units.
class MetafileTest : public QObject
{
    Q_OBJECT

private slots:
    void sizeFromHeader_data();
    void sizeFromHeader();
    void mappingModes_data();
    void mappingModes();
    void textPlacement_data();
    void textPlacement();
    void escapementUnderAFlippedMapping_data();
    void escapementUnderAFlippedMapping();
    void textAfterAShape_data();
    void textAfterAShape();
    void fontHeightSign();
    void symbolFontDrawsItsOwnCharacters();
    void dingbatFontsDrawTheirSymbols();
    void hugeCharacterNoFaceHas();
    void clipping_data();
    void clipping();
    void pens_data();
    void pens();
    void hairlinesStayThinWhenEnlarged();
    void hatchedBrushShowsTheBackground();
    void solidHatchStylesTakeTheirColours_data();
    void solidHatchStylesTakeTheirColours();
    void arcDirection_data();
    void arcDirection();
    void bitmaps_data();
    void bitmaps();
    void mixModes_data();
    void mixModes();
    void wmfObjectsTakeTheLowestFreeSlot();
    void emfPlus_data();
    void emfPlus();
    void runLengthBitmapSize();
    void damagedFiles_data();
    void damagedFiles();
};

namespace {

constexpr QRgb white = 0xffffffff;
constexpr QRgb red = 0xffff0000;
constexpr QRgb blue = 0xff0000ff;
constexpr QRgb green = 0xff00ff00;
constexpr QRgb yellow = 0xffffff00;

QImage play(const QByteArray &bytes, QSize size = QSize(100, 100))
{
    const auto parsed = parseMetafile(bytes);
    if (!parsed)
        return QImage();
    const auto image = renderMetafile(*parsed, size, QRect(QPoint(0, 0), size));
    return image ? image->convertToFormat(QImage::Format_RGB32) : QImage();
}

/// The bounding box of everything that is not white.
QRect ink(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 160 || qGreen(p) < 160 || qBlue(p) < 160)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QString probeFailures(const QImage &image, const Probes &probes)
{
    QStringList wrong;
    for (const auto &[point, color] : probes) {
        const QRgb got = image.pixel(point) | 0xff000000;
        if (got != color)
            wrong << QStringLiteral("(%1,%2) is %3, not %4")
                         .arg(point.x())
                         .arg(point.y())
                         .arg(got, 8, 16, QLatin1Char('0'))
                         .arg(color, 8, 16, QLatin1Char('0'));
    }
    return wrong.join(QStringLiteral("; "));
}

/// A red rectangle at `r` (logical units) after `setup`.
QByteArray redRect(const std::function<void(EmfWriter &)> &setup, QRect r)
{
    EmfWriter w;
    setup(w);
    w.noPen().brush(1, Qt::red).rect(r);
    return w.finish();
}

Probes quadrantProbes()
{
    return {{{30, 30}, red}, {{70, 30}, green}, {{30, 70}, blue}, {{70, 70}, yellow}};
}

} // namespace

void MetafileTest::sizeFromHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("hiMetric");

    QTest::newRow("placeable, 1440 units per inch")
        << WmfWriter().placeable({0, 0, 1440, 720}, 1440).rect({0, 0, 10, 10}).finish() << QSize(2540, 1270);
    QTest::newRow("placeable, 1000 units per inch, negative origin")
        << WmfWriter().placeable({-500, -250, 1000, 500}, 1000).finish() << QSize(2540, 1270);
    QTest::newRow("placeable, halves round away from zero")
        << WmfWriter().placeable({0, 0, 1, 3}, 1016).finish() << QSize(3, 8); // 2.5 and 7.5
    QTest::newRow("placeable, 96 units per inch")
        << WmfWriter().placeable({10, 10, 100, 37}, 96).finish() << QSize(2646, 979);
    // 1234 x 567 HiMetric is no whole number of pixels: it must not be rounded through them.
    QTest::newRow("EMF frame") << EmfWriter({123, 456, 1234, 567}).finish() << QSize(1234, 567);
    QTest::newRow("no placeable header: the window, as twips")
        << WmfWriter().window({-100, 0, 2880, 1440}).rect({0, 0, 10, 10}).finish() << QSize(5080, 2540);
    QTest::newRow("no placeable header, no window: what it draws, as twips")
        << WmfWriter().noPen().brush(Qt::red).rect({100, 50, 1440, 720}).finish() << QSize(2540, 1270);
    // Sizes of kilometres are damage, not drawings: refused (an empty size below).
    QTest::newRow("placeable, 65535 units at 1 to the inch")
        << WmfWriter().placeable({-32768, 0, 65535, 10}, 1).finish() << QSize();
    QTest::newRow("EMF frame and bounds of 20 km") << EmfWriter({0, 0, 2'000'000'000, 100}, 1).finish() << QSize();
}

void MetafileTest::sizeFromHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, hiMetric);

    const TempFolder folder;
    const QString path = folder.write(QStringLiteral("drawing.wmf"), bytes);
    const auto measured = measurePicture(path);
    if (hiMetric.isEmpty()) {
        QVERIFY(!measured.ok());
        QCOMPARE(measured.error(), reason::damaged());
        return;
    }
    QVERIFY2(measured.ok(), qPrintable(measured.error()));
    QCOMPARE(*measured, hiMetric);
}

void MetafileTest::mappingModes_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Each row draws the same square, 10 to 30 mm from the top-left corner, in other units.
    const auto mode = [](int m) {
        return [m](EmfWriter &w) {
            w.record(emf::SetMapMode, {m});
        };
    };
    QTest::newRow("text") << redRect(mode(gdi::MmText), {100, 100, 200, 200});
    QTest::newRow("lometric") << redRect(mode(gdi::MmLoMetric), {100, -300, 200, 200});
    QTest::newRow("himetric") << redRect(mode(gdi::MmHiMetric), {1000, -3000, 2000, 2000});
    QTest::newRow("loenglish") << redRect(mode(gdi::MmLoEnglish), {39, -118, 79, 79});
    QTest::newRow("hienglish") << redRect(mode(gdi::MmHiEnglish), {394, -1181, 787, 787});
    QTest::newRow("twips") << redRect(mode(gdi::MmTwips), {567, -1701, 1134, 1134});
    QTest::newRow("isotropic keeps the smaller scale") << redRect(
        [](EmfWriter &w) {
            w.record(emf::SetMapMode, {gdi::MmIsotropic});
            w.record(emf::SetWindowExtEx, {1000, 1000});
            w.record(emf::SetViewportExtEx, {500, 1000});
        },
        {200, 200, 400, 400});
    QTest::newRow("anisotropic, negative extent flips y") << redRect(
        [](EmfWriter &w) {
            w.record(emf::SetMapMode, {gdi::MmAnisotropic});
            w.record(emf::SetWindowExtEx, {100, 100});
            w.record(emf::SetViewportExtEx, {1000, -1000});
            w.record(emf::SetViewportOrgEx, {0, 1000});
        },
        {10, 70, 20, 20});
    QTest::newRow("anisotropic, window origin") << redRect(
        [](EmfWriter &w) {
            w.record(emf::SetMapMode, {gdi::MmAnisotropic});
            w.record(emf::SetWindowOrgEx, {-50, -50});
            w.record(emf::SetWindowExtEx, {100, 100});
            w.record(emf::SetViewportExtEx, {1000, 1000});
        },
        {-40, -40, 20, 20});
    QTest::newRow("world transform") << redRect(
        [](EmfWriter &w) {
            w.record(emf::SetWorldTransform, Fields().f32({2, 0, 0, 2, -100, -100}));
        },
        {100, 100, 100, 100});
    // The description starts where the optional fields would: its text is no size.
    QTest::newRow("EMF description at offset 88") << redRect(
        [](EmfWriter &w) {
            w.description(QStringLiteral("Metafile Companion Drawing.emf"));
        },
        {100, 100, 200, 200});
    QTest::newRow("WMF window flipping y") << WmfWriter()
                                                  .placeable({0, 0, 100, 100}, 1440)
                                                  .window({0, 100, 100, -100})
                                                  .noPen()
                                                  .brush(Qt::red)
                                                  .rect({10, 70, 20, 20})
                                                  .finish();
}

void MetafileTest::mappingModes()
{
    QFETCH(QByteArray, bytes);
    const QImage image = play(bytes);
    QVERIFY(!image.isNull());
    const Probes probes
        = {{{20, 20}, red}, {{12, 28}, red}, {{5, 5}, white}, {{35, 35}, white}, {{20, 80}, white}, {{80, 20}, white}};
    const QString failures = probeFailures(image, probes);
    QVERIFY2(failures.isEmpty(), qPrintable(failures));
}

void MetafileTest::textPlacement_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QRect>("allowed"); // where all ink must lie; null: no ink at all
    QTest::addColumn<QSize>("least"); // the least size of the ink

    // "HH" 20 pixels high, its reference point at the middle of the picture.
    const auto text = [](int align,
                          int escapement = 0,
                          int options = 0,
                          QList<int> dx = {},
                          bool yUp = false,
                          const QString &chars = QStringLiteral("HH")) {
        EmfWriter w;
        if (yUp)
            w.record(emf::SetMapMode, {gdi::MmLoMetric});
        w.font(1, -200, escapement).record(emf::SetBkMode, {1}).record(emf::SetTextAlign, {align});
        return w.text(QPoint(500, yUp ? -500 : 500), chars, options, dx).finish();
    };
    // The face lacks the second character, which comes from another installed face.
    const QString borrowed = QStringLiteral("H\u2318");
    QTest::newRow("left, top") << text(0) << QRect(QPoint(49, 49), QPoint(99, 75)) << QSize(20, 12);
    QTest::newRow("right, bottom") << text(gdi::TaRight | gdi::TaBottom) << QRect(QPoint(0, 0), QPoint(51, 51))
                                   << QSize(20, 12);
    QTest::newRow("centre, baseline") << text(gdi::TaCenter | gdi::TaBaseline) << QRect(QPoint(33, 30), QPoint(67, 51))
                                      << QSize(20, 12);
    QTest::newRow("escapement 90 degrees")
        << text(gdi::TaBaseline, 900) << QRect(QPoint(25, 15), QPoint(51, 51)) << QSize(12, 20);
    QTest::newRow("advances from the record")
        << text(0, 0, 0, {300, 100}) << QRect(QPoint(49, 49), QPoint(99, 75)) << QSize(40, 12);
    QTest::newRow("a character from another face")
        << text(0, 0, 0, {}, false, borrowed) << QRect(QPoint(49, 49), QPoint(99, 75)) << QSize(20, 12);
    QTest::newRow("a character from another face, turned")
        << text(gdi::TaBaseline, 900, 0, {}, false, borrowed) << QRect(QPoint(25, 15), QPoint(51, 51)) << QSize(12, 20);
    QTest::newRow("glyph indexes are left out") << text(0, 0, gdi::EtoGlyphIndex) << QRect() << QSize();
}

void MetafileTest::textPlacement()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QRect, allowed);
    QFETCH(QSize, least);

    const QImage image = play(bytes);
    const QRect box = ink(image);
    if (allowed.isNull()) {
        QVERIFY2(box.isNull(), qPrintable(QStringLiteral("ink at %1,%2").arg(box.x()).arg(box.y())));
        return;
    }
    const QString where
        = QStringLiteral("ink %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
    QVERIFY2(allowed.contains(box), qPrintable(where));
    QVERIFY2(box.width() >= least.width() && box.height() >= least.height(), qPrintable(where));
}

void MetafileTest::escapementUnderAFlippedMapping_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QRect>("allowed"); // where all ink must lie
    QTest::addColumn<QSize>("least"); // the least size of the ink

    // "HH" 20 pixels high on its baseline from the middle of the picture, in a mapping whose
    // y axis points up. GDI turns the escapement the other way when the mapping mirrors an
    // axis: an axis title at 270 degrees rises from its reference point.
    enum Mapping { Anisotropic, LoMetric, Both };
    const auto text = [](Mapping mapping, int escapement, int align = gdi::TaBaseline) {
        EmfWriter w;
        if (mapping == LoMetric) {
            w.record(emf::SetMapMode, {gdi::MmLoMetric});
        } else {
            w.record(emf::SetMapMode, {gdi::MmAnisotropic});
            w.record(emf::SetWindowExtEx, {1000, -1000});
            if (mapping == Both)
                w.record(emf::SetViewportExtEx, {1000, -1000});
            else
                w.record(emf::SetWindowOrgEx, {0, 1000}).record(emf::SetViewportExtEx, {1000, 1000});
        }
        w.font(1, -200, escapement).record(emf::SetBkMode, {1}).record(emf::SetTextAlign, {align});
        return w.text(QPoint(500, mapping == LoMetric ? -500 : 500), QStringLiteral("HH")).finish();
    };
    const QRect rising(QPoint(25, 10), QPoint(51, 51));
    const QRect falling(QPoint(49, 49), QPoint(75, 90));
    QTest::newRow("anisotropic, 270 degrees rises") << text(Anisotropic, 2700) << rising << QSize(12, 20);
    QTest::newRow("anisotropic, 90 degrees falls") << text(Anisotropic, 900) << falling << QSize(12, 20);
    QTest::newRow("anisotropic, 270 degrees, right-aligned ends at its point")
        << text(Anisotropic, 2700, gdi::TaBaseline | gdi::TaRight) << falling.translated(-24, 0) << QSize(12, 20);
    QTest::newRow("lometric, 270 degrees rises") << text(LoMetric, 2700) << rising << QSize(12, 20);
    QTest::newRow("both extents negative: 90 degrees rises") << text(Both, 900) << rising << QSize(12, 20);
    QTest::newRow("anisotropic, no escapement reads left to right")
        << text(Anisotropic, 0) << QRect(QPoint(49, 30), QPoint(99, 51)) << QSize(20, 12);
}

void MetafileTest::escapementUnderAFlippedMapping()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QRect, allowed);
    QFETCH(QSize, least);

    const QRect box = ink(play(bytes));
    const QString where
        = QStringLiteral("ink %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
    QVERIFY2(!box.isNull() && allowed.contains(box), qPrintable(where));
    QVERIFY2(box.width() >= least.width() && box.height() >= least.height(), qPrintable(where));
}

void MetafileTest::textAfterAShape_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QRect>("allowed"); // where all ink must lie
    QTest::addColumn<QSize>("least"); // the least size of the ink

    // A shape in the top-left corner, then "HH" 20 pixels high in `color` with its top-left
    // corner at the middle of the picture: the text must be drawn, and there, whatever the
    // shape left in the painter.
    enum Shape { NullPenRect, FilledPath, PenRect };
    const auto text = [](Shape shape, QColor color, int width = 0, int escapement = 0, int bkMode = 1) {
        EmfWriter w;
        if (shape == PenRect)
            w.record(emf::CreatePen, Fields().i32({2, gdi::PsSolid, 20, 0}).color(Qt::red))
                .record(emf::SelectObject, {2});
        else
            w.noPen();
        w.brush(1, Qt::green);
        if (shape == FilledPath)
            w.record(emf::BeginPath, {})
                .rect({0, 0, 100, 100})
                .record(emf::EndPath, {})
                .record(emf::FillPath, {0, 0, -1, -1});
        else
            w.rect({0, 0, 100, 100});
        w.font(3, -200, escapement, QStringLiteral("Liberation Sans"), 0, width)
            .record(emf::SetTextColor, Fields().color(color))
            .record(emf::SetBkMode, {bkMode})
            .record(emf::SetTextAlign, {escapement ? gdi::TaBaseline : 0});
        return w.text(QPoint(500, 500), QStringLiteral("HH")).finish();
    };
    const QRect below(QPoint(49, 49), QPoint(99, 80));
    const QRect rising(QPoint(25, 0), QPoint(51, 51));
    QTest::newRow("black after a null pen") << text(NullPenRect, Qt::black) << below << QSize(20, 12);
    QTest::newRow("black after a filled path") << text(FilledPath, Qt::black) << below << QSize(20, 12);
    QTest::newRow("red after a null pen") << text(NullPenRect, Qt::red) << below << QSize(20, 12);
    QTest::newRow("black, opaque, after a null pen") << text(NullPenRect, Qt::black, 0, 0, 2) << below << QSize(20, 12);
    QTest::newRow("stretched, after an opaque shape") << text(PenRect, Qt::black, 150) << below << QSize(25, 12);
    QTest::newRow("stretched, opaque, after an opaque shape")
        << text(PenRect, Qt::black, 150, 0, 2) << below << QSize(25, 12);
    QTest::newRow("turned, after an opaque shape") << text(PenRect, Qt::black, 0, 900) << rising << QSize(12, 20);
    QTest::newRow("turned and stretched, after an opaque shape")
        << text(PenRect, Qt::black, 150, 900) << rising << QSize(12, 25);
}

void MetafileTest::textAfterAShape()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QRect, allowed);
    QFETCH(QSize, least);

    const QImage image = play(bytes);
    // the shape is green and red; the text is any other colour
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qGreen(p) < 160 && (qRed(p) < 160 || qBlue(p) < 160) && !(x < 15 && y < 15))
                box |= QRect(x, y, 1, 1);
        }
    }
    const QString where
        = QStringLiteral("ink %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
    QVERIFY2(!box.isNull() && allowed.contains(box), qPrintable(where));
    QVERIFY2(box.width() >= least.width() && box.height() >= least.height(), qPrintable(where));
}

void MetafileTest::fontHeightSign()
{
    // A negative height is the character's, a positive one the cell's, which holds the
    // internal leading too: the same number gives a smaller letter.
    const auto letter = [](int height) {
        return ink(play(EmfWriter().font(1, height).text({100, 100}, QStringLiteral("H")).finish())).height();
    };
    const int character = letter(-400), cell = letter(400);
    QVERIFY2(character > cell && cell > 20, qPrintable(QStringLiteral("%1 and %2").arg(character).arg(cell)));
}

void MetafileTest::symbolFontDrawsItsOwnCharacters()
{
    // In the Symbol font "a" is alpha, and so is U+F061, the same code in the private use area.
    const auto draw = [](const QString &text, int charset) {
        return play(EmfWriter().font(1, -400, 0, QStringLiteral("Symbol"), charset).text({100, 100}, text).finish());
    };
    const QImage alpha = draw(QStringLiteral("\u03b1"), 0);
    QVERIFY(!ink(alpha).isNull());
    QCOMPARE(draw(QStringLiteral("a"), gdi::SymbolCharset), alpha);
    QCOMPARE(draw(QStringLiteral("\uf061"), gdi::SymbolCharset), alpha);
    QVERIFY(draw(QStringLiteral("a"), 0) != alpha);
}

void MetafileTest::dingbatFontsDrawTheirSymbols()
{
    // Wingdings "J" is a smiling face, Wingdings 2 "P" a check mark, whatever the character
    // set the record names and as the private use area carries them too; the letters of a
    // symbol font whose symbols are not known are left out rather than drawn as letters.
    const auto draw = [](const QString &text, const QString &face, int charset) {
        return play(EmfWriter().font(1, -400, 0, face, charset).text({100, 100}, text).finish());
    };
    const QString dejavu = QStringLiteral("DejaVu Sans");
    const QImage smile = draw(QStringLiteral("\u263a"), dejavu, 0);
    QVERIFY(!ink(smile).isNull());
    QCOMPARE(draw(QStringLiteral("J"), QStringLiteral("Wingdings"), gdi::SymbolCharset), smile);
    QCOMPARE(draw(QStringLiteral("\uf04a"), QStringLiteral("Wingdings"), gdi::SymbolCharset), smile);
    QCOMPARE(draw(QStringLiteral("J"), QStringLiteral("WingDings"), gdi::DefaultCharset), smile);
    const QImage check = draw(QStringLiteral("\u2713"), dejavu, 0);
    QVERIFY(!ink(check).isNull());
    QCOMPARE(draw(QStringLiteral("P"), QStringLiteral("Wingdings 2"), gdi::SymbolCharset), check);
    QVERIFY(ink(draw(QStringLiteral("ABC"), QStringLiteral("Webdings"), gdi::SymbolCharset)).isNull());
    // the same through a WMF's ANSI text: a round face, not a tall narrow letter
    const QByteArray wmf = WmfWriter()
                               .placeable({0, 0, 1000, 1000}, 254)
                               .window({0, 0, 1000, 1000})
                               .record(wmf::CreateFontIndirect,
                                   Fields()
                                       .i16({-400, 0, 0, 0, 400})
                                       .u8({0, 0, 0, gdi::SymbolCharset, 0, 0, 0, 0})
                                       .bytes(QByteArrayLiteral("Wingdings\0")))
                               .record(wmf::SelectObject, {0})
                               .record(wmf::TextOut, Fields().i16({1}).bytes(QByteArray("J\0", 2)).i16({100, 100}))
                               .finish();
    const QRect face = ink(play(wmf));
    QVERIFY2(!face.isNull() && std::abs(face.width() - face.height()) < 6,
        qPrintable(QStringLiteral("%1x%2").arg(face.width()).arg(face.height())));
}

void MetafileTest::hugeCharacterNoFaceHas()
{
    // No installed face has U+0C00, so Qt draws a box for it, and draws that box through its
    // glyph cache at any size: at 20000 pixels, seconds and gigabytes for one character.
    // On the baseline at the bottom left, the box fills the picture; the H, moved left by
    // most of its width, shows its right stem.
    const auto huge = [](int x, const QString &text) {
        return play(
            EmfWriter().font(1, -200000).record(emf::SetTextAlign, {gdi::TaBaseline}).text({x, 1000}, text).finish());
    };
    QElapsedTimer timer;
    timer.start();
    const QRect box = ink(huge(0, QStringLiteral("\u0c00")));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    QVERIFY2(
        box.width() > 90 && box.height() > 90, qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
    const QRect stem = ink(huge(-16000, QStringLiteral("H")));
    QVERIFY2(stem.left() > 0 && stem.right() == 99 && stem.height() == 100,
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(stem.x()).arg(stem.y()).arg(stem.width()).arg(stem.height())));
}

void MetafileTest::clipping_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Probes>("probes");

    EmfWriter saved;
    saved.noPen()
        .record(emf::IntersectClipRect, {100, 100, 600, 600})
        .record(emf::SaveDc, Fields())
        .record(emf::IntersectClipRect, {100, 100, 300, 300})
        .record(emf::ExcludeClipRect, {100, 100, 200, 200})
        .brush(1, Qt::blue)
        .rect({0, 0, 1000, 1000})
        .record(emf::RestoreDc, {-1})
        .brush(2, Qt::red)
        .rect({400, 400, 600, 600});
    QTest::newRow("SaveDC and RestoreDC")
        << saved.finish()
        << Probes {{{25, 25}, blue}, {{15, 15}, white}, {{35, 35}, white}, {{50, 50}, red}, {{70, 70}, white}};

    // A region in device units under a mapping of ten device units to the logical one.
    EmfWriter region;
    region.record(emf::SetMapMode, {gdi::MmAnisotropic})
        .record(emf::SetWindowExtEx, {100, 100})
        .record(emf::SetViewportExtEx, {1000, 1000})
        .record(emf::ExtSelectClipRgn,
            Fields().i32({48, gdi::RgnCopy, 32, 1, 1, 16, 100, 100, 300, 300}).i32({100, 100, 300, 300}))
        .noPen()
        .brush(1, Qt::red)
        .rect({0, 0, 100, 100});
    QTest::newRow("region in device units")
        << region.finish() << Probes {{{20, 20}, red}, {{5, 5}, white}, {{40, 40}, white}};

    EmfWriter path;
    path.record(emf::BeginPath, Fields())
        .record(emf::Ellipse, {0, 0, 1000, 1000})
        .record(emf::EndPath, Fields())
        .record(emf::SelectClipPath, {gdi::RgnCopy})
        .noPen()
        .brush(1, Qt::red)
        .rect({0, 0, 1000, 1000});
    QTest::newRow("clip path") << path.finish() << Probes {{{50, 50}, red}, {{3, 3}, white}, {{96, 96}, white}};
}

void MetafileTest::clipping()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Probes, probes);
    const QString failures = probeFailures(play(bytes), probes);
    QVERIFY2(failures.isEmpty(), qPrintable(failures));
}

void MetafileTest::pens_data()
{
    QTest::addColumn<QByteArray>("pen"); // records that make object 1 a pen
    QTest::addColumn<int>("thinnest");
    QTest::addColumn<int>("thickest"); // 0: no ink at all
    QTest::addColumn<bool>("dashed");

    const auto pen = [](int style, int width) {
        return EmfWriter().record(emf::CreatePen, {1, style, width, 0, 0}).finish();
    };
    const auto extPen = [](int style, int width) {
        return EmfWriter().record(emf::ExtCreatePen, {1, 0, 0, 0, 0, style, width, 0, 0, 0, 0}).finish();
    };
    QTest::newRow("null") << pen(gdi::PsNull, 0) << 0 << 0 << false;
    QTest::newRow("width 0: one pixel") << pen(gdi::PsSolid, 0) << 1 << 2 << false;
    QTest::newRow("60 units: six pixels") << pen(gdi::PsSolid, 60) << 5 << 7 << false;
    QTest::newRow("dashes") << pen(gdi::PsDash, 0) << 1 << 2 << true;
    QTest::newRow("a wide plain pen draws dashes solid") << pen(gdi::PsDash | gdi::PsEndcapFlat, 60) << 5 << 7 << false;
    QTest::newRow("geometric pen keeps its dashes")
        << extPen(gdi::PsGeometric | gdi::PsDash | gdi::PsEndcapFlat, 60) << 5 << 7 << true;
    QTest::newRow("cosmetic pen: one device unit") << extPen(gdi::PsSolid, 60) << 1 << 2 << false;
}

void MetafileTest::pens()
{
    QFETCH(QByteArray, pen);
    QFETCH(int, thinnest);
    QFETCH(int, thickest);
    QFETCH(bool, dashed);

    // the pen's records, taken from a file of their own, then a line across the middle
    EmfWriter w;
    w.record(emf::SetBkMode, {1});
    QByteArray bytes
        = w.record(emf::SelectObject, {1}).record(emf::MoveToEx, {100, 500}).record(emf::LineTo, {900, 500}).finish();
    bytes.insert(108, pen.mid(108).chopped(20));
    const QImage image = play(bytes);
    const QRect box = ink(image);
    if (thickest == 0) {
        QVERIFY(box.isNull());
        return;
    }
    QVERIFY2(box.height() >= thinnest && box.height() <= thickest, qPrintable(QString::number(box.height())));
    int runs = 0;
    bool inside = false;
    const int y = box.center().y();
    for (int x = 0; x < image.width(); ++x) {
        const bool inked = qRed(image.pixel(x, y)) < 160;
        runs += inked && !inside;
        inside = inked;
    }
    QCOMPARE(runs > 1, dashed);
}

void MetafileTest::hairlinesStayThinWhenEnlarged()
{
    // A picture 10 mm wide on a device of 10 pixels to the millimetre, drawn 400 pixels wide:
    // four pixels to a device unit. A width-0 pen, and ExtCreatePen's cosmetic pen, are one
    // pixel wide at any scale; a pen 1 unit wide grows with the picture.
    const auto line = [](quint32 type, std::initializer_list<qint64> pen) {
        const QByteArray bytes = EmfWriter(QRect(0, 0, 1000, 1000))
                                     .record(type, pen)
                                     .record(emf::SelectObject, {1})
                                     .record(emf::MoveToEx, {10, 50})
                                     .record(emf::LineTo, {90, 50})
                                     .finish();
        return ink(play(bytes, QSize(400, 400))).height();
    };
    const int hairline = line(emf::CreatePen, {1, gdi::PsSolid, 0, 0, 0});
    const int cosmetic = line(emf::ExtCreatePen, {1, 0, 0, 0, 0, gdi::PsSolid, 5, 0, 0, 0, 0});
    const int oneUnit = line(emf::CreatePen, {1, gdi::PsSolid, 1, 0, 0});
    QVERIFY2(hairline >= 1 && hairline <= 2, qPrintable(QString::number(hairline)));
    QVERIFY2(cosmetic >= 1 && cosmetic <= 2, qPrintable(QString::number(cosmetic)));
    QVERIFY2(oneUnit >= 4 && oneUnit <= 5, qPrintable(QString::number(oneUnit)));
}

void MetafileTest::hatchedBrushShowsTheBackground()
{
    // A blue cross hatch on an opaque yellow background: both colours inside the square.
    const QByteArray bytes
        = EmfWriter()
              .record(emf::SetBkColor, Fields().color(Qt::yellow))
              .record(emf::CreateBrushIndirect, Fields().i32({1, gdi::BsHatched}).color(Qt::blue).i32({4}))
              .record(emf::SelectObject, {1})
              .noPen()
              .rect({100, 100, 800, 800})
              .finish();
    const QImage image = play(bytes);
    int blues = 0, yellows = 0;
    for (int y = 20; y < 80; ++y) {
        for (int x = 20; x < 80; ++x) {
            blues += image.pixel(x, y) == blue;
            yellows += image.pixel(x, y) == yellow;
        }
    }
    QVERIFY2(blues > 200 && yellows > 1000, qPrintable(QStringLiteral("%1 blue, %2 yellow").arg(blues).arg(yellows)));
    QCOMPARE(image.pixel(5, 5), white);
}

void MetafileTest::solidHatchStylesTakeTheirColours_data()
{
    QTest::addColumn<int>("hatch");
    QTest::addColumn<QRgb>("color");

    // the brush is blue, the text red, the background yellow
    QTest::newRow("HS_SOLIDCLR") << 6 << blue;
    QTest::newRow("HS_DITHEREDCLR") << 7 << blue;
    QTest::newRow("HS_SOLIDTEXTCLR") << 8 << red;
    QTest::newRow("HS_DITHEREDTEXTCLR") << 9 << red;
    QTest::newRow("HS_SOLIDBKCLR") << 10 << yellow;
    QTest::newRow("HS_DITHEREDBKCLR") << 11 << yellow;
}

void MetafileTest::solidHatchStylesTakeTheirColours()
{
    QFETCH(int, hatch);
    QFETCH(QRgb, color);

    const QByteArray bytes
        = EmfWriter()
              .record(emf::SetBkColor, Fields().color(Qt::yellow))
              .record(emf::SetTextColor, Fields().color(Qt::red))
              .record(emf::CreateBrushIndirect, Fields().i32({1, gdi::BsHatched}).color(Qt::blue).i32({hatch}))
              .record(emf::SelectObject, {1})
              .noPen()
              .rect({100, 100, 800, 800})
              .finish();
    const QImage image = play(bytes);
    const QString failures = probeFailures(image, {{{50, 50}, color}, {{20, 80}, color}, {{5, 5}, white}});
    QVERIFY2(failures.isEmpty(), qPrintable(failures));
}

void MetafileTest::arcDirection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Probes>("probes");

    // A pie from the right-hand point to the top one: counter-clockwise on the page by
    // default, whichever way the mapping counts y.
    const auto pie = [](bool yUp, bool clockwise) {
        EmfWriter w;
        if (yUp)
            w.record(emf::SetMapMode, {gdi::MmLoMetric}).record(emf::SetViewportOrgEx, {0, 1000});
        if (clockwise)
            w.record(emf::SetArcDirection, {2});
        const int top = yUp ? 900 : 100, bottom = yUp ? 100 : 900;
        w.noPen().brush(1, Qt::red).record(emf::Pie, {100, top, 900, bottom, 900, 500, 500, top});
        return w.finish();
    };
    const Probes topRight = {{{65, 35}, red}, {{35, 65}, white}, {{35, 35}, white}};
    const Probes otherThree = {{{65, 35}, white}, {{35, 65}, red}, {{35, 35}, red}};
    QTest::newRow("counter-clockwise") << pie(false, false) << topRight;
    QTest::newRow("clockwise") << pie(false, true) << otherThree;
    QTest::newRow("counter-clockwise, y upwards") << pie(true, false) << topRight;
}

void MetafileTest::arcDirection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Probes, probes);
    const QString failures = probeFailures(play(bytes), probes);
    QVERIFY2(failures.isEmpty(), qPrintable(failures));
}

void MetafileTest::bitmaps_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QRect dest(100, 100, 800, 800);
    QTest::newRow("StretchDIBits, bottom-up")
        << EmfWriter().record(emf::StretchDiBits, stretchDibits(dib2x2(24, false), dest)).finish();
    QTest::newRow("StretchDIBits, top-down")
        << EmfWriter().record(emf::StretchDiBits, stretchDibits(dib2x2(24, true), dest)).finish();
    QTest::newRow("StretchDIBits, palette")
        << EmfWriter().record(emf::StretchDiBits, stretchDibits(dib2x2(8, false), dest)).finish();
    QTest::newRow("StretchDIBits, PNG payload")
        << EmfWriter().record(emf::StretchDiBits, stretchDibits(dib2x2(24, false, 5), dest)).finish();
    QTest::newRow("WMF StretchDIB")
        << WmfWriter()
               .placeable({0, 0, 100, 100}, 1440)
               .record(wmf::StretchDib,
                   Fields().i32({0xcc0020}).i16({0, 2, 2, 0, 0, 80, 80, 10, 10}).bytes(dib2x2(24, false)))
               .finish();
}

void MetafileTest::bitmaps()
{
    QFETCH(QByteArray, bytes);
    const QString failures = probeFailures(play(bytes), quadrantProbes());
    QVERIFY2(failures.isEmpty(), qPrintable(failures));
}

void MetafileTest::mixModes_data()
{
    QTest::addColumn<int>("rop2");
    QTest::addColumn<QRgb>("result"); // a blue rectangle drawn over red

    QTest::newRow("copy") << 13 << blue;
    QTest::newRow("nothing") << 11 << red;
    QTest::newRow("invert") << 6 << 0xff00ffffu;
    QTest::newRow("xor") << 7 << 0xffff00ffu;
    QTest::newRow("and") << 9 << 0xff000000u;
    QTest::newRow("black") << 1 << 0xff000000u;
}

void MetafileTest::mixModes()
{
    QFETCH(int, rop2);
    QFETCH(QRgb, result);

    EmfWriter w;
    w.noPen().brush(1, Qt::red).rect({0, 0, 1000, 1000});
    w.record(emf::SetRop2, {rop2}).brush(2, Qt::blue).rect({200, 200, 400, 400});
    // text ignores the mix mode
    w.font(3, -300).record(emf::SetTextColor, Fields().color(Qt::green)).text({100, 650}, QStringLiteral("HHHH"));
    const QImage image = play(w.finish());
    QCOMPARE(image.pixel(40, 40), result);
    QCOMPARE(image.pixel(10, 10), red);
    QCOMPARE(ink(image.copy(0, 60, 100, 40)).isNull(), false);
    int greenPixels = 0;
    for (int x = 0; x < 100; ++x)
        greenPixels += qGreen(image.pixel(x, 75)) > 200 && qRed(image.pixel(x, 75)) < 60;
    QVERIFY(greenPixels > 5);
}

void MetafileTest::wmfObjectsTakeTheLowestFreeSlot()
{
    const auto brush = [](QColor c) {
        return Fields().i16({0}).color(c).i16({0});
    };
    const QByteArray bytes = WmfWriter()
                                 .placeable({0, 0, 100, 100}, 1440)
                                 .record(wmf::CreateBrushIndirect, brush(Qt::red)) // slot 0
                                 .record(wmf::CreateBrushIndirect, brush(Qt::blue)) // slot 1
                                 .record(wmf::DeleteObject, {0})
                                 .record(wmf::CreateBrushIndirect, brush(Qt::green)) // slot 0 again
                                 .record(wmf::SelectObject, {0})
                                 .rect({10, 10, 80, 80})
                                 .finish();
    QCOMPARE(play(bytes).pixel(50, 50), green);
}

void MetafileTest::emfPlus_data()
{
    QTest::addColumn<bool>("dual");
    QTest::newRow("dual: the GDI records draw") << true;
    QTest::newRow("EMF+ only") << false;
}

void MetafileTest::emfPlus()
{
    QFETCH(bool, dual);

    const QByteArray bytes = EmfWriter()
                                 .record(emf::Comment, emfPlusHeader(dual))
                                 .noPen()
                                 .brush(1, Qt::red)
                                 .rect({100, 100, 800, 800})
                                 .finish();
    const TempFolder folder;
    const QString path = folder.write(QStringLiteral("plus.emf"), bytes);
    const auto size = measurePicture(path);
    const auto image = renderPicture(path, {100, 100}, {0, 0, 100, 100});
    if (dual) {
        QVERIFY(size.ok());
        QVERIFY(image.ok());
        QCOMPARE(image->pixel(50, 50), red);
    } else {
        QCOMPARE(size.error(), reason::emfPlusOnly());
        QCOMPARE(image.error(), reason::emfPlusOnly());
    }
}

void MetafileTest::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("redDrawn"); // the red square, before the damage
    QTest::addColumn<bool>("blueDrawn"); // the blue one, after it

    const auto file = [](const QByteArray &damage) {
        EmfWriter w;
        w.noPen().brush(1, Qt::red).rect({100, 100, 200, 200});
        QByteArray bytes = w.finish();
        // the damaged record goes just before the blue square
        EmfWriter blue;
        blue.brush(2, Qt::blue).rect({600, 600, 200, 200});
        const QByteArray blueRecords = blue.finish().mid(108).chopped(20);
        bytes.insert(bytes.size() - 20, damage + blueRecords);
        return bytes;
    };
    const auto record = [](quint32 type, const QByteArray &params) {
        return QByteArray(Fields().i32({type, 8 + params.size()}).bytes(params));
    };
    QByteArray whole = file(QByteArray());
    QTest::newRow("intact") << whole << true << true;
    QTest::newRow("cut in the last square") << whole.left(whole.size() - 30) << true << false;
    QTest::newRow("record longer than the file") << file(Fields().i32({emf::Rectangle, 0x7ffffff0})) << true << false;
    QTest::newRow("record of no bytes") << file(Fields().i32({emf::Rectangle, 0})) << true << false;
    QTest::newRow("more points than the record holds")
        << file(record(emf::Polygon, Fields().i32({0, 0, 0, 0, 0x40000000, 1, 1}))) << true << true;
    // 9000 x 9000 black pixels over the red square: more than a bitmap may have, left out
    const int side = 9000, stride = (side + 31) / 32 * 4;
    const QByteArray huge = Fields()
                                .i32({40, side, side})
                                .i16({1, 1})
                                .i32({0, 0, 0, 0, 2, 0})
                                .i32({0, 0})
                                .bytes(QByteArray(qsizetype(stride) * side, '\0'));
    QTest::newRow("bitmap of 81 megapixels")
        << file(record(emf::StretchDiBits, stretchDibits(huge, {0, 0, 500, 500}, 48))) << true << true;
    QTest::newRow("string past the record") << file(record(
        emf::ExtTextOutW, Fields().i32({0, 0, 0, 0, 2}).f32({1, 1}).i32({10, 10, 0x7fffffff, 76, 0, 0, 0, 0, 0, 0})))
                                            << true << true;
    QTest::newRow("transform that is not a number")
        << file(record(emf::SetWorldTransform, Fields().f32({std::nanf(""), 0, 0, 1, 0, 0}))) << true << true;
    QTest::newRow("transform that flattens everything")
        << file(record(emf::SetWorldTransform, Fields().f32({0, 0, 0, 0, 0, 0}))) << true << true;
    // a red pen, so that its ink, which covers everything, leaves the red square red
    QTest::newRow("pen two billion units wide")
        << file(record(emf::CreatePen, Fields().i32({5, 0, 0x7fffffff, 0, 0xff}))
               + record(emf::SelectObject, Fields().i32({5})) + record(emf::Ellipse, Fields().i32({0, 0, 1000, 1000}))
               + record(emf::SelectObject, Fields().i32({qint64(0x80000008)})))
        << true << true;
    QByteArray saves;
    for (int i = 0; i < 5000; ++i)
        saves += record(emf::SaveDc, QByteArray());
    QTest::newRow("RestoreDC further back than saved")
        << file(saves + record(emf::RestoreDc, Fields().i32({-100000}))) << true << true;
    QTest::newRow("object index out of range")
        << file(record(emf::CreateBrushIndirect, Fields().i32({0x7fffffff, 0, 0, 0}))
               + record(emf::SelectObject, Fields().i32({0x7ffffffe})))
        << true << true;
    // A path that grows past the limit is dropped: the black fill never covers the red square.
    QByteArray path = record(emf::BeginPath, QByteArray()) + record(emf::Rectangle, Fields().i32({0, 0, 1000, 1000}));
    Fields zigzag;
    zigzag.i32({0, 0, 0, 0, 4000});
    for (int k = 0; k < 4000; ++k)
        zigzag.i32({k % 1000, k % 2 * 1000});
    for (int i = 0; i < 300; ++i)
        path += record(emf::PolyBezier, zigzag);
    path += record(emf::SelectObject, Fields().i32({qint64(0x80000004)}));
    QTest::newRow("path too long") << file(path + record(emf::FillPath, Fields().i32({0, 0, 0, 0}))) << true << true;

    const QByteArray wmf
        = WmfWriter().placeable({0, 0, 100, 100}, 1440).noPen().brush(Qt::red).rect({10, 10, 20, 20}).finish();
    QTest::newRow("WMF cut in a record") << wmf.left(wmf.size() - 8) << false << false;
    QByteArray wmfHuge = wmf;
    wmfHuge.insert(wmf.size() - 6, Fields().i32({0x7fffffff}).i16({wmf::Polygon}));
    QTest::newRow("WMF record longer than the file") << wmfHuge << true << false;
}

void MetafileTest::runLengthBitmapSize()
{
    // An 8-bit run-length bitmap: one run of two pixels of colour 1, end of bitmap.
    const auto rle = [](int side) {
        return QByteArray(
            Fields().i32({40, side, side}).i16({1, 8}).i32({1, 0, 0, 0, 2, 0}).i32({0, 0x00ff0000}).u8({2, 1, 0, 1}));
    };
    const auto decode = [](const QByteArray &dib) {
        return decodeDib(reinterpret_cast<const uchar *>(dib.constData()),
            48,
            reinterpret_cast<const uchar *>(dib.constData()) + 48,
            dib.size() - 48)
            .rows;
    };
    const QImage small = decode(rle(40));
    QCOMPARE(small.size(), QSize(40, 40));
    QCOMPARE(small.pixel(1, 39), qRgb(255, 0, 0)); // bottom-up: the first run is the last row
    // 7000 x 7000 from four bytes: within the bitmap limit, but nearly all of it blank work.
    QVERIFY(decode(rle(7000)).isNull());
}

void MetafileTest::damagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, redDrawn);
    QFETCH(bool, blueDrawn);

    const auto parsed = parseMetafile(bytes);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
    const auto image = renderMetafile(*parsed, {100, 100}, {0, 0, 100, 100});
    QVERIFY(image.ok());
    QCOMPARE(image->pixel(20, 20) == red, redDrawn);
    QCOMPARE(image->pixel(70, 70) == blue, blueDrawn);
}

QTEST_MAIN(MetafileTest)
#include "tst_metafile.moc"

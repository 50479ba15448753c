/*
 * Assembles WMF and EMF inputs byte for byte through the tests' record writers. The `detail`
 * helpers lay out payloads whose counts, sizes and offsets depend on one another. The two corpus
 * functions chain writer calls into named files. Object indexes are written into the EMF records
 * themselves, while WMF objects take the lowest free slot, so each select, delete, fill and brush
 * record must name an object made earlier in the same chain. Offsets inside EMF payloads count
 * from the start of the record, which is eight bytes before the first field written here.
 * `metafileSeedCorpus` keeps every count in step with the bytes that follow it, and
 * `declaredCountSeeds` declares counts far beyond them.
 */
#pragma once

// The metafile fuzz target's seed corpus: small WMFs and EMFs written with the tests' record
// writer, one or two for each family of records, so the fuzzer starts inside every player.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

#include "tests/platform/metafile/metafile_writer.h"

namespace lumbrix::fuzz {

namespace detail {

using namespace lumbrix::metafile;
using lumbrix::test::Fields;

/// The bounds and count of an EMF poly record, then its points (16 or 32 bits).
inline Fields emfPoints(std::initializer_list<QPoint> points, bool small = false)
{
    // The header is the bounds 0,0,100,100 and then the point count taken from the list, so the
    // count always matches the points that follow. Three 16-bit points come to 20 + 3 × 4 = 32
    // bytes.
    Fields f;
    f.i32({0, 0, 100, 100, qint64(points.size())});
    for (QPoint p : points)
        small ? f.i16({p.x(), p.y()}) : f.i32({p.x(), p.y()});
    return f;
}

/// An EMF poly-poly record's fields: two shapes of three points.
inline Fields emfPolyPoints(bool small)
{
    Fields f;
    // After the bounds come two shapes, six points in total, and three points in each shape. The
    // 12 values below make exactly those six points, so 3 + 3 must stay equal to 6.
    f.i32({0, 0, 900, 900, 2, 6, 3, 3});
    for (int v : {100, 100, 400, 100, 250, 400, 500, 500, 900, 500, 700, 900})
        small ? f.i16({v}) : f.i32({v});
    return f;
}

/// An RGNDATA of `rects` (left, top, right, bottom).
inline Fields regionData(std::initializer_list<QRect> rects)
{
    Fields f;
    // The header is its own size (32), a type, the rectangle count, and that count × 16 bytes of
    // rectangles, then the bounds. The whole object is therefore 32 + 16n bytes: 48 for one
    // rectangle and 64 for two, the sizes the clipping seeds pass.
    f.i32({32, 1, qint64(rects.size()), qint64(rects.size()) * 16, 0, 0, 1000, 1000});
    for (const QRect &r : rects)
        f.i32({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    return f;
}

/// EMR_EXTTEXTOUTA/W at height `y`, or EMR_POLYTEXTOUTA/W of the same text twice, with
/// advances and an opaque box.
inline Fields emfText(bool wide, bool poly, const QByteArray &text, int options, int y)
{
    const int strings = poly ? 2 : 1;
    // The 8-byte record header, then 16 bytes of bounds, then the mode and two float scales (12
    // bytes). Poly records add 4 bytes for the string count, so `head` is 36 or 40.
    const int head = 8 + 16 + 12 + (poly ? 4 : 0);
    const bool noRect = options & gdi::EtoNoRect;
    // An EMRTEXT is five ints, an optional 16-byte box and an advance offset. That is 40 bytes, or
    // 24 when EtoNoRect drops the box.
    const int emrText = noRect ? 24 : 40;
    const int charBytes = wide ? 2 : 1;
    // The characters are padded to a multiple of 4 bytes to match the `align(4)` below. "Narrow"
    // is 6 bytes, padded to 8; "Wide" at 2 bytes a character is 8.
    const int stringBytes = int((text.size() * charBytes + 3) & ~3);
    const int perString = stringBytes + int(text.size()) * 4;
    Fields f;
    f.i32({0, 0, 1000, 1000, 2}).f32({1, 1});
    if (poly)
        f.i32({strings});
    for (int i = 0; i < strings; ++i) {
        // Every EMRTEXT is written before any character data, so the strings begin after all of
        // them. Each string is followed by its own advances. For ExtTextOutA "Narrow": 36 + 40 =
        // 76 for the string and 76 + 8 = 84 for the advances.
        const int offString = head + emrText * strings + perString * i;
        // The second poly string starts 400 units to the right of the first, on the same line.
        f.i32({200 + 400 * i, y, qint64(text.size()), offString, options});
        if (!noRect)
            f.i32({50, 50, 900, 700});
        f.i32({offString + stringBytes});
    }
    for (int i = 0; i < strings; ++i) {
        for (char c : text)
            wide ? f.i16({uchar(c)}) : f.u8({uchar(c)});
        f.align(4);
        for (qsizetype k = 0; k < text.size(); ++k)
            f.i32({60});
    }
    return f;
}

/// The fields of a blit record with the 2 x 2 bitmap `dib`: EMR_BITBLT, or with the source
/// size too, EMR_STRETCHBLT, EMR_ALPHABLEND and EMR_TRANSPARENTBLT.
inline Fields emfBlit(quint32 rop, const QByteArray &dib, bool sourceSize)
{
    // After the header come 92 bytes of fields: bounds, destination, raster operation, source
    // origin, the six-float transform, and then the colour, usage, offsets and sizes. The two
    // source-size ints add 8 more. The bitmap follows directly, so offBmi is 100, or 108 with the
    // source size.
    const int offBmi = 8 + 92 + (sourceSize ? 8 : 0);
    const int infoBytes = dib.isEmpty() ? 0 : lumbrix::test::dibInfoBytes(dib);
    Fields f;
    f.i32({0, 0, 1000, 1000, 100, 100, 500, 400, rop, 0, 0}).f32({1, 0, 0, 1, 0, 0});
    // With no bitmap, both offsets and the header size are 0. The bits size on the next line then
    // also comes to 0.
    f.i32({0xffffff, 0, dib.isEmpty() ? 0 : offBmi, infoBytes, dib.isEmpty() ? 0 : offBmi + infoBytes});
    f.i32({dib.size() - infoBytes});
    if (sourceSize)
        f.i32({2, 2});
    return f.bytes(dib);
}

/// EMR_SETDIBITSTODEVICE of `dib` at (x, y).
inline Fields emfSetDibits(const QByteArray &dib, int x, int y)
{
    // 76 is the 8-byte record header plus the 17 ints below. The header's length comes from
    // `dibInfoBytes`, and the rest of `dib` is counted as the bits.
    const int offBmi = 76, infoBytes = lumbrix::test::dibInfoBytes(dib);
    Fields f;
    f.i32({0, 0, 1000, 1000, x, y, 0, 0, 2, 2, offBmi, infoBytes, offBmi + infoBytes, dib.size() - infoBytes, 0, 0, 2});
    return f.bytes(dib);
}

/// EMR_CREATEDIBPATTERNBRUSHPT or EMR_CREATEMONOBRUSH of object `index`.
inline Fields emfPatternBrush(int index, const QByteArray &dib)
{
    // 32 is the 8-byte header plus six ints, so the bitmap starts right after the fields.
    const int offBmi = 32, infoBytes = lumbrix::test::dibInfoBytes(dib);
    Fields f;
    f.i32({index, 0, offBmi, infoBytes, offBmi + infoBytes, dib.size() - infoBytes});
    return f.bytes(dib);
}

/// EMR_SMALLTEXTOUT of `text`, one byte a character or two.
inline Fields emfSmallText(const QByteArray &text, bool narrow)
{
    Fields f;
    // Only the narrow form sets EtoSmallChars, which is what makes the characters one byte each.
    // The box below is always written, because EtoNoRect is never set here.
    f.i32({200, 600, qint64(text.size()), narrow ? int(gdi::EtoSmallChars | gdi::EtoOpaque) : 0, 1}).f32({1, 1});
    f.i32({100, 500, 900, 700});
    for (char c : text)
        narrow ? f.u8({uchar(c)}) : f.i16({uchar(c)});
    // The record is padded to 4 bytes, since an odd number of narrow characters would otherwise
    // leave it misaligned.
    return f.align(4);
}

/// A WMF region object of two bands: a square with a hole cut through its middle row.
inline Fields wmfRegion()
{
    Fields f;
    f.i16({0, 6}).i32({0}).i16({0, 3, 2, 10, 10, 90, 90});
    // Each scan row gives its value count, its top and bottom, that many x values, and the count
    // again. This row spans 10 to 90 for y 10 to 40.
    f.i16({2, 10, 40, 10, 90, 2});
    // Four values make two spans, 10 to 40 and 60 to 90. This leaves x 40 to 60 open as the hole
    // for y 40 to 60.
    f.i16({4, 40, 60, 10, 40, 60, 90, 4});
    f.i16({2, 60, 90, 10, 90, 2});
    return f;
}

} // namespace detail

/// Named seed files, each a few hundred bytes to a few kilobytes.
inline QList<std::pair<QString, QByteArray>> metafileSeedCorpus()
{
    using namespace detail;
    using lumbrix::test::EmfWriter;
    using lumbrix::test::WmfWriter;
    // Seeds are appended in order, each a file name paired with the bytes the writer's `finish()`
    // returns.
    QList<std::pair<QString, QByteArray>> seeds;

    // EMF: every mapping mode in a saved state of its own, the scalings and world transforms.
    EmfWriter mapping;
    // With no pen, each rectangle is filled only, by brush 1.
    mapping.noPen().brush(1, Qt::red);
    // The loop walks the mapping-mode constants from MmText to MmAnisotropic in order, relying on
    // them being consecutive.
    for (int mode = gdi::MmText; mode <= gdi::MmAnisotropic; ++mode) {
        // SaveDc and RestoreDc -1 bracket each mode, so the mode, window and viewport set here do
        // not carry into the next pass.
        mapping.record(emf::SaveDc, Fields()).record(emf::SetMapMode, {mode});
        // The negative y extent flips the vertical axis in the modes that honour extents.
        mapping.record(emf::SetWindowOrgEx, {-10, -10}).record(emf::SetWindowExtEx, {100, -100});
        mapping.record(emf::SetViewportOrgEx, {5, 500}).record(emf::SetViewportExtEx, {1000, 500});
        // The rectangle moves 10 units per mode, so the passes do not draw over each other.
        mapping.rect({10 * mode, 10 * mode, 200, 200}).record(emf::RestoreDc, {-1});
    }
    // Each scale record is a numerator and denominator for x and then for y. The window becomes
    // ×3/2 by ×1/2, and the viewport ×2/3 by ×-1, which flips it.
    mapping.record(emf::SetMapMode, {gdi::MmAnisotropic})
        .record(emf::ScaleWindowExtEx, {3, 2, 1, 2})
        .record(emf::ScaleViewportExtEx, {2, 3, -1, 1})
        .record(emf::SetWorldTransform, Fields().f32({0.7f, 0.7f, -0.7f, 0.7f, 500, 0}))
        .record(emf::ModifyWorldTransform, Fields().f32({1, 0, 0.5f, 1, 10, 20}).i32({2}))
        .record(emf::ModifyWorldTransform, Fields().f32({2, 0, 0, 2, 0, 0}).i32({3}))
        .rect({100, 100, 300, 300})
        .record(emf::ModifyWorldTransform, Fields().f32({1, 0, 0, 1, 0, 0}).i32({1}))
        .rect({600, 600, 300, 300});
    seeds.append({QStringLiteral("emf-mapping.emf"), mapping.finish()});

    // EMF: pens and brushes, and every shape.
    EmfWriter shapes;
    // The EMF objects are numbered 1 to 3 in their records. Pen 1 draws the straight shapes, and
    // the geometric pen 2, with its four dash entries 40, 20, 10, 20, is selected later for the
    // arcs. Pen 1 can be deleted near the end because it is no longer selected.
    shapes.record(emf::CreatePen, {1, gdi::PsDashDot, 0, 0, 0x0000ff})
        .record(emf::SelectObject, {1})
        .record(emf::ExtCreatePen,
            Fields()
                .i32({2, 0, 0, 0, 0, gdi::PsGeometric | gdi::PsUserStyle | gdi::PsJoinBevel, 30, 0, 0xff00, 0, 4})
                .i32({40, 20, 10, 20}))
        .record(emf::CreateBrushIndirect, {3, gdi::BsHatched, 0xff0000, 5})
        .record(emf::SelectObject, {3})
        .record(emf::SetBkMode, {2})
        .record(emf::SetBkColor, {0x00ffff})
        .record(emf::SetPolyFillMode, {2})
        .record(emf::SetRop2, {7})
        .record(emf::Rectangle, {10, 10, 200, 150})
        .record(emf::RoundRect, {220, 10, 400, 150, 60, 40})
        .record(emf::Ellipse, {420, 10, 600, 150})
        .record(emf::SelectObject, {2})
        .record(emf::Arc, {10, 200, 200, 350, 200, 275, 100, 200})
        .record(emf::SetArcDirection, {2})
        .record(emf::Chord, {220, 200, 400, 350, 400, 275, 300, 200})
        .record(emf::Pie, {420, 200, 600, 350, 600, 275, 500, 200})
        .record(emf::MoveToEx, {650, 200})
        .record(emf::ArcTo, {620, 200, 800, 350, 800, 275, 700, 350})
        .record(emf::AngleArc, Fields().i32({900, 275, 60}).f32({30, 270}))
        .record(emf::LineTo, {950, 400})
        .record(emf::SetPixelV, {500, 500, 0xff})
        .record(emf::SetMiterLimit, Fields().f32({4}))
        .record(emf::SelectObject, {qint64(0x80000000)}) // the white stock brush
        .record(emf::Polygon, emfPoints({{10, 420}, {200, 420}, {100, 600}}))
        .record(emf::Polyline16, emfPoints({{220, 420}, {400, 600}, {300, 420}}, true))
        .record(emf::PolyBezier, emfPoints({{420, 420}, {450, 600}, {550, 400}, {600, 600}}))
        .record(emf::PolylineTo16, emfPoints({{700, 420}, {800, 600}}, true))
        .record(emf::PolyBezierTo, emfPoints({{850, 400}, {900, 650}, {950, 420}}))
        .record(emf::PolyPolygon16, emfPolyPoints(true))
        .record(emf::PolyPolyline, emfPolyPoints(false))
        .record(emf::PolyDraw,
            emfPoints({{100, 700}, {200, 800}, {300, 700}, {400, 800}, {500, 700}}).u8({6, 2, 4, 4, 4 | 1}).align(4))
        .record(emf::DeleteObject, {1})
        .record(emf::SelectObject, {qint64(0x80000007)}); // the black stock pen
    // Values with the top bit set, such as 0x80000000, name stock objects rather than created
    // ones, as the inline comments mark.
    seeds.append({QStringLiteral("emf-shapes.emf"), shapes.finish()});

    // EMF: text of every record kind, alignment, escapement, a symbol face, glyph indexes.
    EmfWriter text;
    // The three fonts differ by index, height, face and charset. The later font calls replace the
    // selection without deleting the earlier fonts.
    text.font(1, -120, 450)
        .record(emf::SetTextColor, {0x0000ff})
        .record(emf::SetTextAlign, {gdi::TaCenter | gdi::TaBaseline})
        .record(emf::SetBkMode, {2})
        .record(emf::ExtTextOutW, emfText(true, false, "Wide", gdi::EtoOpaque | gdi::EtoClipped, 200))
        .record(emf::ExtTextOutA, emfText(false, false, "Narrow", 0, 400))
        .font(2, 200, 0, QStringLiteral("Times New Roman"))
        .record(emf::SetTextAlign, {gdi::TaRight | gdi::TaBottom})
        .record(emf::PolyTextOutW, emfText(true, true, "Poly", gdi::EtoPdy, 550))
        .record(emf::PolyTextOutA, emfText(false, true, "Text", gdi::EtoNoRect, 700))
        .record(emf::MoveToEx, {100, 800})
        .record(emf::SetTextAlign, {gdi::TaUpdateCp})
        .record(emf::SmallTextOut, emfSmallText("small", true))
        .font(3, -150, 0, QStringLiteral("Symbol"), gdi::SymbolCharset)
        .record(emf::SmallTextOut, emfSmallText("abc", false))
        .text({100, 900}, QStringLiteral("\uf061\uf062"))
        .text({500, 900}, QStringLiteral("gi"), gdi::EtoGlyphIndex);
    // The PolyTextOutA seed passes EtoNoRect, so `emfText` writes its shorter 24-byte EMRTEXT. The
    // TaUpdateCp after MoveToEx makes the small text start at the current position.
    seeds.append({QStringLiteral("emf-text.emf"), text.finish()});

    // EMF: paths, clipping by rectangles, regions and paths, the meta region, regions drawn.
    EmfWriter clip;
    // The path holds two figures: the closed outline and the ellipse. SaveDc keeps a copy of the
    // path, because filling or stroking a path discards it in GDI. RestoreDc then brings it back
    // for flattening, widening and stroking.
    clip.brush(1, Qt::blue)
        .record(emf::BeginPath, Fields())
        .record(emf::MoveToEx, {100, 100})
        .record(emf::LineTo, {900, 100})
        .record(emf::PolyBezierTo16, emfPoints({{900, 500}, {500, 900}, {100, 900}}, true))
        .record(emf::CloseFigure, Fields())
        .record(emf::Ellipse, {300, 300, 700, 700})
        .record(emf::EndPath, Fields())
        .record(emf::SaveDc, Fields())
        .record(emf::StrokeAndFillPath, {0, 0, 1000, 1000})
        .record(emf::RestoreDc, {-1})
        .record(emf::FlattenPath, Fields())
        .record(emf::WidenPath, Fields())
        .record(emf::StrokePath, {0, 0, 1000, 1000})
        .record(emf::BeginPath, Fields())
        .rect({200, 200, 600, 600})
        .record(emf::EndPath, Fields())
        .record(emf::SelectClipPath, {gdi::RgnAnd})
        .record(emf::SetMetaRgn, Fields())
        .record(emf::IntersectClipRect, {100, 100, 800, 800})
        .record(emf::ExcludeClipRect, {300, 300, 400, 400})
        .record(emf::OffsetClipRgn, {20, 10})
        .record(emf::ExtSelectClipRgn, Fields().i32({48, gdi::RgnXor}).bytes(regionData({{0, 0, 500, 500}})))
        .record(emf::FillPath, {0, 0, 1000, 1000})
        .record(emf::ExtSelectClipRgn, {0, gdi::RgnCopy})
        .record(emf::FillRgn,
            Fields().i32({0, 0, 1000, 1000, 64, 1}).bytes(regionData({{10, 10, 90, 90}, {500, 500, 90, 90}})))
        .record(emf::FrameRgn, Fields().i32({0, 0, 1000, 1000, 48, 1, 3, 3}).bytes(regionData({{700, 10, 200, 200}})))
        .record(emf::PaintRgn, Fields().i32({0, 0, 1000, 1000, 48}).bytes(regionData({{10, 700, 200, 200}})))
        .record(emf::InvertRgn, Fields().i32({0, 0, 1000, 1000, 48}).bytes(regionData({{600, 600, 300, 300}})))
        .record(emf::BeginPath, Fields())
        .rect({0, 0, 10, 10})
        .record(emf::AbortPath, Fields());
    // The last path is opened and then abandoned with AbortPath, so it never reaches a fill or
    // stroke.
    seeds.append({QStringLiteral("emf-paths-clipping.emf"), clip.finish()});

    // EMF: bitmaps of every depth and coding, the blits, pattern brushes, gradients.
    EmfWriter bitmaps;
    // Each bitmap is drawn 90 units to the right of the last, so the eleven sit side by side up to
    // x = 990.
    int x = 0;
    // By the BMP header's compression codes, 1 and 2 are the run-length codings for 8 and 4 bits,
    // 3 is bit fields, and 4 and 5 carry embedded JPEG and PNG data, which take a bit count of 0.
    for (const auto &[bitCount, compression] :
        {std::pair {1, 0}, {4, 0}, {8, 0}, {16, 0}, {16, 3}, {24, 0}, {32, 0}, {8, 1}, {4, 2}, {0, 4}, {0, 5}}) {
        bitmaps.record(emf::StretchDiBits,
            lumbrix::test::stretchDibits(lumbrix::test::dib2x2(bitCount, false, compression), {x, 0, 90, 90}));
        x += 90;
    }
    const QByteArray topDown = lumbrix::test::dib2x2(24, true);
    // Passing an empty bitmap to `emfBlit` zeroes every offset and size, so that BitBlt draws with
    // the brush only. StretchBlt, AlphaBlend and TransparentBlt pass the source size.
    bitmaps.record(emf::SetDiBitsToDevice, emfSetDibits(topDown, 100, 200))
        .record(emf::BitBlt, emfBlit(0xcc0020, topDown, false))
        .record(emf::BitBlt, emfBlit(0xf00021, QByteArray(), false)) // the brush only
        .record(emf::StretchBlt, emfBlit(0x660046, lumbrix::test::dib2x2(8, false), true))
        .record(emf::AlphaBlend, emfBlit(0x01800000, lumbrix::test::dib2x2(32, false), true))
        .record(emf::TransparentBlt, emfBlit(0x0000ff, topDown, true))
        .record(emf::MaskBlt, emfBlit(0xcc0020, topDown, false))
        .record(emf::CreateDibPatternBrushPt, emfPatternBrush(1, lumbrix::test::dib2x2(4, false)))
        .record(emf::SelectObject, {1})
        .rect({0, 600, 300, 300})
        .record(emf::CreateMonoBrush, emfPatternBrush(2, lumbrix::test::dib2x2(1, false)))
        .record(emf::SelectObject, {2})
        .rect({300, 600, 300, 300})
        .record(emf::GradientFill,
            Fields()
                .i32({0, 0, 1000, 1000, 2, 1, 0})
                .i32({600, 600})
                .i16({0xff00, 0, 0, 0})
                .i32({1000, 1000})
                .i16({0, 0, 0xff00, 0})
                .i32({0, 1}))
        .record(emf::GradientFill,
            Fields()
                .i32({0, 0, 1000, 1000, 3, 1, 2})
                .i32({0, 900})
                .i16({0xff00, 0, 0, 0})
                .i32({500, 1000})
                .i16({0, 0xff00, 0, 0})
                .i32({1000, 900})
                .i16({0, 0, 0xff00, 0})
                .i32({0, 1, 2}));
    seeds.append({QStringLiteral("emf-bitmaps.emf"), bitmaps.finish()});

    // EMF+: a dual file, whose GDI records draw, and one that draws only in EMF+.
    for (bool dual : {true, false}) {
        // `arg` fills in %1, giving "emf-plus-dual.emf" and "emf-plus-only.emf". The comment
        // record's QByteArray is built with an explicit length of 8, so its zero bytes are kept
        // instead of ending the string.
        seeds.append({QStringLiteral("emf-plus-%1.emf").arg(dual ? QStringLiteral("dual") : QStringLiteral("only")),
            EmfWriter()
                .record(emf::Comment, lumbrix::test::emfPlusHeader(dual))
                .brush(1, Qt::red)
                .rect({100, 100, 800, 800})
                .record(emf::Comment, Fields().i32({8}).bytes(QByteArray("GDIC\0\0\0\0", 8)))
                .finish()});
    }

    // WMF, placeable: the window and viewport, objects in the lowest free slot, every shape.
    WmfWriter wmfShapes;
    // WMF records store their coordinates in reverse order. RoundRect {40, 60, 150, 400, 10, 220}
    // is a corner of 40 by 60 with bottom 150, right 400, top 10 and left 220. Deleting slot 0
    // frees it for the hatched brush, so the palette lands in slot 2 and SelectPalette names 2.
    wmfShapes.placeable({-100, -100, 1200, 1200}, 1000)
        .window({0, 1000, 1000, -1000})
        .record(wmf::SetViewportOrg, {10, 10})
        .record(wmf::SetViewportExt, {900, 1000})
        .record(wmf::OffsetWindowOrg, {5, -5})
        .record(wmf::OffsetViewportOrg, {1, 1})
        .record(wmf::ScaleWindowExt, {1, 2, 1, 1})
        .record(wmf::ScaleViewportExt, {1, 1, 1, 1})
        .brush(Qt::green) // slot 0
        .record(wmf::CreatePenIndirect, Fields().i16({gdi::PsDot, 0, 0}).i32({0xff0000})) // slot 1
        .record(wmf::SelectObject, {1})
        .record(wmf::SetBkMode, {2})
        .record(wmf::SetRop2, {6})
        .record(wmf::SetPolyFillMode, {1})
        .rect({10, 10, 200, 150})
        .record(wmf::RoundRect, {40, 60, 150, 400, 10, 220})
        .record(wmf::Ellipse, {150, 600, 10, 420})
        .record(wmf::Arc, {200, 100, 275, 200, 350, 200, 200, 10})
        .record(wmf::Pie, {200, 300, 275, 400, 350, 400, 200, 220})
        .record(wmf::Chord, {200, 500, 275, 600, 350, 600, 200, 420})
        .record(wmf::MoveTo, {400, 10})
        .record(wmf::LineTo, {500, 300})
        .record(wmf::SetPixel, Fields().i32({0xff}).i16({450, 450}))
        .record(wmf::Polygon, {3, 10, 600, 200, 600, 100, 800})
        .record(wmf::Polyline, {3, 220, 600, 400, 800, 300, 600})
        .record(wmf::PolyPolygon, {2, 3, 3, 500, 500, 700, 500, 600, 700, 750, 750, 950, 750, 850, 950})
        .record(wmf::PatBlt, Fields().i32({0x5a0049}).i16({100, 100, 850, 850}))
        .record(wmf::DeleteObject, {0})
        .record(wmf::CreateBrushIndirect, Fields().i16({gdi::BsHatched}).color(Qt::blue).i16({3})) // slot 0 again
        .record(wmf::SelectObject, {0})
        .rect({800, 10, 150, 150})
        .record(wmf::CreatePalette, Fields().i16({0x300, 1}).i32({0x00ff8040}))
        .record(wmf::SelectPalette, {2})
        .record(wmf::RealizePalette, Fields())
        .record(wmf::Escape, Fields().i16({15, 4}).i32({0}));
    // Polygon and PolyPolygon lead with their counts: 3 points, then 2 polygons of 3 points each.
    seeds.append({QStringLiteral("wmf-shapes.wmf"), wmfShapes.finish()});

    // WMF: fonts and text, with advances, boxes and alignments.
    Fields font;
    // Five 16-bit fields, eight byte fields and the face name with its terminator make 10 + 8 + 6
    // = 24 bytes. `align(2)` keeps any other face at a whole number of 16-bit words.
    font.i16({-80, 0, 900, 900, 700}).u8({1, 1, 1, 0, 0, 0, 0, 0x12}).bytes("Arial").u8({0});
    font.align(2);
    WmfWriter wmfText;
    // TextOut carries the count 5, "Hello" padded with a zero to 6 bytes, then y and x. ExtTextOut
    // gives y, x, count and options, then a box, because the options ask for opaque and clipped
    // text. Four advances follow, one for each character.
    wmfText.placeable({0, 0, 1000, 1000}, 1440)
        .record(wmf::CreateFontIndirect, font)
        .record(wmf::SelectObject, {0})
        .record(wmf::SetTextColor, Fields().i32({0xff0000}))
        .record(wmf::SetBkColor, Fields().i32({0x00ffff}))
        .record(wmf::SetBkMode, {2})
        .record(wmf::SetTextAlign, {gdi::TaCenter | gdi::TaBottom})
        .record(wmf::SetTextCharExtra, {5})
        .record(wmf::TextOut, Fields().i16({5}).bytes("Hello").u8({0}).i16({500, 500}))
        .record(wmf::ExtTextOut,
            Fields()
                .i16({200, 100, 4, gdi::EtoOpaque | gdi::EtoClipped, 50, 150, 600, 250})
                .bytes("Text")
                .i16({100, 90, 80, 70}))
        .record(wmf::SetTextAlign, {gdi::TaUpdateCp | gdi::TaRight})
        .record(wmf::ExtTextOut, Fields().i16({800, 100, 3, 0}).bytes("abc").u8({0}));
    // SetTextCharExtra adds 5 units between the characters of every later text record.
    seeds.append({QStringLiteral("wmf-text.wmf"), wmfText.finish()});

    // WMF: regions and clipping, saved and restored.
    WmfWriter wmfClip;
    // The brush takes slot 0 and the region slot 1. SaveDc comes before the clipping, so RestoreDc
    // -1 drops the clip before the region records draw. IntersectClipRect {80, 80, 5, 5} is
    // bottom, right, top and left.
    wmfClip.placeable({0, 0, 100, 100}, 1440)
        .brush(Qt::red) // slot 0
        .record(wmf::CreateRegion, detail::wmfRegion()) // slot 1
        .record(wmf::SaveDc, Fields())
        .record(wmf::SelectClipRegion, {1})
        .record(wmf::IntersectClipRect, {80, 80, 5, 5})
        .record(wmf::ExcludeClipRect, {30, 30, 20, 20})
        .record(wmf::OffsetClipRgn, {2, 3})
        .rect({0, 0, 100, 100})
        .record(wmf::RestoreDc, {-1})
        .record(wmf::FillRegion, {1, 0})
        .record(wmf::FrameRegion, {1, 0, 2, 2})
        .record(wmf::PaintRegion, {1})
        .record(wmf::InvertRegion, {1})
        .record(wmf::SelectClipRegion, {7});
    seeds.append({QStringLiteral("wmf-regions-clipping.wmf"), wmfClip.finish()});

    // WMF: bitmaps of the blit records, long and short forms, and a pattern brush.
    const QByteArray dib = lumbrix::test::dib2x2(24, false);
    WmfWriter wmfBitmaps;
    // BitBlt and StretchBlt carry no bitmap, so only their raster operations and the brush decide
    // what is drawn. The pattern brush is the first object and takes slot 0, which SelectObject
    // then uses.
    wmfBitmaps.placeable({0, 0, 100, 100}, 1440)
        .record(wmf::StretchDib, Fields().i32({0xcc0020}).i16({0, 2, 2, 0, 0, 40, 40, 0, 0}).bytes(dib))
        .record(wmf::DibBitBlt, Fields().i32({0xcc0020}).i16({0, 0, 2, 2, 50, 0}).bytes(lumbrix::test::dib2x2(8, true)))
        .record(wmf::DibStretchBlt, Fields().i32({0xcc0020}).i16({2, 2, 0, 0, 40, 40, 0, 50}).bytes(dib))
        .record(wmf::SetDibToDev, Fields().i16({0, 2, 0, 0, 0, 2, 2, 50, 50}).bytes(lumbrix::test::dib2x2(4, false)))
        .record(wmf::BitBlt, Fields().i32({0x00550009}).i16({0, 0, 0, 10, 10, 90, 90}))
        .record(wmf::StretchBlt, Fields().i32({0x00ff0062}).i16({10, 10, 0, 0, 0, 10, 10, 80, 80}))
        .record(wmf::DibCreatePatternBrush, Fields().i16({gdi::BsDibPattern, 0}).bytes(lumbrix::test::dib2x2(1, false)))
        .record(wmf::SelectObject, {0})
        .rect({60, 60, 40, 40});
    seeds.append({QStringLiteral("wmf-bitmaps.wmf"), wmfBitmaps.finish()});

    // WMF without the placeable header: sized by its window, or by what it draws.
    seeds.append({QStringLiteral("wmf-window.wmf"),
        WmfWriter().window({-100, 0, 2880, 1440}).noPen().brush(Qt::red).rect({0, 0, 1000, 1000}).finish()});
    seeds.append({QStringLiteral("wmf-drawn-bounds.wmf"),
        WmfWriter().brush(Qt::blue).record(wmf::Ellipse, {900, 1500, 100, 50}).finish()});
    // The caller receives the seeds in the order they were appended.
    return seeds;
}

/// Seeds for the target that declares large counts (declaredInFull): records whose counts ask
/// for far more points, rectangles or rows than they hold, which that target fills in.
inline QList<std::pair<QString, QByteArray>> declaredCountSeeds()
{
    using namespace detail;
    using lumbrix::test::EmfWriter;
    using lumbrix::test::WmfWriter;
    // Each seed's declared count far exceeds the data it carries.
    QList<std::pair<QString, QByteArray>> seeds;
    // The bounds and `declared` are followed by only three 16-bit points (12 bytes).
    // `points(200'000)` therefore claims 200,000 points while carrying just those 12 bytes.
    const auto points = [](qint64 declared) {
        return Fields().i32({0, 0, 1000, 1000, declared}).i16({0, 0, 500, 1000, 1000, 0});
    };
    // Object 1 is a geometric dashed pen 20 wide. Its last field, a style count of 0, means no
    // dash entries follow.
    const auto pen = Fields().i32({1, 0, 0, 0, 0, gdi::PsGeometric | gdi::PsDash, 20, 0, 0, 0, 0});
    // An empty QByteArray gives a record with no fields after its header.
    seeds.append({QStringLiteral("declared-path.emf"),
        EmfWriter()
            .record(emf::ExtCreatePen, pen)
            .record(emf::SelectObject, {1})
            .record(emf::BeginPath, QByteArray())
            .record(emf::PolylineTo16, points(200'000))
            .record(emf::EndPath, QByteArray())
            .record(emf::WidenPath, QByteArray())
            .record(emf::StrokeAndFillPath, {0, 0, 1000, 1000})
            .finish()});
    seeds.append({QStringLiteral("declared-polyline.emf"),
        EmfWriter()
            .record(emf::ExtCreatePen, pen)
            .record(emf::SelectObject, {1})
            .record(emf::Polyline16, points(2'000'000))
            .finish()});
    // one rectangle of a million
    const QByteArray region = Fields().i32({32, 1, 1'000'000, 16, 0, 0, 1000, 1000}).i32({0, 0, 10, 10});
    // Both records give 48, the bytes actually present, rather than a size derived from the
    // declared count. The brush 0x80000004 has its top bit set, so it is a stock brush.
    seeds.append({QStringLiteral("declared-region.emf"),
        EmfWriter()
            .record(emf::ExtSelectClipRgn, Fields().i32({48, gdi::RgnCopy}).bytes(region))
            .record(emf::FillRgn, Fields().i32({0, 0, 1000, 1000, 48, 0x80000004}).bytes(region))
            .finish()});
    // The 40-byte header is 4 + 4 + 4 + 2 + 2 + 6 × 4 and declares 2000 × 2000 pixels at 24 bits.
    // Rows of 6000 bytes would need 12,000,000 bytes, but only 64 follow.
    const QByteArray dib
        = Fields().i32({40, 2000, 2000}).i16({1, 24}).i32({0, 0, 0, 0, 0, 0}).bytes(QByteArray(64, 'x'));
    // The 18 ints put the bitmap header at 8 + 72 = 80 and the bits at 80 + 40 = 120. The pattern
    // brush uses 32 and 72 for the same layout, and is then selected so the rectangle paints with
    // it.
    seeds.append({QStringLiteral("declared-bitmap.emf"),
        EmfWriter()
            .record(emf::StretchDiBits,
                Fields()
                    .i32({0, 0, 1000, 1000, 0, 0, 0, 0, 2000, 2000, 80, 40, 120, 64, 0, 0xcc0020, 1000, 1000})
                    .bytes(dib))
            .record(emf::CreateDibPatternBrushPt, Fields().i32({2, 0, 32, 40, 72, 64}).bytes(dib))
            .record(emf::SelectObject, {2})
            .rect({100, 100, 800, 800})
            .finish()});
    // 32767, the largest signed 16-bit count, is declared, while only three points follow.
    seeds.append({QStringLiteral("declared-polygon.wmf"),
        WmfWriter()
            .placeable({0, 0, 1000, 1000}, 1440)
            .record(wmf::Polygon, {32767, 0, 0, 1000, 500, 0, 1000})
            .finish()});
    // The declared-count seeds are returned in the order they were built.
    return seeds;
}

} // namespace lumbrix::fuzz

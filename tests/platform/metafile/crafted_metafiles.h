#pragma once

// Small files whose records ask for far more work or memory than a display may spend: the
// player must estimate each record's cost before doing it. The tests make them at sizes that
// show the fault; the benchmark makes them at the sizes they were found with.

#include <QString>

#include <climits>
#include <vector>

#include "metafile_writer.h"

namespace lumbrix::test {

/// A zigzag of `points` points across a 1000 x 1000 unit picture, each segment spanning its
/// height (short points, as the 16-bit records carry them).
inline QByteArray zigzag16(qint64 points)
{
    QByteArray bytes(qsizetype(points) * 4, Qt::Uninitialized);
    auto *p = reinterpret_cast<uchar *>(bytes.data());
    for (qint64 i = 0; i < points; ++i, p += 4) {
        const int x = int(i % 1000), y = int(i % 2) * 1000;
        p[0] = uchar(x), p[1] = uchar(x >> 8), p[2] = uchar(y), p[3] = uchar(y >> 8);
    }
    return bytes;
}

/// What a crafted path bracket ends with.
enum class PathEnd { WidenAndStroke, Clip, StrokeAndFill };

/// An EMF with a path of `points` zigzag points added from the current point (PolylineTo16,
/// or PolyBezierTo16 with `bezier`) under a geometric pen `penWidth` units wide, then widened
/// and stroked, made the clip (a red square is then filled through it), or stroked and filled.
inline QByteArray pathFile(qint64 points, PathEnd end, bool bezier = false, qint64 penWidth = 20)
{
    using namespace metafile;
    EmfWriter w;
    w.record(emf::ExtCreatePen, {1, 0, 0, 0, 0, gdi::PsGeometric | gdi::PsSolid, penWidth, 0, 0, 0, 0})
        .record(emf::SelectObject, {1})
        .brush(2, Qt::blue)
        .record(emf::BeginPath, QByteArray())
        .record(emf::MoveToEx, {0, 0})
        .record(bezier ? emf::PolyBezierTo16 : emf::PolylineTo16,
            Fields().i32({0, 0, 1000, 1000, points}).bytes(zigzag16(points)))
        .record(emf::EndPath, QByteArray());
    switch (end) {
    case PathEnd::WidenAndStroke:
        w.record(emf::WidenPath, QByteArray()).record(emf::StrokePath, {0, 0, 1000, 1000});
        break;
    case PathEnd::Clip:
        w.record(emf::SelectClipPath, {gdi::RgnCopy}).noPen().brush(3, Qt::red).rect({100, 100, 800, 800});
        break;
    case PathEnd::StrokeAndFill:
        w.record(emf::StrokeAndFillPath, {0, 0, 1000, 1000});
        break;
    }
    return w.finish();
}

/// An EMF with one polyline of `points` zigzag points under a 20-unit geometric dashed pen.
inline QByteArray dashedPolyline(qint64 points)
{
    using namespace metafile;
    return EmfWriter()
        .record(emf::ExtCreatePen, {1, 0, 0, 0, 0, gdi::PsGeometric | gdi::PsDash, 20, 0, 0, 0, 0})
        .record(emf::SelectObject, {1})
        .record(emf::Polyline16, Fields().i32({0, 0, 1000, 1000, points}).bytes(zigzag16(points)))
        .finish();
}

/// A BITMAPINFOHEADER of `side` x `side` pixels at 24 bits, followed by `dataBytes` bytes of
/// pixels: far fewer than it declares.
inline QByteArray declaredDib(int side, int dataBytes)
{
    return Fields().i32({40, side, side}).i16({1, 24}).i32({0, 0, 0, 0, 0, 0}).bytes(QByteArray(dataBytes, '\x55'));
}

/// `count` pattern brushes of `side` x `side` pixels with `dataBytes` bytes of pixels each,
/// each selected and a square filled with it, as a placeable WMF or an EMF.
inline QByteArray patternBrushes(bool emf, int count, int side, int dataBytes)
{
    const QByteArray dib = declaredDib(side, dataBytes);
    if (emf) {
        EmfWriter w;
        w.noPen();
        for (int i = 0; i < count; ++i) {
            w.record(
                metafile::emf::CreateDibPatternBrushPt, Fields().i32({i + 1, 0, 32, 40, 72, dataBytes}).bytes(dib));
            w.record(metafile::emf::SelectObject, {i + 1}).rect({100 + i * 10, 100, 500, 500});
        }
        return w.finish();
    }
    WmfWriter w;
    w.placeable({0, 0, 1000, 1000}, 1440).noPen();
    for (int i = 0; i < count; ++i) {
        w.record(metafile::wmf::DibCreatePatternBrush, Fields().i16({metafile::gdi::BsDibPatternPt, 0}).bytes(dib));
        w.record(metafile::wmf::SelectObject, {i + 1}).rect({100 + i * 10, 100, 500, 500});
    }
    return w.finish();
}

/// `rects` squares of one unit on a 2000 x 2000 unit picture, in rows of 1000 with one unit
/// between them either way.
inline QRect gridSquare(int i)
{
    return QRect(i % 1000 * 2, i / 1000 * 2, 1, 1);
}

/// A WMF region object of `rects` squares (gridSquare).
inline QByteArray wmfRegionObject(int rects)
{
    // Scans of one row each: a count, top and bottom, the runs, the count again.
    const int rows = (rects + 999) / 1000;
    Fields scans;
    int maxScan = 0;
    for (int row = 0; row < rows; ++row) {
        const int n = std::min(1000, rects - row * 1000);
        maxScan = std::max(maxScan, n * 2);
        scans.i16({n * 2, row * 2, row * 2 + 1});
        for (int k = 0; k < n; ++k)
            scans.i16({k * 2, k * 2 + 1});
        scans.i16({n * 2});
    }
    Fields region;
    region.i16({0, 6}).i32({0}).i16({int(22 + scans.size()), rows, maxScan, 0, 0, 2000, rows * 2}).bytes(scans);
    return region;
}

/// A placeable WMF of 2000 x 2000 units whose region of `rects` squares is made the clip and
/// framed.
inline QByteArray wmfRegion(int rects)
{
    using namespace metafile;
    WmfWriter w;
    w.placeable({0, 0, 2000, 2000}, 1440);
    w.record(wmf::CreateBrushIndirect, Fields().i16({0}).color(Qt::blue).i16({0})); // slot 0
    w.record(wmf::CreateRegion, wmfRegionObject(rects)); // slot 1
    w.record(wmf::SelectClipRegion, {1});
    return w.record(wmf::FrameRegion, {1, 0, 5, 5}).finish();
}

/// A placeable WMF that makes its region of `rects` squares the clip and saves the state,
/// `times` over: under a mapping that is not the identity, each state keeps a clip of its own.
inline QByteArray savedClips(int rects, int times)
{
    using namespace metafile;
    WmfWriter w;
    w.placeable({0, 0, 2000, 2000}, 1440);
    w.record(wmf::SetMapMode, {gdi::MmAnisotropic}).record(wmf::SetViewportExt, {1999, 1999});
    w.record(wmf::CreateRegion, wmfRegionObject(rects));
    for (int i = 0; i < times; ++i)
        w.record(wmf::SelectClipRegion, {0}).record(wmf::SaveDc, std::initializer_list<int> {});
    return w.finish();
}

/// RGNDATA of `rects` squares.
inline QByteArray regionData(int rects)
{
    Fields f;
    f.i32({32, 1, rects, qint64(rects) * 16, 0, 0, 2000, 2000});
    for (int i = 0; i < rects; ++i) {
        const QRect r = gridSquare(i);
        f.i32({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    return f;
}

/// An EMF of 2000 x 2000 units with one region record of `rects` squares: ExtSelectClipRgn
/// (then a square filled through the clip), FillRgn or FrameRgn.
inline QByteArray emfRegion(quint32 type, int rects)
{
    using namespace metafile;
    const QByteArray data = regionData(rects);
    EmfWriter w(QRect(0, 0, 20000, 20000));
    w.brush(1, Qt::blue);
    switch (type) {
    case emf::ExtSelectClipRgn:
        w.record(type, Fields().i32({data.size(), gdi::RgnCopy}).bytes(data)).noPen().rect({0, 0, 2000, 2000});
        break;
    case emf::FillRgn:
        w.record(type, Fields().i32({0, 0, 1000, 1000, data.size(), 1}).bytes(data));
        break;
    default:
        w.record(type, Fields().i32({0, 0, 1000, 1000, data.size(), 1, 2, 2}).bytes(data));
    }
    return w.finish();
}

/// An EMF with `chars` characters in the largest font height a record can ask for, on the
/// baseline at the bottom, starting `x` units right of the left edge.
inline QByteArray hugeText(int chars, int x = 0)
{
    return EmfWriter()
        .font(1, INT_MIN)
        .record(metafile::emf::SetTextAlign, {metafile::gdi::TaBaseline})
        .text({x, 1000}, QString(chars, QLatin1Char('H')))
        .finish();
}

/// An EMF that writes a character in `count` fonts, each a unit taller than the last, on a
/// transparent background: a font engine for every one.
inline QByteArray textSizes(int count)
{
    EmfWriter w;
    w.record(metafile::emf::SetBkMode, {1});
    for (int i = 0; i < count; ++i)
        w.font(1 + i % 2, -(100 + i)).text({10, 10}, QStringLiteral("H"));
    return w.finish();
}

/// An EMF with one string of `chars` characters in a common height.
inline QByteArray longText(int chars)
{
    return EmfWriter().font(1, -100).text({0, 500}, QString(chars, QLatin1Char('x'))).finish();
}

/// An EMF with one PolyPolygon16 of `count` shapes without a point.
inline QByteArray emptyShapes(int count)
{
    return EmfWriter()
        .record(metafile::emf::PolyPolygon16,
            Fields().i32({0, 0, 1000, 1000, count, 0}).bytes(QByteArray(qsizetype(count) * 4, '\0')))
        .finish();
}

/// A WMF of about `bytes` bytes without the placeable header and without a window: squares
/// all over, so its size must be worked out from what it draws.
inline QByteArray plainWmf(qint64 bytes)
{
    WmfWriter w;
    w.brush(Qt::darkGreen);
    const qint64 count = bytes / 14;
    QByteArray records;
    records.reserve(qsizetype(count * 14));
    for (qint64 i = 0; i < count; ++i) {
        const int x = int(i % 100) * 10, y = int(i / 100 % 100) * 10;
        records.append(Fields().i32({7}).i16({metafile::wmf::Rectangle, y + 8, x + 8, y, x}));
    }
    return w.records(records).finish();
}

/// An EMF with `count` StretchDIBits records of `side` x `side` pixels that hold almost no
/// pixel data.
inline QByteArray emptyBitmaps(int count, int side)
{
    const QByteArray dib = declaredDib(side, 64);
    EmfWriter w;
    for (int i = 0; i < count; ++i) {
        Fields f;
        f.i32({0, 0, 1000, 1000, 0, 0, 0, 0, side, side, 80, 40, 120, 64, 0, 0xcc0020, 1000, 1000}).bytes(dib);
        w.record(metafile::emf::StretchDiBits, f);
    }
    return w.finish();
}

/// A placeable WMF of 100 x 100 units with one shape of `points` points that goes round a
/// thin wedge across the picture, over and over: thousands of edges alike that cross few
/// rows of the picture and reach 300 times its width out either side. A Polygon filled by the
/// winding rule, or, with a `pen` units wide (`dashed` or not), a Polyline.
inline QByteArray farReachingShape(int points, int pen = 0, bool dashed = false)
{
    using namespace metafile;
    WmfWriter w;
    w.placeable({0, 0, 100, 100}, 1440);
    w.record(wmf::SetPolyFillMode, {2}).brush(Qt::red);
    if (pen > 0)
        w.pen(Qt::blue, pen, dashed ? gdi::PsDash : gdi::PsSolid);
    else
        w.noPen();
    const QPoint corners[] = {{-30000, 40}, {30000, 45}, {-30000, 50}};
    Fields shape;
    shape.i16({points});
    for (int i = 0; i < points; ++i)
        shape.i16({corners[i % 3].x(), corners[i % 3].y()});
    return w.record(pen > 0 ? wmf::Polyline : wmf::Polygon, shape).finish();
}

/// RGNDATA of `rects`.
inline QByteArray regionData(const QList<QRect> &rects)
{
    QRect box;
    for (const QRect &r : rects)
        box |= r;
    Fields f;
    f.i32({32, 1, rects.size(), qint64(rects.size()) * 16, box.left(), box.top(), box.right() + 1, box.bottom() + 1});
    for (const QRect &r : rects)
        f.i32({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    return f;
}

/// An EMF of 1000 x 1000 pixels whose clip is `stripes` horizontal stripes, each as high as
/// the gap under it, combined by `mode` with as many vertical ones (two ExtSelectClipRgn
/// records); then a blue square over them all is filled. XOR draws a checkerboard.
inline QByteArray stripedClip(int stripes, int mode = metafile::gdi::RgnXor)
{
    using namespace metafile;
    const int period = std::max(2, 900 / std::max(stripes, 1));
    QList<QRect> across, down;
    for (int i = 0; i < stripes; ++i) {
        across.append(QRect(0, i * period, stripes * period, period / 2));
        down.append(QRect(i * period, 0, period / 2, stripes * period));
    }
    const QByteArray first = regionData(across), second = regionData(down);
    return EmfWriter()
        .brush(1, Qt::blue)
        .noPen()
        .record(emf::ExtSelectClipRgn, Fields().i32({first.size(), gdi::RgnCopy}).bytes(first))
        .record(emf::ExtSelectClipRgn, Fields().i32({second.size(), mode}).bytes(second))
        .rect({0, 0, 1000, 1000})
        .finish();
}

/// An EMF whose path of `curves` Bezier curves, zigzagging across 1000 x 1000 units, is drawn
/// through a world transform that magnifies it `scale` times about the picture's top-left
/// corner, then widened with a pen of 20 units and stroked: the curves are flattened for
/// widening at the magnified size.
inline QByteArray magnifiedCurves(qint64 curves, float scale)
{
    using namespace metafile;
    const qint64 points = curves * 3;
    return EmfWriter()
        .record(emf::SetWorldTransform, Fields().f32({scale, 0, 0, scale, 0, 0}))
        .record(emf::ExtCreatePen, {1, 0, 0, 0, 0, gdi::PsGeometric | gdi::PsSolid, 20, 0, 0, 0, 0})
        .record(emf::SelectObject, {1})
        .record(emf::BeginPath, QByteArray())
        .record(emf::MoveToEx, {0, 0})
        .record(emf::PolyBezierTo16, Fields().i32({0, 0, 1000, 1000, points}).bytes(zigzag16(points)))
        .record(emf::EndPath, QByteArray())
        .record(emf::WidenPath, QByteArray())
        .record(emf::StrokePath, {0, 0, 1000, 1000})
        .finish();
}

/// An 8-bit run-length coded DIB of `side` x `side` pixels (two colours), every row runs of
/// 255 pixels in alternating colours: about 66 bytes a row for `side` 8000.
inline QByteArray rle8Dib(int side)
{
    Fields f;
    f.i32({40, side, side}).i16({1, 8}).i32({1, 0, 0, 0, 2, 0}).i32({0x0000ff, 0xffff00});
    QByteArray rows;
    for (int y = 0; y < side; ++y) {
        for (int x = 0, i = 0; x < side; x += 255, ++i) {
            rows.append(char(std::min(255, side - x)));
            rows.append(char(i % 2));
        }
        rows.append(QByteArray(2, '\0')); // end of line
    }
    rows.append(QByteArray::fromHex("0001")); // end of bitmap
    return f.bytes(rows);
}

/// An EMF with `count` StretchDIBits records, each of the whole run-length coded DIB of
/// `side` x `side` (rle8Dib) stretched over the picture.
inline QByteArray rleBitmaps(int count, int side)
{
    const QByteArray dib = rle8Dib(side);
    const int info = 40 + 8;
    EmfWriter w;
    for (int i = 0; i < count; ++i) {
        Fields f;
        f.i32({0,
                  0,
                  1000,
                  1000,
                  0,
                  0,
                  0,
                  0,
                  side,
                  side,
                  80,
                  info,
                  80 + info,
                  dib.size() - info,
                  0,
                  0xcc0020,
                  1000,
                  1000})
            .bytes(dib);
        w.record(metafile::emf::StretchDiBits, f);
    }
    return w.finish();
}

/// A WMF without the placeable header and without a window, of `count` PolyPolygon records,
/// each one polygon of `points` zigzag points: its size must be worked out from every point.
inline QByteArray plainPolyPolygons(int count, int points)
{
    WmfWriter w;
    w.brush(Qt::darkGreen);
    QByteArray records;
    const QByteArray shape = Fields().i16({1, points}).bytes(zigzag16(points));
    const QByteArray record = Fields().i32({3 + shape.size() / 2}).i16({metafile::wmf::PolyPolygon}).bytes(shape);
    records.reserve(qsizetype(record.size()) * count);
    for (int i = 0; i < count; ++i)
        records.append(record);
    return w.records(records).finish();
}

/// An EMF of `count` small rectangles under a cross-hatched brush, all over the picture.
inline QByteArray hatchedRectangles(int count)
{
    using namespace metafile;
    EmfWriter w;
    w.record(emf::CreateBrushIndirect, Fields().i32({1, gdi::BsHatched}).color(Qt::darkRed).i32({4}))
        .record(emf::SelectObject, {1});
    QByteArray records;
    records.reserve(qsizetype(count) * 24);
    for (int i = 0; i < count; ++i) {
        const int x = i % 97 * 10, y = i / 97 % 97 * 10;
        records.append(Fields().i32({emf::Rectangle, 24, x, y, x + 30, y + 30}));
    }
    QByteArray file = w.finish();
    // The records go before the end-of-file record, and the header counts them.
    const qsizetype eof = file.size() - 20;
    file.insert(eof, records);
    const auto put32 = [&file](int at, quint32 v) {
        for (int k = 0; k < 4; ++k)
            file[at + k] = char(v >> (8 * k));
    };
    const auto get32 = [&file](int at) {
        return quint32(uchar(file[at])) | quint32(uchar(file[at + 1])) << 8 | quint32(uchar(file[at + 2])) << 16
            | quint32(uchar(file[at + 3])) << 24;
    };
    put32(48, quint32(file.size()));
    put32(52, get32(52) + quint32(count));
    return file;
}

struct CraftedMetafile {
    QString name;
    QByteArray bytes;
};

/// The crafted files at the sizes they were found with (about 300 MB in all).
inline std::vector<CraftedMetafile> craftedMetafiles()
{
    using namespace metafile;
    std::vector<CraftedMetafile> files;
    const auto add = [&files](const char *name, const QByteArray &bytes) {
        files.push_back({QString::fromLatin1(name), bytes});
    };
    add("path-10M-widened-stroked.emf", pathFile(10'000'000, PathEnd::WidenAndStroke));
    add("path-10M-clip.emf", pathFile(10'000'000, PathEnd::Clip));
    add("path-10M-stroked-filled.emf", pathFile(10'000'000, PathEnd::StrokeAndFill));
    add("path-10M-beziers-stroked-filled.emf", pathFile(10'000'000, PathEnd::StrokeAndFill, true));
    add("path-999k-widened-stroked.emf", pathFile(999'000, PathEnd::WidenAndStroke));
    add("path-100k-widened-stroked.emf", pathFile(100'000, PathEnd::WidenAndStroke));
    add("patterns-40-8000px.wmf", patternBrushes(false, 40, 8000, 64));
    add("patterns-40-8000px.emf", patternBrushes(true, 40, 8000, 64));
    add("region-1M-clip-framed.wmf", wmfRegion(1'000'000));
    add("region-1M-clip.emf", emfRegion(emf::ExtSelectClipRgn, 1'000'000));
    add("region-1M-filled.emf", emfRegion(emf::FillRgn, 1'000'000));
    add("region-1M-framed.emf", emfRegion(emf::FrameRgn, 1'000'000));
    add("polyline-10M-dashed.emf", dashedPolyline(10'000'000));
    add("text-1M-chars-height-2e31.emf", hugeText(1'000'000));
    add("plain-wmf-128MB.wmf", plainWmf(qint64(128) << 20));
    add("stretchdib-50-8000px.emf", emptyBitmaps(50, 8000));
    add("polygon-32767-far-reaching.wmf", farReachingShape(32767));
    add("polyline-32767-far-reaching-wide.wmf", farReachingShape(32767, 20));
    add("clip-300-stripes-xor.emf", stripedClip(300));
    add("clip-200-stripes-and.emf", stripedClip(200, gdi::RgnAnd));
    add("curves-30k-magnified-widened.emf", magnifiedCurves(30'000, 1e5f));
    add("stretchdib-60-rle8-8000px.emf", rleBitmaps(60, 8000));
    add("plain-wmf-3000-polypolygons.wmf", plainPolyPolygons(3000, 16'000));
    add("hatched-rectangles-1M.emf", hatchedRectangles(1'000'000));
    return files;
}

} // namespace lumbrix::test

// Playing EMF records: 32-bit coordinates, objects at the index the record names, bitmaps
// and strings found through offsets from the record's start.
#include "platform/metafile/costs.h"
#include "platform/metafile/dib.h"
#include "platform/metafile/gdi_context.h"
#include "platform/metafile/log_font.h"
#include "platform/metafile/metafile_player.h"
#include "platform/metafile/record_loop.h"
#include "platform/metafile/record_reader.h"
#include "platform/metafile/record_types.h"
#include "platform/picture/decoding.h"

#include <cmath>

namespace lumbrix::metafile {

using namespace gdi;

namespace {

/// `count` points, when they are in the record and the budget can pay for reading them.
QPolygonF readPoints(RecordReader &r, qint64 count, bool small, PlaybackBudget &budget)
{
    // Returns an empty polygon, without moving the reader, when the record lacks count points or
    // the budget refuses; the budget is charged count times cost::point in work and count QPointF
    // sizes in memory.
    QPolygonF points;
    const int size = small ? 4 : 8;
    if (!r.has(count, size) || !budget.spend(count * cost::point, count * qint64(sizeof(QPointF))))
        return points;
    points.resize(qsizetype(count));
    // The points are read in place from the current position, so the reader has to be advanced by
    // hand afterwards.
    const uchar *p = r.bytesAt(r.position(), count * size);
    for (qint64 i = 0; i < count; ++i, p += size) {
        points[i]
            = small ? QPointF(qint16(le16(p)), qint16(le16(p + 2))) : QPointF(qint32(le32(p)), qint32(le32(p + 4)));
    }
    // Moves past exactly the bytes consumed, so the field after the points is read from the right
    // place.
    r.skip(count * size);
    return points;
}

/// RGNDATA: a header, then its rectangles.
std::optional<Region> readRegionData(RecordReader &r, qint64 bytes, GdiContext &dc)
{
    // 32 bytes is the smallest size that holds the header read below; anything shorter, or longer
    // than what is left of the record, is rejected.
    if (bytes < 32 || !r.has(bytes, 1))
        return std::nullopt;
    // Every exit after this point seeks to this end, so the caller's position never depends on how
    // many rectangles were read.
    const qsizetype end = r.position() + qsizetype(bytes);
    // Skips the header's first two 32-bit fields; the third is the rectangle count.
    r.skip(8);
    const quint32 count = r.u32();
    // The stored byte size of the rectangles is skipped; the count and the given byte total are
    // checked instead.
    r.skip(4);
    const QRectF box = r.rect32();
    // Each rectangle takes 16 bytes and has to fit both in the reader and in the bytes after the
    // header: with bytes = 64, at most 2 rectangles are accepted.
    if (!r.has(count, 16) || qint64(count) * 16 > bytes - 32)
        return std::nullopt;
    // A region the budget cannot make is not read: its bounding box stands in.
    if (!dc.budget().affordable(qint64(count) * cost::regionRect)
        || !dc.budget().spend(count * cost::point, count * 16)) {
        r.seek(end);
        return Region::standingIn(box);
    }
    QList<QRect> rects;
    rects.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        // Checks the deadline once every 4096 rectangles; breaking keeps the rectangles read so
        // far, and the seek below still skips the rest.
        if (i % 4096 == 4095 && dc.expired())
            break;
        const QRectF rect = r.rect32();
        // Coordinates and sizes under 1e8 keep the int conversion below in range; negative widths
        // and heights pass this test but fail the next one.
        const bool sane
            = std::abs(rect.left()) < 1e8 && std::abs(rect.top()) < 1e8 && rect.width() < 1e8 && rect.height() < 1e8;
        if (sane && rect.width() > 0 && rect.height() > 0)
            rects.append(QRect(int(rect.left()), int(rect.top()), int(rect.width()), int(rect.height())));
    }
    // Places the reader at the declared end even if it stopped early on expiry.
    r.seek(end);
    return dc.makeRegion(rects, box);
}

// Plays one EMF record at a time into the GdiContext, keeping no state of its own beyond the two
// references.
class EmfPlayer
{
public:
    // Both references are kept, not copied, so the metafile and the context must outlive the
    // player.
    EmfPlayer(const Metafile &mf, GdiContext &dc)
        : m_mf(mf)
        , m_dc(dc)
    { }

    // Returns false when a record's fields do not fit or do not make sense; records skipped for
    // their cost still return true.
    bool play(const Record &record);

private:
    /// The bitmap at the offsets the record gives, decoded when the budget allows it.
    Dib dib(const RecordReader &r, quint32 offBmi, quint32 cbBmi, quint32 offBits, quint32 cbBits, bool alpha = false)
    {
        // The offsets are taken from the reader's base, the record's first byte, not from its
        // current position.
        return decodeDibWithin(
            m_dc.budget(), r.bytesAt(offBmi, cbBmi), cbBmi, r.bytesAt(offBits, cbBits), cbBits, alpha);
    }
    bool textRecord(RecordReader &r, bool wide, bool poly);
    bool emrText(RecordReader &r, bool wide);
    bool smallText(RecordReader &r);
    bool blit(RecordReader &r, quint32 type);
    bool dibits(RecordReader &r, quint32 type);
    bool region(RecordReader &r, quint32 type);
    const Brush *brushAt(quint32 index, Brush &stock);

    // Its data holds the bytes every record's reader points into.
    const Metafile &m_mf;
    // Holds the drawing state, object table, mapping and budget that all records share.
    GdiContext &m_dc;
};

// Reads one text block starting at the reader's current position and passes it to the context as a
// TextRun.
bool EmfPlayer::emrText(RecordReader &r, bool wide)
{
    TextRun run;
    run.reference = r.point32();
    const quint32 count = r.u32();
    const quint32 offString = r.u32();
    run.options = int(r.u32());
    // The clipping rectangle is present only when EtoNoRect is clear, so every later field moves
    // 16 bytes with that flag.
    if (!(run.options & EtoNoRect))
        run.rect = r.rect32();
    const quint32 offDx = r.u32();
    // Any field read past the record's end fails the whole record.
    if (!r.ok())
        return false;
    // A string longer than the budget can lay out is left out before it is read.
    if (!m_dc.budget().affordable(qint64(count) * cost::textCharacter))
        return true;
    const qint64 charBytes = wide ? 2 : 1;
    // A null pointer here means the string's offset and length fall outside the record.
    const uchar *chars = r.bytesAt(offString, qint64(count) * charBytes);
    if (!chars)
        return false;
    run.pdy = run.options & EtoPdy;
    // With EtoPdy each character has an x and a y advance, so 5 characters need 10 values, 40
    // bytes; otherwise 5 values.
    const qint64 dxCount = qint64(count) * (run.pdy ? 2 : 1);
    // A zero offset, or advances that do not fit, leave dx empty rather than failing the record.
    if (const uchar *dx = offDx ? r.bytesAt(offDx, dxCount * 4) : nullptr) {
        run.dx.resize(size_t(dxCount));
        for (qint64 i = 0; i < dxCount; ++i)
            run.dx[size_t(i)] = qint32(le32(dx + i * 4));
    }
    // Glyph indexes need the original font to mean anything: such text is left out, and only
    // its opaque box is drawn.
    if (!(run.options & EtoGlyphIndex)) {
        if (wide) {
            // Wide strings are taken as 16-bit code units, little-endian, one QChar each.
            QString text(qsizetype(count), Qt::Uninitialized);
            for (quint32 i = 0; i < count; ++i)
                text[i] = QChar(le16(chars + i * 2));
            run.text = m_dc.decodeText(text);
        } else {
            run.text = m_dc.decodeText(QByteArray(reinterpret_cast<const char *>(chars), qsizetype(count)));
        }
        // Trailing NUL characters are dropped after decoding, however many there are.
        while (run.text.endsWith(QChar(0)))
            run.text.chop(1);
    }
    // Called even when the text was left empty, so the run's rectangle is still handled.
    m_dc.text(run);
    return true;
}

bool EmfPlayer::textRecord(RecordReader &r, bool wide, bool poly)
{
    // These 28 bytes come before the text block in both the single and the poly forms.
    r.skip(16 + 12); // bounds, graphics mode, scales
    if (!poly)
        return emrText(r, wide);
    const quint32 strings = r.u32();
    // Requires at least 36 bytes per declared string before any of them is read, which rejects
    // absurd counts early.
    if (!r.has(strings, 36))
        return false;
    // Stops between strings when the context's deadline passes and still returns true; a malformed
    // string fails the record.
    for (quint32 i = 0; i < strings && !m_dc.expired(); ++i) {
        if (!emrText(r, wide))
            return false;
    }
    return true;
}

// The compact text form: its characters follow the fixed fields directly instead of being reached
// through an offset.
bool EmfPlayer::smallText(RecordReader &r)
{
    TextRun run;
    run.reference = r.point32();
    const quint32 count = r.u32();
    run.options = int(r.u32());
    // The same 12 bytes of graphics mode and scales that textRecord skips.
    r.skip(12);
    if (!(run.options & EtoNoRect))
        run.rect = r.rect32();
    const bool narrow = run.options & EtoSmallChars;
    // EtoSmallChars stores one byte per character, otherwise two, and all of them must fit in what
    // is left of the record.
    if (!r.ok() || !r.has(count, narrow ? 1 : 2))
        return false;
    if (!m_dc.budget().affordable(qint64(count) * cost::textCharacter))
        return true;
    // Used only by the one-byte path; the two-byte path reads through r.u16 instead.
    const uchar *chars = r.bytesAt(r.position(), count);
    // With EtoGlyphIndex set the text stays empty and only the run's box is passed on.
    if (!(run.options & EtoGlyphIndex)) {
        if (narrow) {
            run.text = m_dc.decodeText(QByteArray(reinterpret_cast<const char *>(chars), qsizetype(count)));
        } else {
            QString text;
            for (quint32 i = 0; i < count; ++i)
                text.append(QChar(r.u16()));
            run.text = m_dc.decodeText(text);
        }
    }
    m_dc.text(run);
    return true;
}

// Covers the five blit records; they share the layout up to the bitmap fields, and the stretching
// kinds add source extents after them.
bool EmfPlayer::blit(RecordReader &r, quint32 type)
{
    r.skip(16);
    Blit b;
    // Destination corner and size, in that order.
    const qint32 x = r.i32(), y = r.i32(), cx = r.i32(), cy = r.i32();
    const quint32 rop = r.u32();
    const qint32 sx = r.i32(), sy = r.i32();
    // The six floats of the source's transform, read in the order QTransform takes them.
    const float m[6] = {r.f32(), r.f32(), r.f32(), r.f32(), r.f32(), r.f32()};
    r.skip(8); // background colour, colour usage
    const quint32 offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
    // Without source extents of its own, the source is as large as the destination.
    qint32 scx = cx, scy = cy;
    if (type == emf::StretchBlt || type == emf::AlphaBlend || type == emf::TransparentBlt) {
        scx = r.i32();
        scy = r.i32();
    }
    if (!r.ok())
        return false;
    b.dest = QRectF(x, y, cx, cy);
    b.source = QRectF(sx, sy, scx, scy);
    // the source's own transform, where it is a sensible one
    const QTransform xform(m[0], m[1], m[2], m[3], m[4], m[5]);
    // A transform with a non-finite or near-zero determinant, or one that rotates, is ignored;
    // otherwise the source becomes the mapped rectangle's bounding box.
    if (std::isfinite(xform.determinant()) && std::abs(xform.determinant()) > 1e-9 && !xform.isRotating())
        b.source = xform.mapRect(b.source);
    if (type == emf::AlphaBlend) {
        b.alphaBlend = true;
        // For AlphaBlend the rop field holds the blend values: bits 16 to 23 give the constant
        // alpha and bits 24 to 31 the alpha format, so 0x01FF0000 gives alpha 255 with per-pixel
        // alpha.
        b.constantAlpha = int((rop >> 16) & 0xff);
        const bool perPixel = ((rop >> 24) & 0xff) == 1; // AC_SRC_ALPHA
        b.image = dib(r, offBmi, cbBmi, offBits, cbBits, perPixel);
    } else {
        // TransparentBlt stores its transparent colour in the rop field; the blit itself is then
        // done with 0xcc0020 set below.
        if (type == emf::TransparentBlt)
            b.transparent = colorRef(rop).rgb();
        else
            b.rop = type == emf::MaskBlt ? 0xcc0020 : rop;
        // A zero bitmap-info size means the record names no source bitmap, and the image stays
        // null.
        if (cbBmi > 0)
            b.image = dib(r, offBmi, cbBmi, offBits, cbBits);
        if (type == emf::TransparentBlt)
            b.rop = 0xcc0020;
    }
    // Fails only when a bitmap was named but could not be decoded or afforded.
    if (cbBmi > 0 && b.image.isNull())
        return false;
    m_dc.blit(b);
    return true;
}

// Covers the two records that draw a bitmap's pixels directly; only the stretching one stores a
// raster code and destination size.
bool EmfPlayer::dibits(RecordReader &r, quint32 type)
{
    r.skip(16);
    // Destination corner, source corner and source extents, in that order.
    const qint32 x = r.i32(), y = r.i32(), sx = r.i32(), sy = r.i32(), scx = r.i32(), scy = r.i32();
    const quint32 offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
    r.skip(4); // colour usage
    Blit b;
    // Without its own destination size, the destination matches the source extents.
    qint32 cx = scx, cy = scy;
    if (type == emf::StretchDiBits) {
        b.rop = r.u32();
        cx = r.i32();
        cy = r.i32();
    }
    if (!r.ok())
        return false;
    b.image = dib(r, offBmi, cbBmi, offBits, cbBits);
    // A missing image fails the record only when byte 16 to 23 of the raster code is 0xcc:
    // 0x00CC0020 fails, while 0x00F00021 goes on to blit without a bitmap.
    if (b.image.isNull() && (b.rop >> 16 & 0xff) == 0xcc)
        return false;
    const uchar *info = r.bytesAt(offBmi, cbBmi);
    const bool bottomUp = info && dibBottomUp(info, cbBmi);
    // sourceTop is given the source y and height, the decoded height and the row order, so it can
    // turn the source's top into the decoded image's rows.
    b.source = QRectF(sx, sourceTop(sy, scy, b.image.size.height(), bottomUp), scx, scy);
    b.dest = QRectF(x, y, cx, cy);
    m_dc.blit(b);
    return true;
}

// Returns a pointer either to stock, which the caller owns, or into the context's object table, so
// it should not be kept after later object records.
const Brush *EmfPlayer::brushAt(quint32 index, Brush &stock)
{
    // The high bit marks a stock object; the remaining 31 bits pick which one.
    if (index & 0x80000000u) {
        // a stock object that is no brush leaves the selected one
        stock = stockBrush(index & 0x7fffffffu).value_or(m_dc.state().brush);
        return &stock;
    }
    // Null when no object has that index or the object there is not a brush.
    const Object *o = m_dc.object(index);
    return o ? std::get_if<Brush>(o) : nullptr;
}

// Handles the four drawing region records and the clip region record, which has a different field
// order.
bool EmfPlayer::region(RecordReader &r, quint32 type)
{
    // The clip record has no bounds: the region size and combine mode come first.
    if (type == emf::ExtSelectClipRgn) {
        const quint32 bytes = r.u32();
        const int mode = int(r.u32());
        // An empty region passes a null path with the mode instead of reading any data.
        if (bytes == 0) {
            m_dc.selectClipRegion(nullptr, mode);
            return r.ok();
        }
        const auto region = readRegionData(r, bytes, m_dc);
        if (!region)
            return false;
        m_dc.selectClipRegion(&region->path, mode);
        return true;
    }
    // The drawing records start with bounds, then the region size, then optional brush and stroke
    // fields before the region data.
    r.skip(16);
    const quint32 bytes = r.u32();
    Brush stock;
    const Brush *brush = nullptr;
    // The brush index must be read before the stroke size and region data, in record order.
    if (type == emf::FillRgn || type == emf::FrameRgn)
        brush = brushAt(r.u32(), stock);
    QSizeF stroke;
    if (type == emf::FrameRgn) {
        const qint32 w = r.i32();
        stroke = QSizeF(w, r.i32());
    }
    const auto region = readRegionData(r, bytes, m_dc);
    if (!region)
        return false;
    // A region made only from its bounding box is not drawn, and neither is one the context cannot
    // map to the device; both return true.
    const auto device = region->boxOnly ? std::nullopt : m_dc.toDevice(region->path);
    if (!device)
        return true; // left out for its cost
    switch (type) {
    case emf::FillRgn:
        // A null brush leaves the record with nothing drawn.
        if (brush)
            m_dc.fillRegion(*device, *brush);
        break;
    case emf::FrameRgn:
        if (brush)
            m_dc.frameRegion(*device, *brush, stroke);
        break;
    case emf::PaintRgn:
        m_dc.fillRegion(*device, m_dc.state().brush);
        break;
    default:
        // The only type left here is InvertRgn.
        m_dc.invertRegion(*device);
    }
    return true;
}

bool EmfPlayer::play(const Record &record)
{
    // The reader covers exactly this record's bytes within the metafile data.
    const auto *base = reinterpret_cast<const uchar *>(m_mf.data.constData()) + record.offset;
    RecordReader r(base, record.size);
    // Skips the record's type and size, which the Record already carries.
    r.skip(8);
    const quint32 type = record.type;
    // Records that only set one 32-bit attribute are all handled by this table lookup.
    if (const auto attribute = emfAttribute(type)) {
        m_dc.setAttribute(*attribute, r.u32());
        return r.ok();
    }
    switch (type) {
    case emf::PolyBezier:
    case emf::Polygon:
    case emf::Polyline:
    case emf::PolyBezierTo:
    case emf::PolylineTo:
    case emf::PolyBezier16:
    case emf::Polygon16:
    case emf::Polyline16:
    case emf::PolyBezierTo16:
    case emf::PolylineTo16: {
        // Maps each 16-bit type onto its 32-bit one by the same offset, so both groups of enum
        // values must keep the same order.
        const bool small = type >= emf::PolyBezier16;
        const quint32 kind = small ? type - emf::PolyBezier16 + emf::PolyBezier : type;
        r.skip(16);
        const quint32 count = r.u32();
        // A shape the context will not draw is skipped unread; a count of zero always goes on to
        // be drawn.
        if (count > 0 && !m_dc.mayDraw(count)) {
            // left out unread, but the current point moves on as it would have
            const qint64 size = small ? 4 : 8;
            // Only the forms that continue from the current point move it, to their last point:
            // with 3 small points that one lies 8 bytes past the current position.
            if ((kind == emf::PolylineTo || kind == emf::PolyBezierTo) && r.has(count, size)) {
                RecordReader last(r.bytesAt(r.position() + (count - 1) * size, size), size);
                m_dc.moveTo(small ? last.point16() : last.point32());
            }
            break;
        }
        // A budget refusal here yields an empty polygon while r.ok() stays true, so the empty
        // shape is still passed on.
        const QPolygonF points = readPoints(r, count, small, m_dc.budget());
        if (!r.ok())
            return false;
        switch (kind) {
        case emf::PolyBezier:
            m_dc.polyBezier(points, false);
            break;
        case emf::Polygon:
            m_dc.polygon(points);
            break;
        case emf::Polyline:
            m_dc.polyline(points);
            break;
        case emf::PolyBezierTo:
            m_dc.polyBezier(points, true);
            break;
        default:
            m_dc.polylineTo(points);
        }
        break;
    }
    case emf::PolyPolyline:
    case emf::PolyPolygon:
    case emf::PolyPolyline16:
    case emf::PolyPolygon16: {
        const bool small = type == emf::PolyPolyline16 || type == emf::PolyPolygon16;
        r.skip(16);
        const quint32 polys = r.u32();
        const quint32 total = r.u32();
        // Both the count array and all the points it describes must fit before any of them is
        // read.
        if (!r.has(polys, 4) || !r.has(qint64(polys) * 4 + qint64(total) * (small ? 4 : 8), 1))
            return false;
        // a shape of its own for each count, however few points it has
        if (!m_dc.budget().spend(qint64(polys) * cost::point, qint64(polys) * (4 + qint64(sizeof(QPolygonF)))))
            break;
        std::vector<quint32> counts(polys);
        qint64 sum = 0;
        // The sum is kept in 64 bits, so many large counts cannot wrap before it is compared with
        // the total.
        for (quint32 &c : counts) {
            c = r.u32();
            sum += c;
        }
        // A total that disagrees with the counts makes the record malformed.
        if (sum != total)
            return false;
        if (!m_dc.mayDraw(total))
            break;
        std::vector<QPolygonF> shapes;
        shapes.reserve(polys);
        for (quint32 c : counts)
            shapes.push_back(readPoints(r, c, small, m_dc.budget()));
        if (type == emf::PolyPolygon || type == emf::PolyPolygon16)
            m_dc.polyPolygon(shapes);
        else
            m_dc.polyPolyline(shapes);
        break;
    }
    case emf::PolyDraw:
    case emf::PolyDraw16: {
        r.skip(16);
        const quint32 count = r.u32();
        if (!m_dc.mayDraw(count))
            break;
        const QPolygonF points = readPoints(r, count, type == emf::PolyDraw16, m_dc.budget());
        // The point types follow the points, one byte for each.
        if (!r.ok() || !r.has(count, 1))
            return false;
        const QByteArray types(reinterpret_cast<const char *>(r.bytesAt(r.position(), count)), qsizetype(count));
        m_dc.polyDraw(points, types);
        break;
    }
    case emf::SetWindowExtEx:
    case emf::SetViewportExtEx: {
        const qint32 w = r.i32(), h = r.i32();
        if (type == emf::SetWindowExtEx)
            m_dc.mapping().setWindowExt(QSizeF(w, h));
        else
            m_dc.mapping().setViewportExt(QSizeF(w, h));
        break;
    }
    case emf::SetWindowOrgEx:
        m_dc.mapping().setWindowOrg(r.point32());
        break;
    case emf::SetViewportOrgEx:
        m_dc.mapping().setViewportOrg(r.point32());
        break;
    case emf::ScaleViewportExtEx:
    case emf::ScaleWindowExtEx: {
        // Numerators and denominators are passed on as stored, including zeros.
        const qint32 xNum = r.i32(), xDen = r.i32(), yNum = r.i32(), yDen = r.i32();
        if (type == emf::ScaleWindowExtEx)
            m_dc.mapping().scaleWindowExt(xNum, xDen, yNum, yDen);
        else
            m_dc.mapping().scaleViewportExt(xNum, xDen, yNum, yDen);
        break;
    }
    case emf::SetPixelV: {
        const QPointF p = r.point32();
        m_dc.setPixel(p, colorRef(r.u32()));
        break;
    }
    case emf::SetMapMode:
        m_dc.mapping().setMode(int(r.u32()));
        break;
    case emf::OffsetClipRgn:
        m_dc.offsetClip(r.point32());
        break;
    case emf::MoveToEx:
        m_dc.moveTo(r.point32());
        break;
    case emf::LineTo:
        m_dc.lineTo(r.point32());
        break;
    case emf::SetMetaRgn:
        m_dc.setMetaRegion();
        break;
    case emf::ExcludeClipRect:
        m_dc.excludeClipRect(r.rect32());
        break;
    case emf::IntersectClipRect:
        m_dc.intersectClipRect(r.rect32());
        break;
    case emf::SaveDc:
        m_dc.saveDc();
        break;
    case emf::RestoreDc:
        // The saved-state index is signed, so it is read with i32.
        m_dc.restoreDc(r.i32());
        break;
    case emf::SetWorldTransform:
    case emf::ModifyWorldTransform: {
        // These six floats come first in both records; ModifyWorldTransform adds a mode after
        // them.
        const float m[6] = {r.f32(), r.f32(), r.f32(), r.f32(), r.f32(), r.f32()};
        const QTransform xform(m[0], m[1], m[2], m[3], m[4], m[5]);
        // one that cannot be drawn through is left out
        if (type == emf::SetWorldTransform)
            return m_dc.mapping().setWorld(xform);
        return m_dc.mapping().modifyWorld(xform, r.u32());
    }
    case emf::SelectObject:
        m_dc.selectObject(r.u32());
        break;
    case emf::DeleteObject:
        m_dc.deleteObject(r.u32());
        break;
    case emf::CreatePen: {
        const quint32 index = r.u32();
        Pen pen;
        pen.style = int(r.u32());
        // The width is the absolute value of the pen's first 32-bit width field; the second one is
        // skipped.
        pen.width = std::abs(r.i32());
        r.skip(4);
        pen.color = colorRef(r.u32());
        return r.ok() && m_dc.createObject(index, pen);
    }
    case emf::ExtCreatePen: {
        const quint32 index = r.u32();
        // The 16 bytes skipped are the pattern bitmap's offsets and sizes.
        r.skip(16); // the pattern bitmap is not used
        Pen pen;
        pen.style = int(r.u32());
        pen.width = r.u32();
        const quint32 brushStyle = r.u32();
        pen.color = colorRef(r.u32());
        r.skip(4);
        const quint32 entries = r.u32();
        // A pen without the PsGeometric bit is taken as cosmetic.
        pen.cosmeticType = (pen.style & PsGeometric) == 0;
        // A null brush turns the pen's style into PsNull while keeping its other bits.
        if (brushStyle == BsNull)
            pen.style = (pen.style & ~PsStyleMask) | PsNull;
        // Dashes are read only for user styles with at most 64 entries that fit in the record;
        // otherwise they stay empty.
        if ((pen.style & PsStyleMask) == PsUserStyle && r.has(entries, 4) && entries <= 64) {
            for (quint32 i = 0; i < entries; ++i)
                pen.dashes.append(r.u32());
        }
        return r.ok() && m_dc.createObject(index, pen);
    }
    case emf::CreateBrushIndirect: {
        const quint32 index = r.u32();
        Brush brush;
        brush.style = int(r.u32());
        brush.color = colorRef(r.u32());
        brush.hatch = int(r.u32());
        return r.ok() && m_dc.createObject(index, brush);
    }
    case emf::CreateMonoBrush:
    case emf::CreateDibPatternBrushPt: {
        const quint32 index = r.u32();
        // Skips the colour usage field.
        r.skip(4);
        const quint32 offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
        Brush brush;
        brush.style = BsDibPatternPt;
        // Grey is the brush's colour before its pattern is decoded.
        brush.color = QColor(0x80, 0x80, 0x80);
        // kept as where its bitmap lies, and decoded when it paints
        auto pattern = std::make_shared<Pattern>();
        pattern->info = r.bytesAt(offBmi, cbBmi), pattern->infoSize = cbBmi;
        pattern->bits = r.bytesAt(offBits, cbBits), pattern->bitsSize = cbBits;
        // a monochrome brush takes the text and background colours
        if (type == emf::CreateMonoBrush)
            pattern->mono = std::pair(m_dc.state().textColor.rgb(), m_dc.state().bkColor.rgb());
        brush.pattern = pattern;
        return m_dc.createObject(index, brush);
    }
    case emf::ExtCreateFontIndirectW: {
        const quint32 index = r.u32();
        const Font font = readLogFont(r, true);
        return r.ok() && m_dc.createObject(index, font);
    }
    case emf::CreatePalette:
        // A palette is stored as an empty object so that its index is taken in the object table.
        return m_dc.createObject(r.u32(), std::monostate());
    case emf::AngleArc: {
        const QPointF c = r.point32();
        // The radius is stored unsigned and read as such.
        const double radius = r.u32();
        const float start = r.f32(), sweep = r.f32();
        if (r.ok())
            m_dc.angleArc(c, radius, start, sweep);
        break;
    }
    case emf::Ellipse:
        m_dc.ellipse(r.rect32());
        break;
    case emf::Rectangle:
        m_dc.rectangle(r.rect32());
        break;
    case emf::RoundRect: {
        const QRectF box = r.rect32();
        const qint32 w = r.i32(), h = r.i32();
        // The last two values give the size of the rounded corners.
        m_dc.roundRect(box, QSizeF(w, h));
        break;
    }
    case emf::Arc:
    case emf::Chord:
    case emf::Pie:
    case emf::ArcTo: {
        const QRectF box = r.rect32();
        const QPointF start = r.point32(), end = r.point32();
        if (!r.ok())
            return false;
        const ArcKind kind = type == emf::Arc ? ArcKind::Arc
            : type == emf::Chord              ? ArcKind::Chord
            : type == emf::Pie                ? ArcKind::Pie
                                              : ArcKind::ArcTo;
        m_dc.arc(kind, box, start, end);
        break;
    }
    case emf::BeginPath:
        m_dc.beginPath();
        break;
    case emf::EndPath:
        m_dc.endPath();
        break;
    case emf::CloseFigure:
        m_dc.closeFigure();
        break;
    case emf::FillPath:
        m_dc.fillPath();
        break;
    case emf::StrokeAndFillPath:
        m_dc.strokeAndFillPath();
        break;
    case emf::StrokePath:
        m_dc.strokePath();
        break;
    case emf::FlattenPath:
        m_dc.flattenPath();
        break;
    case emf::WidenPath:
        m_dc.widenPath();
        break;
    case emf::SelectClipPath:
        m_dc.selectClipPath(int(r.u32()));
        break;
    case emf::AbortPath:
        m_dc.abortPath();
        break;
    case emf::FillRgn:
    case emf::FrameRgn:
    case emf::InvertRgn:
    case emf::PaintRgn:
    case emf::ExtSelectClipRgn:
        return region(r, type);
    case emf::BitBlt:
    case emf::StretchBlt:
    case emf::MaskBlt:
    case emf::AlphaBlend:
    case emf::TransparentBlt:
        return blit(r, type);
    case emf::SetDiBitsToDevice:
    case emf::StretchDiBits:
        return dibits(r, type);
    case emf::ExtTextOutA:
    case emf::ExtTextOutW:
        return textRecord(r, type == emf::ExtTextOutW, false);
    case emf::PolyTextOutA:
    case emf::PolyTextOutW:
        return textRecord(r, type == emf::PolyTextOutW, true);
    case emf::SmallTextOut:
        return smallText(r);
    case emf::GradientFill: {
        r.skip(16);
        const quint32 nVertices = r.u32(), nShapes = r.u32(), mode = r.u32();
        // Each vertex takes 16 bytes: a point, then four 16-bit colour fields. Modes above 2 are
        // rejected.
        if (!r.has(nVertices, 16) || mode > 2)
            return false;
        // the vertices and the shapes, as read
        if (!m_dc.budget().spend(
                (qint64(nVertices) + nShapes) * cost::point, qint64(nVertices) * 32 + qint64(nShapes) * 12))
            break;
        std::vector<std::pair<QPointF, QColor>> vertices;
        vertices.reserve(nVertices);
        for (quint32 i = 0; i < nVertices; ++i) {
            const QPointF p = r.point32();
            // Only the high byte of each 16-bit channel is kept, so 0xFF00 gives 255; the fourth
            // field is skipped.
            const int red = r.u16() >> 8, green = r.u16() >> 8, blue = r.u16() >> 8;
            r.skip(2);
            vertices.emplace_back(p, QColor(red, green, blue));
        }
        // Mode 2 draws triangles of three vertex indexes; modes 0 and 1 draw rectangles of two,
        // and their third index stays zero.
        const int corners = mode == 2 ? 3 : 2;
        if (!r.has(nShapes, 4 * corners))
            return false;
        std::vector<std::array<quint32, 3>> shapes(nShapes);
        for (auto &shape : shapes) {
            for (int k = 0; k < corners; ++k)
                shape[size_t(k)] = r.u32();
        }
        m_dc.gradientFill(vertices, shapes, int(mode));
        break;
    }
    default:
        // Every other record type is accepted and ignored.
        break; // comments (EMF+ included), palettes, colour management, escapes
    }
    return true;
}

} // namespace

// Runs every record of the metafile through one EmfPlayer, with playRecords driving the loop under
// the given budget.
Playback playEmf(const Metafile &mf, GdiContext &dc, PlaybackBudget &budget)
{
    EmfPlayer player(mf, dc);
    return playRecords(mf, budget, player);
}

} // namespace lumbrix::metafile

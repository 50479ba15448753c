// Playing WMF records: 16-bit coordinates, parameters mostly in reverse order, objects put
// in the lowest free slot of the handle table.
#include "platform/metafile/costs.h"
#include "platform/metafile/dib.h"
#include "platform/metafile/gdi_context.h"
#include "platform/metafile/log_font.h"
#include "platform/metafile/metafile_player.h"
#include "platform/metafile/record_loop.h"
#include "platform/metafile/record_reader.h"
#include "platform/metafile/record_types.h"
#include "platform/metafile/wmf_reading.h"

namespace lumbrix::metafile {

using namespace gdi;

namespace {

/// `count` points, when they are in the record and the budget can pay for reading them.
QPolygonF points16(RecordReader &r, int count, PlaybackBudget &budget)
{
    QPolygonF points;
    if (count < 0 || !r.has(count, 4) || !budget.spend(count * cost::point, count * sizeof(QPointF)))
        return points;
    points.reserve(count);
    for (int i = 0; i < count; ++i)
        points.append(r.point16());
    return points;
}

/// The region object: a list of scans, each a band of rows with runs of columns.
Region readRegion(RecordReader &r, GdiContext &dc)
{
    r.skip(10);
    const int scans = r.i16();
    r.skip(2);
    const qint16 boxLeft = r.i16(), boxTop = r.i16(), boxRight = r.i16(), boxBottom = r.i16();
    const QRectF box(QPointF(boxLeft, boxTop), QPointF(boxRight, boxBottom));
    // As many rectangles as the record can hold, paid for before they are read. A region the
    // budget cannot make is not read: its bounding box stands in.
    const qint64 most = r.remaining() / 4;
    if (!dc.budget().affordable(most * cost::regionRect) || !dc.budget().spend(most * cost::point, most * 16))
        return Region::standingIn(box);
    QList<QRect> rects;
    for (int s = 0; s < scans && r.ok(); ++s) {
        const int count = r.u16();
        const int top = r.i16(), bottom = r.i16();
        if (!r.has(count / 2, 4) || (s % 256 == 255 && dc.expired()))
            break;
        for (int i = 0; i < count / 2; ++i) {
            const int left = r.i16(), right = r.i16();
            if (right > left && bottom > top)
                rects.append(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
        }
        r.skip(2);
    }
    return dc.makeRegion(rects, box);
}

/// Where the bitmap that ends a record lies, from the reader's position on.
struct TrailingDib {
    const uchar *info = nullptr;
    qint64 infoSize = 0;
    const uchar *bits = nullptr;
    qint64 bitsSize = 0;
    bool bottomUp = false;
};

std::optional<TrailingDib> trailingDibAt(RecordReader &r, const uchar *record, qsizetype size)
{
    const qsizetype at = r.position();
    const qint64 available = size - at;
    const qint64 info = dibInfoSize(record + at, available);
    if (info < 0)
        return std::nullopt;
    return TrailingDib {record + at, info, record + at + info, available - info, dibBottomUp(record + at, available)};
}

/// The bitmap that ends a record, decoded when the budget allows it.
Dib trailingDib(RecordReader &r, const uchar *record, qsizetype size, PlaybackBudget &budget, bool *bottomUp = nullptr)
{
    const auto at = trailingDibAt(r, record, size);
    if (!at)
        return Dib();
    if (bottomUp)
        *bottomUp = at->bottomUp;
    return decodeDibWithin(budget, at->info, at->infoSize, at->bits, at->bitsSize);
}

class WmfPlayer
{
public:
    WmfPlayer(const Metafile &mf, GdiContext &dc)
        : m_mf(mf)
        , m_dc(dc)
    { }

    /// False when the record is damaged.
    bool play(const Record &record);

private:
    /// Puts `object` in the lowest free slot; false when the table is full.
    [[nodiscard]] bool create(Object object)
    {
        const int slot = m_dc.freeSlot();
        return slot >= 0 && m_dc.createObject(quint32(slot), std::move(object));
    }
    const Region *region(quint32 index) const
    {
        const Object *o = m_dc.object(index);
        return o ? std::get_if<Region>(o) : nullptr;
    }
    bool text(RecordReader &r, bool extended);
    bool bitmap(RecordReader &r, quint16 function, const uchar *params, qsizetype size, quint16 words);

    const Metafile &m_mf;
    GdiContext &m_dc;
};

bool WmfPlayer::text(RecordReader &r, bool extended)
{
    TextRun run;
    int count = 0;
    QByteArray bytes;
    if (!extended) {
        count = r.i16();
        if (count < 0 || !r.has(count, 1))
            return false;
        bytes = QByteArray(reinterpret_cast<const char *>(r.bytesAt(r.position(), count)), count);
        r.skip((count + 1) & ~1);
        run.reference = reversedPoint(r);
    } else {
        run.reference = reversedPoint(r);
        count = r.i16();
        run.options = r.u16();
        const qint64 textBytes = (qint64(count) + 1) & ~qint64(1);
        const bool box = run.options & (EtoOpaque | EtoClipped);
        if (box) {
            const qint16 left = r.i16(), top = r.i16(), right = r.i16(), bottom = r.i16();
            run.rect = QRectF(QPointF(left, top), QPointF(right, bottom));
        }
        if (count < 0 || !r.has(count, 1))
            return false;
        bytes = QByteArray(reinterpret_cast<const char *>(r.bytesAt(r.position(), count)), count);
        r.skip(std::min<qint64>(textBytes, r.remaining()));
        if (r.has(count, 2)) {
            run.dx.reserve(size_t(count));
            for (int i = 0; i < count; ++i)
                run.dx.push_back(r.i16());
        }
    }
    if (!r.ok())
        return false;
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    if (!(run.options & EtoGlyphIndex))
        run.text = m_dc.decodeText(bytes);
    m_dc.text(run);
    return true;
}

bool WmfPlayer::bitmap(RecordReader &r, quint16 function, const uchar *params, qsizetype size, quint16 words)
{
    Blit b;
    b.rop = r.u32();
    // The short form of the blits carries no bitmap: it paints with the brush.
    const bool withBitmap = words != (function >> 8) + 3;
    bool bottomUp = false;
    switch (function) {
    case wmf::BitBlt:
    case wmf::DibBitBlt: {
        const QPointF src = reversedPoint(r);
        if (!withBitmap)
            r.skip(2);
        const qint16 h = r.i16(), w = r.i16();
        const QPointF dst = reversedPoint(r);
        b.source = QRectF(src, QSizeF(w, h));
        b.dest = QRectF(dst, QSizeF(w, h));
        if (withBitmap && function == wmf::DibBitBlt)
            b.image = trailingDib(r, params, size, m_dc.budget());
        break;
    }
    case wmf::StretchBlt:
    case wmf::DibStretchBlt: {
        const qint16 sh = r.i16(), sw = r.i16();
        const QPointF src = reversedPoint(r);
        if (!withBitmap)
            r.skip(2);
        const qint16 dh = r.i16(), dw = r.i16();
        const QPointF dst = reversedPoint(r);
        b.source = QRectF(src, QSizeF(sw, sh));
        b.dest = QRectF(dst, QSizeF(dw, dh));
        if (withBitmap && function == wmf::DibStretchBlt)
            b.image = trailingDib(r, params, size, m_dc.budget());
        break;
    }
    case wmf::StretchDib: {
        r.skip(2); // colour usage
        const qint16 sh = r.i16(), sw = r.i16();
        const qint16 sy = r.i16(), sx = r.i16();
        const qint16 dh = r.i16(), dw = r.i16();
        const QPointF dst = reversedPoint(r);
        b.image = trailingDib(r, params, size, m_dc.budget(), &bottomUp);
        b.source = QRectF(sx, sourceTop(sy, sh, b.image.size.height(), bottomUp), sw, sh);
        b.dest = QRectF(dst, QSizeF(dw, dh));
        break;
    }
    default:
        return true;
    }
    if (!r.ok())
        return false;
    if (withBitmap && b.image.isNull() && (function == wmf::BitBlt || function == wmf::StretchBlt))
        return true; // the old device-dependent bitmaps are not drawn
    m_dc.blit(b);
    return true;
}

bool WmfPlayer::play(const Record &record)
{
    const auto *base = reinterpret_cast<const uchar *>(m_mf.data.constData()) + record.offset;
    const uchar *params = base + 6;
    const qsizetype size = record.size - 6;
    RecordReader r(params, size);
    const quint16 function = quint16(record.type);
    if (playWmfMapping(function, r, m_dc.mapping()))
        return r.ok();
    if (const auto attribute = wmfAttribute(function)) {
        // colours are 32 bits wide, the character spacing is signed
        const bool color = attribute == Attribute::BkColor || attribute == Attribute::TextColor;
        const qint64 value = color ? qint64(r.u32()) : attribute == Attribute::TextCharExtra ? r.i16() : r.u16();
        m_dc.setAttribute(*attribute, value);
        return r.ok();
    }
    switch (function) {
    case wmf::SaveDc:
        m_dc.saveDc();
        break;
    case wmf::RestoreDc:
        m_dc.restoreDc(r.i16());
        break;
    case wmf::MoveTo:
        m_dc.moveTo(reversedPoint(r));
        break;
    case wmf::LineTo:
        m_dc.lineTo(reversedPoint(r));
        break;
    case wmf::Polyline:
    case wmf::Polygon: {
        const QPolygonF points = points16(r, r.i16(), m_dc.budget());
        if (!r.ok())
            return false;
        function == wmf::Polygon ? m_dc.polygon(points) : m_dc.polyline(points);
        break;
    }
    case wmf::PolyPolygon: {
        const int n = r.u16();
        if (!r.has(n, 2))
            return false;
        std::vector<int> counts(static_cast<size_t>(n));
        for (int &c : counts)
            c = r.u16();
        std::vector<QPolygonF> polygons;
        for (int c : counts) {
            polygons.push_back(points16(r, c, m_dc.budget()));
            if (polygons.back().size() != c)
                return false;
        }
        m_dc.polyPolygon(polygons);
        break;
    }
    case wmf::Rectangle:
        m_dc.rectangle(reversedRect(r));
        break;
    case wmf::RoundRect: {
        const qint16 h = r.i16(), w = r.i16();
        m_dc.roundRect(reversedRect(r), QSizeF(w, h));
        break;
    }
    case wmf::Ellipse:
        m_dc.ellipse(reversedRect(r));
        break;
    case wmf::Arc:
    case wmf::Pie:
    case wmf::Chord: {
        const QPointF end = reversedPoint(r), start = reversedPoint(r);
        const QRectF box = reversedRect(r);
        if (!r.ok())
            return false;
        m_dc.arc(function == wmf::Arc  ? ArcKind::Arc
                : function == wmf::Pie ? ArcKind::Pie
                                       : ArcKind::Chord,
            box,
            start,
            end);
        break;
    }
    case wmf::SetPixel: {
        const QColor c = colorRef(r.u32());
        m_dc.setPixel(reversedPoint(r), c);
        break;
    }
    case wmf::TextOut:
    case wmf::ExtTextOut:
        return text(r, function == wmf::ExtTextOut);
    case wmf::PatBlt: {
        Blit b;
        b.rop = r.u32();
        const qint16 h = r.i16(), w = r.i16();
        b.dest = QRectF(reversedPoint(r), QSizeF(w, h));
        if (r.ok())
            m_dc.blit(b);
        break;
    }
    case wmf::BitBlt:
    case wmf::StretchBlt:
    case wmf::DibBitBlt:
    case wmf::DibStretchBlt:
    case wmf::StretchDib:
        return bitmap(r, function, params, size, quint16(record.size / 2));
    case wmf::SetDibToDev: {
        r.skip(6); // colour usage, scan count, start scan
        const qint16 sy = r.i16(), sx = r.i16(), h = r.i16(), w = r.i16();
        const QPointF dst = reversedPoint(r);
        bool bottomUp = false;
        Blit b;
        b.image = trailingDib(r, params, size, m_dc.budget(), &bottomUp);
        b.source = QRectF(sx, sourceTop(sy, h, b.image.size.height(), bottomUp), w, h);
        b.dest = QRectF(dst, QSizeF(w, h));
        if (r.ok())
            m_dc.blit(b);
        break;
    }
    case wmf::CreatePenIndirect: {
        Pen pen;
        pen.style = r.u16();
        pen.width = std::abs(r.i16());
        r.skip(2);
        pen.color = colorRef(r.u32());
        return create(pen);
    }
    case wmf::CreateBrushIndirect: {
        Brush brush;
        brush.style = r.u16();
        brush.color = colorRef(r.u32());
        brush.hatch = r.u16();
        return create(brush);
    }
    case wmf::CreateFontIndirect:
        return create(readLogFont(r, false));
    case wmf::DibCreatePatternBrush: {
        Brush brush;
        brush.style = r.u16();
        r.skip(2);
        if (brush.style != BsPattern) {
            // kept as where its bitmap lies, and decoded when it paints
            if (const auto at = trailingDibAt(r, params, size)) {
                auto pattern = std::make_shared<Pattern>();
                pattern->info = at->info, pattern->infoSize = at->infoSize;
                pattern->bits = at->bits, pattern->bitsSize = at->bitsSize;
                brush.pattern = pattern;
            }
        }
        brush.style = BsDibPatternPt;
        brush.color = QColor(0x80, 0x80, 0x80);
        return create(brush);
    }
    case wmf::CreatePatternBrush:
        return create(Brush {BsSolid, QColor(0x80, 0x80, 0x80), 0, {}});
    case wmf::CreatePalette:
        return create(std::monostate());
    case wmf::CreateRegion:
        return create(readRegion(r, m_dc));
    case wmf::SelectObject:
        m_dc.selectObject(r.u16());
        break;
    case wmf::DeleteObject:
        m_dc.deleteObject(r.u16());
        break;
    case wmf::SelectClipRegion: {
        const Region *rg = region(r.u16());
        if (rg) {
            const QPainterPath device = m_dc.toDeviceClip(rg->path);
            m_dc.selectClipRegion(&device, RgnCopy);
        } else {
            m_dc.selectClipRegion(nullptr, RgnCopy);
        }
        break;
    }
    case wmf::FillRegion:
    case wmf::FrameRegion: {
        const Region *rg = region(r.u16());
        const Object *brush = m_dc.object(r.u16());
        const Brush *b = brush ? std::get_if<Brush>(brush) : nullptr;
        if (!rg || !b || rg->boxOnly)
            break;
        const auto device = m_dc.toDevice(rg->path);
        if (!device)
            break;
        if (function == wmf::FillRegion) {
            m_dc.fillRegion(*device, *b);
        } else {
            const qint16 h = r.i16(), w = r.i16();
            m_dc.frameRegion(*device, *b, QSizeF(w, h));
        }
        break;
    }
    case wmf::PaintRegion:
    case wmf::InvertRegion: {
        const Region *rg = region(r.u16());
        if (!rg || rg->boxOnly)
            break;
        const auto device = m_dc.toDevice(rg->path);
        if (!device)
            break;
        if (function == wmf::PaintRegion)
            m_dc.fillRegion(*device, m_dc.state().brush);
        else
            m_dc.invertRegion(*device);
        break;
    }
    case wmf::OffsetClipRgn:
        m_dc.offsetClip(reversedPoint(r));
        break;
    case wmf::ExcludeClipRect:
        m_dc.excludeClipRect(reversedRect(r));
        break;
    case wmf::IntersectClipRect:
        m_dc.intersectClipRect(reversedRect(r));
        break;
    default:
        break; // palettes, escapes, flood fills and the like draw nothing here
    }
    return true;
}

} // namespace

Playback playWmf(const Metafile &mf, GdiContext &dc, PlaybackBudget &budget)
{
    WmfPlayer player(mf, dc);
    return playRecords(mf, budget, player);
}

} // namespace lumbrix::metafile

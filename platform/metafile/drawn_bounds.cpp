// The size of a WMF that records none: the box around the coordinates its drawing records
// give, mapped as the records set the mapping up. One pass over the records, drawing nothing,
// and a tight one over each record's points: a file of 200 megabytes of polygons is measured
// in about a tenth of a second.
#include "platform/metafile/gdi_context.h"
#include "platform/metafile/metafile.h"
#include "platform/metafile/record_reader.h"
#include "platform/metafile/record_types.h"
#include "platform/metafile/wmf_reading.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace lumbrix::metafile {

using namespace gdi;

namespace {

/// What the walk keeps of the handle table: the kind of each object, the height of fonts
/// and the box of regions, in the lowest free slot as WMF allocates them.
struct Slot {
    enum Kind { Free, Font, Region, Other };
    Kind kind = Free;
    double fontHeight = 0;
    QRectF box;
    static Slot of(Kind kind)
    {
        Slot s;
        s.kind = kind;
        return s;
    }
};

class BoundsWalk
{
public:
    explicit BoundsWalk(const Metafile &mf)
        : m_mf(mf)
    {
        // As playing starts: the window mapped onto the frame, which here is one unit.
        m_s.mapping = Mapping(mf.unitsPerMm);
        m_s.mapping.setMode(MmAnisotropic);
        m_page = m_s.mapping.computed();
    }

    void record(const Record &record);
    QRectF bounds() const { return m_seen ? QRectF(QPointF(m_left, m_top), QPointF(m_right, m_bottom)) : QRectF(); }

private:
    void mappingChanged()
    {
        // A WMF has no world transform: its mapping only scales and moves.
        const QTransform page = m_s.mapping.computed();
        if (std::isfinite(page.determinant()) && page.determinant() != 0)
            m_page = page;
    }
    void addDevice(QPointF p)
    {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return;
        m_left = m_seen ? std::min(m_left, p.x()) : p.x();
        m_right = m_seen ? std::max(m_right, p.x()) : p.x();
        m_top = m_seen ? std::min(m_top, p.y()) : p.y();
        m_bottom = m_seen ? std::max(m_bottom, p.y()) : p.y();
        m_seen = true;
    }
    void add(QPointF logical)
    {
        addDevice(QPointF(logical.x() * m_page.m11() + m_page.dx(), logical.y() * m_page.m22() + m_page.dy()));
    }
    void add(const QRectF &logical)
    {
        add(logical.topLeft());
        add(logical.bottomRight());
    }
    /// The `count` 16-bit points `r` reads next, as far as the record holds them. The mapping
    /// only scales and moves, so the box of the points maps to the box of the mapped points.
    void addPoints16(RecordReader &r, qint64 count)
    {
        count = std::min(count, qint64(r.remaining() / 4));
        const uchar *p = r.bytesAt(r.position(), count * 4);
        if (!p || count <= 0)
            return;
        qint16 left = SHRT_MAX, right = SHRT_MIN, top = SHRT_MAX, bottom = SHRT_MIN;
        for (qint64 i = 0; i < count; ++i, p += 4) {
            const auto x = qint16(p[0] | p[1] << 8), y = qint16(p[2] | p[3] << 8);
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
        r.skip(count * 4);
        add(QRectF(QPointF(left, top), QPointF(right, bottom)));
    }
    void create(Slot slot)
    {
        for (Slot &s : m_slots) {
            if (s.kind == Slot::Free) {
                s = slot;
                return;
            }
        }
        if (m_slots.size() < size_t(maxHandles))
            m_slots.push_back(slot);
    }
    const Slot *slot(quint16 index) const { return index < m_slots.size() ? &m_slots[index] : nullptr; }
    void text(QPointF reference, int count);

    const Metafile &m_mf;
    DcState m_s;
    std::vector<DcState> m_saved;
    QTransform m_page;
    std::vector<Slot> m_slots;
    double m_fontHeight = 0;
    bool m_seen = false;
    double m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
};

void BoundsWalk::text(QPointF reference, int count)
{
    // Without the fonts, a line of characters about half as wide as they are high.
    const QPointF at = m_page.map(reference);
    const double scale = std::abs(m_page.m22());
    double height = m_fontHeight != 0 ? std::abs(m_fontHeight) * scale : 12.0 / 72 * 25.4 * m_mf.unitsPerMm.y();
    if (!std::isfinite(height))
        return;
    height = std::min(height, 1e9);
    const double width = std::min(count * height * 0.6, 1e9);
    double left = at.x(), top = at.y();
    switch (m_s.textAlign & TaHorizontalMask) {
    case TaRight:
        left -= width;
        break;
    case TaCenter:
        left -= width / 2;
        break;
    default:
        break;
    }
    switch (m_s.textAlign & TaVerticalMask) {
    case TaBottom:
        top -= height;
        break;
    case TaBaseline:
        top -= height * 0.8;
        break;
    default:
        break;
    }
    addDevice(QPointF(left, top));
    addDevice(QPointF(left + width, top + height));
}

void BoundsWalk::record(const Record &record)
{
    const auto *params = reinterpret_cast<const uchar *>(m_mf.data.constData()) + record.offset + 6;
    RecordReader r(params, record.size - 6);
    const auto function = quint16(record.type);
    const int words = int(record.size / 2);
    if (playWmfMapping(function, r, m_s.mapping)) {
        mappingChanged();
        return;
    }
    switch (function) {
    case wmf::SaveDc:
        if (m_saved.size() < size_t(maxSaveDepth))
            m_saved.push_back(m_s);
        break;
    case wmf::RestoreDc: {
        const int which = r.i16();
        const int size = int(m_saved.size());
        const int level = which < 0 ? size + which : which - 1;
        if (which != 0 && level >= 0 && level < size) {
            m_s = m_saved[size_t(level)];
            m_saved.resize(size_t(level));
            mappingChanged();
        }
        break;
    }
    case wmf::SetTextAlign:
        m_s.textAlign = r.u16();
        break;
    case wmf::MoveTo:
        m_s.position = reversedPoint(r);
        break;
    case wmf::LineTo: {
        const QPointF p = reversedPoint(r);
        if (r.ok()) {
            add(m_s.position);
            add(p);
            m_s.position = p;
        }
        break;
    }
    case wmf::Polyline:
    case wmf::Polygon:
        addPoints16(r, r.i16());
        break;
    case wmf::PolyPolygon: {
        const int n = r.u16();
        if (!r.has(n, 2))
            break;
        qint64 total = 0;
        for (int i = 0; i < n; ++i)
            total += r.u16();
        addPoints16(r, total);
        break;
    }
    case wmf::Rectangle:
    case wmf::Ellipse:
    case wmf::RoundRect:
    case wmf::Arc:
    case wmf::Pie:
    case wmf::Chord:
        r.skip(function == wmf::RoundRect ? 4 : function == wmf::Rectangle || function == wmf::Ellipse ? 0 : 8);
        if (const QRectF box = reversedRect(r); r.ok())
            add(box);
        break;
    case wmf::SetPixel: {
        r.skip(4);
        if (const QPointF p = reversedPoint(r); r.ok())
            add(p);
        break;
    }
    case wmf::TextOut: {
        const int count = r.i16();
        if (count < 0 || !r.has(count, 1))
            break;
        r.skip((count + 1) & ~1);
        if (const QPointF p = reversedPoint(r); r.ok())
            text(p, count);
        break;
    }
    case wmf::ExtTextOut: {
        const QPointF p = reversedPoint(r);
        const int count = r.i16();
        const int options = r.u16();
        if (options & (EtoOpaque | EtoClipped)) {
            const qint16 left = r.i16(), top = r.i16(), right = r.i16(), bottom = r.i16();
            if (r.ok() && (options & EtoOpaque))
                add(QRectF(QPointF(left, top), QPointF(right, bottom)));
        }
        if (r.ok() && count > 0)
            text(p, count);
        break;
    }
    case wmf::PatBlt: {
        r.skip(4);
        const qint16 h = r.i16(), w = r.i16();
        if (const QPointF p = reversedPoint(r); r.ok())
            add(QRectF(p, QSizeF(w, h)));
        break;
    }
    case wmf::BitBlt:
    case wmf::DibBitBlt:
    case wmf::StretchBlt:
    case wmf::DibStretchBlt: {
        // The short form, without a bitmap, has one more word before the destination.
        const bool withBitmap = words != (function >> 8) + 3;
        const bool stretch = function == wmf::StretchBlt || function == wmf::DibStretchBlt;
        r.skip(4 + (stretch ? 4 : 0) + 4 + (withBitmap ? 0 : 2));
        const qint16 h = r.i16(), w = r.i16();
        if (const QPointF p = reversedPoint(r); r.ok())
            add(QRectF(p, QSizeF(w, h)));
        break;
    }
    case wmf::StretchDib:
    case wmf::SetDibToDev: {
        r.skip(function == wmf::StretchDib ? 14 : 10);
        const qint16 h = r.i16(), w = r.i16();
        if (const QPointF p = reversedPoint(r); r.ok())
            add(QRectF(p, QSizeF(w, h)));
        break;
    }
    case wmf::FillRegion:
    case wmf::FrameRegion:
    case wmf::PaintRegion:
    case wmf::InvertRegion:
        if (const Slot *s = slot(r.u16()); s && s->kind == Slot::Region && r.ok())
            add(s->box);
        break;
    case wmf::CreateFontIndirect: {
        Slot font = Slot::of(Slot::Font);
        font.fontHeight = r.i16();
        create(font);
        break;
    }
    case wmf::CreateRegion: {
        r.skip(14);
        Slot region = Slot::of(Slot::Region);
        const qint16 left = r.i16(), top = r.i16(), right = r.i16(), bottom = r.i16();
        region.box = QRectF(QPointF(left, top), QPointF(right, bottom));
        if (!r.ok())
            region.kind = Slot::Other;
        create(region);
        break;
    }
    case wmf::CreatePenIndirect:
    case wmf::CreateBrushIndirect:
    case wmf::DibCreatePatternBrush:
    case wmf::CreatePatternBrush:
    case wmf::CreatePalette:
        create(Slot::of(Slot::Other));
        break;
    case wmf::SelectObject:
        if (const Slot *s = slot(r.u16()); s && s->kind == Slot::Font)
            m_fontHeight = s->fontHeight;
        break;
    case wmf::DeleteObject:
        if (const quint16 index = r.u16(); index < m_slots.size())
            m_slots[index] = Slot();
        break;
    default:
        break;
    }
}

} // namespace

QRectF drawnBounds(const Metafile &mf)
{
    BoundsWalk walk(mf);
    for (const Record &record : mf.records())
        walk.record(record);
    return walk.bounds();
}

} // namespace lumbrix::metafile

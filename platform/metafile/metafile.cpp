/*
 * Recognises EMF or WMF bytes, checks the header and walks the records to find where they begin
 * and end, then works out the picture's physical size in 0.01 mm (hiMetric), its frame and the
 * reference device's units per millimetre. parseMetafile tests for EMF first, then WMF, and hands
 * the Metafile by value to the matching parser, which fills it in and returns it or a failure
 * reason. A walk that runs off the data sets truncated but keeps the records read so far.
 * Records::Iterator later reads each record's type, offset and byte size from the span found here.
 */
#include "platform/metafile/metafile.h"

#include "platform/metafile/record_reader.h"
#include "platform/metafile/record_types.h"
#include "platform/picture/decoding.h"

#include <cmath>
#include <cstdlib>

namespace lumbrix::metafile {

namespace {

// The first four bytes of a WMF that begins with the 22-byte placeable header.
constexpr quint32 placeableKey = 0x9ac6cdd7;
constexpr quint32 emfSignature = 0x464d4520; // " EMF"
constexpr quint32 emfPlusSignature = 0x2b464d45; // "EMF+"
/// Sizes beyond a kilometre are not drawings but damage.
constexpr qint64 maxHiMetric = 100'000'000;
static_assert(maxHiMetric <= maxHiMetricSide);

// Both sides must be positive and at most maxHiMetric. The parsers clamp to maxHiMetric + 1 before
// casting to int, so an oversized side fails here instead of wrapping.
bool validSize(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= maxHiMetric && height <= maxHiMetric;
}

/// True when the WMF record `type` draws something (as opposed to setting state).
bool wmfDraws(quint32 type)
{
    switch (type) {
    case wmf::LineTo:
    case wmf::Polygon:
    case wmf::Polyline:
    case wmf::PolyPolygon:
    case wmf::Rectangle:
    case wmf::RoundRect:
    case wmf::Ellipse:
    case wmf::Arc:
    case wmf::Chord:
    case wmf::Pie:
    case wmf::TextOut:
    case wmf::ExtTextOut:
    case wmf::PatBlt:
    case wmf::BitBlt:
    case wmf::StretchBlt:
    case wmf::DibBitBlt:
    case wmf::DibStretchBlt:
    case wmf::StretchDib:
    case wmf::SetDibToDev:
        return true;
    default:
        return false;
    }
}

// With a placeable header, its bounding box and units per inch give the size. Otherwise the window
// the records set up gives it, and failing that the bounds of what is drawn, read as twips.
Result<Metafile> parseWmf(Metafile mf)
{
    const auto *p = reinterpret_cast<const uchar *>(mf.data.constData());
    const qsizetype n = mf.data.size();
    qsizetype start = 0;
    bool placeable = false;
    QRectF box;
    int unitsPerInch = 1440;
    if (n >= 22 && le32(p) == placeableKey) {
        placeable = true;
        RecordReader r(p, n);
        // The reader starts at the key, so these six bytes are the key and the 16-bit field after
        // it; the box's four signed corners follow.
        r.skip(6);
        const qint16 left = r.i16(), top = r.i16(), right = r.i16(), bottom = r.i16();
        const quint16 inch = r.u16();
        // A placeable header without units per inch is taken as twips, the common value.
        unitsPerInch = inch ? inch : 1440;
        box = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        // Example: a box 1440 units wide at 1440 units per inch is mulDiv(1440, 2540, 1440) =
        // 2540, one inch in 0.01 mm.
        mf.hiMetric = QSize(int(std::min<qint64>(maxHiMetric + 1, mulDiv(std::abs(right - left), 2540, unitsPerInch))),
            int(std::min<qint64>(maxHiMetric + 1, mulDiv(std::abs(bottom - top), 2540, unitsPerInch))));
        start = 22;
    }
    if (n - start < 18)
        return Result<Metafile>::failure(reason::truncated());
    RecordReader header(p + start, n - start);
    const quint16 fileType = header.u16();
    const quint16 headerWords = header.u16();
    header.skip(6);
    mf.handles = header.u16();
    if ((fileType != 1 && fileType != 2) || headerWords != 9)
        return Result<Metafile>::failure(reason::damaged());

    QPointF windowOrg;
    std::optional<QSizeF> windowExt;
    bool drawn = false;
    qsizetype pos = start + 18;
    mf.recordsBegin = pos;
    while (true) {
        if (n - pos < 6) {
            mf.truncated = true;
            break;
        }
        // The size is stored in 16-bit words. A 3-word record is the smallest, 6 bytes. Anything
        // smaller would not move pos forward.
        const qint64 bytes = qint64(le32(p + pos)) * 2;
        const quint16 function = le16(p + pos + 4);
        if (bytes < 6 || bytes > n - pos) {
            mf.truncated = true;
            break;
        }
        if (function == wmf::Eof)
            break;
        // A file without the placeable header is sized from the window it sets up before
        // drawing (the first extent if it only sets one later).
        if (!placeable && bytes >= 10 && (!drawn || !windowExt)) {
            // WMF stores these parameters y first, then x.
            const auto y = qint16(le16(p + pos + 6)), x = qint16(le16(p + pos + 8));
            if (function == wmf::SetWindowOrg && !drawn)
                windowOrg = QPointF(x, y);
            else if (function == wmf::SetWindowExt && (!drawn || !windowExt))
                windowExt = QSizeF(x, y);
        }
        // Once a drawing record is seen, a later SetWindowOrg is ignored, and only a first
        // SetWindowExt is still taken.
        drawn = drawn || wmfDraws(function);
        pos += bytes;
    }
    mf.recordsEnd = pos;

    if (!placeable) {
        // Without the placeable header the file records no physical size: take its window
        // as if it were in twips (1440 units to the inch), the usual resolution of such files.
        if (windowExt && windowExt->width() != 0 && windowExt->height() != 0) {
            box = QRectF(windowOrg, *windowExt).normalized();
        } else {
            mf.unitsPerMm = QPointF(1440 / 25.4, 1440 / 25.4);
            box = drawnBounds(mf);
        }
        // The box is rounded up to whole units. Example: a window 2880 wide gives mulDiv(2880,
        // 2540, 1440) = 5080.
        mf.hiMetric = QSize(int(std::min<qint64>(maxHiMetric + 1, mulDiv(qint64(std::ceil(box.width())), 2540, 1440))),
            int(std::min<qint64>(maxHiMetric + 1, mulDiv(qint64(std::ceil(box.height())), 2540, 1440))));
    }
    if (!validSize(mf.hiMetric.width(), mf.hiMetric.height()))
        return Result<Metafile>::failure(reason::damaged());
    mf.frame = box;
    mf.unitsPerMm = QPointF(unitsPerInch / 25.4, unitsPerInch / 25.4);
    return mf;
}

/// The EMF+ header's dual flag: set when the GDI records draw the whole picture too.
enum class EmfPlus { None, Dual, Only };

// Reads the identifier at offset 12, then the first EMF+ record's type at 16 and its flags at 18.
// 28 bytes is the least that holds them.
EmfPlus emfPlusKind(const uchar *record, qsizetype size)
{
    // EMR_COMMENT: type, size, data size, then the comment's identifier and its records.
    if (size < 28 || le32(record + 12) != emfPlusSignature)
        return EmfPlus::None;
    const quint16 type = le16(record + 16);
    const quint16 flags = le16(record + 18);
    if (type != 0x4001) // the EMF+ header record
        return EmfPlus::None;
    // Bit 0 set means the GDI records also draw the picture, so they can still be played.
    return (flags & 1) ? EmfPlus::Dual : EmfPlus::Only;
}

Result<Metafile> parseEmf(Metafile mf)
{
    const auto *p = reinterpret_cast<const uchar *>(mf.data.constData());
    const qsizetype n = mf.data.size();
    if (n < 88)
        return Result<Metafile>::failure(reason::truncated());
    const quint32 headerSize = le32(p + 4);
    if (le32(p) != emf::Header || le32(p + 40) != emfSignature || headerSize < 88 || headerSize % 4 != 0)
        return Result<Metafile>::failure(reason::damaged());
    if (headerSize > n)
        return Result<Metafile>::failure(reason::truncated());
    RecordReader header(p, headerSize);
    // Skips the record type and size. bounds is read at 8 and frame at 24; the skip of 16 then
    // brings the reader to the handle count at 56.
    header.skip(8);
    const QRectF bounds = header.rect32();
    const QRectF frame = header.rect32();
    header.skip(16);
    mf.handles = header.u16();
    // Skips to the reference device's size in pixels at 72, followed by its size in millimetres at
    // 80.
    header.skip(14);
    const qint32 devW = header.i32(), devH = header.i32();
    const qint32 mmW = header.i32(), mmH = header.i32();
    double umW = mmW * 1000.0, umH = mmH * 1000.0;
    // The optional fields (the pixel format at 88, the size in micrometres at 100) exist only
    // where the header is long enough and neither the description nor the pixel format
    // starts before their end: many programs put the description at 88.
    const quint32 descriptionChars = le32(p + 60), descriptionOffset = le32(p + 64);
    const auto freeUpTo = [&](quint32 end) {
        return headerSize >= end && (descriptionChars == 0 || descriptionOffset >= end);
    };
    const bool pixelFormatFields = freeUpTo(100);
    // The pixel format's size (88) and offset (92) must also leave the micrometre fields at 100 to
    // 108 clear.
    const bool micrometreFields = pixelFormatFields && freeUpTo(108) && (le32(p + 88) == 0 || le32(p + 92) >= 108);
    if (micrometreFields) {
        header.seek(100);
        const qint32 w = header.i32(), h = header.i32();
        if (w > 0 && h > 0) {
            umW = w;
            umH = h;
        }
    }
    // A reference device without a sensible resolution is taken as a 96 dpi screen.
    if (devW > 0 && devH > 0 && umW > 0 && umH > 0)
        mf.unitsPerMm = QPointF(devW * 1000.0 / umW, devH * 1000.0 / umH);
    else
        mf.unitsPerMm = QPointF(96 / 25.4, 96 / 25.4);
    // A huge micrometre size can make the resolution tiny. Too small or not finite falls back to
    // 96 dpi too.
    if (!std::isfinite(mf.unitsPerMm.x()) || !std::isfinite(mf.unitsPerMm.y()) || mf.unitsPerMm.x() < 1e-6
        || mf.unitsPerMm.y() < 1e-6)
        mf.unitsPerMm = QPointF(96 / 25.4, 96 / 25.4);

    // The frame is in 0.01 mm already; when it is empty the device bounds stand in.
    const qint64 frameW = qint64(frame.right()) - qint64(frame.left());
    const qint64 frameH = qint64(frame.bottom()) - qint64(frame.top());
    if (validSize(frameW, frameH)) {
        mf.hiMetric = QSize(int(frameW), int(frameH));
        // The frame is converted into device units. Example: a frame 21000 wide at 3.78 units per
        // mm spans about 794 units.
        mf.frame = QRectF(frame.left() * mf.unitsPerMm.x() / 100,
            frame.top() * mf.unitsPerMm.y() / 100,
            frameW * mf.unitsPerMm.x() / 100,
            frameH * mf.unitsPerMm.y() / 100);
    } else {
        // The device bounds include their right and bottom edges, hence the added pixel.
        const QRectF device = QRectF(bounds.topLeft(), bounds.bottomRight() + QPointF(1, 1)).normalized();
        // Device units back to 0.01 mm: 794 units at 3.78 per mm gives about 21000.
        const qint64 w = std::llround(device.width() * 100 / mf.unitsPerMm.x());
        const qint64 h = std::llround(device.height() * 100 / mf.unitsPerMm.y());
        if (!validSize(w, h))
            return Result<Metafile>::failure(reason::damaged());
        mf.hiMetric = QSize(int(w), int(h));
        mf.frame = device;
    }

    EmfPlus plus = EmfPlus::None;
    qsizetype pos = headerSize;
    mf.recordsBegin = pos;
    while (true) {
        if (n - pos < 8) {
            mf.truncated = true;
            break;
        }
        const quint32 type = le32(p + pos);
        const quint32 size = le32(p + pos + 4);
        // EMF records are whole 32-bit words, at least type plus size.
        if (size < 8 || size % 4 != 0 || size > n - pos) {
            mf.truncated = true;
            break;
        }
        if (type == emf::Eof)
            break;
        // Only the first EMF+ header found decides the kind. A file that is EMF+ only fails below,
        // since its GDI records do not draw the picture.
        if (type == emf::Comment && plus == EmfPlus::None)
            plus = emfPlusKind(p + pos, size);
        pos += size;
    }
    mf.recordsEnd = pos;
    if (plus == EmfPlus::Only)
        return Result<Metafile>::failure(reason::emfPlusOnly());
    return mf;
}

} // namespace

Record Records::Iterator::operator*() const
{
    const uchar *p = m_data + m_pos;
    if (m_kind == Kind::Wmf)
        return {le16(p + 4), m_pos, qsizetype(le32(p)) * 2};
    return {le32(p), m_pos, qsizetype(le32(p + 4))};
}

bool looksLikeWmf(const QByteArray &head)
{
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    const qsizetype n = head.size();
    if (n >= 4 && le32(p) == placeableKey)
        return true;
    // Without the placeable key, the header's file type must be 1 or 2, its size 9 words, and its
    // version 0x100 or 0x300.
    return n >= 6 && (le16(p) == 1 || le16(p) == 2) && le16(p + 2) == 9
        && (le16(p + 4) == 0x100 || le16(p + 4) == 0x300);
}

bool looksLikeEmf(const QByteArray &head)
{
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    return head.size() >= 44 && le32(p) == emf::Header && le32(p + 40) == emfSignature;
}

// Rounds half away from zero. Example: mulDiv(1, 2540, 1440) = (2540 + 720) / 1440 = 2. A zero
// denominator gives 0.
qint64 mulDiv(qint64 value, qint64 numerator, qint64 denominator)
{
    if (denominator == 0)
        return 0;
    const qint64 product = value * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const qint64 a = std::abs(product), d = std::abs(denominator);
    const qint64 q = (a + d / 2) / d;
    return negative ? -q : q;
}

Result<Metafile> parseMetafile(QByteArray data)
{
    if (data.isEmpty())
        return Result<Metafile>::failure(reason::emptyFile());
    Metafile mf;
    // The data moves into mf, so the Metafile returned by a parser owns the bytes its record
    // offsets refer to.
    mf.data = std::move(data);
    if (looksLikeEmf(mf.data)) {
        mf.kind = Kind::Emf;
        return parseEmf(std::move(mf));
    }
    if (looksLikeWmf(mf.data)) {
        mf.kind = Kind::Wmf;
        return parseWmf(std::move(mf));
    }
    return Result<Metafile>::failure(reason::unknownFormat());
}

} // namespace lumbrix::metafile

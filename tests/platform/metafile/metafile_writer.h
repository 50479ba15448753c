#pragma once

// A small writer of WMF and EMF records, so each test shows exactly the records it is about.

#include "platform/metafile/record_types.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace lumbrix::test {

/// Little-endian fields, appended in order.
class Fields
{
public:
    Fields &i16(std::initializer_list<int> values)
    {
        for (int v : values)
            put(quint32(v), 2);
        return *this;
    }
    Fields &i32(std::initializer_list<qint64> values)
    {
        for (qint64 v : values)
            put(quint32(v), 4);
        return *this;
    }
    Fields &u8(std::initializer_list<int> values)
    {
        for (int v : values)
            m_bytes.append(char(v));
        return *this;
    }
    Fields &f32(std::initializer_list<float> values)
    {
        for (float v : values) {
            quint32 bits;
            std::memcpy(&bits, &v, 4);
            put(bits, 4);
        }
        return *this;
    }
    Fields &color(QColor c) { return i32({c.red() | (c.green() << 8) | (c.blue() << 16)}); }
    Fields &bytes(const QByteArray &b)
    {
        m_bytes.append(b);
        return *this;
    }
    /// Pads with zeros to a multiple of `n` bytes.
    Fields &align(int n)
    {
        while (m_bytes.size() % n)
            m_bytes.append('\0');
        return *this;
    }
    qsizetype size() const { return m_bytes.size(); }
    operator QByteArray() const { return m_bytes; }

private:
    void put(quint32 v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_bytes.append(char((v >> (8 * i)) & 0xff));
    }
    QByteArray m_bytes;
};

/// A WMF: an optional placeable header, the standard header, the records, the end record.
class WmfWriter
{
public:
    /// With the placeable header: the box in logical units and the units per inch.
    WmfWriter &placeable(QRect box, int unitsPerInch)
    {
        m_placeable = Fields()
                          .i32({qint64(0x9ac6cdd7)})
                          .i16({0, box.left(), box.top(), box.left() + box.width(), box.top() + box.height()})
                          .i16({unitsPerInch})
                          .i32({0})
                          .i16({0});
        return *this;
    }
    /// A record of `function` with its parameter words.
    WmfWriter &record(quint16 function, const QByteArray &params)
    {
        QByteArray p = params;
        if (p.size() % 2)
            p.append('\0');
        m_records.append(Fields().i32({3 + p.size() / 2}).i16({function}).bytes(p));
        return *this;
    }
    WmfWriter &record(quint16 function, std::initializer_list<int> words)
    {
        return record(function, Fields().i16(words));
    }
    /// Records written elsewhere, whole.
    WmfWriter &records(const QByteArray &written)
    {
        m_records.append(written);
        return *this;
    }
    /// Sets up an anisotropic window of `window` logical units.
    WmfWriter &window(QRect window)
    {
        record(metafile::wmf::SetMapMode, {metafile::gdi::MmAnisotropic});
        record(metafile::wmf::SetWindowOrg, {window.top(), window.left()});
        return record(metafile::wmf::SetWindowExt, {window.height(), window.width()});
    }
    WmfWriter &brush(QColor c)
    {
        record(metafile::wmf::CreateBrushIndirect, Fields().i16({0}).color(c).i16({0}));
        return record(metafile::wmf::SelectObject, {m_objects++});
    }
    WmfWriter &pen(QColor c, int width, int style = metafile::gdi::PsSolid)
    {
        record(metafile::wmf::CreatePenIndirect, Fields().i16({style, width, 0}).color(c));
        return record(metafile::wmf::SelectObject, {m_objects++});
    }
    WmfWriter &noPen()
    {
        record(metafile::wmf::CreatePenIndirect, Fields().i16({metafile::gdi::PsNull, 0, 0}).i32({0}));
        return record(metafile::wmf::SelectObject, {m_objects++});
    }
    WmfWriter &rect(QRect r)
    {
        return record(metafile::wmf::Rectangle, {r.top() + r.height(), r.left() + r.width(), r.top(), r.left()});
    }
    QByteArray finish() const
    {
        QByteArray body = m_records + Fields().i32({3}).i16({0});
        QByteArray header = Fields().i16({1, 9, 0x300}).i32({9 + body.size() / 2}).i16({m_objects}).i32({64}).i16({0});
        return m_placeable + header + body;
    }

private:
    QByteArray m_placeable;
    QByteArray m_records;
    int m_objects = 0;
};

/// An EMF whose reference device has `pixelsPerMm` pixels to the millimetre and whose frame
/// is `frame` in 0.01 mm.
class EmfWriter
{
public:
    explicit EmfWriter(QRect frame = QRect(0, 0, 10000, 10000), int pixelsPerMm = 10)
        : m_frame(frame)
        , m_pixelsPerMm(pixelsPerMm)
    { }

    EmfWriter &record(quint32 type, const QByteArray &params)
    {
        Fields f;
        f.i32({type, 8 + ((params.size() + 3) & ~3)}).bytes(params).align(4);
        m_records.append(f);
        ++m_count;
        return *this;
    }
    EmfWriter &record(quint32 type, std::initializer_list<qint64> values) { return record(type, Fields().i32(values)); }
    /// Creates object `index` as a solid brush and selects it.
    EmfWriter &brush(int index, QColor c)
    {
        record(metafile::emf::CreateBrushIndirect, Fields().i32({index, 0}).color(c).i32({0}));
        return record(metafile::emf::SelectObject, {index});
    }
    EmfWriter &noPen() { return record(metafile::emf::SelectObject, {qint64(0x80000008)}); }
    EmfWriter &rect(QRect r)
    {
        return record(metafile::emf::Rectangle, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    /// An EMR_EXTTEXTOUTW at `p` with `dx` advances when given.
    EmfWriter &text(QPoint p, const QString &text, int options = 0, QList<int> dx = {})
    {
        const int fixed = 8 + 16 + 12 + 40; // header, bounds, mode and scales, EMRTEXT
        const int offString = fixed;
        const int stringBytes = int((text.size() * 2 + 3) & ~3);
        const int offDx = dx.isEmpty() ? 0 : offString + stringBytes;
        Fields f;
        f.i32({0, 0, -1, -1, 2}).f32({0, 0});
        f.i32({p.x(), p.y(), text.size(), offString, options, 0, 0, 0, 0, offDx});
        for (QChar c : text)
            f.i16({c.unicode()});
        f.align(4);
        for (int d : dx)
            f.i32({d});
        return record(metafile::emf::ExtTextOutW, f);
    }
    /// Creates object `index` as a font of `height` logical units (`width` 0: the face's own
    /// width) and selects it.
    EmfWriter &font(int index,
        int height,
        int escapement = 0,
        const QString &face = QStringLiteral("Liberation Sans"),
        int charset = 0,
        int width = 0)
    {
        Fields f;
        f.i32({index, height, width, escapement, escapement, 400}).u8({0, 0, 0, charset, 0, 0, 0, 0});
        for (int i = 0; i < 32; ++i)
            f.i16({i < face.size() ? face[i].unicode() : 0});
        record(metafile::emf::ExtCreateFontIndirectW, f);
        return record(metafile::emf::SelectObject, {index});
    }
    /// Writes the header as many programs do: the base fields, then `text` as the description
    /// at offset 88, where the optional fields would otherwise be.
    EmfWriter &description(const QString &text)
    {
        m_description = text;
        return *this;
    }
    QByteArray finish() const
    {
        const QByteArray eof = Fields().i32({metafile::emf::Eof, 20, 0, 16, 20});
        const int device = 1000;
        const int mm = device / m_pixelsPerMm;
        Fields text;
        for (QChar c : m_description)
            text.i16({c.unicode()});
        text.align(4);
        const int headerSize = m_description.isEmpty() ? 108 : 88 + int(text.size());
        Fields h;
        h.i32({metafile::emf::Header, headerSize});
        h.i32({m_frame.left() * m_pixelsPerMm / 100,
            m_frame.top() * m_pixelsPerMm / 100,
            (m_frame.left() + m_frame.width()) * m_pixelsPerMm / 100,
            (m_frame.top() + m_frame.height()) * m_pixelsPerMm / 100});
        h.i32({m_frame.left(), m_frame.top(), m_frame.left() + m_frame.width(), m_frame.top() + m_frame.height()});
        h.i32({0x464d4520, 0x10000, headerSize + m_records.size() + eof.size(), m_count + 2}).i16({64, 0});
        if (m_description.isEmpty())
            h.i32({0, 0, 0, device, device, mm, mm, 0, 0, 0, mm * 1000, mm * 1000});
        else
            h.i32({m_description.size(), 88, 0, device, device, mm, mm}).bytes(text);
        return QByteArray(h) + m_records + eof;
    }

private:
    QString m_description;
    QRect m_frame;
    int m_pixelsPerMm;
    QByteArray m_records;
    int m_count = 0;
};

/// The parameters of an EMR_COMMENT holding the EMF+ header record, whose flag tells whether
/// the GDI records draw the picture too.
inline QByteArray emfPlusHeader(bool dual)
{
    return Fields().i32({28 + 4}).i32({0x2b464d45}).i16({0x4001, dual ? 1 : 0}).i32({28, 16, 0xdbc01002, 1, 96, 96});
}

/// A BITMAPINFOHEADER, colour table and pixels of a 2 x 2 picture: red, green over blue,
/// yellow. `bitCount` 1 (red and green only), 4, 8, 16 (5-5-5), 24 or 32; `compression` 0,
/// 1 or 2 (run-length, 8 or 4 bits), 3 (16 bits as 5-6-5 fields), 4 or 5 (a JPEG or PNG).
inline QByteArray dib2x2(int bitCount, bool topDown, int compression = 0)
{
    const QRgb rows[2][2] = {{0xffff0000, 0xff00ff00}, {0xff0000ff, 0xffffff00}}; // top row first
    const bool payload = compression == 4 || compression == 5;
    const int entries = bitCount <= 8 && !payload ? std::min(4, 1 << bitCount) : 0;
    Fields f;
    f.i32({40, 2, topDown ? -2 : 2}).i16({1, payload ? 0 : bitCount}).i32({compression, 0, 0, 0, entries, 0});
    if (payload) {
        QImage image(2, 2, QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                image.setPixel(x, y, rows[y][x]);
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, compression == 4 ? "JPEG" : "PNG");
        return QByteArray(f) + encoded;
    }
    for (int i = 0; i < entries; ++i) {
        const QRgb c = rows[i / 2][i % 2];
        f.u8({qBlue(c), qGreen(c), qRed(c), 0});
    }
    if (compression == 3)
        f.i32({0xf800, 0x07e0, 0x001f});
    for (int stored = 0; stored < 2; ++stored) {
        const int y = topDown ? stored : 1 - stored;
        const int i0 = entries ? (y * 2) % entries : 0, i1 = entries ? (y * 2 + 1) % entries : 0;
        const QRgb c0 = rows[y][0], c1 = rows[y][1];
        const auto rgb555 = [](QRgb c) {
            return (qRed(c) >> 3 << 10) | (qGreen(c) >> 3 << 5) | (qBlue(c) >> 3);
        };
        const auto rgb565 = [](QRgb c) {
            return (qRed(c) >> 3 << 11) | (qGreen(c) >> 2 << 5) | (qBlue(c) >> 3);
        };
        if (compression == 1) {
            f.u8({1, i0, 1, i1, 0, 0}); // two runs of one pixel, end of line
            continue;
        }
        if (compression == 2) {
            f.u8({2, (i0 << 4) | i1, 0, 0}); // a run of two alternating pixels, end of line
            continue;
        }
        switch (bitCount) {
        case 1:
            f.u8({(i0 << 7) | (i1 << 6)});
            break;
        case 4:
            f.u8({(i0 << 4) | i1});
            break;
        case 8:
            f.u8({i0, i1});
            break;
        case 16:
            f.i16(compression == 3 ? std::initializer_list<int> {rgb565(c0), rgb565(c1)}
                                   : std::initializer_list<int> {rgb555(c0), rgb555(c1)});
            break;
        default:
            for (QRgb c : {c0, c1}) {
                f.u8({qBlue(c), qGreen(c), qRed(c)});
                if (bitCount == 32)
                    f.u8({0});
            }
        }
        f.align(4);
    }
    if (compression == 1 || compression == 2)
        f.u8({0, 1}); // end of bitmap
    return f;
}

/// The size of the header, colour table and masks of a DIB that dib2x2 wrote.
inline int dibInfoBytes(const QByteArray &dib)
{
    const int bitCount = uchar(dib.at(14)), compression = uchar(dib.at(16)), used = uchar(dib.at(32));
    const int entries = bitCount == 0 || bitCount > 8 ? 0 : used ? used : 1 << bitCount;
    return 40 + entries * 4 + (compression == 3 ? 12 : 0);
}

/// EMR_STRETCHDIBITS of `dib` (header and colour table of `infoSize` bytes, then pixels)
/// into `dest`.
inline QByteArray stretchDibits(const QByteArray &dib, QRect dest, int infoSize = -1)
{
    const int offBmi = 80;
    if (infoSize < 0)
        infoSize = dibInfoBytes(dib);
    Fields f;
    f.i32({0,
        0,
        -1,
        -1,
        dest.x(),
        dest.y(),
        0,
        0,
        2,
        2,
        offBmi,
        infoSize,
        offBmi + infoSize,
        dib.size() - infoSize,
        0,
        0xcc0020,
        dest.width(),
        dest.height()});
    f.bytes(dib);
    return f;
}

} // namespace lumbrix::test

#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QRectF>
#include <QSize>

#include <vector>

namespace lumbrix::metafile {

/// Files larger than this are not read into memory.
inline constexpr qint64 maxMetafileBytes = qint64(256) << 20;

enum class Kind { Wmf, Emf };

/// One record: its type and where its bytes lie in the file (header fields included).
struct Record {
    quint32 type = 0;
    qsizetype offset = 0;
    qsizetype size = 0;
};

/// The records of a metafile, read from its bytes as they are walked. The parser has checked
/// every record's size against the file, so walking them takes no memory of its own, however
/// many there are.
class Records
{
public:
    class Iterator
    {
    public:
        Iterator(const uchar *data, Kind kind, qsizetype pos)
            : m_data(data)
            , m_kind(kind)
            , m_pos(pos)
        { }
        Record operator*() const;
        Iterator &operator++()
        {
            m_pos += (**this).size;
            return *this;
        }
        bool operator!=(const Iterator &other) const { return m_pos != other.m_pos; }

    private:
        const uchar *m_data;
        Kind m_kind;
        qsizetype m_pos;
    };

    Records(const QByteArray &data, Kind kind, qsizetype begin, qsizetype end)
        : m_data(reinterpret_cast<const uchar *>(data.constData()))
        , m_kind(kind)
        , m_begin(begin)
        , m_end(end)
    { }
    Iterator begin() const { return Iterator(m_data, m_kind, m_begin); }
    Iterator end() const { return Iterator(m_data, m_kind, m_end); }

private:
    const uchar *m_data;
    Kind m_kind;
    qsizetype m_begin;
    qsizetype m_end;
};

/// A metafile whose records have been split and bounds-checked, with what its header records.
struct Metafile {
    Kind kind = Kind::Wmf;
    QByteArray data;
    /// Where the records lie in `data`: from the first after the header to the end record, or
    /// to the first one that does not fit.
    qsizetype recordsBegin = 0;
    qsizetype recordsEnd = 0;
    Records records() const { return Records(data, kind, recordsBegin, recordsEnd); }
    /// The size that the file records, in HiMetric (1/100 mm).
    QSize hiMetric;
    /// The picture's rectangle in device units; playing maps it onto the target rectangle.
    QRectF frame;
    /// Device units per millimetre, which fix the scale of the fixed mapping modes.
    QPointF unitsPerMm;
    /// Handle table size the header asks for.
    int handles = 0;
    /// The records stop early because the file is cut short or damaged there.
    bool truncated = false;
};

/// True when `head` starts like a WMF (placeable or not) or an EMF.
bool looksLikeWmf(const QByteArray &head);
bool looksLikeEmf(const QByteArray &head);

/// Splits `data` into records, checking every record's size against the bytes that remain,
/// and reads the natural size. Records after a fault are dropped and `truncated` is set; a
/// file whose header is unusable, or which draws only in EMF+, fails with a reason. A WMF
/// that records no size is measured from its records (drawnBounds).
Result<Metafile> parseMetafile(QByteArray data);

/// The rectangle the records of a WMF draw in, in its logical units at the mapping it starts
/// with: worked out from the coordinates the drawing records give, without drawing them.
QRectF drawnBounds(const Metafile &mf);

/// MulDiv's rounding: `value * numerator / denominator` to the nearest whole number, halves
/// away from zero.
qint64 mulDiv(qint64 value, qint64 numerator, qint64 denominator);

} // namespace lumbrix::metafile

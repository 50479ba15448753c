#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>

#include <cstring>

namespace lumbrix::metafile {

/// Reads little-endian fields of one record. Reading past the record's end yields zeros and
/// marks the reader failed, so a decoder checks `ok()` once after reading all it needs.
class RecordReader
{
public:
    RecordReader(const uchar *data, qsizetype size)
        : m_data(data)
        , m_size(size)
    { }

    bool ok() const { return !m_failed; }
    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_size - m_pos; }
    void seek(qsizetype pos)
    {
        if (pos < 0 || pos > m_size) {
            m_failed = true;
            m_pos = m_size;
        } else {
            m_pos = pos;
        }
    }
    void skip(qsizetype count) { seek(count >= 0 && count <= remaining() ? m_pos + count : -1); }
    /// True when `count` items of `itemSize` bytes remain, without overflow.
    bool has(qint64 count, qint64 itemSize) const
    {
        return count >= 0 && itemSize > 0 && count <= qint64(remaining()) / itemSize;
    }
    /// The bytes at `offset` (from the record's start) of length `length`, or null when they
    /// do not lie inside the record.
    const uchar *bytesAt(qint64 offset, qint64 length) const
    {
        if (offset < 0 || length < 0 || offset > m_size || length > m_size - offset)
            return nullptr;
        return m_data + offset;
    }

    quint8 u8() { return quint8(take(1)); }
    quint16 u16() { return quint16(take(2)); }
    qint16 i16() { return qint16(take(2)); }
    quint32 u32() { return quint32(take(4)); }
    qint32 i32() { return qint32(take(4)); }
    float f32()
    {
        const quint32 bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QPointF point16()
    {
        const qint16 x = i16();
        return QPointF(x, i16());
    }
    QPointF point32()
    {
        const qint32 x = i32();
        return QPointF(x, i32());
    }
    /// A RECTL: left, top, right, bottom.
    QRectF rect32()
    {
        const QPointF topLeft = point32();
        return QRectF(topLeft, point32());
    }

private:
    quint64 take(int bytes)
    {
        if (m_failed || remaining() < bytes) {
            m_failed = true;
            m_pos = m_size;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= quint64(m_data[m_pos + i]) << (8 * i);
        m_pos += bytes;
        return value;
    }

    const uchar *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

} // namespace lumbrix::metafile

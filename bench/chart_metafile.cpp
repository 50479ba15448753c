#include "bench/chart_metafile.h"

#include <QString>
#include <QtEndian>

namespace lumbrix {

namespace {

/// Little-endian fields for the chart metafiles below.
class Emitter
{
public:
    Emitter &u16(int v)
    {
        const quint16 le = qToLittleEndian(quint16(v));
        m_bytes.append(reinterpret_cast<const char *>(&le), 2);
        return *this;
    }
    Emitter &u32(qint64 v)
    {
        const quint32 le = qToLittleEndian(quint32(v));
        m_bytes.append(reinterpret_cast<const char *>(&le), 4);
        return *this;
    }
    Emitter &text16(const QString &text)
    {
        for (QChar c : text)
            u16(c.unicode());
        while (m_bytes.size() % 4)
            m_bytes.append('\0');
        return *this;
    }
    QByteArray &bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace

QByteArray chartMetafile(bool emf, int cells)
{
    const int columns = 100, rows = (cells + columns - 1) / columns;
    const int width = 25000, height = 18000; // 0.01 mm, also the logical units
    const int cellW = width / columns, cellH = height / rows;
    Emitter r;
    int records = 0;
    const auto label = [](int i) {
        return QString::number(i * 7919 % 100000 / 10.0, 'f', 1);
    };
    if (emf) {
        r.u32(17).u32(12).u32(3); // SetMapMode(MM_HIMETRIC): y upwards
        r.u32(39).u32(24).u32(1).u32(0).u32(0xd0a070).u32(0).u32(37).u32(12).u32(1); // brush
        r.u32(82).u32(104).u32(2).u32(-cellH / 2).u32(0).u32(0).u32(0).u32(400).u32(0).u32(0);
        r.text16(QStringLiteral("Arial").leftJustified(32, QChar(0)));
        r.u32(37).u32(12).u32(2); // select the font
        r.u32(18).u32(12).u32(1); // labels on a transparent background, as charts have them
        records += 7;
        for (int i = 0; i < cells; ++i) {
            const int x = i % columns * cellW, y = -(i / columns * cellH);
            r.u32(43).u32(24).u32(x).u32(y).u32(x + cellW * 9 / 10).u32(y - cellH * 9 / 10);
            const QString text = label(i);
            const int stringAt = 76, stringBytes = int((text.size() * 2 + 3) & ~3);
            r.u32(84).u32(stringAt + stringBytes).u32(0).u32(0).u32(-1).u32(-1).u32(1).u32(0).u32(0);
            r.u32(x + 20).u32(y - cellH / 10).u32(text.size()).u32(stringAt).u32(0);
            r.u32(0).u32(0).u32(0).u32(0).u32(0).text16(text);
            records += 2;
        }
        Emitter h;
        h.u32(1).u32(108).u32(0).u32(0).u32(945).u32(680).u32(0).u32(0).u32(width).u32(height);
        h.u32(0x464d4520).u32(0x10000).u32(108 + r.bytes().size() + 20).u32(records + 2).u32(3);
        h.u32(0).u32(0).u32(0).u32(945).u32(680).u32(250).u32(180).u32(0).u32(0).u32(0).u32(250000).u32(180000);
        r.u32(14).u32(20).u32(0).u32(16).u32(20);
        return h.bytes() + r.bytes();
    }
    const auto record = [&r](int function, int words) -> Emitter & {
        return r.u32(3 + words).u16(function);
    };
    record(0x0103, 1).u16(8); // anisotropic
    record(0x020b, 2).u16(0).u16(0); // window origin
    record(0x020c, 2).u16(height).u16(width); // window extent
    record(0x02fc, 4).u16(0).u32(0xd0a070).u16(0); // brush
    record(0x012d, 1).u16(0);
    record(0x02fb, 9 + 16).u16(-cellH / 2).u16(0).u16(0).u16(0).u16(400).u16(0).u16(0).u16(0).u16(0);
    r.bytes().append(QByteArray("Arial").leftJustified(32, '\0'));
    record(0x012d, 1).u16(1);
    record(0x0102, 1).u16(1); // transparent background
    for (int i = 0; i < cells; ++i) {
        const int x = i % columns * cellW, y = i / columns * cellH;
        record(0x041b, 4).u16(y + cellH * 9 / 10).u16(x + cellW * 9 / 10).u16(y).u16(x);
        const QByteArray text = label(i).toLatin1();
        const int padded = int((text.size() + 1) & ~1);
        record(0x0a32, 4 + padded / 2).u16(y + cellH / 10).u16(x + 20).u16(int(text.size())).u16(0);
        r.bytes().append(text.leftJustified(padded, '\0'));
    }
    record(0, 0);
    Emitter h;
    h.u32(0x9ac6cdd7).u16(0).u16(0).u16(0).u16(width).u16(height).u16(2540).u32(0).u16(0);
    h.u16(1).u16(9).u16(0x300).u32(9 + r.bytes().size() / 2).u16(2).u32(64).u16(0);
    return h.bytes() + r.bytes();
}

} // namespace lumbrix

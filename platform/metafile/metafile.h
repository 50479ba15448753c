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

/// A metafile whose records have been split and bounds-checked, with what its header records.
struct Metafile {
    Kind kind = Kind::Wmf;
    QByteArray data;
    std::vector<Record> records;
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

/// How much of a file parseMetafile keeps: all records, or only what measuring needs.
enum class Keep { Records, SizeOnly };

/// Splits `data` into records, checking every record's size against the bytes that remain,
/// and reads the natural size. Records after a fault are dropped and `truncated` is set; a
/// file whose header is unusable, or which draws only in EMF+, fails with a reason. With
/// Keep::SizeOnly the records are checked but not kept (unless the size has to be drawn out).
Result<Metafile> parseMetafile(QByteArray data, Keep keep = Keep::Records);

/// MulDiv's rounding: `value * numerator / denominator` to the nearest whole number, halves
/// away from zero.
qint64 mulDiv(qint64 value, qint64 numerator, qint64 denominator);

} // namespace lumbrix::metafile

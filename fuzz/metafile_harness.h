#pragma once

// What the metafile fuzz target and its replay test do with one input: read it as the picture
// service does, play it at a few sizes and crops the way the display does, and check what the
// parser and the player promise.

#include "platform/metafile/dib.h"
#include "platform/metafile/metafile.h"
#include "platform/metafile/metafile_player.h"
#include "platform/metafile/record_types.h"
#include "platform/picture/decoding.h"

#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace lumbrix::fuzz {

namespace detail {

/// `held` repeated, or a zigzag when it is empty, up to `bytes` bytes.
inline QByteArray repeated(const QByteArray &held, qint64 bytes)
{
    QByteArray out;
    out.reserve(qsizetype(bytes));
    if (held.isEmpty()) {
        for (qint64 i = 0; out.size() < bytes; ++i) {
            const quint16 v = quint16(i % 2 ? 1000 : i * 37 % 1000);
            out.append(char(v & 0xff)).append(char(v >> 8));
        }
    }
    while (out.size() < bytes)
        out.append(held.left(qsizetype(bytes - out.size())));
    out.truncate(qsizetype(bytes));
    return out;
}

/// The bytes a DIB at `info` declares for its pixels; -1 for a compressed one or a damaged one.
inline qint64 declaredBits(const uchar *info, qint64 available)
{
    if (metafile::dibInfoSize(info, available) < 0 || available < 16)
        return -1;
    const quint32 header = qFromLittleEndian<quint32>(info);
    if (header == 12)
        return -1;
    const qint64 width = qFromLittleEndian<qint32>(info + 4), height = qFromLittleEndian<qint32>(info + 8);
    const int bits = qFromLittleEndian<quint16>(info + 14);
    const quint32 compression = available >= 20 ? qFromLittleEndian<quint32>(info + 16) : 0;
    if (width <= 0 || (compression != 0 && compression != 3))
        return -1;
    return (width * bits + 31) / 32 * 4 * std::abs(height);
}

} // namespace detail

/// The mode that declares large counts: every EMF record whose count asks for more points,
/// rectangles or rows of pixels than it holds (a poly record, a region, a bitmap at the end of
/// a record), and every WMF polyline, polygon or trailing bitmap, gets them by repeating what
/// it holds, so that a few bytes of input stand for a file of megabytes: up to `maxBytes`.
inline QByteArray declaredInFull(const QByteArray &bytes, qint64 maxBytes = qint64(24) << 20)
{
    using namespace metafile;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    const bool emfFile = looksLikeEmf(bytes);
    if (!emfFile && !looksLikeWmf(bytes))
        return bytes;
    const qsizetype placeable = !emfFile && n >= 22 && qFromLittleEndian<quint32>(p) == 0x9ac6cdd7 ? 22 : 0;
    qsizetype pos = emfFile ? (n >= 8 ? qFromLittleEndian<quint32>(p + 4) : n) : placeable + 18;
    if (pos > n)
        return bytes;
    QByteArray out = bytes.left(pos);
    // Each record: where its count lies, how large each of its elements is, where they start.
    while (pos + 8 <= n) {
        const qsizetype size = emfFile ? qsizetype(qFromLittleEndian<quint32>(p + pos + 4))
                                       : qsizetype(qFromLittleEndian<quint32>(p + pos)) * 2;
        if (size < (emfFile ? 8 : 6) || size > n - pos)
            break;
        QByteArray record = bytes.mid(pos, size);
        const uchar *r = p + pos;
        const quint32 type = emfFile ? qFromLittleEndian<quint32>(r) : qFromLittleEndian<quint16>(r + 4);
        const qint64 room = maxBytes - out.size() - (n - pos);
        qint64 count = -1, itemSize = 0, at = 0, countAt = -1, countSize = 4;
        qint64 dibAt = -1, bitsSizeAt = -1;
        if (emfFile) {
            if ((type >= emf::PolyBezier && type <= emf::PolylineTo)
                || (type >= emf::PolyBezier16 && type <= emf::PolylineTo16)) {
                countAt = 24, at = 28, itemSize = type >= emf::PolyBezier16 ? 4 : 8;
            } else if (type >= emf::FillRgn && type <= emf::ExtSelectClipRgn) {
                const qint64 data = type == emf::ExtSelectClipRgn ? 16
                    : type == emf::FrameRgn                       ? 40
                    : type == emf::FillRgn                        ? 32
                                                                  : 28;
                countAt = data + 8, at = data + 32, itemSize = 16;
            } else if (type == emf::StretchDiBits && size >= 64) {
                dibAt = qFromLittleEndian<quint32>(r + 48), bitsSizeAt = 60;
            } else if (type == emf::CreateDibPatternBrushPt && size >= 32) {
                dibAt = qFromLittleEndian<quint32>(r + 16), bitsSizeAt = 28;
            }
        } else if (type == wmf::Polyline || type == wmf::Polygon) {
            countAt = 6, countSize = 2, at = 8, itemSize = 4;
        } else if (type == wmf::StretchDib || type == wmf::DibCreatePatternBrush || type == wmf::SetDibToDev) {
            dibAt = type == wmf::StretchDib ? 28 : type == wmf::SetDibToDev ? 24 : 10;
        }
        QByteArray grown;
        if (countAt >= 0 && countAt + countSize <= size && at <= size) {
            count = countSize == 4 ? qFromLittleEndian<quint32>(r + countAt) : qFromLittleEndian<qint16>(r + countAt);
            const qint64 held = std::min<qint64>(count, (size - at) / itemSize);
            if (count > held && (count - held) * itemSize <= room) {
                const QByteArray items = record.mid(at, held * itemSize);
                grown = record.left(at) + detail::repeated(items, count * itemSize);
                if (type >= emf::FillRgn && type <= emf::ExtSelectClipRgn) {
                    // the region's sizes follow its rectangles
                    const qint64 data = at - 32;
                    qToLittleEndian<quint32>(quint32(32 + count * 16),
                        grown.data() + data
                            - (type == emf::FrameRgn                ? 16
                                    : type == emf::ExtSelectClipRgn ? 8
                                    : type == emf::FillRgn          ? 8
                                                                    : 4));
                    qToLittleEndian<quint32>(quint32(count * 16), grown.data() + data + 12);
                }
            }
        } else if (dibAt > 0 && dibAt < size) {
            const qint64 info = metafile::dibInfoSize(r + dibAt, size - dibAt);
            const qint64 declared = detail::declaredBits(r + dibAt, size - dibAt);
            const qint64 held = size - dibAt - info;
            if (info > 0 && declared > held && declared - held <= room) {
                grown = record + detail::repeated(record.mid(dibAt + info), declared - held);
                if (bitsSizeAt >= 0)
                    qToLittleEndian<quint32>(quint32(declared), grown.data() + bitsSizeAt);
            }
        }
        if (!grown.isEmpty()) {
            while (grown.size() % (emfFile ? 4 : 2))
                grown.append('\0');
            if (emfFile)
                qToLittleEndian<quint32>(quint32(grown.size()), grown.data() + 4);
            else
                qToLittleEndian<quint32>(quint32(grown.size() / 2), grown.data());
            record = grown;
        }
        out += record;
        pos += size;
    }
    out += bytes.mid(pos);
    // The header's size of the file.
    if (emfFile && out.size() >= 52)
        qToLittleEndian<quint32>(quint32(out.size()), out.data() + 48);
    else if (!emfFile && out.size() >= placeable + 10)
        qToLittleEndian<quint32>(quint32(out.size() / 2), out.data() + placeable + 6);
    return out;
}

/// Parses and plays the metafile `bytes`; returns what broke a promise, or an empty text. A
/// crash, a sanitizer report or a hang is the caller's to see.
inline QString exerciseMetafile(const QByteArray &bytes)
{
    using namespace lumbrix::metafile;
    const auto parsed = parseMetafile(bytes);
    if (!parsed)
        return parsed.error().isEmpty() ? QStringLiteral("refused without a reason") : QString();
    const QSize hiMetric = parsed->hiMetric;
    if (!checkHiMetricSize(hiMetric.width(), hiMetric.height()))
        return QStringLiteral("measured %1 x %2 HiMetric").arg(hiMetric.width()).arg(hiMetric.height());
    for (const Record &record : parsed->records()) {
        if (record.offset < 0 || record.size <= 0 || record.offset > parsed->data.size() - record.size)
            return QStringLiteral("a record of %1 bytes at %2 lies outside the file")
                .arg(record.size)
                .arg(record.offset);
    }

    // As the display draws it: shrunk to fit 64 x 64, at the natural size (only its top-left
    // part shown), grown three times and cut from a negative origin, and a single pixel.
    const QSize natural(std::max(1, int(std::lround(hiMetric.width() * 96.0 / 2540.0))),
        std::max(1, int(std::lround(hiMetric.height() * 96.0 / 2540.0))));
    const double fit = std::min({1.0, 64.0 / natural.width(), 64.0 / natural.height()});
    const QSize shrunk(std::max(1, int(natural.width() * fit)), std::max(1, int(natural.height() * fit)));
    const QSize grown(std::min(natural.width(), 4096) * 3, std::min(natural.height(), 4096) * 3);
    const struct {
        QSize drawSize;
        QRect visible;
    } renders[] = {
        {shrunk, QRect(QPoint(0, 0), shrunk)},
        {natural, QRect(0, 0, 200, 150)},
        {grown, QRect(-7, -5, 90, 70)},
        {QSize(1, 1), QRect(0, 0, 1, 1)},
    };
    for (const auto &r : renders) {
        const auto image = renderMetafile(*parsed, r.drawSize, r.visible);
        if (!image)
            return QStringLiteral("playing failed: %1").arg(image.error());
        const QRect part = r.visible & QRect(QPoint(0, 0), r.drawSize);
        if (image->size() != part.size())
            return QStringLiteral("played %1 x %2 pixels for a part of %3 x %4")
                .arg(image->width())
                .arg(image->height())
                .arg(part.width())
                .arg(part.height());
    }
    return {};
}

} // namespace lumbrix::fuzz

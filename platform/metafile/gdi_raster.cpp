// Bitmap records and gradient fills.
#include "platform/metafile/costs.h"
#include "platform/metafile/gdi_context.h"

#include <QLinearGradient>

#include <cmath>

namespace lumbrix::metafile {

namespace {

/// The raster operation's effect when it copies the source, by the operation's index.
std::optional<QPainter::CompositionMode> sourceMode(int code)
{
    switch (code) {
    case 0xcc: // SRCCOPY
    case 0xc0: // MERGECOPY: source and brush, drawn as the source
    case 0xe2: // source where the brush is set
    case 0xb8:
        return QPainter::CompositionMode_SourceOver;
    case 0xee:
        return QPainter::RasterOp_SourceOrDestination;
    case 0x88:
        return QPainter::RasterOp_SourceAndDestination;
    case 0x66:
        return QPainter::RasterOp_SourceXorDestination;
    case 0x33:
        return QPainter::RasterOp_NotSource;
    case 0x44:
        return QPainter::RasterOp_SourceAndNotDestination;
    case 0x11:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case 0xbb:
        return QPainter::RasterOp_NotSourceOrDestination;
    case 0x22:
        return QPainter::RasterOp_NotSourceAndDestination;
    case 0x77:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case 0x99:
        return QPainter::RasterOp_NotSourceXorDestination;
    case 0xdd:
        return QPainter::RasterOp_SourceOrNotDestination;
    default:
        return std::nullopt;
    }
}

} // namespace

void GdiContext::blit(const Blit &b)
{
    if (recording())
        return;
    QRectF dest = b.dest;
    if (!std::isfinite(dest.width()) || !std::isfinite(dest.height()) || dest.isNull())
        return;
    const int code = int((b.rop >> 16) & 0xff);
    applyClip();
    setPainterTransform(full());
    setAntialiasing(false);

    const auto mode = b.image.isNull() ? std::nullopt : sourceMode(code);
    if (!mode || b.alphaBlend) {
        if (!b.alphaBlend) {
            // Operations on the brush and the destination alone.
            switch (code) {
            case 0x00:
                m_painter.fillRect(dest.normalized(), Qt::black);
                break;
            case 0xff:
                m_painter.fillRect(dest.normalized(), Qt::white);
                break;
            case 0x55:
                m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
                m_painter.fillRect(dest.normalized(), Qt::black);
                break;
            case 0x5a:
                m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                m_painter.fillRect(dest.normalized(), qtBrush(m_s.brush));
                break;
            case 0xf0:
                m_painter.fillRect(dest.normalized(), qtBrush(m_s.brush));
                break;
            default:
                break;
            }
            m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            return;
        }
    }

    // Only the rows the file holds, placed in the bitmap's declared size.
    QImage image = b.image.rows;
    const QSize size = b.image.size;
    QRectF held = b.image.held();
    QRectF source = b.source;
    const qint64 heldPixels = qint64(image.width()) * image.height();
    // Mirroring and keying a colour out go over the bitmap; drawing, over what shows of it.
    const QRectF shownDest = full().mapRect(dest.normalized()) & m_visibleTarget;
    const qint64 shownPixels = qint64(shownDest.width() * shownDest.height());
    if (!m_budget.spend(heldPixels * 2 * cost::decodedPixel + shownPixels * 4 * cost::areaPixel, heldPixels * 8))
        return;
    if (source.width() < 0 || dest.width() < 0) {
        if ((source.width() < 0) != (dest.width() < 0))
            image = image.mirrored(true, false), source.moveLeft(size.width() - source.right());
        source = source.normalized(), dest = dest.normalized();
    }
    if (source.height() < 0 || dest.height() < 0) {
        if ((source.height() < 0) != (dest.height() < 0)) {
            image = image.mirrored(false, true), source.moveTop(size.height() - source.bottom());
            held.moveTop(size.height() - held.bottom());
        }
        source = source.normalized(), dest = dest.normalized();
    }
    // The part of the source outside the rows held draws nothing.
    const QRectF inside = source & held;
    if (inside.isEmpty() || source.isEmpty())
        return;
    const double fx = dest.width() / source.width(), fy = dest.height() / source.height();
    dest = QRectF(dest.left() + (inside.left() - source.left()) * fx,
        dest.top() + (inside.top() - source.top()) * fy,
        inside.width() * fx,
        inside.height() * fy);

    if (b.transparent) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = *b.transparent & 0xffffff;
        for (int y = 0; y < image.height(); ++y) {
            if (y % 64 == 63 && expired())
                return;
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((line[x] & 0xffffff) == key)
                    line[x] = 0;
            }
        }
    }
    // Enlarged bitmaps keep their pixels sharp, as GDI stretches them; reduced ones are
    // smoothed so that fine detail does not break up.
    const QRectF shown = m_painter.transform().mapRect(dest);
    m_painter.setRenderHint(
        QPainter::SmoothPixmapTransform, shown.width() < inside.width() || shown.height() < inside.height());
    m_painter.setCompositionMode(b.alphaBlend ? QPainter::CompositionMode_SourceOver : *mode);
    m_painter.setOpacity(b.alphaBlend ? std::clamp(b.constantAlpha, 0, 255) / 255.0 : 1.0);
    m_painter.drawImage(dest, image, inside.translated(0, -held.top()));
    m_painter.setOpacity(1.0);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void GdiContext::gradientFill(const std::vector<std::pair<QPointF, QColor>> &vertices,
    const std::vector<std::array<quint32, 3>> &shapes,
    int mode)
{
    if (recording())
        return;
    applyClip();
    setPainterTransform(full());
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setPen(Qt::NoPen);
    const auto vertex = [&](quint32 i) -> const std::pair<QPointF, QColor> * {
        return i < vertices.size() ? &vertices[i] : nullptr;
    };
    int done = 0;
    for (const auto &shape : shapes) {
        if (++done % 64 == 0 && expired())
            break;
        if (mode == 0 || mode == 1) {
            const auto *a = vertex(shape[0]), *b = vertex(shape[1]);
            if (!a || !b)
                continue;
            const QRectF r = QRectF(a->first, b->first).normalized();
            const QRectF shown = full().mapRect(r) & m_visibleTarget;
            if (!m_budget.spend(cost::point * 4 + qint64(shown.width() * shown.height()) * 4 * cost::areaPixel))
                break;
            QLinearGradient g(
                a->first, mode == 0 ? QPointF(b->first.x(), a->first.y()) : QPointF(a->first.x(), b->first.y()));
            g.setColorAt(0, a->second);
            g.setColorAt(1, b->second);
            setAntialiasing(false);
            m_painter.fillRect(r, g);
        } else if (mode == 2) {
            const auto *a = vertex(shape[0]), *b = vertex(shape[1]), *c = vertex(shape[2]);
            if (!a || !b || !c)
                continue;
            // Gouraud shading, approximated by small flat triangles.
            const QPolygonF corners = full().map(QPolygonF {a->first, b->first, c->first});
            const QRectF extent = corners.boundingRect();
            const int n = std::clamp(int(std::max(extent.width(), extent.height()) / 8), 1, 16);
            const QRectF shown = extent & m_visibleTarget;
            if (!m_budget.spend(
                    n * n * cost::shadedTriangle + qint64(shown.width() * shown.height()) * cost::areaPixel))
                break;
            const auto at = [&](double u, double v) {
                return a->first + (b->first - a->first) * u + (c->first - a->first) * v;
            };
            const auto colorAt = [&](double u, double v) {
                const double w = 1 - u - v;
                return QColor::fromRgbF(float(w * a->second.redF() + u * b->second.redF() + v * c->second.redF()),
                    float(w * a->second.greenF() + u * b->second.greenF() + v * c->second.greenF()),
                    float(w * a->second.blueF() + u * b->second.blueF() + v * c->second.blueF()));
            };
            setAntialiasing(false);
            for (int i = 0; i < n; ++i) {
                for (int j = 0; i + j < n; ++j) {
                    const double u = double(i) / n, v = double(j) / n, s = 1.0 / n;
                    m_painter.setBrush(colorAt(u + s / 3, v + s / 3));
                    m_painter.drawPolygon(QPolygonF {at(u, v), at(u + s, v), at(u, v + s)});
                    if (i + j + 1 < n) {
                        m_painter.setBrush(colorAt(u + 2 * s / 3, v + 2 * s / 3));
                        m_painter.drawPolygon(QPolygonF {at(u + s, v), at(u + s, v + s), at(u, v + s)});
                    }
                }
            }
        }
    }
    setAntialiasing(true);
}

} // namespace lumbrix::metafile

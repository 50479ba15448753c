#include "platform/metafile/costs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace lumbrix::metafile::cost {

namespace {

/// Setting one edge up for the rasterizer.
constexpr qint64 edgeSetup = drawnPoint;
/// Outlining one segment with a wide pen: the stroker's joins and caps.
constexpr qint64 strokedSegment = 2'000;
/// One row that one edge crosses, for each band the antialiasing rasterizer renders. It
/// renders the rows in bands of as many cells (pixels that edges touch) as it holds, and walks
/// every edge again for each band: where many edges cross the same rows, that is quadratic.
constexpr qint64 bandRow = 5;
constexpr double cellsPerBand = 256;
/// One step along a row's cells for each steep edge that crosses the row: the antialiasing
/// rasterizer keeps a row's cells in a list sorted by column and walks it to place each
/// crossing, so where thousands of steep edges cross the rows of a small picture that grows
/// with the cells a row holds. 3000 polygons of 16,000 edges across 67 rows took 0.5 to 0.7 s each.
constexpr double cellStep = 16;
/// One row that one edge crosses, for the rasterizer without antialiasing, which sorts the
/// edges of every row: its cost grows with the edges that share a row.
constexpr double sortedRow = 10;
constexpr double sortedRowPerEdge = 0.05;
/// One pixel of a line one pixel wide.
constexpr qint64 thinPixel = 30;
/// One dash of a wide dashed pen: its outline, caps and all. A million and a quarter dashes
/// ten pixels long under a round-capped pen 1.3 pixels wide took 4.7 s.
constexpr qint64 dashWork = 4'000;
/// One pixel of a wide pen's width, for each segment or dash it outlines. The joins and caps
/// of its outline reach half the width all round, and the antialiasing rasterizer walks every
/// row and column their edges cross, whether they show or not: 200,000 segments of a pen
/// 10,000 pixels wide took it 21 s, all but a pixel of them out of view.
constexpr qint64 outlinePixel = 10;
/// Pairs of edges a boolean operation on shapes looks at, per pair that may cross, and per edge.
constexpr qint64 crossingPair = 80;
constexpr qint64 combinedEdge = 500;

/// One pass of the rasterizer over a shape: the rows its edges cross and the cells they
/// touch, in the part that shows.
struct Pass {
    double rows = 0;
    double cells = 0;
    double left = std::numeric_limits<double>::max(), right = std::numeric_limits<double>::lowest();
    double top = std::numeric_limits<double>::max(), bottom = std::numeric_limits<double>::lowest();

    void add(double r, double c, double l, double t, double rt, double b)
    {
        rows += r;
        cells += c;
        left = std::min(left, l), right = std::max(right, rt);
        top = std::min(top, t), bottom = std::max(bottom, b);
    }
    /// `crossings`: whether steep edges' crossings are placed along each row's cells (a
    /// fill's edges; a wide pen's outline, whose edges go along the path, hardly scatters).
    double work(bool antialiased, bool crossings) const
    {
        if (rows <= 0)
            return 0;
        const double height = bottom - top + 1;
        const double area = (right - left + 1) * height;
        if (!antialiased)
            return rows * (sortedRow + sortedRowPerEdge * rows / height) + area * areaPixel;
        const double bands = 1 + std::min(cells, area) / cellsPerBand;
        // Steep edges, each a cell or two to a row, scatter their crossings along the rows;
        // shallow ones walk along a row from cell to cell.
        const double cellsInRow
            = std::min(right - left + 1, rows / height) * std::min(1.0, rows / std::max(cells, 1.0));
        return rows * bandRow * bands + (crossings ? rows * cellsInRow / 2 * cellStep : 0) + area * areaPixel;
    }
};

/// Tallies the edges of a shape in target pixels.
class Tally
{
public:
    Tally(const QRectF &visible, const Ink &ink)
        : m_visible(visible)
        , m_ink(ink)
        , m_pad(std::max(ink.pen, 1.0) / 2 + 1)
    { }

    void edge(QPointF a, QPointF b)
    {
        ++m_edges;
        if (m_ink.pen > 1)
            m_outlineReach += m_ink.pen;
        // Qt dashes every edge it is given, shown or not, each in one piece at least: all of
        // what is left of it once cut to the view with the pen's reach around it.
        if (m_ink.pen > 1 && m_ink.dashPeriod > 0) {
            const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
            const double kept = m_visible.width() + m_visible.height() + 40 * m_ink.pen + 4;
            m_dashes += std::max(1.0, std::min(std::isfinite(length) ? length : kept, kept) / m_ink.dashPeriod);
        }
        const double top = std::min(a.y(), b.y()) - m_pad, bottom = std::max(a.y(), b.y()) + m_pad;
        if (!(bottom >= m_visible.top() && top <= m_visible.bottom()))
            return; // rows that do not show are skipped
        const double t = std::max(top, m_visible.top()), bt = std::min(bottom, m_visible.bottom());
        // Left of the picture an edge still counts for the rows it crosses; right of it, not.
        const double left = std::min(a.x(), b.x()) - m_pad, right = std::max(a.x(), b.x()) + m_pad;
        const double l = std::clamp(left, m_visible.left(), m_visible.right());
        const double r = std::clamp(right, m_visible.left(), m_visible.right());
        const double rows = bt - t + 1, cols = r - l + 1;
        if (left > m_visible.right())
            return;
        if (m_ink.fill)
            m_fill.add(rows, std::max(rows, cols), l, t, r, bt);
        if (m_ink.pen > 1) {
            m_outline.add(2 * rows, 2 * std::max(rows, cols), l, t, r, bt);

        } else if (m_ink.pen > 0 && right >= m_visible.left()) {
            m_thinPixels += std::max(rows, cols);
        }
    }
    /// A curve: its control polygon stands in for the lines it is flattened into.
    void curve(QPointF a, QPointF c1, QPointF c2, QPointF b)
    {
        edge(a, c1);
        edge(c1, c2);
        edge(c2, b);
        const double length = std::hypot(c1.x() - a.x(), c1.y() - a.y()) + std::hypot(c2.x() - c1.x(), c2.y() - c1.y())
            + std::hypot(b.x() - c2.x(), b.y() - c2.y());
        m_edges += qint64(std::clamp(std::sqrt(std::isfinite(length) ? length : 0.0), 1.0, 64.0));
    }
    qint64 work() const
    {
        const double perEdge = m_ink.pen > 1 ? strokedSegment : edgeSetup;
        const double w = drawCall + m_edges * perEdge + m_fill.work(m_ink.antialiased, true)
            + m_outline.work(m_ink.antialiased, false) + m_thinPixels * thinPixel + m_dashes * dashWork
            + (m_outlineReach + m_dashes * m_ink.pen) * outlinePixel;
        return qint64(std::min(w, 1e18));
    }

private:
    QRectF m_visible;
    Ink m_ink;
    double m_pad;
    double m_edges = 0;
    Pass m_fill;
    Pass m_outline;
    double m_thinPixels = 0;
    double m_dashes = 0;
    double m_outlineReach = 0;
};

} // namespace

qint64 drawing(const QPainterPath &path, const QTransform &toTarget, const QRectF &visible, const Ink &ink)
{
    Tally tally(visible, ink);
    QPointF start, last;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        const QPointF p = toTarget.map(QPointF(e.x, e.y));
        if (e.isMoveTo()) {
            if (ink.fill && i > 0)
                tally.edge(last, start); // fills close every figure
            start = last = p;
        } else if (e.isLineTo()) {
            tally.edge(last, p);
            last = p;
        } else if (e.isCurveTo() && i + 2 < n) {
            const QPainterPath::Element &c2 = path.elementAt(i + 1), &end = path.elementAt(i + 2);
            const QPointF b = toTarget.map(QPointF(end.x, end.y));
            tally.curve(last, p, toTarget.map(QPointF(c2.x, c2.y)), b);
            last = b;
            i += 2;
        }
    }
    if (ink.fill && n > 0)
        tally.edge(last, start);
    return qint64(n) * point + tally.work();
}

qint64 drawing(const QPolygonF &points, bool closed, const QTransform &toTarget, const QRectF &visible, const Ink &ink)
{
    Tally tally(visible, ink);
    if (points.isEmpty())
        return 0;
    const QPointF first = toTarget.map(points.first());
    QPointF last = first;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF p = toTarget.map(points[i]);
        tally.edge(last, p);
        last = p;
    }
    if (closed || ink.fill)
        tally.edge(last, first);
    return qint64(points.size()) * point + tally.work();
}

qint64 combining(const QPainterPath &a, const QPainterPath &b, qint64 limit)
{
    // The edges (control polygons for curves), as boxes.
    std::vector<QRectF> boxes;
    boxes.reserve(size_t(a.elementCount() + b.elementCount()));
    QRectF all;
    for (const QPainterPath *path : {&a, &b}) {
        QPointF last;
        for (int i = 0; i < path->elementCount(); ++i) {
            const QPainterPath::Element &e = path->elementAt(i);
            const QPointF p(e.x, e.y);
            if (!e.isMoveTo())
                boxes.push_back(QRectF(last, p).normalized());
            last = p;
        }
        all |= path->controlPointRect();
    }
    const qint64 edges = qint64(boxes.size());
    qint64 work = edges * combinedEdge;
    if (edges < 64 || work > limit)
        return work;
    // Edges that share a cell of a grid over the shapes may cross: an upper bound on the
    // crossings, found in time linear in the cells each edge's box covers (counted up to a
    // bound, past which the operation is taken as too costly).
    const int side = int(std::ceil(std::sqrt(double(edges))));
    const double w = std::max(all.width(), 1e-9) / side, h = std::max(all.height(), 1e-9) / side;
    std::vector<qint64> counts(size_t(side) * size_t(side), 0);
    qint64 visits = 0;
    const qint64 maxVisits = 16 * edges + 1'000'000;
    for (const QRectF &box : boxes) {
        const int c0 = std::clamp(int((box.left() - all.left()) / w), 0, side - 1);
        const int c1 = std::clamp(int((box.right() - all.left()) / w), 0, side - 1);
        const int r0 = std::clamp(int((box.top() - all.top()) / h), 0, side - 1);
        const int r1 = std::clamp(int((box.bottom() - all.top()) / h), 0, side - 1);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                // each edge already in the cell makes one more pair
                work += counts[size_t(r) * size_t(side) + size_t(c)]++ * crossingPair;
                if (++visits > maxVisits || work > limit)
                    return std::max(work, limit + 1);
            }
        }
    }
    return work;
}

} // namespace lumbrix::metafile::cost

#include "platform/metafile/cut_to_view.h"

#include <algorithm>
#include <cmath>

namespace lumbrix::metafile {

namespace {

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

/// One pass of the figure's cut: the points on the inside of one side, with the points where
/// its edges cross that side in place of those outside.
template<typename Inside, typename Cross> QPolygonF cutBySide(const QPolygonF &in, Inside inside, Cross cross)
{
    QPolygonF out;
    if (in.isEmpty())
        return out;
    out.reserve(in.size() + in.size() / 4 + 4);
    QPointF from = in.last();
    bool fromInside = inside(from);
    for (const QPointF &to : in) {
        const bool toInside = inside(to);
        if (toInside != fromInside)
            out << cross(from, to);
        if (toInside)
            out << to;
        from = to;
        fromInside = toInside;
    }
    return out;
}

QPointF atX(QPointF a, QPointF b, double x)
{
    const double t = (x - a.x()) / (b.x() - a.x());
    return {x, a.y() + t * (b.y() - a.y())};
}

QPointF atY(QPointF a, QPointF b, double y)
{
    const double t = (y - a.y()) / (b.y() - a.y());
    return {a.x() + t * (b.x() - a.x()), y};
}

/// The part [t0, t1] of the segment a-b that lies in `r`; false when none does.
bool segmentIn(QPointF a, QPointF b, const QRectF &r, double &t0, double &t1)
{
    t0 = 0;
    t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double towards[4] = {-dx, dx, -dy, dy};
    const double room[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int side = 0; side < 4; ++side) {
        if (towards[side] == 0) {
            if (room[side] < 0)
                return false;
            continue;
        }
        const double t = room[side] / towards[side];
        if (towards[side] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

} // namespace

QPolygonF cutFigure(const QPolygonF &figure, const QRectF &keep)
{
    QPolygonF p;
    p.reserve(figure.size());
    std::copy_if(figure.begin(), figure.end(), std::back_inserter(p), finite);
    const double left = keep.left(), right = keep.right(), top = keep.top(), bottom = keep.bottom();
    p = cutBySide(
        p,
        [=](QPointF q) {
            return q.x() >= left;
        },
        [=](QPointF a, QPointF b) {
            return atX(a, b, left);
        });
    p = cutBySide(
        p,
        [=](QPointF q) {
            return q.x() <= right;
        },
        [=](QPointF a, QPointF b) {
            return atX(a, b, right);
        });
    p = cutBySide(
        p,
        [=](QPointF q) {
            return q.y() >= top;
        },
        [=](QPointF a, QPointF b) {
            return atY(a, b, top);
        });
    return cutBySide(
        p,
        [=](QPointF q) {
            return q.y() <= bottom;
        },
        [=](QPointF a, QPointF b) {
            return atY(a, b, bottom);
        });
}

QList<LineRun> cutLine(const QPolygonF &points, bool closed, const QRectF &keep)
{
    const auto outside = std::find_if(points.begin(), points.end(), [&](QPointF p) {
        return !keep.contains(p);
    });
    if (outside == points.end()) {
        QPolygonF whole = points;
        if (closed && !whole.isEmpty())
            whole << whole.first();
        return {{whole, 0}};
    }
    const auto length = [](QPointF a, QPointF b) {
        const double l = std::hypot(b.x() - a.x(), b.y() - a.y());
        return std::isfinite(l) ? l : 0.0;
    };
    // A closed line starts over at a point outside, so that no run breaks at a join that
    // shows; how far along it runs start is still counted from its first point.
    QPolygonF line;
    double startsAt = 0;
    double around = 0;
    if (closed) {
        for (qsizetype i = 0; i < points.size(); ++i) {
            const double l = length(points[i], points[(i + 1) % points.size()]);
            if (points.begin() + i < outside)
                startsAt += l;
            around += l;
        }
        line.reserve(points.size() + 1);
        line.append(QPolygonF(QList<QPointF>(outside, points.end())));
        line.append(QPolygonF(QList<QPointF>(points.begin(), outside + 1)));
    } else {
        line = points;
    }
    QList<LineRun> runs;
    LineRun run;
    const auto endRun = [&] {
        if (run.points.size() >= 2)
            runs.append(run);
        run.points.clear();
    };
    double walked = startsAt;
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QPointF a = line[i - 1], b = line[i];
        const double segment = length(a, b);
        double t0 = 0, t1 = 1;
        if (finite(a) && finite(b) && segmentIn(a, b, keep, t0, t1)) {
            const QPointF d = b - a;
            if (t0 > 0 || run.points.isEmpty()) {
                endRun();
                run.points << (t0 > 0 ? a + t0 * d : a);
                run.along = walked + t0 * segment;
                if (closed && run.along >= around)
                    run.along -= around;
            }
            run.points << (t1 < 1 ? a + t1 * d : b);
            if (t1 < 1)
                endRun();
        } else {
            endRun();
        }
        walked += segment;
    }
    endRun();
    return runs;
}

} // namespace lumbrix::metafile

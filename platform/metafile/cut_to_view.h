#pragma once

// Shapes cut to the part of the picture that shows. Qt's antialiasing rasterizer walks every
// pixel an edge crosses, shown or not, so one polygon whose thousands of edges reach far
// outside the view can take it seconds; cut first, the same polygon takes milliseconds and
// looks the same.

#include <QList>
#include <QPolygonF>
#include <QRectF>

namespace lumbrix::metafile {

/// The closed figure `figure` cut to `keep`: what lies outside is replaced by runs along
/// keep's sides. Every point inside `keep` keeps its winding number, so the figure fills the
/// same there under either fill rule. Points that are not finite are left out.
QPolygonF cutFigure(const QPolygonF &figure, const QRectF &keep);

/// A part of a line: its points, and how far along the line from its first point it starts
/// (for a dash pattern to go on where it was).
struct LineRun {
    QPolygonF points;
    double along = 0;
};

/// The parts of the line through `points` (back to the first one when `closed`) that lie
/// inside `keep`, each an open run that starts and ends where the line crosses keep's sides.
/// A line wholly inside comes back whole, a closed one with its first point repeated last.
QList<LineRun> cutLine(const QPolygonF &points, bool closed, const QRectF &keep);

} // namespace lumbrix::metafile

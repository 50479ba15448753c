#pragma once

// What the player's steps cost, estimated before they are done, in the work units of
// PlaybackBudget (about a nanosecond of a desktop computer's time each). The figures were
// measured on Qt's raster engine with the benchmark's crafted files (bench/README.md).

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

namespace lumbrix::metafile::cost {

/// Reading and dispatching one record.
inline constexpr qint64 record = 40;
/// Reading, mapping or looking at one point or rectangle of a record.
inline constexpr qint64 point = 10;
/// Adding one element to a path bracket.
inline constexpr qint64 pathElement = 60;
/// Making one rectangle of a region into a shape, and drawing or clipping with it once.
inline constexpr qint64 regionRect = 1'500;
/// The least one point of a shape costs to draw (setting its edge up for the rasterizer).
inline constexpr qint64 drawnPoint = 500;
/// Filling whole pixels of one colour, Qt's fastest call.
inline constexpr qint64 plainFill = 400;
/// Setting the painter up for one call and making the call, whatever it draws.
inline constexpr qint64 drawCall = 2'000;
/// One element of a path in memory (QPainterPath::Element).
inline constexpr qint64 elementBytes = 24;
/// Widening a path, per element it has.
inline constexpr qint64 widenedElement = 1'000;
/// How many elements widening makes of one (both sides, joins and caps).
inline constexpr qint64 widenedGrowth = 8;
/// Decoding one pixel of a bitmap.
inline constexpr qint64 decodedPixel = 4;
/// Turning one glyph into its outline.
inline constexpr qint64 glyphOutline = 10'000;
/// Laying one character of a line of text out, and seeing whether it shows.
inline constexpr qint64 textCharacter = 150;
/// Making a font at a new size and rendering its first glyphs, and what it keeps.
inline constexpr qint64 sizedFont = 150'000;
inline constexpr qint64 sizedFontBytes = 16 << 10;
/// Drawing one glyph of a line of text from Qt's glyph cache.
inline constexpr qint64 placedGlyph = 60;
/// One small triangle of a shaded triangle.
inline constexpr qint64 shadedTriangle = 1'000;
/// One pixel of a hatch tile, made each time a hatched brush paints.
inline constexpr qint64 hatchPixel = 3;
/// One row of one rectangle of a clipping region, walked by a call drawn through it.
inline constexpr qint64 clippedRow = 2;
/// One target pixel filled.
inline constexpr qint64 areaPixel = 1;

/// How a shape is drawn, in target pixels.
struct Ink {
    bool fill = false;
    /// The outline's width; 0 for none. Up to one pixel, lines are drawn pixel by pixel;
    /// wider, their outline is filled like a shape.
    double pen = 0;
    /// The length of one round of the dash pattern; 0 for a solid pen.
    double dashPeriod = 0;
    /// Antialiased edges: the rasterizer that makes them slows down sharply where many edges
    /// cross the same rows.
    bool antialiased = true;
};

/// The work of drawing `path` mapped by `toTarget`, of which only `visible` (target pixels)
/// is seen.
qint64 drawing(const QPainterPath &path, const QTransform &toTarget, const QRectF &visible, const Ink &ink);
/// The same for a polyline or polygon.
qint64 drawing(const QPolygonF &points, bool closed, const QTransform &toTarget, const QRectF &visible, const Ink &ink);

/// The work of a boolean operation (union, intersection, difference) on `a` and `b`, or of
/// simplifying `a` alone when `b` is empty: it grows with the pairs of edges that may cross.
/// Returns more than `limit` without counting further once it passes it.
qint64 combining(const QPainterPath &a, const QPainterPath &b, qint64 limit);

} // namespace lumbrix::metafile::cost

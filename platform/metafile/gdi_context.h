#pragma once

#include "platform/metafile/dib.h"
#include "platform/metafile/gdi_clip.h"
#include "platform/metafile/gdi_mapping.h"
#include "platform/metafile/metafile.h"
#include "platform/metafile/playback_budget.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>
#include <QTransform>

#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace lumbrix::metafile {

/// The most objects a handle table may hold.
inline constexpr int maxHandles = 65536;
/// The most states SaveDC may stack.
inline constexpr int maxSaveDepth = 1024;
/// The most elements a path bracket may collect.
inline constexpr int maxPathElements = 1'000'000;
/// Pattern brush tiles up to this many pixels are painted from as they are; a larger tile is
/// drawn once over the whole picture instead, at the size it shows.
inline constexpr qint64 maxPatternPixels = 1 << 20;

struct Pen {
    bool operator==(const Pen &) const = default;
    int style = 0; ///< PS_* style, end cap, join and type bits
    double width = 0; ///< logical units; 0 is one device pixel
    QColor color = Qt::black;
    QList<qreal> dashes; ///< PS_USERSTYLE dash and gap lengths, logical units
    bool cosmeticType = false; ///< ExtCreatePen's PS_COSMETIC: one device unit wide
    bool cosmetic() const { return width <= 0 || cosmeticType; }
};

/// The bitmap of a pattern brush, shared by the brush's copies. It is decoded when the brush
/// first paints, from the file's bytes, which stay put while it plays.
struct Pattern {
    const uchar *info = nullptr;
    qint64 infoSize = 0;
    const uchar *bits = nullptr;
    qint64 bitsSize = 0;
    /// A monochrome brush's colours, for its clear and its set bits.
    std::optional<std::pair<QRgb, QRgb>> mono;

    /// What the first use made of it.
    enum class Made { NotYet, Damaged, Empty, Tile, Picture };
    mutable Made made = Made::NotYet;
    /// The tile, one pixel a device unit; or the pattern over the whole visible picture, one
    /// pixel a target pixel.
    mutable QImage image;
    mutable PlaybackBudget::Kept kept;
};

struct Brush {
    int style = 0; ///< BS_* style
    QColor color = Qt::white;
    int hatch = 0;
    std::shared_ptr<const Pattern> pattern; ///< for pattern brushes
};

struct Font {
    bool operator==(const Font &) const = default;
    double height = 0; ///< logical units; negative: character height, positive: cell height
    double width = 0;
    int escapement = 0; ///< tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 0;
    int pitchAndFamily = 0;
    QString face;
};

/// A region, in logical units for the WMF object and in device units for EMF records.
struct Region {
    QPainterPath path;
    /// Too costly to make: `path` is only the region's bounding box, which clips in its place
    /// but paints nothing.
    bool boxOnly = false;
    PlaybackBudget::Kept kept; ///< the memory of `path`, while the region lives
    /// A region that stands in by its bounding box `box`.
    static Region standingIn(const QRectF &box)
    {
        Region region;
        region.path.addRect(box.normalized());
        region.boxOnly = true;
        return region;
    }
};

using Object = std::variant<std::monostate, Pen, Brush, Font, Region>;

/// Everything SaveDC keeps.
struct DcState {
    Mapping mapping;
    Pen pen;
    Brush brush;
    Font font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    bool bkOpaque = true;
    int textAlign = 0;
    bool winding = false;
    int rop2 = 13;
    bool clockwise = false;
    QPointF position; ///< the current position, logical units
    ClipState clip;
    double charExtra = 0;
};

/// The brush of stock object `stock` (0 to 5: white to black, and the null brush); none for
/// the stock objects that are not brushes.
std::optional<Brush> stockBrush(quint32 stock);

/// What the records that set one attribute of the device context from one value set.
enum class Attribute { BkMode, PolyFillMode, Rop2, TextAlign, TextCharExtra, BkColor, TextColor, ArcDirection };
/// The attribute a WMF or an EMF record sets, by the record's number; none for other records.
std::optional<Attribute> wmfAttribute(quint16 function);
std::optional<Attribute> emfAttribute(quint32 type);

/// One string of a text record.
struct TextRun {
    QPointF reference;
    QString text;
    std::vector<double> dx; ///< advances, logical units; pairs (x, y) when `pdy`
    bool pdy = false;
    int options = 0;
    QRectF rect; ///< the opaque or clipping box, logical units
};

/// One bitmap record.
struct Blit {
    Dib image; ///< null for records that only paint with the brush or a fixed colour
    QRectF source; ///< pixels of the declared `image`
    QRectF dest; ///< logical units
    quint32 rop = 0xcc0020;
    int constantAlpha = 255; ///< AlphaBlend's SourceConstantAlpha
    bool alphaBlend = false;
    std::optional<QRgb> transparent; ///< TransparentBlt's colour
};

enum class ArcKind { Arc, Chord, Pie, ArcTo };

/// The device context both players draw through: the state GDI keeps and the drawing itself
/// onto a QPainter. The mapping (Mapping) and the clip (ClipState) keep their own invariants;
/// the records change the rest of the state through the setters and drawing calls here.
/// Drawing is spread by concern: gdi_painting.cpp (pens, brushes, clip onto the painter),
/// gdi_shapes.cpp (lines, shapes, the path bracket), gdi_text.cpp and gdi_raster.cpp.
class GdiContext
{
public:
    /// Maps `frame` (device units) of `mf` onto `target` (painter coordinates); what it draws
    /// is paid for from `budget`.
    GdiContext(QPainter &painter, const Metafile &mf, const QRectF &target, PlaybackBudget &budget);

    /// The state the records have set; they change it through the setters below.
    const DcState &state() const { return m_s; }

    // mapping
    /// The mapping, whose setters keep what the drawing uses up to date.
    Mapping &mapping() { return m_s.mapping; }
    const Mapping &mapping() const { return m_s.mapping; }

    /// Sets `attribute` from the value its record holds (a colour as a COLORREF); a mix mode
    /// out of range is taken as the nearest one.
    void setAttribute(Attribute attribute, qint64 value);

    /// Text a record holds, in the selected font's character set: ANSI bytes, or UTF-16 that a
    /// symbol font maps to the characters it draws.
    QString decodeText(const QByteArray &ansi) const;
    QString decodeText(const QString &wide) const;

    // state stack
    void saveDc();
    void restoreDc(int which);

    // objects
    /// Puts `object` at `index` of the handle table; false when the index is out of range.
    [[nodiscard]] bool createObject(quint32 index, Object object);
    /// The lowest free slot, as WMF allocates them; -1 when the table is full.
    int freeSlot() const;
    void selectObject(quint32 index);
    void deleteObject(quint32 index);
    /// Stock objects 0x80000000 + n; false for anything else.
    [[nodiscard]] bool selectStockObject(quint32 index);
    const Object *object(quint32 index) const;

    // lines and shapes, in logical units
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void polyline(const QPolygonF &points);
    void polylineTo(const QPolygonF &points);
    void polygon(const QPolygonF &points);
    void polyPolygon(const std::vector<QPolygonF> &polygons);
    void polyPolyline(const std::vector<QPolygonF> &polylines);
    void polyBezier(const QPolygonF &points, bool fromCurrent);
    void polyDraw(const QPolygonF &points, const QByteArray &types);
    /// Whether a record of `points` points may be drawn, or added to the path bracket, at all:
    /// false when even the least they cost is more than the budget has left, or more than the
    /// bracket can hold (the path is then dropped). The record is then left out unread.
    [[nodiscard]] bool mayDraw(qint64 points);
    void rectangle(const QRectF &box);
    void roundRect(const QRectF &box, QSizeF corner);
    void ellipse(const QRectF &box);
    void arc(ArcKind kind, const QRectF &box, QPointF start, QPointF end);
    void angleArc(QPointF center, double radius, double startDegrees, double sweepDegrees);
    void setPixel(QPointF p, const QColor &color);

    // paths
    void beginPath();
    void endPath();
    void closeFigure();
    void abortPath();
    void strokePath();
    void fillPath();
    void strokeAndFillPath();
    void selectClipPath(int mode);
    void flattenPath();
    void widenPath();

    // clipping
    void intersectClipRect(const QRectF &logical);
    void excludeClipRect(const QRectF &logical);
    /// Combines a region in device units with the clip; COPY with no region removes it.
    void selectClipRegion(const QPainterPath *device, int mode);
    void offsetClip(QPointF logical);
    void setMetaRegion();

    // regions, in device units
    void fillRegion(const QPainterPath &device, const Brush &brush);
    void frameRegion(const QPainterPath &device, const Brush &brush, QSizeF logicalStroke);
    void invertRegion(const QPainterPath &device);
    /// A region of `rects`, paid for from the budget; `box` stands in when it cannot pay.
    Region makeRegion(const QList<QRect> &rects, const QRectF &box);
    /// A logical-unit region mapped to device units; none when the budget cannot pay.
    std::optional<QPainterPath> toDevice(const QPainterPath &logical);
    /// The same for a clip, whose bounding box stands in when the budget cannot pay.
    QPainterPath toDeviceClip(const QPainterPath &logical);

    // text and bitmaps
    void text(const TextRun &run);
    void blit(const Blit &blit);
    /// Triangles or rectangles shaded between their corners' colours.
    void gradientFill(const std::vector<std::pair<QPointF, QColor>> &vertices,
        const std::vector<std::array<quint32, 3>> &shapes,
        int mode);

    /// What playing may still spend; long loops of a single record check it as they go.
    PlaybackBudget &budget() { return m_budget; }
    bool expired() { return m_budget.expired(); }

    /// The part of the device that shows in the target, in device units.
    QRectF visibleDevice() const { return m_visibleDevice; }

private:
    bool recording() const { return m_recording; }
    void addToPath(const QPainterPath &logical);
    /// Makes room for `elements` more in the path bracket. Past maxPathElements or the budget,
    /// the path is dropped: the rest of the bracket adds nothing, and the path draws nothing.
    [[nodiscard]] bool growPath(qint64 elements);
    /// Pays for drawing `shape` (in the painter's coordinates) with the painter as prepare()
    /// left it; false when the budget cannot, and the shape is left out.
    [[nodiscard]] bool afford(const QPainterPath &shape);
    [[nodiscard]] bool afford(const QPolygonF &shape, bool closed);
    /// Draws `shape` (in the painter's coordinates) with the painter's pen and brush, cut to
    /// the view (cut_to_view.h), when it reaches far enough outside the view for the cut to
    /// matter; false when it does not, and the caller draws it as it is.
    [[nodiscard]] bool paintCut(const QPolygonF &shape, bool closed);
    [[nodiscard]] bool paintCut(const QPainterPath &shape);
    /// The view, in target pixels, grown by what the painter's pen and antialiasing reach:
    /// a cut beyond it never shows.
    QRectF keptTarget() const;
    /// How to cut a shape drawn with the painter as it is: the part of the target kept, and
    /// the way back from target pixels to the painter's coordinates.
    struct Cut {
        QRectF keep;
        QTransform back;
    };
    /// The cut for a shape within `bounds` (the painter's coordinates); none when the shape
    /// stays within keptTarget().
    std::optional<Cut> cutFor(const QRectF &bounds) const;
    /// Fills `figures` (target pixels) cut to `cut` with the painter's brush by `rule`, then
    /// strokes them with its pen, a figure that ends where it began as closed: cut too when
    /// Qt widens the pen, else by `strokeUncut`, which draws the shape as it is (Qt cuts lines
    /// a pixel wide itself).
    void paintFigures(
        const QList<QPolygonF> &figures, Qt::FillRule rule, const Cut &cut, const std::function<void()> &strokeUncut);
    /// Fills glyph outlines in the text colour, leaving the painter's pen and brush as they were.
    void fillOutlines(const QPainterPath &outlines);
    /// Clips the painter (in device units) to `device`, or to its bounding box when the
    /// budget cannot pay for rasterizing the shape.
    void clipTo(const QPainterPath &device);
    /// Sets the painter for drawing logical shapes with the current objects; false when the
    /// mix mode draws nothing.
    /// With `painterTransform`, the painter draws in that transform, without antialiasing,
    /// while the pen is sized for `transform`.
    [[nodiscard]] bool prepare(
        bool stroke, bool fill, const QTransform &transform, const QTransform *painterTransform = nullptr);
    void setPainterTransform(const QTransform &transform);
    void setAntialiasing(bool on);
    void applyClip();
    QPen qtPen(const QTransform &transform);
    QPen makePen(const QTransform &transform) const;
    QBrush qtBrush(const Brush &brush) const;
    /// Decodes a pattern brush's bitmap at its first use, within the budget.
    void makePattern(const Pattern &pattern) const;
    QBrush solidBrush(const QColor &color);
    void drawShape(const QPainterPath &logical, bool stroke, bool fill);
    QRectF insideFrame(const QRectF &box) const;
    QPainterPath arcPath(ArcKind kind, const QRectF &box, QPointF start, QPointF end) const;
    void combineClip(const QPainterPath &device, int mode);
    /// `device` with its curves made lines, for a clip (within the budget; else its bounding box).
    QPainterPath clipLines(const QPainterPath &device);
    const QTransform &page() const { return m_s.mapping.page(); }
    const QTransform &full() const { return m_s.mapping.full(); }

    QPainter &m_painter;
    const Metafile &m_mf;
    PlaybackBudget &m_budget;
    QTransform m_deviceToTarget;
    QRectF m_visibleDevice;
    QRectF m_visibleTarget; ///< the painter's device, in its pixels
    DcState m_s;
    std::vector<DcState> m_saved;
    std::vector<Object> m_objects;
    bool m_recording = false;
    QPainterPath m_path; ///< device units
    qint64 m_pathElements = 0;
    bool m_pathDropped = false;
    bool m_clipDirty = true;
    /// What clipping one drawing call to the current region costs the rasterizer: it walks the
    /// region's rectangles on every row the call covers.
    qint64 m_clipWork = 0;
    /// A font at one size, with the glyphs and advances of the ASCII characters looked up
    /// once: most text in metafiles is made of them.
    struct SizedFont {
        QRawFont raw;
        double ascent = 0;
        double descent = 0;
        double averageCharWidth = 0;
        std::array<quint32, 128> glyph {};
        std::array<double, 128> advance {};
        std::array<bool, 128> known {};
    };
    /// The face, weight and size of `font` drawn `em` target pixels high (a positive height
    /// being the cell's); null when no font can be had.
    SizedFont *sizedFont(const Font &font, double em);
    SizedFont *fontAtSize(const Font &font, double pixelSize);
    std::unordered_map<QString, SizedFont> m_fonts; // nodes stay put: the memo points into it
    std::vector<PlaybackBudget::Kept> m_fontsKept;
    /// The font the last text record used, looked up again only when it changes.
    struct FontMemo {
        Font font;
        double em = -1;
        SizedFont *sized = nullptr;
    } m_lastFont;
    /// The pen and brush last made for the painter, made again only when they change.
    struct PenMemo {
        Pen pen;
        double scale = -1;
        QPen qt;
    } m_lastPen;
    QBrush m_lastBrush;
    QList<quint32> m_glyphs;
    QList<QPointF> m_positions;
};

/// A colour from a COLORREF; palette-relative values are taken as plain RGB.
inline QColor colorRef(quint32 value)
{
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

} // namespace lumbrix::metafile

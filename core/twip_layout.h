#pragma once

#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

#include <span>
#include <utility>

namespace lumbrix {

/// Twips per logical pixel.
inline constexpr int TwipsPerPixel = 15;

/// A rectangle in twips, from the top-left corner of the parent, as in the layout tables.
struct TwipRect {
    int left, top, width, height;
};

/// Converts twips to logical pixels at `scale` logical pixels per 15 twips (1 at the laid-out
/// size). Edges are converted, not sizes, so controls that touch in the layout still touch on
/// screen at every scale.
QRect toPixels(const TwipRect &r, double scale = 1.0);
/// Twips to logical pixels for a single length, at `scale`.
int toPixels(int twips, double scale = 1.0);

/// How a layout is shown in a window's client area: scaled alike in both directions, and placed.
struct LayoutFit {
    double scale = 1.0; ///< logical pixels per 15 twips
    QPoint origin; ///< where the layout's top-left corner lands in the client area

    bool operator==(const LayoutFit &) const = default;
};

/// The largest scale at which a layout of `laidOut` twips fits whole in `client` logical pixels,
/// so that it keeps its proportions, and its place there by `alignment`: the room left over goes
/// to the sides the alignment leaves open (both, where it names no side). At the laid-out size
/// the scale is exactly 1 and the origin (0, 0).
LayoutFit fitLayout(QSize laidOut, QSize client, Qt::Alignment alignment = Qt::AlignCenter);

/// Where a window whose client area is `client` logical pixels opens in a screen's `available`
/// area, with a frame of `frame` around it: at its own size when that fits, frame included,
/// otherwise scaled down alike in both directions until it does; centred in the available
/// area, and never beyond its top or left edge. Returns the client area's geometry.
QRect openingGeometry(QSize client, QMargins frame, const QRect &available);

/// The frame the window system draws around `window`: its own once it is known (see
/// windowFrameKnown); before that, the frame of the window it opens over, or failing that a
/// common title bar and border.
QMargins windowFrame(const QWidget *window);
/// Whether the window system has told the frame of `window`: it has once the window is shown.
bool windowFrameKnown(const QWidget *window);

/// One row of a window's layout table.
struct ControlLayout {
    const char *name; ///< objectName of the control
    const char *parent; ///< objectName of the container, or nullptr for the window itself
    TwipRect rect;
    int tab; ///< place in the focus order; -1 when the control takes no part
    const char *caption = nullptr; ///< shown text; "&" marks the access key
    const char *toolTip = nullptr;
};

/// Creates a control of `window` named `name`, the name its layout row uses: `new W(args...,
/// window)`. Every window creates its named controls this way and then calls applyLayout.
template<typename W, typename... Args> W *makeControl(QWidget *window, const char *name, Args &&...args)
{
    auto *control = new W(std::forward<Args>(args)..., window);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

/// Places the window's children by their layout rows: parent, geometry, caption and tooltip;
/// then chains the focus order by the rows' tab numbers. A row naming a control or container
/// that `window` does not have stops the program, in every build: such a control would
/// otherwise sit unplaced at the window's corner.
void applyLayout(QWidget *window, std::span<const ControlLayout> rows);

/// Places the controls of `rows` again at `fit`: each at its row's rectangle times the scale,
/// those on the window itself moved by the origin, those in a frame placed within it.
void placeLayout(QWidget *window, std::span<const ControlLayout> rows, const LayoutFit &fit);

/// The scale at which `widget`'s window shows its layout (scaleLooks); 1 until it sets one.
double layoutScale(const QWidget *widget);

/// Shows `window` at `scale`: the fonts and the frame lines of the window and of every control
/// with a font or a drawn frame of its own become what they were when the window first called
/// this, times `scale`; and layoutScale tells the scale to whoever draws the controls (the
/// style's check marks). Call it first once the window has set up its fonts.
void scaleLooks(QWidget *window, double scale);

} // namespace lumbrix

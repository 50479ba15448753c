#pragma once

#include <QRect>

#include <span>

class QWidget;

namespace lumbrix {

/// Twips per logical pixel.
inline constexpr int TwipsPerPixel = 15;

/// A rectangle in twips, from the top-left corner of the parent, as in the layout tables.
struct TwipRect {
    int left, top, width, height;
};

/// Converts twips to logical pixels. Edges are converted, not sizes, so controls that touch
/// in the layout still touch on screen.
QRect toPixels(const TwipRect &r);
/// Twips to logical pixels for a single length.
int toPixels(int twips);

/// One row of a window's layout table.
struct ControlLayout {
    const char *name; ///< objectName of the control
    const char *parent; ///< objectName of the container, or nullptr for the window itself
    TwipRect rect;
    int tab; ///< place in the focus order; -1 when the control takes no part
    const char *caption = nullptr; ///< shown text; "&" marks the access key
    const char *toolTip = nullptr;
};

/// Places the window's children by their layout rows: parent, geometry, caption and tooltip;
/// then chains the focus order by the rows' tab numbers. Every named control must already
/// exist as a descendant of `window`; a missing one is a programming error (asserted).
void applyLayout(QWidget *window, std::span<const ControlLayout> rows);

} // namespace lumbrix

#pragma once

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

} // namespace lumbrix

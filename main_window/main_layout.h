#pragma once

#include "core/twip_layout.h"

#include <span>

namespace lumbrix {

/// Client area of the main window, in twips.
inline constexpr TwipRect MainClientArea {0, 0, 14715, 10515};
/// Height of the status bar along the bottom edge, in twips.
inline constexpr int MainStatusBarHeight = 375;

/// Every control of the main window: place, caption, tooltip and focus order.
std::span<const ControlLayout> mainLayout();

/// One format check box and the pattern pieces it adds, in the order they are listed.
struct FormatBox {
    const char *name;
    const char *pattern; ///< its piece when it is the first ticked one
    bool tickedAtStart;
    bool needsNaturalSize; ///< formats seen at their own size, which turn "Image AutoResize" off
};
std::span<const FormatBox> formatBoxes();

/// The file list's pattern at start, matching the boxes ticked at start.
inline constexpr const char *InitialPattern = "*.bmp;*.jpg;*.jpeg;*.gif";

} // namespace lumbrix

#pragma once

#include "core/twip_layout.h"

#include <span>

namespace lumbrix {

/// Client area of the slideshow window when it is not maximised, in twips.
inline constexpr TwipRect SlideShowClientArea {0, 0, 15270, 10515};
/// Height of the status bar along the bottom edge, in twips.
inline constexpr int SlideShowStatusBarHeight = 315;
/// Widths of the status bar's five panels, in twips.
inline constexpr int SlideShowPanelWidths[] = {5200, 2000, 3000, 2000, 2000};

/// Every control of the slideshow window: place, caption and focus order.
std::span<const ControlLayout> slideShowLayout();

} // namespace lumbrix

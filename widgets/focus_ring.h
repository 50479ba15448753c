#pragma once

class QWidget;

namespace lumbrix {

/// Draws a two-pixel ring in the highlight colour along the edge of `widget`, over its frame: the
/// keyboard focus of controls whose style would show none (a list with no current entry, the
/// picture area). Call it from the widget's painting, after its own.
void drawFocusRing(QWidget *widget);

} // namespace lumbrix

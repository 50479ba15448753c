#pragma once

class QEvent;
class QPainter;
class QPalette;
class QRect;
class QWidget;

namespace lumbrix {

/// Draws a two-pixel ring in the highlight colour just inside `rect`: the one mark of the
/// keyboard focus, the same on every control.
void drawFocusRing(QPainter &painter, const QRect &rect, const QPalette &palette);

/// Draws the ring along the edge of `widget`, over its frame: the keyboard focus of controls
/// whose style would show none (a list with no current entry, the picture area). Call it from
/// the widget's painting, after its own.
void drawFocusRing(QWidget *widget);

/// For a widget that marks its focus with the ring: call from its event() after its own handling.
/// Draws the ring after each painting while the widget has the focus, and repaints the whole
/// widget, frame and all, when the focus comes or goes.
void followFocusWithRing(QWidget *widget, const QEvent *event);

} // namespace lumbrix

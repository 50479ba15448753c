/*
 * Draws the shared keyboard-focus ring and keeps it in step with a widget's events. The widget
 * form opens a painter on the widget and passes its rect and palette to the painter form.
 * followFocusWithRing calls the widget form after each paint while the widget has the focus, and
 * asks for a repaint when the focus comes or goes.
 */
#include "widgets/focus_ring.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace lumbrix {

void drawFocusRing(QPainter &painter, const QRect &rect, const QPalette &palette)
{
    // Saving and restoring the painter keeps the pen, brush and render hint set here from reaching
    // the caller's later drawing.
    painter.save();
    QPen pen(palette.color(QPalette::Active, QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
    painter.restore();
}

void drawFocusRing(QWidget *widget)
{
    QPainter painter(widget);
    drawFocusRing(painter, widget->rect(), widget->palette());
}

void followFocusWithRing(QWidget *widget, const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
        if (widget->hasFocus())
            drawFocusRing(widget);
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The whole widget is repainted, so the ring is drawn on focus in and painted over on
        // focus out.
        widget->update();
        break;
    default:
        break;
    }
}

} // namespace lumbrix

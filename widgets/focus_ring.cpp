#include "widgets/focus_ring.h"

#include <QPainter>
#include <QWidget>

namespace lumbrix {

void drawFocusRing(QWidget *widget)
{
    QPainter painter(widget);
    QPen pen(widget->palette().color(QPalette::Active, QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1));
}

} // namespace lumbrix

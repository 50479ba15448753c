#include "widgets/picture_area.h"

#include "widgets/focus_ring.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextOption>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace lumbrix {

PictureArea::PictureArea(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
}

void PictureArea::growBorderOutward()
{
    const int border = frameWidth();
    setGeometry(geometry().adjusted(-border, -border, border, border));
}

qreal PictureArea::canvasScale() const
{
    return devicePixelRatioF();
}

QSize PictureArea::canvasSize() const
{
    const qreal scale = canvasScale();
    return QSize(static_cast<int>(std::ceil(contentsRect().width() * scale)),
        static_cast<int>(std::ceil(contentsRect().height() * scale)));
}

void PictureArea::ensureCanvas()
{
    const QSize size = canvasSize();
    if (m_canvas.size() != size || m_canvas.devicePixelRatio() != canvasScale()) {
        QImage fresh(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        fresh.fill(Qt::black);
        fresh.setDevicePixelRatio(canvasScale());
        m_canvas = fresh;
    }
}

void PictureArea::clear()
{
    ensureCanvas();
    m_canvas.fill(Qt::black);
    update();
}

void PictureArea::showStartupPicture(const QImage &image)
{
    clear();
    QPainter painter(&m_canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(image.size())), image);
}

void PictureArea::drawImage(const QImage &image, QPoint devicePos)
{
    ensureCanvas();
    m_canvas.setDevicePixelRatio(1); // place by device pixels
    {
        QPainter painter(&m_canvas);
        painter.drawImage(devicePos, image);
    }
    m_canvas.setDevicePixelRatio(canvasScale());
    update();
}

void PictureArea::showFailure(const QString &name, const QString &reason)
{
    clear();
    QPainter painter(&m_canvas);
    QFont font = this->font();
    painter.setFont(font);
    painter.setPen(QColor(200, 200, 200));
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(contentsRect().size())).adjusted(16, 16, -16, -16);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(box, name + QStringLiteral("\n\n") + reason, option);
    update();
}

void PictureArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(contentsRect(), Qt::black);
    if (!m_canvas.isNull())
        painter.drawImage(contentsRect().topLeft(), m_canvas);
    painter.end();
    QFrame::paintEvent(event);
    if (hasFocus())
        drawFocusRing(this);
}

void PictureArea::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    update();
}

void PictureArea::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    update();
}

void PictureArea::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (m_canvas.isNull())
        clear();
}

void PictureArea::keyPressEvent(QKeyEvent *event)
{
    // With a modifier the key means something else (Alt+Left, Shift+Space); the keypad's keys
    // count as the plain ones.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        emit nextRequested();
        break;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
    case Qt::Key_Backspace:
        emit previousRequested();
        break;
    case Qt::Key_Home:
        emit firstRequested();
        break;
    case Qt::Key_End:
        emit lastRequested();
        break;
    default:
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PictureArea::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    // One step per notch of 120 eighths of a degree. Fine-grained wheels and touchpads send
    // parts of a notch, which add up; turning back drops what was gathered the other way.
    if ((delta > 0) != (m_wheelTurn > 0))
        m_wheelTurn = 0;
    m_wheelTurn += delta;
    while (m_wheelTurn >= 120) {
        m_wheelTurn -= 120;
        emit previousRequested();
    }
    while (m_wheelTurn <= -120) {
        m_wheelTurn += 120;
        emit nextRequested();
    }
    event->accept();
}

} // namespace lumbrix

/*
 * A framed widget that paints from a black image kept at device pixels, so a repaint only copies
 * that image. clear, showStartupPicture, drawImage and showFailure draw into it after ensureCanvas
 * and end in changed, which stops the loading timer, drops any notice and emits canvasChanged.
 * awaitPicture starts a single-shot timer whose timeout writes a notice naming the awaited
 * picture. The notice is painted in a band over the image until the next change. Keys and wheel
 * notches become step signals, and a resize stretches the current image to the new size.
 */
#include "widgets/picture_area.h"

#include "widgets/focus_ring.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextOption>
#include <QTimer>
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

    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setObjectName(QStringLiteral("tmrLoadingNotice"));
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(loadingNoticeDelayMs);
    connect(m_noticeTimer, &QTimer::timeout, this, [this] {
        // The notice takes m_awaited as it stands at timeout, so a later awaitPicture made before
        // the timeout names the later picture.
        m_notice = QStringLiteral("Loading %1 ...").arg(m_awaited);
        update();
    });
}

void PictureArea::growBorderOutward()
{
    const int border = frameWidth();
    // With a frame width of 2, a widget at (10, 10) sized 100 by 80 becomes (8, 8) sized 104 by
    // 84, and its contents stay on the original rectangle.
    setGeometry(geometry().adjusted(-border, -border, border, border));
}

qreal PictureArea::canvasScale() const
{
    return devicePixelRatioF();
}

QSize PictureArea::canvasSize() const
{
    const qreal scale = canvasScale();
    // Rounding up keeps the canvas from falling short. For example, 101 logical pixels at scale
    // 1.5 give 151.5, which becomes 152 device pixels.
    return QSize(static_cast<int>(std::ceil(contentsRect().width() * scale)),
        static_cast<int>(std::ceil(contentsRect().height() * scale)));
}

void PictureArea::ensureCanvas()
{
    const QSize size = canvasSize();
    // The image is rebuilt only when its size or scale differs, and a rebuild starts black,
    // dropping what was drawn before.
    if (m_canvas.size() != size || m_canvas.devicePixelRatio() != canvasScale()) {
        // The 1 by 1 minimum keeps the image non-null even for an area of zero size.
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
    changed();
}

void PictureArea::changed()
{
    m_noticeTimer->stop();
    m_awaited.clear();
    m_notice.clear();
    update();
    emit canvasChanged();
}

void PictureArea::awaitPicture(const QString &name)
{
    m_awaited = name;
    if (m_notice.isEmpty()) {
        // QTimer::start restarts a running timer, so each new wait counts the full delay again.
        m_noticeTimer->start();
    } else {
        // The area says already that a picture is loading: now it is this one.
        m_notice = QStringLiteral("Loading %1 ...").arg(name);
        update();
    }
}

void PictureArea::showStartupPicture(const QImage &image, double scale)
{
    clear();
    QPainter painter(&m_canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The canvas carries the screen's ratio, so the target rectangle is in logical pixels: the
    // image size times scale.
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(image.size()) * scale), image);
    painter.end();
    changed();
}

void PictureArea::drawImage(const QImage &image, QPoint devicePos)
{
    ensureCanvas();
    // With a ratio of 1, the painter's coordinates are device pixels, so devicePos and the image
    // map one to one.
    m_canvas.setDevicePixelRatio(1); // place by device pixels
    {
        QPainter painter(&m_canvas);
        painter.drawImage(devicePos, image);
    }
    // The ratio is restored so that paintEvent draws the canvas at its logical size.
    m_canvas.setDevicePixelRatio(canvasScale());
    changed();
}

void PictureArea::showFailure(const QString &name, const QString &reason)
{
    clear();
    QPainter painter(&m_canvas);
    QFont font = this->font();
    painter.setFont(font);
    painter.setPen(QColor(200, 200, 200));
    // The text box is the inside in logical pixels, inset 16 pixels on each side.
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(contentsRect().size())).adjusted(16, 16, -16, -16);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(box, name + QStringLiteral("\n\n") + reason, option);
    painter.end();
    changed();
}

void PictureArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The contents are filled black first, so a canvas smaller than the contents leaves no old
    // pixels around it.
    painter.fillRect(contentsRect(), Qt::black);
    if (!m_canvas.isNull())
        painter.drawImage(contentsRect().topLeft(), m_canvas);
    if (!m_notice.isEmpty())
        paintNotice(painter);
    painter.end();
    // The frame is painted after the canvas and the ring after the frame, so each lies on top of
    // what came before.
    QFrame::paintEvent(event);
    if (hasFocus() && m_focusRingShown)
        drawFocusRing(this);
}

void PictureArea::paintNotice(QPainter &painter) const
{
    // A dark band across the middle, so that the words read over any picture.
    const QRect inside = contentsRect();
    const QFontMetrics metrics(font());
    const QRect textBox = inside.adjusted(16, 0, -16, 0);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QRect needed = metrics.boundingRect(textBox, Qt::AlignCenter | Qt::TextWrapAnywhere, m_notice);
    // The band spans the full width and reaches 8 pixels above and below the height the text
    // needs.
    const QRect band(inside.left(), needed.top() - 8, inside.width(), needed.height() + 16);
    painter.fillRect(band, QColor(0, 0, 0, 192));
    painter.setPen(QColor(200, 200, 200));
    painter.drawText(QRectF(band), m_notice, option);
}

void PictureArea::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    // The repaint draws the ring when the focus arrives, and focusOutEvent's repaint removes it.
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
    // The first resize, with no canvas yet, creates a black one.
    if (m_canvas.isNull()) {
        clear();
    } else if (m_canvas.size() != canvasSize()) {
        // A quick stand-in at the new size, rather than black, until the picture comes again
        // decoded for it.
        const qreal ratio = m_canvas.devicePixelRatio();
        // The image is stretched to the new device size without keeping its proportions, then
        // given the ratio the old canvas had.
        m_canvas = m_canvas.scaled(canvasSize().expandedTo(QSize(1, 1)));
        m_canvas.setDevicePixelRatio(ratio);
        update();
    }
}

void PictureArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    emit doubleClicked();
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
    // Only the vertical wheel steps. A purely horizontal turn is ignored and left to the parent.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    // One step per notch of 120 eighths of a degree. Fine-grained wheels and touchpads send
    // parts of a notch, which add up; turning back drops what was gathered the other way.
    if ((delta > 0) != (m_wheelTurn > 0))
        m_wheelTurn = 0;
    // For example, turns of 40, 40 and 40 reach 120 and emit one previousRequested. A following
    // turn of -30 first resets the count, leaving -30.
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

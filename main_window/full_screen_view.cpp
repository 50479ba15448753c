#include "main_window/full_screen_view.h"

#include "core/twip_layout.h"
#include "display/fit_picture.h"
#include "widgets/picture_area.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace lumbrix {

FullScreenView::FullScreenView(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmFullScreen"));
    setWindowTitle(QStringLiteral("Lumbrix"));
    setWindowModality(Qt::ApplicationModal);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    m_area = new PictureArea(this);
    m_area->setObjectName(QStringLiteral("picBoxFullScreen"));
    m_area->setFrameStyle(QFrame::NoFrame);
    // The only thing on the screen: the keys go to it, and no ring marks that.
    m_area->setFocusPolicy(Qt::StrongFocus);
    m_area->setFocusRingShown(false);
    m_area->setFocus();
    connect(m_area, &PictureArea::doubleClicked, this, &QWidget::close);
}

FitBox FullScreenView::fitBox() const
{
    const QSize size = m_area->contentsRect().size();
    return FitBox {size.width() * TwipsPerPixel, size.height() * TwipsPerPixel, true};
}

void FullScreenView::keyPressEvent(QKeyEvent *event)
{
    // What the picture area passes over comes here: the keys that end the view.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_F11) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullScreenView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_area->setGeometry(rect());
    emit resized();
}

void FullScreenView::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}

} // namespace lumbrix

#pragma once

#include <QFrame>
#include <QImage>

class QTimer;

namespace lumbrix {

/// A black picture area with a sunken border that keeps what is drawn in it: it repaints
/// from its own canvas, so uncovering the window never decodes a file again. The canvas is
/// kept at device pixels, so pictures stay crisp on high-density screens. The border lies
/// outside the area that pictures are fitted to (see growBorderOutward); with the keyboard
/// focus it shows in the highlight colour. While a picture is on its way the area keeps what it
/// shows, so quick pictures follow each other without a black flash; a wait of more than a
/// moment is told over it. It steps through pictures by the keys and the wheel every viewer
/// answers to, by asking its window for a step: it does not know what it shows. Resized, it
/// shows what it showed stretched to the new size until its window draws it again.
class PictureArea : public QFrame
{
    Q_OBJECT
public:
    explicit PictureArea(QWidget *parent = nullptr);

    /// Grows the widget by its border on every side, so that its inside, the canvas, covers
    /// exactly the rectangle it was placed on: the area that pictures are fitted to.
    void growBorderOutward();

    /// Whether the keyboard focus shows as a ring around the area (by default it does).
    void setFocusRingShown(bool shown) { m_focusRingShown = shown; }

    /// Clears the area to black, forgetting everything drawn before.
    void clear();
    /// Shows `image` at its own size times `scale` from the top-left corner, on a cleared area.
    void showStartupPicture(const QImage &image, double scale = 1.0);
    /// Draws `image` (device pixels) with its top-left corner at `devicePos` of the canvas.
    void drawImage(const QImage &image, QPoint devicePos);
    /// Tells in small light text that `name` cannot be shown, and why.
    void showFailure(const QString &name, const QString &reason);
    /// A picture named `name` is on its way: what the area shows stays until the next change
    /// of the canvas, and if that takes longer than `loadingNoticeDelayMs` the area says, over
    /// it, that `name` is loading.
    void awaitPicture(const QString &name);
    /// What the area says over the picture while one is on its way; empty when nothing.
    QString notice() const { return m_notice; }
    static constexpr int loadingNoticeDelayMs = 300;

    /// The drawing surface's size in device pixels.
    QSize canvasSize() const;
    qreal canvasScale() const;
    /// What the area shows now, at device pixels.
    const QImage &canvas() const { return m_canvas; }

signals:
    /// Right, Page Down, Space, or one notch of the wheel turned down.
    void nextRequested();
    /// Left, Page Up, Backspace, or one notch of the wheel turned up.
    void previousRequested();
    /// Home.
    void firstRequested();
    /// End.
    void lastRequested();
    /// A double-click with the left button.
    void doubleClicked();
    /// The canvas changed: cleared, or a picture or message drawn.
    void canvasChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void ensureCanvas();
    /// Ends a wait for a picture; the canvas has changed.
    void changed();
    void paintNotice(QPainter &painter) const;

    QImage m_canvas;
    int m_wheelTurn = 0; ///< wheel eighths of a degree not yet a whole notch
    QTimer *m_noticeTimer;
    QString m_awaited;
    QString m_notice;
    bool m_focusRingShown = true;
};

} // namespace lumbrix

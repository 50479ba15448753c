#pragma once

#include <QFrame>
#include <QImage>

namespace lumbrix {

/// A black picture area with a sunken border that keeps what is drawn in it: it repaints
/// from its own canvas, so uncovering the window never decodes a file again. The canvas is
/// kept at device pixels, so pictures stay crisp on high-density screens. The border lies
/// outside the area that pictures are fitted to (see growBorderOutward); with the keyboard
/// focus it shows in the highlight colour. It steps through pictures by the keys and the wheel
/// every viewer answers to, by asking its window for a step: it does not know what it shows.
class PictureArea : public QFrame
{
    Q_OBJECT
public:
    explicit PictureArea(QWidget *parent = nullptr);

    /// Grows the widget by its border on every side, so that its inside, the canvas, covers
    /// exactly the rectangle it was placed on: the area that pictures are fitted to.
    void growBorderOutward();

    /// Clears the area to black, forgetting everything drawn before.
    void clear();
    /// Shows `image` at its own size from the top-left corner, on a cleared area.
    void showStartupPicture(const QImage &image);
    /// Draws `image` (device pixels) with its top-left corner at `devicePos` of the canvas.
    void drawImage(const QImage &image, QPoint devicePos);
    /// Tells in small light text that `name` cannot be shown, and why.
    void showFailure(const QString &name, const QString &reason);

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

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void ensureCanvas();

    QImage m_canvas;
    int m_wheelTurn = 0; ///< wheel eighths of a degree not yet a whole notch
};

} // namespace lumbrix

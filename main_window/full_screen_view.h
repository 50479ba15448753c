#pragma once

#include <QWidget>

namespace lumbrix {

struct FitBox;
class PictureArea;

/// The picture on the whole screen, on black, and nothing else. The keys and the wheel of the
/// picture area step through the pictures as on the main window; Esc, F11 or a double-click
/// close the view. Its owner draws into area() and hears of its closing and new sizes.
class FullScreenView : public QWidget
{
    Q_OBJECT
public:
    explicit FullScreenView(QWidget *parent = nullptr);

    PictureArea *area() const { return m_area; }
    /// The box pictures are fitted to: the whole view, in twips, shrinking what is larger.
    FitBox fitBox() const;

signals:
    /// The view was closed, by the user or by close().
    void closed();
    /// The view has a new size: what it shows is to be drawn again for it.
    void resized();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    PictureArea *m_area;
};

} // namespace lumbrix

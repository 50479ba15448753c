#pragma once

#include <QDialog>
#include <QPalette>

#include <optional>

class QFrame;
class QLabel;
class QProgressBar;
class QTimer;

namespace lumbrix {

struct AppState;
struct DisplayTarget;
struct Services;
class AnimationPlayer;
class PictureArea;
class PictureLoader;
class SlideSequence;
class SlideShowSource;
class StatusBar;
class WrappingButton;

/// The slideshow window: the slides in a large black area, beside it a column with the
/// countdown bar, the slides left and the Slow Down, Speed Up, Pause/Run, Re-Start and Stop
/// buttons, and a status bar along the bottom. It opens maximised and modal over the main
/// window, whose options it reads through `source`. Building it is its Load: it prepares the
/// shared state for the show and starts the slide timer. However it closes (Stop, Esc, the
/// close box), ViewMode goes back to 0 and CurrentIndex to where it was before the show.
class FrmSlideShow : public QDialog
{
    Q_OBJECT
public:
    FrmSlideShow(AppState &state,
        Services &services,
        const SlideShowSource &source,
        PictureLoader &pictures,
        QWidget *parent = nullptr);
    ~FrmSlideShow() override;

    /// Closes the window, stopping the show and restoring the main window's state.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private Q_SLOTS:
    // The timers' ticks, slots so that tests can tick through the meta-object without waiting.
    /// The slide timer's tick: asks for the next slide, counts it, wraps or ends the show. The
    /// slide timer rests until the slide is drawn; then the next slide interval starts.
    void tmrSlideShowTimer();
    /// The countdown timer's tick: lowers the countdown bar by 2, or stops at 0.
    void tmrSlideTimeProgressBarTimer();

private:
    void buildControls();
    void load();
    /// Places the controls for the window's size: the layout scaled alike in both directions,
    /// the column of controls along the right edge and the status bar along the bottom one,
    /// the slide area centred in what they leave. The slide on screen is drawn again at the
    /// new scale.
    void placeControls();
    /// Asks for the slide last asked for again, at the slide area's present size; a slide
    /// still on its way ends its tick when it comes, as it would have.
    void drawSlideAgain();

    void cmdSlidePauseClick();
    void cmdSlideSlowDownClick();
    void cmdSlideSpeedUpClick();
    void cmdSlideShowRestartClick();

    /// The Pause button as it looks while the show runs ("Pause", button face) or is paused
    /// ("Run", light grey).
    void showPauseButtonAs(bool paused);
    /// The end of a slide tick, once its slide is drawn (or cannot be): the next slide
    /// interval starts now, unless the show is paused or has ended.
    void slideDrawn();
    /// Turns the slide timer on, unless a slide is on its way: its drawing does that.
    void enableSlideTimer();
    /// How many slides the show has: the names held (ImageCount but after SET).
    int showCount() const;
    /// The order of the show's names as the options stand.
    SlideSequence sequence() const;
    /// The random number for the next slide, drawn ahead when its picture was decoded ahead.
    float drawRandom();
    DisplayTarget slideTarget() const;
    /// Decodes the picture of the slide that comes next while this one is on screen.
    void decodeNextSlideAhead();
    void restoreMainState();

    AppState &m_state;
    Services &m_services;
    const SlideShowSource &m_source;
    PictureLoader &m_pictures;
    std::optional<float> m_drawnAhead;
    bool m_restored = false;
    bool m_slideOnItsWay = false;
    bool m_ended = false;
    double m_scale = 1.0; ///< of the layout, as the window shows it now
    QString m_slideName; ///< the slide last asked for
    QPalette m_buttonFace;

    // controls, by their layout names
    PictureArea *picBoxSlide;
    AnimationPlayer *m_animation; ///< plays the slides that are animated
    QFrame *fraSlideViewControls;
    StatusBar *sbrSlideShow;
    QProgressBar *progressbarSlideView;
    QFrame *fraSlidesLeft;
    QLabel *lblSlidesLeftTxt, *lblSlidesLeft;
    WrappingButton *cmdSlideSlowDown, *cmdSlideSpeedUp, *cmdSlidePause, *cmdSlideShowRestart, *cmdSlideViewEnd;
    QTimer *tmrSlideShow, *tmrSlideTimeProgressBar;
};

} // namespace lumbrix

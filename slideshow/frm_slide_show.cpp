#include "slideshow/frm_slide_show.h"

#include "core/app_state.h"
#include "core/services.h"
#include "core/twip_layout.h"
#include "display/animation_player.h"
#include "display/fit_picture.h"
#include "display/show_image.h"
#include "platform/clock.h"
#include "platform/picture_loader.h"
#include "platform/random_source.h"
#include "slideshow/slide_numbers.h"
#include "slideshow/slide_sequence.h"
#include "slideshow/slide_show_layout.h"
#include "slideshow/slide_show_source.h"
#include "widgets/picture_area.h"
#include "widgets/status_bar.h"
#include "widgets/wrapping_button.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace lumbrix {

namespace {

/// The light grey of the Pause button while the show is paused.
const QColor PausedButtonColour(0xe0, 0xe0, 0xe0);

/// Turns a timer on without restarting it when it already runs. A timer without an interval
/// never ticks, as the window's timers before their first interval.
void enable(QTimer *timer)
{
    if (!timer->isActive() && timer->interval() > 0)
        timer->start();
}

/// Gives a timer its interval; one that runs starts a full interval from now.
void setInterval(QTimer *timer, int ms)
{
    if (ms <= 0) {
        timer->stop();
        timer->setInterval(0);
        return;
    }
    timer->setInterval(ms);
}

QFrame *makeFrame(QWidget *window, const char *name)
{
    auto *frame = makeControl<QFrame>(window, name);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return frame;
}

} // namespace

FrmSlideShow::FrmSlideShow(
    AppState &state, Services &services, const SlideShowSource &source, PictureLoader &pictures, QWidget *parent)
    : QDialog(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
    , m_state(state)
    , m_services(services)
    , m_source(source)
    , m_pictures(pictures)
{
    setObjectName(QStringLiteral("frmSlideShow"));
    setWindowTitle(QStringLiteral("Lumbrix - SlideShow"));
    setWindowIcon(QIcon(QStringLiteral(":/resources/lumbrix.ico")));
    setSizeGripEnabled(false);

    buildControls();
    applyLayout(this, slideShowLayout());

    // Restored, the window is as large as its layout (or as fits the screen), in the middle of
    // the screen; it opens maximised. The layout scales with the window.
    const QSize restored = toPixels(SlideShowClientArea).size();
    setMinimumSize(restored / 2);
    resize(restored);
    placeControls();
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(openingGeometry(restored, windowFrame(this), screen->availableGeometry()));
    setWindowState(Qt::WindowMaximized);

    connect(cmdSlidePause, &QPushButton::clicked, this, &FrmSlideShow::cmdSlidePauseClick);
    connect(cmdSlideSlowDown, &QPushButton::clicked, this, &FrmSlideShow::cmdSlideSlowDownClick);
    connect(cmdSlideSpeedUp, &QPushButton::clicked, this, &FrmSlideShow::cmdSlideSpeedUpClick);
    connect(cmdSlideShowRestart, &QPushButton::clicked, this, &FrmSlideShow::cmdSlideShowRestartClick);
    connect(cmdSlideViewEnd, &QPushButton::clicked, this, &QDialog::accept);
    connect(tmrSlideShow, &QTimer::timeout, this, &FrmSlideShow::tmrSlideShowTimer);
    connect(tmrSlideTimeProgressBar, &QTimer::timeout, this, &FrmSlideShow::tmrSlideTimeProgressBarTimer);

    load();
    cmdSlideViewEnd->setFocus();
}

FrmSlideShow::~FrmSlideShow()
{
    // Closed without done(), as when its opener destroys it: the main window's state comes
    // back all the same.
    restoreMainState();
}

void FrmSlideShow::buildControls()
{
    picBoxSlide = makeControl<PictureArea>(this, "picBoxSlide");
    picBoxSlide->setFrameStyle(QFrame::NoFrame); // the slides fill the whole area
    picBoxSlide->setFocusPolicy(Qt::TabFocus);
    m_animation = new AnimationPlayer(*picBoxSlide, m_services.clock);
    fraSlideViewControls = makeFrame(this, "fraSlideViewControls");
    sbrSlideShow = makeControl<StatusBar>(
        this, "sbrSlideShow", QList<int>(std::begin(SlideShowPanelWidths), std::end(SlideShowPanelWidths)));

    progressbarSlideView = makeControl<QProgressBar>(this, "progressbarSlideView");
    progressbarSlideView->setOrientation(Qt::Vertical);
    progressbarSlideView->setRange(0, 100);
    progressbarSlideView->setValue(0);
    progressbarSlideView->setTextVisible(false);

    fraSlidesLeft = makeFrame(this, "fraSlidesLeft");
    lblSlidesLeftTxt = makeControl<QLabel>(this, "lblSlidesLeftTxt");
    lblSlidesLeftTxt->setWordWrap(true);
    lblSlidesLeftTxt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblSlidesLeft = makeControl<QLabel>(this, "lblSlidesLeft");
    lblSlidesLeft->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblSlidesLeft->setAlignment(Qt::AlignCenter);
    QFont larger = QApplication::font();
    larger.setPointSizeF(9.75);
    lblSlidesLeft->setFont(larger);
    for (QLabel *label : {lblSlidesLeftTxt, lblSlidesLeft})
        label->setTextFormat(Qt::PlainText);

    cmdSlideSlowDown = makeControl<WrappingButton>(this, "cmdSlideSlowDown");
    cmdSlideSpeedUp = makeControl<WrappingButton>(this, "cmdSlideSpeedUp");
    cmdSlidePause = makeControl<WrappingButton>(this, "cmdSlidePause");
    cmdSlideShowRestart = makeControl<WrappingButton>(this, "cmdSlideShowRestart");
    cmdSlideViewEnd = makeControl<WrappingButton>(this, "cmdSlideViewEnd");
    // No default button: Enter presses the button that has the focus and nothing else.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    m_buttonFace = cmdSlidePause->palette();

    tmrSlideShow = new QTimer(this);
    tmrSlideShow->setObjectName(QStringLiteral("tmrSlideShow"));
    tmrSlideTimeProgressBar = new QTimer(fraSlideViewControls);
    tmrSlideTimeProgressBar->setObjectName(QStringLiteral("tmrSlideTimeProgressBar"));
    for (QTimer *timer : {tmrSlideShow, tmrSlideTimeProgressBar}) {
        // The countdown's 2 ms steps and the slides' tenths of a second are meant as said.
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(0);
    }
}

void FrmSlideShow::load()
{
    m_services.random.seed(quint64(m_services.clock.nowNanoseconds()));
    m_drawnAhead.reset();
    m_state.ViewMode = 1;
    m_state.SavedIndex = m_state.CurrentIndex;
    m_state.IsPaused = 0;
    m_state.CurrentIndex = sequence().startIndex(m_source.startAtFirst(), m_state.CurrentIndex);
    m_state.SlidesLeft = sequence().slidesLeftFrom(m_state.CurrentIndex);
    if (m_state.SlideDelay == 0)
        m_state.SlideDelay = 0.1;
    setInterval(tmrSlideShow, 100);
    enable(tmrSlideShow);
    sbrSlideShow->setPanelText(1, QDir::toNativeSeparators(m_source.folder()));
    sbrSlideShow->setPanelText(3, QStringLiteral("Total images in show: %1").arg(m_state.SlidesLeft));
    sbrSlideShow->setPanelText(5, QStringLiteral("SlideShow Running"));
    decodeNextSlideAhead();
}

// ---- the two timers ----

void FrmSlideShow::tmrSlideShowTimer()
{
    progressbarSlideView->setValue(100);
    setInterval(tmrSlideTimeProgressBar, countdownIntervalMs(m_state.SlideDelay));
    enable(tmrSlideTimeProgressBar);

    const SlideSequence order = sequence();
    const SlideStep step = order.step(m_state.CurrentIndex, m_state.SlidesLeft, order.randomOrder() ? drawRandom() : 0);
    m_state.CurrentIndex = step.shown;
    m_state.SlidesLeft = step.leftWhileShown;
    lblSlidesLeft->setText(QString::number(m_state.SlidesLeft));

    // No tick comes while the slide is on its way: the next interval starts once it is drawn,
    // so a slow slide delays the next one rather than being skipped.
    tmrSlideShow->stop();
    m_slideOnItsWay = true;
    m_slideName = m_state.ImageNames.value(m_state.CurrentIndex);
    const bool asked = ShowImage(m_state, m_source.folder(), slideTarget(), true, m_pictures, [this](bool) {
        slideDrawn();
    });

    m_state.CurrentIndex = step.next;
    m_state.SlidesLeft = step.leftAfter;
    if (step.ended) {
        m_ended = true;
        tmrSlideShow->stop();
        cmdSlidePause->setEnabled(false);
        sbrSlideShow->setPanelText(5, QStringLiteral("SlideShow End"));
    }
    if (!asked)
        slideDrawn();

    decodeNextSlideAhead();
}

void FrmSlideShow::slideDrawn()
{
    m_slideOnItsWay = false;
    setInterval(tmrSlideShow, slideIntervalMs(m_state.SlideDelay));
    if (m_state.IsPaused == 0 && !m_ended)
        enable(tmrSlideShow);
    sbrSlideShow->setPanelText(4, delayPanelText(m_state.SlideDelay));
}

void FrmSlideShow::enableSlideTimer()
{
    if (!m_slideOnItsWay)
        enable(tmrSlideShow);
}

void FrmSlideShow::tmrSlideTimeProgressBarTimer()
{
    const float value = float(progressbarSlideView->value());
    if (value <= 0) {
        progressbarSlideView->setValue(0);
        tmrSlideTimeProgressBar->stop();
    } else {
        progressbarSlideView->setValue(int(value - 2));
    }
}

// ---- the buttons ----

void FrmSlideShow::cmdSlidePauseClick()
{
    if (m_state.IsPaused == 0) {
        tmrSlideShow->stop();
        showPauseButtonAs(true);
        sbrSlideShow->setPanelText(5, QStringLiteral("SlideShow Paused"));
        progressbarSlideView->setEnabled(false);
        tmrSlideTimeProgressBar->stop();
        m_state.IsPaused = 1;
    } else {
        enableSlideTimer();
        showPauseButtonAs(false);
        sbrSlideShow->setPanelText(5, QStringLiteral("SlideShow Running"));
        progressbarSlideView->setEnabled(true);
        enable(tmrSlideTimeProgressBar);
        m_state.IsPaused = 0;
    }
}

void FrmSlideShow::cmdSlideSlowDownClick()
{
    m_state.SlideDelay += 1;
    cmdSlideSpeedUp->setEnabled(true);
    if (m_state.SlideDelay >= 60) {
        m_state.SlideDelay = 60;
        cmdSlideSlowDown->setEnabled(false);
    }
}

void FrmSlideShow::cmdSlideSpeedUpClick()
{
    m_state.SlideDelay -= 1;
    cmdSlideSlowDown->setEnabled(true);
    if (m_state.SlideDelay <= 1) {
        m_state.SlideDelay = 1;
        cmdSlideSpeedUp->setEnabled(false);
    }
}

void FrmSlideShow::cmdSlideShowRestartClick()
{
    tmrSlideShow->stop();
    m_state.CurrentIndex = sequence().startIndex(m_source.startAtFirst(), m_state.SavedIndex);
    m_state.SlidesLeft = sequence().slidesLeftFrom(m_state.CurrentIndex);
    m_ended = false;
    enableSlideTimer();
    cmdSlidePause->setEnabled(true);
    showPauseButtonAs(false);
    sbrSlideShow->setPanelText(5, QStringLiteral("SlideShow Running"));
    m_state.IsPaused = 0;
    decodeNextSlideAhead();
}

void FrmSlideShow::showPauseButtonAs(bool paused)
{
    cmdSlidePause->setText(paused ? QStringLiteral("Run") : QStringLiteral("Pause"));
    QPalette palette = m_buttonFace;
    if (paused)
        palette.setColor(QPalette::Button, PausedButtonColour);
    cmdSlidePause->setPalette(palette);
}

// ---- closing ----

void FrmSlideShow::done(int result)
{
    QDialog::done(result);
    // What unloading the window does: the timers stop, and no slide comes any more.
    tmrSlideShow->stop();
    tmrSlideTimeProgressBar->stop();
    // A slide still on its way is never drawn, nothing more is decoded for the show, and the
    // slide on screen stops playing.
    m_pictures.cancel(picBoxSlide);
    m_animation->stop();
    m_slideOnItsWay = false;
    m_pictures.decodeAhead({});
    restoreMainState();
}

void FrmSlideShow::restoreMainState()
{
    if (m_restored)
        return;
    m_restored = true;
    m_state.ViewMode = 0;
    m_state.CurrentIndex = m_state.SavedIndex;
}

void FrmSlideShow::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the window as its close box does (QDialog's own handling). Enter presses the
    // button that has the focus; there is no default button for it to press elsewhere.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()); button && button->isEnabled())
            button->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmSlideShow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The focus on Stop shows from the start, not only once Tab has been pressed. Showing the
    // window clears this, so it is set here rather than before.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void FrmSlideShow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeControls();
}

void FrmSlideShow::placeControls()
{
    const LayoutFit fit = fitLayout(QSize(SlideShowClientArea.width, SlideShowClientArea.height), size());
    const bool rescaled = fit.scale != m_scale;
    m_scale = fit.scale;
    if (rescaled)
        scaleLooks(this, fit.scale);
    placeLayout(this, slideShowLayout(), fit);
    // The room the layout leaves over goes between the slide area and the column, which keeps
    // its margin from the right edge; the status bar follows the bottom edge.
    const int rightRoom = width() - toPixels(SlideShowClientArea.width, fit.scale) - fit.origin.x();
    fraSlideViewControls->move(fraSlideViewControls->pos() + QPoint(rightRoom, 0));
    const int barHeight = toPixels(SlideShowStatusBarHeight, fit.scale);
    sbrSlideShow->setGeometry(0, height() - barHeight, width(), barHeight);
    sbrSlideShow->setScale(fit.scale);
    update();
    if (rescaled)
        drawSlideAgain();
}

void FrmSlideShow::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // Larger than laid out, the slide sits on black from the window's edges to the column and
    // the status bar.
    if (size() != toPixels(SlideShowClientArea).size()) {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, fraSlideViewControls->x(), sbrSlideShow->y()), Qt::black);
    }
}

void FrmSlideShow::drawSlideAgain()
{
    // A closed show draws nothing more.
    if (m_slideName.isEmpty() || m_restored)
        return;
    std::function<void(bool)> shown;
    if (m_slideOnItsWay)
        shown = [this](bool) {
            slideDrawn();
        };
    ShowPicture(m_state, m_source.folder(), m_slideName, slideTarget(), fitBoxFor(1, true), m_pictures, shown);
}

// ---- helpers ----

int FrmSlideShow::showCount() const
{
    // The names as copied at the last click in the list. They and ImageCount agree but after SET,
    // which counts a new list while the names are still the old ones: the show keeps to the
    // names, so it never reads beyond them and its count never goes below its start.
    return int(m_state.ImageNames.size());
}

SlideSequence FrmSlideShow::sequence() const
{
    return SlideSequence(showCount(), m_source.randomOrder(), m_source.loop());
}

float FrmSlideShow::drawRandom()
{
    if (m_drawnAhead) {
        const float r = *m_drawnAhead;
        m_drawnAhead.reset();
        return r;
    }
    return m_services.random.next();
}

DisplayTarget FrmSlideShow::slideTarget() const
{
    return DisplayTarget {picBoxSlide, sbrSlideShow, m_animation};
}

void FrmSlideShow::decodeNextSlideAhead()
{
    const SlideSequence order = sequence();
    // At random, the next slide's draw is made now from the same random sequence: the order
    // stays the one the sequence gives, whether or not anything is decoded ahead.
    if (order.randomOrder() && !m_drawnAhead)
        m_drawnAhead = m_services.random.next();
    const int next = order.upcoming(m_state.CurrentIndex, m_drawnAhead.value_or(0));
    QList<int> ahead;
    if (next >= 0)
        ahead.append(next);
    DecodeAhead(m_state, m_source.folder(), slideTarget(), fitBoxFor(1, true), ahead, m_pictures);
}

} // namespace lumbrix

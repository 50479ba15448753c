#include "main_window/frm_main.h"

#include "core/app_state.h"
#include "core/message_box.h"
#include "core/secondary_window.h"
#include "core/services.h"
#include "core/twip_layout.h"
#include "display/animation_player.h"
#include "display/fit_picture.h"
#include "display/nav_buttons.h"
#include "display/show_image.h"
#include "info_windows/frm_about.h"
#include "info_windows/frm_about_easter_egg.h"
#include "info_windows/frm_help.h"
#include "main_window/file_pattern.h"
#include "main_window/full_screen_view.h"
#include "main_window/main_layout.h"
#include "platform/picture_loader.h"
#include "platform/volumes.h"
#include "slideshow/frm_slide_show.h"
#include "slideshow/slide_numbers.h"
#include "widgets/drive_list_box.h"
#include "widgets/file_list_box.h"
#include "widgets/folder_list_box.h"
#include "widgets/picture_area.h"
#include "widgets/status_bar.h"
#include "widgets/typing_limited_edit.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace lumbrix {

namespace {

QFrame *makeRule(QWidget *window, const char *name)
{
    auto *frame = makeControl<QFrame>(window, name);
    frame->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    return frame;
}

} // namespace

FrmMain::FrmMain(AppState &state, Services &services, PictureLoader &pictures, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
    , m_state(state)
    , m_services(services)
    , m_pictures(pictures)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Lumbrix"));
    setWindowIcon(QIcon(QStringLiteral(":/resources/lumbrix.ico")));
    // The layout scales with the window; below half its size the captions could not be read.
    const QSize laidOut = toPixels(MainClientArea).size();
    setMinimumSize(laidOut / 2);
    resize(laidOut);

    buildControls();
    applyLayout(this, mainLayout());
    placeControls();

    // Only clicks on the window's own surface count as its clicks: children keep theirs.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setAttribute(Qt::WA_NoMousePropagation);

    m_startupPicture = QImage(QStringLiteral(":/resources/startup.jpg"));
    picBoxMain->showStartupPicture(m_startupPicture);

    const QString working = QDir::currentPath();
    drvSelect->noteFolder(working);
    filSelect->setPattern(QString::fromLatin1(InitialPattern));
    if (dirSelect->setPath(working))
        filSelect->setPath(dirSelect->path());

    connectHandlers();
    drvSelect->setFocus();
}

FrmMain::~FrmMain() = default;

void FrmMain::buildControls()
{
    picBoxMain = makeControl<PictureArea>(this, "picBoxMain");
    // A click on the picture gives it the keys that step through the folder.
    picBoxMain->setFocusPolicy(Qt::StrongFocus);
    m_animation = new AnimationPlayer(*picBoxMain, m_services.clock);
    cmdFirst = makeControl<QPushButton>(this, "cmdFirst");
    cmdPrevious = makeControl<QPushButton>(this, "cmdPrevious");
    cmdNext = makeControl<QPushButton>(this, "cmdNext");
    cmdLast = makeControl<QPushButton>(this, "cmdLast");
    fraSelect = makeControl<QFrame>(this, "fraSelect");
    fraOptions = makeControl<QFrame>(this, "fraOptions");
    for (QFrame *frame : {fraSelect, fraOptions})
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    sbrMain = makeControl<StatusBar>(this, "sbrMain", QList<int> {5000, 5000, 4500});

    drvSelect = makeControl<DriveListBox>(this, "drvSelect", m_services.volumes);
    dirSelect = makeControl<FolderListBox>(this, "dirSelect");
    filSelect = makeControl<FileListBox>(this, "filSelect");
    fraFormats = makeControl<QGroupBox>(this, "fraFormats");
    cmdFormatSet = makeControl<QPushButton>(this, "cmdFormatSet");
    for (const FormatBox &format : formatBoxes()) {
        auto *box = makeControl<QCheckBox>(this, format.name);
        box->setChecked(format.tickedAtStart);
        m_formatBoxes.append(box);
    }

    fraSlideOptions = makeControl<QGroupBox>(this, "fraSlideOptions");
    fraViewOptions = makeControl<QGroupBox>(this, "fraViewOptions");
    cmdFrmMainHelp = makeControl<QPushButton>(this, "cmdFrmMainHelp");
    cmdFrmMainAbout = makeControl<QPushButton>(this, "cmdFrmMainAbout");
    cmdExit = makeControl<QPushButton>(this, "cmdExit");

    fraSlideStartAt = makeControl<QFrame>(this, "fraSlideStartAt");
    fraAsLine1 = makeRule(this, "fraAsLine1");
    lblSlideDelay = makeControl<QLabel>(this, "lblSlideDelay");
    txtSlideDelay = makeControl<TypingLimitedEdit>(this, "txtSlideDelay");
    // Two characters for typing only: what the program writes back (0.5) may be longer.
    txtSlideDelay->setTypingLimit(2);
    sliderSlideDelay = makeControl<QSlider>(this, "sliderSlideDelay", Qt::Horizontal);
    sliderSlideDelay->setRange(0, 60);
    sliderSlideDelay->setValue(10);
    sliderSlideDelay->setSingleStep(1);
    sliderSlideDelay->setPageStep(5);
    sliderSlideDelay->setTickPosition(QSlider::TicksBelow);
    sliderSlideDelay->setTickInterval(5);
    cmdSlideShow = makeControl<QPushButton>(this, "cmdSlideShow");

    optSlideSelected = makeControl<QRadioButton>(this, "optSlideSelected");
    optSlideFirst = makeControl<QRadioButton>(this, "optSlideFirst");
    optSlideRandom = makeControl<QRadioButton>(this, "optSlideRandom");
    optSlideSelected->setChecked(true);
    fraAsLine2 = makeRule(this, "fraAsLine2");
    chkSlideRepeat = makeControl<QCheckBox>(this, "chkSlideRepeat");
    chkSlideRepeat->setChecked(true);

    chkViewScale1 = makeControl<QCheckBox>(this, "chkViewScale1");
    chkViewScale1->setChecked(true);
    lblAutoResizeInfo = makeControl<QLabel>(this, "lblAutoResizeInfo");
    lblAutoResizeInfo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    cmdViewReload = makeControl<QPushButton>(this, "cmdViewReload");

    for (QLabel *label : {lblSlideDelay, lblAutoResizeInfo})
        label->setTextFormat(Qt::PlainText);
    for (QPushButton *button : {cmdFirst, cmdPrevious, cmdNext, cmdLast, cmdFormatSet, cmdSlideShow, cmdViewReload})
        button->setEnabled(false);
    // Enter presses the button that has the focus, as Space does; the window has no default
    // button, so Enter elsewhere does nothing.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(true);
}

void FrmMain::connectHandlers()
{
    connect(drvSelect, &DriveListBox::changed, this, &FrmMain::drvSelectChange);
    connect(dirSelect, &FolderListBox::changed, this, &FrmMain::dirSelectChange);
    connect(dirSelect, &FolderListBox::openFailed, this, &FrmMain::folderOpenFailed);
    for (QCheckBox *box : std::as_const(m_formatBoxes))
        connect(box, &QCheckBox::clicked, this, &FrmMain::formatBoxClick);
    connect(cmdFormatSet, &QPushButton::clicked, this, &FrmMain::cmdFormatSetClick);
    connect(filSelect, &FileListBox::fileClicked, this, &FrmMain::filSelectClick);
    connect(cmdFirst, &QPushButton::clicked, this, [this] {
        navigateTo(0);
    });
    connect(cmdPrevious, &QPushButton::clicked, this, [this] {
        navigateTo(m_state.CurrentIndex - 1);
    });
    connect(cmdNext, &QPushButton::clicked, this, [this] {
        navigateTo(m_state.CurrentIndex + 1);
    });
    connect(cmdLast, &QPushButton::clicked, this, [this] {
        navigateTo(m_state.ImageCount - 1);
    });
    // The picture's keys and wheel press the navigation buttons, so they do exactly what the
    // buttons do, and nothing while the button is disabled.
    connect(picBoxMain, &PictureArea::firstRequested, cmdFirst, &QAbstractButton::click);
    connect(picBoxMain, &PictureArea::previousRequested, cmdPrevious, &QAbstractButton::click);
    connect(picBoxMain, &PictureArea::nextRequested, cmdNext, &QAbstractButton::click);
    connect(picBoxMain, &PictureArea::lastRequested, cmdLast, &QAbstractButton::click);
    connect(picBoxMain, &PictureArea::doubleClicked, this, &FrmMain::openFullScreen);
    connect(new QShortcut(QKeySequence(Qt::Key_F11), this), &QShortcut::activated, this, &FrmMain::openFullScreen);
    connect(cmdViewReload, &QPushButton::clicked, this, &FrmMain::cmdViewReloadClick);
    connect(cmdFrmMainHelp, &QPushButton::clicked, this, &FrmMain::cmdFrmMainHelpClick);
    connect(cmdFrmMainAbout, &QPushButton::clicked, this, &FrmMain::cmdFrmMainAboutClick);
    connect(cmdExit, &QPushButton::clicked, this, &FrmMain::exitRequested);

    connect(txtSlideDelay, &QLineEdit::textChanged, this, &FrmMain::txtSlideDelayChange);
    // The slider's Click: every move the user makes (a click on the track, each step of a drag,
    // the keys, the wheel) once the slider shows it, and the release of its thumb, moved or
    // not. The program's own moves raise none.
    connect(sliderSlideDelay, &QAbstractSlider::actionTriggered, this, [this] {
        sliderSlideDelay->setValue(sliderSlideDelay->sliderPosition());
        sliderSlideDelayClick();
    });
    connect(sliderSlideDelay, &QAbstractSlider::sliderReleased, this, &FrmMain::sliderSlideDelayClick);
    connect(optSlideSelected, &QRadioButton::clicked, this, &FrmMain::optSlideStartClick);
    connect(optSlideFirst, &QRadioButton::clicked, this, &FrmMain::optSlideStartClick);
    connect(optSlideRandom, &QRadioButton::clicked, this, &FrmMain::optSlideRandomClick);
    connect(cmdSlideShow, &QPushButton::clicked, this, &FrmMain::cmdSlideShowClick);
}

void FrmMain::load()
{
    m_state.ViewMode = 0;
    m_state.AboutClicks = 0;
    m_frameGuessed = !windowFrameKnown(this);
    placeOnScreen();
    // The focus shows from the start, not only once Tab has been pressed.
    setAttribute(Qt::WA_KeyboardFocusChange);
    show();
    placeOnKnownFrame();
    sbrMain->setPanelText(1, QStringLiteral("Select Location and Image Format"));
}

bool FrmMain::autoResize() const
{
    return chkViewScale1->isChecked();
}

bool FrmMain::startAtFirst() const
{
    return optSlideFirst->isChecked();
}

bool FrmMain::randomOrder() const
{
    return optSlideRandom->isChecked();
}

bool FrmMain::loop() const
{
    return chkSlideRepeat->isChecked();
}

QString FrmMain::folder() const
{
    return filSelect->path();
}

// ---- drive, folder and formats ----

void FrmMain::drvSelectChange()
{
    const QString root = drvSelect->drive();
    bool moved = false;
    if (m_services.volumes.isReady(root)) {
        // Back to the folder last seen on that drive; its root if that folder has gone.
        moved = dirSelect->setPath(drvSelect->currentFolderOf(root)).ok() || dirSelect->setPath(root).ok();
    }
    if (!moved) {
        m_services.messages.inform(this,
            QStringLiteral("Drive Error"),
            QStringLiteral("Selected drive not ready\n\nPlease check disk or cd-rom"));
        drvSelect->refresh(dirSelect->path());
        return;
    }
    disablePictureButtons();
}

void FrmMain::dirSelectChange()
{
    drvSelect->noteFolder(dirSelect->path());
    const auto listed = filSelect->setPath(dirSelect->path());
    m_state.ImageCount = filSelect->listCount();
    disablePictureButtons();
    sbrMain->setPanelText(1, QStringLiteral("Total: %1 Images found").arg(m_state.ImageCount));
    if (!listed)
        folderOpenFailed(dirSelect->path(), listed.error());
}

void FrmMain::folderOpenFailed(const QString &folder, const QString &reason)
{
    m_services.messages.inform(this,
        QStringLiteral("Folder Error"),
        QStringLiteral("Cannot open the folder\n%1\n\n%2").arg(QDir::toNativeSeparators(folder), reason));
}

void FrmMain::formatBoxClick()
{
    cmdFormatSet->setEnabled(true);
    sbrMain->setPanelText(1, QStringLiteral("Click <SET> to refresh"));
}

void FrmMain::cmdFormatSetClick()
{
    // SET is about to disable itself. The focus would move on to Exit, where a second Enter
    // would end the program; the new list is where the user looks next.
    if (cmdFormatSet->hasFocus())
        filSelect->setFocus(Qt::OtherFocusReason);
    cmdFormatSet->setEnabled(false);
    QList<bool> ticked;
    bool needsNaturalSize = false;
    for (std::size_t i = 0; i < formatBoxes().size(); ++i) {
        const bool on = m_formatBoxes[static_cast<int>(i)]->isChecked();
        ticked.append(on);
        needsNaturalSize = needsNaturalSize || (on && formatBoxes()[i].needsNaturalSize);
    }
    m_state.FilePattern = BuildFilePattern(std::span<const bool>(ticked.constData(), ticked.size()));
    const auto listed = filSelect->setPattern(listPatternFor(m_state.FilePattern));
    m_state.ImageCount = filSelect->listCount();
    sbrMain->setPanelText(1, QStringLiteral("Selection: %1 Images found").arg(m_state.ImageCount));
    chkViewScale1->setChecked(!needsNaturalSize);
    if (!listed)
        folderOpenFailed(filSelect->path(), listed.error());
}

void FrmMain::disablePictureButtons()
{
    for (QPushButton *button : {cmdFirst, cmdLast, cmdPrevious, cmdNext, cmdSlideShow})
        button->setEnabled(false);
}

// ---- display and navigation ----

void FrmMain::filSelectClick()
{
    m_state.ImageCount = filSelect->listCount();
    sbrMain->setPanelText(1, QStringLiteral("Total: %1 Images found").arg(m_state.ImageCount));
    m_state.ImageNames.clear();
    m_state.ImageNames.reserve(m_state.ImageCount);
    for (int i = 0; i < m_state.ImageCount; ++i)
        m_state.ImageNames.append(filSelect->list(i));
    const int selected = filSelect->listIndex();
    if (selected < 0)
        return; // nothing selected: nothing to show
    m_state.CurrentIndex = selected;
    setNavButtons(m_state.CurrentIndex);
    showCurrent();
    for (QPushButton *button : {cmdFirst, cmdLast, cmdSlideShow, cmdViewReload})
        button->setEnabled(true);
}

void FrmMain::navigateTo(int index)
{
    // After SET or a folder change the held names may no longer match the list: stay within
    // the names held, so no step leads outside them.
    const int last = static_cast<int>(m_state.ImageNames.size()) - 1;
    m_state.CurrentIndex = std::clamp(index, 0, std::max(last, 0));
    setNavButtons(m_state.CurrentIndex);
    if (m_state.CurrentIndex >= last)
        cmdNext->setEnabled(false);
    showCurrent();
    if (m_state.CurrentIndex < filSelect->listCount())
        filSelect->setSelected(m_state.CurrentIndex);
    else
        filSelect->clearSelection();
}

void FrmMain::cmdViewReloadClick()
{
    showCurrent();
}

void FrmMain::showCurrent()
{
    if (m_state.CurrentIndex < 0 || m_state.CurrentIndex >= m_state.ImageNames.size())
        return;
    m_shown = Shown {folder(), m_state.ImageNames.at(m_state.CurrentIndex), autoResize()};
    // The picture comes when a worker has it; the neighbours are decoded after it.
    drawShown();
    decodeNeighboursAhead();
}

void FrmMain::drawShown()
{
    if (!m_shown) {
        picBoxMain->showStartupPicture(m_startupPicture, m_scale);
        return;
    }
    ShowPicture(m_state, m_shown->folder, m_shown->name, displayTarget(), displayBox(), m_pictures);
}

DisplayTarget FrmMain::displayTarget() const
{
    // Animations play in the main area; the full-screen view shows their first frame.
    if (m_fullScreen)
        return DisplayTarget {m_fullScreen->area(), sbrMain};
    return DisplayTarget {picBoxMain, sbrMain, m_animation};
}

FitBox FrmMain::displayBox() const
{
    if (m_fullScreen)
        return m_fullScreen->fitBox();
    return fitBoxFor(0, m_shown ? m_shown->autoResize : autoResize());
}

void FrmMain::decodeNeighboursAhead()
{
    // Next first: a person stepping through a folder mostly goes forward.
    DecodeAhead(m_state,
        folder(),
        displayTarget(),
        m_fullScreen ? m_fullScreen->fitBox() : fitBoxFor(0, autoResize()),
        {m_state.CurrentIndex + 1, m_state.CurrentIndex - 1},
        m_pictures);
}

// ---- sizes and the full-screen view ----

void FrmMain::placeControls()
{
    const double scale = fitLayout(QSize(MainClientArea.width, MainClientArea.height), size()).scale;
    const int barHeight = toPixels(MainStatusBarHeight, scale);
    // The layout above the status bar, centred in the room the bar leaves.
    const QPoint origin(std::max(0, (width() - toPixels(MainClientArea.width, scale)) / 2),
        std::max(0, (height() - barHeight - toPixels(MainClientArea.height - MainStatusBarHeight, scale)) / 2));
    const bool rescaled = scale != m_scale;
    m_scale = scale;
    if (rescaled)
        scaleLooks(this, scale);
    placeLayout(this, mainLayout(), LayoutFit {scale, origin});
    // The fit fills the area the layout gives: the border goes around it, not inside it.
    picBoxMain->growBorderOutward();
    // The status bar runs along the bottom edge, across the whole width.
    sbrMain->setGeometry(0, height() - barHeight, width(), barHeight);
    sbrMain->setScale(scale);
    if (rescaled && !m_fullScreen)
        drawShown();
}

void FrmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeControls();
    placeOnKnownFrame();
}

void FrmMain::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeOnKnownFrame();
}

void FrmMain::placeOnKnownFrame()
{
    // The window was placed for a frame guessed before it was shown; now that the frame is
    // known the window may be too large for the screen, or need not have been made smaller.
    if (!m_frameGuessed || !windowFrameKnown(this))
        return;
    m_frameGuessed = false;
    // Unless it has been moved on from where it was put meanwhile.
    if (windowState() == Qt::WindowNoState && size() == m_placedSize)
        placeOnScreen();
}

void FrmMain::placeOnScreen()
{
    if (const QScreen *screen = this->screen()) {
        const QRect placed
            = openingGeometry(toPixels(MainClientArea).size(), windowFrame(this), screen->availableGeometry());
        m_placedSize = placed.size();
        setGeometry(placed);
    }
}

void FrmMain::openFullScreen()
{
    if (m_fullScreen || !m_shown)
        return;
    // The main area is covered: its animation stops, and plays again from the start on return.
    m_animation->stop();
    m_fullScreen = new FullScreenView(this);
    PictureArea *area = m_fullScreen->area();
    // The view's keys and wheel press the navigation buttons, as the picture area's do; what
    // they show goes to the view while it is open.
    connect(area, &PictureArea::firstRequested, cmdFirst, &QAbstractButton::click);
    connect(area, &PictureArea::previousRequested, cmdPrevious, &QAbstractButton::click);
    connect(area, &PictureArea::nextRequested, cmdNext, &QAbstractButton::click);
    connect(area, &PictureArea::lastRequested, cmdLast, &QAbstractButton::click);
    connect(m_fullScreen, &FullScreenView::closed, this, &FrmMain::fullScreenClosed);
    if (const QScreen *screen = this->screen())
        m_fullScreen->setGeometry(screen->geometry());
    m_fullScreen->showFullScreen();
    connect(m_fullScreen, &FullScreenView::resized, this, &FrmMain::drawShown);
    drawShown();
    decodeNeighboursAhead();
}

void FrmMain::fullScreenClosed()
{
    if (!m_fullScreen)
        return;
    // The main window shows the picture the view ended on.
    std::exchange(m_fullScreen, nullptr)->deleteLater();
    drawShown();
    decodeNeighboursAhead();
}

void FrmMain::setNavButtons(int index)
{
    const NavButtons buttons
        = SetNavButtons(index, m_state.ImageCount, {cmdNext->isEnabled(), cmdPrevious->isEnabled()});
    cmdNext->setEnabled(buttons.next);
    cmdPrevious->setEnabled(buttons.previous);
}

// ---- slideshow options and delay ----

void FrmMain::txtSlideDelayChange()
{
    m_state.SlideDelay = leadingNumber(txtSlideDelay->text());
    if (m_state.SlideDelay > MaxSlideDelay)
        m_state.SlideDelay = MaxSlideDelay;
    // A text not yet in its normal form is written back, which runs this handler once more,
    // nested: that run finds the normal form and writes nothing. Text already in normal form
    // is left alone, cursor and all.
    const QString normal = shortestDecimal(m_state.SlideDelay);
    if (txtSlideDelay->text() != normal)
        txtSlideDelay->setText(normal);
    // Below 0 the slider stops at its end.
    sliderSlideDelay->setValue(roundHalfEven(m_state.SlideDelay));
}

void FrmMain::sliderSlideDelayClick()
{
    m_state.SlideDelay = sliderSlideDelay->value();
    txtSlideDelay->setText(QString::number(sliderSlideDelay->value()));
}

void FrmMain::optSlideStartClick()
{
    chkSlideRepeat->setEnabled(true);
}

void FrmMain::optSlideRandomClick()
{
    // A random show always loops.
    chkSlideRepeat->setChecked(true);
    chkSlideRepeat->setEnabled(false);
}

void FrmMain::cmdSlideShowClick()
{
    m_state.SlideDelay = sliderSlideDelay->value();
    // The show covers this window: its animation waits until the show is over.
    m_animation->setHeld(true);
    openSecondaryWindow<FrmSlideShow>(m_services.windows, m_state, m_services, *this, m_pictures, this);
    m_animation->setHeld(false);
    // Back from the show: the neighbours of the picture on screen again.
    decodeNeighboursAhead();
}

// ---- information windows ----

void FrmMain::cmdFrmMainHelpClick()
{
    openSecondaryWindow<FrmHelp>(m_services.windows, this);
}

void FrmMain::cmdFrmMainAboutClick()
{
    if (m_state.AboutClicks == 3) {
        openSecondaryWindow<FrmAboutEasterEgg>(m_services.windows, this);
        // However the dedication window was closed, the count starts again.
        m_state.AboutClicks = 0;
        return;
    }
    openSecondaryWindow<FrmAbout>(m_services.windows, m_services.urls, m_services.messages, this);
}

// ---- the window's own surface ----

void FrmMain::mousePressEvent(QMouseEvent *event)
{
    m_bareClickPressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void FrmMain::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_bareClickPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        ++m_state.AboutClicks;
    m_bareClickPressed = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace lumbrix

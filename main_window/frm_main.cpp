#include "main_window/frm_main.h"

#include "app/app_state.h"
#include "app/secondary_window.h"
#include "app/services.h"
#include "app/status_bar.h"
#include "app/twip_layout.h"
#include "display/nav_buttons.h"
#include "display/picture_area.h"
#include "display/show_image.h"
#include "info_windows/frm_about.h"
#include "info_windows/frm_about_easter_egg.h"
#include "info_windows/frm_help.h"
#include "main_window/file_pattern.h"
#include "main_window/main_layout.h"
#include "platform/drive_list.h"
#include "platform/file_list.h"
#include "platform/folder_list.h"
#include "platform/message_box.h"
#include "platform/volumes.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>

#include <algorithm>

namespace lumbrix {

namespace {

template<typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QFrame *rule(const char *name)
{
    auto *frame = named(new QFrame, name);
    frame->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    return frame;
}

} // namespace

FrmMain::FrmMain(AppState &state, Services &services, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_state(state)
    , m_services(services)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Lumbrix"));
    setWindowIcon(QIcon(QStringLiteral(":/resources/lumbrix.ico")));
    setFixedSize(toPixels(MainClientArea).size());

    buildControls();
    applyLayout(this, mainLayout());

    // The status bar runs along the bottom edge, across the whole width.
    const int barHeight = toPixels(MainStatusBarHeight);
    sbrMain->setGeometry(0, height() - barHeight, width(), barHeight);

    // Only clicks on the window's own surface count as its clicks: children keep theirs.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setAttribute(Qt::WA_NoMousePropagation);

    picBoxMain->showStartupPicture(QImage(QStringLiteral(":/resources/startup.jpg")));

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
    picBoxMain = named(new PictureArea(this), "picBoxMain");
    picBoxMain->setFocusPolicy(Qt::TabFocus);
    cmdFirst = named(new QPushButton(this), "cmdFirst");
    cmdPrevious = named(new QPushButton(this), "cmdPrevious");
    cmdNext = named(new QPushButton(this), "cmdNext");
    cmdLast = named(new QPushButton(this), "cmdLast");
    fraSelect = named(new QFrame(this), "fraSelect");
    fraOptions = named(new QFrame(this), "fraOptions");
    for (QFrame *frame : {fraSelect, fraOptions})
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    sbrMain = named(new StatusBar({5000, 5000, 4500}, this), "sbrMain");

    drvSelect = named(new DriveListBox(m_services.volumes, this), "drvSelect");
    dirSelect = named(new FolderListBox(this), "dirSelect");
    filSelect = named(new FileListBox(this), "filSelect");
    fraFormats = named(new QGroupBox(this), "fraFormats");
    cmdFormatSet = named(new QPushButton(this), "cmdFormatSet");
    for (const FormatBox &format : formatBoxes()) {
        auto *box = named(new QCheckBox(this), format.name);
        box->setChecked(format.tickedAtStart);
        m_formatBoxes.append(box);
    }

    fraSlideOptions = named(new QGroupBox(this), "fraSlideOptions");
    fraViewOptions = named(new QGroupBox(this), "fraViewOptions");
    cmdFrmMainHelp = named(new QPushButton(this), "cmdFrmMainHelp");
    cmdFrmMainAbout = named(new QPushButton(this), "cmdFrmMainAbout");
    cmdExit = named(new QPushButton(this), "cmdExit");

    fraSlideStartAt = named(new QFrame(this), "fraSlideStartAt");
    fraAsLine1 = rule("fraAsLine1");
    fraAsLine1->setParent(this);
    lblSlideDelay = named(new QLabel(this), "lblSlideDelay");
    txtSlideDelay = named(new QLineEdit(this), "txtSlideDelay");
    txtSlideDelay->setMaxLength(2);
    sliderSlideDelay = named(new QSlider(Qt::Horizontal, this), "sliderSlideDelay");
    sliderSlideDelay->setRange(0, 60);
    sliderSlideDelay->setValue(10);
    sliderSlideDelay->setSingleStep(1);
    sliderSlideDelay->setPageStep(5);
    sliderSlideDelay->setTickPosition(QSlider::TicksBelow);
    sliderSlideDelay->setTickInterval(5);
    cmdSlideShow = named(new QPushButton(this), "cmdSlideShow");

    optSlideSelected = named(new QRadioButton(this), "optSlideSelected");
    optSlideFirst = named(new QRadioButton(this), "optSlideFirst");
    optSlideRandom = named(new QRadioButton(this), "optSlideRandom");
    optSlideSelected->setChecked(true);
    fraAsLine2 = rule("fraAsLine2");
    fraAsLine2->setParent(this);
    chkSlideRepeat = named(new QCheckBox(this), "chkSlideRepeat");
    chkSlideRepeat->setChecked(true);

    chkViewScale1 = named(new QCheckBox(this), "chkViewScale1");
    chkViewScale1->setChecked(true);
    lblAutoResizeInfo = named(new QLabel(this), "lblAutoResizeInfo");
    lblAutoResizeInfo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    cmdViewReload = named(new QPushButton(this), "cmdViewReload");

    for (QLabel *label : {lblSlideDelay, lblAutoResizeInfo})
        label->setTextFormat(Qt::PlainText);
    for (QPushButton *button : {cmdFirst, cmdPrevious, cmdNext, cmdLast, cmdFormatSet, cmdSlideShow, cmdViewReload})
        button->setEnabled(false);
    // Buttons are not taken by Enter: the window has no default button.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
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
    connect(cmdViewReload, &QPushButton::clicked, this, &FrmMain::cmdViewReloadClick);
    connect(cmdFrmMainHelp, &QPushButton::clicked, this, &FrmMain::cmdFrmMainHelpClick);
    connect(cmdFrmMainAbout, &QPushButton::clicked, this, &FrmMain::cmdFrmMainAboutClick);
    connect(cmdExit, &QPushButton::clicked, this, &FrmMain::exitRequested);
}

void FrmMain::load()
{
    m_state.ViewMode = 0;
    m_state.AboutClicks = 0;
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    sbrMain->setPanelText(1, QStringLiteral("Select Location and Image Format"));
}

bool FrmMain::autoResize() const
{
    return chkViewScale1->isChecked();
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
    ShowImage(m_state, folder(), DisplayTarget {picBoxMain, sbrMain, 0}, autoResize());
}

void FrmMain::setNavButtons(int index)
{
    const NavButtons buttons
        = SetNavButtons(index, m_state.ImageCount, {cmdNext->isEnabled(), cmdPrevious->isEnabled()});
    cmdNext->setEnabled(buttons.next);
    cmdPrevious->setEnabled(buttons.previous);
}

// ---- information windows ----

void FrmMain::cmdFrmMainHelpClick()
{
    openSecondaryWindow<FrmHelp>(this);
}

void FrmMain::cmdFrmMainAboutClick()
{
    if (m_state.AboutClicks == 3) {
        openSecondaryWindow<FrmAboutEasterEgg>(this);
        // However the dedication window was closed, the count starts again.
        m_state.AboutClicks = 0;
        return;
    }
    openSecondaryWindow<FrmAbout>(this, m_services.urls);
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

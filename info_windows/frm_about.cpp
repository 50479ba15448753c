#include "info_windows/frm_about.h"

#include "core/message_box.h"
#include "info_windows/read_text_file.h"
#include "platform/url_opener.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <initializer_list>

namespace lumbrix {

namespace {

// Client area 8535 x 7995 twips; outer corner at 3495, 1440 twips on the screen, just below
// and to the right of where the Help window opens.
constexpr int ClientWidth = 8535, ClientHeight = 7995;
constexpr int ScreenLeft = 3495, ScreenTop = 1440;

constexpr ControlLayout Layout[] = {
    // The outer frame starts 45 twips above the client area, so its top edge is hidden.
    {"fraAbout", nullptr, {60, -45, 8370, 7935}, -1},
    {"lblAboutTitle", "fraAbout", {630, 225, 2850, 825}, -1, "Lumbrix"},
    {"fraAboutVersion", "fraAbout", {5445, 165, 2775, 975}, -1},
    {"lblAboutVersion",
        "fraAboutVersion",
        {180, 240, 2460, 645},
        -1,
        "Lumbrix - version 2.1 Viewer-Browser-SlideShow  Release 2006"},
    {"fraAboutReadMe", "fraAbout", {135, 1230, 8100, 1935}, -1, "ReadMe - Info"},
    {"txtAboutReadMe", "fraAboutReadMe", {105, 315, 7845, 1485}, 1},
    {"fraAboutFreeware", "fraAbout", {135, 3225, 8100, 1935}, -1, "About Freeware"},
    {"txtAboutFreeware", "fraAboutFreeware", {120, 330, 7830, 1470}, 2},
    {"fraAboutDisclaimer", "fraAbout", {135, 5235, 8100, 1935}, -1, "Disclaimer, you know... the legal stuff"},
    {"txtAboutDisclaimer", "fraAboutDisclaimer", {120, 330, 7830, 1470}, 3},
    {"imgAbout", "fraAbout", {165, 7290, 495, 495}, -1},
    {"fraAboutCorvane", "fraAbout", {855, 7260, 5790, 510}, -1},
    {"lblAboutWebsite", "fraAboutCorvane", {1320, 210, 3210, 195}, -1, AboutWebsiteCaption},
    {"cmdAboutOk", "fraAbout", {6870, 7350, 1365, 420}, 0, "Done", "Back to Lumbrix"},
};

} // namespace

QFont aboutTitleFont()
{
    // The title was drawn in a decorative script; Z003 (URW Chancery) is the closest face Debian
    // ships, and the italic serifs keep the flourish where it is missing too.
    static const QStringList candidates = {QStringLiteral("Brushwood"),
        QStringLiteral("Z003"),
        QStringLiteral("URW Chancery L"),
        QStringLiteral("TeX Gyre Chorus"),
        QStringLiteral("Liberation Serif"),
        QStringLiteral("DejaVu Serif")};
    QFont font;
    font.setFamilies(candidates);
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(36);
    font.setItalic(true);
    font.setWeight(QFont::Normal);
    return font;
}

FrmAbout::FrmAbout(UrlOpener &urls, MessageBoxes &messages, QWidget *parent)
    : InfoDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint,
        ClientWidth,
        ClientHeight)
    , m_urls(urls)
    , m_messages(messages)
    , fraAbout(makeControl<QGroupBox>(this, "fraAbout"))
    , lblAboutTitle(makeLabel(this, "lblAboutTitle", false))
    , fraAboutVersion(makeControl<QGroupBox>(this, "fraAboutVersion"))
    , lblAboutVersion(makeLabel(this, "lblAboutVersion", true))
    , fraAboutReadMe(makeControl<QGroupBox>(this, "fraAboutReadMe"))
    , txtAboutReadMe(makeControl<QPlainTextEdit>(this, "txtAboutReadMe"))
    , fraAboutFreeware(makeControl<QGroupBox>(this, "fraAboutFreeware"))
    , txtAboutFreeware(makeControl<QPlainTextEdit>(this, "txtAboutFreeware"))
    , fraAboutDisclaimer(makeControl<QGroupBox>(this, "fraAboutDisclaimer"))
    , txtAboutDisclaimer(makeControl<QPlainTextEdit>(this, "txtAboutDisclaimer"))
    , imgAbout(makePicture(this, "imgAbout", InfoPicturePath))
    , fraAboutCorvane(makeControl<QGroupBox>(this, "fraAboutCorvane"))
    , lblAboutWebsite(makeLabel(this, "lblAboutWebsite", false))
    , cmdAboutOk(makeControl<QPushButton>(this, "cmdAboutOk"))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Lumbrix"));
    setWindowIcon(QIcon(QString::fromLatin1(InfoIconPath)));
    placeOnScreen(ScreenLeft, ScreenTop);

    applyLayout(this, Layout);

    const QFont bold = boldInterfaceFont();
    QFont regular = bold;
    regular.setBold(false);

    lblAboutTitle->setFont(aboutTitleFont());
    QPalette titlePalette = lblAboutTitle->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lblAboutTitle->setPalette(titlePalette);

    lblAboutVersion->setFont(bold);
    lblAboutVersion->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // The frames' captions are bold; the boxes inside them keep the regular face.
    for (QGroupBox *frame : {fraAboutReadMe, fraAboutFreeware, fraAboutDisclaimer})
        frame->setFont(bold);
    const QColor buttonFace = palette().color(QPalette::Button);
    for (QPlainTextEdit *box : {txtAboutReadMe, txtAboutFreeware, txtAboutDisclaimer})
        setUpTextBox(box, buttonFace, regular);

    lblAboutWebsite->setFont(bold);
    lblAboutWebsite->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette linkPalette = lblAboutWebsite->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 192));
    lblAboutWebsite->setPalette(linkPalette);
    // The label and the frame about it both report every movement of the pointer over them; the
    // label keeps its own movements, so those never reach the frame.
    for (QWidget *hover : std::initializer_list<QWidget *> {lblAboutWebsite, fraAboutCorvane}) {
        hover->setMouseTracking(true);
        hover->installEventFilter(this);
    }

    setDefaultButton(cmdAboutOk, {txtAboutReadMe, txtAboutFreeware, txtAboutDisclaimer});
    connect(cmdAboutOk, &QPushButton::clicked, this, &QDialog::accept);

    // All three files are read before any box is filled.
    const QString freeware = readInfoText(QStringLiteral("Freeware.txt"));
    const QString disclaimer = readInfoText(QStringLiteral("Disclaimer.txt"));
    const QString readMe = readInfoText(QStringLiteral("ReadMe.txt"));
    txtAboutFreeware->setPlainText(freeware);
    txtAboutDisclaimer->setPlainText(disclaimer);
    txtAboutReadMe->setPlainText(readMe);

    cmdAboutOk->setFocus();
}

void FrmAbout::setLinkUnderlined(bool underlined)
{
    QFont font = lblAboutWebsite->font();
    font.setUnderline(underlined);
    lblAboutWebsite->setFont(font);
}

void FrmAbout::lblAboutWebsiteClick()
{
    const QString address = QString::fromLatin1(AboutHomePage);
    if (!m_urls.open(this, QUrl(address))) {
        // Without a word the click would look broken; with the address the user can still go there.
        m_messages.inform(this,
            QStringLiteral("Web Link"),
            QStringLiteral("No web browser could be started to show the home page.\n\nIts address is\n") + address);
    }
}

bool FrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblAboutWebsite) {
        switch (event->type()) {
        case QEvent::MouseMove:
            setLinkUnderlined(true);
            return true;
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && lblAboutWebsite->rect().contains(mouse->position().toPoint()))
                lblAboutWebsiteClick();
            return true;
        }
        default:
            break;
        }
    } else if (watched == fraAboutCorvane && event->type() == QEvent::MouseMove) {
        setLinkUnderlined(false);
    }
    return InfoDialog::eventFilter(watched, event);
}

} // namespace lumbrix

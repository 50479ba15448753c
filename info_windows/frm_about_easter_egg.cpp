/*
 * Builds the hidden dedication window. The constructor creates each control under a name that also
 * appears in Layout, then hands the window and Layout to applyLayout. The three text labels get
 * the bold interface font, and the single button accepts the dialog.
 */
#include "info_windows/frm_about_easter_egg.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace lumbrix {

namespace {

// These are twips, turned into a fixed pixel size by the InfoDialog constructor. The frame at 120,
// 0, 5775 wide and 2655 high leaves 120 twips on the left, 135 on the right and 120 below.
constexpr int ClientWidth = 6030, ClientHeight = 2775;
constexpr char DedicationPicturePath[] = ":/resources/info/dedication.gif";

constexpr ControlLayout Layout[] = {
    {"fraEasterEgg", nullptr, {120, 0, 5775, 2655}, -1},
    {"Image1", "fraEasterEgg", {240, 360, 1695, 1935}, -1},
    {"lblEasterEgg1",
        "fraEasterEgg",
        {1920, 360, 3255, 735},
        -1,
        "Dedicated to the woman who made me live again, the best thing ever happened in my life."},
    {"lblEasterEgg2", "fraEasterEgg", {1920, 1200, 3375, 495}, -1, "Will always love you, trying to be good to you..."},
    {"lblEasterEgg3", "fraEasterEgg", {1920, 2040, 1455, 255}, -1, "The Corvane"},
    {"cmdCloseEasterEgg", "fraEasterEgg", {4455, 2040, 1095, 375}, 0, "Close"},
};

} // namespace

FrmAboutEasterEgg::FrmAboutEasterEgg(QWidget *parent)
    // Title bar without any button: "Close" is the way out.
    : InfoDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint,
        ClientWidth,
        ClientHeight)
    , fraEasterEgg(makeControl<QGroupBox>(this, "fraEasterEgg"))
    , Image1(makePicture(this, "Image1", DedicationPicturePath))
    , lblEasterEgg1(makeLabel(this, "lblEasterEgg1", true))
    , lblEasterEgg2(makeLabel(this, "lblEasterEgg2", true))
    , lblEasterEgg3(makeLabel(this, "lblEasterEgg3", true))
    , cmdCloseEasterEgg(makeControl<QPushButton>(this, "cmdCloseEasterEgg"))
{
    setObjectName(QStringLiteral("frmAboutEasterEgg"));
    setWindowTitle(QStringLiteral("Easter Egg... for Orsine"));

    applyLayout(this, Layout);

    Image1->setScaledContents(true); // stretched to its box, proportions and all
    const QFont bold = boldInterfaceFont();
    for (QLabel *label : {lblEasterEgg1, lblEasterEgg2, lblEasterEgg3})
        label->setFont(bold);

    connect(cmdCloseEasterEgg, &QPushButton::clicked, this, &QDialog::accept);
    cmdCloseEasterEgg->setFocus();
    // This comes last so that the fixed size is already known. centreOnScreen subtracts half of
    // width() and height() from the centre of the parent's screen, or else the window's own
    // screen, or else the primary screen.
    centreOnScreen();
}

} // namespace lumbrix

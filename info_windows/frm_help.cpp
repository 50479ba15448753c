#include "info_windows/frm_help.h"

#include "info_windows/read_text_file.h"

#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace lumbrix {

namespace {

// Client area 8535 x 7995 twips; outer corner at 3435, 1380 twips on the screen.
constexpr int ClientWidth = 8535, ClientHeight = 7995;
constexpr int ScreenLeft = 3435, ScreenTop = 1380;

constexpr ControlLayout Layout[] = {
    {"txtHelp", nullptr, {75, 90, 8340, 7230}, 0},
    {"cmdHelpDone", nullptr, {7035, 7455, 1365, 420}, 1, "Done"},
    {"imgAbout", nullptr, {105, 7425, 495, 495}, -1},
};

} // namespace

FrmHelp::FrmHelp(QWidget *owner)
    // A top-level window of its own, owned by no other window, so that desktops give it a task
    // bar button; title bar with a close box only. `owner` only chooses the screen.
    : InfoDialog(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint,
        ClientWidth,
        ClientHeight)
    , txtHelp(makeControl<QPlainTextEdit>(this, "txtHelp"))
    , cmdHelpDone(makeControl<QPushButton>(this, "cmdHelpDone"))
    , imgAbout(makePicture(this, "imgAbout", InfoPicturePath))
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Lumbrix - Help"));
    setWindowIcon(QIcon(QString::fromLatin1(InfoIconPath)));
    if (owner)
        setScreen(owner->screen());
    placeOnScreen(ScreenLeft, ScreenTop);

    applyLayout(this, Layout);

    setUpTextBox(txtHelp, QColor(192, 192, 192), boldInterfaceFont());
    setDefaultButton(cmdHelpDone, {txtHelp});
    connect(cmdHelpDone, &QPushButton::clicked, this, &QDialog::accept);

    txtHelp->setPlainText(readInfoText(QStringLiteral("Help.txt")));
    txtHelp->setFocus();
}

} // namespace lumbrix

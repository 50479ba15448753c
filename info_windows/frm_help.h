#pragma once

#include "info_windows/info_dialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lumbrix {

/// The Help window: "Help.txt", read afresh at each opening, in one large editable box, and a
/// "Done" button that closes it. Enter closes it from anywhere; Esc does not. Unlike the other
/// secondary windows it has no parent window, so it gets its own task bar button.
class FrmHelp : public InfoDialog
{
    Q_OBJECT

public:
    /// `owner` (the main window) chooses the screen only.
    explicit FrmHelp(QWidget *owner = nullptr);

private:
    QPlainTextEdit *txtHelp;
    QPushButton *cmdHelpDone;
    QLabel *imgAbout;
};

} // namespace lumbrix

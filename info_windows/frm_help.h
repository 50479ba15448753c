#pragma once

#include "info_windows/info_dialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lumbrix {

/// The Help window: "Help.txt", read afresh at each opening, in one large editable box, and a
/// "Done" button that closes it. Enter closes it from anywhere; Esc does not.
class FrmHelp : public InfoDialog
{
    Q_OBJECT

public:
    explicit FrmHelp(QWidget *parent = nullptr);

private:
    QPlainTextEdit *txtHelp;
    QPushButton *cmdHelpDone;
    QLabel *imgAbout;
};

} // namespace lumbrix

#pragma once

#include "info_windows/info_dialog.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace lumbrix {

/// The hidden dedication window: a picture, three lines of dedication and "Close", the one way out
/// it offers (no close box, Esc does nothing). It keeps no state; whoever opens it resets the
/// click count once it has closed.
class FrmAboutEasterEgg : public InfoDialog
{
    Q_OBJECT

public:
    explicit FrmAboutEasterEgg(QWidget *parent = nullptr);

private:
    QGroupBox *fraEasterEgg;
    QLabel *Image1;
    QLabel *lblEasterEgg1;
    QLabel *lblEasterEgg2;
    QLabel *lblEasterEgg3;
    QPushButton *cmdCloseEasterEgg;
};

} // namespace lumbrix

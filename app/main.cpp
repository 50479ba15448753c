#include "app/look.h"
#include "core/app_state.h"
#include "core/message_box.h"
#include "core/secondary_window.h"
#include "core/services.h"
#include "main_window/frm_main.h"
#include "platform/clock.h"
#include "platform/picture_loader.h"
#include "platform/random_source.h"
#include "platform/url_opener.h"
#include "platform/volumes.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Lets Wayland desktops match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(LUMBRIX_APP_ID));
    lumbrix::applyClassicLook(app);

    lumbrix::AppState state;
    lumbrix::SystemVolumes volumes;
    lumbrix::SystemMessageBoxes messages;
    lumbrix::DesktopUrlOpener urls;
    lumbrix::ModalWindowOpener windows;
    lumbrix::SystemClock clock;
    lumbrix::SeededRandom random;
    lumbrix::Services services {volumes, messages, urls, windows, clock, random};

    lumbrix::PictureLoader pictures(clock);
    lumbrix::FrmMain frmMain(state, services, pictures);
    QObject::connect(&frmMain, &lumbrix::FrmMain::exitRequested, &app, &QCoreApplication::quit);
    frmMain.load();
    return app.exec();
}

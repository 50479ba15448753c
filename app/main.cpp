#include "app/app_state.h"
#include "app/look.h"
#include "app/services.h"
#include "main_window/frm_main.h"
#include "platform/message_box.h"
#include "platform/url_opener.h"
#include "platform/volumes.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    lumbrix::applyClassicLook(app);

    lumbrix::AppState state;
    lumbrix::SystemVolumes volumes;
    lumbrix::SystemMessageBoxes messages;
    lumbrix::DesktopUrlOpener urls;
    lumbrix::Services services {volumes, messages, urls};

    lumbrix::FrmMain frmMain(state, services);
    QObject::connect(&frmMain, &lumbrix::FrmMain::exitRequested, &app, &QCoreApplication::quit);
    frmMain.load();
    return app.exec();
}

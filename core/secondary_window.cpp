#include "core/secondary_window.h"

#include <QDialog>

namespace lumbrix {

int ModalWindowOpener::runModal(QDialog &window)
{
    window.setWindowModality(Qt::ApplicationModal);
    return window.exec();
}

} // namespace lumbrix

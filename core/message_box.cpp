#include "core/message_box.h"

#include <QMessageBox>

namespace lumbrix {

void SystemMessageBoxes::inform(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // What a box says (an address, a folder) can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

} // namespace lumbrix

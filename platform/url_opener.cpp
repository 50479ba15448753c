#include "platform/url_opener.h"

#include <QDesktopServices>

namespace lumbrix {

void DesktopUrlOpener::open(QWidget *, const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

} // namespace lumbrix

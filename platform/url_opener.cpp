#include "platform/url_opener.h"

#include <QDesktopServices>

namespace lumbrix {

bool DesktopUrlOpener::open(QWidget *, const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace lumbrix

#include "platform/result.h"

#include <QtGlobal>

namespace lumbrix::detail {

void valueOfFailure(const QString &reason)
{
    qFatal("The value of a failed result was read (the failure: %s)", qPrintable(reason));
}

} // namespace lumbrix::detail

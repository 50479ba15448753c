#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace lumbrix::test {

/// The child of `window` named `name`; a name the window does not have stops the test program.
template<typename W> W *control(const QObject *window, const char *name)
{
    auto *w = window->findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace lumbrix::test

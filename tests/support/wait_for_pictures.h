#pragma once

#include "platform/picture_loader.h"

#include <QSignalSpy>

namespace lumbrix::test {

/// Lets the event loop run until `pictures` has handed over every picture asked for and has
/// done all its work ahead; false if that takes longer than `timeoutMs`.
[[nodiscard]] inline bool waitForPictures(PictureLoader &pictures, int timeoutMs = 120'000)
{
    if (pictures.isIdle())
        return true;
    QSignalSpy idle(&pictures, &PictureLoader::idle);
    return idle.wait(timeoutMs);
}

} // namespace lumbrix::test

#pragma once

#include "platform/picture/decoding.h"

#include <QIODevice>
#include <QImage>

namespace lumbrix {

/// A PNG's size from its IHDR chunk.
Result<PictureInfo> readPngInfo(QIODevice &device);

/// Decodes the first frame of the picture `device` holds with Qt's reader for `format`,
/// after checking that `size` stays within what that reader will allocate.
Result<QImage> decodeWithQt(QIODevice &device, const QByteArray &format, QSize size);

} // namespace lumbrix

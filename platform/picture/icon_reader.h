#pragma once

#include "platform/picture/decoding.h"

#include <QIODevice>
#include <QImage>

namespace lumbrix {

/// One image of an icon or cursor file, as its own header describes it.
struct IconEntry {
    qint64 offset = 0;
    qint64 end = 0;
    QSize size;
    int bitCount = 0;
    bool png = false;
};

/// Reads an ICO or CUR file's directory and the header of each image in it, and picks the
/// one to show: the largest, and among equally large ones the deepest colour. Images whose
/// headers are unreadable are passed over. Decodes no pixels.
Result<IconEntry> chooseIconEntry(QIODevice &device);

/// Decodes `entry` at full size with its transparency: the alpha channel of a 32-bit image
/// that fills it, the transparency mask otherwise.
Result<QImage> decodeIconEntry(QIODevice &device, const IconEntry &entry);

} // namespace lumbrix

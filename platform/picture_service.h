#pragma once

#include "platform/result.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>
#include <stop_token>

namespace lumbrix {

/// Pixels at the screen's logical 96 dpi to HiMetric (1/100 mm), rounded to the nearest unit;
/// beyond what an int holds it gives the largest int.
int pixelsToHiMetric(int pixels);

/// One picture file, opened and measured once, then drawn from what was read: the header is
/// not read again and a drawing is parsed only once. BMP, JPEG, GIF, ICO and CUR pictures and
/// WMF and EMF drawings are shown, whatever the file's name says; the reason for anything
/// else, or for a file that is missing, damaged or too large to show safely, is worded for the
/// user. One thread at a time may use it; different files may be used on different threads.
class PictureFile
{
public:
    PictureFile();
    ~PictureFile();
    Q_DISABLE_COPY_MOVE(PictureFile)

    /// Opens `path` afresh and reads what it says about itself. Only regular files are opened,
    /// so a pipe or a device that happens to carry a picture's name cannot block.
    Status open(const QString &path);

    /// The natural size in HiMetric, from the header alone (an icon's: of the image it shows).
    /// Photos report their upright size (EXIF orientation applied). Only after a successful
    /// open().
    QSize naturalSize() const;

    /// Decodes the picture for drawing at `drawSize` device pixels and returns the part of it
    /// that falls inside `visible` (device pixels, (0, 0) being the drawn picture's top-left
    /// corner): exactly `visible` clipped to the drawn picture, upright, a null image when
    /// none of it is visible. Decoding happens once, at about the drawn size and only where it
    /// shows, so a huge photo never exists in memory at full size. A truncated file shows what
    /// it holds and the rest in mid grey. Only after a successful open().
    /// Once `stop` is asked to, decoding stops within a few milliseconds wherever it is, and
    /// what it gives is to be thrown away: the picture is no longer wanted.
    Result<QImage> render(QSize drawSize, QRect visible, std::stop_token stop = {});
    /// After render(): for an animation (a GIF of more than one frame), how long the frame
    /// drawn stays before the next, in milliseconds; 0 for a picture that does not change.
    int frameMs() const;

    /// What open() read and the codec keeps; known only to the service.
    struct Opened;

private:
    std::unique_ptr<Opened> m_opened;
};

/// The natural size of the picture at `path` in HiMetric (PictureFile::naturalSize), or why
/// it cannot be shown.
Result<QSize> measurePicture(const QString &path);

/// The picture at `path`, opened afresh, rendered as PictureFile::render does.
Result<QImage> renderPicture(const QString &path, QSize drawSize, QRect visible);

} // namespace lumbrix

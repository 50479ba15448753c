#include "platform/picture_service.h"

#include "platform/metafile/metafile.h"
#include "platform/metafile/metafile_player.h"
#include "platform/picture/bmp_reader.h"
#include "platform/picture/color_profile.h"
#include "platform/picture/icon_reader.h"
#include "platform/picture/jpeg_decoder.h"
#include "platform/picture/orientation.h"
#include "platform/picture/qt_reader.h"
#include "platform/picture/resampler.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>

namespace lumbrix {

namespace {

enum class Format { Unknown, Bmp, Jpeg, Gif, Png, Icon, Wmf, Emf };

/// Tells the format from the first bytes, whatever the file's name says.
Format sniff(const QByteArray &head)
{
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    const qsizetype n = head.size();
    if (n >= 2 && p[0] == 'B' && p[1] == 'M')
        return Format::Bmp;
    if (n >= 3 && p[0] == 0xff && p[1] == 0xd8 && p[2] == 0xff)
        return Format::Jpeg;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return Format::Gif;
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return Format::Png;
    if (n >= 6 && le16(p) == 0 && (le16(p + 2) == 1 || le16(p + 2) == 2) && le16(p + 4) > 0)
        return Format::Icon; // icons and cursors share one layout
    if (metafile::looksLikeWmf(head))
        return Format::Wmf;
    if (metafile::looksLikeEmf(head))
        return Format::Emf;
    return Format::Unknown;
}

/// A picture file, opened and identified, with what its header says.
struct OpenPicture {
    QFile file;
    Format format = Format::Unknown;
    PictureInfo info;
    IconEntry icon;
    BmpLayout bmp;
    std::optional<metafile::Metafile> metafile;
};

/// Reads and splits a WMF or EMF; its size is the one it records, not a number of pixels.
Status openMetafile(OpenPicture &picture)
{
    if (picture.file.size() > metafile::maxMetafileBytes)
        return Status::failure(reason::tooMuchMemory(picture.file.size()));
    if (!picture.file.seek(0))
        return Status::failure(reason::cannotRead());
    auto parsed = metafile::parseMetafile(picture.file.readAll());
    if (!parsed)
        return parsed.status();
    const auto size = checkHiMetricSize(parsed->hiMetric.width(), parsed->hiMetric.height());
    if (!size)
        return size;
    picture.info.hiMetric = parsed->hiMetric;
    picture.metafile = std::move(parsed.value());
    return Status::success();
}

/// Opens `path` afresh and reads its header. Only regular files are opened, so a pipe or a
/// device that happens to carry a picture's name cannot block the program.
Status openPicture(const QString &path, OpenPicture &picture)
{
    const QFileInfo fileInfo(path);
    if (!fileInfo.exists())
        return Status::failure(reason::fileMissing());
    if (!fileInfo.isFile())
        return Status::failure(reason::cannotRead());
    picture.file.setFileName(path);
    if (!picture.file.open(QIODevice::ReadOnly))
        return Status::failure(reason::cannotRead());
    const QByteArray head = picture.file.read(64);
    if (head.isEmpty())
        return Status::failure(picture.file.size() == 0 ? reason::emptyFile() : reason::cannotRead());
    picture.format = sniff(head);

    Result<PictureInfo> info = Result<PictureInfo>::failure(reason::unknownFormat());
    switch (picture.format) {
    case Format::Unknown:
        return Status::failure(reason::unknownFormat());
    case Format::Wmf:
    case Format::Emf:
        return openMetafile(picture);
    case Format::Bmp: {
        auto layout = readBmpHeader(picture.file);
        if (!layout)
            return Status::failure(layout.error());
        picture.bmp = *layout;
        PictureInfo bmpInfo;
        bmpInfo.storedSize = layout->size;
        bmpInfo.fixedBytes = qint64(layout->size.width()) * 4 * 2;
        info = bmpInfo;
        break;
    }
    case Format::Jpeg:
        info = readJpegInfo(picture.file);
        break;
    case Format::Gif:
        info = readGifInfo(picture.file);
        break;
    case Format::Png:
        info = readPngInfo(picture.file);
        break;
    case Format::Icon: {
        const auto entry = chooseIconEntry(picture.file);
        if (!entry)
            return Status::failure(entry.error());
        picture.icon = *entry;
        PictureInfo iconInfo;
        iconInfo.storedSize = entry->size;
        iconInfo.fixedBytes = qint64(entry->size.width()) * entry->size.height() * 4 * 2 + (entry->end - entry->offset);
        info = iconInfo;
        break;
    }
    }
    if (!info)
        return Status::failure(info.error());
    const auto size = checkPictureSize(info->storedSize);
    if (!size)
        return Status::failure(size.error());
    if (info->fixedBytes > maxDisplayBytes)
        return Status::failure(reason::tooMuchMemory(info->fixedBytes));
    if (info->decodeWork > maxDecodeWork)
        return Status::failure(reason::tooMuchWork());
    picture.info = *info;
    return Status::success();
}

/// Decodes the part `visible` of the picture drawn at `drawSize`, both in its stored
/// orientation, and returns it upright.
Result<QImage> renderStored(OpenPicture &picture, QSize drawSize, QRect visible)
{
    QIODevice &file = picture.file;
    const PictureInfo &info = picture.info;
    switch (picture.format) {
    case Format::Jpeg:
        return renderJpeg(file, info, drawSize, visible);
    case Format::Bmp: {
        BmpLayout &layout = picture.bmp;
        if (layout.alpha)
            layout.alpha = anyAlphaSet(file, layout);
        Resampler resampler(info.storedSize, drawSize, visible, layout.alpha);
        const qint64 needed = saturatingSum(info.fixedBytes, resampler.memoryNeeded());
        if (needed > maxDisplayBytes)
            return Result<QImage>::failure(reason::tooMuchMemory(needed));
        const auto decoded = decodeBmpPixels(file, layout, resampler);
        if (!decoded)
            return Result<QImage>::failure(decoded.error());
        QImage image = resampler.takeResult();
        if (image.isNull())
            return Result<QImage>::failure(reason::outOfMemory());
        ColorTransform::fromProfile(readBmpProfile(file, layout), ProfilePixels::Rgb).convert(image);
        return image;
    }
    case Format::Icon: {
        const auto image = decodeIconEntry(file, picture.icon);
        if (!image)
            return image;
        return resampleImage(*image, drawSize, visible, info.fixedBytes);
    }
    case Format::Wmf:
    case Format::Emf:
        return metafile::renderMetafile(*picture.metafile, drawSize, visible);
    case Format::Gif:
    case Format::Png: {
        const auto image = decodeWithQt(file, picture.format == Format::Gif ? "gif" : "png", info.storedSize);
        if (!image)
            return image;
        auto shown = resampleImage(*image, drawSize, visible, info.fixedBytes);
        if (shown)
            imageColorTransform(*image).convert(shown.value());
        return shown;
    }
    default:
        return Result<QImage>::failure(reason::unknownFormat());
    }
}

} // namespace

int pixelsToHiMetric(int pixels)
{
    // Saturates rather than wrapping round; the service refuses sides that would get there.
    const double hiMetric = std::round(pixels * 2540.0 / 96.0);
    return static_cast<int>(std::clamp(hiMetric, double(INT_MIN), double(INT_MAX)));
}

Result<QSize> measurePicture(const QString &path)
{
    OpenPicture picture;
    const auto opened = openPicture(path, picture);
    if (!opened)
        return Result<QSize>::failure(opened.error());
    if (picture.info.hiMetric)
        return *picture.info.hiMetric;
    const QSize upright = uprightSize(picture.info.storedSize, picture.info.orientation);
    return QSize(pixelsToHiMetric(upright.width()), pixelsToHiMetric(upright.height()));
}

Result<QImage> renderPicture(const QString &path, QSize drawSize, QRect visible)
{
    OpenPicture picture;
    const auto opened = openPicture(path, picture);
    if (!opened)
        return Result<QImage>::failure(opened.error());
    const QRect part = visible & QRect(QPoint(0, 0), drawSize);
    if (part.isEmpty())
        return QImage();
    const int orientation = picture.info.orientation;
    return renderStored(picture, storedSize(drawSize, orientation), storedRect(part, drawSize, orientation));
}

} // namespace lumbrix

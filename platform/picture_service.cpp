#include "platform/picture_service.h"

#include "platform/metafile/metafile.h"
#include "platform/metafile/metafile_player.h"
#include "platform/picture/bmp_reader.h"
#include "platform/picture/color_profile.h"
#include "platform/picture/gif_decoder.h"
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
#include <iterator>

namespace lumbrix {

namespace {
struct Codec;
} // namespace

/// A picture file, opened and identified, with what its header says and what its codec keeps
/// for drawing.
struct PictureFile::Opened {
    QFile file;
    const Codec *codec = nullptr;
    PictureInfo info;
    // What one codec or another keeps between measuring and drawing.
    IconEntry icon;
    BmpLayout bmp;
    std::optional<metafile::Metafile> metafile;
    int frameMs = 0; ///< how long the frame drawn stays before the next; 0 for a picture that does not change
};

namespace {

using Opened = PictureFile::Opened;

/// One format the service shows. Adding a format is one entry of `codecs` below.
struct Codec {
    /// Whether the file's first bytes (up to 64) are this format's.
    bool (*sniff)(const QByteArray &head);
    /// Reads the header into `info` (and what the codec keeps), or says why the file cannot be
    /// shown. A raster picture gives its stored size and costs, which are checked against the
    /// service's limits afterwards; a drawing gives the physical size it records.
    Status (*measure)(Opened &picture);
    /// Decodes the part `visible` of the picture drawn at `drawSize`, both in its stored
    /// orientation, until `stop` is asked to.
    Result<QImage> (*render)(Opened &picture, QSize drawSize, QRect visible, const std::stop_token &stop);
};

Status fromInfo(Opened &picture, Result<PictureInfo> info)
{
    if (!info)
        return info.status();
    picture.info = *info;
    return Status::success();
}

// ---- BMP ----

bool sniffBmp(const QByteArray &head)
{
    return head.startsWith("BM");
}

Status measureBmp(Opened &picture)
{
    auto layout = readBmpHeader(picture.file);
    if (!layout)
        return Status::failure(layout.error());
    picture.bmp = *layout;
    picture.info.storedSize = layout->size;
    picture.info.fixedBytes = qint64(layout->size.width()) * 4 * 2;
    return Status::success();
}

Result<QImage> renderBmp(Opened &picture, QSize drawSize, QRect visible, const std::stop_token &stop)
{
    BmpLayout &layout = picture.bmp;
    if (layout.alpha)
        layout.alpha = anyAlphaSet(picture.file, layout);
    Resampler resampler(picture.info.storedSize, drawSize, visible, layout.alpha);
    resampler.setStopToken(stop);
    const qint64 needed = saturatingSum(picture.info.fixedBytes, resampler.memoryNeeded());
    if (needed > maxDisplayBytes)
        return Result<QImage>::failure(reason::tooMuchMemory(needed));
    const auto decoded = decodeBmpPixels(picture.file, layout, resampler);
    if (!decoded)
        return Result<QImage>::failure(decoded.error());
    QImage image = resampler.takeResult();
    if (image.isNull())
        return Result<QImage>::failure(reason::outOfMemory());
    ColorTransform::fromProfile(readBmpProfile(picture.file, layout), ProfilePixels::Rgb).convert(image);
    return image;
}

// ---- JPEG ----

bool sniffJpeg(const QByteArray &head)
{
    return head.startsWith("\xff\xd8\xff");
}

Status measureJpeg(Opened &picture)
{
    return fromInfo(picture, readJpegInfo(picture.file));
}

Result<QImage> renderJpegPicture(Opened &picture, QSize drawSize, QRect visible, const std::stop_token &stop)
{
    return renderJpeg(picture.file, picture.info, drawSize, visible, minFinalReduction, JpegScaling::Beside, stop);
}

// ---- GIF, through giflib a line at a time ----

bool sniffGif(const QByteArray &head)
{
    return head.startsWith("GIF87a") || head.startsWith("GIF89a");
}

Status measureGif(Opened &picture)
{
    return fromInfo(picture, readGifInfo(picture.file));
}

Result<QImage> renderGifPicture(Opened &picture, QSize drawSize, QRect visible, const std::stop_token &stop)
{
    return renderGif(picture.file, picture.info, drawSize, visible, &picture.frameMs, stop);
}

// ---- PNG (named as one of the listed formats), through Qt's reader ----

bool sniffPng(const QByteArray &head)
{
    return head.startsWith("\x89PNG\r\n\x1a\n");
}

Status measurePng(Opened &picture)
{
    return fromInfo(picture, readPngInfo(picture.file));
}

Result<QImage> renderPng(Opened &picture, QSize drawSize, QRect visible, const std::stop_token &stop)
{
    const auto image = decodeWithQt(picture.file, "png", picture.info.storedSize);
    if (!image)
        return image;
    auto shown = resampleImage(*image, drawSize, visible, picture.info.fixedBytes, stop);
    if (shown)
        imageColorTransform(*image).convert(shown.value());
    return shown;
}

// ---- icons and cursors, which share one layout ----

bool sniffIcon(const QByteArray &head)
{
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    return head.size() >= 6 && le16(p) == 0 && (le16(p + 2) == 1 || le16(p + 2) == 2) && le16(p + 4) > 0;
}

Status measureIcon(Opened &picture)
{
    const auto entry = chooseIconEntry(picture.file);
    if (!entry)
        return Status::failure(entry.error());
    picture.icon = *entry;
    picture.info.storedSize = entry->size;
    picture.info.fixedBytes = qint64(entry->size.width()) * entry->size.height() * 4 * 2 + (entry->end - entry->offset);
    return Status::success();
}

Result<QImage> renderIcon(Opened &picture, QSize drawSize, QRect visible, const std::stop_token &stop)
{
    const auto image = decodeIconEntry(picture.file, picture.icon);
    if (!image)
        return image;
    return resampleImage(*image, drawSize, visible, picture.info.fixedBytes, stop);
}

// ---- WMF and EMF drawings ----

/// Reads and splits the drawing once; its size is the one it records, not a number of pixels.
Status measureMetafile(Opened &picture)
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

Result<QImage> renderMetafilePicture(Opened &picture, QSize drawSize, QRect visible, const std::stop_token &stop)
{
    metafile::PlaybackBudget budget;
    budget.setStopToken(stop);
    return metafile::renderMetafile(*picture.metafile, drawSize, visible, budget);
}

/// The formats, in the order their first bytes are tried.
const Codec codecs[] = {
    {sniffBmp, measureBmp, renderBmp},
    {sniffJpeg, measureJpeg, renderJpegPicture},
    {sniffGif, measureGif, renderGifPicture},
    {sniffPng, measurePng, renderPng},
    {sniffIcon, measureIcon, renderIcon},
    {metafile::looksLikeWmf, measureMetafile, renderMetafilePicture},
    {metafile::looksLikeEmf, measureMetafile, renderMetafilePicture},
};

/// The codec of the file that starts with `head`, whatever the file's name says.
const Codec *sniff(const QByteArray &head)
{
    const auto found = std::find_if(std::begin(codecs), std::end(codecs), [&](const Codec &codec) {
        return codec.sniff(head);
    });
    return found == std::end(codecs) ? nullptr : found;
}

/// Refuses a raster picture that no decoder should attempt, before anything is decoded.
Status checkLimits(const PictureInfo &info)
{
    const auto size = checkPictureSize(info.storedSize);
    if (!size)
        return size;
    if (info.fixedBytes > maxDisplayBytes)
        return Status::failure(reason::tooMuchMemory(info.fixedBytes));
    if (info.decodeWork > maxDecodeWork)
        return Status::failure(reason::tooMuchWork());
    return Status::success();
}

} // namespace

int pixelsToHiMetric(int pixels)
{
    // Saturates rather than wrapping round; the service refuses sides that would get there.
    const double hiMetric = std::round(pixels * 2540.0 / 96.0);
    return static_cast<int>(std::clamp(hiMetric, double(INT_MIN), double(INT_MAX)));
}

PictureFile::PictureFile() = default;
PictureFile::~PictureFile() = default;

Status PictureFile::open(const QString &path)
{
    m_opened.reset();
    auto picture = std::make_unique<Opened>();
    const QFileInfo fileInfo(path);
    if (!fileInfo.exists())
        return Status::failure(reason::fileMissing());
    if (!fileInfo.isFile())
        return Status::failure(reason::cannotRead());
    picture->file.setFileName(path);
    if (!picture->file.open(QIODevice::ReadOnly))
        return Status::failure(reason::cannotRead());
    const QByteArray head = picture->file.read(64);
    if (head.isEmpty())
        return Status::failure(picture->file.size() == 0 ? reason::emptyFile() : reason::cannotRead());
    picture->codec = sniff(head);
    if (!picture->codec)
        return Status::failure(reason::unknownFormat());
    const auto measured = picture->codec->measure(*picture);
    if (!measured)
        return measured;
    if (!picture->info.hiMetric) {
        const auto limits = checkLimits(picture->info);
        if (!limits)
            return limits;
    }
    m_opened = std::move(picture);
    return Status::success();
}

QSize PictureFile::naturalSize() const
{
    Q_ASSERT(m_opened);
    const PictureInfo &info = m_opened->info;
    if (info.hiMetric)
        return *info.hiMetric;
    const QSize upright = uprightSize(info.storedSize, info.orientation);
    return QSize(pixelsToHiMetric(upright.width()), pixelsToHiMetric(upright.height()));
}

Result<QImage> PictureFile::render(QSize drawSize, QRect visible, std::stop_token stop)
{
    Q_ASSERT(m_opened);
    m_opened->frameMs = 0;
    const QRect part = visible & QRect(QPoint(0, 0), drawSize);
    if (part.isEmpty())
        return QImage();
    const int orientation = m_opened->info.orientation;
    return m_opened->codec->render(
        *m_opened, storedSize(drawSize, orientation), storedRect(part, drawSize, orientation), stop);
}

int PictureFile::frameMs() const
{
    Q_ASSERT(m_opened);
    return m_opened->frameMs;
}

Result<QSize> measurePicture(const QString &path)
{
    PictureFile picture;
    const auto opened = picture.open(path);
    if (!opened)
        return Result<QSize>::failure(opened.error());
    return picture.naturalSize();
}

Result<QImage> renderPicture(const QString &path, QSize drawSize, QRect visible)
{
    PictureFile picture;
    const auto opened = picture.open(path);
    if (!opened)
        return Result<QImage>::failure(opened.error());
    return picture.render(drawSize, visible);
}

} // namespace lumbrix

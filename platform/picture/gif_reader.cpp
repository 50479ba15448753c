#include "platform/picture/gif_reader.h"

#include "platform/picture/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gif_lib.h>

namespace lumbrix {

namespace {

constexpr int maxCodeBits = 12; // LZW codes of a GIF take at most 12 bits
constexpr QRgb opaqueBlack = 0xff000000;

} // namespace

void GifReader::CodeWatch::start(int codeSize)
{
    *this = CodeWatch();
    active = true;
    minBits = codeSize;
    clear = 1 << codeSize;
    end = clear + 1;
    running = end + 1;
    bits = codeSize + 1;
    maxCode = 1 << bits;
}

void GifReader::CodeWatch::feed(const uchar *bytes, int count)
{
    for (int i = 0; i < count && !terminated; ++i) {
        const uchar b = bytes[i];
        if (blockLeft == 0) {
            terminated = b == 0;
            blockLeft = b;
            continue;
        }
        --blockLeft;
        if (codesEnded)
            continue;
        bitBuffer |= quint32(b) << bitCount;
        bitCount += 8;
        while (bitCount >= bits) {
            const int code = int(bitBuffer & ((1u << bits) - 1));
            bitBuffer >>= bits;
            bitCount -= bits;
            // The code size grows as giflib's does: after each code, once the codes in use
            // outgrow it.
            if (running < (1 << maxCodeBits) + 1 && ++running > maxCode && bits < maxCodeBits) {
                maxCode <<= 1;
                ++bits;
            }
            if (code == clear) {
                ++clears;
                running = end + 1;
                bits = minBits + 1;
                maxCode = 1 << bits;
            } else if (code == end) {
                codesEnded = true;
                break;
            }
        }
    }
}

GifReader::GifReader(QIODevice &device)
    : m_device(device)
{ }

GifReader::~GifReader()
{
    if (m_gif)
        DGifCloseFile(m_gif, nullptr);
}

int GifReader::readInput(GifFileType *gif, unsigned char *out, int size)
{
    auto &self = *static_cast<GifReader *>(gif->UserData);
    if (self.m_overBudget || self.m_stopped || size <= 0)
        return 0;
    const qint64 got = std::max<qint64>(0, self.m_device.read(reinterpret_cast<char *>(out), size));
    if (got < size)
        self.m_ended = true;
    self.m_position += got;
    if (got > 0)
        self.m_lastByte = out[got - 1];
    if (self.m_watch.active) {
        const qint64 clears = self.m_watch.clears;
        self.m_watch.feed(out, int(got));
        if (!self.addWork((self.m_watch.clears - clears) * gifClearCodeWork))
            return 0;
    }
    return int(got);
}

Status GifReader::open()
{
    if (!m_device.seek(0))
        return Status::failure(reason::cannotRead());
    int error = 0;
    m_gif = DGifOpen(this, &GifReader::readInput, &error);
    if (!m_gif) {
        if (error == D_GIF_ERR_NOT_GIF_FILE)
            return Status::failure(reason::unknownFormat());
        if (error == D_GIF_ERR_NOT_ENOUGH_MEM)
            return Status::failure(reason::outOfMemory());
        return Status::failure(m_ended ? reason::truncated() : reason::damaged());
    }
    m_recordsStart = m_position;
    return Status::success();
}

QSize GifReader::screenSize() const
{
    return m_gif ? QSize(m_gif->SWidth, m_gif->SHeight) : QSize();
}

void GifReader::startWork(qint64 budget)
{
    m_work = 0;
    m_budget = budget;
    m_overBudget = false;
}

bool GifReader::addWork(qint64 work)
{
    m_work = saturatingSum(m_work, work);
    if (m_work > m_budget)
        m_overBudget = true;
    if (m_stop.stop_requested())
        m_stopped = true;
    return !m_overBudget && !m_stopped;
}

QString GifReader::failure() const
{
    if (m_stopped)
        return reason::stopped();
    if (m_overBudget)
        return reason::tooMuchWork();
    return m_ended ? reason::truncated() : reason::damaged();
}

bool GifReader::stop()
{
    m_watch.active = false;
    m_inFrame = false;
    return false;
}

bool GifReader::nextFrame(GifFrame &frame)
{
    if (!m_gif || m_trailer || !skipPixels())
        return false;
    m_watch.active = false;
    m_inFrame = false;
    // A graphic control extension describes the image after it.
    int transparent = -1;
    int disposal = 0;
    int delay = 0;
    for (;;) {
        const qint64 offset = m_position;
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(m_gif, &type) == GIF_ERROR)
            return stop();
        if (type == TERMINATE_RECORD_TYPE) {
            m_trailer = true;
            return false;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            frame = GifFrame();
            frame.transparent = transparent;
            frame.disposal = disposal;
            frame.delayCs = delay;
            return beginFrame(frame, offset);
        }
        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(m_gif, &code, &block) == GIF_ERROR)
            return stop();
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
            transparent = (block[1] & 1) ? block[4] : -1;
            disposal = (block[1] >> 2) & 7;
            delay = block[2] | (block[3] << 8);
        }
        const bool looping = code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11
            && (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
        while (block) {
            if (DGifGetExtensionNext(m_gif, &block) == GIF_ERROR)
                return stop();
            if (looping && block && block[0] >= 3 && block[1] == 1)
                m_loopCount = block[2] | (block[3] << 8);
        }
    }
}

bool GifReader::beginFrame(GifFrame &frame, qint64 offset)
{
    if (DGifGetImageHeader(m_gif) == GIF_ERROR)
        return stop();
    const GifImageDesc &image = m_gif->Image;
    const ColorMapObject *map = image.ColorMap ? image.ColorMap : m_gif->SColorMap;
    if (!map) // nothing says what its pixels look like
        return stop();
    frame.rect = QRect(image.Left, image.Top, image.Width, image.Height);
    frame.interlaced = image.Interlace;
    frame.offset = offset;
    frame.palette.fill(opaqueBlack);
    const int colors = std::clamp(map->ColorCount, 0, 256);
    for (int i = 0; i < colors; ++i)
        frame.palette[size_t(i)] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    // The last byte the header read is the code size the pixel data starts with.
    m_watch.start(m_lastByte);
    m_inFrame = true;
    m_width = image.Width;
    m_interlaced = image.Interlace;
    m_lines = GifLines();
    m_lines.total = image.Width > 0 ? image.Height : 0;
    m_line.resize(size_t(std::max(1, image.Width)));
    return true;
}

bool GifReader::decodeLine(uchar *line, int width, bool last)
{
    if (!last || width < 2)
        return DGifGetLine(m_gif, line, width) == GIF_OK;
    // Once the last pixel is decoded giflib reads on to the end of the data, and a file cut
    // short there fails the whole line. Decoded apart, the last pixel is all that can be
    // lost, and it then takes its neighbour's colour.
    if (DGifGetLine(m_gif, line, width - 1) != GIF_OK)
        return false;
    line[width - 1] = line[width - 2];
    DGifGetLine(m_gif, line + width - 1, 1);
    return !m_overBudget && !m_stopped;
}

GifLines GifReader::readLines(int count, const std::function<void(int row, const uchar *indices)> &deliver)
{
    for (int i = 0; i < count && m_inFrame && !m_lines.failed && m_lines.count < m_lines.total; ++i) {
        const int line = m_lines.count;
        if (!addWork(m_width) || !decodeLine(m_line.data(), m_width, line == m_lines.total - 1)) {
            m_lines.failed = true;
            break;
        }
        ++m_lines.count;
        deliver(m_interlaced ? gifInterlacedRow(line, m_lines.total) : line, m_line.data());
    }
    return m_lines;
}

bool GifReader::skipPixels()
{
    if (!m_inFrame)
        return true;
    m_inFrame = false;
    // The watch knows whether giflib has read the empty sub-block that ends the data: after
    // the last line it reads on to it, after a fault it may or may not have.
    while (!m_watch.terminated) {
        GifByteType *block = nullptr;
        if (DGifGetCodeNext(m_gif, &block) == GIF_ERROR)
            return stop();
        if (!block)
            break;
    }
    m_watch.active = false;
    return true;
}

bool GifReader::rereadFrame(const GifFrame &frame)
{
    if (!m_gif || !m_device.seek(frame.offset))
        return stop();
    m_position = frame.offset;
    m_ended = false;
    m_trailer = false;
    m_watch.active = false;
    // Decoding it again is given the budget afresh: only a frame cut short comes back.
    m_work = 0;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(m_gif, &type) == GIF_ERROR || type != IMAGE_DESC_RECORD_TYPE)
        return stop();
    GifFrame again = frame;
    return beginFrame(again, frame.offset);
}

bool GifReader::rewind()
{
    if (!m_gif || !m_device.seek(m_recordsStart))
        return false;
    m_position = m_recordsStart;
    m_ended = false;
    m_trailer = false;
    m_inFrame = false;
    m_watch.active = false;
    return true;
}

int gifInterlacedRow(int line, int height)
{
    // Four passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
    static constexpr int starts[] = {0, 4, 2, 1};
    static constexpr int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int rows = height > starts[pass] ? (height - starts[pass] + steps[pass] - 1) / steps[pass] : 0;
        if (line < rows)
            return starts[pass] + line * steps[pass];
        line -= rows;
    }
    return height - 1;
}

Result<QSize> gifCanvasSize(GifReader &reader)
{
    const QSize screen = reader.screenSize();
    if (screen.width() > 0 && screen.height() > 0)
        return screen;
    GifFrame first;
    if (!reader.nextFrame(first))
        return Result<QSize>::failure(reader.reachedTrailer() ? reason::damaged() : reader.failure());
    const QSize extent(screen.width() > 0 ? screen.width() : first.rect.left() + first.rect.width(),
        screen.height() > 0 ? screen.height() : first.rect.top() + first.rect.height());
    if (!reader.rewind())
        return Result<QSize>::failure(reason::cannotRead());
    return extent;
}

namespace {

/// Where row `row` of an interlaced frame `height` rows high is stored: the inverse of
/// gifInterlacedRow().
int interlacedLine(int row, int height)
{
    const auto rows = [height](int start, int step) {
        return height > start ? (height - start + step - 1) / step : 0;
    };
    if (row % 8 == 0)
        return row / 8;
    if (row % 8 == 4)
        return rows(0, 8) + row / 8;
    if (row % 4 == 2)
        return rows(0, 8) + rows(4, 8) + row / 4;
    return rows(0, 8) + rows(4, 8) + rows(2, 4) + row / 2;
}

/// Which of a frame's rows have been delivered, and where the rest are to be filled.
class RowFill
{
public:
    explicit RowFill(int height)
        : m_done(size_t(std::max(0, height)), 0)
    { }
    void mark(int first, int end) { std::fill(m_done.begin() + first, m_done.begin() + end, uchar(1)); }
    /// Calls `fill(first, last)` for each run of rows from `top` to `bottom` not delivered.
    template<typename Fill> void forEachGap(int top, int bottom, const Fill &fill) const
    {
        for (int row = top; row <= bottom; ++row) {
            if (m_done[size_t(row)])
                continue;
            int last = row;
            while (last < bottom && !m_done[size_t(last + 1)])
                ++last;
            fill(row, last);
            row = last;
        }
    }

private:
    std::vector<uchar> m_done;
};

} // namespace

Result<QImage> resampleGifFrame(GifReader &reader,
    const GifFrame &frame,
    QSize canvas,
    QSize drawSize,
    QRect area,
    bool alpha,
    QRgb background,
    qint64 otherBytes,
    bool *nothingDecoded)
{
    if (nothingDecoded)
        *nothingDecoded = false;
    std::array<QRgb, 256> palette = frame.palette;
    if (frame.transparent >= 0)
        palette[size_t(frame.transparent)] = background;
    const int height = frame.rect.width() > 0 ? frame.rect.height() : 0;
    // Lines decoded the first time round; an interlaced frame cut short is decoded again as
    // far, each row then standing for those below it up to the next one decoded.
    int replicate = -1;
    for (;;) {
        Resampler resampler(canvas, drawSize, area, alpha);
        resampler.setMissingColor(background);
        const QRect wanted = resampler.wantedArea();
        // The frame's rows and columns that feed the part, in frame coordinates.
        const QRect used = (frame.rect & QRect(QPoint(0, 0), canvas) & wanted).translated(-frame.rect.topLeft());
        const qint64 needed = saturatingSum(saturatingSum(otherBytes, resampler.memoryNeeded()),
            qint64(wanted.width()) * 4 + qint64(frame.rect.width()) + height);
        if (needed > maxDisplayBytes)
            return Result<QImage>::failure(reason::tooMuchMemory(needed));
        if (used.isEmpty()) // nothing of it shows there
            return resampler.takeResult();
        // Rows come in the order stored: all of an interlaced frame, up to the last used one
        // of any other.
        const int lines = replicate >= 0 ? replicate : (frame.interlaced ? height : used.bottom() + 1);
        if (saturatingProduct(lines, frame.rect.width()) > maxGifFrameWork)
            return Result<QImage>::failure(reason::tooMuchWork());

        std::vector<QRgb> row(size_t(wanted.width()), background);
        QRgb *const first = row.data() + (frame.rect.left() + used.left() - wanted.left());
        RowFill fill(height);
        const auto deliver = [&](int y, const uchar *indices) {
            int end = y + 1;
            if (replicate >= 0) { // down to the next row decoded, at most to the next of the first pass
                while (end < std::min(height, y + 8) && interlacedLine(end, height) >= replicate)
                    ++end;
            }
            fill.mark(y, end);
            if (end <= used.top() || y > used.bottom())
                return;
            for (int x = 0; x < used.width(); ++x)
                first[x] = palette[indices[used.left() + x]];
            resampler.addRows(frame.rect.top() + y, frame.rect.top() + end - 1, row.data(), wanted.left());
        };
        const GifLines done = reader.readLines(lines, deliver);
        if (done.failed && reader.failure() == reason::tooMuchWork())
            return Result<QImage>::failure(reason::tooMuchWork());
        if (done.failed && replicate < 0 && frame.interlaced && done.count > 0) {
            replicate = done.count;
            if (reader.rereadFrame(frame))
                continue;
            replicate = -1;
        }
        if (nothingDecoded && done.count == 0 && done.failed)
            *nothingDecoded = true;
        if (done.failed || replicate >= 0) {
            // What the file does not hold shows in the missing-part colour, within the frame.
            std::fill(first, first + used.width(), missingPixelColor);
            fill.forEachGap(used.top(), used.bottom(), [&](int top, int bottom) {
                resampler.addRows(frame.rect.top() + top, frame.rect.top() + bottom, row.data(), wanted.left());
            });
        }
        QImage image = resampler.takeResult();
        if (image.isNull())
            return Result<QImage>::failure(reason::outOfMemory());
        return image;
    }
}

} // namespace lumbrix

#include "platform/picture/jpeg_decoder.h"

#include "platform/picture/byte_reader.h"
#include "platform/picture/color_profile.h"
#include "platform/picture/resampler.h"
#include "platform/picture/row_pipe.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace lumbrix {

namespace {

/// Progressive files with more scans than this are refused: crafted ones can make the
/// decoder work for minutes on a few kilobytes.
constexpr int maxScans = 500;

/// From this many decoded pixels on, scaling runs on a second thread beside decoding: below
/// it, starting the thread costs about what it saves.
constexpr qint64 pipedPixels = 1'000'000;
/// Rows handed to that thread at once: fewer hand-overs cost less waking.
constexpr int pipedBatch = 32;

bool isFrameHeader(int marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

bool isProgressive(int marker)
{
    return marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
}

/// What the frame header says of the components, for counting the blocks of each scan.
struct Frame {
    struct Component {
        int id = 0;
        int h = 1;
        int v = 1;
    };
    qint64 width = 0;
    qint64 height = 0;
    std::vector<Component> components;
    int hMax = 1;
    int vMax = 1;
    bool progressive = false;

    /// The blocks of coefficients a decoder keeps for the whole picture when it reads more
    /// than one scan: each component's, rounded up to whole iMCUs as libjpeg allocates them.
    qint64 coefficientBlocks() const
    {
        qint64 blocks = 0;
        for (const Component &c : components) {
            const qint64 wide = (width * c.h + 8 * hMax - 1) / (8 * hMax);
            const qint64 high = (height * c.v + 8 * vMax - 1) / (8 * vMax);
            blocks += (wide + c.h - 1) / c.h * c.h * ((high + c.v - 1) / c.v * c.v);
        }
        return blocks;
    }
};

Frame readFrame(int marker, const QByteArray &header)
{
    const auto *p = reinterpret_cast<const uchar *>(header.constData());
    Frame frame;
    frame.progressive = isProgressive(marker);
    frame.height = be16(p + 1);
    frame.width = be16(p + 3);
    const int count = p[5];
    for (int i = 0; i < count && 6 + 3 * i + 2 < header.size(); ++i) {
        const int factors = p[6 + 3 * i + 1];
        Frame::Component c {p[6 + 3 * i], std::max(1, factors >> 4), std::max(1, factors & 15)};
        frame.hMax = std::max(frame.hMax, c.h);
        frame.vMax = std::max(frame.vMax, c.v);
        frame.components.push_back(c);
    }
    return frame;
}

/// The blocks a decoder visits in the scan whose header is `header`, counted as libjpeg
/// reads them: whole rows of iMCUs, each the height of the largest vertical sampling.
qint64 scanWork(const Frame &frame, const QByteArray &header)
{
    const auto *p = reinterpret_cast<const uchar *>(header.constData());
    const int count = header.isEmpty() ? 0 : p[0];
    if (count == 0 || header.size() < 1 + 2 * count)
        return 0;
    const qint64 iMcuRows = (frame.height + 8 * frame.vMax - 1) / (8 * frame.vMax);
    qint64 blocksPerRow = 0;
    for (int i = 0; i < count; ++i) {
        const auto c = std::find_if(frame.components.begin(), frame.components.end(), [&](const Frame::Component &k) {
            return k.id == p[1 + 2 * i];
        });
        if (c == frame.components.end())
            return 0; // the decoder refuses the scan
        if (count == 1)
            blocksPerRow = (frame.width * c->h + 8 * frame.hMax - 1) / (8 * frame.hMax) * c->v;
        else
            blocksPerRow += qint64(c->h) * c->v;
    }
    if (count > 1)
        blocksPerRow *= (frame.width + 8 * frame.hMax - 1) / (8 * frame.hMax);
    // The spectral selection's start follows the components: 0 for a scan of DC coefficients,
    // and for a sequential scan, which decodes every coefficient of every block.
    const bool dc = header.size() <= 1 + 2 * count || p[1 + 2 * count] == 0;
    return iMcuRows * blocksPerRow * (dc ? dcScanBlockWork : 1);
}

/// One APP2 segment of an embedded colour profile: its number (from 1) of `count`.
struct IccChunk {
    int sequence = 0;
    int count = 0;
    QByteArray data;
};

/// The profile the segments hold, in the order of their numbers; empty unless every number
/// from 1 to the count the segments agree on is there exactly once.
QByteArray assembleIccProfile(std::vector<IccChunk> &chunks)
{
    if (chunks.empty())
        return {};
    const int count = chunks.front().count;
    if (size_t(count) != chunks.size())
        return {};
    std::sort(chunks.begin(), chunks.end(), [](const IccChunk &a, const IccChunk &b) {
        return a.sequence < b.sequence;
    });
    QByteArray profile;
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].count != count || chunks[i].sequence != int(i) + 1)
            return {};
        profile += chunks[i].data;
    }
    return profile;
}

/// Everything one decode shares with libjpeg's callbacks, which find it as client data.
struct JpegJob {
    jpeg_error_mgr errors {};
    std::jmp_buf jump {};
    jpeg_decompress_struct cinfo {};
    jpeg_source_mgr source {};
    jpeg_progress_mgr progress {};
    bool created = false;

    QIODevice *device = nullptr;
    QByteArray input;
    bool inputEnded = false;

    PictureInfo info;
    QSize drawSize;
    QRect visible;
    double minReduction = minFinalReduction;
    JpegScaling scaling = JpegScaling::Beside;
    ColorTransform color;
    std::optional<Resampler> resampler;
    /// Hands the rows to the resampler on a second thread; made after it, gone before it.
    std::optional<RowPipe> pipe;
    /// The rows decoded and not yet handed on: a failure part way still shows them.
    QRgb *pending = nullptr;
    int pendingFirst = 0;
    int pendingCount = 0;
    int x0 = 0;
    int width = 0; ///< of a decoded row
    std::vector<QRgb> row;
    std::vector<uchar> cmykRow;
    bool cmyk = false;
    bool adobeInverted = false;
    int rowsDelivered = 0;
    QString failure;
    std::stop_token stop;
    // Blocks visited so far, counted as the input advances, and where it stood last.
    qint64 work = 0;
    int workScan = 0;
    JDIMENSION workRow = 0;
};

JpegJob &jobOf(j_common_ptr cinfo)
{
    return *static_cast<JpegJob *>(cinfo->client_data);
}

[[noreturn]] void onError(j_common_ptr cinfo)
{
    std::longjmp(jobOf(cinfo).jump, 1);
}

void onMessage(j_common_ptr, int) { }
void onOutput(j_common_ptr) { }

/// Called before each row of iMCUs the decoder reads, and each row it writes. Counts the
/// work as readJpegInfo() estimated it, and stops a decode that goes past the budget all
/// the same, should the file have hidden scans from that estimate.
void onProgress(j_common_ptr common)
{
    if (!common->is_decompressor)
        return;
    JpegJob &job = jobOf(common);
    const auto *cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (job.stop.stop_requested()) {
        job.failure = reason::stopped();
        std::longjmp(job.jump, 1);
    }
    if (cinfo->input_scan_number > maxScans) {
        job.failure = reason::damaged();
        std::longjmp(job.jump, 1);
    }
    if (cinfo->input_scan_number != job.workScan) {
        job.workScan = cinfo->input_scan_number;
        job.workRow = 0;
    }
    if (cinfo->comps_in_scan <= 0 || cinfo->input_iMCU_row <= job.workRow)
        return;
    const qint64 blocksPerRow = (cinfo->comps_in_scan == 1 ? qint64(cinfo->cur_comp_info[0]->width_in_blocks)
                                            * cinfo->cur_comp_info[0]->v_samp_factor
                                                           : qint64(cinfo->MCUs_per_row) * cinfo->blocks_in_MCU)
        * (cinfo->Ss == 0 ? dcScanBlockWork : 1);
    job.work += blocksPerRow * (cinfo->input_iMCU_row - job.workRow);
    job.workRow = cinfo->input_iMCU_row;
    if (job.work > maxDecodeWork) {
        job.failure = reason::tooMuchWork();
        std::longjmp(job.jump, 1);
    }
}

void initSource(j_decompress_ptr) { }
void termSource(j_decompress_ptr) { }

boolean fillInput(j_decompress_ptr cinfo)
{
    JpegJob &job = jobOf(reinterpret_cast<j_common_ptr>(cinfo));
    qint64 got = job.inputEnded ? 0 : job.device->read(job.input.data(), job.input.size());
    if (got <= 0) {
        // The file ends early: an end marker lets the decoder finish with what it has,
        // filling the rest in mid grey.
        job.inputEnded = true;
        job.input[0] = char(0xff);
        job.input[1] = char(JPEG_EOI);
        got = 2;
    }
    cinfo->src->next_input_byte = reinterpret_cast<const JOCTET *>(job.input.constData());
    cinfo->src->bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0) // nothing to skip; never a step back
        return;
    jpeg_source_mgr *src = cinfo->src;
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        if (jobOf(reinterpret_cast<j_common_ptr>(cinfo)).inputEnded) {
            src->bytes_in_buffer = 0;
            return;
        }
        fillInput(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

/// Turns `count` rows of CMYK in `rows` into RGB at `out`, a row every `width` pixels.
void convertCmykRows(JpegJob &job, JSAMPARRAY rows, int count, int width, QRgb *out)
{
    for (int i = 0; i < count; ++i, out += width) {
        if (job.color) {
            job.color.convertCmyk(rows[i], out, width);
            continue;
        }
        const uchar *p = rows[i];
        for (int x = 0; x < width; ++x, p += 4) {
            int c = p[0], m = p[1], y = p[2], k = p[3];
            if (!job.adobeInverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
        }
    }
}

/// Hands the rows decoded into the pending buffer to the resampler, on its thread or this one.
void deliverPending(JpegJob &job)
{
    if (job.pendingCount > 0) {
        if (job.pipe) {
            job.pipe->send(job.pendingFirst, job.pendingCount, job.x0);
        } else {
            for (int i = 0; i < job.pendingCount; ++i)
                job.resampler->addRow(job.pendingFirst + i, job.pending + size_t(i) * size_t(job.width), job.x0);
        }
        job.rowsDelivered += job.pendingCount;
    }
    job.pendingCount = 0;
}

/// Runs libjpeg. Holds no objects with destructors of its own: an error jumps back here.
bool runJpeg(JpegJob &job)
{
    j_decompress_ptr cinfo = &job.cinfo;
    if (setjmp(job.jump))
        return false;
    jpeg_create_decompress(cinfo);
    job.created = true;
    cinfo->src = &job.source;
    cinfo->progress = &job.progress;

    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    if (int(cinfo->image_width) != job.info.storedSize.width()
        || int(cinfo->image_height) != job.info.storedSize.height())
        return false;
    qint64 fixedBytes = job.info.fixedBytes;
    if (jpeg_has_multiple_scans(cinfo)) {
        qint64 coefficients = 0;
        for (int i = 0; i < cinfo->num_components; ++i) {
            const jpeg_component_info &c = cinfo->comp_info[i];
            coefficients += qint64((c.width_in_blocks + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor)
                * ((c.height_in_blocks + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor) * DCTSIZE2
                * qint64(sizeof(JCOEF));
        }
        fixedBytes = std::max(fixedBytes, coefficients);
        job.work = coefficients / (DCTSIZE2 * qint64(sizeof(JCOEF))) * coefficientBlockWork;
    }
    cinfo->mem->max_memory_to_use = long(maxDisplayBytes);

    ProfilePixels pixels = ProfilePixels::Rgb;
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
        cinfo->out_color_space = JCS_CMYK;
        job.cmyk = true;
        job.adobeInverted = cinfo->saw_Adobe_marker;
        pixels = job.adobeInverted ? ProfilePixels::InvertedCmyk : ProfilePixels::Cmyk;
    } else {
        cinfo->out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
        if (cinfo->jpeg_color_space == JCS_GRAYSCALE)
            pixels = ProfilePixels::Gray;
    }
    if (!job.info.profile.isEmpty())
        job.color = ColorTransform::fromProfile(job.info.profile, pixels);

    cinfo->scale_num = unsigned(jpegDecodeEighths(job.info.storedSize, job.drawSize, job.minReduction));
    cinfo->scale_denom = 8;
    jpeg_calc_output_dimensions(cinfo);
    const QSize decoded(int(cinfo->output_width), int(cinfo->output_height));
    job.resampler.emplace(decoded, job.drawSize, job.visible, false, job.info.orientation);
    constexpr int batch = 4;
    // Scaling runs on a second thread beside decoding where there is one and the rows are
    // many enough to repay starting it.
    const QRect wantedRows = job.resampler->wantedArea();
    const bool piped = job.scaling == JpegScaling::Beside && std::thread::hardware_concurrency() > 1
        && qint64(decoded.width()) * wantedRows.height() >= pipedPixels;
    const qint64 needed = saturatingSum(saturatingSum(fixedBytes, job.resampler->memoryNeeded()),
        qint64(decoded.width()) * 8 * 2 + (piped ? RowPipe::memoryNeeded(decoded.width(), pipedBatch) : 0));
    if (needed > maxDisplayBytes) {
        job.failure = reason::tooMuchMemory(needed);
        return false;
    }

    jpeg_start_decompress(cinfo);
    const QRect wanted = job.resampler->wantedArea();
    JDIMENSION x0 = JDIMENSION(wanted.left());
    JDIMENSION width = JDIMENSION(wanted.width());
    if (width < cinfo->output_width) // decode only the columns that show (widened to whole blocks)
        jpeg_crop_scanline(cinfo, &x0, &width);
    else
        x0 = 0;
    width = cinfo->output_width;
    if (wanted.top() > 0)
        jpeg_skip_scanlines(cinfo, JDIMENSION(wanted.top()));

    job.row.resize(size_t(width) * batch);
    if (job.cmyk)
        job.cmykRow.resize(size_t(width) * 4 * batch);
    if (piped)
        job.pipe.emplace(*job.resampler, int(width), pipedBatch);
    const int capacity = piped ? pipedBatch : batch;
    job.x0 = int(x0);
    job.width = int(width);
    JSAMPROW rows[batch];
    const auto moreRows = [&] {
        return cinfo->output_scanline < cinfo->output_height && int(cinfo->output_scanline) <= wanted.bottom();
    };
    while (moreRows()) {
        job.pending = job.pipe ? job.pipe->take() : job.row.data();
        job.pendingFirst = int(cinfo->output_scanline);
        job.pendingCount = 0;
        int count = 0;
        while (job.pendingCount < capacity && moreRows()) {
            QRgb *pixels = job.pending + size_t(job.pendingCount) * width;
            const int asked = std::min(batch, capacity - job.pendingCount);
            for (int i = 0; i < asked; ++i) {
                rows[i] = job.cmyk ? job.cmykRow.data() + size_t(i) * width * 4
                                   : reinterpret_cast<JSAMPROW>(pixels + size_t(i) * width);
            }
            count = int(jpeg_read_scanlines(cinfo, rows, JDIMENSION(asked)));
            if (count <= 0)
                break;
            if (job.cmyk)
                convertCmykRows(job, rows, count, int(width), pixels);
            job.pendingCount += count;
        }
        deliverPending(job);
        if (count <= 0)
            break;
    }
    jpeg_abort_decompress(cinfo);
    return true;
}

} // namespace

int exifOrientation(const QByteArray &app1)
{
    if (app1.size() < 14 || !app1.startsWith(QByteArrayLiteral("Exif\0\0")))
        return 1;
    const auto *tiff = reinterpret_cast<const uchar *>(app1.constData()) + 6;
    const qint64 size = app1.size() - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    const auto u16 = [&](qint64 at) {
        return little ? le16(tiff + at) : be16(tiff + at);
    };
    const auto u32 = [&](qint64 at) {
        return little ? le32(tiff + at) : be32(tiff + at);
    };
    if (u16(2) != 42)
        return 1;
    const qint64 ifd = u32(4);
    if (ifd + 2 > size)
        return 1;
    const int entries = u16(ifd);
    for (int i = 0; i < entries; ++i) {
        const qint64 at = ifd + 2 + 12 * qint64(i);
        if (at + 12 > size)
            break;
        if (u16(at) != 0x0112)
            continue;
        const int type = u16(at + 2);
        const quint32 value = type == 3 ? u16(at + 8) : (type == 4 ? u32(at + 8) : 0);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

Result<PictureInfo> readJpegInfo(QIODevice &device)
{
    ByteReader in(device, 0);
    if (in.next() != 0xff || in.next() != 0xd8)
        return Result<PictureInfo>::failure(reason::unknownFormat());
    PictureInfo info;
    bool orientationFound = false;
    std::optional<Frame> frame;
    bool multiScan = false; // the decoder keeps every coefficient until the last scan
    bool sawScan = false;
    qint64 visits = 0;
    std::vector<IccChunk> iccChunks;
    qint64 iccBytes = 0;
    // Up to the frame header every fault is the file's. After it the walk counts the blocks
    // of each scan, and ends where the decoder would end too.
    const auto walk = [&]() -> Status {
        int pending = -1; // a marker met at the end of a scan's data
        for (;;) {
            int marker = std::exchange(pending, -1);
            if (marker < 0) {
                int b = in.next();
                while (b >= 0 && b != 0xff) // stray bytes between segments are tolerated, as decoders do
                    b = in.next();
                while (b == 0xff)
                    b = in.next();
                if (b < 0)
                    return frame ? Status::success() : Status::failure(reason::truncated());
                marker = b;
            }
            if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
                continue;
            if (frame && marker == 0xd9)
                return Status::success();
            if (!frame && (marker == 0xd9 || marker == 0xda)) // an end or a scan before any frame header
                return Status::failure(reason::damaged());
            const int hi = in.next();
            const int lo = in.next();
            if (lo < 0)
                return frame ? Status::success() : Status::failure(reason::truncated());
            const int length = (hi << 8 | lo) - 2;
            if (length < 0) {
                if (!frame)
                    return Status::failure(reason::damaged());
                continue; // the decoder skips nothing and looks for the next marker
            }
            const bool frameHeader = !frame && isFrameHeader(marker);
            const bool iccChunk = marker == 0xe2 && !sawScan && iccBytes <= maxProfileBytes;
            if (!frameHeader && marker != 0xda && !iccChunk && !(marker == 0xe1 && !orientationFound && !frame)) {
                if (!in.skip(length))
                    return frame ? Status::success() : Status::failure(reason::truncated());
                continue;
            }
            QByteArray payload(length, Qt::Uninitialized);
            if (!in.read(reinterpret_cast<uchar *>(payload.data()), length))
                return frame ? Status::success() : Status::failure(reason::truncated());
            const auto *p = reinterpret_cast<const uchar *>(payload.constData());
            if (marker == 0xe1) {
                if (payload.startsWith(QByteArrayLiteral("Exif\0\0"))) {
                    info.orientation = exifOrientation(payload);
                    orientationFound = true;
                }
                continue;
            }
            if (marker == 0xe2) {
                if (payload.size() >= 14 && payload.startsWith(QByteArrayLiteral("ICC_PROFILE\0"))) {
                    iccBytes += payload.size() - 14;
                    if (iccBytes <= maxProfileBytes)
                        iccChunks.push_back({p[12], p[13], payload.mid(14)});
                }
                continue;
            }
            if (frameHeader) {
                if (payload.size() < 6)
                    return Status::failure(reason::damaged());
                info.storedSize = QSize(be16(p + 3), be16(p + 1));
                const auto size = checkPictureSize(info.storedSize);
                if (!size)
                    return size;
                frame = readFrame(marker, payload);
                multiScan = frame->progressive;
                continue;
            }
            visits = saturatingSum(visits, scanWork(*frame, payload));
            // A sequential file whose first scan holds every component is decoded in one pass
            // that reads no further; one whose first scan leaves a component out has more.
            if (!frame->progressive && !sawScan) {
                if (!payload.isEmpty() && p[0] >= frame->components.size())
                    return Status::success();
                multiScan = true;
            }
            sawScan = true;
            // Its coded data runs to the next marker: a 0xff followed by anything but a
            // stuffed zero, a restart marker or more 0xff fill bytes.
            for (;;) {
                if (!in.skipTo(0xff))
                    return Status::success();
                int b = in.next();
                while (b == 0xff)
                    b = in.next();
                if (b < 0)
                    return Status::success();
                if (b != 0 && !(b >= 0xd0 && b <= 0xd7)) {
                    pending = b;
                    break;
                }
            }
        }
    };
    const Status walked = walk();
    if (!walked)
        return Result<PictureInfo>::failure(walked.error());
    if (multiScan) {
        const qint64 blocks = frame->coefficientBlocks();
        info.fixedBytes = blocks * DCTSIZE2 * qint64(sizeof(JCOEF));
        visits = saturatingSum(visits, saturatingProduct(blocks, coefficientBlockWork));
    }
    info.decodeWork = visits;
    if (iccBytes <= maxProfileBytes)
        info.profile = assembleIccProfile(iccChunks);
    return info;
}

namespace {

/// libjpeg-turbo decodes at 1, 2, 4 and 8 eighths with vector code and at the other eighths
/// with plain C, several times slower a pixel: a 12 MP photo takes 29 ms at 4/8 and 35 ms at
/// 8/8, but 31 ms at 3/8 and 51 ms at 6/8. The next fast eighth up is quicker or about as
/// quick, and leaves the exact averaging step more to do, which is sharper.
int fastEighths(int eighths)
{
    return eighths == 3 ? 4 : eighths > 4 ? 8 : eighths;
}

} // namespace

int jpegDecodeEighths(QSize stored, QSize drawSize, double minReduction)
{
    // libjpeg rounds a scaled side up.
    const auto suits = [minReduction](qint64 side, int eighths, int drawn) {
        const qint64 decoded = (side * eighths + 7) / 8;
        return decoded == drawn || double(decoded) >= minReduction * drawn;
    };
    for (int eighths = 1; eighths < 8; ++eighths) {
        if (suits(stored.width(), eighths, drawSize.width()) && suits(stored.height(), eighths, drawSize.height()))
            return fastEighths(eighths);
    }
    return 8;
}

Result<QImage> renderJpeg(QIODevice &device,
    const PictureInfo &info,
    QSize drawSize,
    QRect visible,
    double minReduction,
    JpegScaling scaling,
    const std::stop_token &stop)
{
    if (!device.seek(0))
        return Result<QImage>::failure(reason::cannotRead());
    JpegJob job;
    job.device = &device;
    job.input = QByteArray(64 * 1024, Qt::Uninitialized);
    job.info = info;
    job.drawSize = drawSize;
    job.visible = visible;
    job.minReduction = minReduction;
    job.scaling = scaling;
    job.stop = stop;
    job.cinfo.err = jpeg_std_error(&job.errors);
    job.cinfo.client_data = &job;
    job.errors.error_exit = onError;
    job.errors.emit_message = onMessage;
    job.errors.output_message = onOutput;
    job.source.init_source = initSource;
    job.source.fill_input_buffer = fillInput;
    job.source.skip_input_data = skipInput;
    job.source.resync_to_restart = jpeg_resync_to_restart;
    job.source.term_source = termSource;
    job.progress.progress_monitor = onProgress;

    const bool finished = runJpeg(job);
    if (!finished && job.resampler)
        deliverPending(job);
    if (job.pipe) // the resampler is this thread's again
        job.pipe->finish();
    const int code = job.errors.msg_code;
    if (job.created)
        jpeg_destroy_decompress(&job.cinfo);
    if (!job.failure.isEmpty()) // refused on the way, whatever it has shown so far
        return Result<QImage>::failure(job.failure);
    if (!finished && job.rowsDelivered == 0) {
        if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)
            return Result<QImage>::failure(reason::outOfMemory());
        return Result<QImage>::failure(job.inputEnded ? reason::truncated() : reason::damaged());
    }
    // A decode that failed part way still shows the rows it made, the rest in grey.
    QImage image = job.resampler->takeResult();
    if (image.isNull())
        return Result<QImage>::failure(reason::outOfMemory());
    if (!job.cmyk) // CMYK was converted row by row
        job.color.convert(image);
    return image;
}

} // namespace lumbrix

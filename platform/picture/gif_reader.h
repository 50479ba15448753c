#pragma once

#include "platform/picture/decoding.h"

#include <QIODevice>
#include <QImage>

#include <array>
#include <functional>
#include <vector>

struct GifFileType;

namespace lumbrix {

/// The most frames an animation may have; one with more is refused before any is shown.
inline constexpr int maxGifFrames = 10'000;
/// What a clear code in a frame's compressed data costs, in decoded pixels: giflib resets its
/// whole code table at each, as long as decoding 70 to 120 pixels takes (5 million of them took
/// 1.7 s to 4.5 s), so a megabyte of nothing but clear codes would keep it busy for seconds
/// without this count.
inline constexpr qint64 gifClearCodeWork = 128;
/// What a frame costs before its first pixel (setting up its decoder and ours), in pixels.
inline constexpr qint64 gifFrameSetupWork = 4096;
/// The most work decoding one frame may take, in pixels decoded (clear codes counted as
/// gifClearCodeWork): under a second of a core (a pixel takes giflib about 4.8 ns), so a
/// frame of more than 180 megapixels is refused before it is decoded.
inline constexpr qint64 maxGifFrameWork = 180'000'000;
/// The most work one play of an animation may take, all its frames together: about a
/// minute's decoding.
inline constexpr qint64 maxGifPlayWork = 4'000'000'000;

/// What a GIF says of one of its images: the records before it and its descriptor.
struct GifFrame {
    QRect rect; ///< where its pixels lie on the canvas, as stored; may reach beyond the canvas
    bool interlaced = false;
    int transparent = -1; ///< the palette index through which what lies beneath shows, or -1
    int disposal
        = 0; ///< what becomes of it before the next frame: 2 cleared, 3 what was beneath it restored, else kept
    int delayCs = 0; ///< hundredths of a second, as stored
    std::array<QRgb, 256>
        palette {}; ///< its colours (its own table, else the global one); entries neither gives are black
    qint64 offset = 0; ///< where its descriptor starts in the file
};

/// How much of a frame's pixel data has been decoded so far.
struct GifLines {
    int count = 0; ///< lines decoded, in the order the file stores them
    int total = 0; ///< lines the frame has
    bool failed = false; ///< decoding stopped short: the file ends, the data is damaged or the work is too much
};

/// Reads a GIF through giflib a record at a time, from a device of ours: frames one after
/// another, their pixels a line at a time, never a whole picture at once. Counts the work
/// the pixel data asks for as it is read (lines and clear codes alike) and stops at a budget.
class GifReader
{
public:
    explicit GifReader(QIODevice &device);
    ~GifReader();
    Q_DISABLE_COPY_MOVE(GifReader)

    /// Reads the header and the global colour table from the start of the device.
    Status open();
    /// The logical screen's size as the header gives it (0 where it gives none).
    QSize screenSize() const;
    /// The loop count of the application extensions read so far: -1 when there is none (the
    /// animation plays once), 0 for ever, else how often it repeats after the first play.
    int loopCount() const { return m_loopCount; }

    /// Skips the rest of the current frame, then reads the records up to the next image and
    /// its descriptor. False at the trailer, or where the records cannot be read: failure()
    /// then says why, unless the trailer was reached.
    bool nextFrame(GifFrame &frame);
    /// Decodes up to `count` more lines of the current frame and gives each to `deliver`,
    /// with its row from the frame's top (interlaced frames store their rows out of order).
    GifLines readLines(int count, const std::function<void(int row, const uchar *indices)> &deliver);
    /// Skips what is left of the current frame's pixel data without decoding it.
    bool skipPixels();
    /// Goes back to the descriptor of the frame read before, to decode it from its start.
    bool rereadFrame(const GifFrame &frame);
    /// Goes back to the first record after the header.
    bool rewind();

    /// Sets the budget for the work from now on, counting from 0.
    void startWork(qint64 budget);
    /// Adds work counted by the caller; false once the budget is spent, or once reading is
    /// no longer wanted.
    bool addWork(qint64 work);
    /// Reading stops at the next line, or the next block of data, once `stop` is asked to.
    void setStopToken(std::stop_token stop) { m_stop = std::move(stop); }
    qint64 work() const { return m_work; }
    /// Why reading stopped: the budget, the end of the file or damaged data.
    QString failure() const;
    /// Whether the file ended before its trailer.
    bool ended() const { return m_ended; }
    bool reachedTrailer() const { return m_trailer; }

private:
    /// Follows the compressed data as giflib reads it, sub-block by sub-block and code by
    /// code, to count the clear codes and to know where the data ends.
    struct CodeWatch {
        bool active = false;
        bool terminated = false; ///< the empty sub-block that ends the data was read
        bool codesEnded = false; ///< the end code was read
        int blockLeft = 0;
        int clear = 0;
        int end = 0;
        int minBits = 0;
        int bits = 0;
        int running = 0;
        int maxCode = 0;
        quint32 bitBuffer = 0;
        int bitCount = 0;
        qint64 clears = 0;

        void start(int codeSize);
        void feed(const uchar *bytes, int count);
    };

    static int readInput(GifFileType *gif, unsigned char *out, int size);
    bool stop();
    bool beginFrame(GifFrame &frame, qint64 offset);
    bool decodeLine(uchar *line, int width, bool last);

    QIODevice &m_device;
    GifFileType *m_gif = nullptr;
    qint64 m_position = 0;
    qint64 m_recordsStart = 0;
    uchar m_lastByte = 0;
    bool m_ended = false;
    bool m_trailer = false;
    bool m_overBudget = false;
    bool m_stopped = false;
    std::stop_token m_stop;
    int m_loopCount = -1;
    qint64 m_work = 0;
    qint64 m_budget = maxGifFrameWork;
    CodeWatch m_watch;
    bool m_inFrame = false;
    GifLines m_lines;
    int m_width = 0;
    bool m_interlaced = false;
    std::vector<uchar> m_line;
};

/// The row of a frame `height` rows high that is stored as its `line`th, interlaced.
int gifInterlacedRow(int line, int height);

/// The canvas a GIF's frames are drawn on: its logical screen, or where the header leaves a
/// side at 0 (as some encoders write it), as far as the first frame reaches on that side.
/// Leaves the reader before the first frame.
Result<QSize> gifCanvasSize(GifReader &reader);

/// The current frame, decoded and scaled for the part `area` of the canvas `canvas` drawn at
/// `drawSize`: its pixels in their colours; its transparent ones, and the canvas it does not
/// cover, in `background`; the rows it covers that the file does not hold (cut short or
/// damaged) in missingPixelColor, except that an interlaced frame cut short shows each decoded
/// row down to the next. Only the lines that feed `area` are decoded where the order allows.
/// With `alpha` the result keeps transparency. `otherBytes` is the caller's memory, for the
/// check against maxDisplayBytes. `nothingDecoded` is set when the part needed pixels and not
/// a line of them could be decoded.
Result<QImage> resampleGifFrame(GifReader &reader,
    const GifFrame &frame,
    QSize canvas,
    QSize drawSize,
    QRect area,
    bool alpha,
    QRgb background,
    qint64 otherBytes,
    bool *nothingDecoded = nullptr);

} // namespace lumbrix

#pragma once

#include "platform/picture/decoding.h"

#include <QImage>

#include <vector>

namespace lumbrix {

/// Scales a picture that arrives row by row to the size it is drawn at and keeps only the
/// visible part: each drawn pixel averages the source area it covers where the picture
/// shrinks, and interpolates between neighbours where it grows. Only the output and the rows
/// still being summed are held, so a huge source never exists in memory as a whole.
class Resampler final : public RowSink
{
public:
    /// `visible` is in drawn pixels, (0, 0) being the drawn picture's top-left corner, and
    /// is clipped to QRect(0, 0, drawSize); both are in the source's stored orientation. With
    /// `hasAlpha` the result keeps transparency. The result is turned upright by the EXIF
    /// `orientation` as it is written, so no second image is made for that.
    Resampler(QSize sourceSize, QSize drawSize, QRect visible, bool hasAlpha, int orientation = 1);

    QRect wantedArea() const override { return m_wanted; }
    void addRow(int y, const QRgb *pixels, int x0) override;
    /// Takes a run of equal rows in one step, however many source rows it spans.
    void addRows(int firstY, int lastY, const QRgb *pixels, int x0) override;
    /// Scales rows given as runs in time that depends on the runs and the drawn width only
    /// (opaque pictures; with transparency the runs are spread out first).
    void addRunRows(int firstY, int lastY, const PixelRun *runs, size_t count) override;

    /// The colour of whatever no delivered row covers: missingPixelColor unless set, before
    /// any row is delivered. Transparent lets a decoder leave out the parts a picture does
    /// not cover, to be laid over another one.
    void setMissingColor(QRgb color) { m_missing = color; }

    /// The most memory this resampler holds at once, for the caller's memory check. Above
    /// maxDisplayBytes the resampler allocates nothing, wants no rows and gives a null image.
    qint64 memoryNeeded() const { return m_memoryNeeded; }
    /// The visible part; whatever no delivered row covered shows the missing colour.
    /// A null image means the output could not be allocated.
    QImage takeResult();

private:
    /// Which source pixels feed one output pixel and with what weights: the first and last
    /// taps carry their own weight, every one between them the same.
    struct Tap {
        int start = 0;
        int count = 0;
        float first = 0;
        float middle = 0;
        float last = 0;
        float weight(int k) const { return k == 0 ? first : (k == count - 1 ? last : middle); }
        /// The weights of taps `a` to `b` together.
        float weights(int a, int b) const
        {
            if (count == 1)
                return first;
            const int inner = std::max(0, std::min(b, count - 2) - std::max(a, 1) + 1);
            return float(inner) * middle + (a == 0 ? first : 0.0f) + (b == count - 1 ? last : 0.0f);
        }
        /// The weights of every other tap from `a` to `b`: those `a + 1`, `a + 3`, ... when
        /// `odd`, `a`, `a + 2`, ... otherwise.
        float alternateWeights(int a, int b, bool odd) const
        {
            if (count == 1)
                return odd ? 0.0f : first;
            float sum = 0;
            if (a == 0 && !odd)
                sum += first;
            if (b == count - 1 && (b - a) % 2 == (odd ? 1 : 0))
                sum += last;
            const int from = std::max(a, 1);
            const int to = std::min(b, count - 2);
            if (from <= to) {
                const bool fromOdd = (from - a) % 2 == 1;
                const int n = to - from + 1;
                sum += float(fromOdd == odd ? (n + 1) / 2 : n / 2) * middle;
            }
            return sum;
        }
    };
    static std::vector<Tap> makeTaps(int sourceLength, int drawLength, int firstOutput, int outputLength);
    qint64 estimateMemory(QSize sourceSize, QSize drawSize) const;
    void horizontalPass(const QRgb *pixels, int x0);
    void runPass(const PixelRun *runs, size_t count);
    /// Runs `pass` to fill m_line, if source rows `firstY` to `lastY` feed any output row,
    /// and adds m_line to those rows.
    template<typename Pass> void addScaledRows(int firstY, int lastY, const Pass &pass);
    void finishRow(int row);
    void accumulate(int row, float weight, int taps);

    QSize m_sourceSize;
    QRect m_visible;
    QRect m_wanted;
    int m_orientation;
    bool m_alpha;
    int m_channels;
    qint64 m_memoryNeeded = 0;
    bool m_refused = false;
    QRgb m_missing = missingPixelColor;
    std::vector<Tap> m_columns;
    std::vector<Tap> m_rows;
    std::vector<float> m_line; // the current source row, already scaled horizontally
    std::vector<std::vector<float>> m_sums; // per output row, allocated while it is being summed
    std::vector<std::vector<float>> m_spare;
    std::vector<int> m_pending; // taps still to come per output row
    std::vector<float> m_received; // weight received per output row
    QImage m_image;
    uchar *m_bits = nullptr;
    bool m_allocated = false;
};

/// Scales a fully decoded picture (any format) like Resampler does and returns the part
/// inside `visible`. `otherBytes` is the memory already taken by the decoding, for the check
/// against maxDisplayBytes. Stops, with nothing, once `stop` is asked to.
Result<QImage> resampleImage(
    const QImage &picture, QSize drawSize, QRect visible, qint64 otherBytes, const std::stop_token &stop = {});

} // namespace lumbrix

#include "platform/picture/resampler.h"

#include <algorithm>
#include <cmath>

namespace lumbrix {

Resampler::Resampler(QSize sourceSize, QSize drawSize, QRect visible, bool hasAlpha, int orientation)
    : m_sourceSize(sourceSize)
    , m_visible(visible & QRect(QPoint(0, 0), drawSize))
    , m_orientation(orientation >= 1 && orientation <= 8 ? orientation : 1)
    , m_alpha(hasAlpha)
    , m_channels(hasAlpha ? 4 : 3)
{
    if (m_visible.isEmpty() || sourceSize.isEmpty())
        return;
    m_memoryNeeded = estimateMemory(sourceSize, drawSize);
    if (m_memoryNeeded > maxDisplayBytes) {
        // Nothing is allocated for a part the caller will refuse; it is delivered no rows.
        m_refused = true;
        return;
    }
    m_columns = makeTaps(sourceSize.width(), drawSize.width(), m_visible.x(), m_visible.width());
    m_rows = makeTaps(sourceSize.height(), drawSize.height(), m_visible.y(), m_visible.height());
    const Tap &left = m_columns.front();
    const Tap &right = m_columns.back();
    const Tap &top = m_rows.front();
    const Tap &bottom = m_rows.back();
    m_wanted
        = QRect(QPoint(left.start, top.start), QPoint(right.start + right.count - 1, bottom.start + bottom.count - 1));
    m_pending.resize(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_pending[i] = m_rows[i].count;
    m_received.assign(m_rows.size(), 0.0f);
    m_sums.resize(m_rows.size());
}

qint64 Resampler::estimateMemory(QSize sourceSize, QSize drawSize) const
{
    // Both sides are below 2^31, so the products of two of them fit; the rest saturates.
    const qint64 width = m_visible.width();
    const qint64 height = m_visible.height();
    // Output rows still being summed: a source row feeds at most two output rows when
    // shrinking, and the output rows it spans (and one either side) when growing.
    const qint64 span = (qint64(drawSize.height()) + sourceSize.height() - 1) / sourceSize.height();
    const qint64 inFlight = std::min<qint64>(height, span + 3);
    const qint64 output = saturatingProduct(width * height, 4);
    const qint64 sums = saturatingProduct((inFlight + 1) * width, m_channels * qint64(sizeof(float)));
    const qint64 taps = (width + height) * qint64(sizeof(Tap) + sizeof(std::vector<float>) + 2 * sizeof(float));
    return saturatingSum(saturatingSum(output, sums), taps);
}

std::vector<Resampler::Tap> Resampler::makeTaps(int sourceLength, int drawLength, int firstOutput, int outputLength)
{
    std::vector<Tap> taps(static_cast<size_t>(outputLength));
    const double scale = double(sourceLength) / drawLength;
    for (int o = 0; o < outputLength; ++o) {
        Tap &tap = taps[size_t(o)];
        if (scale >= 1.0) {
            // Shrinking: the output pixel covers [a, b) of the source; average that area.
            const double a = (firstOutput + o) * scale;
            const double b = std::min(a + scale, double(sourceLength));
            const int i0 = std::clamp(int(std::floor(a)), 0, sourceLength - 1);
            const int i1 = std::clamp(int(std::ceil(b)) - 1, i0, sourceLength - 1);
            tap.start = i0;
            tap.count = i1 - i0 + 1;
            const double span = b - a;
            if (tap.count == 1) {
                tap.first = tap.last = tap.middle = 1.0f;
            } else {
                tap.first = float((i0 + 1 - a) / span);
                tap.last = float((b - i1) / span);
                tap.middle = float(1.0 / span);
            }
        } else {
            // Growing: interpolate between the two source pixels around the output's centre.
            const double c = (firstOutput + o + 0.5) * scale - 0.5;
            int i0 = int(std::floor(c));
            double t = c - i0;
            if (c <= 0) {
                i0 = 0;
                t = 0;
            } else if (i0 >= sourceLength - 1) {
                i0 = sourceLength - 1;
                t = 0;
            }
            tap.start = i0;
            if (t < 1e-6) {
                tap.count = 1;
                tap.first = tap.middle = tap.last = 1.0f;
            } else {
                tap.count = 2;
                tap.first = float(1.0 - t);
                tap.last = float(t);
                tap.middle = 0;
            }
        }
    }
    return taps;
}

void Resampler::horizontalPass(const QRgb *pixels, int x0)
{
    const size_t width = m_columns.size();
    m_line.resize(width * size_t(m_channels));
    float *out = m_line.data();
    for (size_t x = 0; x < width; ++x) {
        const Tap &tap = m_columns[x];
        const QRgb *p = pixels + (tap.start - x0);
        if (!m_alpha) {
            float r = tap.first * qRed(p[0]), g = tap.first * qGreen(p[0]), b = tap.first * qBlue(p[0]);
            if (tap.count > 1) {
                quint64 mr = 0, mg = 0, mb = 0;
                for (int k = 1; k < tap.count - 1; ++k) {
                    mr += qRed(p[k]);
                    mg += qGreen(p[k]);
                    mb += qBlue(p[k]);
                }
                const QRgb l = p[tap.count - 1];
                r += tap.middle * float(mr) + tap.last * qRed(l);
                g += tap.middle * float(mg) + tap.last * qGreen(l);
                b += tap.middle * float(mb) + tap.last * qBlue(l);
            }
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out += 3;
        } else {
            // Weighted in premultiplied form, so transparent pixels lend no colour.
            float sum[4] = {};
            for (int k = 0; k < tap.count; ++k) {
                const QRgb q = p[k];
                const float a = qAlpha(q);
                const float w = tap.weight(k);
                sum[0] += w * qRed(q) * a;
                sum[1] += w * qGreen(q) * a;
                sum[2] += w * qBlue(q) * a;
                sum[3] += w * a;
            }
            out[0] = sum[0] / 255.0f;
            out[1] = sum[1] / 255.0f;
            out[2] = sum[2] / 255.0f;
            out[3] = sum[3];
            out += 4;
        }
    }
}

void Resampler::addRow(int y, const QRgb *pixels, int x0)
{
    addRows(y, y, pixels, x0);
}

void Resampler::addRows(int firstY, int lastY, const QRgb *pixels, int x0)
{
    addScaledRows(firstY, lastY, [&] {
        horizontalPass(pixels, x0);
    });
}

void Resampler::addRunRows(int firstY, int lastY, const PixelRun *runs, size_t count)
{
    if (count == 0)
        return;
    if (m_alpha) { // no decoder with transparency gives runs: the plain way will do
        RowSink::addRunRows(firstY, lastY, runs, count);
        return;
    }
    addScaledRows(firstY, lastY, [&] {
        runPass(runs, count);
    });
}

/// The horizontal pass over a row given as runs, for opaque pictures: each output pixel
/// takes each run it overlaps at once, or an alternating run's two colours each at once.
void Resampler::runPass(const PixelRun *runs, size_t count)
{
    const size_t width = m_columns.size();
    m_line.assign(width * size_t(m_channels), 0.0f);
    float *out = m_line.data();
    size_t first = 0; // the run that holds the current tap's first pixel
    for (size_t x = 0; x < width; ++x, out += m_channels) {
        const Tap &tap = m_columns[x];
        while (first + 1 < count && runs[first + 1].start <= tap.start)
            ++first;
        const int end = tap.start + tap.count;
        for (size_t r = first; r < count && runs[r].start < end; ++r) {
            const int a = std::max(tap.start, runs[r].start) - tap.start;
            const int b = (r + 1 < count ? std::min(end, runs[r + 1].start) : end) - 1 - tap.start;
            if (a > b)
                continue;
            const PixelRun &run = runs[r];
            const QRgb c = run.at(tap.start + a);
            const float w = run.solid() ? tap.weights(a, b) : tap.alternateWeights(a, b, false);
            out[0] += w * qRed(c);
            out[1] += w * qGreen(c);
            out[2] += w * qBlue(c);
            if (!run.solid()) {
                const QRgb o = run.at(tap.start + a + 1);
                const float v = tap.alternateWeights(a, b, true);
                out[0] += v * qRed(o);
                out[1] += v * qGreen(o);
                out[2] += v * qBlue(o);
            }
        }
    }
}

template<typename Pass> void Resampler::addScaledRows(int firstY, int lastY, const Pass &pass)
{
    if (m_visible.isEmpty() || m_refused)
        return;
    firstY = std::max(firstY, m_wanted.top());
    lastY = std::min(lastY, m_wanted.bottom());
    if (firstY > lastY)
        return;
    // The output rows whose taps meet the run form one run too, because tap ranges only
    // move down.
    const auto lo = std::partition_point(m_rows.begin(), m_rows.end(), [firstY](const Tap &t) {
        return t.start + t.count <= firstY;
    });
    const auto hi = std::partition_point(lo, m_rows.end(), [lastY](const Tap &t) {
        return t.start <= lastY;
    });
    if (lo == hi)
        return;
    pass();
    for (auto it = lo; it != hi; ++it) {
        // The weight of taps a..b of this output row, which the run covers.
        const int a = std::max(firstY, it->start) - it->start;
        const int b = std::min(lastY, it->start + it->count - 1) - it->start;
        if (a > b || m_pending[size_t(it - m_rows.begin())] <= 0)
            continue;
        accumulate(int(it - m_rows.begin()), it->weights(a, b), b - a + 1);
    }
}

void Resampler::accumulate(int row, float weight, int taps)
{
    const size_t lineLength = m_line.size();
    std::vector<float> &sum = m_sums[size_t(row)];
    if (sum.empty()) {
        if (!m_spare.empty()) {
            sum.swap(m_spare.back());
            m_spare.pop_back();
        }
        sum.assign(lineLength, 0.0f);
    }
    float *s = sum.data();
    const float *l = m_line.data();
    for (size_t i = 0; i < lineLength; ++i)
        s[i] += weight * l[i];
    m_received[size_t(row)] += weight;
    m_pending[size_t(row)] -= taps;
    if (m_pending[size_t(row)] <= 0)
        finishRow(row);
}

void Resampler::finishRow(int row)
{
    if (!m_allocated) {
        m_allocated = true;
        const QSize size = m_orientation >= 5 ? m_visible.size().transposed() : m_visible.size();
        m_image = QImage(size, m_alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        m_bits = m_image.isNull() ? nullptr : m_image.bits();
    }
    std::vector<float> &sum = m_sums[size_t(row)];
    if (!m_image.isNull()) {
        // Whatever weight did not arrive is made up with the missing-part colour, premultiplied.
        const float missing = std::max(0.0f, 1.0f - m_received[size_t(row)]) * float(qAlpha(m_missing)) / 255.0f;
        const float fill[4] = {missing * qRed(m_missing) + 0.5f,
            missing * qGreen(m_missing) + 0.5f,
            missing * qBlue(m_missing) + 0.5f,
            missing * 255.0f + 0.5f};
        static const float zeros[4] = {};
        const auto channel = [](float v) {
            const int i = int(v);
            return i < 0 ? 0 : (i > 255 ? 255 : i);
        };
        const int width = m_visible.width();
        const int height = m_visible.height();
        const qsizetype line = m_image.bytesPerLine() / 4;
        // Where this row's pixels land once upright: stored pixel (x, y) of a w x h picture
        // goes to 2 (w-1-x, y), 3 (w-1-x, h-1-y), 4 (x, h-1-y), 5 (y, x), 6 (h-1-y, x),
        // 7 (h-1-y, w-1-x), 8 (y, w-1-x).
        qsizetype start = 0;
        qsizetype step = 1;
        switch (m_orientation) {
        case 2:
            start = qsizetype(row) * line + width - 1;
            step = -1;
            break;
        case 3:
            start = qsizetype(height - 1 - row) * line + width - 1;
            step = -1;
            break;
        case 4:
            start = qsizetype(height - 1 - row) * line;
            break;
        case 5:
            start = row;
            step = line;
            break;
        case 6:
            start = height - 1 - row;
            step = line;
            break;
        case 7:
            start = qsizetype(width - 1) * line + height - 1 - row;
            step = -line;
            break;
        case 8:
            start = qsizetype(width - 1) * line + row;
            step = -line;
            break;
        default:
            start = qsizetype(row) * line;
            break;
        }
        QRgb *out = reinterpret_cast<QRgb *>(m_bits) + start;
        const size_t sumStep = sum.empty() ? 0 : size_t(m_channels);
        const float *s = sum.empty() ? zeros : sum.data();
        if (!m_alpha) {
            for (int x = 0; x < width; ++x, s += sumStep, out += step)
                *out = qRgb(channel(s[0] + fill[0]), channel(s[1] + fill[1]), channel(s[2] + fill[2]));
        } else {
            for (int x = 0; x < width; ++x, s += sumStep, out += step) {
                const int a = channel(s[3] + fill[3]);
                *out = qRgba(std::min(channel(s[0] + fill[0]), a),
                    std::min(channel(s[1] + fill[1]), a),
                    std::min(channel(s[2] + fill[2]), a),
                    a);
            }
        }
    }
    if (!sum.empty()) {
        m_spare.emplace_back();
        m_spare.back().swap(sum);
        if (m_spare.size() > 4)
            m_spare.pop_back();
    }
}

QImage Resampler::takeResult()
{
    if (m_visible.isEmpty() || m_refused)
        return {};
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_pending[row] > 0) {
            m_pending[row] = 0;
            finishRow(int(row));
        }
    }
    m_sums.clear();
    m_spare.clear();
    return std::move(m_image);
}

Result<QImage> resampleImage(
    const QImage &picture, QSize drawSize, QRect visible, qint64 otherBytes, const std::stop_token &stop)
{
    const bool alpha = picture.hasAlphaChannel();
    const QImage source = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (source.isNull())
        return Result<QImage>::failure(reason::outOfMemory());
    Resampler resampler(source.size(), drawSize, visible, alpha);
    const qint64 needed = saturatingSum(otherBytes, resampler.memoryNeeded());
    if (needed > maxDisplayBytes)
        return Result<QImage>::failure(reason::tooMuchMemory(needed));
    const QRect wanted = resampler.wantedArea();
    for (int y = wanted.top(); y <= wanted.bottom(); ++y) {
        if (stop.stop_requested())
            return Result<QImage>::failure(reason::stopped());
        const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        resampler.addRow(y, row + wanted.left(), wanted.left());
    }
    QImage result = resampler.takeResult();
    if (result.isNull() && !wanted.isEmpty())
        return Result<QImage>::failure(reason::outOfMemory());
    return result;
}

} // namespace lumbrix

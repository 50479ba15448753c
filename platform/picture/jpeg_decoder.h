#pragma once

#include "platform/picture/decoding.h"

#include <QIODevice>
#include <QImage>

namespace lumbrix {

/// The least reduction left for the final averaging step after the decoder's DCT scaling,
/// unless that step has nothing to do: a step close to 1:1 blends neighbouring pixels half
/// and half in some places and not at all in others, which shows as soft bands, and the DCT
/// scaling itself is softer than an exact average. Measured on camera photos (bench/), 2
/// gains about 9 dB of PSNR on average over stopping at the first eighth that covers the
/// drawn size, for about a fifth more time; 2.5 gains 2 dB more for a quarter more again.
inline constexpr double minFinalReduction = 2.0;

/// Reads a JPEG's markers: the stored size, the EXIF orientation, the embedded colour
/// profile, and the work and memory its scans ask for. Decodes nothing.
Result<PictureInfo> readJpegInfo(QIODevice &device);

/// The eighths of its stored size (1, 2, 4 or 8) at which a JPEG drawn at `drawSize` is
/// decoded: the smallest eighth that leaves each side either exactly the drawn length or at
/// least `minReduction` times it, taken up to the next eighth the decoder does fast; the full
/// size when none does.
int jpegDecodeEighths(QSize stored, QSize drawSize, double minReduction = minFinalReduction);

/// Decodes a JPEG once for drawing it at `drawSize` and returns the part inside `visible`,
/// both given in the stored orientation; the result is turned upright. The decoder's DCT
/// scaling brings the picture down to the eighth jpegDecodeEighths() picks, only the rows
/// and columns that feed `visible` are decoded, and the final step averages down to the
/// exact size. Colours go to sRGB when the file carries a usable colour profile. A truncated
/// file shows what it holds, the rest in grey.
/// Where the decoded rows are scaled: on a second thread beside the decoding, where there is
/// a second core and the rows are many (as the program does), or on the decoding thread.
/// Decoding stops at the next row of blocks once `stop` is asked to.
enum class JpegScaling { Beside, Inline };

Result<QImage> renderJpeg(QIODevice &device,
    const PictureInfo &info,
    QSize drawSize,
    QRect visible,
    double minReduction = minFinalReduction,
    JpegScaling scaling = JpegScaling::Beside,
    const std::stop_token &stop = {});

/// The EXIF orientation (1-8) in the payload of an APP1 segment, or 1 when there is none.
int exifOrientation(const QByteArray &app1);

} // namespace lumbrix

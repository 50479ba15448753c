#pragma once

#include "platform/picture/decoding.h"

#include <QByteArray>
#include <QImage>

#include <array>
#include <memory>

namespace lumbrix {

/// An embedded colour profile longer than this is ignored: real ones take a few kilobytes,
/// print profiles a megabyte or two.
inline constexpr qint64 maxProfileBytes = 4 * 1024 * 1024;

/// What the pixels described by an embedded profile hold.
enum class ProfilePixels {
    Rgb, ///< ARGB pixels, their colour in the profile's RGB
    Gray, ///< ARGB pixels with red, green and blue alike, in the profile's grey
    Cmyk, ///< four bytes a pixel, 0 for no ink
    InvertedCmyk, ///< four bytes a pixel, 255 for no ink (as Adobe's programs write JPEGs)
};

/// Converts pixels from the colour space of an embedded ICC profile to sRGB, the display's
/// space (perceptual intent, black-point compensation). A profile that is damaged, too
/// large or made for other pixels gives an inactive transform, which changes nothing: the
/// picture then shows as if it had no profile. A transform is immutable and may be used by
/// several threads at once.
class ColorTransform
{
public:
    /// The inactive transform.
    ColorTransform() = default;
    /// The conversion from `profile` for pixels of `kind`, or an inactive one. The last few
    /// made are kept, so that the pictures of a folder that share a profile share its
    /// transform: making one takes milliseconds, a CMYK one tens of them.
    static ColorTransform fromProfile(const QByteArray &profile, ProfilePixels kind);

    /// Whether it converts anything.
    bool active() const { return m_kind != Kind::None; }
    explicit operator bool() const { return active(); }

    /// Converts the colours of an RGB or grey picture in place, whatever its format; alpha
    /// is kept. Meant for the picture as drawn, after scaling, where there are fewest pixels.
    void convert(QImage &image) const;
    /// Converts `count` non-premultiplied ARGB pixels of RGB or grey in place; alpha is kept.
    void convert(QRgb *pixels, int count) const;
    /// Converts `count` CMYK pixels (four bytes each) into opaque `out`. CMYK has to become
    /// RGB before it is scaled, so this runs on rows as they are decoded.
    void convertCmyk(const uchar *cmyk, QRgb *out, int count) const;

private:
    enum class Kind { None, Rgb, Gray, Cmyk };
    struct Engine;
    static ColorTransform make(const QByteArray &profile, ProfilePixels kind);

    Kind m_kind = Kind::None;
    std::shared_ptr<const Engine> m_engine; // RGB and CMYK: the colour-management objects
    std::shared_ptr<const std::array<QRgb, 256>> m_grayLevels; // grey: each level's sRGB colour
};

/// The conversion for a picture Qt has decoded (PNG), from the colour space Qt's reader
/// found in its file; inactive when it found none, or sRGB.
ColorTransform imageColorTransform(const QImage &image);

} // namespace lumbrix

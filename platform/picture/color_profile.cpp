#include "platform/picture/color_profile.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QMutex>

#include <lcms2.h>
#include <list>

namespace lumbrix {

namespace {

// QRgb as it lies in memory.
constexpr cmsUInt32Number argbPixels = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TYPE_BGRA_8 : TYPE_ARGB_8;

void ignoreError(cmsContext, cmsUInt32Number, const char *) { }

/// The profile classes that describe the pixels of a picture; links, abstract and
/// named-colour profiles do not.
bool describesPixels(cmsProfileClassSignature deviceClass)
{
    return deviceClass == cmsSigInputClass || deviceClass == cmsSigDisplayClass || deviceClass == cmsSigOutputClass
        || deviceClass == cmsSigColorSpaceClass;
}

} // namespace

/// A context of its own, whose errors go nowhere, and the transform made in it. Profiles
/// are closed once the transform exists. The transform keeps no one-pixel cache, which
/// would make it unsafe to share between threads.
struct ColorTransform::Engine {
    cmsContext context = nullptr;
    cmsHTRANSFORM transform = nullptr;

    Engine()
        : context(cmsCreateContext(nullptr, nullptr))
    {
        if (context)
            cmsSetLogErrorHandlerTHR(context, ignoreError);
    }
    ~Engine()
    {
        if (transform)
            cmsDeleteTransform(transform);
        if (context)
            cmsDeleteContext(context);
    }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    /// Makes the transform from `profile` (of `space`, pixels as `inFormat`) to sRGB.
    bool make(const QByteArray &profile,
        cmsColorSpaceSignature space,
        cmsUInt32Number inFormat,
        cmsUInt32Number outFormat,
        cmsUInt32Number flags)
    {
        if (!context)
            return false;
        cmsHPROFILE input = cmsOpenProfileFromMemTHR(context, profile.constData(), cmsUInt32Number(profile.size()));
        if (!input)
            return false;
        if (cmsGetColorSpace(input) == space && describesPixels(cmsGetDeviceClass(input))) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
            if (srgb) {
                transform = cmsCreateTransformTHR(context,
                    input,
                    inFormat,
                    srgb,
                    outFormat,
                    INTENT_PERCEPTUAL,
                    cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE | flags);
                cmsCloseProfile(srgb);
            }
        }
        cmsCloseProfile(input);
        return transform != nullptr;
    }
};

namespace {

/// The transforms made last, newest first, shared by every thread under a lock. A profile
/// is known by a digest of its bytes, so that no profile is kept.
class TransformCache
{
public:
    template<typename Make> ColorTransform find(const QByteArray &profile, ProfilePixels kind, const Make &make)
    {
        const QByteArray digest = QCryptographicHash::hash(profile, QCryptographicHash::Blake2b_256);
        {
            const QMutexLocker lock(&m_mutex);
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->kind == kind && it->digest == digest) {
                    m_entries.splice(m_entries.begin(), m_entries, it);
                    return m_entries.front().transform;
                }
            }
        }
        // Made outside the lock, so that another thread's picture need not wait for it.
        ColorTransform transform = make();
        if (transform) {
            const QMutexLocker lock(&m_mutex);
            m_entries.push_front({digest, kind, transform});
            if (m_entries.size() > capacity)
                m_entries.pop_back();
        }
        return transform;
    }

private:
    static constexpr size_t capacity = 4;
    struct Entry {
        QByteArray digest;
        ProfilePixels kind;
        ColorTransform transform;
    };
    QMutex m_mutex;
    std::list<Entry> m_entries;
};

} // namespace

ColorTransform ColorTransform::fromProfile(const QByteArray &profile, ProfilePixels kind)
{
    // An ICC header alone takes 128 bytes, and its tag count 4 more.
    if (profile.size() < 132 || profile.size() > maxProfileBytes)
        return {};
    static TransformCache cache;
    return cache.find(profile, kind, [&] {
        return make(profile, kind);
    });
}

ColorTransform ColorTransform::make(const QByteArray &profile, ProfilePixels kind)
{
    ColorTransform result;
    // A profile shorter than its header says was cut short, whatever parts of it still read.
    const qint64 declared = be32(reinterpret_cast<const uchar *>(profile.constData()));
    if (declared < 132 || declared > profile.size())
        return result;
    auto engine = std::make_shared<Engine>();
    switch (kind) {
    case ProfilePixels::Rgb:
        if (!engine->make(profile, cmsSigRgbData, argbPixels, argbPixels, cmsFLAGS_COPY_ALPHA))
            return result;
        result.m_kind = Kind::Rgb;
        result.m_engine = std::move(engine);
        break;
    case ProfilePixels::Cmyk:
    case ProfilePixels::InvertedCmyk:
        if (!engine->make(
                profile, cmsSigCmykData, kind == ProfilePixels::Cmyk ? TYPE_CMYK_8 : TYPE_CMYK_8_REV, argbPixels, 0))
            return result;
        result.m_kind = Kind::Cmyk;
        result.m_engine = std::move(engine);
        break;
    case ProfilePixels::Gray: {
        // 256 levels: converted once, then looked up.
        if (!engine->make(profile, cmsSigGrayData, TYPE_GRAY_8, TYPE_RGB_8, 0))
            return result;
        uchar levels[256];
        uchar rgb[256 * 3];
        for (int i = 0; i < 256; ++i)
            levels[i] = uchar(i);
        cmsDoTransform(engine->transform, levels, rgb, 256);
        auto grayLevels = std::make_shared<std::array<QRgb, 256>>();
        for (size_t i = 0; i < 256; ++i)
            (*grayLevels)[i] = qRgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        result.m_grayLevels = std::move(grayLevels);
        result.m_kind = Kind::Gray;
        break;
    }
    }
    return result;
}

void ColorTransform::convert(QRgb *pixels, int count) const
{
    if (count <= 0)
        return;
    if (m_kind == Kind::Rgb) {
        cmsDoTransform(m_engine->transform, pixels, pixels, cmsUInt32Number(count));
    } else if (m_kind == Kind::Gray) {
        const std::array<QRgb, 256> &levels = *m_grayLevels;
        for (int i = 0; i < count; ++i)
            pixels[i] = (levels[size_t(qGreen(pixels[i]))] & RGB_MASK) | (pixels[i] & ~RGB_MASK);
    }
}

void ColorTransform::convert(QImage &image) const
{
    if ((m_kind != Kind::Rgb && m_kind != Kind::Gray) || image.isNull())
        return;
    const QImage::Format format = image.format();
    // Colours are converted as they are, not premultiplied by their alpha.
    const bool premultiplied = format != QImage::Format_RGB32 && format != QImage::Format_ARGB32;
    if (premultiplied)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        convert(reinterpret_cast<QRgb *>(image.scanLine(y)), image.width());
    if (premultiplied)
        image.convertTo(format);
}

void ColorTransform::convertCmyk(const uchar *cmyk, QRgb *out, int count) const
{
    if (m_kind != Kind::Cmyk || count <= 0)
        return;
    cmsDoTransform(m_engine->transform, cmyk, out, cmsUInt32Number(count));
    for (int i = 0; i < count; ++i) // the transform leaves the alpha byte as it was
        out[i] |= ~RGB_MASK;
}

ColorTransform imageColorTransform(const QImage &image)
{
    const QColorSpace space = image.colorSpace();
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return {};
    // The pixels are ARGB either way; the profile's own colour space says how to read them.
    const QByteArray profile = space.iccProfile();
    const bool gray = profile.mid(16, 4) == "GRAY";
    return ColorTransform::fromProfile(profile, gray ? ProfilePixels::Gray : ProfilePixels::Rgb);
}

} // namespace lumbrix

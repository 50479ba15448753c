#include "platform/picture/color_profile.h"
#include "platform/picture_service.h"

#include <QTest>

#include "profile_fixtures.h"

using namespace lumbrix;
using namespace lumbrix::test;

/// Pictures that embed a colour profile show their colours in sRGB; a profile that cannot be
/// used changes nothing.
class ColorProfileTest : public QObject
{
    Q_OBJECT

private slots:
    void embeddedProfileGivesTheTrueColour_data();
    void embeddedProfileGivesTheTrueColour();
    void cmykJpeg_data();
    void cmykJpeg();
    void unusableProfileIsIgnored_data();
    void unusableProfileIsIgnored();

private:
    FixtureFolder m_files;
};

namespace {

QString hex(QRgb c)
{
    return QString::number(c, 16).rightJustified(8, QLatin1Char('0'));
}

/// Translucent pictures keep this alpha.
constexpr int translucent = 160;

bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

/// The colour that bytes in a profile's space are read as without the profile.
QRgb asStored(const QByteArray &bytes)
{
    const auto b = [&](int i) {
        return int(uchar(bytes[i]));
    };
    return bytes.size() == 1 ? qRgb(b(0), b(0), b(0)) : qRgb(b(0), b(1), b(2));
}

/// Every pixel of `image` is within `tolerance` of `expected`, and as opaque.
void verifyFlat(const QImage &image, QRgb expected, int tolerance)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb got = image.format() == QImage::Format_ARGB32_Premultiplied ? qUnpremultiply(image.pixel(x, y))
                                                                                   : image.pixel(x, y);
            QVERIFY2(near(got, expected, tolerance) && qAbs(qAlpha(got) - qAlpha(expected)) <= 1,
                qPrintable(QStringLiteral("(%1, %2): %3, expected %4").arg(x).arg(y).arg(hex(got), hex(expected))));
        }
    }
}

/// A flat picture of `stored` (bytes in the profile's space) in `format`, embedding `profile`.
QByteArray flatPicture(const QString &format, const QByteArray &stored, const QByteArray &profile)
{
    const QRgb color = asStored(stored);
    const bool gray = stored.size() == 1;
    if (format == QLatin1String("png, translucent"))
        return pngWithProfile(
            flatImage(32, 24, qRgba(qRed(color), qGreen(color), qBlue(color), translucent), QImage::Format_ARGB32),
            profile);
    const QImage image = flatImage(32, 24, color, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (format == QLatin1String("jpeg"))
        return withJpegProfile(encodeJpeg(image), profile);
    if (format == QLatin1String("jpeg, five segments shuffled"))
        return withJpegProfile(encodeJpeg(image), profile, int(profile.size() + 4) / 5, {3, 1, 5, 2, 4});
    if (format == QLatin1String("png"))
        return pngWithProfile(image, profile);
    BmpSpec spec;
    if (format == QLatin1String("bmp, run-length")) {
        spec.bitCount = 8;
        spec.compression = 1;
        spec.palette = {0xff000000, color};
    }
    return bmpWithProfile(image, spec, profile);
}

} // namespace

void ColorProfileTest::embeddedProfileGivesTheTrueColour_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("profileName");
    QTest::addColumn<QRgb>("color");

    // Saturated enough that every space stores it visibly differently from sRGB.
    const QRgb orange = qRgb(230, 120, 40);
    const QRgb teal = qRgb(30, 150, 140);
    QTest::newRow("JPEG, Adobe RGB") << "jpeg"
                                     << "colord/AdobeRGB1998.icc" << teal;
    QTest::newRow("JPEG, ProPhoto RGB") << "jpeg"
                                        << "colord/ProPhotoRGB.icc" << orange;
    QTest::newRow("JPEG, red and green swapped") << "jpeg"
                                                 << "colord/SwappedRedAndGreen.icc" << orange;
    QTest::newRow("JPEG, linear grey") << "jpeg"
                                       << "Gray.icc" << qRgb(120, 120, 120);
    QTest::newRow("JPEG, profile in shuffled segments") << "jpeg, five segments shuffled"
                                                        << "colord/SwappedRedAndGreen.icc" << orange;
    QTest::newRow("BMP, ProPhoto RGB") << "bmp"
                                       << "colord/ProPhotoRGB.icc" << teal;
    QTest::newRow("BMP, run-length, red and green swapped") << "bmp, run-length"
                                                            << "colord/SwappedRedAndGreen.icc" << orange;
    QTest::newRow("PNG, Adobe RGB") << "png"
                                    << "colord/AdobeRGB1998.icc" << teal;
    QTest::newRow("PNG, red and green swapped") << "png"
                                                << "colord/SwappedRedAndGreen.icc" << orange;
    QTest::newRow("PNG, translucent, red and green swapped")
        << "png, translucent"
        << "colord/SwappedRedAndGreen.icc" << qRgba(230, 120, 40, translucent);
}

void ColorProfileTest::embeddedProfileGivesTheTrueColour()
{
    QFETCH(QString, format);
    QFETCH(QString, profileName);
    QFETCH(QRgb, color);

    const QByteArray profile = debianProfile(profileName);
    QVERIFY2(!profile.isEmpty(), qPrintable(profileName + " is missing: lumbrix.sh installs it"));
    const QByteArray stored = fromSrgb(color, profile);
    QVERIFY(!stored.isEmpty());
    QVERIFY2(!near(asStored(stored), color, 12), qPrintable(hex(asStored(stored))));
    if (format.contains(QLatin1String("translucent")))
        QVERIFY(pngWithProfile(flatImage(2, 2, color, QImage::Format_ARGB32), profile).contains("iCCP"));

    const QString path = m_files.write(QStringLiteral("profiled"), flatPicture(format, stored, profile));
    const auto image = renderPicture(path, {16, 12}, {0, 0, 16, 12});
    QVERIFY2(image.ok(), qPrintable(image.error()));
    verifyFlat(*image, color, 3);
}

void ColorProfileTest::cmykJpeg_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withProfile");

    for (const bool profile : {true, false}) {
        const char *with = profile ? "profile" : "none";
        QTest::addRow("CMYK, %s", with) << int(CmykKind::Plain) << profile;
        QTest::addRow("Adobe CMYK, %s", with) << int(CmykKind::Inverted) << profile;
        QTest::addRow("Adobe YCCK, %s", with) << int(CmykKind::InvertedYcck) << profile;
    }
}

void ColorProfileTest::cmykJpeg()
{
    // Ghostscript's CMYK profile takes three segments.
    QFETCH(int, kind);
    QFETCH(bool, withProfile);

    const QByteArray profile = debianProfile(QStringLiteral("ghostscript/default_cmyk.icc"));
    QVERIFY2(profile.size() > 2 * 65519, "ghostscript's default_cmyk.icc is missing: lumbrix.sh installs it");
    const QRgb color = qRgb(190, 120, 80);
    const QByteArray ink = fromSrgb(color, profile);
    QCOMPARE(ink.size(), 4);
    // Without a profile the ink is turned into light as it always was.
    const auto light = [&](int i) {
        return (255 - uchar(ink[i])) * (255 - uchar(ink[3])) / 255;
    };
    const QRgb plain = qRgb(light(0), light(1), light(2));
    QVERIFY2(!near(plain, color, 12), qPrintable(hex(plain)));

    const QString path = m_files.write(
        QStringLiteral("cmyk.jpg"), encodeCmykJpeg(24, 16, ink, CmykKind(kind), withProfile ? profile : QByteArray()));
    const auto image = renderPicture(path, {12, 8}, {0, 0, 12, 8});
    QVERIFY2(image.ok(), qPrintable(image.error()));
    verifyFlat(*image, withProfile ? color : plain, withProfile ? 4 : 2);
}

void ColorProfileTest::unusableProfileIsIgnored_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QRgb>("shown");

    // Red and green swapped: honoured, the picture would show its colour with the two
    // exchanged, so each damage below must leave it as stored.
    const QByteArray swapped = debianProfile(QStringLiteral("colord/SwappedRedAndGreen.icc"));
    QVERIFY(!swapped.isEmpty());
    const QRgb stored = qRgb(40, 200, 90);
    const QImage image = flatImage(32, 24, stored);
    const QByteArray jpeg = encodeJpeg(image);
    const auto damaged = [&](qsizetype at, const QByteArray &bytes) {
        QByteArray profile = swapped;
        profile.replace(at, bytes.size(), bytes);
        return profile;
    };
    const auto row = [&](const char *name, const QByteArray &bytes) {
        QTest::newRow(name) << bytes << stored;
    };

    row("JPEG, profile cut short", withJpegProfile(jpeg, swapped.left(swapped.size() / 2)));
    row("JPEG, no profile signature", withJpegProfile(jpeg, damaged(36, "xxxx")));
    const qsizetype redTag = swapped.indexOf("rXYZ", 132);
    QVERIFY(redTag > 0 && redTag < 132 + 12 * 20);
    row("JPEG, red colorant beyond the profile",
        withJpegProfile(jpeg, damaged(redTag + 4, QByteArray::fromHex("7ffffff0"))));
    row("JPEG, device link", withJpegProfile(jpeg, damaged(12, "link")));
    row("JPEG, CMYK profile", withJpegProfile(jpeg, debianProfile(QStringLiteral("ghostscript/ps_cmyk.icc"))));
    row("JPEG, grey profile", withJpegProfile(jpeg, debianProfile(QStringLiteral("Gray.icc"))));
    const int third = int(swapped.size() + 2) / 3;
    row("JPEG, segment missing", withJpegProfile(jpeg, swapped, third, {1, 3}));
    row("JPEG, segment twice", withJpegProfile(jpeg, swapped, third, {1, 2, 2, 3}));
    row("JPEG, segment numbered 0", withJpegProfile(jpeg, swapped, third, {0, 1, 2}));
    // A usable profile, but longer than a profile may be.
    QByteArray padded = swapped;
    padded.append(QByteArray(maxProfileBytes + 1 - swapped.size(), char(0)));
    row("JPEG, profile over 4 MiB", withJpegProfile(jpeg, padded));
    row("PNG, profile cut short", pngWithRawProfile(image, swapped.left(swapped.size() / 2)));
    row("PNG, red colorant beyond the profile",
        pngWithRawProfile(image, damaged(redTag + 4, QByteArray::fromHex("7ffffff0"))));
    row("BMP, profile past the end of the file", bmpWithProfile(image, BmpSpec(), swapped, 1'000'000));
    row("BMP, profile 4 GiB long", bmpWithProfile(image, BmpSpec(), swapped, 0xffffffff));
}

void ColorProfileTest::unusableProfileIsIgnored()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QRgb, shown);

    const QString path = m_files.write(QStringLiteral("damaged"), bytes);
    // Quietly: nothing on the console either.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
              messages << text;
          });
    const auto image = renderPicture(path, {16, 12}, {0, 0, 16, 12});
    qInstallMessageHandler(previous);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    QVERIFY2(image.ok(), qPrintable(image.error()));
    verifyFlat(*image, shown, 3);
}

QTEST_GUILESS_MAIN(ColorProfileTest)
#include "tst_color_profile.moc"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

#include "crafted_pictures.h"
#include "fuzz/animation_harness.h"
#include "fuzz/raster_harness.h"
#include "fuzz/seed_corpus.h"
#include "picture_fixtures.h"

using namespace lumbrix;
using namespace lumbrix::test;

/// The fuzz targets' seed corpus and every input that ever broke a decoder, put through the
/// checks the fuzzer makes, GIFs played as animations too: the sanitizer build sees each read
/// and write they cause.
class FuzzReplayTest : public QObject
{
    Q_OBJECT

private slots:
    void keepsItsPromises_data();
    void keepsItsPromises();

private:
    FixtureFolder m_files;
};

void FuzzReplayTest::keepsItsPromises_data()
{
    QTest::addColumn<QByteArray>("bytes");

    for (const auto &[name, bytes] : fuzz::seedCorpus())
        QTest::newRow(qPrintable(QStringLiteral("seed ") + name)) << bytes;

    // Inputs that broke a decoder: the small ones as found, the large ones made here.
    const QDir found(QStringLiteral(LUMBRIX_FUZZ_REGRESSIONS));
    for (const QString &name : found.entryList(QDir::Files, QDir::Name)) {
        QFile file(found.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(QStringLiteral("found ") + name)) << file.readAll();
    }
    QTest::newRow("RLE8 row of 8.4 million runs of 255 pixels") << rleRunsPastTheRow(8'421'600);
    QTest::newRow("BMP of 134000000 x 1") << bmpHeaders(134'000'000, 1, 24, 0) + QByteArray(16, char(1));
    QTest::newRow("progressive JPEG, 500 scans of 17000 x 17000") << progressiveEobJpeg(17000, 17000, false, 500);
    QTest::newRow("progressive JPEG, 500 scans of 17000 x 17000 colour") << progressiveEobJpeg(17000, 17000, true, 500);
    // Few bytes that once made a display slow and large: rows as wide as the header says,
    // and headers read one system call at a time.
    QTest::newRow("RLE8 of 81000000 x 3, one pixel a row")
        << bmpHeaders(81'000'000, 3, 8, 1) + QByteArray::fromHex("01010000").repeated(3) + QByteArray::fromHex("0001");
    QTest::newRow("RLE4 of 81000000 x 1, two-colour runs") << bmpHeaders(81'000'000, 1, 4, 2)
            + QByteArray::fromHex("ff01").repeated(81'000'000 / 255 + 1) + QByteArray::fromHex("0001");
    QTest::newRow("icon directory of 65535 entries") << iconDirectory(65535, 16);
}

void FuzzReplayTest::keepsItsPromises()
{
    QFETCH(QByteArray, bytes);

    // Qt's readers complain about damaged files on the console.
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const auto restore = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
    });
    const QString path = m_files.write(QStringLiteral("input"), bytes);
    QVERIFY(!path.isEmpty());
    QString broken = fuzz::exercisePicture(path);
    if (broken.isEmpty() && bytes.startsWith("GIF"))
        broken = fuzz::exerciseAnimation(path);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

QTEST_GUILESS_MAIN(FuzzReplayTest)
#include "tst_fuzz_replay.moc"

#include "platform/metafile/metafile.h"

#include <QDir>
#include <QTest>

#include "fuzz/metafile_harness.h"
#include "fuzz/metafile_seeds.h"
#include "fuzz/raster_harness.h"
#include "metafile_writer.h"
#include "support/temp_folder.h"
#include "support/thread_cpu_timer.h"

using namespace lumbrix;
using namespace lumbrix::test;

/// The metafile fuzz target's seeds and every input that ever broke the player, put through
/// the checks the fuzzer makes, and through the picture service as the display uses it: the
/// sanitizer build sees each read and write they cause.
class MetafileReplayTest : public QObject
{
    Q_OBJECT

private slots:
    void keepsItsPromises_data();
    void keepsItsPromises();
};

void MetafileReplayTest::keepsItsPromises_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("drawing"); // a seed, which must read whole as a drawing

    for (const auto &[name, bytes] : fuzz::metafileSeedCorpus())
        QTest::newRow(qPrintable(QStringLiteral("seed ") + name))
            << bytes << !name.contains(QLatin1String("plus-only"));
    // the large target's own seeds, given what their records declare: past 128 KB each
    for (const auto &[name, bytes] : fuzz::declaredCountSeeds()) {
        const QByteArray large = fuzz::declaredInFull(bytes);
        QVERIFY2(large.size() > 128 * 1024, qPrintable(name));
        QTest::newRow(qPrintable(QStringLiteral("large seed ") + name)) << large << true;
    }

    // findings of both targets, those of the large one given what they declare
    for (const bool large : {false, true}) {
        const QDir found(QStringLiteral(LUMBRIX_FUZZ_REGRESSIONS) + (large ? "/metafile-large" : "/metafile"));
        for (const QString &name : found.entryList(QDir::Files, QDir::Name)) {
            QFile file(found.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QTest::newRow(qPrintable((large ? QStringLiteral("found large ") : QStringLiteral("found ")) + name))
                << (large ? fuzz::declaredInFull(bytes) : bytes) << false;
        }
    }
}

void MetafileReplayTest::keepsItsPromises()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, drawing);

    if (drawing) {
        const auto parsed = metafile::parseMetafile(bytes);
        QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
        QVERIFY(!parsed->truncated);
    }
    // Four displays, each within the budget and its clock of two seconds: a record that
    // one Qt call spends seconds on shows here.
    test::ThreadCpuTimer timer;
    timer.start();
    const QString broken = fuzz::exerciseMetafile(bytes);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
    QVERIFY2(timer.elapsed() < 6000, qPrintable(QStringLiteral("%1 ms of processor time").arg(timer.elapsed())));

    const TempFolder folder;
    const QString path = folder.write(QStringLiteral("input"), bytes);
    const QString brokenByService = fuzz::exercisePicture(path);
    QVERIFY2(brokenByService.isEmpty(), qPrintable(brokenByService));
}

QTEST_MAIN(MetafileReplayTest)
#include "tst_metafile_replay.moc"

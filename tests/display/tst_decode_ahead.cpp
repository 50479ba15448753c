#include "app/look.h"
#include "widgets/picture_area.h"

#include <QFile>
#include <QPushButton>

#include "support/canvas.h"
#include "support/main_fixture.h"

using namespace lumbrix;
using namespace lumbrix::test;

namespace {

constexpr qint64 anHour = qint64(3600) * 1'000'000'000;

/// Sets the modification time of `path`.
void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

/// Decoding ahead in the main window: Next and Previous find their pictures ready, and never a
/// picture the file no longer holds.
class DecodeAheadTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { applyClassicLook(*qApp); }
    void neighboursAreReady();
    void rewrittenFileShowsItsNewContent_data();
    void rewrittenFileShowsItsNewContent();
    void changedMomentsAgoIsDecodedAgain_data();
    void changedMomentsAgoIsDecodedAgain();

private:
    QColor shown(const MainFixture &f) const { return middleColour(f.get<PictureArea>("picBoxMain")->canvas()); }
    void press(MainFixture &f, const char *name) const
    {
        QTest::mouseClick(f.get<QPushButton>(name), Qt::LeftButton);
        QVERIFY(f.waitForPictures());
    }
};

void DecodeAheadTest::neighboursAreReady()
{
    MainFixture f(false);
    // Larger than the area, so reduced while "Image AutoResize" is ticked.
    f.dir.writePicture("a.bmp", {800, 600}, Qt::red, "BMP");
    f.dir.writePicture("b.bmp", {800, 600}, Qt::green, "BMP");
    f.dir.writePicture("c.bmp", {800, 600}, Qt::blue, "BMP");
    f.fakes.clock.ahead = anHour; // long settled
    f.open();
    f.clickFile(0);
    QVERIFY(f.waitForPictures());
    QCOMPARE(f.pictures.hits(), 0);

    press(f, "cmdNext");
    QCOMPARE(f.pictures.hits(), 1);
    QCOMPARE(shown(f), QColor(Qt::green));
    press(f, "cmdPrevious"); // the one shown before is kept
    QCOMPARE(f.pictures.hits(), 2);
    QCOMPARE(shown(f), QColor(Qt::red));
    // Drawn at its natural size now, the picture kept at the reduced one is no use.
    f.tick("chkViewScale1");
    press(f, "cmdViewReload");
    QCOMPARE(f.pictures.hits(), 2);
    QCOMPARE(shown(f), QColor(Qt::red));
}

void DecodeAheadTest::rewrittenFileShowsItsNewContent_data()
{
    QTest::addColumn<bool>("replaced"); ///< by another file under the same name, else rewritten in place
    QTest::newRow("rewritten in place") << false;
    QTest::newRow("replaced, with the old time") << true;
}

void DecodeAheadTest::rewrittenFileShowsItsNewContent()
{
    QFETCH(bool, replaced);
    MainFixture f(false);
    f.dir.writePicture("a.bmp", {300, 200}, Qt::red, "BMP");
    const QString b = f.dir.writePicture("b.bmp", {300, 200}, Qt::green, "BMP");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    setModified(b, before);
    f.fakes.clock.ahead = anHour;
    f.open();
    f.clickFile(0);
    QVERIFY(f.waitForPictures()); // b.bmp, green, decoded ahead

    // The same number of bytes, another picture.
    if (replaced) {
        const QString other = f.dir.writePicture("other.bmp", {300, 200}, Qt::blue, "BMP");
        setModified(other, before);
        QFile::remove(b);
        QVERIFY(QFile::rename(other, b));
    } else {
        f.dir.writePicture("b.bmp", {300, 200}, Qt::blue, "BMP");
    }
    press(f, "cmdNext");
    QCOMPARE(shown(f), QColor(Qt::blue));
    QCOMPARE(f.pictures.hits(), 0);
}

void DecodeAheadTest::changedMomentsAgoIsDecodedAgain_data()
{
    QTest::addColumn<int>("secondsSince"); ///< between the file's last change and the decoding ahead
    QTest::addColumn<bool>("ready");
    QTest::newRow("a second") << 1 << false;
    QTest::newRow("three seconds") << 3 << true;
}

void DecodeAheadTest::changedMomentsAgoIsDecodedAgain()
{
    // A file changed moments ago could be rewritten again within the same tick of a coarse file
    // clock, keeping its whole stamp: what was decoded ahead of it is not trusted.
    QFETCH(int, secondsSince);
    QFETCH(bool, ready);
    MainFixture f(false);
    f.dir.writePicture("a.bmp", {300, 200}, Qt::red, "BMP");
    const QString b = f.dir.writePicture("b.bmp", {300, 200}, Qt::green, "BMP");
    f.fakes.clock.stoppedAt = stampOf(b).changedNs + qint64(secondsSince) * 1'000'000'000;
    f.open();
    f.clickFile(0);
    QVERIFY(f.waitForPictures());
    press(f, "cmdNext");
    QCOMPARE(shown(f), QColor(Qt::green));
    QCOMPARE(f.pictures.hits(), ready ? 1 : 0);
}

QTEST_MAIN(DecodeAheadTest)
#include "tst_decode_ahead.moc"

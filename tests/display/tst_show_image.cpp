/*
 * Drives the main window through MainFixture to check how a clicked or navigated picture is shown.
 * The checks cover the held names and index, the status panels, the enabling of Next, Previous,
 * First and Last, and where the picture lands on the 638 x 623 pixel canvas. Each test writes
 * pictures into the fixture's folder, opens the window, clicks a list entry and waits for the
 * pictures before reading the canvas. Expected positions come from the fit in twips at 15 twips to
 * the canvas pixel, compared against litBox of the canvas. Corrupt, vanished, oddly named and
 * stale entries must leave the window working.
 */
#include "app/look.h"
#include "core/twip_layout.h"
#include "widgets/picture_area.h"

#include <QFile>
#include <QPainter>
#include <QPushButton>

#include "support/canvas.h"
#include "support/main_fixture.h"
#include "tests/platform/metafile/metafile_writer.h"

using namespace lumbrix;
using namespace lumbrix::test;

namespace {

/// A picture whose left half is red and right half blue.
void writeHalves(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // The whole image is filled blue first and the left half, width / 2, is painted red over it;
    // for 1000 pixels the seam falls at pixel 500.
    image.fill(Qt::blue);
    // The painter is a temporary, so it is destroyed at the end of this statement and the red is
    // in the image before it is saved.
    QPainter(&image).fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    QVERIFY(image.save(path, "BMP"));
}

} // namespace

class ShowImageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { applyClassicLook(*qApp); }
    void clickShowsAndEnables();
    void navigationFollowsTheList();
    void singlePicture();
    void setThenClickTexts();
    void drawnWhereTheFitSays();
    void autoResizeOffThenReload();
    void metafileOnItsWhitePage_data();
    void metafileOnItsWhitePage();
    void smallAfterLargeLeavesNothing();
    void badFilesSayWhy_data();
    void badFilesSayWhy();
    void oddNamesOpen();
    void staleNamesStayInside();

private:
    // Looks up the main picture area by its object name on each call.
    PictureArea *area(const MainFixture &f) { return f.get<PictureArea>("picBoxMain"); }
};

void ShowImageTest::clickShowsAndEnables()
{
    MainFixture f(false);
    for (const char *name : {"a.bmp", "b.bmp", "c.bmp"})
        f.dir.writePicture(name, {20, 20}, Qt::white, "BMP");
    f.open();

    // Clicking the first entry fills the held names in list order and shows that entry: Previous
    // is off at index 0 and Next is on.
    f.clickFile(0);
    QVERIFY(f.waitForPictures());
    QCOMPARE(f.state.ImageCount, 3);
    QCOMPARE(f.state.ImageNames, (QStringList {"a.bmp", "b.bmp", "c.bmp"}));
    QCOMPARE(f.state.CurrentIndex, 0);
    QCOMPARE(f.panel(1), QStringLiteral("Total: 3 Images found"));
    QCOMPARE(f.panel(2), QStringLiteral("a.bmp"));
    for (const char *name : {"cmdFirst", "cmdLast", "cmdSlideShow", "cmdViewReload", "cmdNext"})
        QVERIFY2(f.get<QWidget>(name)->isEnabled(), name);
    QVERIFY(!f.get<QWidget>("cmdPrevious")->isEnabled());
    QCOMPARE(middleColour(area(f)->canvas()), QColor(Qt::white));

    f.clickFile(2); // the last entry
    QVERIFY(!f.get<QWidget>("cmdNext")->isEnabled());
    QVERIFY(f.get<QWidget>("cmdPrevious")->isEnabled());
}

void ShowImageTest::navigationFollowsTheList()
{
    MainFixture f(false);
    // p10 comes after p3 in the list, so names are ordered by their numbers, not character by
    // character.
    for (const char *name : {"p1.bmp", "p2.bmp", "p3.bmp", "p10.bmp"})
        f.dir.writePicture(name, {20, 20}, Qt::white, "BMP");
    f.open();
    auto *list = f.get<FileListBox>("filSelect");
    auto *next = f.get<QPushButton>("cmdNext");
    auto *previous = f.get<QPushButton>("cmdPrevious");
    // The lambda reads the state straight after the click, without waiting for pictures, so index,
    // list selection, panel text and button states are already set when the click returns.
    const auto press = [&](const char *name, int index, const char *shown, bool nextOn, bool previousOn) {
        QTest::mouseClick(f.get<QPushButton>(name), Qt::LeftButton);
        QCOMPARE(f.state.CurrentIndex, index);
        QCOMPARE(list->listIndex(), index);
        QCOMPARE(f.panel(2), QString::fromLatin1(shown));
        QCOMPARE(next->isEnabled(), nextOn);
        QCOMPARE(previous->isEnabled(), previousOn);
    };

    f.clickFile(0);
    press("cmdNext", 1, "p2.bmp", true, true);
    press("cmdNext", 2, "p3.bmp", true, true);
    press("cmdNext", 3, "p10.bmp", false, true);
    press("cmdPrevious", 2, "p3.bmp", true, true);
    press("cmdFirst", 0, "p1.bmp", true, false);
    // Pressing First again at index 0 changes nothing.
    press("cmdFirst", 0, "p1.bmp", true, false);
    press("cmdLast", 3, "p10.bmp", false, true);
    QCOMPARE(f.panel(1), QStringLiteral("Total: 4 Images found"));
}

void ShowImageTest::singlePicture()
{
    MainFixture f(false);
    // The .gif name holds BMP bytes and is still listed and named in the panel.
    f.dir.writePicture("only.gif", {20, 20}, Qt::white, "BMP");
    f.open();
    f.clickFile(0);
    QVERIFY(!f.get<QWidget>("cmdNext")->isEnabled());
    QVERIFY(!f.get<QWidget>("cmdPrevious")->isEnabled());
    // Last on a list of one stays at index 0.
    QTest::mouseClick(f.get<QPushButton>("cmdLast"), Qt::LeftButton);
    QCOMPARE(f.state.CurrentIndex, 0);
    QCOMPARE(f.panel(2), QStringLiteral("only.gif"));
}

void ShowImageTest::setThenClickTexts()
{
    // Without the false argument, and with nothing written or opened here, the fixture already
    // holds pictures: after the SET, five are found.
    MainFixture f;
    f.tick("chkFormatIco");
    QTest::mouseClick(f.get<QPushButton>("cmdFormatSet"), Qt::LeftButton);
    QCOMPARE(f.panel(1), QStringLiteral("Selection: 5 Images found"));
    f.clickFile(4);
    QCOMPARE(f.panel(1), QStringLiteral("Total: 5 Images found"));
    QCOMPARE(f.panel(2), QStringLiteral("d.ico"));
}

void ShowImageTest::drawnWhereTheFitSays()
{
    MainFixture f(false);
    // 1000 x 800 pixels is 26458 x 21167 HiMetric: reduced to 9570 x 7656 at (0, 844.5) twips,
    // which is (0, 56) to (638, 567) in pixels: the whole width of the 638 x 623 canvas.
    f.dir.writePicture("big.bmp", {1000, 800}, Qt::white, "BMP");
    // 40 x 30 pixels is 1058 x 794: not reduced, at (4256, 4275.5) twips.
    f.dir.writePicture("small.bmp", {40, 30}, Qt::white, "BMP");
    f.open();
    // The canvas is the area of the layout (2625, 120, 9570 x 9345 twips); the border lies outside.
    QCOMPARE(area(f)->canvas().size(), QSize(638, 623));
    // The area's contents rectangle, mapped to window coordinates, must equal the layout rectangle
    // converted by toPixels: 9570 / 15 = 638 and 9345 / 15 = 623.
    QCOMPARE(QRect(area(f)->mapTo(f.window.get(), area(f)->contentsRect().topLeft()), area(f)->contentsRect().size()),
        toPixels(TwipRect {2625, 120, 9570, 9345}));

    f.clickFile(0);
    QVERIFY(f.waitForPictures());
    // PicWidth and PicHeight hold the fitted size: 21167 divided by 26458 / 9570 gives 7656.
    QCOMPARE(f.state.PicWidth, 9570);
    QCOMPARE(f.state.PicHeight, 7656);
    // litBox's corners are inclusive, so the fit's right edge 638 and bottom 567 appear as 637 and
    // 566.
    QCOMPARE(litBox(area(f)->canvas()), QRect(QPoint(0, 56), QPoint(637, 566)));

    f.clickFile(1);
    QVERIFY(f.waitForPictures());
    QCOMPARE(f.state.PicWidth, 1058);
    // 4256 / 15 and 4275.5 / 15 give the top-left corner (284, 285).
    QCOMPARE(litBox(area(f)->canvas()), QRect(QPoint(284, 285), QPoint(353, 337)));
}

void ShowImageTest::autoResizeOffThenReload()
{
    MainFixture f(false);
    writeHalves(f.dir.filePath("halves.bmp"), {1000, 800});
    f.open();
    f.clickFile(0);
    QVERIFY(f.waitForPictures());

    // Ticking toggles the box; the second tick below restores reduction.
    f.tick("chkViewScale1");
    QCOMPARE(litBox(area(f)->canvas()).top(), 56); // nothing changes until Reload
    QTest::mouseClick(f.get<QPushButton>("cmdViewReload"), Qt::LeftButton);
    QVERIFY(f.waitForPictures());
    QCOMPARE(f.state.PicWidth, 26458);
    // The offset is (9570 - 26458) / 2 = -8444 twips, so the picture starts to the left of the
    // canvas.
    QCOMPARE(f.state.OffsetX, -8444.0);
    // Natural size, centred, cut at every edge: the halves meet at (-8444 + 13229) / 15 = 319.
    const QImage canvas = area(f)->canvas();
    QCOMPARE(litBox(canvas), canvas.rect());
    // The pixels tested lie three to either side of the seam at 319, away from its rounding.
    QCOMPARE(QColor(canvas.pixel(316, 300)), QColor(Qt::red));
    QCOMPARE(QColor(canvas.pixel(322, 300)), QColor(Qt::blue));

    f.tick("chkViewScale1");
    QTest::mouseClick(f.get<QPushButton>("cmdViewReload"), Qt::LeftButton);
    QVERIFY(f.waitForPictures());
    // Reduced again, the picture starts once more at pixel row 56.
    QCOMPARE(litBox(area(f)->canvas()).top(), 56);
}

void ShowImageTest::metafileOnItsWhitePage_data()
{
    QTest::addColumn<QSize>("frame"); // HiMetric
    QTest::addColumn<bool>("autoResize");
    QTest::addColumn<QRect>("page"); // canvas pixels
    QTest::addColumn<QPoint>("blue"); // a pixel of the drawing's top-left tenth; null when cut off

    // 8000 x 5000 is not reduced: at (785, 2172.5) twips, (52, 145) to (586, 478) in pixels.
    QTest::newRow("small, as SET leaves it")
        << QSize(8000, 5000) << false << QRect(QPoint(52, 145), QPoint(585, 477)) << QPoint(57, 150);
    // 20000 x 10000 with AutoResize ticked again: 9570 x 4785 at (0, 2280), (0, 152) to (638, 471).
    QTest::newRow("wide, reduced") << QSize(20000, 10000) << true << QRect(QPoint(0, 152), QPoint(637, 470))
                                   << QPoint(5, 157);
    // 30000 x 24000 at its recorded size: centred and cut at every edge, the page everywhere.
    QTest::newRow("large, as SET leaves it") << QSize(30000, 24000) << false << QRect(0, 0, 638, 623) << QPoint();
}

void ShowImageTest::metafileOnItsWhitePage()
{
    QFETCH(QSize, frame);
    QFETCH(bool, autoResize);
    QFETCH(QRect, page);
    QFETCH(QPoint, blue);

    // Ten device units to the millimetre: a blue rectangle over the drawing's top-left tenth,
    // the rest left transparent, as drawings for paper leave it.
    EmfWriter drawing(QRect(QPoint(0, 0), frame));
    drawing.noPen().brush(1, Qt::blue).rect({0, 0, frame.width() / 100, frame.height() / 100});
    MainFixture f(false);
    f.dir.write(QStringLiteral("drawing.emf"), drawing.finish());
    f.open();
    // Ticking the WMF/EMF box and pressing SET lists only the drawing, and SET leaves the box
    // below unticked, which the rows marked "as SET leaves it" rely on.
    f.tick("chkFormatWmfEmf");
    f.click("cmdFormatSet");
    QCOMPARE(f.listed(), QStringList {QStringLiteral("drawing.emf")});
    QVERIFY(!f.get<QCheckBox>("chkViewScale1")->isChecked());
    // A second tick turns reduction on for the rows that ask for it.
    if (autoResize)
        f.tick("chkViewScale1");

    f.clickFile(0);
    QVERIFY(f.waitForPictures());
    const QImage canvas = area(f)->canvas().convertToFormat(QImage::Format_RGB32);
    // Outside the page the canvas stays black, so the lit box is the page itself; for the large
    // frame it is the whole canvas.
    QCOMPARE(litBox(canvas), page); // black all round
    QCOMPARE(QColor(canvas.pixel(page.center())), QColor(Qt::white));
    // A null point marks the large frame, whose top-left corner falls off the canvas, so the blue
    // checks are skipped.
    if (!blue.isNull()) {
        QCOMPARE(QColor(canvas.pixel(blue)), QColor(Qt::blue));
        // The blue rectangle starts at the drawing's top-left, so the page's first pixel is blue
        // and its last one white.
        QCOMPARE(QColor(canvas.pixel(page.topLeft())), QColor(Qt::blue));
        QCOMPARE(QColor(canvas.pixel(page.bottomRight())), QColor(Qt::white));
    }
}

void ShowImageTest::smallAfterLargeLeavesNothing()
{
    MainFixture f(false);
    f.dir.writePicture("a-large.bmp", {900, 900}, Qt::white, "BMP");
    f.dir.writePicture("b-small.bmp", {10, 10}, Qt::white, "BMP");
    f.open();
    // The large picture spans the canvas width first; if any of it survives around the small one,
    // the exact box check below fails.
    f.clickFile(0);
    QVERIFY(f.waitForPictures());
    QTest::mouseClick(f.get<QPushButton>("cmdNext"), Qt::LeftButton);
    QVERIFY(f.waitForPictures());
    // 10 px is 265 HiMetric, at (4652.5, 4540) twips.
    QCOMPARE(litBox(area(f)->canvas()), QRect(QPoint(310, 303), QPoint(327, 319)));
}

void ShowImageTest::badFilesSayWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("vanish");

    // The bytes start with the BMP signature but hold no valid bitmap.
    QTest::newRow("corrupt") << QByteArray("BM this is no bitmap at all, just words") << false;
    QTest::newRow("zero bytes") << QByteArray() << false;
    // One byte is written, and the file is deleted after the list has been read, so Next finds the
    // name but no file.
    QTest::newRow("vanished") << QByteArray("x") << true;
}

void ShowImageTest::badFilesSayWhy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, vanish);

    MainFixture f(false);
    f.dir.writePicture("a-good.bmp", {20, 20}, Qt::green, "BMP");
    {
        QFile bad(f.dir.filePath("b-bad.bmp"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(bytes);
    }
    f.open();
    f.clickFile(0);
    QVERIFY(f.waitForPictures());
    // The removal comes after the first picture is shown, so the held names still include the bad
    // file.
    if (vanish)
        QVERIFY(QFile::remove(f.dir.filePath("b-bad.bmp")));

    QTest::mouseClick(f.get<QPushButton>("cmdNext"), Qt::LeftButton);
    QVERIFY(f.waitForPictures());
    QCOMPARE(f.panel(2), QStringLiteral("b-bad.bmp"));
    const QImage canvas = area(f)->canvas();
    // A message is drawn in place of the picture, so some pixels are lit.
    QVERIFY(!litBox(canvas).isEmpty()); // the message
    QVERIFY(canvas.pixelColor(canvas.rect().center()) != QColor(Qt::green)); // nothing left of the picture

    // Everything still works.
    QTest::mouseClick(f.get<QPushButton>("cmdPrevious"), Qt::LeftButton);
    QVERIFY(f.waitForPictures());
    QCOMPARE(f.panel(2), QStringLiteral("a-good.bmp"));
    // Going back decodes the good file again, so the failed load does not stop the next one.
    QCOMPARE(area(f)->canvas().pixelColor(area(f)->canvas().rect().center()), QColor(Qt::green));
}

void ShowImageTest::oddNamesOpen()
{
    MainFixture f(false);
    // Spaces, accented letters and a backslash in one name; the backslash stays part of the name,
    // as joinPath leaves it.
    const QString name = QStringLiteral("sp ace \u00e9t\u00e9 back\\slash.bmp");
    f.dir.writePicture(name, {20, 20}, Qt::green, "BMP");
    f.open();
    f.clickFile(0);
    QVERIFY(f.waitForPictures());
    QCOMPARE(f.panel(2), name);
    QCOMPARE(area(f)->canvas().pixelColor(area(f)->canvas().rect().center()), QColor(Qt::green));
}

void ShowImageTest::staleNamesStayInside()
{
    MainFixture f;
    f.clickFile(2); // b.bmp, of a2.jpg a10.JPG b.bmp c.gif
    // SET to GIF only: the list now holds one name, the held names still four.
    for (const char *box : {"chkFormatBmp", "chkFormatJpgJpeg"})
        f.tick(box);
    QTest::mouseClick(f.get<QPushButton>("cmdFormatSet"), Qt::LeftButton);
    QCOMPARE(f.state.ImageCount, 1);

    auto *list = f.get<FileListBox>("filSelect");
    auto *next = f.get<QPushButton>("cmdNext");
    QTest::mouseClick(next, Qt::LeftButton);
    // Next moves past the list's single entry along the four held names, to c.gif at index 3.
    QCOMPARE(f.state.CurrentIndex, 3);
    QCOMPARE(f.panel(2), QStringLiteral("c.gif"));
    QCOMPARE(list->listIndex(), -1); // no entry beyond the list is selected
    QVERIFY(!next->isEnabled()); // the end of the held names
    // Last goes by the list's count, not by the held names, and selects that entry.
    QTest::mouseClick(f.get<QPushButton>("cmdLast"), Qt::LeftButton);
    QCOMPARE(f.state.CurrentIndex, 0); // the list's last, which it holds
    QCOMPARE(list->listIndex(), 0);
}

// QTEST_MAIN builds a full application, which the main window needs.
QTEST_MAIN(ShowImageTest)
#include "tst_show_image.moc"

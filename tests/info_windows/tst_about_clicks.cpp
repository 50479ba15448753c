/*
 * Checks that clicks on the main window's bare surface, followed by About, open the dedication
 * window instead of the About window. pressAbout reads which window opened from the fixture's
 * record of opened windows. AboutClicks counts the clicks; it opens the dedication at 3 but not at
 * 4 or 7. Opening the dedication resets the count to 0 however that window is closed, while
 * opening About leaves the count as it is.
 */
#include <QDialog>
#include <QPushButton>
#include <QtTest>

#include "support/main_fixture.h"

using namespace lumbrix;
using namespace lumbrix::test;

namespace {

const QString About = QStringLiteral("frmAbout");
const QString Dedication = QStringLiteral("frmAboutEasterEgg");

/// Presses "&About" and returns the objectName of the window it opened.
QString pressAbout(MainFixture &f)
{
    // Comparing sizes tells whether this press opened exactly one window; otherwise "(none)" is
    // returned, so the compare fails with a readable value.
    const auto before = f.fakes.windows.opened.size();
    f.click("cmdFrmMainAbout");
    if (f.fakes.windows.opened.size() != before + 1)
        return QStringLiteral("(none)");
    return f.fakes.windows.opened.last().name;
}

} // namespace

class TestAboutClicks : public QObject
{
    Q_OBJECT

private slots:
    void threeClicksOpenTheDedicationAndCloseResets();
    void countCarriesAcrossTheAboutWindow();
    void fourClicksKeepTheDedicationOutOfReach();
    void clicksOnControlsDoNotCount();
    void closingTheDedicationAnotherWayAlsoResets();
};

void TestAboutClicks::threeClicksOpenTheDedicationAndCloseResets()
{
    MainFixture f(false);
    f.open();
    f.clickBareSurface(3);
    QCOMPARE(f.state.AboutClicks, 3);
    QCOMPARE(pressAbout(f), Dedication);
    QCOMPARE(f.state.AboutClicks, 0);
    QCOMPARE(pressAbout(f), About);
    f.clickBareSurface(3);
    QCOMPARE(pressAbout(f), Dedication);
}

void TestAboutClicks::countCarriesAcrossTheAboutWindow()
{
    MainFixture f(false);
    f.open();
    f.clickBareSurface(2);
    QCOMPARE(pressAbout(f), About);
    QCOMPARE(f.state.AboutClicks, 2);
    f.clickBareSurface();
    QCOMPARE(pressAbout(f), Dedication);
}

void TestAboutClicks::fourClicksKeepTheDedicationOutOfReach()
{
    MainFixture f(false);
    f.open();
    f.clickBareSurface(4);
    QCOMPARE(pressAbout(f), About);
    f.clickBareSurface(3);
    QCOMPARE(pressAbout(f), About);
    // The count keeps growing past 3, and About does not reset it.
    QCOMPARE(f.state.AboutClicks, 7);
}

void TestAboutClicks::clicksOnControlsDoNotCount()
{
    MainFixture f(false);
    f.open();
    f.clickBareSurface(2);
    for (const char *name : {"picBoxMain", "fraSelect", "fraOptions", "fraFormats", "sbrMain", "lblAutoResizeInfo"})
        QTest::mouseClick(f.get(name), Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(f.state.AboutClicks, 2);
    f.clickBareSurface();
    QCOMPARE(pressAbout(f), Dedication);
}

void TestAboutClicks::closingTheDedicationAnotherWayAlsoResets()
{
    MainFixture f(false);
    f.open();
    f.clickBareSurface(3);
    // Rejected stands for the window being closed without its button; the count is reset all the
    // same.
    f.fakes.windows.answer = QDialog::Rejected; // as a window manager's close command would
    QCOMPARE(pressAbout(f), Dedication);
    QCOMPARE(f.state.AboutClicks, 0);
}

QTEST_MAIN(TestAboutClicks)
#include "tst_about_clicks.moc"

/*
 * Checks the About dialog on its own, built over files written to a TempFolder::Working folder.
 * Each time it is built, it fills three boxes from ReadMe.txt, Freeware.txt and Disclaimer.txt. It
 * closes on Enter but not on Escape. It underlines its site link while the mouse is over the label
 * and clears it over the frame around the label. Each click on the link asks the UrlOpener for the
 * site's index page. RecordingUrls and RecordingMessages record those requests and any messages
 * shown, and urls.opens = false makes a request fail.
 */
#include "info_windows/frm_about.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "support/fakes.h"
#include "support/temp_folder.h"

using namespace lumbrix;
using namespace lumbrix::test;

namespace {

// messages is declared before window so that it exists when window is built with it; the widget
// lookups run after window is built, because members initialise in declaration order.
struct AboutWindow {
    explicit AboutWindow(UrlOpener &urls)
        : window(urls, messages)
    { }
    RecordingMessages messages;
    FrmAbout window;
    QPlainTextEdit *box(const char *name) const { return window.findChild<QPlainTextEdit *>(QLatin1String(name)); }
    QLabel *link = window.findChild<QLabel *>(QStringLiteral("lblAboutWebsite"));
    QGroupBox *linkFrame = window.findChild<QGroupBox *>(QStringLiteral("fraAboutCorvane"));
    QPushButton *done = window.findChild<QPushButton *>(QStringLiteral("cmdAboutOk"));
};

void moveOver(QWidget *widget, QPoint at)
{
    // The event goes straight to the widget with no button held, so hover handling runs without
    // moving the real cursor.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

} // namespace

class TestFrmAbout : public QObject
{
    Q_OBJECT

private slots:
    void fillsTheThreeBoxesFromTheirFiles();
    void missingFileShowsNoticeEmptyFileShowsNothing();
    void enterClosesFromEveryBox_data();
    void enterClosesFromEveryBox();
    void escapeDoesNotClose();
    void linkUnderlinesOverLabelOnlyAndClearsOverFrame();
    void eachLinkClickAsksForTheHomePage();
    void noBrowserIsReported();
};

void TestFrmAbout::fillsTheThreeBoxesFromTheirFiles()
{
    TempFolder folder(TempFolder::Working);
    folder.write(QStringLiteral("ReadMe.txt"), "read me\r\n<b>tags stay</b>");
    folder.write(QStringLiteral("Freeware.txt"), "free");
    // A lone carriage return at the end also becomes one newline.
    folder.write(QStringLiteral("Disclaimer.txt"), "as is\r");
    RecordingUrls urls;
    {
        AboutWindow about(urls);
        QCOMPARE(about.window.windowTitle(), QStringLiteral("About Lumbrix"));
        // CRLF becomes a newline, markup stays as plain text, and each of these boxes ends with a
        // newline.
        QCOMPARE(about.box("txtAboutReadMe")->toPlainText(), QStringLiteral("read me\n<b>tags stay</b>\n"));
        QCOMPARE(about.box("txtAboutFreeware")->toPlainText(), QStringLiteral("free\n"));
        QCOMPARE(about.box("txtAboutDisclaimer")->toPlainText(), QStringLiteral("as is\n"));
    }
    // Each opening reads the files again.
    folder.write(QStringLiteral("Freeware.txt"), "still free");
    // A second window built after the rewrite shows the new text, so the files are read each time
    // a window is built.
    AboutWindow again(urls);
    QCOMPARE(again.box("txtAboutFreeware")->toPlainText(), QStringLiteral("still free\n"));
}

void TestFrmAbout::missingFileShowsNoticeEmptyFileShowsNothing()
{
    TempFolder folder(TempFolder::Working);
    folder.write(QStringLiteral("ReadMe.txt"), "");
    folder.write(QStringLiteral("Freeware.txt"), "free");
    RecordingUrls urls;
    AboutWindow about(urls);
    // An empty file gives an empty box with no newline; Disclaimer.txt was never written, so its
    // box holds a one-line notice naming the file in quotes.
    QCOMPARE(about.box("txtAboutReadMe")->toPlainText(), QString());
    QCOMPARE(about.box("txtAboutFreeware")->toPlainText(), QStringLiteral("free\n"));
    const QString notice = about.box("txtAboutDisclaimer")->toPlainText();
    QVERIFY2(notice.contains(QStringLiteral("\"Disclaimer.txt\"")), qPrintable(notice));
    QCOMPARE(notice.count(u'\n'), 1);
}

void TestFrmAbout::enterClosesFromEveryBox_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("Done button") << QStringLiteral("cmdAboutOk");
    QTest::newRow("ReadMe box") << QStringLiteral("txtAboutReadMe");
    QTest::newRow("Freeware box") << QStringLiteral("txtAboutFreeware");
    QTest::newRow("Disclaimer box") << QStringLiteral("txtAboutDisclaimer");
}

void TestFrmAbout::enterClosesFromEveryBox()
{
    QFETCH(QString, focus);
    TempFolder folder(TempFolder::Working);
    RecordingUrls urls;
    AboutWindow about(urls);
    about.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about.window));
    // Done holds the focus at first; each row then moves it to another control.
    QCOMPARE(QApplication::focusWidget(), about.done); // the focus starts on Done
    auto *target = about.window.findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    QSignalSpy accepted(&about.window, &QDialog::accepted);
    // Keypad Enter, sent to the focused control, must accept the dialog exactly once and hide it.
    QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(accepted.count(), 1);
    QVERIFY(!about.window.isVisible());
}

void TestFrmAbout::escapeDoesNotClose()
{
    TempFolder folder(TempFolder::Working);
    RecordingUrls urls;
    AboutWindow about(urls);
    about.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about.window));
    // Escape on Done and on a box both leave the window shown.
    QTest::keyClick(about.done, Qt::Key_Escape);
    QTest::keyClick(about.box("txtAboutDisclaimer"), Qt::Key_Escape);
    QVERIFY(about.window.isVisible());
}

void TestFrmAbout::linkUnderlinesOverLabelOnlyAndClearsOverFrame()
{
    TempFolder folder(TempFolder::Working);
    RecordingUrls urls;
    AboutWindow about(urls);
    QVERIFY(about.link && about.linkFrame);
    about.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about.window));
    QVERIFY(!about.link->font().underline());

    moveOver(about.link, QPoint(5, 5));
    QVERIFY(about.link->font().underline()); // and the frame, behind the label, did not clear it

    // Leaving, clicking, and movements elsewhere leave it underlined.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(about.link, &leave);
    moveOver(about.box("txtAboutReadMe")->viewport(), QPoint(5, 5));
    moveOver(&about.window, QPoint(2, 2));
    // A right click on Done does not clear the underline either.
    QTest::mouseClick(about.done, Qt::RightButton);
    QVERIFY(about.link->font().underline());

    // Only a move over the frame around the label clears the underline; back over the label, it is
    // set again.
    moveOver(about.linkFrame, QPoint(3, 3));
    QVERIFY(!about.link->font().underline());
    moveOver(about.link, QPoint(1, 1));
    QVERIFY(about.link->font().underline());
}

void TestFrmAbout::eachLinkClickAsksForTheHomePage()
{
    TempFolder folder(TempFolder::Working);
    RecordingUrls urls;
    AboutWindow about(urls);
    about.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about.window));

    // The label shows the site; the request opens that site's index page.
    QCOMPARE(about.link->text(), QStringLiteral("www.lumbrix.example"));
    QTest::mouseClick(about.link, Qt::LeftButton);
    QTest::mouseClick(about.link, Qt::LeftButton);
    // Two clicks make two requests, each with the window as owner and the same address.
    QCOMPARE(urls.requests.size(), 2);
    for (const auto &[owner, url] : std::as_const(urls.requests)) {
        QCOMPARE(owner, &about.window);
        QCOMPARE(url, QUrl(QStringLiteral("http://") + about.link->text() + QStringLiteral("/index.htm")));
    }
    QVERIFY(about.window.isVisible());
    // When opening succeeds, no message is shown and the window stays open.
    QVERIFY(about.messages.shown.isEmpty());
}

void TestFrmAbout::noBrowserIsReported()
{
    TempFolder folder(TempFolder::Working);
    RecordingUrls urls;
    // opens = false makes each request report failure, as when no browser starts.
    urls.opens = false;
    AboutWindow about(urls);
    about.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about.window));

    QTest::mouseClick(about.link, Qt::LeftButton);
    QCOMPARE(urls.requests.size(), 1);
    QCOMPARE(about.messages.shown.size(), 1);
    const QString text = about.messages.shown[0].text;
    QVERIFY2(text.contains(QStringLiteral("No web browser could be started")), qPrintable(text));
    // The message names the address that could not be opened.
    QVERIFY2(text.contains(urls.requests[0].url.toString()), qPrintable(text));
    // The window stays, and a further click tries again.
    QVERIFY(about.window.isVisible());
    QTest::mouseClick(about.link, Qt::LeftButton);
    QCOMPARE(urls.requests.size(), 2);
    QCOMPARE(about.messages.shown.size(), 2);
}

QTEST_MAIN(TestFrmAbout)
#include "tst_frm_about.moc"

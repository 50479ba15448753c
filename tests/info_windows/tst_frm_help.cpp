/*
 * Exercises the help dialog, which loads Help.txt from the working folder each time a window is
 * built and shows a notice naming the file when it is absent. Its keys are mapped so that Return
 * in the text box accepts the dialog, Ctrl+Return inserts a line break and Escape does nothing.
 * Each test makes its own temporary working folder, so a file written by one test never reaches
 * another.
 */
#include "info_windows/frm_help.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "support/temp_folder.h"

using namespace lumbrix;
using namespace lumbrix::test;

class TestFrmHelp : public QObject
{
    Q_OBJECT

private slots:
    void showsHelpFileReadAfreshAtEachOpening();
    void showsNoticeWhenHelpFileIsMissing();
    void enterClosesFromTheTextBox();
    void ctrlEnterBreaksTheLine();
    void escapeDoesNotClose();
};

namespace {

struct HelpWindow {
    FrmHelp window;
    // Members initialize in declaration order, so these lookups run after window is built; moving
    // them above window would search an object not yet constructed.
    QPlainTextEdit *text = window.findChild<QPlainTextEdit *>(QStringLiteral("txtHelp"));
    QPushButton *done = window.findChild<QPushButton *>(QStringLiteral("cmdHelpDone"));
};

} // namespace

void TestFrmHelp::showsHelpFileReadAfreshAtEachOpening()
{
    TempFolder folder(TempFolder::Working);
    folder.write(QStringLiteral("Help.txt"), "First\r\n\r\n<b>not bold</b>");
    {
        HelpWindow help;
        QVERIFY(help.text && help.done);
        QCOMPARE(help.window.windowTitle(), QStringLiteral("Lumbrix - Help"));
        QCOMPARE(help.done->text(), QStringLiteral("Done"));
        // The CR LF pairs come back as \n with a final line end added, and the tags stay literal,
        // so the file is shown as plain text.
        QCOMPARE(help.text->toPlainText(), QStringLiteral("First\n\n<b>not bold</b>\n"));
        QVERIFY(!help.text->isReadOnly());
        const QPixmap picture = help.window.findChild<QLabel *>(QStringLiteral("imgAbout"))->pixmap();
        QCOMPARE(picture.size(), QSize(33, 33));
        QVERIFY(picture.hasAlpha());
        help.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help.window));
        QCOMPARE(QApplication::focusWidget(), help.text);
        QTest::mouseClick(help.done, Qt::LeftButton);
        QVERIFY(!help.window.isVisible());
    }
    folder.write(QStringLiteral("Help.txt"), "Second");
    HelpWindow again;
    QCOMPARE(again.text->toPlainText(), QStringLiteral("Second\n"));
}

void TestFrmHelp::showsNoticeWhenHelpFileIsMissing()
{
    TempFolder folder(TempFolder::Working); // the test's own folder holds no Help.txt either
    HelpWindow help;
    QVERIFY(help.text->toPlainText().contains(QStringLiteral("\"Help.txt\"")));
}

void TestFrmHelp::enterClosesFromTheTextBox()
{
    TempFolder folder(TempFolder::Working);
    folder.write(QStringLiteral("Help.txt"), "Text");
    HelpWindow help;
    help.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help.window));
    QSignalSpy accepted(&help.window, &QDialog::accepted);
    help.text->setFocus();
    // Return inside an editable text box would insert a line; here it accepts the dialog, once.
    QTest::keyClick(help.text, Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);
    QVERIFY(!help.window.isVisible());
    QCOMPARE(help.text->toPlainText(), QStringLiteral("Text\n")); // no line was added
}

void TestFrmHelp::ctrlEnterBreaksTheLine()
{
    TempFolder folder(TempFolder::Working);
    folder.write(QStringLiteral("Help.txt"), "AB");
    HelpWindow help;
    help.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help.window));
    QTextCursor cursor = help.text->textCursor();
    cursor.setPosition(1);
    help.text->setTextCursor(cursor);
    // The cursor sits between A and B, so the line break splits them, followed by the final line
    // end the reader adds.
    QTest::keyClick(help.text, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(help.window.isVisible());
    QCOMPARE(help.text->toPlainText(), QStringLiteral("A\nB\n"));
}

void TestFrmHelp::escapeDoesNotClose()
{
    TempFolder folder(TempFolder::Working);
    HelpWindow help;
    help.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help.window));
    QTest::keyClick(help.text, Qt::Key_Escape);
    QTest::keyClick(help.done, Qt::Key_Escape);
    QVERIFY(help.window.isVisible());
    // The title bar's close box still closes it.
    QVERIFY(help.window.close());
    QVERIFY(!help.window.isVisible());
}

QTEST_MAIN(TestFrmHelp)
#include "tst_frm_help.moc"

#include "app/look.h"
#include "widgets/file_list_box.h"
#include "widgets/folder_list_box.h"
#include "widgets/picture_area.h"

#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

#include "support/main_fixture.h"

using namespace lumbrix;
using namespace lumbrix::test;

/// The keys and the wheel on the picture, and where the focus goes when SET disables itself.
class MainKeysTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { applyClassicLook(*qApp); }
    void pictureKeysStep_data();
    void pictureKeysStep();
    void wheelStepsByNotches_data();
    void wheelStepsByNotches();
    void disabledButtonsMeanNoStep();
    void setPassesTheFocusToTheFileList_data();
    void setPassesTheFocusToTheFileList();

private:
    /// The main window on four pictures, showing the one at `index`, the picture area focused
    /// by a click on it when `focusPicture`.
    static void showPicture(MainFixture &f, int index, bool focusPicture = true);
    static void turnWheel(QWidget *widget, int delta);
};

namespace {
const QStringList Names = {"p0.bmp", "p1.bmp", "p2.bmp", "p3.bmp"};
} // namespace

void MainKeysTest::showPicture(MainFixture &f, int index, bool focusPicture)
{
    for (const QString &name : Names)
        f.dir.writePicture(name, {20, 20}, Qt::white, "BMP");
    f.open();
    f.clickFile(index);
    QCOMPARE(f.state.CurrentIndex, index);
    if (focusPicture) {
        auto *picture = f.get("picBoxMain");
        QTest::mouseClick(picture, Qt::LeftButton);
        QVERIFY(picture->hasFocus());
    }
}

void MainKeysTest::turnWheel(QWidget *widget, int delta)
{
    const QPoint at = widget->rect().center();
    QWheelEvent wheel(at,
        widget->mapToGlobal(at),
        QPoint(),
        QPoint(0, delta),
        Qt::NoButton,
        Qt::NoModifier,
        Qt::NoScrollPhase,
        false);
    QApplication::sendEvent(widget, &wheel);
}

void MainKeysTest::pictureKeysStep_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << 1 << 2;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0 << 1 << 2;
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << 1 << 2;
    QTest::newRow("Right on the keypad") << int(Qt::Key_Right) << int(Qt::KeypadModifier) << 1 << 2;
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << 2 << 1;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0 << 2 << 1;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << 2 << 1;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << 2 << 0;
    QTest::newRow("End") << int(Qt::Key_End) << 0 << 1 << 3;
    QTest::newRow("Shift+Space is no step") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << 1 << 1;
    QTest::newRow("Ctrl+End is no step") << int(Qt::Key_End) << int(Qt::ControlModifier) << 1 << 1;
    QTest::newRow("a letter is no step") << int(Qt::Key_N) << 0 << 1 << 1;
}

void MainKeysTest::pictureKeysStep()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, from);
    QFETCH(int, to);
    MainFixture f(false);
    showPicture(f, from);
    auto *picture = f.get("picBoxMain");

    QTest::keyClick(picture, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.state.CurrentIndex, to);
    QCOMPARE(f.get<FileListBox>("filSelect")->listIndex(), to);
    QTRY_COMPARE(f.panel(2), Names[to]);
    // As after a button: Next and Previous follow the new place, and the picture keeps the keys.
    QCOMPARE(f.get("cmdNext")->isEnabled(), to < Names.size() - 1);
    QCOMPARE(f.get("cmdPrevious")->isEnabled(), to > 0);
    QVERIFY(picture->hasFocus());
}

void MainKeysTest::wheelStepsByNotches_data()
{
    QTest::addColumn<QList<int>>("deltas"); // eighths of a degree, one wheel event each
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    QTest::newRow("a notch down") << QList<int> {-120} << 1 << 2;
    QTest::newRow("a notch up") << QList<int> {120} << 1 << 0;
    QTest::newRow("two notches in one event") << QList<int> {-240} << 0 << 2;
    QTest::newRow("three notches down") << QList<int> {-120, -120, -120} << 0 << 3;
    QTest::newRow("fine parts add up to a notch") << QList<int> {-40, -40, -40} << 1 << 2;
    QTest::newRow("parts short of a notch") << QList<int> {-40, -40, -39} << 1 << 1;
    QTest::newRow("a notch up after parts down") << QList<int> {-100, 120} << 1 << 0;
    QTest::newRow("past the last") << QList<int> {-120, -120, -120} << 2 << 3;
}

void MainKeysTest::wheelStepsByNotches()
{
    QFETCH(QList<int>, deltas);
    QFETCH(int, from);
    QFETCH(int, to);
    MainFixture f(false);
    // The wheel works on the picture under the pointer: the focus stays in the file list.
    showPicture(f, from, false);
    auto *picture = f.get("picBoxMain");
    for (int delta : deltas)
        turnWheel(picture, delta);
    QCOMPARE(f.state.CurrentIndex, to);
    QCOMPARE(f.get<FileListBox>("filSelect")->listIndex(), to);
    QTRY_COMPARE(f.panel(2), Names[to]);
    QVERIFY(f.get("filSelect")->hasFocus());
}

void MainKeysTest::disabledButtonsMeanNoStep()
{
    MainFixture f(false);
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("other")));
    showPicture(f, 1);
    // Another folder: the navigation buttons are disabled while the picture stays.
    QVERIFY(f.get<FolderListBox>("dirSelect")->setPath(f.dir.filePath(QStringLiteral("other"))).ok());
    for (const char *name : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        QVERIFY2(!f.get(name)->isEnabled(), name);
    auto *picture = f.get("picBoxMain");
    QTest::mouseClick(picture, Qt::LeftButton);
    const auto nothingHappened = [&] {
        QCOMPARE(f.state.CurrentIndex, 1);
        QCOMPARE(f.panel(2), Names[1]);
        for (const char *name : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
            QVERIFY2(!f.get(name)->isEnabled(), name);
    };
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Home, Qt::Key_End}) {
        QTest::keyClick(picture, key);
        nothingHappened();
        if (QTest::currentTestFailed())
            return;
    }
    for (int delta : {-120, 120}) {
        turnWheel(picture, delta);
        nothingHappened();
        if (QTest::currentTestFailed())
            return;
    }
}

void MainKeysTest::setPassesTheFocusToTheFileList_data()
{
    QTest::addColumn<int>("key"); // 0: a mouse click
    QTest::newRow("mouse") << 0;
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

void MainKeysTest::setPassesTheFocusToTheFileList()
{
    QFETCH(int, key);
    MainFixture f;
    auto *set = f.get<QPushButton>("cmdFormatSet");
    auto *cur = f.get("chkFormatCur");
    // Tick CUR from the keyboard and go on to SET, the next stop.
    cur->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cur, Qt::Key_Space);
    QTest::keyClick(cur, Qt::Key_Tab);
    QVERIFY(set->hasFocus());
    if (key)
        QTest::keyClick(set, Qt::Key(key));
    else
        QTest::mouseClick(set, Qt::LeftButton);

    QVERIFY(!set->isEnabled());
    QVERIFY(f.listed().contains(QStringLiteral("e.cur")));
    QVERIFY(f.get("filSelect")->hasFocus());
    // A second Enter lands in the list, not on Exit.
    QSignalSpy exits(f.window.get(), &FrmMain::exitRequested);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(exits.count(), 0);
}

QTEST_MAIN(MainKeysTest)
#include "tst_main_keys.moc"

/*
 * Tests the file and folder list boxes against real temporary folders: a folder that vanishes,
 * counts past the signed 16-bit range, which selections raise the click signal, and how the folder
 * list orders ancestors and subfolders. Each test builds its own TempFolder, so the files are
 * removed when that test returns.
 */
#include "app/look.h"
#include "widgets/file_list_box.h"
#include "widgets/folder_list_box.h"

#include <QSignalSpy>
#include <QtTest>

#include "support/temp_folder.h"

using namespace lumbrix;
using namespace lumbrix::test;

class ListBoxesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { applyClassicLook(*qApp); }
    void vanishedFolderEmptiesTheList();
    void beyondSixteenBitCounts();
    void userSelectionRaisesClick();
    void folderListShowsAncestorsAndSubfolders();
};

void ListBoxesTest::vanishedFolderEmptiesTheList()
{
    TempFolder dir;
    dir.write("a.gif", "");
    FileListBox list;
    list.setPattern("*.gif");
    QVERIFY(list.setPath(dir.path()).ok());
    QCOMPARE(list.listCount(), 1);
    // A folder that does not exist reports failure, empties the list and leaves nothing selected,
    // which the index shows as -1.
    QVERIFY(!list.setPath(dir.filePath("gone")).ok());
    QCOMPARE(list.listCount(), 0);
    QCOMPARE(list.listIndex(), -1);
}

void ListBoxesTest::beyondSixteenBitCounts()
{
    TempFolder dir;
    // 40000 is past 32767, the largest signed 16-bit value, so counts and indexes must not wrap
    // there.
    const int count = 40000;
    for (int i = 0; i < count; ++i)
        dir.write(QStringLiteral("f%1.bmp").arg(i), "");

    FileListBox list;
    list.setPattern("*.bmp");
    QVERIFY(list.setPath(dir.path()).ok());
    QCOMPARE(list.listCount(), count);
    // The order is by number, not plain text: as text "f9999" would sort after "f39999", which
    // could then not be last.
    QCOMPARE(list.list(0), QStringLiteral("f0.bmp"));
    QCOMPARE(list.list(count - 1), QStringLiteral("f39999.bmp"));
    list.setSelected(count - 1);
    QCOMPARE(list.listIndex(), count - 1);
    list.setSelected(count); // beyond the list: ignored
    QCOMPARE(list.listIndex(), count - 1);
}

void ListBoxesTest::userSelectionRaisesClick()
{
    TempFolder dir;
    for (const char *name : {"a.gif", "b.gif", "c.gif"})
        dir.write(name, "");
    FileListBox list;
    list.setPattern("*.gif");
    list.setPath(dir.path());
    list.show();
    // The list must be shown and exposed before visualRect gives real screen positions for the
    // mouse clicks below.
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy clicks(&list, &FileListBox::fileClicked);

    list.setSelected(1); // the program's selection is not the user's click
    QCOMPARE(clicks.count(), 0);

    const QPoint first = list.visualRect(list.model()->index(0, 0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(list.listIndex(), 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first); // the same entry again
    QCOMPARE(clicks.count(), 2);
    // Moving the selection with a key is the user's doing too, so it raises a third click and
    // lands on row 1.
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(list.listIndex(), 1);
}

void ListBoxesTest::folderListShowsAncestorsAndSubfolders()
{
    TempFolder dir;
    // ".hidden" is made so that the count below, ancestors plus two, shows hidden folders are left
    // out.
    for (const char *name : {"sub10", "sub9", ".hidden"})
        QVERIFY(QDir(dir.path()).mkdir(name));
    FolderListBox folders;
    QSignalSpy changes(&folders, &FolderListBox::changed);
    QVERIFY(folders.setPath(dir.path()).ok());
    QCOMPARE(changes.count(), 1);
    QVERIFY(folders.setPath(dir.path() + QStringLiteral("/")).ok()); // the folder it shows: no change
    QCOMPARE(changes.count(), 1);

    // One entry per level from the root down: for "/tmp/x" cleanPath has two slashes, giving 3
    // entries, "/" at 0 and "x" at 2.
    const int ancestors = QDir::cleanPath(dir.path()).count(QLatin1Char('/')) + 1;
    QCOMPARE(folders.count(), ancestors + 2);
    QCOMPARE(folders.item(0)->text(), QStringLiteral("/"));
    QCOMPARE(folders.item(ancestors - 1)->text(), QFileInfo(dir.path()).fileName());
    // sub9 comes before sub10, by number; as text "sub10" would come first.
    QCOMPARE(folders.item(ancestors)->text(), QStringLiteral("sub9"));
    QCOMPARE(folders.item(ancestors + 1)->text(), QStringLiteral("sub10"));

    // A missing folder fails without raising changed() and keeps the folder already shown.
    QVERIFY(!folders.setPath(dir.filePath("missing")).ok());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(folders.path(), QDir::cleanPath(dir.path()));
}

QTEST_MAIN(ListBoxesTest)
#include "tst_list_boxes.moc"

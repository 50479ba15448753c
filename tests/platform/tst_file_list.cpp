#include "platform/file_list.h"
#include "platform/folder_list.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumbrix;

class FileListTest : public QObject
{
    Q_OBJECT
private slots:
    void patterns_data();
    void patterns();
    void naturalOrder_data();
    void naturalOrder();
    void listsOnlyVisibleRegularFiles();
    void vanishedFolderIsAnError();
    void beyondSixteenBitCounts();
    void userSelectionRaisesClick();
    void folderListShowsAncestorsAndSubfolders();
};

void FileListTest::patterns_data()
{
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");

    QTest::newRow("extension") << "*.jpg"
                               << "photo.jpg" << true;
    QTest::newRow("upper-case extension") << "*.jpg"
                                          << "PHOTO.JPG" << true;
    QTest::newRow("only the end counts") << "*.jpg"
                                         << "photo.jpg.txt" << false;
    QTest::newRow("jpeg is not jpg") << "*.jpg"
                                     << "photo.jpeg" << false;
    QTest::newRow("second of several") << "*.bmp;*.jpg;*.jpeg;*.gif"
                                       << "a.GIF" << true;
    QTest::newRow("none of several") << "*.bmp;*.jpg;*.jpeg;*.gif"
                                     << "a.png" << false;
    QTest::newRow("question mark is one character") << "?.gif"
                                                    << "a.gif" << true;
    QTest::newRow("question mark is not two") << "?.gif"
                                              << "ab.gif" << false;
    QTest::newRow("star between") << "a*b*c.bmp"
                                  << "aXXbYYbc.bmp" << true;
    QTest::newRow("none matches itself only") << "none"
                                              << "none" << true;
    QTest::newRow("none matches no picture") << "none"
                                             << "none.jpg" << false;
    QTest::newRow("non-ASCII letters fold") << "\u00e4*.jpg"
                                            << "\u00c4pfel.JPG" << true;
    QTest::newRow("empty pattern matches nothing") << ""
                                                   << "a.jpg" << false;
}

void FileListTest::patterns()
{
    QFETCH(QString, patterns);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(FilePatterns(patterns).matches(name), matches);
}

void FileListTest::naturalOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");

    QTest::newRow("numbers by value") << QStringList {"img10.jpg", "img2.jpg", "img1.jpg"}
                                      << QStringList {"img1.jpg", "img2.jpg", "img10.jpg"};
    QTest::newRow("letter case ignored") << QStringList {"b.jpg", "A.jpg", "a2.jpg", "B1.jpg"}
                                         << QStringList {"A.jpg", "a2.jpg", "b.jpg", "B1.jpg"};
    QTest::newRow("equal but for case or zeros: a fixed order")
        << QStringList {"img2.jpg", "IMG2.jpg", "img02.jpg"} << QStringList {"IMG2.jpg", "img02.jpg", "img2.jpg"};
    QTest::newRow("numbers longer than 64 bits") << QStringList {"x100000000000000000000.bmp",
        "x99999999999999999999.bmp"} << QStringList {"x99999999999999999999.bmp", "x100000000000000000000.bmp"};
}

void FileListTest::naturalOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    std::sort(names.begin(), names.end(), naturalLess);
    QCOMPARE(names, sorted);
    // The same names in any first order end in the same order.
    std::reverse(names.begin(), names.end());
    std::sort(names.begin(), names.end(), naturalLess);
    QCOMPARE(names, sorted);
}

static void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void FileListTest::listsOnlyVisibleRegularFiles()
{
    QTemporaryDir dir;
    touch(dir.filePath("b.jpg"));
    touch(dir.filePath("a10.jpg"));
    touch(dir.filePath("a9.JPG"));
    touch(dir.filePath(".hidden.jpg"));
    touch(dir.filePath("back\\slash.jpg"));
    touch(dir.filePath("notes.txt"));
    QVERIFY(QDir(dir.path()).mkdir("folder.jpg"));
    QVERIFY(QFile::link(dir.filePath("b.jpg"), dir.filePath("link.jpg")));
    QVERIFY(QFile::link(dir.filePath("gone.jpg"), dir.filePath("broken.jpg")));

    const auto names = listMatchingFiles(dir.path(), "*.jpg");
    QVERIFY(names.ok());
    QCOMPARE(names.value(), (QStringList {"a9.JPG", "a10.jpg", "b.jpg", "back\\slash.jpg", "link.jpg"}));
}

void FileListTest::vanishedFolderIsAnError()
{
    QTemporaryDir dir;
    const QString gone = dir.filePath("gone");
    const auto names = listMatchingFiles(gone, "*.jpg");
    QVERIFY(!names.ok());
    QVERIFY(!names.error().isEmpty());

    FileListBox list;
    QVERIFY(list.setPath(dir.path()).ok());
    QVERIFY(!list.setPath(gone).ok());
    QCOMPARE(list.listCount(), 0);
    QCOMPARE(list.listIndex(), -1);
}

void FileListTest::beyondSixteenBitCounts()
{
    QTemporaryDir dir;
    const int count = 40000;
    for (int i = 0; i < count; ++i)
        touch(dir.filePath(QStringLiteral("f%1.bmp").arg(i)));

    FileListBox list;
    list.setPattern("*.bmp");
    QVERIFY(list.setPath(dir.path()).ok());
    QCOMPARE(list.listCount(), count);
    QCOMPARE(list.list(0), QStringLiteral("f0.bmp"));
    QCOMPARE(list.list(count - 1), QStringLiteral("f39999.bmp"));
    list.setSelected(count - 1);
    QCOMPARE(list.listIndex(), count - 1);
    list.setSelected(count); // beyond the list: ignored
    QCOMPARE(list.listIndex(), count - 1);
}

void FileListTest::userSelectionRaisesClick()
{
    QTemporaryDir dir;
    for (const char *name : {"a.gif", "b.gif", "c.gif"})
        touch(dir.filePath(name));
    FileListBox list;
    list.setPattern("*.gif");
    list.setPath(dir.path());
    list.show();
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
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(list.listIndex(), 1);
}

void FileListTest::folderListShowsAncestorsAndSubfolders()
{
    QTemporaryDir dir;
    for (const char *name : {"sub10", "sub9", ".hidden"})
        QVERIFY(QDir(dir.path()).mkdir(name));
    FolderListBox folders;
    QSignalSpy changes(&folders, &FolderListBox::changed);
    QVERIFY(folders.setPath(dir.path()).ok());
    QCOMPARE(changes.count(), 1);

    const int ancestors = QDir::cleanPath(dir.path()).count(QLatin1Char('/')) + 1;
    QCOMPARE(folders.count(), ancestors + 2);
    QCOMPARE(folders.item(0)->text(), QStringLiteral("/"));
    QCOMPARE(folders.item(ancestors - 1)->text(), QFileInfo(dir.path()).fileName());
    QCOMPARE(folders.item(ancestors)->text(), QStringLiteral("sub9"));
    QCOMPARE(folders.item(ancestors + 1)->text(), QStringLiteral("sub10"));

    QVERIFY(!folders.setPath(dir.filePath("missing")).ok());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(folders.path(), QDir::cleanPath(dir.path()));
}

QTEST_MAIN(FileListTest)
#include "tst_file_list.moc"

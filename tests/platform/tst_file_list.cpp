#include "platform/file_list.h"

#include <QtTest>

#include "support/temp_folder.h"

using namespace lumbrix;
using namespace lumbrix::test;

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
    void subfoldersInNaturalOrder();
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

void FileListTest::listsOnlyVisibleRegularFiles()
{
    TempFolder dir;
    for (const char *name : {"b.jpg", "a10.jpg", "a9.JPG", ".hidden.jpg", "back\\slash.jpg", "notes.txt"})
        dir.write(name, "");
    QVERIFY(QDir(dir.path()).mkdir("folder.jpg"));
    QVERIFY(QFile::link(dir.filePath("b.jpg"), dir.filePath("link.jpg")));
    QVERIFY(QFile::link(dir.filePath("gone.jpg"), dir.filePath("broken.jpg")));

    const auto names = listMatchingFiles(dir.path(), "*.jpg");
    QVERIFY(names.ok());
    QCOMPARE(names.value(), (QStringList {"a9.JPG", "a10.jpg", "b.jpg", "back\\slash.jpg", "link.jpg"}));
}

void FileListTest::vanishedFolderIsAnError()
{
    TempFolder dir;
    const auto names = listMatchingFiles(dir.filePath("gone"), "*.jpg");
    QVERIFY(!names.ok());
    QVERIFY(!names.error().isEmpty());
}

void FileListTest::subfoldersInNaturalOrder()
{
    TempFolder dir;
    for (const char *name : {"sub10", "sub9", ".hidden"})
        QVERIFY(QDir(dir.path()).mkdir(name));
    dir.write("file", "");
    const auto names = listSubfolders(dir.path());
    QVERIFY(names.ok());
    QCOMPARE(names.value(), (QStringList {"sub9", "sub10"}));
    QVERIFY(!listSubfolders(dir.filePath("missing")).ok());
    QVERIFY(!listSubfolders(dir.filePath("file")).ok());
}

QTEST_GUILESS_MAIN(FileListTest)
#include "tst_file_list.moc"

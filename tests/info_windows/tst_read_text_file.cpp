/*
 * Checks the text loader: raw bytes become a string whose lines all end in CR LF, decoded as UTF-8
 * when every byte sequence is valid and as Windows-1252 otherwise. The table test feeds bytes
 * straight to TextFromFileBytes. The other tests write real files into temporary folders and cover
 * missing files, the search order of readInfoText across the working folder and program folders,
 * and a byte limit that cuts at a line end.
 */
#include "info_windows/read_text_file.h"

#include <QtTest>

#include "support/temp_folder.h"

using namespace lumbrix;
using namespace lumbrix::test;

class TestReadTextFile : public QObject
{
    Q_OBJECT

private slots:
    void linesAndEncodings_data();
    void linesAndEncodings();
    void readsTheFileOrNothing();
    void fallsBackToProgramCopiesThenNotice();
    void longFileIsCutAtALineEnd();
};

void TestReadTextFile::linesAndEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // An empty file stays empty: the final CR LF is added only to a last line that lacks one, and
    // there is no line here.
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("no final line end") << QByteArray("A\r\nB") << QStringLiteral("A\r\nB\r\n");
    QTest::newRow("final CR LF adds no line") << QByteArray("A\r\nB\r\n") << QStringLiteral("A\r\nB\r\n");
    QTest::newRow("empty line inside") << QByteArray("A\r\n\r\nB") << QStringLiteral("A\r\n\r\nB\r\n");
    QTest::newRow("single CR LF") << QByteArray("\r\n") << QStringLiteral("\r\n");
    // A CR on its own ends a line and is widened to CR LF; in CR then CR LF the first CR ends an
    // empty line.
    QTest::newRow("lone CRs end lines") << QByteArray("A\rB\r") << QStringLiteral("A\r\nB\r\n");
    QTest::newRow("CR then CR LF") << QByteArray("A\r\r\nB") << QStringLiteral("A\r\n\r\nB\r\n");
    // A lone LF is not a line end: it stays in the text, the whole input is one line, and that
    // line gets the final CR LF.
    QTest::newRow("lone LFs stay in one line") << QByteArray("A\nB\n") << QStringLiteral("A\nB\n\r\n");
    QTest::newRow("Windows-1252") << QByteArray("caf\xe9 \x80 \x93q\x94 \x81")
                                  << QStringLiteral(u"caf\u00e9 \u20ac \u201cq\u201d \u0081\r\n");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\xb7\r\n")
                           << QStringLiteral(u"caf\u00e9 \u20ac \U0001F337\r\n");
    QTest::newRow("UTF-8 byte-order mark dropped") << QByteArray("\xef\xbb\xbf"
                                                                 "A")
                                                   << QStringLiteral("A\r\n");
    // One byte that breaks UTF-8 makes the whole file Windows-1252.
    QTest::newRow("mixed reads as Windows-1252")
        << QByteArray("\xc3\xa9 \xe9") << QStringLiteral(u"\u00c3\u00a9 \u00e9\r\n");
    // These three rows begin like UTF-8 but are rejected as invalid, so each byte is read as
    // Windows-1252 instead.
    QTest::newRow("overlong UTF-8 is not UTF-8") << QByteArray("\xc0\xaf") << QStringLiteral(u"\u00c0\u00af\r\n");
    QTest::newRow("UTF-8 cut short is not UTF-8") << QByteArray("A\xe2\x82") << QStringLiteral(u"A\u00e2\u201a\r\n");
    QTest::newRow("encoded surrogate is not UTF-8")
        << QByteArray("\xed\xa0\x80") << QStringLiteral(u"\u00ed\u00a0\u20ac\r\n");
}

void TestReadTextFile::linesAndEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    QCOMPARE(TextFromFileBytes(bytes), expected);
}

void TestReadTextFile::readsTheFileOrNothing()
{
    TempFolder folder(TempFolder::Working);
    folder.write(QStringLiteral("Present.txt"), "A\rB");
    QCOMPARE(ReadTextFile(QStringLiteral("Present.txt")), QStringLiteral("A\r\nB\r\n"));
    QCOMPARE(ReadTextFile(QStringLiteral("Nowhere.txt")), QString());
    // ReadTextFile gives an empty string for a missing file, the same as for an empty one;
    // tryReadTextFile tells them apart by returning nothing, and does so for a folder too.
    QVERIFY(!tryReadTextFile(QStringLiteral("Nowhere.txt")));
    QVERIFY(QDir().mkdir(QStringLiteral("Folder.txt")));
    QVERIFY(!tryReadTextFile(QStringLiteral("Folder.txt")));
}

void TestReadTextFile::fallsBackToProgramCopiesThenNotice()
{
    // An installed program keeps its copies in its data folder, a build beside the program.
    TempFolder installed;
    QVERIFY(QDir(installed.path()).mkpath(QStringLiteral("usr/share/lumbrix")));
    QVERIFY(QDir(installed.path()).mkpath(QStringLiteral("usr/bin")));
    installed.write(QStringLiteral("usr/share/lumbrix/Help.txt"), "installed copy");
    installed.write(QStringLiteral("usr/bin/Help.txt"), "stray copy beside the installed program");
    // Built from the bin folder, the list leads to the data folder under usr/share/lumbrix, whose
    // copy wins over the stray file beside the program.
    const QStringList installedCopies = programTextFolders(installed.filePath(QStringLiteral("usr/bin")));
    TempFolder build;
    build.write(QStringLiteral("Help.txt"), "build copy");
    TempFolder work(TempFolder::Working);

    // With no Help.txt yet in the working folder, each list's own copy is read.
    QCOMPARE(readInfoText(QStringLiteral("Help.txt"), installedCopies), QStringLiteral("installed copy\r\n"));
    QCOMPARE(
        readInfoText(QStringLiteral("Help.txt"), programTextFolders(build.path())), QStringLiteral("build copy\r\n"));

    work.write(QStringLiteral("Help.txt"), "local copy");
    // A file in the working folder is found before any program folder.
    QCOMPARE(readInfoText(QStringLiteral("Help.txt"), installedCopies), QStringLiteral("local copy\r\n"));
    // An empty file in the working folder is read as it is, not replaced by the installed copy.
    work.write(QStringLiteral("Help.txt"), "");
    QCOMPARE(readInfoText(QStringLiteral("Help.txt"), installedCopies), QString());

    const QString notice = readInfoText(QStringLiteral("ReadMe.txt"), installedCopies);
    QVERIFY(notice.contains(QStringLiteral("\"ReadMe.txt\"")));
    QVERIFY(notice.endsWith(QStringLiteral("\r\n")));
    // The notice is a single line, ending in one CR LF like every other text read.
    QCOMPARE(notice.count(QStringLiteral("\r\n")), 1);
}

void TestReadTextFile::longFileIsCutAtALineEnd()
{
    TempFolder folder(TempFolder::Working);
    // "caf\xc3\xa9" straddles the limit of 10 bytes: the cut goes back to the line end before it,
    // so the text stays UTF-8 and no line is split.
    folder.write(QStringLiteral("Long.txt"),
        "\xe2\x82\xac"
        "1\r\ncaf\xc3\xa9\r\n");
    // Counting bytes: three for the first character, one for 1 and two for CR LF make 6, caf makes
    // 9, and byte 10 starts a two-byte character, so the cut falls back to byte 6 and truncated is
    // set.
    const auto cut = tryReadTextFile(QStringLiteral("Long.txt"), 10);
    QVERIFY(cut);
    QVERIFY(cut->truncated);
    QCOMPARE(cut->text, QStringLiteral(u"\u20ac1\r\n"));

    // The file is 13 bytes, so a limit of 13 reads it whole and truncated stays false.
    const auto whole = tryReadTextFile(QStringLiteral("Long.txt"), 13);
    QVERIFY(whole);
    QVERIFY(!whole->truncated);
    QCOMPARE(whole->text, QStringLiteral(u"\u20ac1\r\ncaf\u00e9\r\n"));
}

QTEST_GUILESS_MAIN(TestReadTextFile)
#include "tst_read_text_file.moc"

/*
 * Table test for BuildFilePattern, which turns six format ticks into a semicolon-separated list of
 * extension globs, and listPatternFor, which turns that pattern into the one the file list uses.
 * JPEG adds two globs and WMF-EMF adds two, and nothing ticked gives an empty pattern that the
 * list shows as none.
 */
#include "main_window/file_pattern.h"

#include <QtTest>

using namespace lumbrix;

class FilePatternTest : public QObject
{
    Q_OBJECT
private slots:
    void build_data();
    void build();
};

void FilePatternTest::build_data()
{
    // Ticks for BMP, JPEG, GIF, WMF-EMF, ICO and CUR, in that order.
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("listPattern");

    QTest::newRow("as at start") << "111000"
                                 << "*.bmp;*.jpg;*.jpeg;*.gif"
                                 << "*.bmp;*.jpg;*.jpeg;*.gif";
    QTest::newRow("all six") << "111111"
                             << "*.bmp;*.jpg;*.jpeg;*.gif;*.wmf;*.emf;*.ico;*.cur"
                             << "*.bmp;*.jpg;*.jpeg;*.gif;*.wmf;*.emf;*.ico;*.cur";
    QTest::newRow("none: matches no picture") << "000000"
                                              << ""
                                              << "none";
    QTest::newRow("ico and cur") << "000011"
                                 << "*.ico;*.cur"
                                 << "*.ico;*.cur";
    QTest::newRow("gif and wmf") << "001100"
                                 << "*.gif;*.wmf;*.emf"
                                 << "*.gif;*.wmf;*.emf";
    QTest::newRow("jpeg only") << "010000"
                               << "*.jpg;*.jpeg"
                               << "*.jpg;*.jpeg";
    QTest::newRow("cur only") << "000001"
                              << "*.cur"
                              << "*.cur";
}

void FilePatternTest::build()
{
    QFETCH(QString, ticks);
    QFETCH(QString, pattern);
    QFETCH(QString, listPattern);

    // The tick string becomes a QList<bool> whose storage the span views; ticked must outlive the
    // BuildFilePattern call.
    QList<bool> ticked;
    for (const QChar c : ticks)
        ticked.append(c == QLatin1Char('1'));
    const QString built = BuildFilePattern(std::span<const bool>(ticked.constData(), ticked.size()));
    QCOMPARE(built, pattern);
    // Every row except the empty one passes through listPatternFor unchanged.
    QCOMPARE(listPatternFor(built), listPattern);
}

QTEST_GUILESS_MAIN(FilePatternTest)
#include "tst_file_pattern.moc"

#include <QProcess>
#include <QtTest>

// Programming errors that must stop the program in every build type, rather than go on with an
// undefined value or an unplaced control. Each runs in a child process (fatal_cases).
class FatalChecksTest : public QObject
{
    Q_OBJECT
private slots:
    void stopsTheProgram_data();
    void stopsTheProgram();
};

void FatalChecksTest::stopsTheProgram_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<QString>("says");

    // The same calls done right run to the end, so a stop below is the error's own.
    QTest::newRow("value of a success") << "value-of-success" << false << "";
    QTest::newRow("layout row as built") << "layout-as-built" << false << "";
    QTest::newRow("value of a failure") << "value-of-failure" << true << "the file is empty";
    QTest::newRow("member of a failure") << "member-of-failure" << true << "no such folder";
    QTest::newRow("layout row naming no control") << "misspelt-control" << true << "\"cmdFrist\"";
    QTest::newRow("layout row naming no container") << "misspelt-container" << true << "\"fraSelcet\"";
}

void FatalChecksTest::stopsTheProgram()
{
    QFETCH(QString, which);
    QFETCH(bool, stops);
    QFETCH(QString, says);

    QProcess child;
    child.start(QStringLiteral(LUMBRIX_FATAL_CASES), {which});
    QVERIFY(child.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    if (stops) {
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(errors.contains(says), qPrintable(errors));
    } else {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(errors));
    }
}

QTEST_GUILESS_MAIN(FatalChecksTest)
#include "tst_fatal_checks.moc"

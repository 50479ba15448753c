/*
 * Opens the hidden about window and checks that its only way out is the close button: the title
 * bar has no close box, Escape is ignored, and a click or Enter on the focused button finishes the
 * dialog.
 */
#include "info_windows/frm_about_easter_egg.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace lumbrix;

class TestFrmAboutEasterEgg : public QObject
{
    Q_OBJECT

private slots:
    void onlyCloseLeavesTheWindow();
};

void TestFrmAboutEasterEgg::onlyCloseLeavesTheWindow()
{
    FrmAboutEasterEgg egg;
    QVERIFY(!(egg.windowFlags() & Qt::WindowCloseButtonHint));
    auto *close = egg.findChild<QPushButton *>(QStringLiteral("cmdCloseEasterEgg"));
    QVERIFY(close);
    // Not the default button, so the Return press at the end reaches it through focus, not as the
    // dialog's default.
    QVERIFY(!close->isDefault());
    const QPixmap picture = egg.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap();
    QCOMPARE(picture.size(), QSize(127, 117));
    QVERIFY(picture.hasAlpha());
    egg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&egg));
    QCOMPARE(QApplication::focusWidget(), close);

    QTest::keyClick(close, Qt::Key_Escape);
    QVERIFY(egg.isVisible());

    // The spy is made after the Escape press, so that press cannot be counted; each later click or
    // Return must add exactly one.
    QSignalSpy finished(&egg, &QDialog::finished);
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!egg.isVisible());

    // Enter on the focused button presses it too.
    egg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&egg));
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Return);
    QCOMPARE(finished.count(), 2);
    QVERIFY(!egg.isVisible());
}

QTEST_MAIN(TestFrmAboutEasterEgg)
#include "tst_frm_about_easter_egg.moc"

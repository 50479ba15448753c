#include "app/app_state.h"
#include "main_window/frm_main.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "support/fakes.h"

using namespace lumbrix;
using namespace lumbrix::test;

namespace {

/// The main window on an empty temporary working folder.
struct MainWindow {
    QTemporaryDir dir;
    WorkingFolder cwd {dir.path()};
    FakeServices fakes;
    AppState state;
    FrmMain window {state, fakes.services};

    MainWindow()
    {
        window.load();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QWidget *control(const char *name) const { return window.findChild<QWidget *>(QLatin1String(name)); }

    /// A click on the window's bare surface: just below the picture area, left of "First".
    void clickBareSurface(int times = 1)
    {
        const QRect picture = control("picBoxMain")->geometry();
        const QRect first = control("cmdFirst")->geometry();
        const QPoint bare((picture.left() + first.left()) / 2, (picture.bottom() + first.bottom()) / 2 + 3);
        QCOMPARE(window.childAt(bare), nullptr);
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(&window, Qt::LeftButton, {}, bare);
    }

    /// Presses "&About" and returns the objectName of the window it opened, after leaving that
    /// window with `leave` (by default its own button).
    QString pressAbout(std::function<void(QWidget *)> leave = {})
    {
        QString opened;
        // The window is modal: inspect and close it from inside its own event loop.
        std::function<void(int)> whenOpen = [&](int triesLeft) {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal) {
                if (triesLeft > 0)
                    QTimer::singleShot(10, [&, triesLeft] {
                        whenOpen(triesLeft - 1);
                    });
                return;
            }
            opened = modal->objectName();
            if (leave) {
                leave(modal);
                return;
            }
            const bool egg = opened == QLatin1String("frmAboutEasterEgg");
            auto *button = modal->findChild<QPushButton *>(
                egg ? QStringLiteral("cmdCloseEasterEgg") : QStringLiteral("cmdAboutOk"));
            if (button)
                QTest::mouseClick(button, Qt::LeftButton);
            else
                modal->close();
        };
        QTimer::singleShot(0, [&] {
            whenOpen(200);
        });
        QTest::mouseClick(control("cmdFrmMainAbout"), Qt::LeftButton);
        return opened;
    }
};

const QString About = QStringLiteral("frmAbout");
const QString Dedication = QStringLiteral("frmAboutEasterEgg");

} // namespace

class TestAboutClicks : public QObject
{
    Q_OBJECT

private slots:
    void threeClicksOpenTheDedicationAndCloseResets();
    void countCarriesAcrossTheAboutWindow();
    void fourClicksKeepTheDedicationOutOfReach();
    void clicksOnControlsDoNotCount();
    void closingTheDedicationAnotherWayAlsoResets();
};

void TestAboutClicks::threeClicksOpenTheDedicationAndCloseResets()
{
    MainWindow main;
    main.clickBareSurface(3);
    QCOMPARE(main.state.AboutClicks, 3);
    QCOMPARE(main.pressAbout(), Dedication);
    QCOMPARE(main.state.AboutClicks, 0);
    QCOMPARE(main.pressAbout(), About);
    main.clickBareSurface(3);
    QCOMPARE(main.pressAbout(), Dedication);
}

void TestAboutClicks::countCarriesAcrossTheAboutWindow()
{
    MainWindow main;
    main.clickBareSurface(2);
    QCOMPARE(main.pressAbout(), About);
    QCOMPARE(main.state.AboutClicks, 2);
    main.clickBareSurface();
    QCOMPARE(main.pressAbout(), Dedication);
}

void TestAboutClicks::fourClicksKeepTheDedicationOutOfReach()
{
    MainWindow main;
    main.clickBareSurface(4);
    QCOMPARE(main.pressAbout(), About);
    main.clickBareSurface(3);
    QCOMPARE(main.pressAbout(), About);
    QCOMPARE(main.state.AboutClicks, 7);
}

void TestAboutClicks::clicksOnControlsDoNotCount()
{
    MainWindow main;
    main.clickBareSurface(2);
    for (const char *name : {"picBoxMain", "fraSelect", "fraOptions", "fraFormats", "sbrMain", "lblAutoResizeInfo"}) {
        QWidget *w = main.control(name);
        QVERIFY2(w, name);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3));
    }
    QCOMPARE(main.state.AboutClicks, 2);
    main.clickBareSurface();
    QCOMPARE(main.pressAbout(), Dedication);
}

void TestAboutClicks::closingTheDedicationAnotherWayAlsoResets()
{
    MainWindow main;
    main.clickBareSurface(3);
    // As a window manager's close command would.
    QCOMPARE(main.pressAbout([](QWidget *modal) {
        modal->close();
    }),
        Dedication);
    QCOMPARE(main.state.AboutClicks, 0);
}

QTEST_MAIN(TestAboutClicks)
#include "tst_about_clicks.moc"

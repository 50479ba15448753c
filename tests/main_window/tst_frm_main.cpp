/*
 * Drives the main window through MainFixture, which builds it over a temporary picture folder and
 * supplies fake message boxes, volumes and window opener that the tests inspect instead of real
 * dialogs. Each test sends keyboard, mouse, wheel or tooltip events to named controls, then reads
 * results back from the shared application state, the status bar panels, the file list and the
 * fakes. Tests that build the fixture with false prepare files or state first and then call
 * open(); the others start from the default files, which list four pictures.
 */
#include "app/look.h"
#include "core/app_state.h"
#include "main_window/frm_main.h"
#include "widgets/drive_list_box.h"
#include "widgets/file_list_box.h"
#include "widgets/folder_list_box.h"
#include "widgets/status_bar.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

#include "support/fakes.h"
#include "support/main_fixture.h"

using namespace lumbrix;
using namespace lumbrix::test;

class FrmMainTest : public QObject
{
    Q_OBJECT
private slots:
    // Applied once for the whole run, so the caption-fit, window size and focus-pixel checks
    // measure under this look.
    void initTestCase() { applyClassicLook(*qApp); }
    void startState();
    void captionsFitTheirControls();
    void focusOrder();
    void folderChangeCountsAndDisables();
    void formatClickWaitsForSet();
    void setBuildsPattern_data();
    void setBuildsPattern();
    void driveNotReadyChangesNothing();
    void driveReturnsToItsLastFolder();
    void vanishedFolderIsReported();
    void exitAsksToEnd();
    void bareSurfaceClicksCount();
    void wheelChangesOnlyTheFocusedDriveList();
    void repickingTheShownDriveChangesNothing();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void onlyTheLeftButtonPicksAFile_data();
    void onlyTheLeftButtonPicksAFile();
    void focusIsVisible_data();
    void focusIsVisible();
    void longNamesShowWholeAsTooltip();
    void statusPanelsShortenLongNamesInTheMiddle();
    void helpAndAboutOpenAsTheirOwnWindows();
    void slideShowReadsTheOptions();
};

void FrmMainTest::startState()
{
    // Opened only after files are written and leftover state is set, so the test sees what loading
    // the window does to them.
    MainFixture f(false);
    f.writeDefaultFiles();
    // Left over as if from an earlier run: loading the window resets them.
    f.state.ViewMode = 1;
    f.state.AboutClicks = 2;
    f.open();
    QCOMPARE(f.panel(1), QStringLiteral("Select Location and Image Format"));
    QCOMPARE(f.panel(2), QString());
    QCOMPARE(f.panel(3), QString());
    QCOMPARE(f.state.ViewMode, 0);
    QCOMPARE(f.state.AboutClicks, 0);
    QCOMPARE(f.state.ImageCount, 0);
    QVERIFY(f.state.ImageNames.isEmpty());

    // Until a picture is picked (navigation, Reload, slide show) or a format box changes (SET),
    // these stay disabled.
    for (const char *name :
        {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast", "cmdViewReload", "cmdSlideShow", "cmdFormatSet"})
        QVERIFY2(!f.get<QWidget>(name)->isEnabled(), name);
    for (const char *name : {"drvSelect",
             "dirSelect",
             "filSelect",
             "cmdFrmMainHelp",
             "cmdFrmMainAbout",
             "cmdExit",
             "txtSlideDelay",
             "sliderSlideDelay",
             "chkSlideRepeat",
             "optSlideRandom",
             "chkFormatCur"})
        QVERIFY2(f.get<QWidget>(name)->isEnabled(), name);

    // The initial pattern lists BMP, JPEG and GIF, upper-case extensions too, in natural order.
    QCOMPARE(f.get<FileListBox>("filSelect")->pattern(), QStringLiteral("*.bmp;*.jpg;*.jpeg;*.gif"));
    // a2 comes before a10, so the digits compare by value, and the upper-case .JPG is listed too.
    QCOMPARE(f.listed(), (QStringList {"a2.jpg", "a10.JPG", "b.bmp", "c.gif"}));
    // -1 means nothing is selected in the list yet.
    QCOMPARE(f.get<FileListBox>("filSelect")->listIndex(), -1);
    QCOMPARE(QDir(f.get<FolderListBox>("dirSelect")->path()), QDir(f.dir.path()));
    QCOMPARE(QApplication::focusWidget(), f.get<QWidget>("drvSelect"));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Lumbrix"));
    QCOMPARE(f.window->size(), QSize(981, 701));
}

void FrmMainTest::captionsFitTheirControls()
{
    MainFixture f;
    QStringList clipped;
    for (auto *button : f.window->findChildren<QAbstractButton *>()) {
        // Push buttons ask for a minimum width beyond their caption; only the caption counts.
        const bool push = qobject_cast<QPushButton *>(button);
        // For push buttons: caption width with the & mnemonic markers removed, since they are not
        // drawn, plus 8 pixels of margin; check boxes and option buttons use their size hint,
        // which counts the indicator.
        const int needed = push
            ? button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) + 8
            : button->sizeHint().width();
        // Also flags a button shorter than one line of its font.
        if (needed > button->width() || button->fontMetrics().height() > button->height())
            clipped << QStringLiteral("%1 (%2 > %3)").arg(button->objectName()).arg(needed).arg(button->width());
    }
    for (auto *label : f.window->findChildren<QLabel *>()) {
        if (!label->objectName().startsWith(QLatin1String("lbl")))
            continue; // status panels and the like
        if (label->sizeHint().width() > label->width() || label->sizeHint().height() > label->height())
            clipped << label->objectName();
    }
    for (auto *group : f.window->findChildren<QGroupBox *>()) {
        // A group's title needs 12 pixels beyond its text width to count as fitting.
        if (group->fontMetrics().horizontalAdvance(group->title()) + 12 > group->width())
            clipped << group->objectName();
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(", "))));
}

void FrmMainTest::focusOrder()
{
    MainFixture f;
    const QStringList expected = {"drvSelect",
        "dirSelect",
        "filSelect",
        "optSlideSelected",
        "chkFormatGif",
        "chkFormatJpgJpeg",
        "chkFormatBmp",
        "picBoxMain",
        "chkFormatWmfEmf",
        "chkFormatIco",
        "chkViewScale1",
        "chkFormatCur",
        "cmdExit",
        "txtSlideDelay",
        "sliderSlideDelay",
        "chkSlideRepeat",
        "cmdFrmMainHelp",
        "cmdFrmMainAbout"};
    QStringList seen;
    // Starts from the control that has focus when the window opens and presses Tab once per
    // expected entry, recording each stop.
    for (int i = 0; i < expected.size(); ++i) {
        QWidget *focus = QApplication::focusWidget();
        // The combo box's line of text or the list's viewport may hold focus for their owner.
        while (focus && focus->objectName().isEmpty())
            focus = focus->parentWidget();
        // (none) marks a stop where no named widget holds focus, so a failure still prints a
        // readable list.
        seen << (focus ? focus->objectName() : QStringLiteral("(none)"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(seen, expected);
}

void FrmMainTest::folderChangeCountsAndDisables()
{
    MainFixture f;
    // Row 1 is a10.JPG, the second name in natural order; picking it enables navigation.
    f.clickFile(1);
    QCOMPARE(f.panel(2), QStringLiteral("a10.JPG"));
    QVERIFY(f.get<QWidget>("cmdFirst")->isEnabled());

    auto *folders = f.get<FolderListBox>("dirSelect");
    const auto subs = folders->findItems(QStringLiteral("sub"), Qt::MatchExactly);
    QCOMPARE(subs.size(), 1);
    folders->setCurrentItem(subs.first());
    // Return on the highlighted entry enters that folder.
    QTest::keyClick(folders, Qt::Key_Return);

    QCOMPARE(QDir(folders->path()), QDir(f.dir.filePath(QStringLiteral("sub"))));
    QCOMPARE(f.listed(), QStringList {"only.bmp"});
    // The subfolder holds a single picture, so the count and panel say 1.
    QCOMPARE(f.state.ImageCount, 1);
    QCOMPARE(f.panel(1), QStringLiteral("Total: 1 Images found"));
    for (const char *name : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast", "cmdSlideShow"})
        QVERIFY2(!f.get<QWidget>(name)->isEnabled(), name);
    // The picture on show, its name and Reload are left alone.
    QVERIFY(f.get<QWidget>("cmdViewReload")->isEnabled());
    QCOMPARE(f.panel(2), QStringLiteral("a10.JPG"));
    // ImageNames still holds the four names of the folder the picture came from.
    QCOMPARE(f.state.ImageNames.size(), 4);
}

void FrmMainTest::formatClickWaitsForSet()
{
    MainFixture f;
    auto *ico = f.get<QCheckBox>("chkFormatIco");
    // tick toggles the box, so two ticks return it to unchecked.
    f.tick("chkFormatIco");
    QVERIFY(ico->isChecked());
    f.tick("chkFormatIco");
    QVERIFY(!ico->isChecked());
    // The net change is none, yet SET is enabled and the panel asks for it; the list keeps its
    // four files until SET is clicked.
    QVERIFY(f.get<QWidget>("cmdFormatSet")->isEnabled());
    QCOMPARE(f.panel(1), QStringLiteral("Click <SET> to refresh"));
    QCOMPARE(f.listed().size(), 4);
}

void FrmMainTest::setBuildsPattern_data()
{
    // The pattern itself is tst_file_pattern's; here, what SET does with it.
    // Ticks for BMP, JPEG, GIF, WMF-EMF, ICO and CUR, in that order.
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("listPattern");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("autoResize");

    QTest::newRow("as at start") << "111000"
                                 << "*.bmp;*.jpg;*.jpeg;*.gif"
                                 << "*.bmp;*.jpg;*.jpeg;*.gif" << 4 << true;
    QTest::newRow("none") << "000000"
                          << ""
                          << "none" << 0 << true;
    QTest::newRow("ico and cur") << "000011"
                                 << "*.ico;*.cur"
                                 << "*.ico;*.cur" << 2 << false;
    QTest::newRow("gif and wmf") << "001100"
                                 << "*.gif;*.wmf;*.emf"
                                 << "*.gif;*.wmf;*.emf" << 2 << false;
}

void FrmMainTest::setBuildsPattern()
{
    QFETCH(QString, ticks);
    QFETCH(QString, pattern);
    QFETCH(QString, listPattern);
    QFETCH(int, count);
    QFETCH(bool, autoResize);

    MainFixture f;
    auto *autoBox = f.get<QCheckBox>("chkViewScale1");
    f.tick("chkViewScale1"); // changed by hand first: SET decides regardless
    // It starts ticked, since one tick leaves it unchecked.
    QCOMPARE(autoBox->isChecked(), false);
    // A box ticked and unticked again still enables SET.
    f.tick("chkFormatCur");
    f.tick("chkFormatCur");
    const char *boxes[]
        = {"chkFormatBmp", "chkFormatJpgJpeg", "chkFormatGif", "chkFormatWmfEmf", "chkFormatIco", "chkFormatCur"};
    // Ticks only the boxes whose state differs from the row, in the column order BMP, JPEG, GIF,
    // WMF-EMF, ICO, CUR; for 000011 from the starting 111000 that unticks BMP, JPEG and GIF and
    // ticks ICO and CUR.
    for (int i = 0; i < 6; ++i) {
        if (f.get<QCheckBox>(boxes[i])->isChecked() != (ticks[i] == QLatin1Char('1')))
            f.tick(boxes[i]);
    }
    QTest::mouseClick(f.get<QPushButton>("cmdFormatSet"), Qt::LeftButton);

    // State keeps the built pattern, empty when nothing is ticked, while the file list gets the
    // list pattern, none in that case.
    QCOMPARE(f.state.FilePattern, pattern);
    QCOMPARE(f.get<FileListBox>("filSelect")->pattern(), listPattern);
    QCOMPARE(f.state.ImageCount, count);
    QCOMPARE(f.listed().size(), count);
    QCOMPARE(f.panel(1), QStringLiteral("Selection: %1 Images found").arg(count));
    QCOMPARE(autoBox->isChecked(), autoResize);
    // SET turns itself off once used, until a box changes again.
    QVERIFY(!f.get<QWidget>("cmdFormatSet")->isEnabled());
}

void FrmMainTest::driveNotReadyChangesNothing()
{
    MainFixture f;
    auto *drives = f.get<DriveListBox>("drvSelect");
    // The fake volumes offer two drives: the root and, one step down, a card reader that reports
    // not ready.
    QCOMPARE(drives->count(), 2);
    QCOMPARE(drives->drive(), QStringLiteral("/"));
    const QString pathBefore = f.get<FolderListBox>("dirSelect")->path();

    drives->setFocus();
    QTest::keyClick(drives, Qt::Key_Down); // picks the card reader

    // Picking a drive that is not ready shows one message and rolls the choice back.
    QCOMPARE(f.fakes.messages.shown.size(), 1);
    QCOMPARE(f.fakes.messages.shown[0].title, QStringLiteral("Drive Error"));
    QCOMPARE(f.fakes.messages.shown[0].text, QStringLiteral("Selected drive not ready\n\nPlease check disk or cd-rom"));
    QCOMPARE(f.get<FolderListBox>("dirSelect")->path(), pathBefore);
    QCOMPARE(f.listed().size(), 4);
    QCOMPARE(f.panel(1), QStringLiteral("Select Location and Image Format"));
    QCOMPARE(drives->drive(), QStringLiteral("/")); // back on the drive in use
}

void FrmMainTest::driveReturnsToItsLastFolder()
{
    MainFixture f(false);
    const QString usb = f.dir.filePath(QStringLiteral("usb"));
    const QString deeper = usb + QStringLiteral("/deeper");
    f.dir.writePicture(QStringLiteral("usb/deeper/x.gif"), {8, 8}, Qt::red, "BMP");
    f.open();
    // A folder of the fixture stands for a second volume, mounted below the root.
    f.fakes.volumes.list = {{QStringLiteral("/"), QString()}, {usb, QStringLiteral("USB")}};
    auto *drives = f.get<DriveListBox>("drvSelect");
    auto *folders = f.get<FolderListBox>("dirSelect");
    drives->refresh(folders->path());
    QCOMPARE(drives->drive(), QStringLiteral("/"));
    QVERIFY(folders->setPath(deeper).ok());
    QCOMPARE(drives->drive(), usb); // the drive list follows the folder onto the other volume

    drives->setFocus();
    QTest::keyClick(drives, Qt::Key_Up); // back to the root volume, where the user started
    // Returns to the fixture folder, not to /, because the root volume keeps the folder last used
    // there; with no default files written it holds no pictures, hence 0.
    QCOMPARE(folders->path(), f.dir.path());
    QCOMPARE(f.panel(1), QStringLiteral("Total: 0 Images found"));
    QTest::keyClick(drives, Qt::Key_Down); // and to the folder left on the other one
    // The other volume likewise brings back deeper, where x.gif is its one picture.
    QCOMPARE(folders->path(), deeper);
    QCOMPARE(f.listed(), QStringList {"x.gif"});
    QCOMPARE(f.panel(1), QStringLiteral("Total: 1 Images found"));
    // Neither change counts as a drive error.
    QVERIFY(f.fakes.messages.shown.isEmpty());
}

void FrmMainTest::vanishedFolderIsReported()
{
    MainFixture f;
    auto *folders = f.get<FolderListBox>("dirSelect");
    const QString before = folders->path();
    // The folder is removed behind the list's back, so the list still offers it.
    QVERIFY(QDir(f.dir.filePath(QStringLiteral("sub"))).removeRecursively());

    folders->setCurrentItem(folders->findItems(QStringLiteral("sub"), Qt::MatchExactly).first());
    QTest::keyClick(folders, Qt::Key_Return);

    QCOMPARE(f.fakes.messages.shown.size(), 1);
    QCOMPARE(f.fakes.messages.shown[0].title, QStringLiteral("Folder Error"));
    QVERIFY(f.fakes.messages.shown[0].text.contains(QStringLiteral("sub")));
    // The failed change leaves the folder and its four listed files in place.
    QCOMPARE(folders->path(), before);
    QCOMPARE(f.listed().size(), 4);

    // The folder on show vanishes too: SET lists nothing, and count and panel agree.
    QVERIFY(QDir(f.dir.path()).removeRecursively());
    // Any tick enables SET, which is needed to reach the refresh.
    f.tick("chkFormatGif");
    QTest::mouseClick(f.get<QPushButton>("cmdFormatSet"), Qt::LeftButton);
    QCOMPARE(f.state.ImageCount, 0);
    QCOMPARE(f.listed().size(), 0);
    QCOMPARE(f.panel(1), QStringLiteral("Selection: 0 Images found"));
    // SET on the vanished folder adds a second message to the one from the folder change.
    QCOMPARE(f.fakes.messages.shown.size(), 2);
}

void FrmMainTest::exitAsksToEnd()
{
    MainFixture f;
    // The Exit click is counted through exitRequested, one signal per click.
    QSignalSpy spy(f.window.get(), &FrmMain::exitRequested);
    QTest::mouseClick(f.get<QPushButton>("cmdExit"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
}

void FrmMainTest::bareSurfaceClicksCount()
{
    MainFixture f;
    // Below the picture area, left of "First": bare surface.
    QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, QPoint(200, 650));
    QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, QPoint(170, 300));
    QCOMPARE(f.state.AboutClicks, 2);
    // Controls, frames, the picture area and the status bar keep their clicks.
    for (const char *name :
        {"picBoxMain", "fraSelect", "fraFormats", "sbrMain", "cmdFrmMainHelp", "lblAutoResizeInfo"}) {
        auto *w = f.get<QWidget>(name);
        // cmdFrmMainHelp is skipped here, so of this list only the widgets that are not buttons
        // get clicked.
        if (qobject_cast<QAbstractButton *>(w))
            continue; // a button's click would open its window
        // A click three pixels in from the corner lands on the widget itself.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3));
    }
    QCOMPARE(f.state.AboutClicks, 2);
}

void FrmMainTest::wheelChangesOnlyTheFocusedDriveList()
{
    MainFixture f;
    auto *drives = f.get<DriveListBox>("drvSelect");
    const QString folder = f.get<FolderListBox>("dirSelect")->path();
    // Sends the wheel event straight to the drive list, so it arrives there whichever widget has
    // focus; a delta of -120 is one notch downward.
    const auto turn = [&] {
        // One notch down, towards the card reader (which is not ready).
        const QPoint at = drives->rect().center();
        QWheelEvent wheel(at,
            drives->mapToGlobal(at),
            QPoint(),
            QPoint(0, -120),
            Qt::NoButton,
            Qt::NoModifier,
            Qt::NoScrollPhase,
            false);
        QApplication::sendEvent(drives, &wheel);
    };

    // With focus on the file list, the wheel is ignored: no drive change and no message.
    f.get("filSelect")->setFocus();
    turn();
    QCOMPARE(drives->drive(), QStringLiteral("/"));
    QCOMPARE(f.get<FolderListBox>("dirSelect")->path(), folder);
    QVERIFY(f.fakes.messages.shown.isEmpty());
    QVERIFY(!drives->hasFocus()); // the wheel did not take the focus either

    drives->setFocus();
    // Now focused, one notch picks the card reader and brings up its not-ready message.
    turn();
    QCOMPARE(f.fakes.messages.shown.size(), 1);
    QCOMPARE(f.fakes.messages.shown[0].title, QStringLiteral("Drive Error"));
}

void FrmMainTest::repickingTheShownDriveChangesNothing()
{
    MainFixture f;
    // A picked picture and a pending format change set state that a folder change resets: enabled
    // navigation and the SET prompt.
    f.clickFile(0);
    f.tick("chkFormatGif");
    QCOMPARE(f.panel(1), QStringLiteral("Click <SET> to refresh"));
    auto *drives = f.get<DriveListBox>("drvSelect");
    auto *folders = f.get<FolderListBox>("dirSelect");
    QSignalSpy folderChanges(folders, &FolderListBox::changed);

    // Open the list and pick the drive it is on.
    drives->setFocus();
    // F4 opens the combo box's list; showing it and hiding it after Return take event processing,
    // hence the QTRY waits.
    QTest::keyClick(drives, Qt::Key_F4);
    QTRY_VERIFY(drives->view()->isVisible());
    QTest::keyClick(drives->view(), Qt::Key_Return);
    QTRY_VERIFY(!drives->view()->isVisible());

    QCOMPARE(drives->drive(), QStringLiteral("/"));
    // No folder change signal at all: the same drive was chosen, so nothing is reloaded.
    QCOMPARE(folderChanges.count(), 0);
    QCOMPARE(f.panel(1), QStringLiteral("Click <SET> to refresh"));
    for (const char *name : {"cmdFirst", "cmdLast", "cmdNext", "cmdSlideShow"})
        QVERIFY2(f.get(name)->isEnabled(), name);
    QVERIFY(f.fakes.messages.shown.isEmpty());
}

void FrmMainTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
}

void FrmMainTest::enterPressesTheFocusedButton()
{
    QFETCH(int, key);
    // The keypad Enter key carries the keypad modifier, as a real keypad press would.
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    MainFixture f;
    f.clickFile(1);
    QStringList pressed;
    for (auto *button : f.window->findChildren<QPushButton *>()) {
        // Earlier presses may have disabled buttons (SET turns itself off after use), so each is
        // re-enabled before its press.
        button->setEnabled(true); // whatever the presses before did to it
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        button->setFocus();
        QTest::keyClick(button, Qt::Key(key), modifiers);
        // A button counts as pressed only on exactly one clicked signal.
        if (clicks.count() == 1)
            pressed << button->objectName();
    }
    pressed.sort();
    QCOMPARE(pressed,
        (QStringList {"cmdExit",
            "cmdFirst",
            "cmdFormatSet",
            "cmdFrmMainAbout",
            "cmdFrmMainHelp",
            "cmdLast",
            "cmdNext",
            "cmdPrevious",
            "cmdSlideShow",
            "cmdViewReload"}));
    // Three of the presses opened windows, recorded by the fake opener rather than shown.
    QStringList windows = f.fakes.windows.names();
    windows.sort();
    QCOMPARE(windows, (QStringList {"frmAbout", "frmHelp", "frmSlideShow"}));

    // The window has no default button: Enter anywhere else presses nothing.
    QSignalSpy exits(f.window.get(), &FrmMain::exitRequested);
    const auto opened = f.fakes.windows.opened.size();
    // Enter in an edit box, a check box and the file list must neither exit nor open a window.
    for (const char *name : {"txtSlideDelay", "chkViewScale1", "filSelect"})
        QTest::keyClick(f.get(name), Qt::Key(key), modifiers);
    QCOMPARE(exits.count(), 0);
    QCOMPARE(f.fakes.windows.opened.size(), opened);
}

void FrmMainTest::onlyTheLeftButtonPicksAFile_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void FrmMainTest::onlyTheLeftButtonPicksAFile()
{
    QFETCH(int, button);
    MainFixture f;
    auto *list = f.get<FileListBox>("filSelect");
    // A right or middle click leaves the list unselected, no name in panel 2 and navigation off.
    f.clickFile(1, Qt::MouseButton(button));
    QCOMPARE(list->listIndex(), -1);
    QCOMPARE(f.panel(2), QString());
    QVERIFY(f.state.ImageNames.isEmpty());
    QVERIFY(!f.get("cmdFirst")->isEnabled());

    // After a left click selects row 0, clicks and a double click with the other button on rows 2
    // and 3 must not move the selection.
    f.clickFile(0);
    f.clickFile(2, Qt::MouseButton(button));
    QTest::mouseDClick(
        list->viewport(), Qt::MouseButton(button), {}, list->visualRect(list->model()->index(3, 0)).center());
    QCOMPARE(list->listIndex(), 0);
    QCOMPARE(f.state.CurrentIndex, 0);
    QCOMPARE(f.panel(2), QStringLiteral("a2.jpg"));
}

void FrmMainTest::focusIsVisible_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("after"); // Shift+Tab from this control gets there; none: as at start
    // With pictures false the folder is empty, so the file list takes focus with no rows.
    QTest::addColumn<bool>("pictures");
    QTest::newRow("drive list at start") << "drvSelect"
                                         << "" << true;
    QTest::newRow("file list, nothing selected") << "filSelect"
                                                 << "optSlideSelected" << true;
    QTest::newRow("empty file list") << "filSelect"
                                     << "optSlideSelected" << false;
    QTest::newRow("picture area") << "picBoxMain"
                                  << "chkFormatWmfEmf" << true;
    QTest::newRow("folder list") << "dirSelect"
                                 << "filSelect" << true;
    QTest::newRow("slider") << "sliderSlideDelay"
                            << "chkSlideRepeat" << true;
    QTest::newRow("check box") << "chkFormatGif"
                               << "chkFormatJpgJpeg" << true;
    QTest::newRow("button") << "cmdFrmMainHelp"
                            << "cmdFrmMainAbout" << true;
}

void FrmMainTest::focusIsVisible()
{
    QFETCH(QString, name);
    QFETCH(QString, after);
    QFETCH(bool, pictures);
    MainFixture f(false);
    if (pictures)
        f.writeDefaultFiles();
    f.open();
    auto *control = f.get(qPrintable(name));
    if (!after.isEmpty()) {
        f.get(qPrintable(after))->setFocus();
        // Focus arrives by Shift+Tab from the neighbour, the way a keyboard user reaches the
        // control, rather than by setFocus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    }
    QTRY_VERIFY(control->hasFocus());
    const QImage focused = control->grab().toImage();
    // Focus moves away by mouse reason, and the grab after it is the baseline without the mark.
    f.get("cmdExit")->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(!control->hasFocus());
    const QImage unfocused = control->grab().toImage();
    // A mark that shows: a line of pixels in the highlight colour, not a faint tint. (A ring about
    // "GIF" alone has some 60.)
    const QRgb highlight = control->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    // Counts pixels drawn in the highlight colour only while focused, so highlight already present
    // in the unfocused look adds nothing.
    int marked = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x)
            marked += focused.pixel(x, y) == highlight && unfocused.pixel(x, y) != highlight;
    }
    QVERIFY2(marked >= 40, qPrintable(QString::number(marked)));
}

void FrmMainTest::longNamesShowWholeAsTooltip()
{
    MainFixture f(false);
    // The tag in the name must show as text; converting the tooltip from HTML back to plain text
    // gives the name unchanged only if it was escaped.
    const QString longName = QStringLiteral("Demonsashimi-With-Wasabi  and <b>Ginger on a Plate 1.jpg");
    f.dir.writePicture(longName, {4, 4}, Qt::white, "JPG");
    f.dir.writePicture(QStringLiteral("a.jpg"), {4, 4}, Qt::white, "JPG");
    f.open();
    auto *list = f.get<FileListBox>("filSelect");
    QCOMPARE(f.listed(), (QStringList {"a.jpg", longName}));
    QVERIFY(list->nameFits(0));
    // Row 0 fits the list width; row 1 is too long to fit.
    QVERIFY(!list->nameFits(1));

    const auto hover = [&](int row) {
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        // A ToolTip help event at the row's centre, sent to the viewport where the rows are drawn,
        // does what the mouse resting there would.
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
    };
    hover(1);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), longName);
    // A name that fits has the list's own tooltip.
    QToolTip::hideText();
    hover(0);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Click to display the image"));
    QToolTip::hideText();
}

void FrmMainTest::statusPanelsShortenLongNamesInTheMiddle()
{
    MainFixture f(false);
    const QString longName = QStringLiteral(
        "Holiday 2023 - the long walk from the harbour to the lighthouse, <b>day 3 &amp; 4 (final).jpg");
    // The name carries markup and an entity that must stay literal in the panel and its tooltip.
    f.dir.writePicture(longName, {4, 4}, Qt::white, "JPG");
    f.dir.writePicture(QStringLiteral("a.jpg"), {4, 4}, Qt::white, "JPG");
    f.open();
    QCOMPARE(f.listed(), (QStringList {"a.jpg", longName}));
    auto *bar = f.get<StatusBar>("sbrMain");
    QWidget *panel = bar->childAt(QPoint(bar->width() / 2, bar->height() / 2)); // panel 2 is the middle
    QVERIFY(panel);
    // Hides any tooltip first, so isVisible afterwards reflects only this hover.
    const auto hover = [&] {
        QToolTip::hideText();
        const QPoint at = panel->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, panel->mapToGlobal(at));
        QApplication::sendEvent(panel, &help);
    };

    f.clickFile(1);
    QTRY_COMPARE(f.panel(2), longName); // the text itself stays whole
    const QString shown = bar->shownText(2);
    // The drawn text is shortened with an ellipsis in the middle, keeping both the start of the
    // name and its extension, and fits the panel width.
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("Holiday 2023")) && shown.endsWith(QStringLiteral("(final).jpg")),
        qPrintable(shown));
    QVERIFY(panel->fontMetrics().horizontalAdvance(shown) < panel->width());
    hover();
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), longName);

    // A name that fits is drawn whole and has no tooltip.
    f.clickFile(0);
    QTRY_COMPARE(f.panel(2), QStringLiteral("a.jpg"));
    QCOMPARE(bar->shownText(2), QStringLiteral("a.jpg"));
    hover();
    QVERIFY(!QToolTip::isVisible());
}

void FrmMainTest::helpAndAboutOpenAsTheirOwnWindows()
{
    MainFixture f;
    f.click("cmdFrmMainHelp");
    f.click("cmdFrmMainAbout");
    const auto &opened = f.fakes.windows.opened;
    // Names come in the order the windows were opened, Help first.
    QCOMPARE(f.fakes.windows.names(), (QStringList {"frmHelp", "frmAbout"}));
    // Help is a window of its own, belonging to none, so it gets a task bar button; About is
    // a dialog over the main window.
    QCOMPARE(opened[0].type, Qt::Window);
    QCOMPARE(opened[0].parent, nullptr);
    QCOMPARE(opened[1].type, Qt::Dialog);
    QCOMPARE(opened[1].parent, f.window.get());
}

void FrmMainTest::slideShowReadsTheOptions()
{
    MainFixture f;
    // FrmMain also serves as the slide show's source of options, read through the SlideShowSource
    // interface.
    const SlideShowSource &source = *f.window;
    QCOMPARE(QDir(source.folder()), QDir(f.dir.path()));
    // Neither first nor random at start, and looping on.
    QVERIFY(!source.startAtFirst() && !source.randomOrder() && source.loop());
    f.click("optSlideFirst");
    QVERIFY(source.startAtFirst() && !source.randomOrder());
    // The repeat box starts ticked, so one toggle turns looping off.
    f.tick("chkSlideRepeat");
    QVERIFY(!source.loop());
    f.click("optSlideRandom");
    // Random replaces First: the option buttons are exclusive.
    QVERIFY(!source.startAtFirst() && source.randomOrder());
}

QTEST_MAIN(FrmMainTest)
#include "tst_frm_main.moc"

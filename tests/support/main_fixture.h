#pragma once

#include "core/app_state.h"
#include "main_window/frm_main.h"
#include "platform/picture_loader.h"
#include "widgets/file_list_box.h"
#include "widgets/status_bar.h"

#include <QCheckBox>
#include <QtTest>

#include <memory>

#include "support/control.h"
#include "support/fakes.h"
#include "support/temp_folder.h"
#include "support/wait_for_pictures.h"

namespace lumbrix::test {

/// The main window on a temporary working folder, with fakes for every side effect. By default
/// the folder holds a few pictures and a subfolder; with `openNow` false, the test writes its
/// own files (and may set `state`) and then calls open().
struct MainFixture {
    TempFolder dir;
    FakeServices fakes;
    AppState state;
    PictureLoader pictures {fakes.clock};
    std::unique_ptr<FrmMain> window;

    explicit MainFixture(bool openNow = true)
    {
        if (!openNow)
            return;
        writeDefaultFiles();
        open();
    }

    /// Four pictures the initial pattern lists, one of each other format, and a subfolder.
    void writeDefaultFiles()
    {
        dir.writePicture(QStringLiteral("b.bmp"), {40, 30}, Qt::red, "BMP");
        dir.writePicture(QStringLiteral("a2.jpg"), {40, 30}, Qt::green, "JPG");
        dir.writePicture(QStringLiteral("a10.JPG"), {40, 30}, Qt::blue, "JPG");
        dir.writePicture(QStringLiteral("c.gif"), {40, 30}, Qt::white, "BMP");
        dir.writePicture(QStringLiteral("d.ico"), {32, 32}, Qt::yellow, "ICO");
        dir.writePicture(QStringLiteral("e.cur"), {32, 32}, Qt::yellow, "ICO");
        dir.writePicture(QStringLiteral("f.wmf"), {8, 8}, Qt::yellow, "BMP");
        dir.writePicture(QStringLiteral("sub/only.bmp"), {10, 10}, Qt::red, "BMP");
    }

    /// Starts the main window in the fixture's folder, with a drive that is not ready beside it.
    void open()
    {
        dir.makeWorking();
        fakes.volumes.list
            = {{QStringLiteral("/"), QString()}, {QStringLiteral("/media/card"), QStringLiteral("CARD")}};
        fakes.volumes.notReady = {QStringLiteral("/media/card")};
        window = std::make_unique<FrmMain>(state, fakes.services, pictures);
        window->load();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    /// The control named `name`; a name the window does not have stops the test program.
    template<typename W = QWidget> W *get(const char *name) const { return control<W>(window.get(), name); }
    /// Waits until the pictures asked for are drawn and those decoded ahead are ready.
    [[nodiscard]] bool waitForPictures() { return test::waitForPictures(pictures); }
    QString panel(int i) const { return get<StatusBar>("sbrMain")->panelText(i); }
    QStringList listed() const
    {
        auto *list = get<FileListBox>("filSelect");
        QStringList names;
        for (int i = 0; i < list->listCount(); ++i)
            names << list->list(i);
        return names;
    }
    /// Clicks a check box on its box, where a user would.
    void tick(const char *name) const
    {
        auto *box = get<QCheckBox>(name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    void clickFile(int row, Qt::MouseButton button = Qt::LeftButton) const
    {
        auto *list = get<FileListBox>("filSelect");
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), button, {}, rect.center());
    }
    void click(const char *name) const { QTest::mouseClick(get(name), Qt::LeftButton); }
    /// Clicks the window's bare surface: just below the picture area, left of "First".
    void clickBareSurface(int times = 1) const
    {
        const QRect picture = get("picBoxMain")->geometry();
        const QRect first = get("cmdFirst")->geometry();
        const QPoint bare((picture.left() + first.left()) / 2, (picture.bottom() + first.bottom()) / 2 + 3);
        QCOMPARE(window->childAt(bare), nullptr);
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(window.get(), Qt::LeftButton, {}, bare);
    }
};

} // namespace lumbrix::test

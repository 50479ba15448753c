#pragma once

#include "app/app_state.h"
#include "app/status_bar.h"
#include "main_window/frm_main.h"
#include "platform/file_list.h"

#include <QCheckBox>
#include <QtTest>

#include <memory>

#include "support/fakes.h"

namespace lumbrix::test {

/// The main window on a temporary working folder, by default holding a few pictures and a
/// subfolder. With `open` false, the test writes its own files and then calls open().
struct MainFixture {
    QTemporaryDir dir;
    std::unique_ptr<WorkingFolder> cwd;
    FakeServices fakes;
    AppState state;
    std::unique_ptr<FrmMain> window;

    explicit MainFixture(bool openNow = true)
    {
        if (!openNow)
            return;
        writePicture(dir.path(), QStringLiteral("b.bmp"), {40, 30}, Qt::red, "BMP");
        writePicture(dir.path(), QStringLiteral("a2.jpg"), {40, 30}, Qt::green, "JPG");
        writePicture(dir.path(), QStringLiteral("a10.JPG"), {40, 30}, Qt::blue, "JPG");
        writePicture(dir.path(), QStringLiteral("c.gif"), {40, 30}, Qt::white, "BMP");
        writePicture(dir.path(), QStringLiteral("d.ico"), {32, 32}, Qt::yellow, "ICO");
        writePicture(dir.path(), QStringLiteral("e.cur"), {32, 32}, Qt::yellow, "ICO");
        writePicture(dir.path(), QStringLiteral("f.wmf"), {8, 8}, Qt::yellow, "BMP");
        QDir(dir.path()).mkpath(QStringLiteral("sub"));
        writePicture(dir.path() + QStringLiteral("/sub"), QStringLiteral("only.bmp"), {10, 10}, Qt::red, "BMP");
        open();
    }

    /// Starts the main window in the fixture's folder, with a drive that is not ready beside it.
    void open()
    {
        cwd = std::make_unique<WorkingFolder>(dir.path());
        fakes.volumes.list
            = {{QStringLiteral("/"), QString()}, {QStringLiteral("/media/card"), QStringLiteral("CARD")}};
        fakes.volumes.notReady = {QStringLiteral("/media/card")};
        window = std::make_unique<FrmMain>(state, fakes.services);
        window->load();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    template<typename W> W *get(const char *name) const
    {
        auto *w = window->findChild<W *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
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
    void clickFile(int row) const
    {
        auto *list = get<FileListBox>("filSelect");
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

} // namespace lumbrix::test

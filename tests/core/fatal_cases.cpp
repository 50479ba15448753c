// Runs one programming error, named on the command line, for tst_fatal_checks to watch from outside:
// each must stop this program, whatever the build type.
#include "core/twip_layout.h"
#include "platform/result.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using namespace lumbrix;

int main(int argc, char *argv[])
{
    // An expected stop leaves no core file behind.
    const rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    QApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    if (which == QLatin1String("value-of-success"))
        return Result<int>(7).value() == 7 ? 0 : 1;
    if (which == QLatin1String("value-of-failure"))
        return Result<int>::failure(QStringLiteral("the file is empty")).value();
    if (which == QLatin1String("member-of-failure"))
        return static_cast<int>(Result<QString>::failure(QStringLiteral("no such folder"))->size());

    QWidget window;
    window.setObjectName(QStringLiteral("frmTest"));
    makeControl<QPushButton>(&window, "cmdFirst");
    if (which == QLatin1String("layout-as-built")) {
        const ControlLayout rows[] = {{"cmdFirst", nullptr, {15, 15, 150, 150}, 0, "&First"}};
        applyLayout(&window, rows);
        return window.findChild<QPushButton *>(QStringLiteral("cmdFirst"))->geometry() == QRect(1, 1, 10, 10) ? 0 : 1;
    }
    if (which == QLatin1String("misspelt-control")) {
        const ControlLayout rows[] = {{"cmdFrist", nullptr, {15, 15, 150, 150}, 0, "&First"}};
        applyLayout(&window, rows);
        return 0;
    }
    if (which == QLatin1String("misspelt-container")) {
        const ControlLayout rows[] = {{"cmdFirst", "fraSelcet", {15, 15, 150, 150}, 0, "&First"}};
        applyLayout(&window, rows);
        return 0;
    }
    std::fprintf(stderr, "no case %s\n", qPrintable(which));
    return 2;
}

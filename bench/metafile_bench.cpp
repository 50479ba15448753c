// One display of each crafted metafile (tests/platform/metafile/crafted_metafiles.h) and of the
// crafted pictures that ask the decoders for the most work, each in a
// fresh child process watched by this one: its wall and CPU time and the peak memory it adds
// to the idle process. A child that runs past the time limit or the memory cap is stopped,
// and the figure it reached is reported instead. Linux only: it reads /proc.

#include "platform/picture_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.h"
#include "tests/platform/metafile/crafted_metafiles.h"
#include "tests/platform/picture/crafted_pictures.h"
#include "tests/platform/picture/gif_fixtures.h"
#include "tests/support/large_pictures.h"

extern char **environ;

namespace lumbrix {

namespace {

struct Watched {
    bool finished = false;
    bool overTime = false;
    bool overMemory = false;
    double wallSeconds = 0;
    double cpuSeconds = 0; ///< of a child that was stopped
    qint64 maxRssKiB = 0;
};

/// CPU seconds process `pid` has used (user and system), from /proc.
double processCpuSeconds(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command name, which ends with the last ')'.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

/// Runs `argv` with its standard output in `outPath`, stopping it once it runs longer than
/// `seconds` or its resident memory passes `capKiB`.
Watched runWatched(const QList<QByteArray> &args, const QString &outPath, double seconds, qint64 capKiB)
{
    Watched w;
    QList<QByteArray> all = args;
    std::vector<char *> argv;
    for (QByteArray &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, 1, QFile::encodeName(outPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return w;
    QElapsedTimer timer;
    timer.start();
    const QString status = QStringLiteral("/proc/%1/status").arg(pid);
    while (true) {
        int code = 0;
        const pid_t done = waitpid(pid, &code, WNOHANG);
        if (done == pid) {
            w.finished = WIFEXITED(code) && WEXITSTATUS(code) == 0;
            break;
        }
        w.maxRssKiB = std::max(w.maxRssKiB, statusKiB(status, "VmRSS:"));
        w.overTime = timer.elapsed() > seconds * 1000;
        w.overMemory = w.maxRssKiB > capKiB;
        if (w.overTime || w.overMemory) {
            w.cpuSeconds = processCpuSeconds(pid);
            kill(pid, SIGKILL);
            waitpid(pid, &code, 0);
            break;
        }
        QThread::msleep(10);
    }
    w.wallSeconds = double(timer.elapsed()) / 1000;
    return w;
}

} // namespace

int craftedDisplayChild(const QString &path, const QString &tiny)
{
    displayOurs(tiny);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const QString self = QStringLiteral("/proc/self/status");
    const qint64 idle = statusKiB(self, "VmRSS:");
    QElapsedTimer wall;
    wall.start();
    const double cpu = cpuSeconds();
    const bool shown = displayOurs(path);
    const double cpuMs = (cpuSeconds() - cpu) * 1000;
    const qint64 wallMs = wall.elapsed();
    std::printf("%lld %lld %lld %.0f %d %d\n",
        qlonglong(idle),
        qlonglong(statusKiB(self, "VmHWM:")),
        qlonglong(wallMs),
        cpuMs,
        shown ? 1 : 0,
        reset ? 1 : 0);
    return 0;
}

int benchCraftedMetafiles(
    const QString &self, const QString &folder, double limitSeconds, qint64 capMiB, const QString &match)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;
    auto files = test::craftedMetafiles();
    const QByteArray photo = test::grainyJpeg(QSize(2048, 2048), QColor(90, 140, 60));
    files.push_back({QStringLiteral("jpeg-2048-first-scan-x300.jpg"), test::repeatedFirstScan(photo, 300)});
    files.push_back({QStringLiteral("jpeg-2048-first-scan-x600.jpg"), test::repeatedFirstScan(photo, 600)});
    files.push_back({QStringLiteral("gif-1px-5M-clear-codes.gif"), test::gifWithClearCodes(5'000'000)});
    files.push_back({QStringLiteral("gif-16384px-one-colour.gif"), test::oneColourGif(16384, 1)});
    files.push_back({QStringLiteral("gif-200-frames-4096px.gif"), test::oneColourGif(4096, 200, 0)});
    // Only the files whose names hold `match`, when it is given.
    std::erase_if(files, [&](const test::CraftedMetafile &f) {
        return !f.name.contains(match);
    });
    for (const auto &f : files) {
        const QString path = dir.filePath(f.name);
        if (QFileInfo(path).size() == f.bytes.size())
            continue;
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(f.bytes) != f.bytes.size())
            return 1;
    }
    const QString tiny = dir.filePath(QStringLiteral("tiny.emf"));
    {
        QFile out(tiny);
        if (!out.open(QIODevice::WriteOnly)
            || out.write(test::EmfWriter().brush(1, Qt::red).rect({100, 100, 200, 200}).finish()) < 0)
            return 1;
    }
    QTemporaryDir scratch;
    std::printf("Crafted metafiles: one display each in the main picture area (measure + fit + render), in a\n"
                "fresh process. wall and CPU ms; MiB: the peak memory the display adds to the idle process.\n"
                "A display is stopped past %.0f s or %lld MiB resident, and shows the figure it reached.\n\n",
        limitSeconds,
        qlonglong(capMiB));
    std::printf("%-38s %9s %9s %9s %9s  %s\n", "file", "KiB", "wall ms", "CPU ms", "MiB", "");
    int failures = 0;
    for (const auto &f : files) {
        const QString out = scratch.filePath(QStringLiteral("out"));
        const Watched w = runWatched({QFile::encodeName(self),
                                         "--crafted-child",
                                         QFile::encodeName(dir.filePath(f.name)),
                                         QFile::encodeName(tiny)},
            out,
            limitSeconds,
            capMiB * 1024);
        const double kib = double(f.bytes.size()) / 1024;
        if (!w.finished) {
            const QString why = w.overTime ? QStringLiteral("stopped after %1 s").arg(w.wallSeconds, 0, 'f', 0)
                : w.overMemory             ? QStringLiteral("stopped at %1 MiB").arg(w.maxRssKiB / 1024)
                                           : QStringLiteral("crashed after %1 s").arg(w.wallSeconds, 0, 'f', 1);
            std::printf("%-38s %9.0f %9s %9s %9s  %s (reached %lld MiB resident)\n",
                qPrintable(f.name),
                kib,
                w.overTime ? qPrintable(QStringLiteral(">%1").arg(qlonglong(w.wallSeconds * 1000))) : "-",
                qPrintable(QStringLiteral(">%1").arg(qlonglong(w.cpuSeconds * 1000))),
                w.overMemory ? qPrintable(QStringLiteral(">%1").arg(capMiB)) : "-",
                qPrintable(why),
                qlonglong(w.maxRssKiB / 1024));
            ++failures;
            continue;
        }
        QFile result(out);
        const QList<QByteArray> fields
            = result.open(QIODevice::ReadOnly) ? result.readAll().trimmed().split(' ') : QList<QByteArray>();
        if (fields.size() < 6) {
            std::printf("%-38s no result\n", qPrintable(f.name));
            ++failures;
            continue;
        }
        const double mib = double(fields[1].toLongLong() - fields[0].toLongLong()) / 1024;
        const qint64 wallMs = fields[2].toLongLong();
        const bool met = wallMs <= 1500 && mib <= 512;
        failures += met ? 0 : 1;
        std::printf("%-38s %9.0f %9lld %9s %9.1f  %s%s\n",
            qPrintable(f.name),
            kib,
            qlonglong(wallMs),
            fields[3].constData(),
            mib,
            fields[4] == "1" ? "shown" : "not shown",
            met ? "" : "  (goal: about a second, at most 512 MiB)");
    }
    std::printf("\n");
    return failures == 0 ? 0 : 1;
}

} // namespace lumbrix

// Times the real windows on real photos, each figure twice in one run: with the pictures
// loaded on the worker threads, as the program runs, and the way before, when the GUI thread
// opened, measured and decoded each picture itself (PictureLoader::setSynchronous). The
// figures: how long the window stands still during one display and the time from the click
// to the picture; Next at a person's pace; slides per second at 0.1 s a slide; peak memory;
// and the CPU time that the countdown's 2 ms steps cost. Runs on Qt's offscreen platform.

#include "core/app_state.h"
#include "core/message_box.h"
#include "core/secondary_window.h"
#include "core/services.h"
#include "main_window/frm_main.h"
#include "platform/clock.h"
#include "platform/picture_loader.h"
#include "platform/random_source.h"
#include "platform/url_opener.h"
#include "platform/volumes.h"
#include "slideshow/frm_slide_show.h"
#include "slideshow/slide_show_source.h"
#include "widgets/file_list_box.h"
#include "widgets/picture_area.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/chart_metafile.h"
#include "bench/measure.h"
#include "tests/platform/picture/gif_fixtures.h"
#include "tests/support/large_pictures.h"

namespace lumbrix {

namespace {

/// Side effects the benchmark never causes: no drives, boxes, addresses or windows.
struct QuietServices {
    struct Volumes final : VolumeSource {
        QList<Volume> volumes() const override { return {{QStringLiteral("/"), QString()}}; }
        bool isReady(const QString &) const override { return true; }
        QString volumeOf(const QString &) const override { return QStringLiteral("/"); }
    } volumes;
    struct Messages final : MessageBoxes {
        void inform(QWidget *, const QString &, const QString &) override { }
    } messages;
    struct Urls final : UrlOpener {
        bool open(QWidget *, const QUrl &) override { return true; }
    } urls;
    struct Windows final : WindowOpener {
        int runModal(QDialog &) override { return QDialog::Accepted; }
    } windows;
    SystemClock clock;
    SeededRandom random;
    Services services {volumes, messages, urls, windows, clock, random};
};

/// A loader that never trusts a file: nothing is decoded ahead or kept, every display decodes
/// its picture then and there.
constexpr qint64 neverSettled = std::numeric_limits<qint64>::max() / 2;
constexpr qint64 settles = 2'000'000'000;

/// How pictures are shown: on the workers (the program), or on the GUI thread (before).
enum class Way { Workers, GuiThread };

const char *nameOf(Way way)
{
    return way == Way::Workers ? "workers" : "before";
}

struct Options : SlideShowSource {
    QString path;
    bool random = false;
    bool startAtFirst() const override { return true; }
    bool randomOrder() const override { return random; }
    bool loop() const override { return true; }
    QString folder() const override { return path; }
};

/// `count` links named 001.jpg, 002.jpg, ... in `folder`, to `pictures` in turn: a folder of
/// different files (each is decoded on its own) without copying hundreds of megabytes.
QStringList linkPictures(const QString &folder, const QStringList &pictures, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1.%2")
                                 .arg(i + 1, 3, 10, QLatin1Char('0'))
                                 .arg(QFileInfo(pictures[i % pictures.size()]).suffix().toLower());
        QFile::link(QFileInfo(pictures[i % pictures.size()]).absoluteFilePath(), QDir(folder).filePath(name));
        names << name;
    }
    return names;
}

/// Lets the event loop run for `ms` milliseconds.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// The longest the event loop went without running a 5 ms timer, in wall time.
class BlockRecorder
{
public:
    BlockRecorder()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

/// The main window on `folder`, working in it, with its picture area and buttons at hand.
class MainWindowRun
{
public:
    MainWindowRun(const QString &folder, Way way, qint64 settleNs)
        : m_working(QDir::currentPath())
    {
        QDir::setCurrent(folder);
        m_pictures = std::make_unique<PictureLoader>(m_quiet.clock, settleNs);
        m_pictures->setSynchronous(way == Way::GuiThread);
        m_window = std::make_unique<FrmMain>(m_state, m_quiet.services, *m_pictures);
        m_window->load();
        list = m_window->findChild<FileListBox *>(QStringLiteral("filSelect"));
        first = m_window->findChild<QPushButton *>(QStringLiteral("cmdFirst"));
        next = m_window->findChild<QPushButton *>(QStringLiteral("cmdNext"));
        last = m_window->findChild<QPushButton *>(QStringLiteral("cmdLast"));
        previous = m_window->findChild<QPushButton *>(QStringLiteral("cmdPrevious"));
        area = m_window->findChild<PictureArea *>(QStringLiteral("picBoxMain"));
    }
    ~MainWindowRun()
    {
        m_window.reset();
        m_pictures.reset();
        QDir::setCurrent(m_working);
    }

    /// Runs `click` and waits until the picture it asks for is drawn on the canvas; returns
    /// the wall milliseconds from the click to then.
    double clickAndWait(const std::function<void()> &click)
    {
        bool drawn = false;
        QEventLoop loop;
        const auto connection = QObject::connect(area, &PictureArea::canvasChanged, [&] {
            drawn = true;
            loop.quit(); // leaves once the handler that drew has returned
        });
        QElapsedTimer clock;
        clock.start();
        click();
        if (!drawn) {
            QTimer::singleShot(300'000, &loop, [] {
                std::printf("no picture came within 5 minutes\n");
                std::exit(1);
            });
            loop.exec();
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(connection);
        return ms;
    }
    void clickFirstFile()
    {
        if (list->listCount() == 0) {
            std::printf("the file list is empty\n");
            std::exit(1);
        }
        list->setSelected(0);
        emit list->fileClicked();
    }
    /// Waits until every picture asked for is shown and all work ahead is done.
    void waitUntilIdle()
    {
        if (m_pictures->isIdle())
            return;
        QEventLoop loop;
        QObject::connect(m_pictures.get(), &PictureLoader::idle, &loop, &QEventLoop::quit);
        loop.exec();
    }

    FileListBox *list;
    QPushButton *first, *previous, *next, *last;
    PictureArea *area;

private:
    QString m_working;
    QuietServices m_quiet;
    AppState m_state;
    std::unique_ptr<PictureLoader> m_pictures;
    std::unique_ptr<FrmMain> m_window;
};

struct DisplayFigures {
    double clickToPictureMs = 0;
    double longestBlockMs = 0;
};

/// One cold display of the only picture in `folder` by a click in the file list: the time to
/// the picture, and the longest the window stood still meanwhile. The picture is shown once
/// before, uncounted, so that plugins and workers are up and its file is in the page cache.
DisplayFigures showOnce(const QString &folder, Way way)
{
    MainWindowRun run(folder, way, neverSettled);
    run.clickAndWait([&] {
        run.clickFirstFile();
    });
    run.waitUntilIdle();
    runFor(20);
    DisplayFigures figures;
    BlockRecorder recorder;
    runFor(20);
    figures.clickToPictureMs = run.clickAndWait([&] {
        run.clickFirstFile();
    });
    runFor(20); // the timer's next tick ends the block
    figures.longestBlockMs = recorder.longestMs();
    run.waitUntilIdle();
    return figures;
}

struct ShowFigures {
    double slidesPerSecond = 0;
    double cpuPerSecond = 0; ///< CPU seconds per second of show, all threads
    double countdownTicksPerSecond = 0;
    int hits = 0;
};

/// Runs a show at 0.1 s a slide over `names` in `folder` for `seconds`.
ShowFigures runShow(const QString &folder,
    const QStringList &names,
    bool random,
    Way way,
    bool decodeAhead,
    double seconds,
    bool countdown = true)
{
    QuietServices quiet;
    PictureLoader pictures(quiet.clock, decodeAhead ? settles : neverSettled);
    pictures.setSynchronous(way == Way::GuiThread);
    AppState state;
    state.ImageNames = names;
    state.ImageCount = int(names.size());
    state.SlideDelay = 0; // raised to 0.1 s by the show
    Options options;
    options.path = folder;
    options.random = random;
    FrmSlideShow show(state, quiet.services, options, pictures);
    auto *slideTimer = show.findChild<QTimer *>(QStringLiteral("tmrSlideShow"));
    auto *countdownTimer = show.findChild<QTimer *>(QStringLiteral("tmrSlideTimeProgressBar"));
    int slides = 0;
    int ticks = 0;
    // Connected after the window's own handlers, so these run after them. The next tick comes
    // a slide interval after a slide is drawn, so ticks count the slides shown.
    QObject::connect(slideTimer, &QTimer::timeout, [&] {
        ++slides;
        if (!countdown)
            countdownTimer->stop();
    });
    QObject::connect(countdownTimer, &QTimer::timeout, [&] {
        ++ticks;
    });
    // Restored: the slides at the layout's own size, as the figures before were taken (the
    // offscreen screen is smaller than the layout, and the layout scales with the window).
    show.showNormal();
    runFor(1000); // the first slides, the worker threads and the caches warm up
    slides = 0;
    ticks = 0;
    const double cpuStart = bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(int(seconds * 1000));
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    ShowFigures figures;
    figures.slidesPerSecond = slides / elapsed;
    figures.cpuPerSecond = (bench::cpuSeconds() - cpuStart) / elapsed;
    figures.countdownTicksPerSecond = ticks / elapsed;
    figures.hits = pictures.hits();
    show.accept();
    return figures;
}

/// The wall and CPU milliseconds from the first slide tick to the slide drawn, with the
/// slideshow window at `size` on the first of `names` in `folder`: a new window and loader
/// each time, so nothing is kept from before.
std::pair<double, double> firstSlideMs(const QString &folder, const QStringList &names, QSize size)
{
    QuietServices quiet;
    PictureLoader pictures(quiet.clock, neverSettled);
    AppState state;
    state.ImageNames = names;
    state.ImageCount = int(names.size());
    state.SlideDelay = 10;
    Options options;
    options.path = folder;
    FrmSlideShow show(state, quiet.services, options, pictures);
    show.showNormal();
    show.resize(size);
    runFor(20);
    auto *area = show.findChild<PictureArea *>(QStringLiteral("picBoxSlide"));
    QEventLoop loop;
    const auto connection = QObject::connect(area, &PictureArea::canvasChanged, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    const double cpu = bench::cpuSeconds();
    QMetaObject::invokeMethod(&show, "tmrSlideShowTimer", Qt::DirectConnection); // the tick, without waiting for it
    loop.exec();
    const std::pair<double, double> ms {double(wall.nsecsElapsed()) / 1e6, (bench::cpuSeconds() - cpu) * 1000};
    QObject::disconnect(connection);
    show.accept();
    return ms;
}

struct StepFigures {
    double medianMs = 0;
    double worstMs = 0;
};

/// Steps through `folder` with Next, one step every `paceMs`, and times each click until its
/// picture is drawn on the screen.
StepFigures stepThrough(const QString &folder, int steps, int paceMs, Way way, bool decodeAhead)
{
    std::vector<double> times;
    {
        MainWindowRun run(folder, way, decodeAhead ? settles : neverSettled);
        run.clickAndWait([&] {
            run.clickFirstFile();
        });
        for (int i = 0; i < steps && run.next->isEnabled(); ++i) {
            runFor(paceMs); // a person looks at the picture
            times.push_back(run.clickAndWait([&] {
                run.next->click();
                run.area->repaint();
            }));
        }
        run.waitUntilIdle();
    }
    StepFigures figures;
    figures.medianMs = bench::median(times);
    figures.worstMs = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    return figures;
}

qint64 statusKiB(const char *field)
{
    return lumbrix::statusKiB(QStringLiteral("/proc/self/status"), field);
}

/// In a child process: the peak memory (KiB) that a session in the main window on `folder`
/// adds to its idle memory, once the first picture (a tiny one) has been shown. "session":
/// Next pressed ten times in a burst, then Last, Previous and First 0.3 s apart, then five steps
/// at a person's pace, with decoding ahead; "one": one cold display of the last picture, on
/// the GUI thread.
int memoryChild(const QString &what, Way way, const QString &folder)
{
    MainWindowRun run(folder, way, what == QLatin1String("one") ? neverSettled : settles);
    run.clickAndWait([&] {
        run.clickFirstFile();
    });
    run.waitUntilIdle();
    runFor(200);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const qint64 idle = statusKiB("VmRSS:");
    if (what == QLatin1String("one")) {
        run.clickAndWait([&] {
            run.last->click();
        });
    } else {
        for (int i = 0; i < 10; ++i)
            run.next->click();
        // Each while the one before is still being decoded: the most there can be on its way.
        run.last->click();
        runFor(300);
        run.previous->click();
        runFor(300);
        run.first->click();
        run.waitUntilIdle();
        for (int i = 0; i < 5; ++i) {
            runFor(300);
            run.clickAndWait([&] {
                run.next->click();
            });
        }
    }
    run.waitUntilIdle();
    const qint64 peak = statusKiB("VmHWM:");
    std::printf("%lld %lld %d\n", idle, peak, reset ? 1 : 0);
    return reset ? 0 : 1;
}

double memoryMiB(const QString &what, Way way, const QString &folder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--memory-child"), what, QString::fromLatin1(nameOf(way)), folder});
    if (!child.waitForFinished(300'000) || child.exitCode() != 0)
        return -1;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() < 3)
        return -1;
    return double(fields[1].toLongLong() - fields[0].toLongLong()) / 1024.0;
}

/// The window during one display of each picture, both ways. Returns the goals not met.
int benchDisplays(const QList<std::pair<QString, QString>> &pictures, const QString &work, int runs)
{
    std::printf("One display in the main window by a click in the file list, each picture decoded cold\n"
                "(nothing ahead), median of %d: the longest the event loop stood still (a 5 ms timer),\n"
                "and the wall time from the click to the picture drawn, ms. before: the GUI thread\n"
                "decodes; workers: as the program runs now.\n\n"
                "  %-26s %9s %9s   %9s %9s %7s\n",
        runs,
        "",
        "stood:",
        "",
        "picture:",
        "",
        "");
    std::printf("  %-26s %9s %9s   %9s %9s %7s\n", "picture", "before", "workers", "before", "workers", "ratio");
    int failures = 0;
    for (const auto &[what, path] : pictures) {
        const QString folder = QDir(work).filePath(QStringLiteral("one-") + QFileInfo(path).fileName());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // Under a name the file list shows from the start; the content decides the format.
        const QString suffix = QFileInfo(path).suffix().toLower();
        const QString name = QStringLiteral("picture.")
            + (suffix == QLatin1String("jpg") || suffix == QLatin1String("gif") ? suffix : QStringLiteral("bmp"));
        QFile::link(QFileInfo(path).absoluteFilePath(), QDir(folder).filePath(name));
        std::vector<double> stood[2], shown[2];
        for (int i = 0; i < runs; ++i) {
            for (const Way way : {Way::GuiThread, Way::Workers}) {
                const DisplayFigures f = showOnce(folder, way);
                stood[int(way)].push_back(f.longestBlockMs);
                shown[int(way)].push_back(f.clickToPictureMs);
            }
        }
        const double before = bench::median(shown[int(Way::GuiThread)]);
        const double now = bench::median(shown[int(Way::Workers)]);
        const double ratio = now / before;
        const double stoodNow = bench::median(stood[int(Way::Workers)]);
        // The goal applies to displays that take long enough to measure well.
        const bool met = ratio <= 1.10 || now - before < 5;
        failures += met ? 0 : 1;
        std::printf("  %-26s %9.1f %9.1f   %9.1f %9.1f %7.2f%s\n",
            qPrintable(what),
            bench::median(stood[int(Way::GuiThread)]),
            stoodNow,
            before,
            now,
            ratio,
            met ? "" : "  NOT met");
    }
    std::printf("  goals: the window stands still at most 50 ms; the picture no more than 10%% later than before\n");
    return failures;
}

/// An animated GIF of `side` x `side` * 3 / 4 whose `frames` frames follow each other every
/// 40 ms for ever: the first a full picture of 252 colours with some grain, the others either
/// a sprite of a fifth of the width moving across it (`sprite`), or, like a film made a GIF,
/// the whole picture again, shifted.
QByteArray animatedGif(int side, int frames, bool sprite)
{
    const QSize screen(side, side * 3 / 4);
    QList<QRgb> colors;
    for (int i = 0; i < 252; ++i)
        colors.append(qRgb(i / 42 * 51, i / 6 % 7 * 42, i % 6 * 51));
    test::GifSpec spec {screen, colors, 0, {}};
    quint32 grain = 1;
    const auto picture = [&](QRect rect, int shift) {
        return test::gifImage(rect, [&, shift](int x, int y) {
            grain = grain * 1664525u + 1013904223u;
            const double u = double(x + rect.left() + shift) / side, v = double(y + rect.top()) / side;
            const auto level = [&](double value, int levels) {
                return std::clamp(int(value * levels + (grain >> 24) / 256.0 - 0.5), 0, levels - 1);
            };
            return level(0.5 + 0.45 * std::sin(6.0 * u + 2.0 * v), 6) * 42
                + level(0.5 + 0.45 * std::sin(5.0 * v - 3.0 * u * u), 7) * 6
                + level(0.5 + 0.45 * std::cos(9.0 * u * v), 6);
        });
    };
    for (int i = 0; i < frames; ++i) {
        const int step = i * (screen.width() - screen.width() / 5) / frames;
        test::GifImageSpec image = i == 0 || !sprite
            ? picture(QRect(QPoint(0, 0), screen), i * side / frames)
            : picture(QRect(step, screen.height() / 3, screen.width() / 5, screen.height() / 5), side / 2);
        image.disposal = 1;
        image.delayCs = 4;
        spec.images.append(image);
    }
    return test::encodeGifSpec(spec);
}

struct PlayFigures {
    double cpuPercent = 0; ///< CPU time of the whole process per second of playing, in percent
    double framesPerSecond = 0;
};

/// Plays `gif` in the main window for `seconds`, as the program does.
PlayFigures playInMainWindow(const QString &folder, double seconds)
{
    MainWindowRun run(folder, Way::Workers, neverSettled);
    run.clickAndWait([&] {
        run.clickFirstFile();
    });
    run.waitUntilIdle();
    runFor(300);
    int frames = 0;
    QObject::connect(run.area, &PictureArea::canvasChanged, [&] {
        ++frames;
    });
    const double cpu = bench::cpuSeconds();
    runFor(int(seconds * 1000));
    return {100 * (bench::cpuSeconds() - cpu) / seconds, frames / seconds};
}

/// Plays `gif` for `seconds` as Qt's reader does it: QMovie decodes each frame whole on the GUI
/// thread and scales it to `drawSize`, shown in a label.
PlayFigures playWithQMovie(const QString &path, QSize drawSize, double seconds)
{
    QLabel label;
    label.resize(drawSize);
    QMovie movie(path);
    movie.setScaledSize(drawSize);
    movie.setCacheMode(QMovie::CacheNone);
    label.setMovie(&movie);
    label.show();
    movie.start();
    runFor(300);
    int frames = 0;
    QObject::connect(&movie, &QMovie::frameChanged, [&] {
        ++frames;
    });
    const double cpu = bench::cpuSeconds();
    runFor(int(seconds * 1000));
    return {100 * (bench::cpuSeconds() - cpu) / seconds, frames / seconds};
}

/// What playing an animated GIF costs while it plays, against Qt's reader.
int benchAnimation(double seconds)
{
    std::printf("An animated GIF playing in the main window, 25 frames a second for ever: CPU time of the\n"
                "whole process (all threads) per second of playing, in %%, over %.0f s. ours: the program,\n"
                "frames composed at the drawn size on its worker; QMovie: Qt's reader decoding each frame\n"
                "whole and scaling it on the GUI thread. The still: the window showing the first frame\n"
                "of the sprite GIF as a BMP, for what the window costs doing nothing.\n\n",
        seconds);
    std::printf("  %-34s %10s %8s %10s %8s %7s\n", "GIF", "ours %CPU", "fps", "QMovie", "fps", "ratio");
    QTemporaryDir dir;
    for (const auto &[what, side, sprite] : {std::tuple("800 x 600, a moving sprite", 800, true),
             std::tuple("800 x 600, whole frames", 800, false),
             std::tuple("2000 x 1500, whole frames", 2000, false)}) {
        const QString folder = dir.filePath(QStringLiteral("anim-%1-%2").arg(side).arg(sprite));
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(QStringLiteral("anim.gif"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(animatedGif(side, 25, sprite)) < 0)
            return 1;
        file.close();
        const PlayFigures ours = playInMainWindow(folder, seconds);
        QSize drawSize;
        {
            MainWindowRun run(folder, Way::Workers, neverSettled);
            drawSize = QSize(side, side * 3 / 4).scaled(run.area->canvasSize(), Qt::KeepAspectRatio);
        }
        const PlayFigures qt = playWithQMovie(path, drawSize, seconds);
        std::printf("  %-34s %10.1f %8.1f %10.1f %8.1f %7.2f\n",
            what,
            ours.cpuPercent,
            ours.framesPerSecond,
            qt.cpuPercent,
            qt.framesPerSecond,
            qt.cpuPercent / ours.cpuPercent);
        if (sprite) {
            const QString still = dir.filePath(QStringLiteral("still"));
            QDir().mkpath(still);
            QImage(path).save(QDir(still).filePath(QStringLiteral("still.bmp")));
            const PlayFigures idle = playInMainWindow(still, seconds);
            std::printf("  %-34s %10.1f\n", "the still, for comparison", idle.cpuPercent);
        }
    }
    std::printf("  (ratio: QMovie's CPU over ours; no goal is set, the figures are for the record)\n\n");
    return 0;
}

/// The first slide at the laid-out size and maximised on 1920 x 1080; returns the number of
/// goals not met.
int benchFirstSlide(const QStringList &photos, const QString &large, const QString &work, int runs)
{
    int failures = 0;
    std::printf("\nThe first slide, from the slide tick to the slide drawn: the window at its laid-out size\n"
                "(936 x 670 px slides) and maximised on a 1920 x 1080 screen (1920 x 1050 beside its title\n"
                "bar: the layout scaled by 1.5, 1402 x 1004 px slides), alternately, a new window each time; median of "
                "%d, ms wall and CPU.\n",
        runs);
    {
        QList<std::pair<const char *, QString>> pictures = {{"12 MP photo", photos.first()}};
        if (!large.isEmpty())
            pictures.append({"48 MP photo", large});
        for (const auto &[what, picture] : pictures) {
            const QString folder = QDir(work).filePath(QStringLiteral("first_%1").arg(QFileInfo(picture).baseName()));
            QDir().mkpath(folder);
            const QStringList names = linkPictures(folder, {picture}, 1);
            std::vector<double> smallWall, smallCpu, largeWall, largeCpu;
            firstSlideMs(folder, names, QSize(1018, 701)); // warming up
            for (int i = 0; i < runs; ++i) {
                const auto [w1, c1] = firstSlideMs(folder, names, QSize(1018, 701));
                const auto [w2, c2] = firstSlideMs(folder, names, QSize(1920, 1050));
                smallWall.push_back(w1);
                smallCpu.push_back(c1);
                largeWall.push_back(w2);
                largeCpu.push_back(c2);
            }
            const double ratio = bench::median(largeWall) / bench::median(smallWall);
            const bool met = ratio <= 1.5;
            failures += met ? 0 : 1;
            std::printf("  %-12s laid out %6.1f wall %6.1f CPU; 1920 x 1080 %6.1f wall %6.1f CPU; "
                        "ratio %.2f   goal <= 1.5: %s\n",
                what,
                bench::median(smallWall),
                bench::median(smallCpu),
                bench::median(largeWall),
                bench::median(largeCpu),
                ratio,
                met ? "met" : "NOT met");
        }
    }

    return failures;
}

int run(const QStringList &photos, const QString &large, const QString &progressive, double seconds, int runs)
{
    QTemporaryDir dir;
    int failures = 0;

    // ---- one display ----
    {
        QList<std::pair<QString, QString>> pictures = {{QStringLiteral("12 MP photo"), photos.first()}};
        if (!large.isEmpty())
            pictures.append({QStringLiteral("48 MP photo"), large});
        if (!progressive.isEmpty())
            pictures.append({QStringLiteral("48 MP progressive photo"), progressive});
        const QString gif = dir.filePath(QStringLiteral("huge.gif"));
        QFile gifFile(gif);
        if (gifFile.open(QIODevice::WriteOnly))
            gifFile.write(test::codeByCodeGif(5600, Qt::darkGreen));
        gifFile.close();
        pictures.append({QStringLiteral("5600 x 5600 GIF"), gif});
        const QString chart = dir.filePath(QStringLiteral("chart.emf"));
        QFile chartFile(chart);
        if (chartFile.open(QIODevice::WriteOnly))
            chartFile.write(chartMetafile(true, 20000));
        chartFile.close();
        pictures.append({QStringLiteral("40,000-record EMF"), chart});
        failures += benchDisplays(pictures, dir.path(), runs);
    }

    // ---- Next at a person's pace ----
    std::printf("\nNext at a person's pace (a click every 0.5 s) through the camera photos in the main\n"
                "window: wall time from the click to the picture drawn on the screen, ms.\n");
    {
        const QString folder = dir.filePath(QStringLiteral("steps"));
        QDir().mkpath(folder);
        linkPictures(folder, photos, 20);
        for (const Way way : {Way::GuiThread, Way::Workers}) {
            const StepFigures ahead = stepThrough(folder, 19, 500, way, true);
            const StepFigures cold = stepThrough(folder, 19, 500, way, false);
            const double ratio = cold.medianMs / ahead.medianMs;
            std::printf("  %-7s decoded ahead: median %6.1f, worst %6.1f; cold: median %6.1f, worst %6.1f;"
                        " cold / ahead %.1f",
                nameOf(way),
                ahead.medianMs,
                ahead.worstMs,
                cold.medianMs,
                cold.worstMs,
                ratio);
            if (way == Way::Workers) {
                std::printf("   goal >= 10: %s", ratio >= 10 ? "met" : "NOT met");
                failures += ratio >= 10 ? 0 : 1;
            }
            std::printf("\n");
        }
    }

    // ---- the slideshow ----
    std::printf("\nSlideshow at 0.1 s a slide (at most 10 slides a second: the next interval starts when a\n"
                "slide is drawn), %.0f s each, after 1 s of warming up, on the offscreen platform, with\n"
                "the next slide decoded ahead; cold: every slide decoded when it is due.\n",
        seconds);
    struct Set {
        const char *what;
        QStringList pictures;
    };
    QList<Set> sets = {{"12 MP camera photos", photos}};
    if (!large.isEmpty())
        sets.append({"48 MP tiling", {large}});
    for (const Set &set : sets) {
        const QString folder = dir.filePath(QString::fromLatin1(set.what).replace(QLatin1Char(' '), QLatin1Char('_')));
        QDir().mkpath(folder);
        const QStringList names = linkPictures(folder, set.pictures, 40);
        std::printf("%s (%lld files), slides a second:\n", set.what, qlonglong(names.size()));
        for (const bool random : {false, true}) {
            const ShowFigures before = runShow(folder, names, random, Way::GuiThread, true, seconds);
            const ShowFigures now = runShow(folder, names, random, Way::Workers, true, seconds);
            const ShowFigures cold = runShow(folder, names, random, Way::Workers, false, seconds);
            const bool met = now.slidesPerSecond >= 9.5;
            if (set.pictures == photos && !met)
                ++failures;
            std::printf("  %-9s before %5.2f, workers %5.2f (%d found ready), workers cold %5.2f%s\n",
                random ? "random" : "in order",
                before.slidesPerSecond,
                now.slidesPerSecond,
                now.hits,
                cold.slidesPerSecond,
                set.pictures == photos ? (met ? "   goal >= 9.5: met" : "   goal >= 9.5: NOT met") : "");
        }
    }

    failures += benchFirstSlide(photos, large, dir.path(), runs);

    // ---- memory ----
    if (!large.isEmpty()) {
        std::printf("\nPeak memory a session adds to the idle program (MiB, a child process each): in a folder\n"
                    "of a tiny picture, 20 camera photos and the 48 MP photo (progressive when given) twice\n"
                    "at the end, from the tiny one: Next ten times in a burst, then Last, Previous and\n"
                    "First 0.3 s apart, then five steps at a person's pace, decoding ahead.\n");
        const QString folder = dir.filePath(QStringLiteral("memory"));
        QDir().mkpath(folder);
        // A tiny picture first, shown to set up libraries, plugins and the allocator before the
        // peak counter is reset; then the photos, and the 48 MP one last.
        QImage tiny(8, 8, QImage::Format_RGB32);
        tiny.fill(Qt::gray);
        tiny.save(QDir(folder).filePath(QStringLiteral("000.bmp")), "BMP");
        linkPictures(folder, photos, 20);
        // The photo that needs the most memory to decode, twice, so that two of it can be on
        // their way at once.
        const QString heaviest = QFileInfo(progressive.isEmpty() ? large : progressive).absoluteFilePath();
        QFile::link(heaviest, QDir(folder).filePath(QStringLiteral("998.jpg")));
        QFile::link(heaviest, QDir(folder).filePath(QStringLiteral("999.jpg")));
        const double before = memoryMiB(QStringLiteral("session"), Way::GuiThread, folder);
        const double now = memoryMiB(QStringLiteral("session"), Way::Workers, folder);
        const double one = memoryMiB(QStringLiteral("one"), Way::GuiThread, folder);
        const bool met = now >= 0 && before >= 0 && one >= 0 && now <= before + one;
        failures += met ? 0 : 1;
        std::printf("  before %.1f, workers %.1f; one decode of the 48 MP photo alone %.1f\n"
                    "  goal: workers <= before + one decode (%.1f): %s\n",
            before,
            now,
            one,
            before + one,
            met ? "met" : "NOT met");
    }

    // ---- the countdown ----
    std::printf("\nThe countdown at 0.1 s a slide (a step every 2 ms) on small pictures, where drawing a\n"
                "slide costs next to nothing: CPU time per second of show with the countdown and with\n"
                "its timer stopped at every slide.\n");
    {
        const QString folder = dir.filePath(QStringLiteral("small"));
        QDir().mkpath(folder);
        QStringList names;
        for (int i = 0; i < 8; ++i) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 45, 200, 220));
            names << QStringLiteral("s%1.bmp").arg(i);
            image.save(QDir(folder).filePath(names.last()), "BMP");
        }
        const ShowFigures with = runShow(folder, names, false, Way::Workers, true, seconds);
        const ShowFigures without = runShow(folder, names, false, Way::Workers, true, seconds, false);
        const double cost = with.cpuPerSecond - without.cpuPerSecond;
        std::printf("  with the countdown:    %6.1f ms CPU per s of show (%.0f countdown steps a second)\n"
                    "  without the countdown: %6.1f ms CPU per s of show\n"
                    "  the countdown costs    %6.1f ms CPU per s of show, %.1f us a step\n",
            with.cpuPerSecond * 1000,
            with.countdownTicksPerSecond,
            without.cpuPerSecond * 1000,
            cost * 1000,
            with.countdownTicksPerSecond > 0 ? cost * 1e6 / with.countdownTicksPerSecond : 0.0);
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

} // namespace lumbrix

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--memory-child") && args.size() == 4) {
        const auto way = args[2] == QLatin1String("workers") ? lumbrix::Way::Workers : lumbrix::Way::GuiThread;
        return lumbrix::memoryChild(args[1], way, args[3]);
    }
    double seconds = 10;
    int runs = 5;
    bool firstSlideOnly = false;
    QString large, progressive;
    QStringList photos;
    bool animation = false;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--animation"))
            animation = true;
        else if (a == QLatin1String("--seconds") && !args.isEmpty())
            seconds = std::max(1.0, args.takeFirst().toDouble());
        else if (a == QLatin1String("--runs") && !args.isEmpty())
            runs = std::max(1, args.takeFirst().toInt());
        else if (a == QLatin1String("--large") && !args.isEmpty())
            large = args.takeFirst();
        else if (a == QLatin1String("--progressive") && !args.isEmpty())
            progressive = args.takeFirst();
        else if (a == QLatin1String("--first-slide"))
            firstSlideOnly = true;
        else
            photos << a;
    }
    if (animation)
        return lumbrix::benchAnimation(seconds);
    if (photos.isEmpty()) {
        std::printf("usage: lumbrix_slideshow_bench [--seconds S] [--runs N] [--large PHOTO] [--progressive PHOTO] "
                    "[--first-slide] PHOTO...\n"
                    "       lumbrix_slideshow_bench --animation [--seconds S]\n");
        return 2;
    }
    if (firstSlideOnly) {
        QTemporaryDir dir;
        return lumbrix::benchFirstSlide(photos, large, dir.path(), runs) == 0 ? 0 : 1;
    }
    return lumbrix::run(photos, large, progressive, seconds, runs);
}

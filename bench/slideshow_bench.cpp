// Times the slideshow and stepping through a folder on real photos, with the next picture
// decoded ahead and without: slides per second at 0.1 s a slide, in order and at random; the
// time from a click on Next at a person's pace to the picture drawn; and the CPU time that
// the countdown's 2 ms steps cost. Runs the real windows on Qt's offscreen platform.

#include "core/app_state.h"
#include "core/message_box.h"
#include "core/secondary_window.h"
#include "core/services.h"
#include "main_window/frm_main.h"
#include "platform/clock.h"
#include "platform/picture_cache.h"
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
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <limits>

#include "measure.h"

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

/// A cache that never trusts a file: nothing is decoded ahead or kept, every display decodes
/// its picture then and there, as before decoding ahead.
constexpr qint64 neverSettled = std::numeric_limits<qint64>::max() / 2;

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
    bool decodeAhead,
    double seconds,
    bool countdown = true)
{
    QuietServices quiet;
    PictureCache pictures(quiet.clock, decodeAhead ? 2'000'000'000 : neverSettled);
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
    // Connected after the window's own handlers, so these run after them.
    QObject::connect(slideTimer, &QTimer::timeout, [&] {
        ++slides;
        if (!countdown)
            countdownTimer->stop();
    });
    QObject::connect(countdownTimer, &QTimer::timeout, [&] {
        ++ticks;
    });
    show.show();
    runFor(1000); // the first slides, the worker thread and the caches warm up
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

struct StepFigures {
    double medianMs = 0;
    double worstMs = 0;
};

/// Steps through `folder` with Next, one step every `paceMs`, and times each click until its
/// picture is drawn on the screen.
StepFigures stepThrough(const QString &folder, int steps, int paceMs, bool decodeAhead)
{
    const QString working = QDir::currentPath();
    QDir::setCurrent(folder);
    QuietServices quiet;
    PictureCache pictures(quiet.clock, decodeAhead ? 2'000'000'000 : neverSettled);
    AppState state;
    std::vector<double> times;
    {
        FrmMain window(state, quiet.services, pictures);
        window.load();
        auto *list = window.findChild<FileListBox *>(QStringLiteral("filSelect"));
        auto *next = window.findChild<QPushButton *>(QStringLiteral("cmdNext"));
        auto *area = window.findChild<PictureArea *>(QStringLiteral("picBoxMain"));
        list->setSelected(0);
        emit list->fileClicked();
        for (int i = 0; i < steps && next->isEnabled(); ++i) {
            runFor(paceMs); // a person looks at the picture
            QElapsedTimer clock;
            clock.start();
            next->click();
            area->repaint();
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    QDir::setCurrent(working);
    StepFigures figures;
    figures.medianMs = bench::median(times);
    figures.worstMs = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    return figures;
}

int run(const QStringList &photos, const QString &large, double seconds)
{
    QTemporaryDir dir;
    int failures = 0;

    std::printf("Slideshow at 0.1 s a slide (at most 10 slides a second: the next interval starts when a\n"
                "slide is drawn), %.0f s each, after 1 s of warming up, on the offscreen platform.\n"
                "ahead: the next slide decoded on the worker; plain: every slide decoded when it is due.\n\n",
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
        std::printf("%s (%lld files):\n", set.what, qlonglong(names.size()));
        for (const bool random : {false, true}) {
            const ShowFigures ahead = runShow(folder, names, random, true, seconds);
            const ShowFigures plain = runShow(folder, names, random, false, seconds);
            const bool met = ahead.slidesPerSecond >= 9;
            if (set.pictures == photos && !met)
                ++failures;
            std::printf("  %-9s ahead %5.2f slides/s (%d found ready), plain %5.2f slides/s%s\n",
                random ? "random" : "in order",
                ahead.slidesPerSecond,
                ahead.hits,
                plain.slidesPerSecond,
                set.pictures == photos ? (met ? "   goal >= 9: met" : "   goal >= 9: NOT met") : "");
        }
    }

    std::printf("\nNext at a person's pace (a click every 0.5 s) through the camera photos in the main\n"
                "window: wall time from the click to the picture drawn on the screen, ms.\n");
    {
        const QString folder = dir.filePath(QStringLiteral("steps"));
        QDir().mkpath(folder);
        linkPictures(folder, photos, 20);
        const StepFigures ahead = stepThrough(folder, 19, 500, true);
        const StepFigures cold = stepThrough(folder, 19, 500, false);
        const double ratio = cold.medianMs / ahead.medianMs;
        std::printf("  decoded ahead: median %6.1f, worst %6.1f\n"
                    "  cold display:  median %6.1f, worst %6.1f\n"
                    "  cold / ahead (medians): %.1f   goal >= 10: %s\n",
            ahead.medianMs,
            ahead.worstMs,
            cold.medianMs,
            cold.worstMs,
            ratio,
            ratio >= 10 ? "met" : "NOT met");
        if (ratio < 10)
            ++failures;
    }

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
        const ShowFigures with = runShow(folder, names, false, true, seconds);
        const ShowFigures without = runShow(folder, names, false, true, seconds, false);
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
    double seconds = 10;
    QString large;
    QStringList photos;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--seconds") && !args.isEmpty())
            seconds = std::max(1.0, args.takeFirst().toDouble());
        else if (a == QLatin1String("--large") && !args.isEmpty())
            large = args.takeFirst();
        else
            photos << a;
    }
    if (photos.isEmpty()) {
        std::printf("usage: lumbrix_slideshow_bench [--seconds S] [--large PHOTO] PHOTO...\n");
        return 2;
    }
    return lumbrix::run(photos, large, seconds);
}

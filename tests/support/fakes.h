#pragma once

#include "core/message_box.h"
#include "core/secondary_window.h"
#include "core/services.h"
#include "platform/clock.h"
#include "platform/random_source.h"
#include "platform/url_opener.h"
#include "platform/volumes.h"

#include <QDialog>
#include <QDir>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>

namespace lumbrix::test {

/// Volumes the test decides on; roots in `notReady` answer that they cannot be read.
class FakeVolumes final : public VolumeSource
{
public:
    QList<Volume> list;
    QSet<QString> notReady;

    QList<Volume> volumes() const override { return list; }
    bool isReady(const QString &root) const override { return !notReady.contains(root); }
    QString volumeOf(const QString &path) const override
    {
        QString best = QDir::rootPath();
        for (const Volume &v : list) {
            if ((path == v.rootPath || path.startsWith(v.rootPath + QLatin1Char('/'))
                    || v.rootPath == QLatin1String("/"))
                && v.rootPath.size() >= best.size())
                best = v.rootPath;
        }
        return best;
    }
};

/// Records message boxes instead of showing them.
class RecordingMessages final : public MessageBoxes
{
public:
    struct Box {
        QString title, text;
    };
    QList<Box> shown;
    void inform(QWidget *, const QString &title, const QString &text) override { shown.append({title, text}); }
};

/// Records the addresses it is asked to open, and for which window; with `opens` false it answers
/// as a desktop without a browser does.
class RecordingUrls final : public UrlOpener
{
public:
    struct Request {
        QWidget *owner;
        QUrl url;
    };
    QList<Request> requests;
    bool opens = true;
    bool open(QWidget *owner, const QUrl &url) override
    {
        requests.append({owner, url});
        return opens;
    }
};

/// Records each secondary window it is asked to run and answers at once, as if the window had
/// been closed with `answer`; `inside`, when set, first looks at or works the window.
class RecordingWindows final : public WindowOpener
{
public:
    struct Opened {
        QString name; ///< objectName
        Qt::WindowType type;
        QWidget *parent; ///< the window it belongs to, if any
    };
    QList<Opened> opened;
    int answer = QDialog::Accepted;
    std::function<void(QDialog &)> inside;

    int runModal(QDialog &window) override
    {
        opened.append({window.objectName(), window.windowType(), window.parentWidget()});
        if (inside)
            inside(window);
        return answer;
    }
    QStringList names() const
    {
        QStringList names;
        for (const Opened &o : opened)
            names << o.name;
        return names;
    }
};

/// The system's clock, moved on by `ahead` nanoseconds (moved on by an hour, every file the
/// test has just written looks long settled), or stopped at `stoppedAt` when that is set.
class FakeClock final : public Clock
{
public:
    std::atomic<qint64> ahead {0};
    std::atomic<qint64> stoppedAt {0};
    qint64 nowNanoseconds() const override
    {
        const qint64 stopped = stoppedAt.load();
        return stopped ? stopped : SystemClock().nowNanoseconds() + ahead.load();
    }
};

/// A fixed sequence of numbers, repeated from the start when it runs out; records each seed.
class FixedRandom final : public RandomSource
{
public:
    QList<float> sequence {0.5f};
    QList<quint64> seeds;
    int drawn = 0;

    void seed(quint64 seed) override { seeds.append(seed); }
    float next() override { return sequence.at(drawn++ % sequence.size()); }
};

/// Fakes for every side effect, bundled as the windows expect them.
struct FakeServices {
    FakeVolumes volumes;
    RecordingMessages messages;
    RecordingUrls urls;
    RecordingWindows windows;
    FakeClock clock;
    FixedRandom random;
    Services services {volumes, messages, urls, windows, clock, random};
};

} // namespace lumbrix::test

#pragma once

#include "platform/clock.h"
#include "platform/random_source.h"
#include "platform/volumes.h"

#include <QDir>
#include <QList>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <functional>

// Fakes of the platform's side effects alone: what tests of platform/ may use without widgets.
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

} // namespace lumbrix::test

#pragma once

#include "platform/clock.h"
#include "platform/random_source.h"
#include "platform/volumes.h"

#include <QDir>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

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
/// test has just written looks long settled), or stopped at `stoppedAt` when that is set. Its
/// timers keep a time of their own that only advance() moves, so a test decides when each falls
/// due.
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

    std::unique_ptr<ClockTimer> makeTimer(std::function<void()> due) override
    {
        return std::make_unique<Timer>(*this, std::move(due));
    }

    /// Moves the timers' time, and the clock, on by `ms`, calling on the way each timer that
    /// falls due, the earliest first (a timer started by one that fell due may fall due too).
    void advance(int ms)
    {
        const qint64 end = m_timerNow + ms;
        while (true) {
            Timer *next = nullptr;
            for (Timer *timer : m_timers) {
                if (timer->m_active && timer->m_due <= end && (!next || timer->m_due < next->m_due))
                    next = timer;
            }
            if (!next)
                break;
            m_timerNow = next->m_due;
            next->m_active = false;
            next->m_call();
        }
        m_timerNow = end;
        ahead += qint64(ms) * 1'000'000;
    }
    /// How many of its timers are running.
    int activeTimers() const
    {
        return int(std::count_if(m_timers.begin(), m_timers.end(), [](const Timer *t) {
            return t->m_active;
        }));
    }

private:
    class Timer final : public ClockTimer
    {
    public:
        Timer(FakeClock &clock, std::function<void()> call)
            : m_clock(clock)
            , m_call(std::move(call))
        {
            m_clock.m_timers.append(this);
        }
        ~Timer() override { m_clock.m_timers.removeOne(this); }
        void start(int ms) override
        {
            m_active = true;
            m_due = m_clock.m_timerNow + std::max(0, ms);
        }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }
        int remainingMs() const override { return m_active ? int(m_due - m_clock.m_timerNow) : 0; }

        FakeClock &m_clock;
        std::function<void()> m_call;
        bool m_active = false;
        qint64 m_due = 0;
    };

    qint64 m_timerNow = 0;
    QList<Timer *> m_timers;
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

#pragma once

#include "platform/picture_cache.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace lumbrix {

class Clock;

/// What loading a picture for a display gives, on the GUI thread.
struct LoadedPicture {
    QString path;
    /// The natural size in HiMetric; none when the file could not be opened or measured.
    std::optional<QSize> natural;
    PicturePlace place; ///< where the display's placer put it, once measured
    QImage image; ///< the visible part at device pixels; null when none of it is visible
    QString error; ///< why it cannot be shown, worded for the user; empty when it can
    /// For an animation, how long the frame decoded (its first) stays before the next, in
    /// milliseconds; 0 for a picture that does not change.
    int frameMs = 0;

    bool ok() const { return error.isEmpty(); }
};

/// A picture a display is likely to ask for next, placed as that display would place it.
struct AheadRequest {
    QString path;
    PicturePlacer place;
};

/// Opens, measures, places and decodes pictures on worker threads, so that the windows never
/// wait for a file; and decodes ahead the pictures likely to be shown next, keeping the last
/// few decoded so that a display finds its picture ready.
///
/// Each display area (the load's owner) has one load at a time, numbered: a newer load for the
/// same owner supersedes the older, whose result is then dropped and whose work, if it has not
/// started, is never done. A burst of loads therefore decodes only the last one asked for (and
/// those already on a worker). Loads start as soon as a worker is free; decoding ahead, the
/// same job without an owner, starts only when no load is waiting or running, one at a time,
/// and work ahead for pictures no longer likely is dropped. At most two wanted pictures are
/// decoded at once. Work no longer wanted is asked to stop and does within milliseconds,
/// wherever it is; until it has, wanted loads run beside it on threads of their own (two
/// more at most), so that no file can hold the workers.
///
/// A picture decoded before is used only for the same file, drawn size and visible part, and
/// only while the file's stamp is still the one it was decoded from. File times are coarse on
/// some file systems (seconds, or the kernel's clock tick), so a rewrite in the same tick could
/// keep every part of the stamp: a file changed less than `settleNs` before its decoding
/// started is never kept, nor decoded ahead.
///
/// Used from the GUI thread; results arrive there as queued calls.
class PictureLoader : public QObject
{
    Q_OBJECT
public:
    explicit PictureLoader(const Clock &clock, qint64 settleNs = 2'000'000'000, QObject *parent = nullptr);
    ~PictureLoader() override;

    /// Loads `path` for the display `owner`, placed by `place`, and hands the result to `done`
    /// on the GUI thread, unless a newer load for `owner` comes first or `owner` is cancelled
    /// or destroyed before. Returns the load's number.
    quint64 load(
        QObject *owner, const QString &path, PicturePlacer place, std::function<void(const LoadedPicture &)> done);
    /// Drops the load of `owner`, if any: its result is never handed over.
    void cancel(QObject *owner);
    /// Starts decoding `requests`, most likely first, once the loads are done; work ahead for
    /// any other picture is dropped.
    void decodeAhead(const QList<AheadRequest> &requests);

    /// Whether no load or work ahead waits, runs, or has a result not yet handed over.
    bool isIdle() const;
    /// How many jobs are on the workers now.
    int running() const { return int(m_running.size()); }
    /// How many loads found their picture decoded before.
    int hits() const { return m_hits; }

    /// Does every load on the calling thread before returning, waiting for the worker when it
    /// is decoding that very picture ahead: the way pictures were shown before the workers
    /// took them over, kept as the benchmark's yardstick.
    void setSynchronous(bool synchronous) { m_synchronous = synchronous; }

signals:
    /// Every load and all work ahead asked for are done and handed over.
    void idle();

private:
    struct Job;

    struct Workers;

    /// Takes the jobs the workers have finished (queued to the GUI thread by name).
    Q_INVOKABLE void collectFinished();
    /// A worker's life: takes the jobs started, does them and hands them back.
    void workerLoop();
    void schedule();
    void start(const std::shared_ptr<Job> &job);
    void runHere(const std::shared_ptr<Job> &job);
    void finished(const std::shared_ptr<Job> &job);
    void ownerDestroyed(QObject *owner);
    void supersede(QObject *owner);
    bool pathBusy(const QString &path) const;
    /// How many jobs on the workers are still wanted.
    int wanted() const;
    void reportIfIdle();

    const Clock &m_clock;
    const qint64 m_settleNs;
    PictureCache m_kept;
    QHash<QObject *, quint64> m_current; ///< each owner's load to hand over
    std::list<std::shared_ptr<Job>> m_waiting; ///< loads not yet started, oldest first
    std::list<std::shared_ptr<Job>> m_ahead; ///< work ahead not yet started, most likely first
    std::list<std::shared_ptr<Job>> m_running;
    quint64 m_generation = 0;
    int m_hits = 0;
    bool m_synchronous = false;
    bool m_busy = false;
    std::unique_ptr<Workers> m_workers;
};

} // namespace lumbrix

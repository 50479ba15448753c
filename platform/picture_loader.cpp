#include "platform/picture_loader.h"

#include "platform/clock.h"
#include "platform/picture/decoding.h"
#include "platform/picture_service.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace lumbrix {

namespace {

/// Two pictures decoded at once at most: a load that supersedes a slow one starts at once
/// beside it rather than waiting for it, and memory holds no more than two decodes.
constexpr int maxWorkers = 2;
/// Work no longer wanted stops within milliseconds, wherever it is, but until it has stopped
/// its thread is busy: up to this many threads in all run the wanted loads beside it, so that
/// a newer load never waits behind abandoned work. Two more threads, and at most two more
/// decodes in memory for the few milliseconds they take to stop; past that, loads wait.
constexpr int maxThreads = maxWorkers + 2;

/// What a job found out, handed from its worker to the GUI thread.
struct Outcome {
    LoadedPicture picture;
    FileStamp stamp; ///< the file's version before decoding
    bool fromKept = false; ///< the picture kept before was still the file's
    bool staleKept = false; ///< a picture kept before no longer was
    bool keep = false; ///< decoded from a file that stayed the same and had settled
};

bool settled(const FileStamp &stamp, qint64 startedAt, qint64 settleNs)
{
    return stamp.isValid() && std::max(stamp.modifiedNs, stamp.changedNs) + settleNs < startedAt;
}

/// The work of one job, on whichever thread runs it: the kept picture if the file is still
/// the one it came from, else the file opened, measured, placed and decoded. Work ahead is
/// not done for a file that has not settled, and a job no longer wanted stops wherever it is,
/// its picture, partly decoded, thrown away.
Outcome work(const QString &path,
    const PicturePlacer &place,
    const std::optional<KeptPicture> &kept,
    bool ahead,
    const std::stop_token &stop,
    const Clock &clock,
    qint64 settleNs)
{
    Outcome out;
    out.picture.path = path;
    const qint64 startedAt = clock.nowNanoseconds();
    out.stamp = stampOf(path);
    if (kept && out.stamp.isValid() && kept->stamp == out.stamp) {
        out.fromKept = true;
        out.picture.natural = kept->natural;
        out.picture.place = kept->place;
        out.picture.image = kept->image;
        out.picture.frameMs = kept->frameMs;
        return out;
    }
    out.staleKept = kept.has_value();
    if (stop.stop_requested() || (ahead && !settled(out.stamp, startedAt, settleNs)))
        return out;

    PictureFile file;
    const auto opened = file.open(path);
    if (!opened) {
        out.picture.error = opened.error();
        return out;
    }
    out.picture.natural = file.naturalSize();
    out.picture.place = place(*out.picture.natural);
    if (stop.stop_requested() || out.picture.place.drawSize.isEmpty())
        return out;
    const auto image = file.render(out.picture.place.drawSize, out.picture.place.visible, stop);
    if (stop.stop_requested()) {
        out.picture.error = reason::stopped();
        return out;
    }
    if (!image) {
        out.picture.error = image.error();
        return out;
    }
    out.picture.image = *image;
    out.picture.frameMs = file.frameMs();
    out.keep = settled(out.stamp, startedAt, settleNs) && stampOf(path) == out.stamp;
    return out;
}

} // namespace

/// One picture to load or to decode ahead.
struct PictureLoader::Job {
    // Set on the GUI thread before the job starts, only read while it runs.
    QString path;
    PicturePlacer place;
    std::optional<KeptPicture> kept;
    bool ahead = false;

    // GUI thread only.
    QObject *owner = nullptr; ///< whose load it is; none for work ahead
    quint64 generation = 0;
    std::function<void(const LoadedPicture &)> done;

    // Shared with the worker.
    std::stop_source stop; ///< asked to once the job is no longer wanted
    std::mutex mutex; ///< guards `outcome`: the hand-over from the worker
    std::condition_variable ended;
    std::optional<Outcome> outcome;
};

/// The worker threads and what passes between them and the GUI thread. Everything handed
/// over goes through `mutex`, so that the hand-over is plain to ThreadSanitizer as well; the
/// GUI thread is only told, by a queued call without arguments, that jobs are done.
struct PictureLoader::Workers {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> toStart;
    std::vector<std::shared_ptr<Job>> done;
    bool stopping = false;
    std::vector<std::thread> threads;
};

PictureLoader::PictureLoader(const Clock &clock, qint64 settleNs, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_settleNs(settleNs)
    , m_workers(std::make_unique<Workers>())
{ }

PictureLoader::~PictureLoader()
{
    for (const auto &job : m_running)
        job->stop.request_stop();
    {
        const std::lock_guard lock(m_workers->mutex);
        m_workers->stopping = true;
        m_workers->toStart.clear();
    }
    m_workers->changed.notify_all();
    for (std::thread &thread : m_workers->threads)
        thread.join();
    // Calls queued to this object by the workers go with it.
}

void PictureLoader::workerLoop()
{
    while (true) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_workers->mutex);
            m_workers->changed.wait(lock, [&] {
                return m_workers->stopping || !m_workers->toStart.empty();
            });
            if (m_workers->stopping)
                return;
            job = m_workers->toStart.front();
            m_workers->toStart.pop_front();
        }
        Outcome outcome
            = work(job->path, job->place, job->kept, job->ahead, job->stop.get_token(), m_clock, m_settleNs);
        {
            const std::lock_guard lock(job->mutex);
            job->outcome = std::move(outcome);
        }
        job->ended.notify_all();
        {
            const std::lock_guard lock(m_workers->mutex);
            m_workers->done.push_back(std::move(job));
        }
        // By name: the call is then made and delivered inside Qt, and carries nothing of ours.
        QMetaObject::invokeMethod(this, "collectFinished", Qt::QueuedConnection);
    }
}

void PictureLoader::collectFinished()
{
    std::vector<std::shared_ptr<Job>> done;
    {
        const std::lock_guard lock(m_workers->mutex);
        done.swap(m_workers->done);
    }
    for (const auto &job : done)
        finished(job);
}

quint64 PictureLoader::load(
    QObject *owner, const QString &path, PicturePlacer place, std::function<void(const LoadedPicture &)> done)
{
    Q_ASSERT(owner);
    connect(owner, &QObject::destroyed, this, &PictureLoader::ownerDestroyed, Qt::UniqueConnection);
    supersede(owner);
    auto job = std::make_shared<Job>();
    job->path = path;
    job->place = std::move(place);
    job->owner = owner;
    job->generation = ++m_generation;
    job->done = std::move(done);
    m_current.insert(owner, job->generation);
    // Asked for now, it is no longer work ahead.
    m_ahead.remove_if([&](const std::shared_ptr<Job> &ahead) {
        return ahead->path == path;
    });
    m_busy = true;
    if (m_synchronous) {
        runHere(job);
    } else {
        m_waiting.push_back(job);
        schedule();
    }
    return job->generation;
}

void PictureLoader::cancel(QObject *owner)
{
    supersede(owner);
    m_current.remove(owner);
    schedule();
    reportIfIdle();
}

void PictureLoader::supersede(QObject *owner)
{
    m_waiting.remove_if([&](const std::shared_ptr<Job> &job) {
        return job->owner == owner;
    });
    for (const auto &job : m_running) {
        if (job->owner == owner) {
            job->owner = nullptr;
            job->stop.request_stop();
        }
    }
}

void PictureLoader::ownerDestroyed(QObject *owner)
{
    cancel(owner);
}

void PictureLoader::decodeAhead(const QList<AheadRequest> &requests)
{
    m_ahead.clear();
    for (const auto &job : m_running) {
        const bool wanted = std::any_of(requests.begin(), requests.end(), [&](const AheadRequest &r) {
            return r.path == job->path;
        });
        if (job->ahead && !wanted)
            job->stop.request_stop();
    }
    for (const AheadRequest &request : requests) {
        if (pathBusy(request.path))
            continue; // on its way already
        auto job = std::make_shared<Job>();
        job->path = request.path;
        job->place = request.place;
        job->ahead = true;
        m_ahead.push_back(job);
    }
    if (m_synchronous) {
        // As before: the GUI thread measured each of them before handing it to the worker.
        for (const auto &job : m_ahead)
            (void)measurePicture(job->path);
    }
    if (!m_ahead.empty())
        m_busy = true;
    schedule();
    reportIfIdle();
}

bool PictureLoader::isIdle() const
{
    return m_waiting.empty() && m_ahead.empty() && m_running.empty();
}

bool PictureLoader::pathBusy(const QString &path) const
{
    // Work that is stopping gives nothing to wait for.
    return std::any_of(m_running.begin(), m_running.end(), [&](const std::shared_ptr<Job> &job) {
        return job->path == path && !job->stop.stop_requested();
    });
}

int PictureLoader::wanted() const
{
    return int(std::count_if(m_running.begin(), m_running.end(), [](const std::shared_ptr<Job> &job) {
        return !job->stop.stop_requested();
    }));
}

void PictureLoader::schedule()
{
    // Jobs that are stopping do not hold back wanted ones, up to the cap on threads.
    while (wanted() < maxWorkers && int(m_running.size()) < maxThreads) {
        // A load whose picture a worker is decoding already waits for that, and then finds it
        // kept rather than decoding it a second time.
        const auto load = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const std::shared_ptr<Job> &job) {
            return !pathBusy(job->path);
        });
        if (load != m_waiting.end()) {
            const auto job = *load;
            m_waiting.erase(load);
            start(job);
            continue;
        }
        if (m_waiting.empty() && m_running.empty() && !m_ahead.empty()) {
            const auto job = m_ahead.front();
            m_ahead.pop_front();
            start(job);
            continue;
        }
        break;
    }
}

void PictureLoader::start(const std::shared_ptr<Job> &job)
{
    job->kept = m_kept.find(job->path, job->place);
    m_running.push_back(job);
    {
        const std::lock_guard lock(m_workers->mutex);
        m_workers->toStart.push_back(job);
        // The workers are made when first needed, and stay.
        if (m_workers->threads.size() < std::size_t(maxThreads) && m_workers->threads.size() < m_running.size()) {
            m_workers->threads.emplace_back([this] {
                workerLoop();
            });
        }
    }
    m_workers->changed.notify_one();
}

void PictureLoader::runHere(const std::shared_ptr<Job> &job)
{
    // The picture being decoded ahead on the worker is waited for, as it ends sooner than a
    // decode started now.
    const auto ahead = std::find_if(m_running.begin(), m_running.end(), [&](const std::shared_ptr<Job> &r) {
        return r->path == job->path && !r->stop.stop_requested();
    });
    if (ahead != m_running.end()) {
        const auto running = *ahead;
        {
            std::unique_lock lock(running->mutex);
            running->ended.wait(lock, [&] {
                return running->outcome.has_value();
            });
        }
        finished(running);
    }
    job->kept = m_kept.find(job->path, job->place);
    job->outcome = work(job->path, job->place, job->kept, false, job->stop.get_token(), m_clock, m_settleNs);
    m_running.push_back(job);
    finished(job);
}

void PictureLoader::finished(const std::shared_ptr<Job> &job)
{
    const auto it = std::find(m_running.begin(), m_running.end(), job);
    if (it == m_running.end())
        return; // handled already, as a load on the GUI thread waited for it
    m_running.erase(it);
    Outcome outcome;
    {
        const std::lock_guard lock(job->mutex);
        outcome = std::move(*job->outcome);
    }
    if (outcome.staleKept)
        m_kept.forget(job->path, job->kept->stamp);
    if (outcome.keep) {
        m_kept.keep({job->path,
            outcome.stamp,
            *outcome.picture.natural,
            outcome.picture.place,
            outcome.picture.image,
            outcome.picture.frameMs});
    }
    const bool current = job->owner && m_current.value(job->owner) == job->generation;
    if (current) {
        m_current.remove(job->owner);
        if (outcome.fromKept)
            ++m_hits;
    }
    schedule();
    if (current && job->done)
        job->done(outcome.picture);
    reportIfIdle();
}

void PictureLoader::reportIfIdle()
{
    if (m_busy && isIdle()) {
        m_busy = false;
        emit idle();
    }
}

} // namespace lumbrix

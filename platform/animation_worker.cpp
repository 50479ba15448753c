#include "platform/animation_worker.h"

#include "platform/picture/decoding.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <time.h>

namespace lumbrix {

namespace {

/// The calling thread's processor time, in milliseconds.
qint64 threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

} // namespace

/// What passes between the GUI thread and the worker, all of it under `mutex`, so that the
/// hand-over is plain to ThreadSanitizer as well.
struct AnimationWorker::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    quint64 generation = 0; ///< the animation wanted: a new number at each open and close
    std::optional<std::pair<QString, PicturePlace>> toOpen; ///< what to open for `generation`
    std::stop_source stop; ///< asked to when `generation` changes: the frame on its way is dropped
    bool frameWanted = false;
    bool stopping = false;
    std::optional<Result<AnimationFrame>> ready; ///< composed for `readyGeneration`
    quint64 readyGeneration = 0;
    std::thread thread;
};

AnimationWorker::AnimationWorker(std::function<void(const Result<AnimationFrame> &)> composed, QObject *parent)
    : QObject(parent)
    , m_composed(std::move(composed))
    , m_shared(std::make_unique<Shared>())
{ }

AnimationWorker::~AnimationWorker()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        m_shared->stop.request_stop();
    }
    m_shared->changed.notify_all();
    if (m_shared->thread.joinable())
        m_shared->thread.join();
    // A call queued to this object by the thread goes with it.
}

void AnimationWorker::startThread()
{
    if (!m_shared->thread.joinable()) {
        m_shared->thread = std::thread([this] {
            run();
        });
    }
}

void AnimationWorker::open(const QString &path, const PicturePlace &place)
{
    {
        const std::lock_guard lock(m_shared->mutex);
        ++m_shared->generation;
        m_shared->stop.request_stop();
        m_shared->stop = std::stop_source();
        m_shared->toOpen.emplace(path, place);
        m_shared->frameWanted = true;
        m_shared->ready.reset();
        startThread();
    }
    m_asked = true;
    m_shared->changed.notify_one();
}

void AnimationWorker::composeNext()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->frameWanted = true;
    }
    m_asked = true;
    m_shared->changed.notify_one();
}

void AnimationWorker::close()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        ++m_shared->generation;
        m_shared->stop.request_stop();
        m_shared->stop = std::stop_source();
        m_shared->toOpen.reset();
        m_shared->frameWanted = false;
        m_shared->ready.reset();
    }
    m_asked = false;
    m_shared->changed.notify_one();
}

void AnimationWorker::run()
{
    Shared &shared = *m_shared;
    quint64 mine = 0; // the generation of `animation`
    std::optional<GifAnimation> animation;
    while (true) {
        std::optional<std::pair<QString, PicturePlace>> toOpen;
        std::stop_token stop;
        bool reopen = false;
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait(lock, [&] {
                return shared.stopping || shared.generation != mine || shared.frameWanted;
            });
            if (shared.stopping)
                return;
            if (shared.generation != mine) {
                mine = shared.generation;
                toOpen = std::move(shared.toOpen);
                shared.toOpen.reset();
                stop = shared.stop.get_token();
                reopen = true;
            }
            shared.frameWanted = false;
        }
        std::optional<Result<AnimationFrame>> frame;
        const qint64 startedMs = threadCpuMs();
        if (reopen) {
            animation.reset(); // its memory goes before the next takes its own
            if (toOpen) {
                auto opened = GifAnimation::open(toOpen->first, toOpen->second.drawSize, toOpen->second.visible);
                if (!opened) {
                    frame = Result<AnimationFrame>::failure(opened.error());
                } else if (!opened->animated()) { // the file changed since its first frame was shown
                    frame = Result<AnimationFrame>::failure(reason::damaged());
                } else {
                    animation.emplace(std::move(opened.value()));
                    animation->setStopToken(stop);
                    const auto first = animation->nextFrame(); // on screen already
                    if (!first)
                        frame = first;
                }
            }
        }
        if (!frame && animation)
            frame = animation->nextFrame();
        if (!frame)
            continue; // closed
        if (frame->ok())
            frame->value().costMs = int(std::min<qint64>(threadCpuMs() - startedMs, 60'000));
        {
            const std::lock_guard lock(shared.mutex);
            if (shared.generation != mine)
                continue; // dropped meanwhile
            shared.ready = std::move(frame);
            shared.readyGeneration = mine;
        }
        // By name: the call is then made and delivered inside Qt, and carries nothing of ours.
        QMetaObject::invokeMethod(this, "collect", Qt::QueuedConnection);
    }
}

void AnimationWorker::collect()
{
    std::optional<Result<AnimationFrame>> frame;
    {
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->ready && m_shared->readyGeneration == m_shared->generation)
            frame = std::move(m_shared->ready);
        m_shared->ready.reset();
    }
    if (!frame)
        return;
    m_asked = false;
    m_composed(*frame);
}

} // namespace lumbrix

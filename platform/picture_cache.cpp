#include "platform/picture_cache.h"

#include "platform/clock.h"
#include "platform/picture_service.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace lumbrix {

namespace {

/// The current picture, the next and the previous, and one to spare.
constexpr std::size_t maxKept = 4;
/// Four slides at full size on a high-density screen fit easily.
constexpr qint64 maxKeptBytes = qint64(192) << 20;

/// The worker's part: decode, unless the work was dropped or the file is not the one stamped
/// before and after.
std::optional<QImage> decodeOnWorker(
    const PictureRequest &request, const FileStamp &stamp, const std::shared_ptr<std::atomic_bool> &dropped)
{
    if (dropped->load() || stampOf(request.path) != stamp)
        return std::nullopt;
    auto image = renderPicture(request.path, request.drawSize, request.visible);
    if (!image || dropped->load() || stampOf(request.path) != stamp)
        return std::nullopt;
    return *image;
}

} // namespace

FileStamp stampOf(const QString &path)
{
    FileStamp stamp;
#ifdef Q_OS_LINUX
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    stamp.inode = quint64(st.st_ino);
    stamp.device = quint64(st.st_dev);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.size = info.size();
    stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1'000'000;
    stamp.changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1'000'000;
#endif
    return stamp;
}

PictureCache::PictureCache(const Clock &clock, qint64 settleNs)
    : m_clock(clock)
    , m_settleNs(settleNs)
{
    // One decode ahead at a time: the GUI thread needs the other core.
    m_pool.setMaxThreadCount(1);
}

PictureCache::~PictureCache()
{
    clear();
    m_pool.waitForDone();
}

bool PictureCache::settled(const FileStamp &stamp, qint64 startedAt) const
{
    return stamp.isValid() && std::max(stamp.modifiedNs, stamp.changedNs) + m_settleNs < startedAt;
}

Result<QImage> PictureCache::render(const PictureRequest &request)
{
    collectFinished();
    const qint64 startedAt = m_clock.nowNanoseconds();
    const FileStamp stamp = stampOf(request.path);

    const auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept &k) {
        return k.request == request;
    });
    if (kept != m_kept.end()) {
        if (kept->stamp == stamp) {
            m_kept.splice(m_kept.begin(), m_kept, kept);
            ++m_hits;
            return m_kept.front().image;
        }
        m_kept.erase(kept);
    }

    const auto pending = std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending &p) {
        return p.request == request;
    });
    if (pending != m_pending.end()) {
        if (pending->stamp == stamp) {
            // Started earlier, so it ends sooner than a decode started now; not yet started,
            // it runs here.
            pending->result.waitForFinished();
            const std::optional<QImage> image = pending->result.result();
            m_pending.erase(pending);
            if (image) {
                keep(request, stamp, *image);
                ++m_hits;
                return *image;
            }
        } else {
            drop(pending);
        }
    }

    auto image = renderPicture(request.path, request.drawSize, request.visible);
    if (image && settled(stamp, startedAt) && stampOf(request.path) == stamp)
        keep(request, stamp, *image);
    return image;
}

void PictureCache::decodeAhead(const QList<PictureRequest> &requests)
{
    collectFinished();
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const auto next = std::next(it);
        if (!requests.contains(it->request))
            drop(it);
        it = next;
    }
    for (const PictureRequest &request : requests) {
        const bool onItsWay = std::any_of(m_pending.begin(), m_pending.end(), [&](const Pending &p) {
            return p.request == request;
        });
        if (onItsWay)
            continue;
        const qint64 startedAt = m_clock.nowNanoseconds();
        const FileStamp stamp = stampOf(request.path);
        const bool kept = std::any_of(m_kept.begin(), m_kept.end(), [&](const Kept &k) {
            return k.request == request && k.stamp == stamp;
        });
        if (kept || !settled(stamp, startedAt))
            continue;
        auto dropped = std::make_shared<std::atomic_bool>(false);
        auto result = QtConcurrent::run(&m_pool, decodeOnWorker, request, stamp, dropped);
        m_pending.push_back({request, stamp, std::move(dropped), std::move(result)});
    }
}

void PictureCache::clear()
{
    while (!m_pending.empty())
        drop(m_pending.begin());
    m_kept.clear();
}

void PictureCache::waitForIdle()
{
    m_pool.waitForDone();
    collectFinished();
}

void PictureCache::collectFinished()
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!it->result.isFinished()) {
            ++it;
            continue;
        }
        if (const std::optional<QImage> image = it->result.result())
            keep(it->request, it->stamp, *image);
        it = m_pending.erase(it);
    }
}

void PictureCache::keep(const PictureRequest &request, const FileStamp &stamp, const QImage &image)
{
    m_kept.remove_if([&](const Kept &k) {
        return k.request == request;
    });
    m_kept.push_front({request, stamp, image});
    qint64 bytes = 0;
    std::size_t count = 0;
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        bytes += it->image.sizeInBytes();
        if (++count > maxKept || (count > 1 && bytes > maxKeptBytes)) {
            m_kept.erase(it, m_kept.end());
            break;
        }
    }
}

void PictureCache::drop(std::list<Pending>::iterator it)
{
    // A decode that has started runs to its end on the worker; its result is thrown away.
    it->dropped->store(true);
    m_pending.erase(it);
}

} // namespace lumbrix

#include "platform/picture_cache.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace lumbrix {

namespace {

/// The current picture, the next and the previous, and one to spare.
constexpr std::size_t maxKept = 4;
/// Four slides at full size on a high-density screen fit easily.
constexpr qint64 maxKeptBytes = qint64(192) << 20;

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

std::optional<KeptPicture> PictureCache::find(const QString &path, const PicturePlacer &place)
{
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (it->path == path && place(it->natural) == it->place) {
            m_kept.splice(m_kept.begin(), m_kept, it);
            return m_kept.front();
        }
    }
    return std::nullopt;
}

void PictureCache::keep(KeptPicture picture)
{
    m_kept.remove_if([&](const KeptPicture &k) {
        return k.path == picture.path && k.place == picture.place;
    });
    m_kept.push_front(std::move(picture));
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

void PictureCache::forget(const QString &path, const FileStamp &stamp)
{
    m_kept.remove_if([&](const KeptPicture &k) {
        return k.path == path && k.stamp == stamp;
    });
}

} // namespace lumbrix

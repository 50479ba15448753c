#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <list>
#include <optional>

namespace lumbrix {

/// What tells one version of a file from another without reading it: its size, its
/// modification and status-change times to the nanosecond, and its inode. A file rewritten in
/// place gets new times; one replaced by another has another inode.
struct FileStamp {
    qint64 size = -1; ///< -1: the file cannot be looked at
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const FileStamp &) const = default;
    bool isValid() const { return size >= 0; }
};

/// The stamp of the file at `path` as it is now.
FileStamp stampOf(const QString &path);

/// Where a display draws a picture: the arguments of PictureFile::render.
struct PicturePlace {
    QSize drawSize; ///< device pixels
    QRect visible; ///< device pixels, (0, 0) at the drawn picture's top-left corner

    bool operator==(const PicturePlace &) const = default;
};

/// Where a display would draw a picture of natural size `hiMetric`. It may run on any thread,
/// so it depends on nothing but its argument and what it holds by value.
using PicturePlacer = std::function<PicturePlace(QSize hiMetric)>;

/// A picture decoded for one place, and the version of the file it was decoded from.
struct KeptPicture {
    QString path;
    FileStamp stamp;
    QSize natural; ///< HiMetric
    PicturePlace place;
    QImage image;
    int frameMs = 0; ///< an animation's: how long the frame kept stays before the next
};

/// The last few pictures decoded, at their drawn size: the current one, the next, the
/// previous and one to spare, within a memory bound. It knows nothing of files: whoever takes
/// a picture from it checks that the file's stamp is still the one kept. Used from one thread.
class PictureCache
{
public:
    /// The picture kept for `path` that `place` would draw exactly as it was kept (the same
    /// place for its natural size), marked as the most recently used; none if there is none.
    std::optional<KeptPicture> find(const QString &path, const PicturePlacer &place);
    /// Keeps `picture`, in place of one kept for the same file and place; the least recently
    /// used go when there are too many.
    void keep(KeptPicture picture);
    /// Forgets what was kept of the version `stamp` of `path`.
    void forget(const QString &path, const FileStamp &stamp);
    /// Forgets everything.
    void clear() { m_kept.clear(); }
    int size() const { return int(m_kept.size()); }

private:
    std::list<KeptPicture> m_kept; ///< most recently used first
};

} // namespace lumbrix

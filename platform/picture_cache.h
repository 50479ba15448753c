#pragma once

#include "platform/result.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <list>
#include <memory>
#include <optional>

namespace lumbrix {

class Clock;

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

/// One picture as a display draws it: the arguments of renderPicture.
struct PictureRequest {
    QString path;
    QSize drawSize; ///< device pixels
    QRect visible; ///< device pixels, (0, 0) at the drawn picture's top-left corner

    bool operator==(const PictureRequest &) const = default;
};

/// Decodes the pictures most likely shown next on a worker thread while the current one is
/// looked at, and keeps the last few decoded, so that a display finds its picture ready.
///
/// A picture decoded before is handed out only for the same file, drawn size and visible
/// part, and only while the file's stamp is still the one it was decoded from; anything else
/// is decoded afresh. File times are coarse on some file systems (seconds, or the kernel's
/// clock tick), so a rewrite in the same tick could keep every part of the stamp: a file
/// changed less than `settleNs` before its decoding started is therefore never kept.
///
/// Memory stays bounded: a few pictures at their drawn size, and one decode at a time on the
/// worker. Used from the GUI thread only; the worker runs nothing but renderPicture.
class PictureCache
{
public:
    explicit PictureCache(const Clock &clock, qint64 settleNs = 2'000'000'000);
    ~PictureCache();
    Q_DISABLE_COPY_MOVE(PictureCache)

    /// What renderPicture gives for `request`: a picture kept from before, the worker's (waited
    /// for while it is being decoded, which takes less than decoding it again here), or one
    /// decoded here and now.
    Result<QImage> render(const PictureRequest &request);

    /// Starts decoding `requests`, most likely first, unless they are kept or on their way.
    /// Queued work for any other picture is dropped.
    void decodeAhead(const QList<PictureRequest> &requests);

    /// Forgets every kept picture and drops all work that has not started.
    void clear();
    /// Waits until the worker is done (for the benchmark and tests).
    void waitForIdle();
    /// How many renders found their picture decoded before (for the benchmark and tests).
    int hits() const { return m_hits; }

private:
    struct Kept {
        PictureRequest request;
        FileStamp stamp;
        QImage image;
    };
    struct Pending {
        PictureRequest request;
        FileStamp stamp;
        std::shared_ptr<std::atomic_bool> dropped;
        QFuture<std::optional<QImage>> result;
    };

    bool settled(const FileStamp &stamp, qint64 startedAt) const;
    void collectFinished();
    void keep(const PictureRequest &request, const FileStamp &stamp, const QImage &image);
    void drop(std::list<Pending>::iterator it);

    const Clock &m_clock;
    const qint64 m_settleNs;
    std::list<Kept> m_kept; ///< most recently used first
    std::list<Pending> m_pending;
    QThreadPool m_pool;
    int m_hits = 0;
};

} // namespace lumbrix

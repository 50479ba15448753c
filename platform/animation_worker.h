#pragma once

#include "platform/picture/gif_animation.h"
#include "platform/picture_cache.h"

#include <QObject>

#include <functional>
#include <memory>

namespace lumbrix {

/// Composes the frames of an animated GIF on a thread of its own, one at a time and only when
/// asked, and hands each to the GUI thread; whoever shows them keeps the time. It holds one
/// animation: opening another, or closing, drops the one before, and nothing composed for
/// that one is handed over any more. Asking for a frame only once the one before was handed
/// over keeps at most one frame on its way, however slowly they are shown. The thread starts
/// with the first animation. Used from the GUI thread.
class AnimationWorker : public QObject
{
    Q_OBJECT
public:
    /// `composed` gets, on the GUI thread, each frame asked for, or why there is none (the
    /// file no longer holds it, or it cannot be played).
    explicit AnimationWorker(std::function<void(const Result<AnimationFrame> &)> composed, QObject *parent = nullptr);
    /// Waits for a frame being composed, if any.
    ~AnimationWorker() override;

    /// Opens the GIF at `path` drawn at `place` and composes its second frame: the first is on
    /// screen already, as the picture was shown.
    void open(const QString &path, const PicturePlace &place);
    /// Composes the frame after the one handed over last.
    void composeNext();
    /// Drops the animation, and what it holds.
    void close();
    /// Whether a frame asked for has not been handed over yet.
    bool composing() const { return m_asked; }

private:
    struct Shared;

    /// Takes the frame the thread has composed (queued to the GUI thread by name).
    Q_INVOKABLE void collect();
    void run();
    void startThread();

    std::function<void(const Result<AnimationFrame> &)> m_composed;
    std::unique_ptr<Shared> m_shared;
    bool m_asked = false;
};

} // namespace lumbrix

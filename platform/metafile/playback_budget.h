#pragma once

#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace lumbrix::metafile {

/// How long one playback may take before it stops with what it has drawn: a backstop for
/// what the work estimates miss. Fuzzing builds stop sooner: they play every input several
/// times, and count ten seconds as a hang.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr int maxPlaybackMilliseconds = 1'000;
#else
inline constexpr int maxPlaybackMilliseconds = 2'000;
#endif
/// The work one playback may do, in units of about a nanosecond of a desktop computer's
/// time: about a second, whatever the records ask for.
inline constexpr qint64 maxPlaybackWork = 1'000'000'000;
/// The memory one playback may take besides the picture it draws into.
inline constexpr qint64 maxPlaybackBytes = qint64(512) << 20;
/// Bytes of memory taken for one unit of work: what the system's first touch of them costs.
inline constexpr qint64 bytesPerWork = 4;

/// What one display may spend on playing a metafile. Before a record does its work, the
/// work and the memory it will take are estimated from what it declares and what the file
/// holds, and taken from here; a record that does not fit is left out, and playing stops once
/// not even a record's reading fits. The clock stops the long loops inside records as well as
/// playing, for what the estimates miss.
class PlaybackBudget
{
public:
    /// Memory kept for as long as this token, or a copy of it, lives.
    using Kept = std::shared_ptr<const void>;

    explicit PlaybackBudget(
        int milliseconds = maxPlaybackMilliseconds, qint64 work = maxPlaybackWork, qint64 bytes = maxPlaybackBytes);

    /// Reads the milliseconds since playing started from `elapsed` instead of a steady clock.
    void setClock(std::function<qint64()> elapsed) { m_elapsed = std::move(elapsed); }

    /// Takes `work` units for a step that needs `bytes` more memory while it runs: false, with
    /// nothing taken, when either would pass its limit. The caller then leaves the step out.
    bool spend(qint64 work, qint64 bytes = 0);
    /// Keeps `bytes` of memory for as long as the token lives; null, with nothing kept, when
    /// they would pass the limit.
    Kept keep(qint64 bytes);
    /// Whether `work` could be spent, without spending it: a step whose least cost is more than
    /// is left is left out before it starts, and counts as refused.
    bool affordable(qint64 work);
    /// The work left to spend.
    qint64 workLeft() const { return m_workLimit - m_work; }

    /// True once the time is up or playing was stopped: long loops check it as they go.
    bool expired();
    /// Ends playing: nothing more is drawn.
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }

    qint64 workSpent() const { return m_work; }
    /// The most memory kept and needed at once so far.
    qint64 peakBytes() const { return m_memory->peak; }
    qint64 keptBytes() const { return m_memory->kept; }
    /// How many steps were left out for their cost.
    int refusals() const { return m_refusals; }

private:
    struct Memory {
        qint64 kept = 0;
        qint64 peak = 0;
    };
    std::function<qint64()> m_elapsed;
    QElapsedTimer m_timer;
    int m_milliseconds;
    qint64 m_workLimit;
    qint64 m_byteLimit;
    qint64 m_work = 0;
    // Shared with the tokens, which may outlive the budget.
    std::shared_ptr<Memory> m_memory = std::make_shared<Memory>();
    int m_refusals = 0;
    bool m_stopped = false;
};

} // namespace lumbrix::metafile

#pragma once

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <stop_token>

namespace lumbrix::metafile {

/// How much of its thread's processor time one playback may take before it stops with what
/// it has drawn: a backstop for what the work estimates miss. Processor time, not the clock,
/// so that a drawing comes out the same on a quiet and on a busy machine.
inline constexpr int maxPlaybackMilliseconds = 800;
/// The clock's limit on top, for a thread that hardly runs at all: far above what a busy
/// machine stretches the processor time to. Fuzzing builds stop sooner: they play every input
/// several times, and count ten seconds as a hang.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr int maxPlaybackWallMilliseconds = 3'000;
#else
inline constexpr int maxPlaybackWallMilliseconds = 8'000;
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
/// not even a record's reading fits. The thread's processor time (with the clock as a generous
/// guard) stops the long loops inside records as well as playing, for what the estimates
/// miss, and so does a display no longer wanted. Used on the thread that plays.
class PlaybackBudget
{
public:
    /// Memory kept for as long as this token, or a copy of it, lives.
    using Kept = std::shared_ptr<const void>;

    explicit PlaybackBudget(
        int milliseconds = maxPlaybackMilliseconds, qint64 work = maxPlaybackWork, qint64 bytes = maxPlaybackBytes);

    /// Reads the milliseconds since playing started from `elapsed` instead of the thread's
    /// processor time and the clock.
    void setClock(std::function<qint64()> elapsed) { m_elapsed = std::move(elapsed); }
    /// Stops playing as soon as `stop` is asked to: the display is no longer wanted.
    void setStopToken(std::stop_token stop) { m_stop = std::move(stop); }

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

    /// True once the time is up, playing was stopped or the display is no longer wanted: long
    /// loops check it as they go. Cheap enough to ask every few microseconds.
    bool expired();
    /// expired(), asked between two steps of playing: every few steps, and after any step
    /// that took a millisecond's work or more, so that a costly step is not followed by more
    /// before the time is looked at.
    bool expiredBetweenSteps();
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
    std::stop_token m_stop;
    QElapsedTimer m_timer;
    qint64 m_cpuStart = 0; ///< the thread's processor time when playing started, ns
    qint64 m_cpuReadAt = 0; ///< the clock's nanoseconds when it was last read
    qint64 m_workChecked = 0; ///< the work spent when expiredBetweenSteps() last looked
    int m_steps = 0;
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

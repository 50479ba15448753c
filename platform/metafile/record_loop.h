#pragma once

#include "platform/metafile/costs.h"
#include "platform/metafile/metafile.h"
#include "platform/metafile/metafile_player.h"
#include "platform/metafile/playback_budget.h"

namespace lumbrix::metafile {

/// Plays every record of `mf` with `player.play(record)` (false for a damaged record) until
/// the budget runs out: once not even reading a record fits it, nothing more is drawn and the
/// budget is stopped. A damaged record is left out; its neighbours are bounded by their own
/// sizes, so playing goes on.
template<typename Player> [[nodiscard]] Playback playRecords(const Metafile &mf, PlaybackBudget &budget, Player &player)
{
    Playback playback;
    playback.truncated = mf.truncated;
    for (const Record &record : mf.records()) {
        if (budget.expiredBetweenSteps() || !budget.spend(cost::record)) {
            budget.stop();
            playback.stopped = true;
            break;
        }
        if (!player.play(record))
            ++playback.damaged;
    }
    return playback;
}

} // namespace lumbrix::metafile

#pragma once

namespace lumbrix {

/// Enabled states of Next and Previous.
struct NavButtons {
    bool next = false;
    bool previous = false;
};

/// Next and Previous for the picture at `index` of `imageCount`. Three rules, each overriding
/// the one before: inside the list both are on; at 0 Previous is off; at the last Next is off
/// (and Previous on, unless that is also the first). At or beyond the end nothing applies and
/// `current` is kept.
NavButtons SetNavButtons(int index, int imageCount, NavButtons current);

} // namespace lumbrix

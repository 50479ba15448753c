#pragma once

namespace lumbrix {

/// What one slide tick does to the show's place in its names.
struct SlideStep {
    /// The index of the slide to show now.
    int shown = 0;
    /// The slides left while it is shown (the count the window displays).
    int leftWhileShown = 0;
    /// Where the show stands after the tick: the index the next tick starts from...
    int next = 0;
    /// ...and the slides left then (a looping show that wraps counts all its slides again).
    int leftAfter = 0;
    /// The show has shown its last slide and does not loop: no tick follows.
    bool ended = false;
};

/// The order of a slideshow over `count` names, without any widget: in order from an index, or
/// at random (a draw in [0, 1) per slide), wrapping to the first when it loops, ending after
/// the last when it does not. The window keeps the index and the count of slides left in the
/// shared state and asks this class what each tick makes of them.
class SlideSequence
{
public:
    SlideSequence(int count, bool randomOrder, bool loop);

    /// Where a show (or a restart) begins: at 0, or where the main window stood.
    int startIndex(bool startAtFirst, int savedIndex) const;
    /// The slides left from `index` to the end.
    int slidesLeftFrom(int index) const;

    /// The tick from `current` with `slidesLeft`; `draw` is used only in random order.
    SlideStep step(int current, int slidesLeft, float draw) const;
    /// The slide the tick from `current` will show, for decoding it ahead (-1 if none).
    int upcoming(int current, float draw) const;

    bool randomOrder() const { return m_randomOrder; }

private:
    int m_count;
    bool m_randomOrder;
    bool m_loop;
};

} // namespace lumbrix

#include "slideshow/slide_sequence.h"

#include "slideshow/slide_numbers.h"

namespace lumbrix {

SlideSequence::SlideSequence(int count, bool randomOrder, bool loop)
    : m_count(count)
    , m_randomOrder(randomOrder)
    , m_loop(loop)
{ }

int SlideSequence::startIndex(bool startAtFirst, int savedIndex) const
{
    return startAtFirst ? 0 : savedIndex;
}

int SlideSequence::slidesLeftFrom(int index) const
{
    return m_count - index;
}

SlideStep SlideSequence::step(int current, int slidesLeft, float draw) const
{
    SlideStep s;
    s.shown = m_randomOrder ? randomPick(m_count, draw) : current;
    s.leftWhileShown = slidesLeft - 1;
    s.next = s.shown + 1;
    s.leftAfter = s.leftWhileShown;
    if (s.next > m_count - 1) {
        if (m_loop) {
            s.next = 0;
            s.leftAfter = slidesLeftFrom(0);
        } else {
            s.ended = true;
        }
    }
    return s;
}

int SlideSequence::upcoming(int current, float draw) const
{
    const int next = m_randomOrder ? randomPick(m_count, draw) : current;
    return next >= 0 && next < m_count ? next : -1;
}

} // namespace lumbrix

/*
 * Works out the Next and Previous enabled states for a picture position, each later rule
 * overriding the earlier ones.
 */
#include "display/nav_buttons.h"

namespace lumbrix {

NavButtons SetNavButtons(int index, int imageCount, NavButtons current)
{
    NavButtons buttons = current;
    if (index < imageCount) {
        buttons.next = true;
        buttons.previous = true;
    }
    if (index == 0) {
        buttons.next = true;
        buttons.previous = false;
    }
    if (index == imageCount - 1) {
        buttons.next = false;
        // With a single picture, index 0 meets all three rules, so both buttons end off.
        buttons.previous = index != 0;
    }
    return buttons;
}

} // namespace lumbrix

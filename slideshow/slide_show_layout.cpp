#include "slideshow/slide_show_layout.h"

namespace lumbrix {

// Twips from the container's top-left corner; the tab numbers give the focus order. The
// captions' blanks are meant: they decide where the narrow buttons break them.
static constexpr ControlLayout SlideShowLayout[] = {
    // name                    parent                  left   top    width  height  tab  caption
    {"picBoxSlide", nullptr, {75, 60, 14040, 10050}, 7},
    {"fraSlideViewControls", nullptr, {14235, 0, 915, 10110}, 1},
    {"sbrSlideShow", nullptr, {0, 10200, 15270, 315}, 0},
    {"progressbarSlideView", "fraSlideViewControls", {270, 315, 315, 3615}, 4},
    {"fraSlidesLeft", "fraSlideViewControls", {120, 4005, 675, 1530}, 9},
    {"cmdSlideSlowDown", "fraSlideViewControls", {120, 5775, 675, 615}, 6, " Slow Down"},
    {"cmdSlideSpeedUp", "fraSlideViewControls", {120, 6390, 675, 615}, 5, "Speed    Up"},
    {"cmdSlidePause", "fraSlideViewControls", {120, 7155, 675, 615}, 3, "Pause"},
    {"cmdSlideShowRestart", "fraSlideViewControls", {120, 7905, 675, 615}, 8, " Re- Start"},
    {"cmdSlideViewEnd", "fraSlideViewControls", {120, 9030, 675, 615}, 2, "Stop"},
    {"lblSlidesLeftTxt", "fraSlidesLeft", {105, 240, 450, 615}, 11, "Slides left in show"},
    {"lblSlidesLeft", "fraSlidesLeft", {90, 1050, 495, 330}, 10},
};

std::span<const ControlLayout> slideShowLayout()
{
    return SlideShowLayout;
}

} // namespace lumbrix

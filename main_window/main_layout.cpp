#include "main_window/main_layout.h"

namespace lumbrix {

// Twips from the container's top-left corner; the tab numbers give the focus order.
static constexpr ControlLayout MainLayout[] = {
    // name                 parent             left   top    width  height  tab  caption, tooltip
    {"picBoxMain", nullptr, {2625, 120, 9570, 9345}, 21},
    {"cmdFirst", nullptr, {4920, 9585, 1215, 375}, 8, "&First"},
    {"cmdPrevious", nullptr, {6135, 9585, 1215, 375}, 7, "<<  &Previous"},
    {"cmdNext", nullptr, {7350, 9585, 1215, 375}, 6, "&Next  >>"},
    {"cmdLast", nullptr, {8565, 9585, 1215, 375}, 9, "&Last"},
    {"fraSelect", nullptr, {90, 0, 2415, 10080}, 0},
    {"fraOptions", nullptr, {12240, 0, 2415, 10080}, 4},

    // left column
    {"drvSelect", "fraSelect", {120, 240, 2175, 315}, 1},
    {"dirSelect", "fraSelect", {120, 600, 2175, 3015}, 2, nullptr, "Double-click on directory"},
    {"filSelect", "fraSelect", {120, 3660, 2175, 3795}, 3, nullptr, "Click to display the image"},
    {"fraFormats", "fraSelect", {120, 7530, 2160, 1935}, 14, "Select Image Formats", "Select formats and click Set"},
    {"cmdFormatSet", "fraSelect", {405, 9570, 1600, 375}, 27, "SET", "Check formats and click Set"},
    {"chkFormatBmp", "fraFormats", {225, 345, 1680, 195}, 17, "BMP (Bitmap)"},
    {"chkFormatJpgJpeg", "fraFormats", {225, 585, 1680, 195}, 16, "JPG - JPEG"},
    {"chkFormatGif", "fraFormats", {225, 825, 1680, 195}, 15, "GIF"},
    {"chkFormatWmfEmf", "fraFormats", {225, 1065, 1680, 195}, 22, "WMF - EMF"},
    {"chkFormatIco", "fraFormats", {225, 1305, 1680, 195}, 23, "ICO (Icons)"},
    {"chkFormatCur", "fraFormats", {225, 1545, 1680, 195}, 26, "CUR (Cursors)"},

    // right column
    {"fraSlideOptions", "fraOptions", {120, 210, 2175, 7260}, 10, "SlideShow Options"},
    {"fraViewOptions", "fraOptions", {135, 7545, 2160, 1875}, 20, "Viewing Options"},
    {"cmdFrmMainHelp", "fraOptions", {150, 9555, 650, 375}, 36, "&Help"},
    {"cmdFrmMainAbout", "fraOptions", {900, 9555, 650, 375}, 37, "&About"},
    {"cmdExit", "fraOptions", {1635, 9555, 650, 375}, 28, "E&xit"},

    {"fraSlideStartAt", "fraSlideOptions", {60, 210, 2085, 3255}, 11},
    {"fraAsLine1", "fraSlideOptions", {105, 3735, 1965, 45}, 32},
    {"lblSlideDelay", "fraSlideOptions", {150, 4575, 1260, 255}, 31, "Delay (1-60 sec):"},
    {"txtSlideDelay", "fraSlideOptions", {1725, 4530, 300, 300}, 29, "10"},
    {"sliderSlideDelay", "fraSlideOptions", {30, 5160, 2100, 420}, 30, nullptr, "Slide to set timer-delay"},
    {"cmdSlideShow", "fraSlideOptions", {285, 6390, 1600, 375}, 18, "&Start SlideShow"},

    {"optSlideSelected", "fraSlideStartAt", {45, 450, 2000, 255}, 12, "Start at selected image"},
    {"optSlideFirst", "fraSlideStartAt", {45, 900, 2000, 255}, 13, "Start at the  first  image"},
    {"optSlideRandom", "fraSlideStartAt", {45, 1365, 2000, 255}, 19, "Random SlideShow"},
    {"fraAsLine2", "fraSlideStartAt", {30, 2130, 1965, 45}, 34},
    {"chkSlideRepeat", "fraSlideStartAt", {30, 2715, 2000, 255}, 33, "Run continuously (loop)"},

    {"chkViewScale1",
        "fraViewOptions",
        {330, 435, 1710, 255},
        24,
        "Image AutoResize",
        "Check to fit images into the window"},
    {"lblAutoResizeInfo", "fraViewOptions", {480, 690, 1155, 240}, 35, "(reduce only)"},
    {"cmdViewReload",
        "fraViewOptions",
        {300, 1230, 1600, 375},
        25,
        "&Reload Image",
        "Click to display the resized image"},
};

std::span<const ControlLayout> mainLayout()
{
    return MainLayout;
}

static constexpr FormatBox FormatBoxes[] = {
    {"chkFormatBmp", "*.bmp", true, false},
    {"chkFormatJpgJpeg", "*.jpg;*.jpeg", true, false},
    {"chkFormatGif", "*.gif", true, false},
    {"chkFormatWmfEmf", "*.wmf;*.emf", false, true},
    {"chkFormatIco", "*.ico", false, true},
    {"chkFormatCur", "*.cur", false, true},
};

std::span<const FormatBox> formatBoxes()
{
    return FormatBoxes;
}

} // namespace lumbrix

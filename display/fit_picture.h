#pragma once

namespace lumbrix {

/// Size and place of a picture in one of the two display areas, in twips.
struct Fit {
    int width = 0; ///< drawn width: the natural one, or reduced
    int height = 0;
    double x = 0.0; ///< left edge in the area; a half, or negative when not reduced, is possible
    double y = 0.0;
    double widthRatio = 0.0;
    double heightRatio = 0.0;
    double fitRatio = 0.0;
};

/// Area sizes in twips: the main window's picture area and the slideshow's.
inline constexpr int MainAreaWidth = 9570;
inline constexpr int MainAreaHeight = 9345;
inline constexpr int SlideAreaWidth = 14040;
inline constexpr int SlideAreaHeight = 10050;

/// The box a picture is fitted to, in twips, and whether one larger than the box shrinks.
struct FitBox {
    int width;
    int height;
    bool shrink;
};

/// The box of `viewMode` (0 main, 1 slideshow): the main area shrinks only while `autoResize`
/// is set; the slideshow always shrinks.
FitBox fitBoxFor(int viewMode, bool autoResize);

/// Shrinks a picture of natural size `width` x `height` (HiMetric used as twips) to fit `box`
/// when the box says so, never enlarging it, and centres it in the box.
Fit FitPicture(int width, int height, const FitBox &box);

/// FitPicture in the box of `viewMode` and `autoResize`.
Fit FitPicture(int width, int height, int viewMode, bool autoResize);

} // namespace lumbrix

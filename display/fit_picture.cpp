#include "display/fit_picture.h"

#include <cmath>

namespace lumbrix {

FitBox fitBoxFor(int viewMode, bool autoResize)
{
    if (viewMode == 1)
        return {SlideAreaWidth, SlideAreaHeight, true};
    return {MainAreaWidth, MainAreaHeight, autoResize};
}

Fit FitPicture(int width, int height, int viewMode, bool autoResize)
{
    return FitPicture(width, height, fitBoxFor(viewMode, autoResize));
}

Fit FitPicture(int width, int height, const FitBox &box)
{
    const double areaWidth = box.width;
    const double areaHeight = box.height;

    Fit fit;
    fit.width = width;
    fit.height = height;
    fit.widthRatio = width / areaWidth;
    fit.heightRatio = height / areaHeight;
    fit.fitRatio = fit.widthRatio > fit.heightRatio ? fit.widthRatio : fit.heightRatio;

    const bool shrink = fit.fitRatio > 1 && box.shrink;
    if (shrink) {
        // Dividing by the ratio (not multiplying by its inverse) and truncating can leave the
        // fitting side one twip short of the area; that is the intended result.
        fit.width = static_cast<int>(std::floor(width / fit.fitRatio));
        fit.height = static_cast<int>(std::floor(height / fit.fitRatio));
    }
    fit.x = (areaWidth - fit.width) / 2;
    fit.y = (areaHeight - fit.height) / 2;
    return fit;
}

} // namespace lumbrix

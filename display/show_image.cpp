#include "display/show_image.h"

#include "core/app_state.h"
#include "core/twip_layout.h"
#include "display/fit_picture.h"
#include "platform/picture_service.h"
#include "widgets/picture_area.h"
#include "widgets/status_bar.h"

#include <cmath>

namespace lumbrix {

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
#ifdef Q_OS_WIN
    if (folder.endsWith(QLatin1Char('\\')))
        return folder + name;
#endif
    return folder + QLatin1Char('/') + name;
}

bool ShowImage(AppState &state, const QString &folder, const DisplayTarget &target, bool autoResize)
{
    if (state.CurrentIndex < 0 || state.CurrentIndex >= state.ImageNames.size())
        return false;
    const QString name = state.ImageNames.at(state.CurrentIndex);
    target.status->setPanelText(2, name);

    const auto natural = measurePicture(joinPath(folder, name));
    if (!natural) {
        target.area->showFailure(name, natural.error());
        return false;
    }
    state.PicWidth = natural->width();
    state.PicHeight = natural->height();

    const Fit fit = FitPicture(state.PicWidth, state.PicHeight, target.viewMode, autoResize);
    state.PicWidth = fit.width;
    state.PicHeight = fit.height;
    state.WidthRatio = fit.widthRatio;
    state.HeightRatio = fit.heightRatio;
    state.FitRatio = fit.fitRatio;
    state.OffsetX = fit.x;
    state.OffsetY = fit.y;

    target.area->clear();

    // Twips to canvas pixels by edges, so the picture's right and bottom edges land where
    // the fit puts them whatever the rounding of the left and top.
    const double scale = target.area->canvasScale() / TwipsPerPixel;
    const auto edge = [scale](double twips) {
        return static_cast<int>(std::lround(twips * scale));
    };
    const QPoint topLeft(edge(state.OffsetX), edge(state.OffsetY));
    const QSize drawSize(
        edge(state.OffsetX + state.PicWidth) - topLeft.x(), edge(state.OffsetY + state.PicHeight) - topLeft.y());
    if (drawSize.isEmpty())
        return true;
    const QRect visible(-topLeft, target.area->canvasSize());
    const auto picture = renderPicture(joinPath(folder, name), drawSize, visible);
    if (!picture) {
        target.area->showFailure(name, picture.error());
        return false;
    }
    target.area->drawImage(picture.value(), topLeft + (visible & QRect(QPoint(0, 0), drawSize)).topLeft());
    return true;
}

} // namespace lumbrix

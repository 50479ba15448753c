#include "display/show_image.h"

#include "core/app_state.h"
#include "core/twip_layout.h"
#include "display/fit_picture.h"
#include "platform/picture_cache.h"
#include "platform/picture_service.h"
#include "widgets/picture_area.h"
#include "widgets/status_bar.h"

#include <cmath>

namespace lumbrix {

namespace {

CanvasPlacement placeOnArea(const Fit &fit, const PictureArea &area)
{
    return placeOnCanvas(fit, area.canvasScale(), area.canvasSize());
}

} // namespace

CanvasPlacement placeOnCanvas(const Fit &fit, double scale, QSize canvasSize)
{
    const double perTwip = scale / TwipsPerPixel;
    const auto edge = [perTwip](double twips) {
        return static_cast<int>(std::lround(twips * perTwip));
    };
    CanvasPlacement place;
    place.topLeft = QPoint(edge(fit.x), edge(fit.y));
    place.drawSize = QSize(edge(fit.x + fit.width) - place.topLeft.x(), edge(fit.y + fit.height) - place.topLeft.y());
    place.visible = QRect(-place.topLeft, canvasSize);
    return place;
}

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

bool ShowImage(
    AppState &state, const QString &folder, const DisplayTarget &target, bool autoResize, PictureCache *pictures)
{
    if (state.CurrentIndex < 0 || state.CurrentIndex >= state.ImageNames.size())
        return false;
    const QString name = state.ImageNames.at(state.CurrentIndex);
    target.status->setPanelText(2, name);

    const QString path = joinPath(folder, name);
    const auto natural = measurePicture(path);
    if (!natural) {
        target.area->showFailure(name, natural.error());
        return false;
    }
    state.PicWidth = natural->width();
    state.PicHeight = natural->height();

    const Fit fit = FitPicture(state.PicWidth, state.PicHeight, state.ViewMode, autoResize);
    state.PicWidth = fit.width;
    state.PicHeight = fit.height;
    state.WidthRatio = fit.widthRatio;
    state.HeightRatio = fit.heightRatio;
    state.FitRatio = fit.fitRatio;
    state.OffsetX = fit.x;
    state.OffsetY = fit.y;

    target.area->clear();

    const CanvasPlacement place = placeOnArea(fit, *target.area);
    if (place.drawSize.isEmpty())
        return true;
    const PictureRequest request {path, place.drawSize, place.visible};
    const auto picture = pictures ? pictures->render(request) : renderPicture(path, place.drawSize, place.visible);
    if (!picture) {
        target.area->showFailure(name, picture.error());
        return false;
    }
    target.area->drawImage(
        picture.value(), place.topLeft + (place.visible & QRect(QPoint(0, 0), place.drawSize)).topLeft());
    return true;
}

void DecodeAhead(const AppState &state,
    const QString &folder,
    const DisplayTarget &target,
    bool autoResize,
    const QList<int> &indices,
    PictureCache &pictures)
{
    QList<PictureRequest> requests;
    for (int index : indices) {
        if (index < 0 || index >= state.ImageNames.size())
            continue;
        const QString path = joinPath(folder, state.ImageNames.at(index));
        const auto natural = measurePicture(path);
        if (!natural)
            continue;
        const Fit fit = FitPicture(natural->width(), natural->height(), state.ViewMode, autoResize);
        const CanvasPlacement place = placeOnArea(fit, *target.area);
        if (!place.drawSize.isEmpty())
            requests.append({path, place.drawSize, place.visible});
    }
    pictures.decodeAhead(requests);
}

} // namespace lumbrix

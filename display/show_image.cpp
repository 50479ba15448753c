#include "display/show_image.h"

#include "core/app_state.h"
#include "core/twip_layout.h"
#include "display/animation_player.h"
#include "display/fit_picture.h"
#include "platform/picture_loader.h"
#include "widgets/picture_area.h"
#include "widgets/status_bar.h"

#include <cmath>

namespace lumbrix {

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

PicturePlacer placerFor(const PictureArea &area, const FitBox &box)
{
    // Device pixels per logical pixel of the layout: a window whose layout is shown larger
    // draws its pictures larger by as much, decoded for the pixels they cover.
    const double scale = area.canvasScale() * layoutScale(&area);
    const QSize canvas = area.canvasSize();
    return [box, scale, canvas](QSize natural) {
        const Fit fit = FitPicture(natural.width(), natural.height(), box);
        const CanvasPlacement place = placeOnCanvas(fit, scale, canvas);
        return PicturePlace {place.drawSize, place.visible};
    };
}

namespace {

/// The steps of ShowImage that follow the loading, on the GUI thread: the measured size into
/// the state, the fit, the area cleared and the picture drawn; an animation then plays on
/// `animation`, if any. Returns whether it was drawn.
bool applyPicture(AppState &state,
    PictureArea &area,
    AnimationPlayer *animation,
    const QString &name,
    const LoadedPicture &loaded,
    const FitBox &box)
{
    if (!loaded.natural) {
        area.showFailure(name, loaded.error);
        return false;
    }
    state.PicWidth = loaded.natural->width();
    state.PicHeight = loaded.natural->height();

    const Fit fit = FitPicture(state.PicWidth, state.PicHeight, box);
    state.PicWidth = fit.width;
    state.PicHeight = fit.height;
    state.WidthRatio = fit.widthRatio;
    state.HeightRatio = fit.heightRatio;
    state.FitRatio = fit.fitRatio;
    state.OffsetX = fit.x;
    state.OffsetY = fit.y;

    area.clear();

    // Drawn where the worker placed it, which is where this fit puts it on the canvas.
    const PicturePlace &place = loaded.place;
    if (place.drawSize.isEmpty())
        return true;
    if (!loaded.ok()) {
        area.showFailure(name, loaded.error);
        return false;
    }
    const QPoint topLeft = -place.visible.topLeft();
    const QPoint at = topLeft + (place.visible & QRect(QPoint(0, 0), place.drawSize)).topLeft();
    area.drawImage(loaded.image, at);
    // Its next frames go where the first went.
    if (animation && loaded.frameMs > 0)
        animation->play(loaded.path, place, at, loaded.frameMs);
    return true;
}

} // namespace

bool ShowImage(AppState &state,
    const QString &folder,
    const DisplayTarget &target,
    bool autoResize,
    PictureLoader &pictures,
    std::function<void(bool drawn)> shown)
{
    if (state.CurrentIndex < 0 || state.CurrentIndex >= state.ImageNames.size())
        return false;
    // The area the picture is fitted to is the one of ViewMode when it is asked for.
    return ShowPicture(state,
        folder,
        state.ImageNames.at(state.CurrentIndex),
        target,
        fitBoxFor(state.ViewMode, autoResize),
        pictures,
        std::move(shown));
}

bool ShowPicture(AppState &state,
    const QString &folder,
    const QString &name,
    const DisplayTarget &target,
    const FitBox &box,
    PictureLoader &pictures,
    std::function<void(bool drawn)> shown)
{
    target.status->setPanelText(2, name);
    PictureArea *area = target.area;
    // The animation on screen stops where it is: it is no longer what the user asks to see.
    AnimationPlayer *animation = target.animation;
    if (animation)
        animation->stop();
    area->awaitPicture(name);
    pictures.load(area,
        joinPath(folder, name),
        placerFor(*area, box),
        [&state, area, animation, name, box, shown = std::move(shown)](const LoadedPicture &loaded) {
            // Handed over only while the area exists and this is its latest picture; the area
            // owns its player.
            const bool drawn = applyPicture(state, *area, animation, name, loaded, box);
            if (shown)
                shown(drawn);
        });
    return true;
}

void DecodeAhead(const AppState &state,
    const QString &folder,
    const DisplayTarget &target,
    const FitBox &box,
    const QList<int> &indices,
    PictureLoader &pictures)
{
    QList<AheadRequest> requests;
    for (int index : indices) {
        if (index >= 0 && index < state.ImageNames.size())
            requests.append({joinPath(folder, state.ImageNames.at(index)), placerFor(*target.area, box)});
    }
    pictures.decodeAhead(requests);
}

} // namespace lumbrix

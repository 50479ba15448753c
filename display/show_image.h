#pragma once

#include "platform/picture_cache.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace lumbrix {

struct AppState;
struct Fit;
class AnimationPlayer;
struct FitBox;
class PictureArea;
class PictureLoader;
class StatusBar;

/// Where ShowImage draws: an area and the status bar whose panel 2 names the file. The size
/// the picture is fitted to is the area of the state's ViewMode.
struct DisplayTarget {
    PictureArea *area;
    StatusBar *status;
    AnimationPlayer *animation = nullptr; ///< plays the area's animated pictures; none: their first frame stays
};

/// Where a fitted picture lands on an area's canvas, in device pixels.
struct CanvasPlacement {
    QPoint topLeft; ///< the drawn picture's top-left corner on the canvas
    QSize drawSize;
    QRect visible; ///< the part of the drawn picture on the canvas, (0, 0) at its top-left corner
};

/// Places `fit` (twips) on a canvas of `canvasSize` device pixels at `scale` device pixels per
/// logical pixel. Edges are converted, not sizes, so the picture's right and bottom edges land
/// where the fit puts them whatever the rounding of the left and top.
CanvasPlacement placeOnCanvas(const Fit &fit, double scale, QSize canvasSize);

/// `folder` and `name` joined by exactly one separator, also at a root folder.
QString joinPath(const QString &folder, const QString &name);

/// Where a picture of natural size `hiMetric` lands on `area` when fitted to `box`: the fit,
/// drawn at the scale of the area's layout and placed on the area's canvas as it is now. The
/// placer holds everything it needs by value, so a worker may run it.
PicturePlacer placerFor(const PictureArea &area, const FitBox &box);

/// Shows ImageNames[CurrentIndex] from `folder` on `target`. At once: status panel 2 names the
/// file, and the area keeps what it shows while the picture is on its way. On `pictures`'
/// workers: the file is opened, measured, fitted and centred in the area of ViewMode (as it is
/// now) and decoded. When it arrives, on the GUI thread: PicWidth, PicHeight, the ratios and
/// the offsets of `state` follow, the area is cleared and the picture drawn; a file that
/// cannot be shown leaves the area black with its name and the reason. An animation on the
/// area stops when the picture is asked for; an animated picture starts to play once its
/// first frame is drawn. Then `shown` learns
/// whether the picture was drawn. A newer ShowImage on the same area supersedes this one: its
/// picture, and `shown`, never come. Returns whether the picture was asked for; an index
/// outside ImageNames does nothing and returns false.
bool ShowImage(AppState &state,
    const QString &folder,
    const DisplayTarget &target,
    bool autoResize,
    PictureLoader &pictures,
    std::function<void(bool drawn)> shown = {});

/// The steps of ShowImage for the picture `name` of `folder`, fitted to `box` rather than to
/// the area of ViewMode: for a window that draws a picture again at a new size, and for the
/// full-screen view. Returns true: the picture is always asked for.
bool ShowPicture(AppState &state,
    const QString &folder,
    const QString &name,
    const DisplayTarget &target,
    const FitBox &box,
    PictureLoader &pictures,
    std::function<void(bool drawn)> shown = {});

/// Has `pictures` decode ahead, once nothing waits to be shown, the entries of ImageNames at
/// `indices` (most likely first) exactly as ShowPicture would draw them on `target` in `box`.
/// Indices outside ImageNames are passed over.
void DecodeAhead(const AppState &state,
    const QString &folder,
    const DisplayTarget &target,
    const FitBox &box,
    const QList<int> &indices,
    PictureLoader &pictures);

} // namespace lumbrix

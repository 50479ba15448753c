#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace lumbrix {

struct AppState;
struct Fit;
class PictureArea;
class PictureCache;
class StatusBar;

/// Where ShowImage draws: an area and the status bar whose panel 2 names the file. The size
/// the picture is fitted to is the area of the state's ViewMode.
struct DisplayTarget {
    PictureArea *area;
    StatusBar *status;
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

/// Shows ImageNames[CurrentIndex] from `folder` on `target`: measures it, fits and centres it
/// in the area of ViewMode, clears the area and draws it, and names it in status panel 2.
/// PicWidth, PicHeight, the ratios and the offsets of `state` follow. With `pictures`, a
/// picture decoded ahead for exactly this display is used. A file that cannot be shown leaves
/// the area black with its name and the reason. Returns whether the picture was drawn; an
/// index outside ImageNames does nothing and returns false.
bool ShowImage(AppState &state,
    const QString &folder,
    const DisplayTarget &target,
    bool autoResize,
    PictureCache *pictures = nullptr);

/// Starts decoding ahead, on `pictures`' worker, the entries of ImageNames at `indices` (most
/// likely first) exactly as ShowImage would draw them on `target` under the current ViewMode.
/// Indices outside ImageNames and files that cannot be measured are passed over.
void DecodeAhead(const AppState &state,
    const QString &folder,
    const DisplayTarget &target,
    bool autoResize,
    const QList<int> &indices,
    PictureCache &pictures);

} // namespace lumbrix

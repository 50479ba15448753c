#pragma once

#include <QString>

namespace lumbrix {

struct AppState;
class PictureArea;
class StatusBar;

/// Where ShowImage draws: an area, the status bar whose panel 2 names the file, and the
/// view mode that chooses the area's size for fitting.
struct DisplayTarget {
    PictureArea *area;
    StatusBar *status;
    int viewMode; ///< 0 the main window, 1 the slideshow
};

/// `folder` and `name` joined by exactly one separator, also at a root folder.
QString joinPath(const QString &folder, const QString &name);

/// Shows ImageNames[CurrentIndex] from `folder` on `target`: measures it, fits and centres it,
/// clears the area and draws it, and names it in status panel 2. PicWidth, PicHeight, the
/// ratios and the offsets of `state` follow. A file that cannot be shown leaves the area black
/// with its name and the reason. Returns whether the picture was drawn; an index outside
/// ImageNames does nothing and returns false.
bool ShowImage(AppState &state, const QString &folder, const DisplayTarget &target, bool autoResize);

} // namespace lumbrix

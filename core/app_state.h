#pragma once

#include <QStringList>

namespace lumbrix {

/// The program-wide variables that the windows share. One instance per run, owned by main()
/// and handed to every window by reference. Everything starts empty.
struct AppState {
    int ImageCount = 0; ///< entries of the file list when last counted
    QStringList ImageNames; ///< the file list's names, copied at its last Click
    int CurrentIndex = 0; ///< picture shown or to be shown, in ImageNames and the file list alike
    int SavedIndex = 0; ///< CurrentIndex when the slideshow opened
    int SlidesLeft = 0;
    int IsPaused = 0; ///< 1 while the slideshow is paused
    double SlideDelay = 0.0; ///< seconds per slide
    int ViewMode = 0; ///< 0: fit the main picture area, 1: the slideshow's
    int PicWidth = 0; ///< natural (then drawn) size, HiMetric used as twips
    int PicHeight = 0;
    double WidthRatio = 0.0;
    double HeightRatio = 0.0;
    double FitRatio = 0.0;
    double OffsetX = 0.0; ///< twips from the area's left edge; may be negative or end in .5
    double OffsetY = 0.0;
    int AboutClicks = 0; ///< clicks on the main window's bare surface since the last reset
    QString FilePattern;
};

} // namespace lumbrix

#pragma once

#include <QString>

namespace lumbrix {

/// What the slideshow reads of the main window while it runs, and nothing more: the start
/// option, the order, the loop box and the folder. The main window implements it; tests pass a
/// small fake.
class SlideShowSource
{
public:
    virtual ~SlideShowSource() = default;
    /// "Start at the  first  image" is selected.
    virtual bool startAtFirst() const = 0;
    /// "Random SlideShow" is selected.
    virtual bool randomOrder() const = 0;
    /// "Run continuously (loop)" is ticked.
    virtual bool loop() const = 0;
    /// The folder picture paths start from: the file list's.
    virtual QString folder() const = 0;
};

} // namespace lumbrix

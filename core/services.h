#pragma once

namespace lumbrix {

class Clock;
class MessageBoxes;
class RandomSource;
class UrlOpener;
class VolumeSource;
class WindowOpener;

/// The side effects the windows reach the outside world through. main() hands in the real
/// ones; tests hand in recorders and fakes.
struct Services {
    VolumeSource &volumes;
    MessageBoxes &messages;
    UrlOpener &urls;
    WindowOpener &windows; ///< runs the secondary windows
    Clock &clock;
    RandomSource &random; ///< the slideshow's random order
};

} // namespace lumbrix

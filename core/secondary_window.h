#pragma once

#include <utility>

class QDialog;

namespace lumbrix {

/// Runs a secondary window until it closes. The program's own opener shows it modally over the
/// main window; tests put a recorder in its place, so no modal loop ever waits for them.
class WindowOpener
{
public:
    virtual ~WindowOpener() = default;
    /// Shows `window` and returns its result code once it has closed.
    virtual int runModal(QDialog &window) = 0;
};

/// Shows each window application-modal and waits in its event loop until it closes.
class ModalWindowOpener final : public WindowOpener
{
public:
    int runModal(QDialog &window) override;
};

/// Opens a secondary window the one way they are all opened: built afresh from `args` (its
/// constructor fills it), run by `opener` until its own button closes it, then destroyed, so the
/// next opening starts from scratch. Returns the window's result code.
template<typename Window, typename... Args> int openSecondaryWindow(WindowOpener &opener, Args &&...args)
{
    Window window(std::forward<Args>(args)...);
    return opener.runModal(window);
}

} // namespace lumbrix

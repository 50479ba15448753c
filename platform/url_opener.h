#pragma once

#include <QUrl>

class QWidget;

namespace lumbrix {

/// Asks the desktop to open an address with its default handler. What the handler then does is
/// not awaited.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    /// Whether a handler could be started for `url`; false when the desktop has none (no browser).
    virtual bool open(QWidget *owner, const QUrl &url) = 0;
};

/// The desktop's own handler (the default web browser for http addresses).
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool open(QWidget *owner, const QUrl &url) override;
};

} // namespace lumbrix

#pragma once

#include <QUrl>

class QWidget;

namespace lumbrix {

/// Asks the desktop to open an address with its default handler. The answer is not awaited.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual void open(QWidget *owner, const QUrl &url) = 0;
};

/// The desktop's own handler (the default web browser for http addresses).
class DesktopUrlOpener final : public UrlOpener
{
public:
    void open(QWidget *owner, const QUrl &url) override;
};

} // namespace lumbrix

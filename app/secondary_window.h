#pragma once

#include <QDialog>

#include <utility>

namespace lumbrix {

/// Opens a secondary window the one way they are all opened: built afresh (its constructor
/// fills it), shown modally over `owner` until its own button closes it, then destroyed, so
/// the next opening starts from scratch. Returns the dialog's result code.
template<typename Window, typename... Args> int openSecondaryWindow(QWidget *owner, Args &&...args)
{
    Window window(std::forward<Args>(args)..., owner);
    window.setWindowModality(Qt::ApplicationModal);
    return window.exec();
}

} // namespace lumbrix

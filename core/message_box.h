#pragma once

#include <QString>

class QWidget;

namespace lumbrix {

/// Message boxes the program shows. Tests put a recorder in place of the real boxes.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    /// A modal box with `title`, `text`, one OK button and no icon.
    virtual void inform(QWidget *parent, const QString &title, const QString &text) = 0;
};

/// QMessageBox-backed boxes.
class SystemMessageBoxes final : public MessageBoxes
{
public:
    void inform(QWidget *parent, const QString &title, const QString &text) override;
};

} // namespace lumbrix

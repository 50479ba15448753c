#pragma once

#include "platform/result.h"

#include <QListWidget>

namespace lumbrix {

/// The folder list: the current folder's ancestors from the root down (open folders), then
/// its subfolders (closed folders). Double-click or Enter opens a folder.
class FolderListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit FolderListBox(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    /// Moves to `folder` and raises changed(); the folder already shown raises nothing. A folder
    /// that does not exist or cannot be listed leaves the list as it was and returns the reason.
    Status setPath(const QString &folder);

signals:
    /// The path changed, by the user or by the program.
    void changed();
    /// The user asked for a folder that cannot be opened.
    void openFailed(const QString &folder, const QString &reason);

protected:
    bool event(QEvent *event) override;

private:
    void open(QListWidgetItem *item);

    QString m_path;
};

} // namespace lumbrix

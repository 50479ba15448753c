#pragma once

#include "platform/result.h"

#include <QListView>

class QStringListModel;

namespace lumbrix {

/// The file list: one folder's matching file names, selectable with the left mouse button and the
/// keyboard. A name too long for the list shows whole in a tooltip. Kept as a plain model and
/// view so folders of a hundred thousand names scroll smoothly.
class FileListBox : public QListView
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    /// Lists `folder` anew; on failure the list is empty and the reason is returned.
    Status setPath(const QString &folder);
    QString pattern() const { return m_pattern; }
    /// Filters the same folder anew by `patterns`.
    Status setPattern(const QString &patterns);

    int listCount() const;
    QString list(int index) const;
    /// The selected entry, or -1.
    int listIndex() const;
    /// Selects and shows entry `index` without raising fileClicked().
    void setSelected(int index);
    /// Whether the name of entry `index` shows whole, uncut, in the list's width.
    bool nameFits(int index) const;

signals:
    /// The user selected an entry, with the mouse or the keyboard.
    void fileClicked();

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Status refill();

    QStringListModel *m_model;
    QString m_path;
    QString m_pattern;
    bool m_programmatic = false;
};

} // namespace lumbrix

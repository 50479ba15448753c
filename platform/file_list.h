#pragma once

#include "platform/result.h"

#include <QListView>
#include <QStringList>

#include <vector>

class QStringListModel;

namespace lumbrix {

/// ";"-separated wildcard patterns ("*.bmp;*.jpg"), matched ignoring letter case:
/// "*" stands for any run of characters, "?" for exactly one.
class FilePatterns
{
public:
    explicit FilePatterns(const QString &patterns);
    bool matches(QStringView name) const;

private:
    std::vector<QString> m_patterns; // case-folded
};

/// Natural, case-insensitive order: "img2" before "img10", "a" beside "A". Names that compare
/// equal that way are ordered by their exact text, so the order is total and stable.
bool naturalLess(const QString &a, const QString &b);

/// Names of the regular, non-hidden files in `folder` that match `patterns`, in natural order.
/// Reads the folder once without looking at each file, except where the system cannot tell a
/// file's type from the listing itself.
Result<QStringList> listMatchingFiles(const QString &folder, const QString &patterns);

/// The file list: one folder's matching file names, selectable by mouse and keyboard.
/// Kept as a plain model and view so folders of a hundred thousand names scroll smoothly.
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

signals:
    /// The user selected an entry, with the mouse or the keyboard.
    void fileClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Status refill();

    QStringListModel *m_model;
    QString m_path;
    QString m_pattern;
    bool m_programmatic = false;
};

} // namespace lumbrix

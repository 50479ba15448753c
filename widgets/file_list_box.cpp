#include "widgets/file_list_box.h"

#include "platform/file_list.h"

#include <QMouseEvent>
#include <QStringListModel>

namespace lumbrix {

// ---- the list control ----

FileListBox::FileListBox(QWidget *parent)
    : QListView(parent)
    , m_model(new QStringListModel(this))
{
    setModel(m_model);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_programmatic && listIndex() >= 0)
            emit fileClicked();
    });
}

Status FileListBox::setPath(const QString &folder)
{
    m_path = folder;
    return refill();
}

Status FileListBox::setPattern(const QString &patterns)
{
    m_pattern = patterns;
    return refill();
}

Status FileListBox::refill()
{
    // No folder yet: nothing to list, and nothing wrong.
    auto names = m_path.isEmpty() ? Result<QStringList>(QStringList()) : listMatchingFiles(m_path, m_pattern);
    m_programmatic = true;
    m_model->setStringList(names ? names.value() : QStringList());
    setCurrentIndex(QModelIndex());
    m_programmatic = false;
    if (!names)
        return Status::failure(names.error());
    return Status::success();
}

int FileListBox::listCount() const
{
    return m_model->rowCount();
}

QString FileListBox::list(int index) const
{
    return m_model->index(index).data().toString();
}

int FileListBox::listIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileListBox::setSelected(int index)
{
    if (index < 0 || index >= listCount())
        return;
    m_programmatic = true;
    const QModelIndex item = m_model->index(index);
    setCurrentIndex(item);
    selectionModel()->select(item, QItemSelectionModel::ClearAndSelect);
    scrollTo(item);
    m_programmatic = false;
}

void FileListBox::mousePressEvent(QMouseEvent *event)
{
    // A click on the entry already selected changes no selection, yet the user asked to
    // see that picture (again).
    const int before = listIndex();
    const QModelIndex hit = indexAt(event->position().toPoint());
    QListView::mousePressEvent(event);
    if (hit.isValid() && hit.row() == before && event->button() == Qt::LeftButton && listIndex() == before)
        emit fileClicked();
}

} // namespace lumbrix

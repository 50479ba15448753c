/*
 * A list view over a string model that holds the names in one folder matching a pattern. setPath
 * and setPattern store their input and rebuild the model through refill. refill and setSelected
 * raise m_programmatic around their own changes, so the selection hook emits fileClicked only for
 * selections the user makes. Mouse handling passes on only left-button actions, and a left press
 * on the entry already selected still emits fileClicked. A tooltip shows a whole name only when
 * nameFits finds it cut, and followFocusWithRing marks the focus.
 */
#include "widgets/file_list_box.h"

#include "platform/file_list.h"
#include "widgets/focus_ring.h"
#include "widgets/plain_tool_tip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QStringListModel>
#include <QToolTip>

namespace lumbrix {

// ---- the list control ----

FileListBox::FileListBox(QWidget *parent)
    : QListView(parent)
    , m_model(new QStringListModel(this))
{
    // The model must be set before the connection below: setModel gives the view a new selection
    // model, so calling it later would leave the hook on a discarded one.
    setModel(m_model);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Arrow keys reach this hook through the selection too. A selection emptied by a refill
        // gives -1 and is skipped.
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
    // The flag covers both the model reset and the cleared current index, so neither raises
    // fileClicked. It is lowered before either return, and on failure the list is still left
    // empty.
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
    // An index out of range gives an invalid model index with no data, so an empty string comes
    // back.
    return m_model->index(index).data().toString();
}

int FileListBox::listIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    // SingleSelection keeps at most one selected row, so the first one is the only one.
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileListBox::setSelected(int index)
{
    // An out-of-range index leaves the selection and the scroll position as they were.
    if (index < 0 || index >= listCount())
        return;
    m_programmatic = true;
    const QModelIndex item = m_model->index(index);
    setCurrentIndex(item);
    selectionModel()->select(item, QItemSelectionModel::ClearAndSelect);
    scrollTo(item);
    m_programmatic = false;
}

bool FileListBox::nameFits(int index) const
{
    const QModelIndex item = m_model->index(index);
    if (!item.isValid())
        return true;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(item);
    // The delegate's wanted width is measured against the viewport. For example, a name needing
    // 260 pixels in a 240-pixel viewport does not fit.
    return itemDelegate()->sizeHint(option, item).width() <= viewport()->width();
}

bool FileListBox::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex item = indexAt(help->pos());
        // The item's rectangle is passed on so that the tip hides when the pointer leaves that
        // entry. Returning true stops the base view from showing a tip of its own. Names that fit
        // fall through to the base view.
        if (item.isValid() && !nameFits(item.row())) {
            QToolTip::showText(help->globalPos(), plainToolTip(item.data().toString()), viewport(), visualRect(item));
            return true;
        }
    }
    return QListView::viewportEvent(event);
}

bool FileListBox::event(QEvent *event)
{
    // The base handling paints first, so the ring is drawn over the finished list.
    const bool handled = QListView::event(event);
    // With nothing current the list itself would show no focus.
    followFocusWithRing(this, event);
    return handled;
}

// Only the left button selects and shows: the others neither select nor show anything.
void FileListBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QListView::mouseReleaseEvent(event);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QListView::mouseDoubleClickEvent(event);
}

void FileListBox::mouseMoveEvent(QMouseEvent *event)
{
    // Hover moves and drags with the left button held pass on; drags with only other buttons held
    // are dropped.
    if (event->buttons() == Qt::NoButton || (event->buttons() & Qt::LeftButton))
        QListView::mouseMoveEvent(event);
}

void FileListBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A click on the entry already selected changes no selection, yet the user asked to
    // see that picture (again).
    const int before = listIndex();
    const QModelIndex hit = indexAt(event->position().toPoint());
    QListView::mousePressEvent(event);
    // The row must be hit, must have been selected before the press and must still be selected
    // after it.
    if (hit.isValid() && hit.row() == before && listIndex() == before)
        emit fileClicked();
}

} // namespace lumbrix

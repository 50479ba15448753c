/*
 * A flat list widget showing a folder's ancestors, from the root down, and then its subfolders.
 * Each item stores its full path and its depth in custom roles, which the indenting delegate
 * reads. setPath rebuilds the items only after the subfolders have been listed, then stores the
 * cleaned path and emits changed. Activating an item opens that item's path through setPath. If
 * that fails, the row of the folder still shown becomes current again and openFailed carries the
 * reason.
 */
#include "widgets/folder_list_box.h"

#include "platform/file_list.h"
#include "widgets/focus_ring.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace lumbrix {

namespace {

// Roles from Qt::UserRole up hold each item's full path and its depth in the chain.
constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;
constexpr int IndentPixels = 8;

/// Indents each folder by its depth, like a tree drawn flat.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shifted(option);
        // The left edge moves right by depth times 8 pixels; depth 3 starts 24 pixels in. sizeHint
        // adds the same width, so the indent is counted in the item's size.
        shifted.rect.setLeft(option.rect.left() + index.data(DepthRole).toInt() * IndentPixels);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += index.data(DepthRole).toInt() * IndentPixels;
        return size;
    }
};

} // namespace

FolderListBox::FolderListBox(QWidget *parent)
    : QListWidget(parent)
{
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemActivated, this, &FolderListBox::open);
}

bool FolderListBox::event(QEvent *event)
{
    const bool handled = QListWidget::event(event);
    // The highlight of the open folder looks the same with and without the focus.
    followFocusWithRing(this, event);
    return handled;
}

Status FolderListBox::setPath(const QString &folder)
{
    // Cleaning makes "a/b/../c" and "a/c" compare equal, and a relative path is resolved against
    // the working directory. Either spelling of the folder already shown therefore returns early.
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (clean == m_path)
        return Status::success(); // already there: no change to raise
    // The folder is listed before clear(), so a failure leaves the old items in place.
    auto subfolders = listSubfolders(clean);
    if (!subfolders)
        return Status::failure(subfolders.error());

    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // Ancestors from the root down to the folder itself.
    QStringList chain;
    // The loop walks up with cdUp until it reaches the root or cdUp fails, prepending each folder.
    // For example, "/a/b" gives "/", "/a", "/a/b".
    for (QDir up(clean);;) {
        chain.prepend(up.absolutePath());
        if (up.isRoot() || !up.cdUp())
            break;
    }
    int depth = 0;
    QListWidgetItem *current = nullptr;
    for (const QString &ancestor : std::as_const(chain)) {
        // A root has no file name, so it shows as its path with native separators.
        const QString name
            = QDir(ancestor).isRoot() ? QDir::toNativeSeparators(ancestor) : QFileInfo(ancestor).fileName();
        auto *item = new QListWidgetItem(openIcon, name, this);
        item->setData(PathRole, ancestor);
        item->setData(DepthRole, depth++);
        // The last ancestor is the folder itself, and it ends as the current item.
        current = item;
    }
    for (const QString &name : subfolders.value()) {
        auto *item = new QListWidgetItem(closedIcon, name, this);
        item->setData(PathRole, QDir(clean).filePath(name));
        // After the loop, depth equals the chain's length, which puts subfolders one level below
        // the folder itself.
        item->setData(DepthRole, depth);
    }
    setCurrentItem(current);
    scrollToItem(current);

    m_path = clean;
    emit changed();
    return Status::success();
}

void FolderListBox::open(QListWidgetItem *item)
{
    const QString folder = item->data(PathRole).toString();
    // Activating the folder already shown does nothing.
    if (folder == m_path)
        return;
    const auto result = setPath(folder);
    if (result)
        return;
    // Back on the folder still shown, before saying why the other one could not be opened.
    for (int row = 0; row < count(); ++row) {
        if (this->item(row)->data(PathRole).toString() == m_path)
            setCurrentRow(row);
    }
    emit openFailed(folder, result.error());
}

} // namespace lumbrix

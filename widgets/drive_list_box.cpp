#include "widgets/drive_list_box.h"

#include "platform/volumes.h"

#include <QDir>
#include <QSignalBlocker>

namespace lumbrix {

DriveListBox::DriveListBox(VolumeSource &volumes, QWidget *parent)
    : QComboBox(parent)
    , m_volumes(volumes)
{
    connect(this, &QComboBox::activated, this, [this] {
        emit changed();
    });
    refresh(QDir::currentPath());
}

QString DriveListBox::drive() const
{
    return currentData().toString();
}

void DriveListBox::refresh(const QString &folder)
{
    const QSignalBlocker blocker(this);
    clear();
    for (const Volume &volume : m_volumes.volumes()) {
        const QString shown = volume.label.isEmpty()
            ? QDir::toNativeSeparators(volume.rootPath)
            : QStringLiteral("%1  [%2]").arg(QDir::toNativeSeparators(volume.rootPath), volume.label);
        addItem(shown, volume.rootPath);
    }
    selectRoot(m_volumes.volumeOf(folder));
}

void DriveListBox::noteFolder(const QString &folder)
{
    const QString root = m_volumes.volumeOf(folder);
    m_lastFolder.insert(root, folder);
    selectRoot(root);
}

QString DriveListBox::currentFolderOf(const QString &root) const
{
    return m_lastFolder.value(root, root);
}

void DriveListBox::selectRoot(const QString &root)
{
    const int index = findData(root);
    if (index >= 0) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(index);
    }
}

} // namespace lumbrix

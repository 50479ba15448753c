#include "widgets/drive_list_box.h"

#include "platform/volumes.h"
#include "widgets/focus_ring.h"

#include <QDir>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace lumbrix {

DriveListBox::DriveListBox(VolumeSource &volumes, QWidget *parent)
    : QComboBox(parent)
    , m_volumes(volumes)
{
    // The wheel does not take the focus: it would then go on to switch drives.
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QComboBox::activated, this, [this] {
        // Picking the drive already shown changes nothing.
        if (drive() == m_shownRoot)
            return;
        m_shownRoot = drive();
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
        m_shownRoot = root;
    }
}

void DriveListBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    // The style marks a focused list only after Tab has been pressed; the focus is there from the start.
    if (hasFocus())
        drawFocusRing(this);
}

void DriveListBox::wheelEvent(QWheelEvent *event)
{
    // A wheel turned over the list on the way to something else must not switch drives: only
    // the list that has the keyboard focus takes it.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace lumbrix

#pragma once

#include <QList>
#include <QString>

namespace lumbrix {

/// A mounted volume the user can pick in the drive list.
struct Volume {
    QString rootPath; ///< "/" or "/media/usb" here, "C:/" on Windows
    QString label; ///< volume name, may be empty
};

/// Where the drive list gets its volumes. Tests present volumes that are not ready.
class VolumeSource
{
public:
    virtual ~VolumeSource() = default;
    /// The volumes worth showing, in a stable order.
    virtual QList<Volume> volumes() const = 0;
    /// Whether the volume can be read now (a card reader without a card cannot).
    virtual bool isReady(const QString &rootPath) const = 0;
    /// Root path of the volume that holds `path`.
    virtual QString volumeOf(const QString &path) const = 0;
};

/// The machine's own volumes: on Linux the root file system, /home and removable media
/// mounts (no pseudo file systems); on Windows the drive letters.
class SystemVolumes final : public VolumeSource
{
public:
    QList<Volume> volumes() const override;
    bool isReady(const QString &rootPath) const override;
    QString volumeOf(const QString &path) const override;
};

} // namespace lumbrix

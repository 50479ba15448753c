#pragma once

#include <QComboBox>
#include <QHash>

namespace lumbrix {

class VolumeSource;

/// The drive list: the volumes a user picks from. Remembers, for the run, the folder last
/// visited on each volume, so coming back to a volume returns to that folder.
class DriveListBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveListBox(VolumeSource &volumes, QWidget *parent = nullptr);

    /// Root path of the selected volume.
    QString drive() const;
    /// Reads the list of volumes again, keeping the selection on the volume of `folder`.
    void refresh(const QString &folder);
    /// Selects the volume that holds `folder` (without raising changed()) and remembers the
    /// folder as that volume's current one.
    void noteFolder(const QString &folder);
    /// The folder last visited on `root`, or `root` itself.
    QString currentFolderOf(const QString &root) const;

signals:
    /// The user picked a volume other than the one shown.
    void changed();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void selectRoot(const QString &root);

    VolumeSource &m_volumes;
    QString m_shownRoot; ///< the volume the folder list is on
    QHash<QString, QString> m_lastFolder;
};

} // namespace lumbrix

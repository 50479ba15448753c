#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>

namespace lumbrix::metafile {

/// The mapping of a device context from logical units to device units: the mapping mode, the
/// window and viewport, and the world transform. Each setter keeps `page()` up to date: it is
/// the mapping the fields give, or, while they give one that cannot be drawn through (not
/// finite, flat, or too large once mapped onto the target), the last one that could.
class Mapping
{
public:
    /// `unitsPerMm` fixes the scale of the fixed mapping modes; `deviceToTarget` is where the
    /// device lands, which a usable mapping must survive being composed with.
    explicit Mapping(QPointF unitsPerMm = QPointF(1, 1), const QTransform &deviceToTarget = QTransform());

    int mode() const { return m_mode; }
    QPointF windowOrg() const { return m_windowOrg; }
    QSizeF windowExt() const { return m_windowExt; }
    QPointF viewportOrg() const { return m_viewportOrg; }
    QSizeF viewportExt() const { return m_viewportExt; }
    QTransform world() const { return m_world; }

    /// Logical to device units, the world transform included.
    const QTransform &page() const { return m_page; }
    /// Logical units to the target.
    const QTransform &full() const { return m_full; }
    QTransform deviceToTarget() const { return m_deviceToTarget; }
    /// The transform the fields give, whether it can be drawn through or not.
    QTransform computed() const;

    /// SetMapMode: the fixed modes also set the extents to their own scale, which a later
    /// switch to an anisotropic mode starts from. Modes out of range are ignored.
    void setMode(int mode);
    void setWindowOrg(QPointF origin);
    void setViewportOrg(QPointF origin);
    void offsetWindowOrg(QPointF by);
    void offsetViewportOrg(QPointF by);
    /// Empty extents are ignored, as GDI refuses them.
    void setWindowExt(QSizeF extent);
    void setViewportExt(QSizeF extent);
    /// Multiplies the extent by xNum / xDen and yNum / yDen; ignored when any of them is zero.
    void scaleWindowExt(double xNum, double xDen, double yNum, double yDen);
    void scaleViewportExt(double xNum, double xDen, double yNum, double yDen);
    /// Sets the world transform; false (and nothing changed) for one that is not finite or
    /// cannot be inverted.
    [[nodiscard]] bool setWorld(const QTransform &world);
    /// ModifyWorldTransform: 1 identity, 2 `xform` before the current one, 3 after it, 4 set;
    /// false for another mode or an unusable result.
    [[nodiscard]] bool modifyWorld(const QTransform &xform, quint32 mode);

    /// Takes the fields of `saved` (RestoreDC); the page stays this one's when theirs is unusable.
    void restore(const Mapping &saved);

private:
    void update();

    QPointF m_unitsPerMm;
    QTransform m_deviceToTarget;
    int m_mode = 1;
    QPointF m_windowOrg;
    QSizeF m_windowExt {1, 1};
    QPointF m_viewportOrg;
    QSizeF m_viewportExt {1, 1};
    QTransform m_world;
    QTransform m_page;
    QTransform m_full;
};

/// True when `t` can be inverted with some precision left.
bool usableTransform(const QTransform &t);

} // namespace lumbrix::metafile

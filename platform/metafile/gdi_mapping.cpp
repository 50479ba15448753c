#include "platform/metafile/gdi_mapping.h"

#include "platform/metafile/record_types.h"

#include <algorithm>
#include <cmath>

namespace lumbrix::metafile {

using namespace gdi;

namespace {

bool finite(const QTransform &t)
{
    const double values[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    return std::all_of(std::begin(values), std::end(values), [](double v) {
        return std::isfinite(v) && std::abs(v) < 1e12;
    });
}

/// Device units per logical unit of the fixed mapping modes, in millimetres.
double fixedModeMm(int mode)
{
    switch (mode) {
    case MmLoMetric:
        return 0.1;
    case MmHiMetric:
        return 0.01;
    case MmLoEnglish:
        return 0.254;
    case MmHiEnglish:
        return 0.0254;
    case MmTwips:
        return 25.4 / 1440;
    default:
        return 0;
    }
}

} // namespace

bool usableTransform(const QTransform &t)
{
    return finite(t) && std::abs(t.determinant()) > 1e-12 && t.type() != QTransform::TxProject;
}

Mapping::Mapping(QPointF unitsPerMm, const QTransform &deviceToTarget)
    : m_unitsPerMm(unitsPerMm)
    , m_deviceToTarget(deviceToTarget)
{
    update();
}

QTransform Mapping::computed() const
{
    double sx = 1, sy = 1;
    const double mm = fixedModeMm(m_mode);
    if (mm > 0) {
        sx = mm * m_unitsPerMm.x();
        sy = -mm * m_unitsPerMm.y(); // the fixed modes count y upwards
    } else if (m_mode == MmIsotropic || m_mode == MmAnisotropic) {
        sx = m_viewportExt.width() / m_windowExt.width();
        sy = m_viewportExt.height() / m_windowExt.height();
        if (m_mode == MmIsotropic) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    const QTransform page(
        sx, 0, 0, sy, m_viewportOrg.x() - m_windowOrg.x() * sx, m_viewportOrg.y() - m_windowOrg.y() * sy);
    return m_world * page;
}

void Mapping::update()
{
    const QTransform candidate = computed();
    if (usableTransform(candidate) && usableTransform(candidate * m_deviceToTarget)) {
        m_page = candidate;
        m_full = m_page * m_deviceToTarget;
    }
}

void Mapping::setMode(int mode)
{
    if (mode < MmText || mode > MmAnisotropic)
        return;
    m_mode = mode;
    const double mm = fixedModeMm(mode);
    if (mm > 0) {
        m_windowExt = QSizeF(1000, 1000);
        m_viewportExt = QSizeF(1000 * mm * m_unitsPerMm.x(), -1000 * mm * m_unitsPerMm.y());
    } else if (mode == MmText) {
        m_windowExt = m_viewportExt = QSizeF(1, 1);
    }
    update();
}

void Mapping::setWindowOrg(QPointF origin)
{
    m_windowOrg = origin;
    update();
}

void Mapping::setViewportOrg(QPointF origin)
{
    m_viewportOrg = origin;
    update();
}

void Mapping::offsetWindowOrg(QPointF by)
{
    setWindowOrg(m_windowOrg + by);
}

void Mapping::offsetViewportOrg(QPointF by)
{
    setViewportOrg(m_viewportOrg + by);
}

void Mapping::setWindowExt(QSizeF extent)
{
    if (extent.width() == 0 || extent.height() == 0)
        return;
    m_windowExt = extent;
    update();
}

void Mapping::setViewportExt(QSizeF extent)
{
    if (extent.width() == 0 || extent.height() == 0)
        return;
    m_viewportExt = extent;
    update();
}

void Mapping::scaleWindowExt(double xNum, double xDen, double yNum, double yDen)
{
    if (xNum == 0 || xDen == 0 || yNum == 0 || yDen == 0)
        return;
    m_windowExt = QSizeF(m_windowExt.width() * xNum / xDen, m_windowExt.height() * yNum / yDen);
    update();
}

void Mapping::scaleViewportExt(double xNum, double xDen, double yNum, double yDen)
{
    if (xNum == 0 || xDen == 0 || yNum == 0 || yDen == 0)
        return;
    m_viewportExt = QSizeF(m_viewportExt.width() * xNum / xDen, m_viewportExt.height() * yNum / yDen);
    update();
}

bool Mapping::setWorld(const QTransform &world)
{
    if (!usableTransform(world))
        return false;
    m_world = world;
    update();
    return true;
}

bool Mapping::modifyWorld(const QTransform &xform, quint32 mode)
{
    switch (mode) {
    case 1:
        return setWorld(QTransform());
    case 2:
        return setWorld(xform * m_world);
    case 3:
        return setWorld(m_world * xform);
    case 4:
        return setWorld(xform);
    default:
        return false;
    }
}

void Mapping::restore(const Mapping &saved)
{
    m_mode = saved.m_mode;
    m_windowOrg = saved.m_windowOrg;
    m_windowExt = saved.m_windowExt;
    m_viewportOrg = saved.m_viewportOrg;
    m_viewportExt = saved.m_viewportExt;
    m_world = saved.m_world;
    update();
}

} // namespace lumbrix::metafile

#pragma once

#include <QByteArray>

namespace lumbrix {

/// A chart of `cells` value labels, each in its own bar: 2 x `cells` drawing records, as an
/// EMF (`emf`) or a placeable WMF, 250 x 180 mm.
QByteArray chartMetafile(bool emf, int cells);

} // namespace lumbrix

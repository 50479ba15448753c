#pragma once

#include "platform/metafile/gdi_mapping.h"
#include "platform/metafile/record_reader.h"

#include <QPointF>
#include <QRectF>

namespace lumbrix::metafile {

/// Bottom, right, top, left: the order WMF stores rectangles in.
QRectF reversedRect(RecordReader &r);
/// y, then x.
QPointF reversedPoint(RecordReader &r);

/// Plays a WMF record that sets the mapping (mode, window, viewport) onto `mapping`; false,
/// and nothing read, for any other record. The player and the size walk both use it.
[[nodiscard]] bool playWmfMapping(quint16 function, RecordReader &r, Mapping &mapping);

} // namespace lumbrix::metafile

#include "platform/metafile/wmf_reading.h"

#include "platform/metafile/record_types.h"

namespace lumbrix::metafile {

QRectF reversedRect(RecordReader &r)
{
    const qint16 bottom = r.i16(), right = r.i16(), top = r.i16(), left = r.i16();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QPointF reversedPoint(RecordReader &r)
{
    const qint16 y = r.i16();
    return QPointF(r.i16(), y);
}

bool playWmfMapping(quint16 function, RecordReader &r, Mapping &mapping)
{
    switch (function) {
    case wmf::SetMapMode:
        mapping.setMode(r.u16());
        return true;
    case wmf::SetWindowOrg:
        mapping.setWindowOrg(reversedPoint(r));
        return true;
    case wmf::SetViewportOrg:
        mapping.setViewportOrg(reversedPoint(r));
        return true;
    case wmf::OffsetWindowOrg:
        mapping.offsetWindowOrg(reversedPoint(r));
        return true;
    case wmf::OffsetViewportOrg:
        mapping.offsetViewportOrg(reversedPoint(r));
        return true;
    case wmf::SetWindowExt:
    case wmf::SetViewportExt: {
        const QPointF e = reversedPoint(r);
        if (function == wmf::SetWindowExt)
            mapping.setWindowExt(QSizeF(e.x(), e.y()));
        else
            mapping.setViewportExt(QSizeF(e.x(), e.y()));
        return true;
    }
    case wmf::ScaleWindowExt:
    case wmf::ScaleViewportExt: {
        const qint16 yDen = r.i16(), yNum = r.i16(), xDen = r.i16(), xNum = r.i16();
        if (function == wmf::ScaleWindowExt)
            mapping.scaleWindowExt(xNum, xDen, yNum, yDen);
        else
            mapping.scaleViewportExt(xNum, xDen, yNum, yDen);
        return true;
    }
    default:
        return false;
    }
}

} // namespace lumbrix::metafile

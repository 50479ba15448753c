#pragma once

#include "platform/metafile/gdi_context.h"
#include "platform/metafile/record_reader.h"

namespace lumbrix::metafile {

/// A LOGFONT from the reader's position: the 16-bit one of a WMF, with an ANSI face, or with
/// `wide` the 32-bit one of an EMF, with a UTF-16 face.
Font readLogFont(RecordReader &r, bool wide);

} // namespace lumbrix::metafile

#include "platform/metafile/log_font.h"

#include "platform/metafile/record_types.h"
#include "platform/metafile/text_encoding.h"

namespace lumbrix::metafile {

using namespace gdi;

Font readLogFont(RecordReader &r, bool wide)
{
    // Only the first five fields and the face's characters differ in width.
    const auto number = [&r, wide]() -> int {
        return wide ? int(r.i32()) : int(r.i16());
    };
    Font f;
    f.height = number();
    f.width = number();
    f.escapement = number();
    r.skip(wide ? 4 : 2); // orientation
    f.weight = number();
    f.italic = r.u8();
    f.underline = r.u8();
    f.strikeOut = r.u8();
    f.charset = r.u8();
    r.skip(3);
    f.pitchAndFamily = r.u8();
    if (wide) {
        for (int i = 0; i < 32; ++i) {
            const char16_t c = r.u16();
            if (!c)
                break;
            f.face.append(QChar(c));
        }
        return f;
    }
    QByteArray face;
    for (int i = 0; i < 32 && r.remaining() > 0; ++i) {
        const char c = char(r.u8());
        if (!c)
            break;
        face.append(c);
    }
    // the face's name is plain text, whatever the symbols the font draws
    f.face = decodeAnsi(face, f.charset == SymbolCharset ? AnsiCharset : f.charset);
    return f;
}

} // namespace lumbrix::metafile

#pragma once

#include <QByteArray>
#include <QString>

namespace lumbrix::metafile {

/// The symbol fonts whose characters are mapped to Unicode: recognised by their face (Symbol,
/// Wingdings, Wingdings 2) in SYMBOL_CHARSET or DEFAULT_CHARSET, and any other face of
/// SYMBOL_CHARSET, whose symbols are not known.
enum class SymbolSet { None, Symbol, Wingdings, Wingdings2, Unknown };
SymbolSet symbolSet(int charset, const QString &face);

/// ANSI text in the character set of a font: Windows-1252 for the default sets, the symbols a
/// symbol font stands for (fromSymbolFont), Latin-1 otherwise.
QString decodeAnsi(const QByteArray &bytes, int charset, const QString &face = QString());

/// Characters written for a symbol font, as the Unicode characters that it draws: for Symbol,
/// Greek letters, mathematical signs, arrows; for Wingdings and Wingdings 2 their dingbats, or
/// the nearest installed faces have. Takes the font's own codes (0x20-0xff) and those shifted
/// into the private use area (U+F020-U+F0FF), as Unicode text for it carries them. The
/// characters of an unknown symbol font become spaces: its letters would be wrong.
QString fromSymbolFont(const QString &text, SymbolSet set = SymbolSet::Symbol);

/// True for a font whose characters fromSymbolFont maps.
bool isSymbolFont(int charset, const QString &face);

} // namespace lumbrix::metafile

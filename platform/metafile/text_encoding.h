#pragma once

#include <QByteArray>
#include <QString>

namespace lumbrix::metafile {

/// ANSI text in the character set of a font: Windows-1252 for the default sets, the Symbol
/// font's own encoding for SYMBOL_CHARSET when `face` is the Symbol font, Latin-1 otherwise.
QString decodeAnsi(const QByteArray &bytes, int charset, const QString &face = QString());

/// Characters written for the Symbol font, as the Unicode characters that it draws: Greek
/// letters, mathematical signs, arrows. Takes the font's own codes (0x20-0xff) and those
/// shifted into the private use area (U+F020-U+F0FF), as Unicode text for it carries them.
QString fromSymbolFont(const QString &text);

/// True for a font whose characters fromSymbolFont maps.
bool isSymbolFont(int charset, const QString &face);

} // namespace lumbrix::metafile

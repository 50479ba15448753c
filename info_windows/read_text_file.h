#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumbrix {

/// Largest part of a text file that is read; a longer file is cut at its last line end before
/// this point, so the boxes stay responsive and memory stays bounded.
inline constexpr qint64 MaxTextFileBytes = 64 * 1024 * 1024;

/// Turns the raw bytes of a text file into the text a box shows: the file's lines in order, each
/// followed by CR LF. A line ends at CR LF or at a CR with no LF after it; an LF on its own stays
/// in the line. A final line end adds no empty line, and no bytes give an empty text. The bytes
/// are read as UTF-8 when they are valid UTF-8 (a leading byte-order mark is dropped), else as
/// Windows-1252. Runs in time linear in the size.
QString TextFromFileBytes(const QByteArray &bytes);

/// What reading one text file gave.
struct TextFileContents {
    QString text; ///< the lines, each followed by CR LF
    bool truncated = false; ///< the file was longer than MaxTextFileBytes and only its beginning is in text
};

/// Reads the file at `path` (relative names resolve against the working folder) with
/// TextFromFileBytes, at most `maxBytes` of it; nothing when it cannot be opened or read.
std::optional<TextFileContents> tryReadTextFile(const QString &path, qint64 maxBytes = MaxTextFileBytes);

/// Reads the text file `fileName` into one text, each line followed by CR LF (see
/// TextFromFileBytes). A relative name is opened in the working folder. A file that cannot be
/// read gives an empty text.
QString ReadTextFile(const QString &fileName);

/// The folders that hold the program's own copies of the text files, for a program running from
/// `programFolder`: the data folder of an installed program (found from the program's folder, so
/// an installation moved elsewhere or unpacked into another root still finds its copies), then
/// the program's folder itself, where a build keeps them.
QStringList programTextFolders(const QString &programFolder);

/// The text the information windows show for `fileName`: the file in the working folder, or, when
/// it cannot be read there, the first copy in `programFolders` that can be read; when none can be
/// read, a one-line notice naming the file. A file cut at MaxTextFileBytes ends with a line saying
/// so.
QString readInfoText(const QString &fileName, const QStringList &programFolders);

/// readInfoText with the program's copies for the running program (programTextFolders).
QString readInfoText(const QString &fileName);

} // namespace lumbrix

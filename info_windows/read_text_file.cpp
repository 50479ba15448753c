#include "info_windows/read_text_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace lumbrix {

namespace {

/// True when `bytes` is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
/// surrogates, nothing above U+10FFFF, no sequence cut off at the end.
bool isValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        unsigned char min2 = 0x80, max2 = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                min2 = 0xA0; // overlong
            else if (c == 0xED)
                max2 = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                min2 = 0x90; // overlong
            else if (c == 0xF4)
                max2 = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        if (end - p < length || p[1] < min2 || p[1] > max2)
            return false;
        for (int i = 2; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += length;
    }
    return true;
}

/// Windows-1252 for 0x80..0x9F; the five unassigned bytes keep their C1 code points, as Windows does.
constexpr char16_t Cp1252High[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

QString fromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        *out++ = (c >= 0x80 && c <= 0x9F) ? QChar(Cp1252High[c - 0x80]) : QChar(c);
    }
    return text;
}

QString decode(const QByteArray &bytes)
{
    if (!isValidUtf8(bytes))
        return fromWindows1252(bytes);
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

QString TextFromFileBytes(const QByteArray &bytes)
{
    const QString text = decode(bytes);
    const qsizetype size = text.size();
    QString result;
    // Every line end becomes two characters at most, and one more line end may follow the last line.
    result.reserve(size + 2);
    qsizetype lineStart = 0; // where the line being copied began
    for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', lineStart)) {
        result += QStringView(text).mid(lineStart, cr - lineStart);
        result += u"\r\n";
        lineStart = (cr + 1 < size && text.at(cr + 1) == u'\n') ? cr + 2 : cr + 1;
    }
    // The last line, when the text does not end with a line end: it still gets one.
    if (lineStart < size) {
        result += QStringView(text).mid(lineStart);
        result += u"\r\n";
    }
    return result;
}

std::optional<TextFileContents> tryReadTextFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    const bool mayBeTooLong = file.isSequential() || size > maxBytes;
    QByteArray bytes = mayBeTooLong ? file.read(maxBytes) : file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;

    TextFileContents contents;
    if (mayBeTooLong && !file.atEnd()) {
        contents.truncated = true;
        // Cut after the last line end, so neither a line nor a UTF-8 sequence is split.
        const qsizetype cut = std::max(bytes.lastIndexOf('\r'), bytes.lastIndexOf('\n'));
        if (cut >= 0)
            bytes.truncate(cut + 1);
    }
    contents.text = TextFromFileBytes(bytes);
    return contents;
}

QString ReadTextFile(const QString &fileName)
{
    auto contents = tryReadTextFile(fileName);
    return contents ? contents->text : QString();
}

QStringList programTextFolders(const QString &programFolder)
{
    // Without a folder the relative data path would resolve against the working folder.
    if (programFolder.isEmpty())
        return {};
    const QDir program(programFolder);
    return {QDir::cleanPath(program.filePath(QStringLiteral(LUMBRIX_DATA_FROM_PROGRAM))), program.path()};
}

QString readInfoText(const QString &fileName, const QStringList &programFolders)
{
    auto contents = tryReadTextFile(fileName);
    for (qsizetype i = 0; !contents && i < programFolders.size(); ++i)
        contents = tryReadTextFile(QDir(programFolders[i]).filePath(fileName));
    if (!contents)
        return QStringLiteral(
            "\"%1\" could not be read, neither from the working folder nor from the program's folder.\r\n")
            .arg(fileName);
    if (contents->truncated)
        contents->text += QStringLiteral("[\"%1\" is longer than %2 MB; only its beginning is shown.]\r\n")
                              .arg(fileName, QString::number(MaxTextFileBytes / (1024 * 1024)));
    return contents->text;
}

QString readInfoText(const QString &fileName)
{
    return readInfoText(fileName, programTextFolders(QCoreApplication::applicationDirPath()));
}

} // namespace lumbrix

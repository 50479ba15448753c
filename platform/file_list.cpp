#include "platform/file_list.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace lumbrix {

// ---- patterns ----

FilePatterns::FilePatterns(const QString &patterns)
{
    for (const QString &piece : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            m_patterns.push_back(trimmed.toCaseFolded());
    }
}

static inline QChar folded(QChar c)
{
    return c.unicode() < 128 ? QChar(c.unicode() >= 'A' && c.unicode() <= 'Z' ? c.unicode() + 32 : c.unicode())
                             : c.toCaseFolded();
}

// Greedy wildcard match with a single backtrack point: linear for one "*", never exponential.
static bool globMatch(QStringView pattern, QStringView name)
{
    qsizetype p = 0, n = 0, star = -1, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            mark = n;
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == folded(name[n]))) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool FilePatterns::matches(QStringView name) const
{
    return std::any_of(m_patterns.cbegin(), m_patterns.cend(), [name](const QString &p) {
        return globMatch(p, name);
    });
}

// ---- natural order ----

static inline bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Case-insensitive comparison where runs of digits compare by their value.
static int naturalCompare(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype si = i, sj = j;
            while (si < a.size() && a[si] == QLatin1Char('0'))
                ++si;
            while (sj < b.size() && b[sj] == QLatin1Char('0'))
                ++sj;
            qsizetype ei = si, ej = sj;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (qsizetype k = 0; k < ei - si; ++k) {
                if (a[si + k] != b[sj + k])
                    return a[si + k] < b[sj + k] ? -1 : 1;
            }
            i = ei;
            j = ej;
        } else {
            const QChar ca = folded(a[i]), cb = folded(b[j]);
            if (ca != cb)
                return ca < cb ? -1 : 1;
            ++i;
            ++j;
        }
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return 0;
}

bool naturalLess(const QString &a, const QString &b)
{
    const int c = naturalCompare(a, b);
    return c != 0 ? c < 0 : a < b;
}

// ---- listing ----

Result<QStringList> listMatchingFiles(const QString &folder, const QString &patterns)
{
    const FilePatterns filter(patterns);
    QStringList names;
#ifdef Q_OS_UNIX
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir) {
        const int error = errno;
        if (error == ENOENT)
            return Result<QStringList>::failure(QStringLiteral("The folder no longer exists."));
        if (error == EACCES)
            return Result<QStringList>::failure(QStringLiteral("Permission to read the folder was denied."));
        return Result<QStringList>::failure(
            QStringLiteral("The folder cannot be read (%1).").arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    const int dirFd = ::dirfd(dir);
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {
            };
            regular = ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (!regular)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (filter.matches(name))
            names.append(name);
    }
    ::closedir(dir);
#else
    QDir dir(folder);
    if (!dir.exists())
        return Result<QStringList>::failure(QStringLiteral("The folder no longer exists."));
    if (!dir.isReadable())
        return Result<QStringList>::failure(QStringLiteral("The folder cannot be read."));
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!name.startsWith(QLatin1Char('.')) && filter.matches(name))
            names.append(name);
    }
#endif
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

Result<QStringList> listSubfolders(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return Result<QStringList>::failure(QStringLiteral("The folder does not exist."));
    if (!info.isDir())
        return Result<QStringList>::failure(QStringLiteral("This is not a folder."));
    QDir dir(folder);
    if (!info.isReadable() || !info.isExecutable() || !dir.isReadable())
        return Result<QStringList>::failure(QStringLiteral("Permission to open the folder was denied."));
    QStringList names;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (!it.fileName().startsWith(QLatin1Char('.')))
            names.append(it.fileName());
    }
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

} // namespace lumbrix

#include "platform/volumes.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>

namespace lumbrix {

namespace {

bool isUserVolume(const QStorageInfo &info)
{
#ifdef Q_OS_WIN
    return info.isValid();
#else
    static const QList<QByteArray> pseudo = {"proc",
        "sysfs",
        "devtmpfs",
        "devpts",
        "tmpfs",
        "cgroup",
        "cgroup2",
        "securityfs",
        "debugfs",
        "tracefs",
        "pstore",
        "bpf",
        "mqueue",
        "hugetlbfs",
        "configfs",
        "fusectl",
        "autofs",
        "binfmt_misc",
        "efivarfs",
        "nsfs",
        "squashfs",
        "overlay"};
    const QString root = info.rootPath();
    const bool userPlace = root == QLatin1String("/") || root.startsWith(QLatin1String("/home"))
        || root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/mnt/"))
        || root.startsWith(QLatin1String("/run/media/"));
    return userPlace && (root == QLatin1String("/") || !pseudo.contains(info.fileSystemType()));
#endif
}

} // namespace

QList<Volume> SystemVolumes::volumes() const
{
    QList<Volume> result;
    for (const QStorageInfo &info : QStorageInfo::mountedVolumes()) {
        if (isUserVolume(info))
            result.append({info.rootPath(), info.name()});
    }
    // The working folder's volume is always offered, whatever it is mounted as.
    const QString working = volumeOf(QDir::currentPath());
    if (std::none_of(result.cbegin(), result.cend(), [&](const Volume &v) {
            return v.rootPath == working;
        }))
        result.append({working, QString()});
    std::sort(result.begin(), result.end(), [](const Volume &a, const Volume &b) {
        return a.rootPath < b.rootPath;
    });
    return result;
}

bool SystemVolumes::isReady(const QString &rootPath) const
{
    QStorageInfo info(rootPath);
    return info.isValid() && info.isReady() && QDir(rootPath).isReadable();
}

QString SystemVolumes::volumeOf(const QString &path) const
{
    QStorageInfo info(path);
    return info.isValid() ? info.rootPath() : QDir::rootPath();
}

} // namespace lumbrix

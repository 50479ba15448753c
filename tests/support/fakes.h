#pragma once

#include "app/services.h"
#include "platform/message_box.h"
#include "platform/url_opener.h"
#include "platform/volumes.h"

#include <QDir>
#include <QImage>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace lumbrix::test {

/// Volumes the test decides on; roots in `notReady` answer that they cannot be read.
class FakeVolumes final : public VolumeSource
{
public:
    QList<Volume> list;
    QSet<QString> notReady;

    QList<Volume> volumes() const override { return list; }
    bool isReady(const QString &root) const override { return !notReady.contains(root); }
    QString volumeOf(const QString &path) const override
    {
        QString best = QDir::rootPath();
        for (const Volume &v : list) {
            if ((path == v.rootPath || path.startsWith(v.rootPath + QLatin1Char('/'))
                    || v.rootPath == QLatin1String("/"))
                && v.rootPath.size() >= best.size())
                best = v.rootPath;
        }
        return best;
    }
};

/// Records message boxes instead of showing them.
class RecordingMessages final : public MessageBoxes
{
public:
    struct Box {
        QString title, text;
    };
    QList<Box> shown;
    void inform(QWidget *, const QString &title, const QString &text) override { shown.append({title, text}); }
};

/// Records the addresses it is asked to open.
class RecordingUrls final : public UrlOpener
{
public:
    QList<QUrl> opened;
    void open(QWidget *, const QUrl &url) override { opened.append(url); }
};

/// Fakes for every side effect, bundled as the windows expect them.
struct FakeServices {
    FakeVolumes volumes;
    RecordingMessages messages;
    RecordingUrls urls;
    Services services {volumes, messages, urls};
};

/// Writes a solid `size` picture in `format` ("BMP", "JPG", "GIF"...) as `dir`/`name`.
inline QString writePicture(
    const QString &dir, const QString &name, QSize size, QColor colour = Qt::white, const char *format = nullptr)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir(dir).filePath(name);
    image.save(path, format);
    return path;
}

/// Sets the working folder for the lifetime of the object, and back.
class WorkingFolder
{
public:
    explicit WorkingFolder(const QString &folder)
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(folder);
    }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

} // namespace lumbrix::test

#pragma once

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace lumbrix::test {

/// A fresh temporary folder for one test, removed with everything in it afterwards. While
/// makeWorking() is in force it is also the working folder, and the old one comes back after.
class TempFolder
{
public:
    enum Use { Plain, Working };
    explicit TempFolder(Use use = Plain)
    {
        if (!m_dir.isValid())
            qFatal("cannot make a temporary folder");
        if (use == Working)
            makeWorking();
    }
    ~TempFolder()
    {
        if (m_previous)
            QDir::setCurrent(*m_previous);
    }
    Q_DISABLE_COPY_MOVE(TempFolder)

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    /// Makes this folder the working folder until the object goes.
    void makeWorking()
    {
        if (!m_previous)
            m_previous = QDir::currentPath();
        if (!QDir::setCurrent(path()))
            qFatal("cannot enter %s", qPrintable(path()));
    }

    /// Writes `bytes` as `name` (relative to the folder) and returns its path.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    /// Writes a solid `size` picture in `format` ("BMP", "JPG", "ICO"; by default the name's
    /// extension) as `name`, and returns its path.
    QString writePicture(const QString &name, QSize size, QColor colour = Qt::white, const char *format = nullptr) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = filePath(name);
        if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, format))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private:
    QTemporaryDir m_dir;
    std::optional<QString> m_previous;
};

} // namespace lumbrix::test

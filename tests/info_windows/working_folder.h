#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace lumbrix {

/// Makes a fresh temporary folder the working folder for one test and puts the old one back after.
class ScopedWorkingFolder
{
public:
    ScopedWorkingFolder()
        : m_previous(QDir::currentPath())
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    ~ScopedWorkingFolder() { QDir::setCurrent(m_previous); }
    Q_DISABLE_COPY_MOVE(ScopedWorkingFolder)

    QString path() const { return m_dir.path(); }

    /// Writes `bytes` as the file `name` in the folder.
    static void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};

} // namespace lumbrix

// Writes the fuzz targets' seed corpus (fuzz/seed_corpus.h) into a folder per target: all
// seeds for the any-format target, and the BMP, icon and GIF seeds without the signature that
// the BMP, icon and GIF targets put back before every input; and the metafile targets' own seeds
// (fuzz/metafile_seeds.h), with records declaring large counts for the second one.
//   lumbrix_fuzz_seeds OUTPUT-FOLDER

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

#include "fuzz/metafile_seeds.h"
#include "fuzz/seed_corpus.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumbrix_fuzz_seeds OUTPUT-FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    int written = 0;
    const auto write = [&](const QString &target, const QString &name, const QByteArray &bytes) {
        if (!out.mkpath(target))
            return false;
        QFile file(out.filePath(target + QLatin1Char('/') + name));
        written += file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        return true;
    };
    for (const auto &[name, bytes] : lumbrix::fuzz::seedCorpus()) {
        write(QStringLiteral("raster"), name, bytes);
        if (bytes.startsWith("BM"))
            write(QStringLiteral("bmp"), name, bytes.mid(2));
        if (bytes.startsWith(QByteArray("\0\0\1\0", 4)))
            write(QStringLiteral("ico"), name, bytes.mid(4));
        if (bytes.startsWith("GIF89a"))
            write(QStringLiteral("gif"), name, bytes.mid(6));
    }
    for (const auto &[name, bytes] : lumbrix::fuzz::metafileSeedCorpus()) {
        write(QStringLiteral("metafile"), name, bytes);
        write(QStringLiteral("metafile-large"), name, bytes);
    }
    for (const auto &[name, bytes] : lumbrix::fuzz::declaredCountSeeds())
        write(QStringLiteral("metafile-large"), name, bytes);
    std::printf("%d seed files in %s\n", written, argv[1]);
    return written > 0 ? 0 : 1;
}

#include <platform/CooperativeLock.h>
#include <support/zip/ZipArchive.h>

#include <QByteArray>
#include <QString>

#include <cstdio>

// zip_list ARCHIVE: the stored names, one a line; exit status 1 when the archive does not open.
int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    platform::CooperativeLock::Locked hold; // as the application's main thread runs the zip code
    ZipArchive archive;
    if (!archive.Open(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s\n", qPrintable(archive.ErrorMessage()));
        return 1;
    }
    QByteArray out;
    for (const QString &path : archive.AllEntriesAsRawPaths()) {
        out += path.toUtf8();
        out += '\n';
    }
    return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) ? 0 : 1;
}

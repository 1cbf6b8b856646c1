/*
 * Unpacks archives for the tests and inspects the result on disk. Extraction walks the entries
 * twice, contents before folders, and reduces all failures to the text of the first one. The tree
 * listing then describes what arrived without following links, so two trees can be compared path
 * by path. The remaining helpers start outside tools and move whole files in and out of memory.
 */
#pragma once

#include <support/zip/ZipArchive.h>
#include <support/zip/ZipEntry.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// Extraction as the zip thread does it, and the tools the extraction tests share.
namespace zipextract {

// Files and links in archive order, then folders from last to first; the first failure's
// "path: text", or empty.
inline QString extractAll(ZipArchive &z, const QString &dest)
{
    QString firstError;
    auto note = [&](ZipEntry *e) {
        if (firstError.isEmpty())
            firstError = e->RawPath() + ": " + e->ErrorMessage();
    };
    // Pass 0 takes what is not a folder, pass 1 only folders. With three entries pass 1 visits 3,
    // 2, 1, so a subfolder listed after its parent is finished before it.
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 1; n <= z.EntryCount(); ++n) {
            const int i = pass == 0 ? n : z.EntryCount() + 1 - n;
            ZipEntry *e = z.Entry(i);
            if (e->IsFolder() != (pass == 1))
                continue;
            const platform::FolderItem item = e->MakeDestination(platform::FolderItem(dest), false);
            if (!e->Extract(item, true, true, false, false))
                note(e);
        }
    }
    return firstError;
}

inline bool run(const QString &dir, const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return false;
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(exe, args);
    // A tool that reads standard input gets end of file at once instead of waiting until the
    // timeout.
    p.closeWriteChannel();
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // Standard error follows all of standard output here; the two are not interleaved in time.
    if (out)
        *out = p.readAllStandardOutput() + p.readAllStandardError();
    return ok;
}

inline void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every path below root (relative), with what lstat says of it: mode, link target, modification time.
struct Item
{
    unsigned mode = 0;
    QByteArray link;
    qint64 mtime = 0;
};

inline QMap<QString, Item> listTree(const QString &root)
{
    QMap<QString, Item> items;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        // lstat describes a link itself, so dangling links are listed too.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        Item item;
        item.mode = st.st_mode;
        item.mtime = st.st_mtime;
        if (S_ISLNK(st.st_mode)) {
            char buffer[4096];
            const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
            // readlink adds no terminating zero, so its return value is the length; a failure
            // leaves the target empty.
            item.link = QByteArray(buffer, n > 0 ? static_cast<qsizetype>(n) : 0);
        }
        // The extra 1 drops the slash after root, so root must be passed without a trailing slash.
        items.insert(path.mid(root.size() + 1), item);
    }
    return items;
}

} // namespace zipextract

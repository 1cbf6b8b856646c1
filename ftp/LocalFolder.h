#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

// An open local folder. A download creates, replaces and removes its files inside it by name
// (openat, renameat, unlinkat), and a tree download opens each level below it from its parent's
// descriptor without following a link: a folder of the path swapped for a symbolic link after it was
// opened cannot redirect a write outside.
class LocalFolder
{
public:
    ~LocalFolder();
    LocalFolder(const LocalFolder &) = delete;
    LocalFolder &operator=(const LocalFolder &) = delete;

    // The folder at a path the caller chose (links in it followed); null with `error` set on failure.
    static std::shared_ptr<LocalFolder> Open(const QString &path, QString *error = nullptr);
    // The folder `name` (one path component) inside this one, made (with the umask's permissions) when
    // missing; null with `error` set when it is a link, not a folder, or cannot be made.
    std::shared_ptr<LocalFolder> Child(const QString &name, QString *error = nullptr) const;
    // The folder `levels` below `root`, each level opened (made when missing) from its parent's
    // descriptor as Child does; `root` itself for no levels. A tree download calls it again for each
    // file, so a level swapped for a link since the last call is refused, not followed.
    static std::shared_ptr<LocalFolder> Walk(std::shared_ptr<LocalFolder> root, const QStringList &levels,
                                             QString *error = nullptr);

    int Descriptor() const { return m_fd; }
    // For messages only: the path it was opened by.
    QString Path() const { return m_path; }
    QString FilePath(const QString &name) const { return m_path + u'/' + name; }

    // The leftover temporary copies of downloads of these names (".<name>.XXXXXX.part", regular files)
    // are removed, one reading of the folder for all; how many went.
    int RemoveLeftovers(const QSet<QString> &names) const;

    // The name a download's temporary copy has: ".<name>.XXXXXX.part", six ASCII letters or digits in place
    // of the X; the name it stands for, or empty when it is not such a name.
    static QString TemporaryFor(const QString &candidate);

private:
    LocalFolder(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}

    int m_fd = -1;
    QString m_path;
};

// The word lists of the resources and the tests that tell web pages from other files.
#include "mAnalyze.h"

#include <foundation/FileCommands.h>
#include <foundation/Resources.h>
#include <foundation/StringFunctions.h>
#include <platform/SiteFolder.h>
#include <platform/Thread.h>
#include <platform/codec.h>

#include <QFile>

namespace mAnalyze {

std::shared_ptr<platform::Dictionary> swearWords;
QStringList notHTMLFiles;
QStringList isHTMLFileExtension;
QStringList couldBeHTMLFile;

namespace {

enum class ListFile { Missing, Unreadable, Loaded };

ListFile loadWordList(const QString &fileName, platform::Dictionary &words)
{
    const platform::FolderItem file = Resources::GetFile(fileName, true);
    if (!FileCommands::FileIsOK(file))
        return ListFile::Missing;
    QFile in(file.NativePath());
    if (!in.open(QIODevice::ReadOnly))
        return ListFile::Unreadable;
    const QByteArray content = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return ListFile::Unreadable;
    for (const QString &word : DecodeWordList(content)) {
        words.Value(word, QString());
        platform::Thread::YieldToNext();
    }
    return ListFile::Loaded;
}

bool inList(const QStringList &list, const QString &extension)
{
    return list.contains(extension, Qt::CaseInsensitive);
}

} // namespace

QStringList DecodeWordList(const QByteArray &fileContent)
{
    // Every piece counts, the empty one after a final separator too; a line feed stays in its word.
    const QList<QByteArray> pieces = platform::DecodeBase64(fileContent).split('\r');
    QStringList words;
    words.reserve(pieces.size());
    for (const QByteArray &piece : pieces)
        words << QString::fromUtf8(piece);
    return words;
}

void LoadStopWords()
{
    // Readers hold their own pointer: the lists are built aside and then put in place.
    auto stopwords = std::make_shared<platform::Dictionary>();
    const ListFile stop = loadWordList(QStringLiteral("stopwords.txt"), *stopwords);
    StringFunctions::Stopwords = stopwords;
    if (stop == ListFile::Unreadable)
        return;

    auto bad = std::make_shared<platform::Dictionary>();
    loadWordList(QStringLiteral("badwords.txt"), *bad);
    swearWords = bad;
}

void LoadnonHTMLFileExtensions()
{
    notHTMLFiles << QStringLiteral("jpg") << QStringLiteral("gif") << QStringLiteral("tif") << QStringLiteral("png")
                 << QStringLiteral("flv") << QStringLiteral("css") << QStringLiteral("exe") << QStringLiteral("fcgi")
                 << QStringLiteral("jpeg");
    isHTMLFileExtension << QStringLiteral("html") << QStringLiteral("shtml") << QStringLiteral("htm");
    couldBeHTMLFile << QStringLiteral("html") << QStringLiteral("shtml") << QStringLiteral("htm")
                    << QStringLiteral("php") << QStringLiteral("asp") << QStringLiteral("cfm") << QStringLiteral("lasso")
                    << QStringLiteral("pl");
}

bool IsHTMLFile(const platform::FolderItem &file)
{
    if (!FileCommands::FileIsOK(file) || file.IsFolder())
        return false;
    const QString extension = FileCommands::ExtractExtension(file.Name());
    if (inList(notHTMLFiles, extension))
        return false;
    if (inList(isHTMLFileExtension, extension))
        return true;

    // Only files with an unlisted extension are opened, and only their start is read; only a regular file,
    // opened so that a named pipe cannot hang the walk.
    constexpr qint64 kSniffLength = 10000;
    const std::optional<QByteArray> head = platform::readRegularFile(file.NativePath(), kSniffLength, false);
    if (!head)
        return false;
    const QByteArray start = head->toLower();
    return start.contains("<html") || start.contains("<body");
}

bool checkIfCouldBeHTMLFile(const QString &fileName)
{
    return inList(couldBeHTMLFile, FileCommands::ExtractExtension(fileName));
}

bool IsPageWithUndecodableName(const platform::FolderItem &file)
{
    if (file.isNull())
        return false;
    const QString name = file.Name();
    return name.contains(QChar::ReplacementCharacter) && checkIfCouldBeHTMLFile(name) && !file.Exists();
}

} // namespace mAnalyze

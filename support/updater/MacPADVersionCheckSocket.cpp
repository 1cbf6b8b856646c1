/*
 * Fetches a property list over HTTP, picks the update's details out of its top dictionary and
 * decides whether the version it names is newer than the running one. CheckVersion clears the last
 * result and starts the request; the reply, a socket error or a time-out then leads to
 * returnError, which lets only the first of them end the check. ReadReply does the parsing without
 * touching the network and leaves its findings in the members. Versions are ordered by cutting
 * them into chunks of digits, text and points and comparing these place by place.
 */
#include "MacPADVersionCheckSocket.h"

#include "UpdaterTexts.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QList>
#include <QPair>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

struct XmlDocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

bool named(const xmlNode *node, const char *name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

const xmlNode *nextElement(const xmlNode *node)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE)
            return node;
    }
    return nullptr;
}

// xmlNodeGetContent hands over an allocated copy with entities already resolved, so it is released
// here once converted. A null element gives an empty string.
QString textOf(const xmlNode *element)
{
    xmlChar *content = xmlNodeGetContent(element);
    const QString text = content ? QString::fromUtf8(reinterpret_cast<const char *>(content)) : QString();
    xmlFree(content);
    return text;
}

// The top dictionary of a property list: its keys, each with the element that follows it. Only this level
// counts, so a key's name inside a value (release notes that mention ">productVersion<") is only text.
QList<QPair<QString, const xmlNode *>> topEntries(const xmlDoc *doc)
{
    // The node pointers belong to the document, so the list must not be used after the document is
    // freed.
    QList<QPair<QString, const xmlNode *>> entries;
    const xmlNode *root = xmlDocGetRootElement(doc);
    const xmlNode *dict = named(root, "plist") ? nextElement(root->children) : root;
    if (!named(dict, "dict"))
        return entries;
    for (const xmlNode *node = nextElement(dict->children); node; node = nextElement(node->next)) {
        if (!named(node, "key"))
            continue;
        const xmlNode *value = nextElement(node->next);
        // A key directly followed by another key is kept with a null value, and the second key is
        // then read as an entry of its own. For key a, key b, string 1 the result is (a, null),
        // (b, string 1).
        entries.append({textOf(node), named(value, "key") ? nullptr : value});
        if (value && !named(value, "key"))
            node = value;
    }
    return entries;
}

// The first match wins when a key is repeated. Null means either that the key is absent or that it
// has no value; a caller that must tell these apart has to search the entries itself.
const xmlNode *valueOf(const QList<QPair<QString, const xmlNode *>> &entries, const char *key)
{
    for (const auto &entry : entries) {
        if (entry.first.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return nullptr;
}

bool stringValue(const QList<QPair<QString, const xmlNode *>> &entries, const char *key, QString &value)
{
    const xmlNode *node = valueOf(entries, key);
    if (!named(node, "string"))
        return false;
    value = textOf(node);
    return true;
}

} // namespace

MacPADVersionCheckSocket::MacPADVersionCheckSocket(QObject *parent) : TimeOutSocket(parent) {}

void MacPADVersionCheckSocket::CheckVersion(const QString &url, const QString &currentVersion)
{
    pCurrentVersion = currentVersion.toLower();
    pNewVersion.clear();
    pReleaseNotes.clear();
    pErrorMessage.clear();
    // Reset before the argument checks, because returnError does nothing while this is set.
    m_ended = false;
    if (url.isEmpty()) {
        returnError(1, QStringLiteral("URL was not given"));
        return;
    }
    if (currentVersion.isEmpty()) {
        returnError(1, QStringLiteral("Current version was not given"));
        return;
    }
    Get(url, platform::FolderItem(), kConnectTimeoutMs);
}

void MacPADVersionCheckSocket::returnError(int code, const QString &message)
{
    // Whatever arrives after the first ending is dropped. The flag is set before the socket is
    // closed, so an event raised by the closing cannot finish the check again, and the message is
    // stored before Finished so that its receiver can read it.
    if (m_ended)
        return;
    m_ended = true;
    pErrorMessage = message;
    CloseZorp();
    Finished(code);
}

void MacPADVersionCheckSocket::Finished(int code)
{
    emit finished(code);
}

void MacPADVersionCheckSocket::PageReceived(const QString &, int httpStatus, const platform::InternetHeaders &,
                                            const QByteArray &content)
{
    const int code = ReadReply(httpStatus, content);
    // ReadReply has already set pErrorMessage, so it is passed back in unchanged.
    returnError(code, pErrorMessage);
}

// A dropped connection (102) and a time-out end the check as a socket error too, so a forced check
// tells the user instead of showing nothing.
void MacPADVersionCheckSocket::Error(int code)
{
    returnError(2, QStringLiteral("Socket error ") + QString::number(code));
}

void MacPADVersionCheckSocket::TimedOut()
{
    returnError(2, QStringLiteral("Socket error: timed out"));
}

int MacPADVersionCheckSocket::ReadReply(int status, const QByteArray &body)
{
    if (status == 404) {
        pErrorMessage = QStringLiteral("404 error returned from server");
        return 3;
    }
    const qsizetype xml = body.indexOf("<?xml");
    // The quick byte search is case-sensitive. A declaration in other letter case passes this
    // second test but yields no offset, so the body is then parsed from its first byte.
    if (xml < 0 && !QString::fromUtf8(body).contains(QLatin1String("<?xml"), Qt::CaseInsensitive)) {
        pErrorMessage = QStringLiteral("File was not valid XML");
        return 3;
    }
    // Read from the declaration on: bytes before it (a server's banner) are not part of the list.
    const QByteArray xmlText = xml >= 0 ? body.mid(xml) : body;
    // The flags forbid network access while parsing, keep libxml2 from printing its messages and
    // turn CDATA sections into plain text. Malformed XML gives a null document, which ends below
    // as code 4, not 3.
    const std::unique_ptr<xmlDoc, XmlDocFree> doc(xmlReadMemory(
        xmlText.constData(), int(qMin<qsizetype>(xmlText.size(), std::numeric_limits<int>::max())), "version-list",
        nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
    const auto entries = doc ? topEntries(doc.get()) : QList<QPair<QString, const xmlNode *>>();

    const xmlNode *version = valueOf(entries, "productVersion");
    // Looks for the key itself, since a null from valueOf does not show whether the key or only
    // its value is absent.
    if (!doc || !std::any_of(entries.cbegin(), entries.cend(), [](const auto &e) {
            return e.first.compare(QLatin1String("productVersion"), Qt::CaseInsensitive) == 0;
        })) {
        pErrorMessage = QStringLiteral("productVersion tag was not found");
        return 4;
    }
    if (!named(version, "string")) {
        pErrorMessage = QStringLiteral("string key after productVersion tag was not found");
        return 4;
    }
    // The running version was lowercased in CheckVersion, so letter case does not affect the
    // comparison: "1.0B2" and "1.0b2" are level.
    pNewVersion = textOf(version).toLower();

    if (!stringValue(entries, "productReleaseNotes", pReleaseNotes))
        pReleaseNotes = CheckVersionStrings::kReleaseNotesUnavailable();
    if (!stringValue(entries, "productPageURL", pProductPageURL))
        pProductPageURL.clear();
    if (!stringValue(entries, "productDownloadSHA256", pDownloadSHA256))
        pDownloadSHA256.clear();
    if (!stringValue(entries, "productDownloadSignature", pDownloadSignature))
        pDownloadSignature.clear();
    pDownloadSize = -1;
    if (const xmlNode *size = valueOf(entries, "productDownloadSize"); named(size, "integer") || named(size, "string")) {
        bool ok = false;
        // The whole trimmed text must be a positive number: " 2048 " gives 2048, while "2 MB", "0"
        // and "-5" leave the size at -1.
        const qint64 bytes = textOf(size).trimmed().toLongLong(&ok);
        if (ok && bytes > 0)
            pDownloadSize = bytes;
    }

    pDownloadURLs.clear();
    // List order is kept, and items that are not strings are skipped. Without an array the list
    // stays empty.
    if (const xmlNode *urls = valueOf(entries, "productDownloadURL"); named(urls, "array")) {
        for (const xmlNode *item = nextElement(urls->children); item; item = nextElement(item->next)) {
            if (named(item, "string"))
                pDownloadURLs.append(textOf(item));
        }
    }
    if (compareVersion(pNewVersion, pCurrentVersion)) {
        pErrorMessage = QStringLiteral("New version found");
        return 5;
    }
    pErrorMessage = QStringLiteral("No new version");
    return 0;
}

QString MacPADVersionCheckSocket::translateEntities(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
    out.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
    out.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
    // The ampersand comes last so that text is decoded only once: "&amp;lt;" becomes "&lt;" and
    // not "<".
    out.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
    return out;
}

// Sorts a chunk into 1 for a number, 2 for text or 3 for a point. A lone "0" has its own test
// because the value test at the end takes zero for text.
int MacPADVersionCheckSocket::getCharType(const QString &chunk)
{
    if (chunk == QLatin1String("."))
        return 3;
    if (chunk == QLatin1String("0"))
        return 1;
    // The number the leading digits spell (0 when none), as the framework's Val reads it.
    qsizetype n = 0;
    while (n < chunk.size() && chunk.at(n).isDigit() && chunk.at(n).unicode() < 128)
        ++n;
    return n > 0 && chunk.left(n).toLongLong() != 0 ? 1 : 2;
}

// Cuts wherever the character type changes, and after every point, so points are never joined:
// "10.2b3" gives "10", ".", "2", "b", "3", and "1..2" gives "1", ".", ".", "2". An empty version
// gives one empty chunk.
QStringList MacPADVersionCheckSocket::splitVersion(const QString &version)
{
    QStringList chunks;
    QString current = version.left(1);
    int previous = getCharType(current);
    for (qsizetype i = 1; i < version.size(); ++i) {
        const QString c = version.mid(i, 1);
        const int type = getCharType(c);
        if (type != previous || previous == 3) {
            chunks.append(current);
            current = c;
        } else {
            current += c;
        }
        previous = type;
    }
    chunks.append(current);
    return chunks;
}

namespace {

// Where a chunk stands against another kind at the same place: text (a pre-release word) comes before the
// end of a version, the end before a separator, a separator before a number. So "1.0b2" < "1.0" < "1.0.1"
// and "2b" < "2b3".
enum class Rank { Text, End, Separator, Number };

// An index past the last chunk is valid and ranks as End, which lets versions of different lengths
// be compared.
Rank rankOf(const QStringList &chunks, qsizetype i)
{
    if (i >= chunks.size())
        return Rank::End;
    switch (MacPADVersionCheckSocket::getCharType(chunks.at(i))) {
    case 1: return Rank::Number;
    case 3: return Rank::Separator;
    default: return Rank::Text;
    }
}

// Numbers by value, however many digits they have.
int compareNumbers(const QString &a, const QString &b)
{
    const auto significant = [](const QString &digits) {
        qsizetype i = 0;
        // Leading zeros are skipped but the last digit stays, so "0" is not reduced to nothing.
        // With zeros gone the longer number is the larger, and equal lengths compare digit by
        // digit: "007" against "12" is "7" against "12", hence -1.
        while (i + 1 < digits.size() && digits.at(i) == QLatin1Char('0'))
            ++i;
        return QStringView(digits).mid(i);
    };
    const QStringView x = significant(a), y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

} // namespace

int MacPADVersionCheckSocket::compareVersions(const QString &a, const QString &b)
{
    const QStringList x = splitVersion(a);
    const QStringList y = splitVersion(b);
    // Runs to the longer version's end. "1.10" against "1.9" is decided at index 2, where 10 beats
    // 9; "1.0" against "1.0.1" at index 3, where End ranks below Separator. Two points at the same
    // place leave the order at 0 and the loop goes on.
    for (qsizetype i = 0; i < qMax(x.size(), y.size()); ++i) {
        const Rank rx = rankOf(x, i), ry = rankOf(y, i);
        if (rx != ry)
            return rx < ry ? -1 : 1;
        int order = 0;
        if (rx == Rank::Number)
            order = compareNumbers(x.at(i), y.at(i));
        else if (rx == Rank::Text)
            order = x.at(i).compare(y.at(i));
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

bool MacPADVersionCheckSocket::compareVersion(const QString &newVersion, const QString &currentVersion)
{
    return compareVersions(newVersion, currentVersion) > 0;
}

/*
 * Turns a downloaded XML document into SEItem records and writes them to the searchengines table.
 * ParseXML resets the results of the previous run, has libxml2 build the tree, and collects the
 * items into Items; only when the last one has passed does it call UpdateDatabase, which works
 * from Items alone. Nearly every refusal leaves through fail, which sets the message and empties
 * NewSearchEngines. The guards in the unnamed namespace undo their effects on each return path, so
 * their order of declaration matters.
 */
#include "SEXMLParser.h"

#include "XMLUpdaterStrings.h"

#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>

#include <QSet>
#include <QStringDecoder>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <optional>

namespace {

struct DocFree
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
struct ContextFree
{
    void operator()(xmlParserCtxt *context) const { xmlFreeParserCtxt(context); }
};

// Element names match in any letter case, so "URL" and "url" are the same field; text and comment
// nodes never match.
bool named(const xmlNode *node, const char *name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

// The element's text: its first child's, when that is text.
QString text(const xmlNode *node)
{
    // Only the first child is looked at: an element holding "A", a nested element and "B" yields
    // "A", and one that starts with a comment or a nested element yields an empty string.
    const xmlNode *child = node->children;
    if (!child || (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) || !child->content)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(child->content));
}

// Strict Base64: line breaks and blanks between the characters are allowed (76-character lines), any
// other stray character refuses the value. nullopt when it is not Base64 or not UTF-8 text.
std::optional<QString> base64Text(const QString &value)
{
    QByteArray compact;
    compact.reserve(value.size());
    for (const QChar c : value) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        // The cast to char below keeps only the low byte, so without this check U+0141 would pass
        // as 0x41, the letter "A".
        if (c.unicode() > 0x7f)
            return std::nullopt;
        compact += char(c.unicode());
    }
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    // Qt accepts Base64 whose padding is left off, so the length is checked as well: "QUI=" gives
    // "AB", while "QUI" is refused. An empty value passes and gives an empty text, not nullopt.
    if (!decoded || compact.size() % 4 != 0)
        return std::nullopt;
    // Stateless makes a multi-byte character cut off at the end count as an error instead of being
    // held back for a next call. The conversion runs when the result is assigned to the QString,
    // so hasError has to be asked after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    return result;
}

// Text from the server, shown in the status line: one line, bounded.
QString shownText(QString text)
{
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return text.size() > 500 ? text.left(500) + QStringLiteral("...") : text;
}

// The installation's transaction: rolled back unless committed, also when a kill unwinds the run.
class Transaction
{
public:
    // Does not begin the transaction itself; it is created once BeginTransaction has succeeded.
    explicit Transaction(DBInternal &db) : m_db(db) {}
    ~Transaction()
    {
        if (!m_done)
            m_db.RollBackDB();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void committed() { m_done = true; }

private:
    DBInternal &m_db;
    bool m_done = false;
};

// The database shows no box of its own for the installer's statements: the window reports the
// failure from the main thread.
class NoBoxes
{
public:
    // Keeps the earlier setting and puts that back, rather than simply switching the boxes on
    // again.
    explicit NoBoxes(DBInternal &db) : m_db(db), m_saved(db.inHibitMsgBox()) { db.setInHibitMsgBox(true); }
    ~NoBoxes() { m_db.setInHibitMsgBox(m_saved); }
    NoBoxes(const NoBoxes &) = delete;
    NoBoxes &operator=(const NoBoxes &) = delete;

private:
    DBInternal &m_db;
    bool m_saved;
};

QString databaseError(DBInternal &db)
{
    return QStringLiteral("Error updating database. ") + (db.LinksDb() ? db.LinksDb()->ErrorMessage() : QString());
}

} // namespace

SEXMLParser::~SEXMLParser()
{
    // The thread works on members of this class, so it must have ended before they are destroyed.
    KillAndWait();
}

void SEXMLParser::Run()
{
    if (onRun)
        onRun(*this);
}

bool SEXMLParser::fail(const QString &message)
{
    ErrorMessage = message;
    NewSearchEngines.clear(); // nothing was added
    return false;
}

bool SEXMLParser::ParseXML(const QByteArray &document)
{
    Success = false;
    DocumentDamaged = false;
    Items.clear();
    NewSearchEngines.clear();
    ErrorMessage.clear();
    progress = 0;
    Maximum = -1;

    // The bound also keeps the size within int for the cast in the libxml2 call below.
    if (document.size() > kMaxDocumentBytes)
        return fail(QStringLiteral("The document is larger than %1 bytes.").arg(kMaxDocumentBytes));
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (!context)
        return fail(QStringLiteral("The XML reader could not start."));
    // No network, no external DTD, no entity substitution; blank text between elements is dropped.
    const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlCtxtReadMemory(context.get(), document.constData(), int(document.size()), "searchengines.xml", "UTF-8", options));
    if (!doc || !context->wellFormed) {
        DocumentDamaged = true;
        const xmlError *error = xmlCtxtGetLastError(context.get());
        const QString reason = error && error->message ? QString::fromUtf8(error->message).trimmed() : QStringLiteral("unreadable");
        return fail(QStringLiteral("The document is damaged at line %1: %2").arg(error ? error->line : 0).arg(shownText(reason)));
    }
    if (doc->intSubset || doc->extSubset)
        return fail(QStringLiteral("The document has a document type declaration, which scripts may not have."));
    const xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!root)
        return fail(QStringLiteral("The document is empty."));

    if (named(root, "searchengines")) {
        // xmlGetProp returns a copy the caller must free, or null when the attribute is missing. A
        // missing version becomes an empty text and is refused like any version other than 1.1.
        xmlChar *version = xmlGetProp(root, reinterpret_cast<const xmlChar *>("version"));
        const QString versionText = version ? QString::fromUtf8(reinterpret_cast<const char *>(version)) : QString();
        xmlFree(version);
        if (versionText.compare(QLatin1String("1.1"), Qt::CaseInsensitive) != 0)
            return fail(XMLUpdaterStrings::kXMLDialogVersionTooOld());
        int number = 0;
        for (const xmlNode *child = root->children; child; child = child->next) {
            platform::Thread::YieldToNext();
            if (!named(child, "item"))
                continue;
            ++number;
            if (number > kMaxItems)
                return fail(QStringLiteral("The document holds more than %1 items.").arg(kMaxItems));
            SEItem item;
            QString refusal;
            // Stops at the first refusal, so the reason reported is the earliest one. Unknown
            // elements are skipped, and when a field is repeated the last one counts.
            for (const xmlNode *field = child->children; field && refusal.isEmpty(); field = field->next) {
                if (named(field, "name")) {
                    item.Name = text(field);
                } else if (named(field, "country")) {
                    item.Country = text(field);
                } else if (named(field, "type")) {
                    item.Type = text(field);
                } else if (named(field, "url") || named(field, "parsecode")) {
                    const std::optional<QString> decoded = base64Text(text(field));
                    const bool isURL = named(field, "url");
                    if (!decoded)
                        refusal = isURL ? QStringLiteral("the address is no valid Base64 text")
                                        : QStringLiteral("the parse code is no valid Base64 text");
                    else
                        (isURL ? item.URL : item.ParseCode) = *decoded;
                }
            }
            if (refusal.isEmpty())
                refusal = item.Refusal();
            if (!refusal.isEmpty()) {
                const QString name = item.Name.isEmpty() ? QString() : QStringLiteral(" (\"%1\")").arg(shownText(item.Name.left(SEItem::kMaxNameLength)));
                Items.clear();
                return fail(QStringLiteral("Item %1%2, line %3: %4.").arg(number).arg(name).arg(child->line).arg(refusal));
            }
            Items.append(item);
        }
        // Reached with no items too: Maximum becomes -1, the loop does not run, and the empty
        // transaction is committed as a success.
        return UpdateDatabase();
    }
    // The server's answer in place of scripts: its message becomes ErrorMessage, the last one if
    // there are several, and nothing is installed.
    if (named(root, "error")) {
        for (const xmlNode *child = root->children; child; child = child->next) {
            if (named(child, "message"))
                ErrorMessage = shownText(text(child));
        }
        return false;
    }
    return fail(QStringLiteral("The document is no search-engine script document."));
}

bool SEXMLParser::UpdateDatabase()
{
    Maximum = int(Items.size()) - 1;
    DBInternal *db = DBGlobals::MyDB();
    if (!db)
        return fail(QStringLiteral("Error updating database. The application database is not open."));
    // Declared before the transaction guard, hence destroyed after it, so a rollback also runs
    // with the boxes off.
    NoBoxes noBoxes(*db);
    // Without its own transaction every statement would be kept even when a later one fails.
    if (!db->BeginTransaction())
        return fail(databaseError(*db));
    Transaction transaction(*db);
    // Which engines exist, read once inside the transaction (a look-up per item would scan the table
    // per item). Names and types match exactly, as HasSearchEngine matches them.
    QSet<std::pair<QString, QString>> installed;
    {
        // Field indexes start at 1 here: 1 is the name, 2 the type. The block ends the record set
        // before the first write.
        std::unique_ptr<platform::RecordSet> rs = db->SQLSelect(QStringLiteral("SELECT name,type FROM searchengines"));
        if (!rs)
            return fail(databaseError(*db));
        for (; !rs->Eof(); rs->MoveNext())
            installed.insert({rs->IdxField(1).StringValue(), rs->IdxField(2).StringValue()});
    }
    for (int i = 0; i <= Maximum; ++i) {
        const SEItem &item = Items.at(i);
        const QString type = onGetSEType ? onGetSEType() : QString();
        if (type.isEmpty() || item.Type.compare(type, Qt::CaseInsensitive) == 0) {
            const std::pair<QString, QString> key{item.Name, item.Type};
            // Looked up before the key is inserted, so of two equal items in one document the
            // first is inserted and the second updates it, and the name is listed once as new. The
            // type filter above ignores letter case, but this key does not.
            const bool exists = installed.contains(key);
            installed.insert(key);
            const SEStatement statement = exists ? item.GetUpdateSQL() : item.GetInsertSQL();
            if (!exists)
                NewSearchEngines.append(item.Name);
            // The error text is built before the guard's destructor rolls back, so it describes
            // this statement and not the rollback.
            if (!db->SQLExecute(statement.sql, statement.binds))
                return fail(databaseError(*db));
        }
        // Skipped items count as well, so with three items progress runs from 0 to 2 and ends
        // equal to Maximum.
        progress = i;
        platform::Thread::YieldToNext();
    }
    db->CommitDB();
    // The outcome of the commit is read from the error code, so no other database call may come
    // between. Until committed() is called, the guard still rolls back.
    if (db->LastErrorCode() != 0)
        return fail(databaseError(*db));
    transaction.committed();
    Success = true;
    return true;
}

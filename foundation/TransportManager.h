#pragma once

#include "TransportableItem.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

struct XmlDocDeleter
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// The XML side of the settings values: the shared document every element is made in, the writer of
// a whole document and the decoder that rebuilds a value from its element. Subsystems above the
// foundation (FTP accounts, saved filters, report templates, site profiles) register a factory for
// their element name, so the foundation never includes them.
// Used under the cooperative lock like every settings value; no locking of its own.
namespace TransportManager {

// Makes an empty object of a registered class; the decoder then calls its Constructor(node).
using Factory = std::function<TransportableItemPtr()>;

// The process-wide document every AsXMLElement makes its nodes in; made on first use.
xmlDoc *myXMLDoc();
// A new unattached element of that name in myXMLDoc().
XmlNodePtr NewXMLElement(const QString &name);
// A new unattached text node in myXMLDoc(). Characters that XML 1.0 cannot carry (control
// characters other than tab, line feed and carriage return; non-characters) are dropped, so a
// stray byte in a stored text cannot make the whole settings file unreadable.
XmlNodePtr NewXMLText(const QString &text);
// Appends `child` to `parent` (which takes ownership); a null child is passed over.
void AppendChild(xmlNode *parent, XmlNodePtr child);
// An element holding one text node.
XmlNodePtr NewTextElement(const QString &name, const QString &text);

// The text of a document being saved, written element by element, byte for byte as libxml2 writes
// the same tree without formatting in UTF-8: an element without content as "<name/>", and in texts
// "<", ">", "&" and carriage return as references. Texts go through the same filter as NewXMLText.
class XmlOutput
{
public:
    void startElement(const char *name);
    void endElement(const char *name);
    // An element holding one text node (written "<name></name>" when the text is empty).
    void textElement(const char *name, const QString &text);
    // An element made by AsXMLElement, through libxml2's own writer; a null node writes nothing.
    void element(const xmlNode *node);

    // Where the text stands, to take back what a value wrote when it turns out to write nothing.
    struct Mark
    {
        qsizetype size;
        bool open;
    };
    Mark mark() const { return {m_used, m_open}; }
    void rewind(const Mark &mark);

    void put(const char *data, qsizetype size); // raw bytes, already in their written form
    qsizetype size() const { return m_used; }
    QByteArray take(); // the text written, leaving the writer empty

private:
    void closeStartTag();
    bool putText(const QString &text);

    QByteArray m_text;   // sized ahead; the first m_used bytes are written
    qsizetype m_used = 0;
    bool m_open = false; // the last start tag still lacks its ">"
};

// The whole document text (UTF-8): root "TransportableItem" holding the item's element, with
// nothing between elements.
QByteArray SaveUtf8(const TransportableItem &item);
QString Save(const TransportableItem &item);

// Parses UTF-8 document text without network access or entity expansion. Raises
// platform::XmlException with the parser's message when the text is not well-formed XML, and for
// a document type declaration (none of ours has one; it could only bring entity expansion).
XmlDocPtr ParseXML(const QByteArray &utf8);

// The value that `node` describes (a document, its "TransportableItem" root or the value's own
// element), or null for an element name nobody decodes. A document or root without an element
// raises platform::NilObjectException.
TransportableItemPtr DecodeTransportableItem(const xmlNode *node);
TransportableItemPtr DecodeTransportableItem(const xmlDoc *doc);

// Registers the factory for elements of that name (compared ignoring letter case). The value
// classes of the foundation are decoded first; their names cannot be taken over. Returns false
// for such a name. A second registration of a name replaces the first.
bool registerDecoder(const QString &elementName, Factory factory);
void unregisterDecoder(const QString &elementName);

// Node helpers for the Constructor(node) of saved objects.
QString NodeName(const xmlNode *node);
// The text content of a node (all its text descendants); empty for null.
QString NodeText(const xmlNode *node);
// The first child that is an element, or null; the element after `node`, or null.
const xmlNode *FirstChildElement(const xmlNode *node);
const xmlNode *NextElement(const xmlNode *node);

} // namespace TransportManager

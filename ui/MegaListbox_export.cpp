// The list control: the rows as XML, CSV and tab-delimited text, and a column through the clipboard.
#include "MegaListbox.h"
#include "MegaListboxParts.h"

#include "SystemInfo.h"

#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/StringUtils.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/Fonts.h>
#include <platform/RuntimeException.h>
#include <platform/Ticks.h>
#include <platform/ui/Events.h>
#include <platform/ui/Keys.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Window.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <numeric>

using platform::fire;
using platform::Graphics;
using namespace megalistboxparts;

namespace {

// A heading as an XML element name: spaces dropped, lower case, then every character a name may not
// hold becomes "_", with "_" in front when the name may not start as it does.
QByteArray elementName(const QString &heading)
{
    QString name = heading.toLower().remove(QLatin1Char(' '));
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            c = QLatin1Char('_');
    if (name.isEmpty() || !(name.at(0).isLetter() || name.at(0) == QLatin1Char('_'))
        || name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        name.prepend(QLatin1Char('_'));
    return name.toUtf8();
}

const xmlChar *xml(const QByteArray &bytes)
{
    return reinterpret_cast<const xmlChar *>(bytes.constData());
}

} // namespace

// ----- XmlDocument -----

XmlDocument::XmlDocument() : m_doc(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0"))) {}

XmlDocument::~XmlDocument()
{
    xmlFreeDoc(m_doc);
}

QByteArray XmlDocument::toString(bool indented) const
{
    xmlChar *text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(m_doc, &text, &size, "UTF-8", indented ? 1 : 0);
    QByteArray result(reinterpret_cast<const char *>(text), size);
    xmlFree(text);
    return result;
}

// ----- export and clipboard -----

std::unique_ptr<XmlDocument> MegaListbox::AsXML()
{
    auto document = std::make_unique<XmlDocument>();
    xmlNodePtr results = xmlNewDocNode(document->doc(), nullptr, xml(QByteArrayLiteral("results")), nullptr);
    if (results == nullptr) {
        platform::Dialogs::messageBox(QStringLiteral("Query Error ") + QStringLiteral("the results element could not be made"));
        return nullptr;
    }
    xmlDocSetRootElement(document->doc(), results);
    std::vector<QByteArray> names;
    for (int c = 0; c < ColumnCount(); ++c) {
        const QByteArray text = Heading(c).remove(QLatin1Char(' ')).toUtf8();
        xmlNodePtr header = xmlNewChild(results, nullptr, xml(QByteArrayLiteral("header")), nullptr);
        xmlAddChild(header, xmlNewDocText(document->doc(), xml(text)));
        names.push_back(elementName(Heading(c)));
    }
    xmlNodePtr parent = results;
    xmlNodePtr node = nullptr;
    for (int r = 0; r < ListCount(); ++r) {
        if (AddRowToXML(r, parent, *document, node))
            continue;
        xmlNodePtr result = xmlNewChild(parent, nullptr, xml(QByteArrayLiteral("result")), nullptr);
        for (int c = 0; c < ColumnCount(); ++c) {
            xmlNodePtr element = xmlNewChild(result, nullptr, xml(names[static_cast<size_t>(c)]), nullptr);
            xmlAddChild(element, xmlNewDocText(document->doc(), xml(Cell(r, c).toUtf8())));
        }
    }
    return document;
}

QString MegaListbox::AsCSV() const
{
    static const QString lineEnd = QStringLiteral("\r\n");
    auto quoted = [](const QString &text) { return QLatin1Char('"') + StringUtils::CSVify(text) + QLatin1Char('"'); };
    QStringList fields;
    for (int c = 0; c < ColumnCount(); ++c)
        fields << quoted(Heading(c));
    QString text = fields.join(QLatin1Char(',')) + lineEnd;
    for (int r = 0; r < ListCount(); ++r) {
        fields.clear();
        for (int c = 0; c < ColumnCount(); ++c)
            fields << quoted(Cell(r, c));
        text += fields.join(QLatin1Char(',')) + lineEnd;
    }
    return text;
}

QString MegaListbox::AsTabDelimited() const
{
    static const QRegularExpression separators(QStringLiteral("[\t\r\n]"));
    auto flat = [](QString text) { return text.replace(separators, QStringLiteral(" ")); };
    QStringList fields;
    for (int c = 0; c < ColumnCount(); ++c)
        fields << flat(Heading(c));
    QStringList lines{fields.join(QLatin1Char('\t'))};
    for (int r = 0; r < ListCount(); ++r) {
        fields.clear();
        for (int c = 0; c < ColumnCount(); ++c)
            fields << flat(Cell(r, c));
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void MegaListbox::CopyColumnToClipboard(int column) const
{
    platform::Desktop::SetClipboardText(GetColumnAsArray(column).join(QLatin1Char('\n')));
}

void MegaListbox::PastClipboardtoColumn(int column)
{
    static const QRegularExpression lineEnds(QStringLiteral("\r\n|\r|\n"));
    const QString text = platform::Desktop::ClipboardText();
    if (column >= ColumnCount() || text.isEmpty())
        return;
    for (const QString &piece : text.split(lineEnds)) {
        Listbox::AddRow(QString());
        setCell(LastIndex(), column, piece);
    }
}

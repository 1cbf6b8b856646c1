#include "ResultsExport.h"

#include <platform/RuntimeException.h>
#include <platform/SafeFile.h>
#include <support/xslt/XSLsamples.h>

#include <QFileInfo>

namespace spytransfer {

namespace {

const xmlChar *xml(const QByteArray &bytes)
{
    return reinterpret_cast<const xmlChar *>(bytes.constData());
}

bool xmlAllowed(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// A spreadsheet runs a cell that begins with one of these as a formula: a quote in front keeps it text
// (OWASP's advice for CSV exports). Where the cells are not quoted (TSV) a leading '"' counts too: the
// spreadsheets take it for the text qualifier and read what it encloses, which may be a formula.
enum class Cells { Quoted, Bare };

QString spreadsheetText(const QString &cell, Cells cells)
{
    if (cell.isEmpty())
        return cell;
    switch (cell.at(0).unicode()) {
    case u'"':
        return cells == Cells::Bare ? QLatin1Char('\'') + cell : cell;
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return QLatin1Char('\'') + cell;
    default:
        return cell;
    }
}

} // namespace

QString exportExtension(int kind)
{
    switch (kind) {
    case kExportXML:
        return QStringLiteral(".xml");
    case kExportCSV:
        return QStringLiteral(".csv");
    case kExportTSV:
        return QStringLiteral(".tsv");
    default:
        return {};
    }
}

QString suggestedExportName(int kind)
{
    return QStringLiteral("Website Backlinks") + exportExtension(kind);
}

QByteArray elementName(const QString &heading)
{
    QString name = heading.toLower().remove(QLatin1Char(' '));
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            c = QLatin1Char('_');
    if (name.isEmpty() || !(name.at(0).isLetter() || name.at(0) == QLatin1Char('_')))
        name.prepend(QLatin1Char('_'));
    return name.toUtf8();
}

QString xmlSafeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (!c.isSurrogate() && xmlAllowed(c.unicode()))
            out += c;
    }
    return out;
}

bool appendResultRow(xmlDocPtr doc, xmlNodePtr parent, const QStringList &headings, const QStringList &cells)
{
    xmlNodePtr result = xmlNewChild(parent, nullptr, xml(QByteArrayLiteral("result")), nullptr);
    if (!result)
        return false;
    for (qsizetype c = 0; c < headings.size(); ++c) {
        xmlNodePtr element = xmlNewChild(result, nullptr, xml(elementName(headings.at(c))), nullptr);
        if (!element)
            return false;
        const QByteArray text = xmlSafeText(cells.value(c)).toUtf8();
        // A text node takes the bytes as they are; the writer escapes "&" and "<".
        xmlNodePtr node = xmlNewDocText(doc, xml(text));
        if (!node || !xmlAddChild(element, node))
            return false;
    }
    return true;
}

QByteArray toXML(const ExportTable &table, QString *error)
{
    xmlDocPtr doc = xmlNewDoc(xml(QByteArrayLiteral("1.0")));
    if (!doc)
        return {};
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, xml(QByteArrayLiteral("results")), nullptr);
    xmlDocSetRootElement(doc, root);
    bool ok = root != nullptr;
    for (const QString &heading : table.headings) {
        if (!ok)
            break;
        xmlNodePtr header = xmlNewChild(root, nullptr, xml(QByteArrayLiteral("header")), nullptr);
        ok = header && xmlAddChild(header, xmlNewDocText(doc, xml(xmlSafeText(QString(heading).remove(QLatin1Char(' '))).toUtf8())));
    }
    for (const QStringList &row : table.rows) {
        if (!ok)
            break;
        ok = appendResultRow(doc, root, table.headings, row);
    }
    QByteArray bytes;
    if (ok) {
        try {
            bytes = XSLsamples::xmlcleanUtf8(doc);
        } catch (const platform::XmlException &e) {
            if (error)
                *error = e.message();
        }
    } else if (error) {
        *error = QStringLiteral("The XML document could not be built.");
    }
    xmlFreeDoc(doc);
    return bytes;
}

QByteArray toCSV(const ExportTable &table)
{
    auto line = [](const QStringList &fields) {
        QStringList quoted;
        for (const QString &field : fields)
            quoted << QLatin1Char('"') + spreadsheetText(field, Cells::Quoted).replace(QLatin1Char('"'), QStringLiteral("\"\""))
                          + QLatin1Char('"');
        return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    QString text = line(table.headings);
    for (const QStringList &row : table.rows) {
        QStringList cells = row.mid(0, table.headings.size());
        while (cells.size() < table.headings.size())
            cells << QString();
        text += line(cells);
    }
    return text.toUtf8();
}

QByteArray toTSV(const ExportTable &table)
{
    auto line = [&](const QStringList &fields) {
        QStringList flat;
        for (qsizetype c = 0; c < table.headings.size(); ++c) {
            QString field = spreadsheetText(fields.value(c), Cells::Bare);
            for (QChar &ch : field)
                if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
                    ch = QLatin1Char(' ');
            flat << field;
        }
        return flat.join(QLatin1Char('\t')) + QLatin1Char('\n');
    };
    QString text = line(table.headings);
    for (const QStringList &row : table.rows)
        text += line(row);
    return text.toUtf8();
}

QString exportFailureHeadline(const QString &path)
{
    return QStringLiteral("The file \"") + QFileInfo(path).fileName() + QStringLiteral("\" could not be saved.");
}

QString saveExport(const QString &path, const QByteArray &bytes)
{
    QString reason;
    if (!platform::SafeFile::writeAll(path, bytes, &reason))
        return reason.isEmpty() ? QStringLiteral("The file could not be written.") : reason;
    return {};
}

} // namespace spytransfer

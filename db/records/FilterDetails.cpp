/*
 * Turns a saved filter into the XML element "FilterDetails" and back. AsXMLElement writes the
 * texts through base64Lines, and Constructor reads them back through fromBase64Lines, whose empty
 * optional marks a field as damaged instead of passing on half-decoded text. Constructor collects
 * such fields while it walks the children and judges them once at the end, where it may drop the
 * condition and shows one message for the whole record.
 */
#include "FilterDetails.h"

#include <foundation/TransportManager.h>
#include <platform/Dialogs.h>

#include <QByteArray>
#include <QStringDecoder>

#include <optional>

namespace {

QString base64Lines(const QString &text)
{
    // 100 bytes of UTF-8 give 136 Base64 characters, so a line of 76 and one of 60; 137 bytes are
    // reserved, the extra one for the line break. No break follows the last line.
    const QByteArray b64 = text.toUtf8().toBase64();
    QByteArray lines;
    lines.reserve(b64.size() + b64.size() / 76);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i)
            lines += '\n';
        lines += b64.mid(i, 76);
    }
    return QString::fromLatin1(lines);
}

// The text of Base64 lines (CR, LF or CR LF between them), or nothing when the Base64 or the
// UTF-8 inside it does not decode.
std::optional<QString> fromBase64Lines(const QString &text)
{
    // toLatin1 replaces characters it cannot hold, so the range check below has to read the
    // original text and not this copy.
    QByteArray compact = text.toLatin1();
    compact.removeIf([](char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; });
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return std::nullopt;
    // Without the abort option Qt skips invalid characters and returns whatever is left, which
    // would hide damage. Empty input still decodes, to an empty text.
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold its
    // bytes back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    return result;
}

} // namespace

// ID stays 0 here. Columns "url" and "title" are kept as "url,title".
FilterDetails::FilterDetails(const QString &name, bool isType, const QStringList &columns, const QString &sql)
    : Name(name), SQL(sql), myColumns(columns.join(QLatin1Char(','))), mType(isType ? 1 : 0)
{
}

XmlNodePtr FilterDetails::AsXMLElement() const
{
    XmlNodePtr element = TransportManager::NewXMLElement(QStringLiteral("FilterDetails"));
    // ID is the one child written as plain digits; even the number in type is encoded, so 1
    // becomes "MQ==".
    const std::pair<const char *, QString> children[] = {
        {"columns", base64Lines(myColumns)},
        {"ID", QString::number(ID)},
        {"where", base64Lines(SQL)},
        {"type", base64Lines(QString::number(mType))},
        {"name", base64Lines(Name)},
    };
    for (const auto &[name, text] : children)
        TransportManager::AppendChild(element.get(), TransportManager::NewTextElement(QString::fromLatin1(name), text));
    return element;
}

void FilterDetails::Constructor(const xmlNode *node)
{
    *this = FilterDetails();
    if (!node)
        return;
    bool whereDamaged = false;
    for (const xmlNode *child = TransportManager::FirstChildElement(node); child;
         child = TransportManager::NextElement(child)) {
        // An element without content is skipped, so it neither counts as damaged nor overwrites a
        // value read earlier.
        if (!child->children)
            continue;
        const QString name = TransportManager::NodeName(child);
        const QString text = TransportManager::NodeText(child);
        auto damaged = [&] {
            if (!DamagedFields.contains(name))
                DamagedFields << name;
        };
        if (name == QLatin1String("columns") || name == QLatin1String("where") || name == QLatin1String("name")) {
            const std::optional<QString> value = fromBase64Lines(text);
            if (!value)
                damaged();
            QString &field = name == QLatin1String("columns") ? myColumns : name == QLatin1String("where") ? SQL : Name;
            field = value.value_or(QString());
            // Assigned rather than accumulated, so it describes the same child that SQL was last
            // taken from.
            if (name == QLatin1String("where"))
                whereDamaged = !value;
        } else if (name == QLatin1String("ID")) {
            const QString trimmed = text.trimmed();
            bool ok = true;
            // Blank text is a valid 0, as ok stays true; "12a" clears ok and is reported.
            ID = trimmed.isEmpty() ? 0 : trimmed.toLongLong(&ok);
            if (!ok) {
                ID = 0;
                damaged();
            }
        } else if (name == QLatin1String("type")) {
            const std::optional<QString> value = fromBase64Lines(text);
            if (!value)
                damaged();
            mType = value ? value->trimmed().toInt() : 0; // a decoded text that is no number reads as 0
        }
    }
    if (DamagedFields.isEmpty())
        return;
    Damaged = true;
    // A condition that did not decode in full is never run; neither is one beside a damaged ID,
    // which could otherwise name another group's rows.
    if (whereDamaged || DamagedFields.contains(QStringLiteral("ID")))
        SQL.clear();
    const QString shownName = Name.isEmpty() ? QStringLiteral("(no name)") : Name;
    platform::Dialogs::messageBox(
        QStringLiteral("The saved filter \u201C%1\u201D is damaged.").arg(shownName),
        QStringLiteral("Its field \u201C%1\u201D could not be read. Its condition will not be run; its other settings "
                       "were loaded.")
            .arg(DamagedFields.join(QStringLiteral("\u201D, \u201C"))),
        platform::Dialogs::Icon::Caution);
}

void FilterDetails::RegisterDecoder()
{
    TransportManager::registerDecoder(QStringLiteral("FilterDetails"), [] { return std::make_shared<FilterDetails>(); });
}

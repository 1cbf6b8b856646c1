#include "ReportTemplate.h"

#include <foundation/Preferences.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/TransportManager.h>

#include <QByteArray>

namespace {

QString base64Lines(const QByteArray &bytes)
{
    const QByteArray b64 = bytes.toBase64();
    QByteArray lines;
    lines.reserve(b64.size() + b64.size() / 76);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i)
            lines += '\n';
        lines += b64.mid(i, 76);
    }
    return QString::fromLatin1(lines);
}

// Base64 with or without line breaks; characters outside the alphabet are passed over.
QString fromBase64Lines(const QString &text)
{
    return QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
}

} // namespace

ReportTemplate::ReportTemplate()
    : Properties(std::make_shared<TransportableDictionary>()), Filters(std::make_shared<TransportableArray>())
{
}

ReportTemplate::ReportTemplate(const ReportTemplate &source)
    : TransportableItem(), Header(source.Header), Footer(source.Footer), ReportName(source.ReportName),
      Properties(source.Properties), Filters(source.Filters)
{
}

void ReportTemplate::AddFilter(TransportableItemPtr item)
{
    if (item)
        Filters->Append(std::move(item));
}

std::shared_ptr<FilterDetails> ReportTemplate::GetFilter(int index) const
{
    return std::dynamic_pointer_cast<FilterDetails>(Filters->Item(index));
}

void ReportTemplate::ClearFilters()
{
    Filters = std::make_shared<TransportableArray>();
}

int ReportTemplate::filterCount() const
{
    return Filters->Count();
}

XmlNodePtr ReportTemplate::AsXMLElement() const
{
    using namespace TransportManager;
    XmlNodePtr root = NewXMLElement(QStringLiteral("ReportTemplate"));
    XmlNodePtr filters = NewXMLElement(QStringLiteral("TemplateFilters"));
    AppendChild(filters.get(), Filters->AsXMLElement());
    AppendChild(root.get(), std::move(filters));
    if (Footer)
        AppendChild(root.get(), NewTextElement(QStringLiteral("Footer"), base64Lines(Footer->RTF.toUtf8())));
    if (Header)
        AppendChild(root.get(), NewTextElement(QStringLiteral("Header"), base64Lines(Header->RTF.toUtf8())));
    AppendChild(root.get(), NewTextElement(QStringLiteral("ReportName"), base64Lines(ReportName.toUtf8())));
    if (Properties) {
        XmlNodePtr properties = NewXMLElement(QStringLiteral("Properties"));
        AppendChild(properties.get(), Properties->AsXMLElement());
        AppendChild(root.get(), std::move(properties));
    }
    return root;
}

void ReportTemplate::Constructor(const xmlNode *node)
{
    Header.reset();
    Footer.reset();
    ReportName.clear();
    Properties = std::make_shared<TransportableDictionary>();
    Filters = std::make_shared<TransportableArray>();
    if (!node)
        return;
    for (const xmlNode *child = TransportManager::FirstChildElement(node); child;
         child = TransportManager::NextElement(child)) {
        if (!child->children)
            continue;
        const QString name = TransportManager::NodeName(child);
        auto is = [&name](const char *what) { return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0; };
        if (is("TemplateFilters")) {
            const xmlNode *array = TransportManager::FirstChildElement(child);
            auto filters = std::make_shared<TransportableArray>();
            if (array)
                filters->Constructor(array);
            Filters = std::move(filters);
        } else if (is("Header") || is("Footer")) {
            auto text = std::make_shared<StyledText>();
            text->RTF = fromBase64Lines(TransportManager::NodeText(child));
            (is("Header") ? Header : Footer) = std::move(text);
        } else if (is("ReportName")) {
            ReportName = fromBase64Lines(TransportManager::NodeText(child));
        } else if (is("Properties")) {
            auto properties = std::make_shared<TransportableDictionary>();
            if (const xmlNode *dictionary = TransportManager::FirstChildElement(child))
                properties->Constructor(dictionary);
            Properties = std::move(properties);
        }
    }
}

void ReportTemplate::RegisterDecoder()
{
    TransportManager::registerDecoder(QStringLiteral("ReportTemplate"), [] { return std::make_shared<ReportTemplate>(); });
}

namespace ReportTemplates {

QList<ReportTemplatePtr> Load()
{
    QList<ReportTemplatePtr> out;
    const auto array = std::dynamic_pointer_cast<TransportableArray>(Preferences::ObjectValue(QString::fromLatin1(kKey)));
    if (!array)
        return out;
    for (int i = 0; i < array->Count(); ++i) {
        if (auto item = std::dynamic_pointer_cast<ReportTemplate>(array->Item(i)))
            out << item;
        else
            RuntimeExceptionPlus::DebugLog(QStringLiteral("Report templates: entry %1 is no template; left out").arg(i));
    }
    return out;
}

void Save(const QList<ReportTemplatePtr> &templates)
{
    auto array = std::make_shared<TransportableArray>();
    for (const ReportTemplatePtr &item : templates)
        if (item)
            array->Append(item);
    Preferences::setObjectValue(QString::fromLatin1(kKey), array);
}

} // namespace ReportTemplates

#pragma once

#include "StyledText.h"

#include <db/records/FilterDetails.h>
#include <foundation/TransportableArray.h>
#include <foundation/TransportableDictionary.h>

#include <QList>
#include <QString>

#include <memory>

// A named arrangement of a spy report: the sections (saved filters) in report order, an optional
// header and footer, and further properties that nothing reads but every copy keeps. Its settings form
// is the element "ReportTemplate" (RegisterDecoder makes the settings store decode it).
class ReportTemplate final : public TransportableItem
{
public:
    ReportTemplate();
    // Shallow: the copy shares the source's section array, header, footer and properties until one
    // of them replaces a field (ClearFilters gives the copy an array of its own).
    ReportTemplate(const ReportTemplate &source);
    ReportTemplate &operator=(const ReportTemplate &) = delete;

    int Type() const override { return TransportableType::Object; }
    // "ReportTemplate": TemplateFilters (the array), Footer and Header when set, ReportName, Properties;
    // texts as Base64 in 76-character lines.
    XmlNodePtr AsXMLElement() const override;
    // Reads the children in any order, case ignored, empty ones skipped, the last of a name winning.
    void Constructor(const xmlNode *node) override;

    // Appends the item itself (no copy).
    void AddFilter(TransportableItemPtr item);
    // The section at a zero-based index; null outside the range or for an entry that is no saved filter.
    std::shared_ptr<FilterDetails> GetFilter(int index) const;
    // A new empty array; the former one, which a copy may share, stays as it was.
    void ClearFilters();
    int filterCount() const;

    StyledTextPtr Header;
    StyledTextPtr Footer;
    QString ReportName;
    std::shared_ptr<TransportableDictionary> Properties;

    static void RegisterDecoder();

private:
    std::shared_ptr<TransportableArray> Filters;
};

using ReportTemplatePtr = std::shared_ptr<ReportTemplate>;

// The settings value "ReportTemplates": an array of templates in popup order.
namespace ReportTemplates {

inline constexpr const char *kKey = "ReportTemplates";

// The stored templates (the settings store's own objects), in order. A value that is no array gives
// none; an entry that is no template is left out and named in the debug log.
QList<ReportTemplatePtr> Load();
// Replaces the value with exactly these templates (an empty array when there are none).
void Save(const QList<ReportTemplatePtr> &templates);

} // namespace ReportTemplates

// Report templates: their element, the round trip through the settings reader, the shallow copy.
#include <spy/reports/ReportTemplate.h>

#include <foundation/Preferences.h>
#include <foundation/TransportManager.h>
#include <foundation/TransportableString.h>
#include <platform/Dialogs.h>

#include <gtest/gtest.h>

namespace {

class ReportTemplateXml : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FilterDetails::RegisterDecoder();
        ReportTemplate::RegisterDecoder();
    }

    static std::shared_ptr<ReportTemplate> roundTrip(const ReportTemplate &source)
    {
        const XmlDocPtr doc = TransportManager::ParseXML(TransportManager::SaveUtf8(source));
        return std::dynamic_pointer_cast<ReportTemplate>(TransportManager::DecodeTransportableItem(doc.get()));
    }
    static std::shared_ptr<ReportTemplate> read(const QByteArray &element)
    {
        const XmlDocPtr doc = TransportManager::ParseXML("<TransportableItem>" + element + "</TransportableItem>");
        return std::dynamic_pointer_cast<ReportTemplate>(TransportManager::DecodeTransportableItem(doc.get()));
    }
    static QStringList childNames(const ReportTemplate &item)
    {
        const XmlNodePtr element = item.AsXMLElement();
        QStringList out;
        for (const xmlNode *child = TransportManager::FirstChildElement(element.get()); child;
             child = TransportManager::NextElement(child)) {
            QString name = TransportManager::NodeName(child);
            if (const xmlNode *inner = TransportManager::FirstChildElement(child))
                name += QLatin1Char('/') + TransportManager::NodeName(inner)
                        + (TransportManager::FirstChildElement(inner) ? QStringLiteral("+") : QString());
            out << name;
        }
        return out;
    }
    static std::shared_ptr<FilterDetails> filter(const QString &name)
    {
        return std::make_shared<FilterDetails>(name, true, QStringList{QStringLiteral("url"), QStringLiteral("pageRank")},
                                               QStringLiteral("pageRank  > 4"));
    }
};

} // namespace

TEST_F(ReportTemplateXml, NewTemplateWritesFiltersNameAndPropertiesOnly)
{
    const ReportTemplate item;
    EXPECT_EQ(item.Type(), 0);
    EXPECT_EQ(childNames(item), (QStringList{QStringLiteral("TemplateFilters/array"), QStringLiteral("ReportName"),
                                             QStringLiteral("Properties/dictionary")}));
    EXPECT_EQ(item.filterCount(), 0);
    EXPECT_EQ(item.GetFilter(0), nullptr);
    EXPECT_EQ(item.GetFilter(-1), nullptr);
}

TEST_F(ReportTemplateXml, RoundTripKeepsSectionsHeaderFooterNameAndProperties)
{
    ReportTemplate item;
    const auto strong = filter(QStringLiteral("Strong"));
    item.AddFilter(strong);
    item.AddFilter(filter(QStringLiteral("Weak")));
    item.AddFilter(strong); // a repeat is kept as a section of its own
    item.Header = std::make_shared<StyledText>(StyledText{QStringLiteral("{\\rtf1\\ansi Header \\b bold\\b0}")});
    item.Footer = std::make_shared<StyledText>(StyledText{QString()});
    item.ReportName = QStringLiteral("Grüße – 日本 links, a name long enough to need more than one line of Base64 text in the element");
    item.Properties->setValue(QStringLiteral("kept"), std::make_shared<TransportableString>(QStringLiteral("as is")));
    EXPECT_EQ(childNames(item), (QStringList{QStringLiteral("TemplateFilters/array+"), QStringLiteral("Footer"),
                                             QStringLiteral("Header"), QStringLiteral("ReportName"),
                                             QStringLiteral("Properties/dictionary+")}));
    // Base64 in lines of 76 characters.
    const XmlNodePtr element = item.AsXMLElement();
    const xmlNode *name = TransportManager::NextElement(TransportManager::NextElement(
        TransportManager::NextElement(TransportManager::FirstChildElement(element.get()))));
    ASSERT_EQ(TransportManager::NodeName(name), QStringLiteral("ReportName"));
    const QStringList lines = TransportManager::NodeText(name).split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines.first().size(), 76);

    const auto back = roundTrip(item);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->filterCount(), 3);
    EXPECT_EQ(back->GetFilter(0)->Name, QStringLiteral("Strong"));
    EXPECT_EQ(back->GetFilter(1)->Name, QStringLiteral("Weak"));
    EXPECT_EQ(back->GetFilter(2)->Name, QStringLiteral("Strong"));
    EXPECT_EQ(back->GetFilter(0)->myColumns, QStringLiteral("url,pageRank"));
    EXPECT_EQ(back->GetFilter(3), nullptr);
    ASSERT_TRUE(back->Header);
    EXPECT_EQ(back->Header->RTF, item.Header->RTF);
    // An empty footer writes an empty element, which reads as no footer.
    EXPECT_EQ(back->Footer, nullptr);
    EXPECT_EQ(back->ReportName, item.ReportName);
    const auto kept = std::dynamic_pointer_cast<TransportableString>(back->Properties->Value(QStringLiteral("kept")));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Value(), QStringLiteral("as is"));
}

TEST_F(ReportTemplateXml, ReadsChildrenInAnyOrderCaseIgnoredLastWinning)
{
    // "Links" and "Other" in Base64; the header's RTF without line breaks; an unknown child and empty ones.
    const auto item = read("<ReportTemplate><reportname>T3RoZXI=</reportname><Unknown>x</Unknown><HEADER>e1xydGYxIEh9</HEADER>"
                           "<Footer></Footer><TemplateFilters/><ReportName>TGlu\na3M=</ReportName></ReportTemplate>");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->ReportName, QStringLiteral("Links"));
    ASSERT_TRUE(item->Header);
    EXPECT_EQ(item->Header->RTF, QStringLiteral("{\\rtf1 H}"));
    EXPECT_EQ(item->Footer, nullptr);
    EXPECT_EQ(item->filterCount(), 0);
    ASSERT_TRUE(item->Properties);
    EXPECT_EQ(item->Properties->Count(), 0);
}

TEST_F(ReportTemplateXml, CopySharesUntilClearFiltersGivesItsOwnArray)
{
    ReportTemplate source;
    source.AddFilter(filter(QStringLiteral("A")));
    source.AddFilter(filter(QStringLiteral("B")));
    source.Header = std::make_shared<StyledText>(StyledText{QStringLiteral("{\\rtf1 h}")});
    ReportTemplate copy(source);
    EXPECT_EQ(copy.Header, source.Header);
    EXPECT_EQ(copy.Properties, source.Properties);
    EXPECT_EQ(copy.GetFilter(1), source.GetFilter(1));
    copy.AddFilter(filter(QStringLiteral("C"))); // shared array: the source sees it too
    EXPECT_EQ(source.filterCount(), 3);
    copy.ClearFilters();
    EXPECT_EQ(copy.filterCount(), 0);
    EXPECT_EQ(source.filterCount(), 3);
    EXPECT_EQ(source.GetFilter(0)->Name, QStringLiteral("A"));
}

TEST_F(ReportTemplateXml, SettingsValueSavesAndLoadsInOrderAndSkipsOtherEntries)
{
    Preferences::Reset();
    auto first = std::make_shared<ReportTemplate>();
    first->ReportName = QStringLiteral("Links");
    auto second = std::make_shared<ReportTemplate>();
    second->ReportName = QStringLiteral("Links"); // names need not be unique
    ReportTemplates::Save({first, second});
    EXPECT_EQ(ReportTemplates::Load(), (QList<ReportTemplatePtr>{first, second}));
    auto mixed = std::make_shared<TransportableArray>();
    mixed->Append(std::make_shared<TransportableString>(QStringLiteral("stray")));
    mixed->Append(first);
    Preferences::setObjectValue(QString::fromLatin1(ReportTemplates::kKey), mixed);
    EXPECT_EQ(ReportTemplates::Load(), QList<ReportTemplatePtr>{first});
    Preferences::setObjectValue(QString::fromLatin1(ReportTemplates::kKey), std::make_shared<TransportableString>(QStringLiteral("x")));
    EXPECT_TRUE(ReportTemplates::Load().isEmpty());
    ReportTemplates::Save({});
    const auto empty = std::dynamic_pointer_cast<TransportableArray>(Preferences::ObjectValue(QString::fromLatin1(ReportTemplates::kKey)));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Count(), 0);
    Preferences::Reset();
}

/*
 * Checks the column catalogue of mSPY and the way FilterDetails records are saved and read back as
 * XML. The catalogue tests look at heading lookups, column kinds, default widths and the change
 * arrows, which SpyProject builds before each test. The record tests pass documents through
 * TransportManager, either saved from a record or put together by hand from child elements.
 * SpyProject answers each dialog and keeps it in m_asked, so the tests can tell a silent load from
 * one that reported damage.
 */
#include "../SpyProject.h"

#include <db/records/FilterDetails.h>
#include <foundation/TransportManager.h>

#include <QImage>

namespace {

// Needs no setup of its own: SpyProject's SetUp has already built the heading maps and the arrow
// pictures.
class CatalogueTest : public SpyProject
{
};

TEST_F(CatalogueTest, LookupsIgnoreLetterCaseAndKindsFollowTheirSets)
{
    struct Case
    {
        const char *heading;
        const char *name;
    };
    // Each pair is a displayed heading and its database name. "pageSize" is a column with an empty
    // heading, and the empty name stands for a failed lookup, which gives an empty string.
    const Case lookups[] = {{"Links Back", "linksToOriginalSite"}, {"Google+ Count", "googlePlus1"},
                            {"url", "url"}, {"Status", "status"}, {"", "pageSize"}, {"", ""}};
    for (const Case &c : lookups) {
        SCOPED_TRACE(c.name);
        const QString heading = QString::fromUtf8(c.heading);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(mSPY::GetColumnHeaderForDBHeader(name).compare(heading, Qt::CaseInsensitive), 0);
        // An empty heading is shared by "pageSize" and the empty name, so it cannot be traced back
        // to one column and the reverse lookup is skipped.
        if (!heading.isEmpty()) {
            EXPECT_EQ(mSPY::GetDBHeaderForColumnHeader(heading).compare(name, Qt::CaseInsensitive), 0);
        }
    }
    // The loop above compares without regard to case, so these two lines pin the exact spelling
    // that comes back.
    EXPECT_EQ(mSPY::GetDBHeaderForColumnHeader(QStringLiteral("url")), QStringLiteral("url"));
    EXPECT_EQ(mSPY::GetColumnHeaderForDBHeader(QStringLiteral("status")), QStringLiteral("Status"));

    struct Kind
    {
        const char *name;
        bool boolean, integer, date, history;
        const char *tag;
    };
    // "PageRank" fits no kind while "pageRank" is an integer, so letter case matters for that set.
    // "a,dmoz" must not count as boolean merely because a column name appears inside it. The tag
    // falls back to "string" for whatever fits no set, the empty name included.
    const Kind kinds[] = {
        {"DMOZ", true, false, false, false, "boolean"},     {"wikipedia", true, false, false, false, "boolean"},
        {"PageRank", false, false, false, false, "string"}, {"pageRank", false, true, false, true, "integer"},
        {"outboundLinks", false, true, false, false, "integer"}, {"domainAge", false, false, true, false, "date"},
        {"title", false, false, false, false, "string"},    {"", false, false, false, false, "string"},
        {"a,dmoz", false, false, false, false, "string"},
    };
    for (const Kind &k : kinds) {
        const QString name = QString::fromUtf8(k.name);
        SCOPED_TRACE(k.name);
        EXPECT_EQ(mSPY::isBooleanColumn(name), k.boolean);
        EXPECT_EQ(mSPY::isIntegerColumn(name), k.integer);
        EXPECT_EQ(mSPY::isDateColumn(name), k.date);
        EXPECT_EQ(mSPY::isHistoryColumn(name), k.history);
        EXPECT_EQ(mSPY::KindTag(name), QString::fromUtf8(k.tag));
    }
    // History columns must be a subset of the integer columns. The whole catalogue is walked, so a
    // column added to one set alone fails here.
    for (const QString &name : mSPY::DBColumns()) {
        if (mSPY::isHistoryColumn(name)) {
            EXPECT_TRUE(mSPY::isIntegerColumn(name)) << name.toStdString();
        }
    }

    QStringList widths;
    for (const int w : mSPY::ColumnWidths())
        widths << QString::number(w);
    // There are 28 widths, one for each entry of DBColumns, so a new column needs a width as well.
    EXPECT_EQ(widths.join(QLatin1Char(',')),
              QStringLiteral("250,125,125,100,100,100,250,125,125,125,125,125,125,75,150,150,150,75,75,150,125,150,200,"
                             "250,100,125,150,125"));
    EXPECT_TRUE(mSPY::DefaultColumns().startsWith(QStringLiteral("url,pageRank,domainPageRank,")));
    EXPECT_TRUE(mSPY::DefaultColumns().endsWith(QStringLiteral(",seName,emailAddress,Status")));
    EXPECT_EQ(mSPY::DBColumns().size(), 28);
}

TEST_F(CatalogueTest, ArrowsAreTheirColourInsideTheTriangleAndTransparentOutside)
{
    struct Case
    {
        const QImage *picture;
        QRgb inside;
        // One point that must be coloured and two corners that must be clear. The down arrow is
        // wide at the top, so its clear corners are in the bottom row (y = 4), and the up arrow
        // has them at y = 0.
        QPoint in, out1, out2;
    };
    const Case cases[] = {
        {&mSPY::picDownArrow(), qRgb(0xEE, 0x11, 0x11), {5, 1}, {0, 4}, {9, 4}},
        {&mSPY::picUpArrow(), qRgb(0x11, 0xEE, 0x11), {5, 3}, {0, 0}, {9, 0}},
    };
    for (const Case &c : cases) {
        // Converted to one known format, so that the alpha reads the same whatever format the
        // picture is kept in.
        const QImage image = c.picture->convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), QSize(10, 5));
        // qRgb gives a fully opaque value, so equality also proves that the pixel is not half
        // transparent.
        EXPECT_EQ(image.pixel(c.in), c.inside);
        EXPECT_EQ(qAlpha(image.pixel(c.out1)), 0);
        EXPECT_EQ(qAlpha(image.pixel(c.out2)), 0);
        // Every pixel is all or nothing: the arrow's colour, or transparent.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                EXPECT_TRUE(qAlpha(p) == 0 || p == c.inside) << x << "," << y;
            }
    }
    // The bar has no transparent part: all 30 pixels must be opaque black.
    const QImage bar = mSPY::picNoChangeArrow().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(bar.size(), QSize(10, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(bar.pixel(x, y), qRgb(0, 0, 0));
}

class FilterDetailsXmlTest : public SpyProject
{
protected:
    // Runs once before the first test of the suite. Decoding goes through the registry, so the
    // record type has to be registered by then.
    static void SetUpTestSuite() { FilterDetails::RegisterDecoder(); }

    // Written as the settings file holds it, parsed again and decoded through the registry.
    static std::shared_ptr<FilterDetails> roundTrip(const FilterDetails &record)
    {
        return decode(TransportManager::SaveUtf8(record));
    }
    static std::shared_ptr<FilterDetails> decode(const QByteArray &document)
    {
        // The document is kept in a variable because the decoder works on a plain pointer into it.
        // The cast gives null for any other kind of item, which is why callers assert the result
        // before using it.
        XmlDocPtr doc = TransportManager::ParseXML(document);
        return std::dynamic_pointer_cast<FilterDetails>(TransportManager::DecodeTransportableItem(doc.get()));
    }
    static QByteArray element(const QString &children)
    {
        // The children go in as they are, without escaping or checking, so a test can supply
        // damaged or reordered ones.
        return QByteArray("<TransportableItem><FilterDetails>") + children.toUtf8()
               + QByteArray("</FilterDetails></TransportableItem>");
    }
    // Encodes text as the name, where, type and columns elements hold it: UTF-8 first, then
    // Base64. ID is written as a plain number.
    static QString b64(const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); }
};

TEST_F(FilterDetailsXmlTest, RecordsComeBackFieldForField)
{
    FilterDetails empty;
    FilterDetails fromEditor(QStringLiteral("Smart"), true, {QStringLiteral("url"), QStringLiteral("title")},
                             QStringLiteral("title  LIKE '%a%'"));
    fromEditor.ID = 42;
    FilterDetails foreign(QStringLiteral("Ünïcödé グループ"), false, {}, {});
    foreign.ID = -7;
    FilterDetails longCondition(QStringLiteral("Long"), false, {QStringLiteral("url")},
                                QStringLiteral("title  LIKE '%") + QString(200, QLatin1Char('x')) + QStringLiteral("%'"));
    // The four records cover default values, a full set of fields, a non-ASCII name with a
    // negative ID, and a condition long enough to be wrapped.
    for (const FilterDetails *record : {&empty, &fromEditor, &foreign, &longCondition}) {
        SCOPED_TRACE(record->Name.toStdString());
        const auto back = roundTrip(*record);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Name, record->Name);
        EXPECT_EQ(back->SQL, record->SQL);
        EXPECT_EQ(back->ID, record->ID);
        EXPECT_EQ(back->myColumns, record->myColumns);
        EXPECT_EQ(back->mType, record->mType);
        EXPECT_EQ(back->Type(), 0);
        EXPECT_FALSE(back->Damaged);
    }
    // A clean round trip must not raise a damage report.
    EXPECT_TRUE(m_asked.empty());

    // Five children in their order; only ID and type have content for an empty record.
    const QByteArray written = TransportManager::SaveUtf8(empty);
    // "MA==" is the Base64 form of "0", the type of a new record, while the ID stands there as a
    // bare 0.
    EXPECT_TRUE(written.contains("<FilterDetails><columns></columns><ID>0</ID><where></where><type>MA==</type><name></name></FilterDetails>"))
        << written.toStdString();
    // A long condition's Base64 is broken into 76-character lines.
    EXPECT_TRUE(TransportManager::SaveUtf8(longCondition).contains('\n'));

    // The copy must hold its own name, so changing it leaves the source alone.
    FilterDetails copy(fromEditor);
    copy.Name = QStringLiteral("Changed");
    EXPECT_EQ(fromEditor.Name, QStringLiteral("Smart"));
}

TEST_F(FilterDetailsXmlTest, LineBreaksOrderRepeatsAndForeignChildrenReadAsTheCanonicalForm)
{
    // The condition has 14 + 200 + 2 = 216 characters. They encode to 288 Base64 characters, which
    // the loop below cuts into three lines of 76 and one of 60.
    const QString condition = QStringLiteral("title  LIKE '%") + QString(200, QLatin1Char('y')) + QStringLiteral("%'");
    const QString encoded = b64(condition);
    // A file may have been written with any of the three line endings, and none of them may count
    // as damage inside the Base64 text.
    for (const char *separator : {"\r", "\n", "\r\n"}) {
        QString lines;
        for (qsizetype i = 0; i < encoded.size(); i += 76)
            lines += (i ? QString::fromLatin1(separator) : QString()) + encoded.mid(i, 76);
        const auto record = decode(element(QStringLiteral("<where>") + lines + QStringLiteral("</where>")));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->SQL, condition);
    }
    // Mixes several departures from the saved form: the order differs, an unknown element stands
    // in between, white space separates two children, and name occurs twice. The later name wins
    // and the unknown element is ignored.
    const auto record = decode(element(QStringLiteral("<name>%1</name><extra>zzz</extra><ID>-12</ID>"
                                                      "<name>%2</name><type>%3</type>\n  <columns>%4</columns>")
                                           .arg(b64(QStringLiteral("first")), b64(QStringLiteral("second")),
                                                b64(QStringLiteral("1")), b64(QStringLiteral("url,title")))));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Name, QStringLiteral("second"));
    EXPECT_EQ(record->ID, -12);
    EXPECT_EQ(record->mType, 1);
    EXPECT_EQ(record->myColumns, QStringLiteral("url,title"));
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(FilterDetailsXmlTest, ADamagedFieldIsNamedAndItsConditionNeverKept)
{
    // A row holds the children to decode, the field that the report must mention, and whether the
    // condition survives.
    struct Case
    {
        QString children;
        const char *field;
        bool conditionKept;
    };
    // The name stays readable in every row, so the report can say which record is affected.
    const QString name = QStringLiteral("<name>") + b64(QStringLiteral("Broken one")) + QStringLiteral("</name>");
    const QString where = QStringLiteral("<where>") + b64(QStringLiteral("pageRank  > 3")) + QStringLiteral("</where>");
    // The first row has characters outside the Base64 alphabet. The second is valid Base64, but
    // its bytes FF FE are not valid UTF-8. In the third the condition itself is sound and is
    // dropped all the same, because the ID is not a number. Damage to the columns alone leaves the
    // condition in place.
    const Case cases[] = {
        {name + QStringLiteral("<where>not*base64!</where>"), "where", false},
        {name + QStringLiteral("<where>") + QString::fromLatin1(QByteArray("\xff\xfe'", 3).toBase64())
             + QStringLiteral("</where>"),
         "where", false},
        {name + where + QStringLiteral("<ID>twelve</ID>"), "ID", false},
        {name + where + QStringLiteral("<columns>@@@</columns>"), "columns", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.children.toStdString());
        // The list collects dialogs for the whole test, so it is emptied to let the count below
        // speak for this row only.
        m_asked.clear();
        const auto record = decode(element(c.children));
        ASSERT_TRUE(record);
        EXPECT_TRUE(record->Damaged);
        EXPECT_EQ(record->Name, QStringLiteral("Broken one"));
        EXPECT_EQ(record->SQL.isEmpty(), !c.conditionKept);
        // Exactly one dialog per damaged record. The assertion is fatal because the next lines
        // index the first entry.
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_TRUE(m_asked[0].message.contains(QStringLiteral("Broken one")));
        EXPECT_TRUE(m_asked[0].explanation.contains(QString::fromLatin1(c.field)));
    }
}

} // namespace

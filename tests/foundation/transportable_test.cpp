// The settings values: their exact XML form, reading back (lenient and failing cases), the container
// rules and the decoder registry for saved objects of other subsystems.
#include <foundation/TransportManager.h>
#include <foundation/TransportableArray.h>
#include <foundation/TransportableBinary.h>
#include <foundation/TransportableBoolean.h>
#include <foundation/TransportableColor.h>
#include <foundation/TransportableDictionary.h>
#include <foundation/TransportableDouble.h>
#include <foundation/TransportableFolderItem.h>
#include <foundation/TransportableInt64.h>
#include <foundation/TransportableInteger.h>
#include <foundation/TransportableString.h>

#include <platform/RuntimeException.h>

#include <gtest/gtest.h>

#include <QColor>

#include <functional>
#include <limits>
#include <ostream>

// Readable failure output for texts (file-local, so no other test file's printer clashes).
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QString dump(const xmlNode *node)
{
    const std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
    xmlNodeDump(buffer.get(), node->doc, const_cast<xmlNode *>(node), 0, 0);
    return QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buffer.get())));
}

QString elementText(const TransportableItem &item)
{
    XmlNodePtr element = item.AsXMLElement();
    return element ? dump(element.get()) : QStringLiteral("<none>");
}

// Decodes a document of the given text (a bare value element or the wrapped form).
TransportableItemPtr decode(const QString &xml)
{
    const XmlDocPtr doc = TransportManager::ParseXML(xml.toUtf8());
    return TransportManager::DecodeTransportableItem(doc.get());
}

template <typename T>
std::shared_ptr<T> decodeAs(const QString &xml)
{
    TransportableItemPtr value = decode(xml);
    auto typed = std::dynamic_pointer_cast<T>(value);
    EXPECT_TRUE(typed) << xml.toStdString();
    return typed;
}

std::shared_ptr<TransportableString> str(const QString &text)
{
    return std::make_shared<TransportableString>(text);
}

} // namespace

TEST(TransportableXmlForm, EachValueWritesItsExactElement)
{
    auto array = std::make_shared<TransportableArray>();
    array->Append(str(QStringLiteral("x")));
    array->Append(std::make_shared<TransportableInteger>(1));
    TransportableDictionary dictionary;
    dictionary.setValue(QStringLiteral("Key"), std::make_shared<TransportableBoolean>(true));
    dictionary.setValue(QStringLiteral("list"), array);

    struct Row
    {
        const char *name;
        std::function<TransportableItemPtr()> make;
        QString expected;
        int type;
    };
    const QByteArray hundred(100, '\xAB');
    const QString hundredBase64 = QString::fromLatin1(hundred.toBase64());
    const Row rows[] = {
        {"string", [] { return str(QStringLiteral("a<b&c \"q\"")); }, "<string>a&lt;b&amp;c \"q\"</string>", 10},
        {"empty string", [] { return str({}); }, "<string></string>", 10},
        {"integer", [] { return std::make_shared<TransportableInteger>(-42); }, "<integer>-42</integer>", 2},
        {"integer max", [] { return std::make_shared<TransportableInteger>(std::numeric_limits<qint32>::max()); },
         "<integer>2147483647</integer>", 2},
        {"int64", [] { return std::make_shared<TransportableInt64>(9007199254740993LL); }, "<int64>9007199254740993</int64>",
         TransportableType::Int64},
        {"double fraction", [] { return std::make_shared<TransportableDouble>(0.1); }, "<double>0.1</double>", 3},
        {"double date seconds", [] { return std::make_shared<TransportableDouble>(3913056000.0); },
         "<double>3913056000</double>", 3},
        {"double negative", [] { return std::make_shared<TransportableDouble>(-2.5); }, "<double>-2.5</double>", 3},
        {"boolean true", [] { return std::make_shared<TransportableBoolean>(true); }, "<boolean>1</boolean>", 4},
        {"boolean false", [] { return std::make_shared<TransportableBoolean>(false); }, "<boolean>0</boolean>", 4},
        {"color", [] { return std::make_shared<TransportableColor>(QColor(255, 128, 0)); }, "<color>255,128,0</color>", 7},
        {"binary 100 bytes: lines of 76", [&] { return std::make_shared<TransportableBinary>(hundred); },
         "<binary>" + hundredBase64.left(76) + "\n" + hundredBase64.mid(76) + "</binary>", 9},
        {"file", [] { return std::make_shared<TransportableFolderItem>(platform::FolderItem(QStringLiteral("/tmp/a b"))); },
         "<file>" + QString::fromLatin1(QByteArray("/tmp/a b").toBase64()) + "</file>", 8},
        {"file without location", [] { return std::make_shared<TransportableFolderItem>(); }, "<none>", 8},
        {"array", [&] { return array; }, "<array><string>x</string><integer>1</integer></array>", 5},
        {"empty array", [] { return std::make_shared<TransportableArray>(); }, "<array/>", 5},
        {"dictionary", [&] { return std::make_shared<TransportableDictionary>(dictionary); },
         "<dictionary><item><key>Key</key><boolean>1</boolean></item>"
         "<item><key>list</key><array><string>x</string><integer>1</integer></array></item></dictionary>",
         6},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const TransportableItemPtr value = row.make();
        EXPECT_EQ(elementText(*value), row.expected);
        EXPECT_EQ(value->Type(), row.type);
    }
    EXPECT_EQ(hundredBase64.size(), 136);
}

TEST(TransportableXmlForm, SaveWritesTheWrappedDocumentWithNothingBetweenElements)
{
    TransportableDictionary settings;
    settings.setValue(QStringLiteral("Google_Cookie"), str(QStringLiteral("abc")));
    EXPECT_EQ(TransportManager::Save(settings),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<TransportableItem><dictionary><item><key>Google_Cookie</key><string>abc</string></item>"
                             "</dictionary></TransportableItem>\n"));
}

TEST(TransportableXmlForm, TextsKeepLineEndsTabsAndEmojiAndDropWhatXmlCannotCarry)
{
    // A control character written raw would make the whole settings file unreadable at the next start.
    const QString stored = QStringLiteral("a\rb\nc\td\u0001e\u0008f \U0001F600 \uFFFE");
    TransportableDictionary settings;
    settings.setValue(QStringLiteral("text"), str(stored));
    const QByteArray document = TransportManager::SaveUtf8(settings);

    auto back = decodeAs<TransportableDictionary>(QString::fromUtf8(document));
    ASSERT_TRUE(back);
    auto text = std::dynamic_pointer_cast<TransportableString>(back->Value(QStringLiteral("text")));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Value(), QStringLiteral("a\rb\nc\tdef \U0001F600 "));
}

TEST(TransportableReading, SimpleValuesFromText)
{
    struct Row
    {
        QString xml;
        QString expected; // the value written back
    };
    const Row rows[] = {
        {"<boolean>1</boolean>", "<boolean>1</boolean>"},
        {"<boolean>T</boolean>", "<boolean>1</boolean>"},
        {"<boolean>TRUE</boolean>", "<boolean>1</boolean>"},
        {"<boolean>true</boolean>", "<boolean>1</boolean>"},
        {"<boolean>0</boolean>", "<boolean>0</boolean>"},
        {"<boolean>yes</boolean>", "<boolean>0</boolean>"},
        {"<boolean/>", "<boolean>0</boolean>"},
        {"<integer> 12 </integer>", "<integer>12</integer>"},
        {"<integer>12.9</integer>", "<integer>12</integer>"},
        {"<integer>-7px</integer>", "<integer>-7</integer>"},
        {"<integer>abc</integer>", "<integer>0</integer>"},
        {"<integer>99999999999</integer>", "<integer>2147483647</integer>"},
        {"<integer/>", "<integer>0</integer>"},
        {"<int64>-9223372036854775808</int64>", "<int64>-9223372036854775808</int64>"},
        {"<int64>123456789012345678x</int64>", "<int64>123456789012345678</int64>"},
        {"<double>1e300</double>", "<double>1e+300</double>"},
        {"<double>0.30000000000000004</double>", "<double>0.30000000000000004</double>"},
        {"<double>.5</double>", "<double>0.5</double>"},
        {"<double>nonsense</double>", "<double>0</double>"},
        {"<color>255,128,0</color>", "<color>255,128,0</color>"},
        {"<color>1,2,3,4</color>", "<color>1,2,3</color>"},
        {"<color>300,-5, 7</color>", "<color>255,0,7</color>"},
        {"<color/>", "<color>0,0,0</color>"},
        {"<string>a &amp; b</string>", "<string>a &amp; b</string>"},
        {"<string><![CDATA[<raw>]]></string>", "<string>&lt;raw&gt;</string>"},
        {"<binary>q6ur\r\nqw==</binary>", "<binary>q6urqw==</binary>"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.xml.toStdString());
        const TransportableItemPtr value = decode(row.xml);
        ASSERT_TRUE(value);
        EXPECT_EQ(elementText(*value), row.expected);
    }
}

TEST(TransportableReading, BrokenStructuresRaiseTheFrameworkExceptions)
{
    EXPECT_THROW(decode(QStringLiteral("<color>12,34</color>")), platform::OutOfBoundsException);
    EXPECT_THROW(decode(QStringLiteral("<dictionary><item><string>x</string></item></dictionary>")),
                 platform::NilObjectException);
    EXPECT_THROW(decode(QStringLiteral("<TransportableItem/>")), platform::NilObjectException);
    EXPECT_THROW(decode(QStringLiteral("<TransportableItem><!-- none --></TransportableItem>")),
                 platform::NilObjectException);
    EXPECT_THROW(TransportableDictionary().Constructor(nullptr), platform::NilObjectException);
    EXPECT_THROW(TransportManager::ParseXML("<dictionary><item>"), platform::XmlException);
    EXPECT_THROW(TransportManager::ParseXML("not xml at all"), platform::XmlException);
    EXPECT_THROW(TransportManager::ParseXML(""), platform::XmlException);
    EXPECT_THROW(TransportManager::ParseXML("<!DOCTYPE s [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                                            "<string>&b;&b;</string>"),
                 platform::XmlException);

    TransportableArray fromNothing;
    fromNothing.Constructor(nullptr);
    EXPECT_EQ(fromNothing.Count(), 0);
}

TEST(TransportableReading, UnknownElementsDecodeToNothing)
{
    EXPECT_EQ(decode(QStringLiteral("<ReportTemplateX/>")), nullptr);
    EXPECT_EQ(TransportManager::DecodeTransportableItem(static_cast<const xmlNode *>(nullptr)), nullptr);

    auto dict = decodeAs<TransportableDictionary>(
        QStringLiteral("<dictionary><item><key>a</key><mystery/></item><item><key>b</key></item></dictionary>"));
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->Count(), 2);
    EXPECT_TRUE(dict->HasKey(QStringLiteral("a")));
    EXPECT_EQ(dict->Value(QStringLiteral("a")), nullptr);
    EXPECT_EQ(dict->Value(QStringLiteral("b")), nullptr);

    auto array = decodeAs<TransportableArray>(QStringLiteral("<array><mystery/><string>kept</string></array>"));
    ASSERT_TRUE(array);
    EXPECT_EQ(array->Count(), 1);
    EXPECT_TRUE(array->HasString(QStringLiteral("kept")));
}

TEST(TransportableDictionaryRules, KeysIgnoreCaseEmptyKeysSkipLaterItemsWin)
{
    auto dict = decodeAs<TransportableDictionary>(QStringLiteral(
        "<TransportableItem><dictionary>"
        "<item><key>Variables</key><integer>1</integer></item>"
        "<item><key></key><integer>2</integer></item>"
        "<item><key>variables</key><integer>3</integer></item>"
        "<item><string>ignored</string><key>Last</key><key>Other</key><integer>4</integer></item>"
        "</dictionary></TransportableItem>"));
    ASSERT_TRUE(dict);
    ASSERT_EQ(dict->Count(), 2);
    EXPECT_EQ(dict->Key(0), QStringLiteral("Variables")); // the first spelling stays
    EXPECT_EQ(elementText(*dict->Value(QStringLiteral("VARIABLES"))), QStringLiteral("<integer>3</integer>"));
    // The last "key" and the last other element of an item count.
    EXPECT_EQ(dict->Key(1), QStringLiteral("Other"));
    EXPECT_EQ(elementText(*dict->Value(QStringLiteral("other"))), QStringLiteral("<integer>4</integer>"));

    TransportableDictionary d;
    d.setValue(QStringLiteral("Variables"), str(QStringLiteral("x")));
    d.setValue(QStringLiteral("variables"), str(QStringLiteral("y")));
    EXPECT_EQ(d.Count(), 1);
    EXPECT_EQ(elementText(*d.Value(QStringLiteral("Variables"))), QStringLiteral("<string>y</string>"));
    const auto fallback = str(QStringLiteral("default"));
    EXPECT_EQ(d.LookUp(QStringLiteral("absent"), fallback), fallback);
    EXPECT_NE(d.LookUp(QStringLiteral("VARIABLES"), fallback), fallback);
}

TEST(TransportableDictionaryRules, EntriesWithNothingToWriteAreLeftOut)
{
    TransportableDictionary d;
    d.setValue(QStringLiteral("empty"), nullptr);
    d.setValue(QStringLiteral("no location"), std::make_shared<TransportableFolderItem>());
    d.setValue(QStringLiteral("kept"), std::make_shared<TransportableInteger>(5));
    EXPECT_EQ(d.Count(), 3);
    EXPECT_TRUE(d.HasKey(QStringLiteral("EMPTY")));
    EXPECT_EQ(elementText(d), QStringLiteral("<dictionary><item><key>kept</key><integer>5</integer></item></dictionary>"));

    TransportableArray a;
    a.Append(std::make_shared<TransportableFolderItem>());
    a.Append(std::make_shared<TransportableInteger>(1));
    EXPECT_EQ(elementText(a), QStringLiteral("<array><integer>1</integer></array>"));

    EXPECT_EQ(elementText(TransportableDictionary()), QStringLiteral("<dictionary/>"));
    auto emptyBack = decodeAs<TransportableDictionary>(TransportManager::Save(TransportableDictionary()));
    ASSERT_TRUE(emptyBack);
    EXPECT_EQ(emptyBack->Count(), 0);
}

TEST(TransportableDictionaryRules, ReformattedFileReadsLikeTheCompactForm)
{
    const QString compact = QStringLiteral(
        "<TransportableItem><dictionary><item><key>a</key><array><string>x</string><integer>2</integer></array>"
        "</item></dictionary></TransportableItem>");
    const QString indented = QStringLiteral("<?xml version=\"1.0\"?>\n<!-- edited -->\n<TransportableItem>\n  <dictionary>\n"
                                            "    <item>\n      <key>a</key>\n      <array>\n        <string>x</string>\n"
                                            "        <integer>2</integer>\n      </array>\n    </item>\n  </dictionary>\n"
                                            "</TransportableItem>\n");
    EXPECT_EQ(TransportManager::Save(*decode(indented)), TransportManager::Save(*decode(compact)));
}

TEST(TransportableArrayRules, IndexingAndHasString)
{
    TransportableArray a;
    a.Append(str(QStringLiteral("Alpha")));
    a.Append(std::make_shared<TransportableInteger>(5));
    a.Append(str(QStringLiteral("gamma")));

    EXPECT_EQ(a.Item(-1), nullptr);
    EXPECT_EQ(a.Item(a.Count()), nullptr);
    EXPECT_NE(a.Item(2), nullptr);
    EXPECT_THROW(a.setItem(3, str({})), platform::OutOfBoundsException);
    EXPECT_THROW(a.setItem(-1, str({})), platform::OutOfBoundsException);
    EXPECT_THROW(a.Remove(3), platform::OutOfBoundsException);
    EXPECT_THROW(a.Append(nullptr), platform::NilObjectException);

    EXPECT_TRUE(a.HasString(QStringLiteral("alpha")));
    EXPECT_FALSE(a.HasString(QStringLiteral("5"))); // an integer entry never matches
    a.Remove(0);
    EXPECT_FALSE(a.HasString(QStringLiteral("Alpha")));
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(elementText(*a.Item(0)), QStringLiteral("<integer>5</integer>"));
    a.setItem(0, str(QStringLiteral("five")));
    EXPECT_TRUE(a.HasString(QStringLiteral("FIVE")));
}

TEST(TransportableRoundTrip, NestedValuesOfEveryTypeSurviveSaveAndDecode)
{
    auto inner = std::make_shared<TransportableDictionary>();
    inner->setValue(QStringLiteral("s"), str(QStringLiteral("déjà vu \r line")));
    inner->setValue(QStringLiteral("i"), std::make_shared<TransportableInteger>(-632));
    inner->setValue(QStringLiteral("l"), std::make_shared<TransportableInt64>(-1234567890123456789LL));
    inner->setValue(QStringLiteral("d"), std::make_shared<TransportableDouble>(1.0 / 3.0));
    inner->setValue(QStringLiteral("b"), std::make_shared<TransportableBoolean>(true));
    inner->setValue(QStringLiteral("c"), std::make_shared<TransportableColor>(QColor(1, 2, 3)));
    inner->setValue(QStringLiteral("x"), std::make_shared<TransportableBinary>(QByteArray("\0\1\2\xff", 4)));
    inner->setValue(QStringLiteral("f"), std::make_shared<TransportableFolderItem>(platform::FolderItem(QStringLiteral("/no/such/place"))));
    auto deepArray = std::make_shared<TransportableArray>();
    deepArray->Append(inner);
    auto outer = std::make_shared<TransportableArray>();
    outer->Append(deepArray);
    outer->Append(str(QStringLiteral("tail")));
    TransportableDictionary root;
    root.setValue(QStringLiteral("nested"), outer);

    const QString saved = TransportManager::Save(root);
    auto back = decodeAs<TransportableDictionary>(saved);
    ASSERT_TRUE(back);
    EXPECT_EQ(TransportManager::Save(*back), saved);

    auto backOuter = std::dynamic_pointer_cast<TransportableArray>(back->Value(QStringLiteral("nested")));
    ASSERT_TRUE(backOuter);
    auto backDeep = std::dynamic_pointer_cast<TransportableArray>(backOuter->Item(0));
    ASSERT_TRUE(backDeep);
    auto backInner = std::dynamic_pointer_cast<TransportableDictionary>(backDeep->Item(0));
    ASSERT_TRUE(backInner);
    EXPECT_EQ(std::dynamic_pointer_cast<TransportableString>(backInner->Value(QStringLiteral("S")))->Value(),
              QStringLiteral("déjà vu \r line"));
    EXPECT_EQ(std::dynamic_pointer_cast<TransportableInt64>(backInner->Value(QStringLiteral("l")))->Value(),
              -1234567890123456789LL);
    EXPECT_EQ(std::dynamic_pointer_cast<TransportableDouble>(backInner->Value(QStringLiteral("d")))->Value(), 1.0 / 3.0);
    EXPECT_EQ(std::dynamic_pointer_cast<TransportableColor>(backInner->Value(QStringLiteral("c")))->rgb(), 0x010203u);
    EXPECT_EQ(std::dynamic_pointer_cast<TransportableBinary>(backInner->Value(QStringLiteral("x")))->Value(),
              QByteArray("\0\1\2\xff", 4));
    EXPECT_EQ(std::dynamic_pointer_cast<TransportableFolderItem>(backInner->Value(QStringLiteral("f")))->Value().NativePath(),
              QStringLiteral("/no/such/place"));
}

namespace {

// Stands for a saved object of a subsystem above the foundation (FTP accounts, a site profile).
class ForeignObject final : public TransportableItem
{
public:
    explicit ForeignObject(bool writes) : m_writes(writes) {}
    int Type() const override { return TransportableType::Object; }
    XmlNodePtr AsXMLElement() const override
    {
        if (!m_writes)
            return nullptr; // the site profile writes no element
        XmlNodePtr element = TransportManager::NewXMLElement(QStringLiteral("Accounts"));
        for (const QString &child : children)
            TransportManager::AppendChild(element.get(), TransportManager::NewTextElement(QStringLiteral("AccountItem"), child));
        return element;
    }
    void Constructor(const xmlNode *node) override
    {
        elementName = TransportManager::NodeName(node);
        for (const xmlNode *child = TransportManager::FirstChildElement(node); child;
             child = TransportManager::NextElement(child))
            children.append(TransportManager::NodeText(child));
    }

    QString elementName;
    QStringList children;

private:
    bool m_writes;
};

} // namespace

TEST(TransportableRegistry, RegisteredDecoderIsCalledByElementName)
{
    int made = 0;
    ASSERT_TRUE(TransportManager::registerDecoder(QStringLiteral("Accounts"), [&] {
        ++made;
        return std::make_shared<ForeignObject>(true);
    }));
    EXPECT_FALSE(TransportManager::registerDecoder(QStringLiteral("String"), [] { return std::make_shared<ForeignObject>(true); }));

    auto dict = decodeAs<TransportableDictionary>(QStringLiteral(
        "<TransportableItem><dictionary><item><key>FTP_Accounts</key>"
        "<Accounts><AccountItem>one</AccountItem><AccountItem>two</AccountItem></Accounts>"
        "</item><item><key>plain</key><string>s</string></item></dictionary></TransportableItem>"));
    TransportManager::unregisterDecoder(QStringLiteral("accounts"));
    ASSERT_TRUE(dict);
    EXPECT_EQ(made, 1);
    auto accounts = std::dynamic_pointer_cast<ForeignObject>(dict->Value(QStringLiteral("FTP_Accounts")));
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->elementName, QStringLiteral("Accounts"));
    EXPECT_EQ(accounts->children, QStringList({QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_NE(TransportManager::Save(*dict).indexOf(QStringLiteral("<Accounts><AccountItem>one</AccountItem>")), -1);

    // Once unregistered, the element is unknown again.
    EXPECT_EQ(decode(QStringLiteral("<Accounts/>")), nullptr);
}

TEST(TransportableRegistry, ObjectThatWritesNoElementIsSkippedNotACrash)
{
    TransportableDictionary profiles;
    profiles.setValue(QStringLiteral("My site"), std::make_shared<ForeignObject>(false));
    TransportableDictionary settings;
    settings.setValue(QStringLiteral("Site_Profiles"), std::make_shared<TransportableDictionary>(profiles));
    settings.setValue(QStringLiteral("stub"), std::make_shared<ForeignObject>(false));
    EXPECT_EQ(TransportManager::Save(settings),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TransportableItem><dictionary><item>"
                             "<key>Site_Profiles</key><dictionary/></item></dictionary></TransportableItem>\n"));
    EXPECT_EQ(TransportManager::Save(ForeignObject(false)),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TransportableItem/>\n"));
}

namespace {

// The document as libxml2 writes the tree of AsXMLElement: the form every saved settings file has.
QByteArray libxmlDocument(const TransportableItem &item)
{
    const XmlDocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")));
    xmlNode *root = xmlNewDocNode(doc.get(), nullptr, reinterpret_cast<const xmlChar *>("TransportableItem"), nullptr);
    xmlDocSetRootElement(doc.get(), root);
    if (XmlNodePtr element = item.AsXMLElement())
        xmlAddChild(root, xmlDocCopyNode(element.get(), doc.get(), 1));
    xmlChar *buffer = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &buffer, &size, "UTF-8");
    const QByteArray text(reinterpret_cast<const char *>(buffer), size);
    xmlFree(buffer);
    return text;
}

} // namespace

// Saving writes the document directly; it must be the very bytes libxml2 makes of the element tree.
TEST(TransportableXmlForm, SavedDocumentIsTheBytesOfTheElementTree)
{
    auto foreign = std::make_shared<ForeignObject>(true);
    foreign->children = {QStringLiteral("a<b>&c\r"), QString()};
    auto nested = std::make_shared<TransportableArray>();
    nested->Append(std::make_shared<TransportableArray>());
    nested->Append(std::make_shared<TransportableDictionary>());
    nested->Append(std::make_shared<TransportableFolderItem>());
    nested->Append(str(QStringLiteral("x")));
    auto inner = std::make_shared<TransportableDictionary>();
    inner->setValue(QStringLiteral("none"), nullptr);
    inner->setValue(QStringLiteral("no file"), std::make_shared<TransportableFolderItem>());
    inner->setValue(QStringLiteral("file"), std::make_shared<TransportableFolderItem>(platform::FolderItem(QStringLiteral("/tmp/x y"))));
    inner->setValue(QStringLiteral("stub"), std::make_shared<ForeignObject>(false));

    TransportableDictionary settings;
    settings.setValue(QStringLiteral("text"), str(QStringLiteral("<markup> & \"quotes\" 'single' \r\n\t\u00e9\u4e2d \U0001F600\u0001\uFFFE")));
    settings.setValue(QStringLiteral("empty"), str(QString()));
    const QChar lone[] = {QChar(u'a'), QChar(char16_t(0xD800)), QChar(u'b'), QChar(char16_t(0xDC00))};
    settings.setValue(QStringLiteral("lone surrogates"), str(QString(lone, 4)));
    settings.setValue(QStringLiteral("lone surrogates and a control"), str(QString(lone, 4) + QChar(u'\u0001')));
    settings.setValue(QStringLiteral("\u00e9\u0800\uFFFD\U00010000\U0010FFFF"), str(QStringLiteral("\u07FF\uD7FF\uE000")));
    settings.setValue(QString(), str(QStringLiteral("empty key")));
    settings.setValue(QStringLiteral("k<&>\r"), std::make_shared<TransportableInteger>(-7));
    settings.setValue(QStringLiteral("big"), std::make_shared<TransportableInt64>(std::numeric_limits<qint64>::min()));
    settings.setValue(QStringLiteral("real"), std::make_shared<TransportableDouble>(3913056000.125));
    settings.setValue(QStringLiteral("flag"), std::make_shared<TransportableBoolean>(true));
    settings.setValue(QStringLiteral("bytes"), std::make_shared<TransportableBinary>(QByteArray(200, '\xff')));
    settings.setValue(QStringLiteral("colour"), std::make_shared<TransportableColor>(QColor(1, 2, 3)));
    settings.setValue(QStringLiteral("nested"), nested);
    settings.setValue(QStringLiteral("inner"), inner);
    settings.setValue(QStringLiteral("accounts"), foreign);

    EXPECT_EQ(TransportManager::SaveUtf8(settings), libxmlDocument(settings));
    const TransportableItem *singles[] = {&settings, nested.get(), inner.get(), foreign.get()};
    for (const TransportableItem *item : singles)
        EXPECT_EQ(TransportManager::SaveUtf8(*item), libxmlDocument(*item));
    TransportableFolderItem nothing;
    EXPECT_EQ(TransportManager::SaveUtf8(nothing), libxmlDocument(nothing));
}

// The settings store against real files in a temporary home: where the file lives, typed getters,
// saving (atomic, owner-only), damaged files, and a round trip read back by a fresh process.
#include <foundation/PreferenceKeys.h>
#include <foundation/FileCommands.h>
#include <foundation/Preferences.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/TransportableArray.h>
#include <foundation/TransportableBinary.h>
#include <foundation/TransportableColor.h>
#include <foundation/TransportableDictionary.h>
#include <foundation/TransportableInt64.h>
#include <foundation/TransportableInteger.h>
#include <foundation/TransportableString.h>

#include <platform/Dialogs.h>
#include <platform/RuntimeException.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <ostream>

#include <sys/stat.h>

// Lets the test framework print a QString as readable text when a comparison fails. It must stand
// in the global namespace, where QString is declared, because the framework finds it by the type
// of its argument; inside the unnamed namespace it would not be found.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Set in the environment of the child process alone, with the folder path the child must read
// back. When it is absent, the read-back test skips itself.
constexpr char kChildVariable[] = "ORVANTA_SETTINGS_READBACK";

// Points HOME and the XDG folders into a temporary folder and answers every dialog, recording it.
class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // An unset variable and an empty one are kept apart by the optional, so TearDown can unset
        // what was not set before instead of leaving it empty.
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            m_savedEnvironment.push_back({name, qEnvironmentVariableIsSet(name)
                                                    ? std::optional<QByteArray>(qgetenv(name))
                                                    : std::nullopt});
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", configDir().toUtf8());
        qputenv("XDG_DATA_HOME", dataDir().toUtf8());
        // Comes after the variables are set, so that settings held in memory from an earlier test
        // are dropped and the next access looks in the temporary folders.
        Preferences::Reset();
        // Every dialog is answered with its action button at once, so a test that meets an error
        // message does not hang, and the request can be examined afterwards.
        platform::Dialogs::setTestResponder([this](const platform::Dialogs::Request &request) {
            m_asked.push_back(request);
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
    }

    void TearDown() override
    {
        // Drops the settings in memory, so the next test in this process does not start with the
        // values of this one.
        Preferences::Reset();
        // The responder captures this fixture and must not outlive it.
        platform::Dialogs::setTestResponder({});
        for (const auto &[name, value] : m_savedEnvironment) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    QString configDir() const { return m_home.path() + QStringLiteral("/config"); }
    QString dataDir() const { return m_home.path() + QStringLiteral("/data"); }
    QString productDir() const { return dataDir() + QStringLiteral("/Orvanta"); }
    // The place used when no settings file exists yet. It has the same file name as the one in the
    // configuration folder, so the two differ by folder alone.
    QString supportFile() const { return productDir() + QStringLiteral("/com.tolvik.orvanta.xml"); }
    // When this file exists it is read and saved in place, ahead of the one in the product folder.
    QString preferencesFile() const { return configDir() + QStringLiteral("/com.tolvik.orvanta.xml"); }

    // Creates the missing parent folders first, because the product folder does not exist in a new
    // home. Existing content is cut off, so a shorter text leaves no remains of a longer one.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A file that cannot be opened gives empty bytes, so a search in the result fails the test in
    // the same way as a missing text.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The mask keeps the permission bits and drops the file type: a regular file with mode 0100644
    // gives 0644. If the file cannot be examined the result is -1, which equals no valid mode.
    static int fileMode(const QString &path)
    {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }
    // Hidden files are listed too, because the temporary copies of a save begin with a dot and
    // would otherwise go unnoticed. Sorting by name lets tests compare the whole list.
    QStringList productFiles() const { return QDir(productDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir m_home;
    // The names point to string literals, which live as long as the program, so storing the bare
    // pointers is enough.
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_savedEnvironment;
    std::vector<platform::Dialogs::Request> m_asked;
};

// One setting of every kind, nested arrays in dictionaries in arrays, for the fresh-process round trip.
void storeEverySetting(const QString &existingFolder)
{
    // Quotes, angle brackets and the ampersand must be escaped in XML. The carriage return needs
    // it as well, since an XML parser turns a bare one into a line feed, and the accented letter
    // tests the encoding.
    Preferences::setStringValue(QStringLiteral("CrashReporter_Name"), QStringLiteral("Zoë \"Q\" <o'neil> & co\r2nd line"));
    Preferences::setIntegerValue(QStringLiteral("WNDSpy_Width"), -2147483647 - 1);
    // The fraction .25 has an exact binary form, so the value read back can be compared for
    // equality without a tolerance.
    Preferences::setDoubleValue(QStringLiteral("Last_Update_Check"), 3913056000.25);
    Preferences::setBooleanValue(QStringLiteral("Check_Version"), false);
    Preferences::setFolderItemValue(QStringLiteral("Website_dir_location"), platform::FolderItem(existingFolder));
    // The largest 64-bit integer. A detour through a double, which holds whole numbers exactly
    // only up to 2^53, would change it.
    Preferences::setObjectValue(QStringLiteral("big"), std::make_shared<TransportableInt64>(9223372036854775807LL));
    Preferences::setObjectValue(QStringLiteral("tint"), std::make_shared<TransportableColor>(QColor(255, 128, 0)));
    // Byte 7 is a control character that XML 1.0 does not allow in text, so the value survives
    // only if the bytes are encoded. With 300 of them the encoded form is also a long one.
    Preferences::setObjectValue(QStringLiteral("blob"), std::make_shared<TransportableBinary>(QByteArray(300, '\x07')));

    auto leaf = std::make_shared<TransportableArray>();
    leaf->Append(std::make_shared<TransportableString>(QStringLiteral("deep")));
    leaf->Append(std::make_shared<TransportableInteger>(3));
    auto profile = std::make_shared<TransportableDictionary>();
    profile->setValue(QStringLiteral("filters"), leaf);
    auto templates = std::make_shared<TransportableArray>();
    templates->Append(profile);
    // An empty array follows the full one, to show that an element without children comes back as
    // an array and not as a missing entry.
    templates->Append(std::make_shared<TransportableArray>());
    Preferences::setObjectValue(QStringLiteral("ReportTemplates"), templates);
}

void expectEverySetting(const QString &existingFolder)
{
    // The key is asked for in lower case although it was stored in mixed case, so the lookup must
    // still ignore case after loading.
    EXPECT_EQ(Preferences::StringValue(QStringLiteral("crashreporter_name"), {}),
              QStringLiteral("Zoë \"Q\" <o'neil> & co\r2nd line"));
    // The default differs from the stored number, so a value that was lost and replaced by its
    // default would be noticed. The boolean below uses the opposite default for the same reason.
    EXPECT_EQ(Preferences::IntegerValue(QStringLiteral("WNDSpy_Width"), 632), -2147483647 - 1);
    EXPECT_EQ(Preferences::DoubleValue(QStringLiteral("Last_Update_Check"), 0), 3913056000.25);
    EXPECT_FALSE(Preferences::BooleanValue(QStringLiteral("Check_Version"), true));
    EXPECT_EQ(Preferences::FolderItemValue(QStringLiteral("Website_dir_location"), {}).NativePath(), existingFolder);

    // The cast gives null when the entry is missing or has another type, and the assertion then
    // ends this helper before the pointer is used. The failure is still counted for the calling
    // test.
    auto big = std::dynamic_pointer_cast<TransportableInt64>(Preferences::ObjectValue(QStringLiteral("big")));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->Value(), 9223372036854775807LL);
    auto tint = std::dynamic_pointer_cast<TransportableColor>(Preferences::ObjectValue(QStringLiteral("tint")));
    ASSERT_TRUE(tint);
    EXPECT_EQ(tint->Value(), QColor(255, 128, 0));
    auto blob = std::dynamic_pointer_cast<TransportableBinary>(Preferences::ObjectValue(QStringLiteral("blob")));
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->Value(), QByteArray(300, '\x07'));

    auto templates = std::dynamic_pointer_cast<TransportableArray>(Preferences::ObjectValue(QStringLiteral("ReportTemplates")));
    ASSERT_TRUE(templates);
    ASSERT_EQ(templates->Count(), 2);
    auto profile = std::dynamic_pointer_cast<TransportableDictionary>(templates->Item(0));
    ASSERT_TRUE(profile);
    // Stored as "filters" and read as "Filters": a nested dictionary ignores letter case just as
    // the top level does.
    auto leaf = std::dynamic_pointer_cast<TransportableArray>(profile->Value(QStringLiteral("Filters")));
    ASSERT_TRUE(leaf);
    EXPECT_TRUE(leaf->HasString(QStringLiteral("deep")));
    EXPECT_EQ(leaf->Count(), 2);
    auto empty = std::dynamic_pointer_cast<TransportableArray>(templates->Item(1));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Count(), 0);
}

} // namespace

TEST_F(PreferencesTest, WithoutAFileDefaultsApplyAndTheFileGoesToTheProductFolder)
{
    Preferences::Load();
    // A missing file is the normal first start, not an error, so no dialog appears.
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(Preferences::MyDict(), nullptr);
    // Nothing read or stored: nothing written.
    EXPECT_TRUE(Preferences::Save());
    EXPECT_FALSE(QFile::exists(supportFile()));

    // With no dictionary in memory the getter must still work and hand back the default it was
    // given.
    EXPECT_EQ(Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kSpyWidth), PreferenceKeys::kSpyWidthDefault), 632);
    // The name of the file is settled before the file exists. Its folder exists by this point, so
    // a later save has somewhere to write.
    EXPECT_EQ(Preferences::GetPreferencesFile().NativePath(), supportFile());
    EXPECT_TRUE(QFileInfo(productDir()).isDir());
    EXPECT_EQ(Preferences::FileName(), QStringLiteral("com.tolvik.orvanta.xml"));
}

TEST_F(PreferencesTest, TypedGettersFallBackToTheDefaultAndLeaveTheStoredValue)
{
    Preferences::setBooleanValue(QStringLiteral("Check_Version"), false);
    // A boolean is not converted to text: a getter of another type gives the default. The check
    // after it shows that the failed reading did not change the stored flag.
    EXPECT_EQ(Preferences::StringValue(QStringLiteral("Check_Version"), QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_FALSE(Preferences::BooleanValue(QStringLiteral("check_version"), true));

    Preferences::setIntegerValue(QStringLiteral("Key"), 5);
    // "Key" and "KEY" are one setting. The second call replaces both value and type, so the
    // integer getter falls back to 7 and the number 5 is gone.
    Preferences::setStringValue(QStringLiteral("KEY"), QStringLiteral("text"));
    EXPECT_EQ(Preferences::IntegerValue(QStringLiteral("key"), 7), 7);
    EXPECT_EQ(Preferences::StringValue(QStringLiteral("key"), {}), QStringLiteral("text"));
    EXPECT_EQ(Preferences::DoubleValue(QStringLiteral("key"), 1.5), 1.5);

    // A null value leaves the key in place but reads as if it were absent. Whoever needs to know
    // whether a key was set must ask HasKey, not compare the value with a default.
    Preferences::setObjectValue(QStringLiteral("nothing"), nullptr);
    EXPECT_EQ(Preferences::StringValue(QStringLiteral("nothing"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(Preferences::ObjectValue(QStringLiteral("nothing")), nullptr);
    EXPECT_TRUE(Preferences::MyDict()->HasKey(QStringLiteral("nothing")));

    const platform::FolderItem fallback(QStringLiteral("/fallback"));
    EXPECT_EQ(Preferences::FolderItemValue(QStringLiteral("absent"), fallback).NativePath(), QStringLiteral("/fallback"));
    // A path that does not exist is still a stored value and comes back unchanged. The default is
    // for a missing setting, not for a missing folder, so callers have to check for existence
    // themselves.
    Preferences::setFolderItemValue(QStringLiteral("gone"), platform::FolderItem(QStringLiteral("/no/such/folder")));
    EXPECT_EQ(Preferences::FolderItemValue(QStringLiteral("gone"), fallback).NativePath(), QStringLiteral("/no/such/folder"));

    // The object itself is stored and handed out: changing it changes the setting.
    auto list = std::make_shared<TransportableArray>();
    // The lookup below returns the same pointer, so the item appended afterwards must reach the
    // file without another call of setObjectValue.
    Preferences::setObjectValue(QStringLiteral("ReportTemplates"), list);
    EXPECT_EQ(Preferences::ObjectValue(QStringLiteral("reporttemplates")), list);
    list->Append(std::make_shared<TransportableString>(QStringLiteral("added later")));
    ASSERT_TRUE(Preferences::Save());
    EXPECT_NE(readFile(supportFile()).indexOf("<string>added later</string>"), -1);
}

// Every integer setting keeps its lenient reading ("2.5" is 2, "abc" 0); the whole reading, for a setting a
// misread value would turn into something else (a limit into none), gives the default for such text.
TEST_F(PreferencesTest, TheWholeIntegerReadingGivesTheDefaultForTextThatHoldsNoWholeNumber)
{
    struct Case
    {
        const char *element;
        qint32 lenient;
        qint32 whole; // 7: the default
    };
    // Surrounding spaces are accepted, and a number too large for 32 bits becomes the largest one
    // in both readings. The lenient reading keeps the leading digits: "2.5" gives 2, and "0x10"
    // gives the 0 before the x. The whole reading rejects such text and gives 7.
    const Case cases[] = {
        {"<integer>42</integer>", 42, 42},   {"<integer> -3 </integer>", -3, -3},
        {"<integer>99999999999</integer>", 2147483647, 2147483647},
        {"<integer>2.5</integer>", 2, 7},    {"<integer>0x10</integer>", 0, 7},
        {"<integer>abc</integer>", 0, 7},    {"<integer/>", 0, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        // The element is decoded from memory and its value then stored under k, which tests text
        // that setIntegerValue could not produce, without touching a file.
        const std::shared_ptr<TransportableDictionary> read = Preferences::DecodeSettings(
            QByteArray("<TransportableItem><dictionary><item><key>k</key>") + c.element + "</item></dictionary></TransportableItem>");
        Preferences::setObjectValue(QStringLiteral("k"), read->Value(QStringLiteral("k")));
        EXPECT_EQ(Preferences::IntegerValue(QStringLiteral("k"), 7), c.lenient);
        EXPECT_EQ(Preferences::WholeIntegerValue(QStringLiteral("k"), 7), c.whole);
    }
    // A stored 0 is a proper value and must not be taken for a failed reading, which lenient
    // reading also turns into 0.
    Preferences::setIntegerValue(QStringLiteral("k"), 0);
    EXPECT_EQ(Preferences::WholeIntegerValue(QStringLiteral("k"), 7), 0);
    // A string setting is not read as an integer even when its text is a number, so the default
    // comes back.
    Preferences::setStringValue(QStringLiteral("k"), QStringLiteral("5"));
    EXPECT_EQ(Preferences::WholeIntegerValue(QStringLiteral("k"), 7), 7);
}

TEST_F(PreferencesTest, SaveReplacesTheFileOwnerOnlyAndLeavesNoTemporaryFile)
{
    writeFile(supportFile(), "<TransportableItem><dictionary/></TransportableItem>");
    // Sets the mode to 0644 explicitly, so the starting point does not depend on the permissions
    // the system gives to new files.
    ASSERT_TRUE(QFile::setPermissions(supportFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                         | QFileDevice::ReadOther));
    ASSERT_EQ(fileMode(supportFile()), 0644);

    Preferences::Load();
    Preferences::setStringValue(QStringLiteral("Google_Cookie"), QStringLiteral("abc"));
    ASSERT_TRUE(Preferences::Save());
    // Saving does not carry over the wider permissions of the file it replaces: from 0644 the
    // group and others lose their reading right, since settings can hold values such as cookies.
    EXPECT_EQ(fileMode(supportFile()), 0600);
    // The list includes hidden files, so a temporary copy left beside the result would show up
    // here.
    EXPECT_EQ(productFiles(), QStringList{QStringLiteral("com.tolvik.orvanta.xml")});

    // A first save creates the file owner-only too, and the next start finds it there.
    QFile::remove(supportFile());
    ASSERT_TRUE(Preferences::Save());
    EXPECT_EQ(fileMode(supportFile()), 0600);
    // Clears the memory, so the value checked next can have come from the file alone.
    Preferences::Reset();
    Preferences::Load();
    EXPECT_EQ(Preferences::StringValue(QStringLiteral("Google_Cookie"), {}), QStringLiteral("abc"));
}

TEST_F(PreferencesTest, AFileInThePreferencesFolderIsUsedThere)
{
    writeFile(preferencesFile(), "<TransportableItem><dictionary><item><key>Max_Results</key><integer>100</integer>"
                                 "</item></dictionary></TransportableItem>");
    // The existence of the file in the configuration folder decides, and it is recognised before
    // anything has been loaded.
    EXPECT_EQ(Preferences::GetPreferencesFile().NativePath(), preferencesFile());
    Preferences::Load();
    EXPECT_EQ(Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kMaxResults), PreferenceKeys::kMaxResultsDefault), 100);

    Preferences::setBooleanValue(QStringLiteral("Get_Full_Page_Size"), true);
    ASSERT_TRUE(Preferences::Save());
    // A true flag is written as the digit 1 in a boolean element. The product folder must stay
    // without a file, or there would be two sets of settings.
    EXPECT_NE(readFile(preferencesFile()).indexOf("<key>Get_Full_Page_Size</key><boolean>1</boolean>"), -1);
    EXPECT_FALSE(QFile::exists(supportFile()));
}

TEST_F(PreferencesTest, DamagedFileIsKeptAsideTheUserToldOnceAndDefaultsApply)
{
    const QByteArray good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TransportableItem><dictionary><item><key>a</key>"
                            "<string>b</string></item></dictionary></TransportableItem>\n";
    struct Row
    {
        const char *name;
        QByteArray content;
    };
    // The rows fail at different depths: broken XML, then well-formed XML with the wrong root or
    // no root value, then single entries that make no sense. One bad entry makes the whole file
    // count as damaged. The colour row uses a bare dictionary as its root, which is accepted in
    // itself, so the two-part colour is what fails.
    const Row rows[] = {
        {"not XML", "this is not XML"},
        {"truncated", good.left(good.size() / 2)},
        {"empty file", ""},
        {"array root", "<TransportableItem><array><string>x</string></array></TransportableItem>"},
        {"item without key", "<TransportableItem><dictionary><item><string>x</string></item></dictionary></TransportableItem>"},
        {"colour of two numbers", "<dictionary><item><key>c</key><color>12,34</color></item></dictionary>"},
        {"unknown root value", "<TransportableItem><Whatever/></TransportableItem>"},
        {"empty root", "<TransportableItem/>"},
        {"not UTF-8", "<TransportableItem><dictionary><item><key>\xff\xfe</key></item></dictionary></TransportableItem>"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Preferences::Reset();
        m_asked.clear();
        // Each row leaves files in the product folder. They are removed so that the check for
        // exactly one file holds for this row.
        for (const QString &name : productFiles())
            QFile::remove(productDir() + u'/' + name);
        writeFile(supportFile(), row.content);

        Preferences::Load();
        // No partly decoded settings are kept: after a failure there is no dictionary, even when
        // some entries before the damage could be read.
        EXPECT_EQ(Preferences::MyDict(), nullptr);
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(m_asked[0].message, QStringLiteral("The settings file could not be read."));
        EXPECT_FALSE(QFile::exists(supportFile()));
        const QStringList files = productFiles();
        ASSERT_EQ(files.size(), 1);
        // The damaged file is renamed, not copied, so its old place is free for the next save. The
        // name begins with the normal file name followed by a marker.
        EXPECT_TRUE(files[0].startsWith(QStringLiteral("com.tolvik.orvanta.xml.broken-"))) << files[0].toStdString();
        // The user is told the name of the file that was set aside, so it can be found again.
        EXPECT_NE(m_asked[0].explanation.indexOf(files[0]), -1);
        // The content is kept byte for byte, which matters for settings that might still be
        // recovered by hand.
        EXPECT_EQ(readFile(productDir() + u'/' + files[0]), row.content);
        EXPECT_NE(RuntimeExceptionPlus::GetDebugLog().indexOf(QStringLiteral("Preferences.Load")), -1);

        // The next start meets no damaged file and says nothing; defaults apply and saving works.
        Preferences::Load();
        EXPECT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(Preferences::StringValue(QStringLiteral("a"), QStringLiteral("default")), QStringLiteral("default"));
        // A getter has run by now and this save creates a file. In the test that starts without a
        // file, Save comes before any getter and writes nothing.
        EXPECT_TRUE(Preferences::Save());
        EXPECT_TRUE(QFile::exists(supportFile()));
    }
}

TEST_F(PreferencesTest, DecodingFailuresCarryTheLoadContext)
{
    for (const QByteArray &text : {QByteArray("not xml"), QByteArray("<TransportableItem><array/></TransportableItem>"),
                                   QByteArray("<dictionary><item/></dictionary>")}) {
        SCOPED_TRACE(text.constData());
        try {
            Preferences::DecodeSettings(text);
            // Reached only when decoding returned normally; without it a text that is wrongly
            // accepted would pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const platform::RuntimeException &e) {
            // The place is attached to the exception itself, so whoever catches and logs it can
            // see where it came from even when DecodeSettings is called directly.
            EXPECT_NE(RuntimeExceptionPlus::stackTrace(e).indexOf(QStringLiteral("Preferences.Load")), -1);
        }
    }
    // An empty dictionary is valid and has no entries, unlike an empty root element, which counts
    // as damage.
    EXPECT_EQ(Preferences::DecodeSettings("<dictionary/>")->Count(), 0);
}

TEST_F(PreferencesTest, UnreadableFileIsReportedAndFailedSaveReturnsFalse)
{
    // A folder where the file should be: it cannot be opened, nor replaced (this also holds for root).
    ASSERT_TRUE(QDir().mkpath(supportFile()));
    // Stored before Load, to show below that a failed reading does not clear what is already in
    // memory.
    Preferences::setStringValue(QStringLiteral("kept"), QStringLiteral("in memory"));

    Preferences::Load();
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, QStringLiteral("Error: Could not read preferences file."));
    // The file-system error text: a folder in the file's place has a name already in use.
    EXPECT_EQ(m_asked[0].explanation, FileCommands::GetFileSystemError(platform::FolderItem::kErrorInvalidName));
    EXPECT_EQ(Preferences::StringValue(QStringLiteral("kept"), {}), QStringLiteral("in memory"));
    // A file that cannot be opened stays where it is. Only one that was read and found damaged is
    // set aside, since here nothing is known about the content.
    EXPECT_TRUE(QFileInfo(supportFile()).isDir());

    // The failed reading may have left entries in the log. Emptying it makes sure that the entry
    // found below comes from Save.
    RuntimeExceptionPlus::ClearDebugLog();
    EXPECT_FALSE(Preferences::Save());
    EXPECT_NE(RuntimeExceptionPlus::GetDebugLog().indexOf(QStringLiteral("Preferences.Save")), -1);
    EXPECT_EQ(m_asked.size(), 1u); // the caller decides whether to tell the user
}

TEST_F(PreferencesTest, EverySettingSurvivesARoundTripThroughAFreshProcess)
{
    const QString folder = m_home.path();
    storeEverySetting(folder);
    ASSERT_TRUE(Preferences::Save());

    QProcess child;
    // Copies the current environment, including the home and XDG folders set in SetUp, so the
    // child finds the file that was just saved.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), folder);
    // Lets the child start without a display, as on a build server.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test program again, limited to the read-back test. A new process has no
    // settings in memory, so whatever it finds must have come from the file.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PreferencesReadBack.InAFreshProcess")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code is 0 as well when the filter matches no test or the test skips itself.
    // Renaming the read-back test would go unnoticed without this check and the next one.
    EXPECT_NE(output.indexOf(QStringLiteral("[  PASSED  ] 1 test")), -1) << output.toStdString();
    EXPECT_EQ(output.indexOf(QStringLiteral("SKIPPED")), -1) << output.toStdString();
}

// Runs only as the child of the round-trip test, which points HOME and the XDG folders at its files.
TEST(PreferencesReadBack, InAFreshProcess)
{
    const QString folder = qEnvironmentVariable(kChildVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "started by PreferencesTest.EverySettingSurvivesARoundTripThroughAFreshProcess";
    Preferences::Reset();
    // Loading an intact file must not ask or report anything, so any dialog in the child is a
    // failure. Its text goes to the output that the parent prints.
    platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &request) {
        ADD_FAILURE() << "unexpected dialog: " << request.message.toStdString();
        return platform::Dialogs::Response{};
    });
    Preferences::Load();
    platform::Dialogs::setTestResponder({});
    // Without a dictionary each getter would give its default and produce a string of misleading
    // failures, so the test ends here if nothing was loaded.
    ASSERT_NE(Preferences::MyDict(), nullptr);
    expectEverySetting(folder);
}

TEST_F(PreferencesTest, TheStartRemovesTheCopyOfASaveKilledBeforeItsRenameAndLeavesTheUsersFiles)
{
    writeFile(supportFile(), "<TransportableItem><dictionary/></TransportableItem>");
    // The two names differ only in their ending: six characters on the first, three on the second.
    // The first must be taken for an abandoned temporary copy and removed; the second must stay,
    // as a file the user may have made.
    const QString killed = productDir() + QStringLiteral("/.com.tolvik.orvanta.xml.orvanta-q7Rz2K");
    const QString mine = productDir() + QStringLiteral("/.com.tolvik.orvanta.xml.orvanta-old");
    // Both files are dated one day back, so age cannot be what tells them apart.
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QString &path : {killed, mine}) {
        writeFile(path, "<TransportableItem><dict");
        QFile file(path);
        // The time can be set only on an open file. Opening for reading and writing keeps the
        // content, while writing alone would empty the file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    Preferences::Load();
    // The dot sorts before letters, so the hidden file comes first in the expected list. The
    // settings file itself is untouched by the clearing up.
    EXPECT_EQ(productFiles(), (QStringList{QStringLiteral(".com.tolvik.orvanta.xml.orvanta-old"),
                                           QStringLiteral("com.tolvik.orvanta.xml")}));
}

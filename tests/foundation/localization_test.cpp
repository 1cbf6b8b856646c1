/*
 * Checks which text a named constant yields for a given language, for the user's own language and
 * when no translation exists. The fixture swaps two process-wide settings, the folder of
 * translation tables and the default locale, and puts them back after each test. The constants are
 * then called with an explicit language, or with none so that the default locale decides, and the
 * result is compared with the built-in English or the German table entry. Socket error codes go
 * through the same lookup. A separate test covers the environment variable that selects the
 * resource folder.
 */
#include <foundation/VendorSite.h>
#include <foundation/kCommonStrings.h>
#include <foundation/mLocalization.h>
#include <foundation/mServer.h>
#include <platform/BundleResources.h>
#include <platform/Localization.h>

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Points the lookup at the fixture tables (German only) and makes the user's language English,
// so empty-language lookups must fall back to the built-in texts.
class LocalizedTexts : public ::testing::Test
{
protected:
    // The current locale is saved before it is replaced. Both settings belong to the whole
    // process, so without a known locale the results would depend on the machine that runs the
    // tests.
    void SetUp() override
    {
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The fixture path is a string literal from the build, joined to the folder name at
        // compile time.
        platform::setLocalizationFolder(QStringLiteral(ORVANTA_FIXTURES "/localization"));
    }
    // Runs after a failed test too, so neither the fixture tables nor a locale changed inside a
    // test reach the tests that follow in the same process.
    void TearDown() override
    {
        platform::setLocalizationFolder({});
        QLocale::setDefault(m_savedLocale);
    }

private:
    // Holds the default locale found at the start of the test; a test may change the default as
    // often as it likes.
    QLocale m_savedLocale;
};

using Constant = QString (*)(const QString &);

// One row of the table of built-in texts. The constants are held as function pointers, and default
// arguments are not part of a pointer's type, so a call through a row must pass the language
// explicitly.
struct DefaultText
{
    // Labels a failing row in the test output. It takes no part in the lookup, so a typing error
    // here does not change the result.
    const char *key;
    Constant constant;
    QString expected;
};

TEST_F(LocalizedTexts, EveryConstantGivesItsEnglishTextWithoutATranslation)
{
    // The address of the support page is obtained from VendorSite at run time, so the expected
    // sentence is put together around it and follows any change of that address.
    const QString unableToMake =
        QStringLiteral("Orvanta could not create the database in your Application Support folder. Make sure you have "
                       "write permission on this directory. Orvanta will now quit. If you are unable to solve this "
                       "issue, please visit ")
        + VendorSite::SupportPage() + QStringLiteral(" and we will work with you to solve this problem.");
    // The texts are expected raw: ^0 stays an unfilled placeholder, the ampersand in "Select &All"
    // stays as the menu shortcut mark, and \r\r separates a headline from its explanation. A
    // changed character in a built-in text must be changed here too. Some names, such as
    // kConnecting and kDays, occur in both classes and have a row for each.
    const DefaultText rows[] = {
        {"kCommonStrings.kCancel", kCommonStrings::kCancel, u"Cancel"_qs},
        {"kCommonStrings.KDelete", kCommonStrings::KDelete, u"Delete"_qs},
        {"kCommonStrings.kSave", kCommonStrings::kSave, u"Save"_qs},
        {"kCommonStrings.kRename", kCommonStrings::kRename, u"Rename"_qs},
        {"kCommonStrings.kSaveAs", kCommonStrings::kSaveAs, u"Save As..."_qs},
        {"kCommonStrings.kOpenInWebMsg", kCommonStrings::kOpenInWebMsg,
         u"Would you like to open, ^0 in your web browser?"_qs},
        {"kCommonStrings.kOpenInWeb", kCommonStrings::kOpenInWeb,
         u"Would You Like to Open the following URL in your Web browser?"_qs},
        {"kCommonStrings.kOK", kCommonStrings::kOK, u"OK"_qs},
        {"kCommonStrings.kCopy", kCommonStrings::kCopy, u"Copy"_qs},
        {"kCommonStrings.kCut", kCommonStrings::kCut, u"Cut"_qs},
        {"kCommonStrings.kPaste", kCommonStrings::kPaste, u"Paste"_qs},
        {"kCommonStrings.kIf", kCommonStrings::kIf, u"If"_qs},
        {"kCommonStrings.kAny", kCommonStrings::kAny, u"Any"_qs},
        {"kCommonStrings.kAll", kCommonStrings::kAll, u"All"_qs},
        {"kCommonStrings.kDays", kCommonStrings::kDays, u"days"_qs},
        {"kCommonStrings.kSelectAll", kCommonStrings::kSelectAll, u"Select &All"_qs},
        {"kCommonStrings.kConnecting", kCommonStrings::kConnecting, u"Connecting"_qs},
        {"kCommonStrings.kConnected", kCommonStrings::kConnected, u"Connected"_qs},
        {"kCommonStrings.kTransfered", kCommonStrings::kTransfered, u"Transfered"_qs},
        {"kCommonStrings.kHelp", kCommonStrings::kHelp, u"Help"_qs},
        {"kCommonStrings.kUnableToCreateDatabase", kCommonStrings::kUnableToCreateDatabase,
         u"Unable To Create Database"_qs},
        {"kCommonStrings.kUnableToMakeDatabaseMSG", kCommonStrings::kUnableToMakeDatabaseMSG, unableToMake},
        {"kCommonStrings.kStartSpeaking", kCommonStrings::kStartSpeaking, u"Start Speaking"_qs},
        {"kCommonStrings.kStopSpeaking", kCommonStrings::kStopSpeaking, u"Stop Speaking"_qs},

        {"mLocalization.kConfirmDeleteExpl", mLocalization::kConfirmDeleteExpl, u"The action can not be undone"_qs},
        {"mLocalization.kToday", mLocalization::kToday, u"Today"_qs},
        {"mLocalization.kYesterday", mLocalization::kYesterday, u"Yesterday"_qs},
        {"mLocalization.kLibrary", mLocalization::kLibrary, u"Library"_qs},
        {"mLocalization.kImportKeywordsFilterMsg", mLocalization::kImportKeywordsFilterMsg,
         u"Select a list of keywords to import..."_qs},
        {"mLocalization.kConfirmDeleteTemplate", mLocalization::kConfirmDeleteTemplate,
         u"Are you sure you want to permanently delete this report template?\r\rYour template settings will be "
         u"permanently removed. This action can not be undone."_qs},
        {"mLocalization.kCustom", mLocalization::kCustom, u"Custom"_qs},
        {"mLocalization.kNoRankData", mLocalization::kNoRankData, u"No Rank Data Found"_qs},
        {"mLocalization.kConnecting", mLocalization::kConnecting, u"Connecting"_qs},
        {"mLocalization.kFTPLoggedIn", mLocalization::kFTPLoggedIn, u"Logged In"_qs},
        {"mLocalization.kFTPTimedOut", mLocalization::kFTPTimedOut, u"Timed Out"_qs},
        {"mLocalization.kConfirmDeleteGroup", mLocalization::kConfirmDeleteGroup,
         u"Are you sure you want to delete the selected group?"_qs},
        {"mLocalization.kDays", mLocalization::kDays, u"days"_qs},
        {"mLocalization.kDownloaded", mLocalization::kDownloaded, u"Downloaded"_qs},
        {"mLocalization.kConnectionTimedOut", mLocalization::kConnectionTimedOut, u"Connection timed out"_qs},
        {"mLocalization.kDone", mLocalization::kDone, u"Done"_qs},
        {"mLocalization.kSelectCSV", mLocalization::kSelectCSV, u"Select a CSV file to import urls"_qs},
        {"mLocalization.knoValue", mLocalization::knoValue, u"no value"_qs},
        {"mLocalization.kProjects", mLocalization::kProjects, u"Projects"_qs},
        {"mLocalization.kSuggestKeywords", mLocalization::kSuggestKeywords, u"Suggest Keywords"_qs},
        {"mLocalization.kGetCompetitors", mLocalization::kGetCompetitors, u"Get Competitors"_qs},
        {"mLocalization.kCharacters", mLocalization::kCharacters, u"Characters"_qs},
        {"mLocalization.kWordCount", mLocalization::kWordCount, u"Word Count"_qs},
        {"mLocalization.kNoSlashesMsg", mLocalization::kNoSlashesMsg,
         u"Do not use slashes (/) when specifying folder or file names.\r\rJust enter the name of the folder or "
         u"file."_qs},
        {"mLocalization.kSelectKeywordForRankData", mLocalization::kSelectKeywordForRankData,
         u"Select a Keyword"_qs},
        {"mLocalization.kNewKeyword", mLocalization::kNewKeyword, u"New Keyword"_qs},
        {"mLocalization.kDownloadSelectedPages", mLocalization::kDownloadSelectedPages,
         u"Download Selected Pages"_qs},
    };
    for (const DefaultText &row : rows) {
        SCOPED_TRACE(row.key);
        // An empty language means the user's language, which SetUp made English. The fixture
        // folder has no English table, so the built-in text must come back.
        EXPECT_EQ(row.constant({}), row.expected);
        EXPECT_EQ(row.constant(u"fr"_qs), row.expected); // a language without a table
    }
}

// German rows exist for some keys only, which lets one test show both a translated text and the
// fallback for a key with no row.
TEST_F(LocalizedTexts, TranslationTableIsUsedByExactKeyForItsLanguage)
{
    // The German word contains an umlaut, so this also fails if the table is read in the wrong
    // character encoding.
    EXPECT_EQ(kCommonStrings::KDelete(u"de"_qs), u"Löschen"_qs);
    // Separate keys: translating one "Connecting" leaves the other alone.
    EXPECT_EQ(kCommonStrings::kConnecting(u"de"_qs), u"Verbinde"_qs);
    // The class name is part of the key. The German row belongs to kCommonStrings.kConnecting, so
    // this constant keeps its English text even though both share the same wording.
    EXPECT_EQ(mLocalization::kConnecting(u"de"_qs), u"Connecting"_qs);
    // Keys keep their letter case: a row keyed in another case is not this constant's.
    EXPECT_EQ(kCommonStrings::kCancel(u"de"_qs), u"Cancel"_qs);
    // The two carriage returns must survive the reading of the table, because message boxes split
    // their text at them.
    EXPECT_EQ(mLocalization::kConfirmDeleteTemplate(u"de"_qs),
              u"Vorlage löschen?\r\rDas kann nicht rückgängig gemacht werden."_qs);
    EXPECT_EQ(mServer::kExcludedByFilter(u"de"_qs), u"Durch Filter ausgeschlossen"_qs);
}

TEST_F(LocalizedTexts, RegionalAndUserLanguagesFallBackToTheLanguageTable)
{
    // Both spellings of a region, with an underscore and with a hyphen, lead to the plain German
    // table. No table of its own is needed for Austria or Switzerland.
    EXPECT_EQ(kCommonStrings::KDelete(u"de_AT"_qs), u"Löschen"_qs);
    EXPECT_EQ(kCommonStrings::KDelete(u"de-CH"_qs), u"Löschen"_qs);

    // Makes German the user's language for the rest of this test; TearDown restores the saved
    // locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // With no argument the language is taken from the default locale at the time of the call, so a
    // change of locale takes effect without a restart.
    EXPECT_EQ(kCommonStrings::KDelete(), u"Löschen"_qs);
    // The error text is looked up in the user's language as well: code 10002 gives the same German
    // text as kExcludedByFilter, while under the English locale it gives "Excluded by filter".
    EXPECT_EQ(mServer::ReturnSocketError(10002), u"Durch Filter ausgeschlossen"_qs);
}

TEST_F(LocalizedTexts, SocketErrorCodesGiveTheirTextsAndOtherCodesTheirNumber)
{
    // System error numbers, HTTP status codes and one special code share a single number space. A
    // code without a text comes back as its decimal digits, so 401 and 104 give "401" and "104"
    // although their neighbours have texts. The last row is the smallest int, written as a
    // subtraction because the literal 2147483648 does not fit an int.
    const struct
    {
        int code;
        QString expected;
    } rows[] = {
        {103, u"Domain for address not found. Make sure your server address is correct and that you are connected "
              u"to the Internet."_qs},
        {101, u"Error opening connection."_qs},
        {102, u"Connection dropped."_qs},
        {105, u"Address in use."_qs},
        {100, u"Could not initialize drivers. Make sure Open Transport is installed and up to date."_qs},
        {107, u"Invalid port specified. Make sure you have the privileges to bind it."_qs},
        {22, u"Could not connect to server. Check server address and try again."_qs},
        {301, u"The url has been moved permanently to a new location."_qs},
        {302, u"The url has been moved temporarily to a new location."_qs},
        {404, u"The requested URL could not be found."_qs},
        {403, u"You do not have authorization to access this URL."_qs},
        {500, u"Internal server error. The server encountered an unexpected condition which prevented it from "
              u"fulfilling the request."_qs},
        {10002, u"Excluded by filter"_qs},
        {0, u"0"_qs},
        {-1, u"-1"_qs},
        {401, u"401"_qs},
        {104, u"104"_qs},
        {-2147483647 - 1, u"-2147483648"_qs},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        // Called without a language, so the English locale set by the fixture is what makes these
        // texts come out in English.
        EXPECT_EQ(mServer::ReturnSocketError(row.code), row.expected);
    }
}

TEST(BundleResources, EnvironmentFolderComesFirstAndMustExist)
{
    const QByteArray saved = qgetenv("ORVANTA_RESOURCES");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // The path is converted to the encoding used for file names, so a temporary folder with
    // non-ASCII characters in its path is still found.
    qputenv("ORVANTA_RESOURCES", QFile::encodeName(folder.path()));
    // The expected path is cleaned because the lookup returns a normalised one; a doubled or
    // trailing slash must not matter.
    EXPECT_EQ(platform::bundleResourceFolder(), QDir::cleanPath(folder.path()));

    // This folder is not created, so the variable is set but points nowhere.
    const QString missing = folder.path() + u"/absent"_qs;
    qputenv("ORVANTA_RESOURCES", QFile::encodeName(missing));
    // A missing folder is passed over instead of being returned. Which folder is used in its place
    // is left open here.
    EXPECT_NE(platform::bundleResourceFolder(), missing);

    qputenv("ORVANTA_RESOURCES", saved);
}

} // namespace

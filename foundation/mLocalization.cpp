/*
 * Supplies window texts by passing a key and an English default to platform::LocalizedText through
 * one private lookup. The key is the namespace's name, a dot and the function's own name, so these
 * texts stay apart from those of kCommonStrings even where the English is the same. The functions
 * share no state and do not depend on each other, and a text is looked up anew on each call.
 */
#include "mLocalization.h"

#include <platform/Localization.h>

namespace mLocalization {

namespace {

// Turns "kToday" into the key "mLocalization.kToday". The compiler does not compare `name` with
// the calling function, so a copied function that keeps the old name would ask for the wrong
// entry.
QString lookup(const char *name, const QString &defaultText, const QString &language)
{
    return platform::LocalizedText(QStringLiteral("mLocalization.") + QLatin1String(name), defaultText, language);
}

} // namespace

// States only the consequence, without a question, so it needs a question such as
// kConfirmDeleteGroup beside it.
QString kConfirmDeleteExpl(const QString &language)
{
    return lookup("kConfirmDeleteExpl", QStringLiteral("The action can not be undone"), language);
}

QString kToday(const QString &language)
{
    return lookup("kToday", QStringLiteral("Today"), language);
}

QString kYesterday(const QString &language)
{
    return lookup("kYesterday", QStringLiteral("Yesterday"), language);
}

QString kLibrary(const QString &language)
{
    return lookup("kLibrary", QStringLiteral("Library"), language);
}

QString kImportKeywordsFilterMsg(const QString &language)
{
    return lookup("kImportKeywordsFilterMsg", QStringLiteral("Select a list of keywords to import..."), language);
}

QString kConfirmDeleteTemplate(const QString &language)
{
    // Question and warning are one text here, so adding kConfirmDeleteExpl would say the same
    // twice. The blank line between them is two carriage returns (\r), not \n; code that splits on
    // \n sees a single line.
    return lookup("kConfirmDeleteTemplate",
                  QStringLiteral("Are you sure you want to permanently delete this report template?\r\rYour template settings will be permanently removed. This action can not be undone."),
                  language);
}

QString kCustom(const QString &language)
{
    return lookup("kCustom", QStringLiteral("Custom"), language);
}

QString kNoRankData(const QString &language)
{
    return lookup("kNoRankData", QStringLiteral("No Rank Data Found"), language);
}

// kCommonStrings::kConnecting has the same English default under a different key, so the two are
// looked up separately and one can be changed without the other.
QString kConnecting(const QString &language)
{
    return lookup("kConnecting", QStringLiteral("Connecting"), language);
}

QString kFTPLoggedIn(const QString &language)
{
    return lookup("kFTPLoggedIn", QStringLiteral("Logged In"), language);
}

QString kFTPTimedOut(const QString &language)
{
    return lookup("kFTPTimedOut", QStringLiteral("Timed Out"), language);
}

QString kConfirmDeleteGroup(const QString &language)
{
    // Unlike the template question, this default does not warn that the deletion is final.
    return lookup("kConfirmDeleteGroup",
                  QStringLiteral("Are you sure you want to delete the selected group?"),
                  language);
}

QString kDays(const QString &language)
{
    return lookup("kDays", QStringLiteral("days"), language);
}

QString kDownloaded(const QString &language)
{
    return lookup("kDownloaded", QStringLiteral("Downloaded"), language);
}

// A separate entry from kFTPTimedOut, whose default is the shorter "Timed Out"; changing one
// leaves the other as it is.
QString kConnectionTimedOut(const QString &language)
{
    return lookup("kConnectionTimedOut", QStringLiteral("Connection timed out"), language);
}

QString kDone(const QString &language)
{
    return lookup("kDone", QStringLiteral("Done"), language);
}

QString kSelectCSV(const QString &language)
{
    return lookup("kSelectCSV", QStringLiteral("Select a CSV file to import urls"), language);
}

// The small n is in the key as well, "mLocalization.knoValue".
QString knoValue(const QString &language)
{
    return lookup("knoValue", QStringLiteral("no value"), language);
}

QString kProjects(const QString &language)
{
    return lookup("kProjects", QStringLiteral("Projects"), language);
}

QString kSuggestKeywords(const QString &language)
{
    return lookup("kSuggestKeywords", QStringLiteral("Suggest Keywords"), language);
}

QString kGetCompetitors(const QString &language)
{
    return lookup("kGetCompetitors", QStringLiteral("Get Competitors"), language);
}

QString kCharacters(const QString &language)
{
    return lookup("kCharacters", QStringLiteral("Characters"), language);
}

QString kWordCount(const QString &language)
{
    return lookup("kWordCount", QStringLiteral("Word Count"), language);
}

QString kNoSlashesMsg(const QString &language)
{
    // Uses \r\r for the blank line, as kConfirmDeleteTemplate does.
    return lookup("kNoSlashesMsg",
                  QStringLiteral("Do not use slashes (/) when specifying folder or file names.\r\rJust enter the name of the folder or file."),
                  language);
}

QString kSelectKeywordForRankData(const QString &language)
{
    // The default does not mention rank data; only the key ties this text to that use.
    return lookup("kSelectKeywordForRankData", QStringLiteral("Select a Keyword"), language);
}

QString kNewKeyword(const QString &language)
{
    return lookup("kNewKeyword", QStringLiteral("New Keyword"), language);
}

QString kDownloadSelectedPages(const QString &language)
{
    return lookup("kDownloadSelectedPages", QStringLiteral("Download Selected Pages"), language);
}

} // namespace mLocalization

/*
 * Declares one function per text, so that a caller gets the wording for the language in force when
 * it asks, not one fixed at program start. The function names double as the last part of the
 * lookup keys, so renaming one here also means changing the string in its definition.
 */
#pragma once

#include <QString>

// Texts shared by the spy, keyword, FTP and local-analysis windows. Each returns the text for
// `language` (empty: the user's), looked up under "mLocalization.<name>", with the English text as default.
namespace mLocalization {

QString kConfirmDeleteExpl(const QString &language = QString());
QString kToday(const QString &language = QString());
QString kYesterday(const QString &language = QString());
QString kLibrary(const QString &language = QString());
QString kImportKeywordsFilterMsg(const QString &language = QString());
// Holds two paragraphs separated by carriage returns, with the warning included.
QString kConfirmDeleteTemplate(const QString &language = QString());
QString kCustom(const QString &language = QString());
QString kNoRankData(const QString &language = QString());
// kCommonStrings declares this name and kDays too; a file that opens both namespaces with
// using-directives must qualify the calls, or they are ambiguous.
QString kConnecting(const QString &language = QString());
QString kFTPLoggedIn(const QString &language = QString());
QString kFTPTimedOut(const QString &language = QString());
QString kConfirmDeleteGroup(const QString &language = QString());
QString kDays(const QString &language = QString());
QString kDownloaded(const QString &language = QString());
QString kConnectionTimedOut(const QString &language = QString());
QString kDone(const QString &language = QString());
QString kSelectCSV(const QString &language = QString());
QString knoValue(const QString &language = QString());
QString kProjects(const QString &language = QString());
QString kSuggestKeywords(const QString &language = QString());
QString kGetCompetitors(const QString &language = QString());
QString kCharacters(const QString &language = QString());
QString kWordCount(const QString &language = QString());
// Also a text of two paragraphs, not a single line.
QString kNoSlashesMsg(const QString &language = QString());
QString kSelectKeywordForRankData(const QString &language = QString());
QString kNewKeyword(const QString &language = QString());
QString kDownloadSelectedPages(const QString &language = QString());

} // namespace mLocalization

#pragma once

#include <QString>

// Common command words, connection status words, the open-in-browser question and the
// application-database failure message. Each returns the text for `language` (empty: the user's),
// looked up under "kCommonStrings.<name>", with the English text as default.
namespace kCommonStrings {

QString kCancel(const QString &language = QString());
QString KDelete(const QString &language = QString());
QString kSave(const QString &language = QString());
QString kRename(const QString &language = QString());
QString kSaveAs(const QString &language = QString());
QString kOpenInWebMsg(const QString &language = QString());
QString kOpenInWeb(const QString &language = QString());
QString kOK(const QString &language = QString());
QString kCopy(const QString &language = QString());
QString kCut(const QString &language = QString());
QString kPaste(const QString &language = QString());
QString kIf(const QString &language = QString());
QString kAny(const QString &language = QString());
QString kAll(const QString &language = QString());
QString kDays(const QString &language = QString());
QString kSelectAll(const QString &language = QString());
QString kConnecting(const QString &language = QString());
QString kConnected(const QString &language = QString());
QString kTransfered(const QString &language = QString());
QString kHelp(const QString &language = QString());
QString kUnableToCreateDatabase(const QString &language = QString());
QString kUnableToMakeDatabaseMSG(const QString &language = QString());
QString kStartSpeaking(const QString &language = QString());
QString kStopSpeaking(const QString &language = QString());

} // namespace kCommonStrings

#pragma once

#include <QString>

namespace platform {

// The framework's localised-string lookup. Translations live in one table per language in the
// resource folder's "localization" subfolder, "<language>.tsv" (UTF-8): one "key<TAB>text" per line,
// "#" starts a comment line, and "\r", "\n", "\t" and "\\" in the text stand for carriage return,
// line feed, tab and backslash. A table is read once per run, so a key gives the same text all run.
//
// `language` is a locale name such as "de" or "de_DE" ("de-DE" works too); the empty text stands for
// the user's language (QLocale's default locale, the system's unless the application set another).
// "de_DE" falls back to "de". Without a table or a translation the caller's default text is returned.
// Safe to call from any thread.
QString LocalizedText(const QString &key, const QString &defaultText, const QString &language = {});

// The folder holding the tables: by default "<bundle resource folder>/localization". Setting it
// (tests, a development run) forgets the tables read so far; the empty text restores the default.
void setLocalizationFolder(const QString &folder);
QString localizationFolder();

} // namespace platform

#pragma once

#include "TransportableItem.h"

#include <platform/FolderItem.h>

#include <QByteArray>
#include <QString>

#include <memory>

class TransportableDictionary;

// The process-wide settings store: one dictionary of settings values kept in one XML file per user
// ("com.tolvik.orvanta.xml"). Loaded once at start, saved at quit, when the Preferences window closes
// and whenever the FTP accounts are stored. Typed getters fall back to the caller's default for a
// missing key, an empty value or a value of another type; setters change memory only. Keys ignore letter case (PreferenceKeys.h lists them).
// Used from the main thread and workers under the cooperative lock; no locking of its own.
namespace Preferences {

// Reads the settings file into memory. No file: the store stays as it is (empty at first use).
// A file that cannot be opened: a message box, the store stays as it is. A file that does not parse
// or does not hold a dictionary: it is renamed aside (FileName() + ".broken-<date-time>"), the cause
// goes to the debug log, the user is told once, and the store starts empty, so a damaged file never
// stops the application from starting. False only for a file that exists but could not be read: the
// store then does not hold its settings, and saving would overwrite them.
bool Load();
// Writes the store to the settings file through a temporary file renamed over the old one, readable
// by its owner only (it holds account data). Nothing in memory: nothing written, true. A file the
// last Load could not read (its settings are not in the store) is never written over: false. A failure is
// logged and returns false; the caller decides whether to tell the user.
bool Save();
// Why the last Save failed ("could not write /path/com.tolvik.orvanta.xml: No space left on device");
// empty after a successful one.
QString LastSaveError();

QString StringValue(const QString &key, const QString &defaultValue);
qint32 IntegerValue(const QString &key, qint32 defaultValue);
// As IntegerValue, but a stored text that is no whole decimal number ("2.5", "0x10", "abc", an empty
// value) gives the default instead of its lenient reading; for a setting whose misread value would
// change its meaning (a limit read as 0, "none"). A number out of range still clamps.
qint32 WholeIntegerValue(const QString &key, qint32 defaultValue);
double DoubleValue(const QString &key, double defaultValue);
bool BooleanValue(const QString &key, bool defaultValue);
// The stored location, even when it no longer exists (callers test Exists()).
platform::FolderItem FolderItemValue(const QString &key, const platform::FolderItem &defaultValue);
// The stored object itself (changing it changes the setting), or null when the key is absent.
TransportableItemPtr ObjectValue(const QString &key);

void setStringValue(const QString &key, const QString &value);
void setIntegerValue(const QString &key, qint32 value);
void setDoubleValue(const QString &key, double value);
void setBooleanValue(const QString &key, bool value);
void setFolderItemValue(const QString &key, const platform::FolderItem &value);
// Stores the object itself, not a copy; null stores an empty value.
void setObjectValue(const QString &key, TransportableItemPtr value);

// Makes the in-memory store an empty dictionary when there is none.
void TestSetup();
// The in-memory store; null before the first load or use.
std::shared_ptr<TransportableDictionary> MyDict();
// Forgets the in-memory store (null again), as at start.
void Reset();

// "com.tolvik.orvanta.xml".
QString FileName();
// The settings file in the user's Preferences folder when one exists there, else in the folder
// "Orvanta" of the Application Support folder, which is created when missing. The file need not exist;
// null only when the system names no Application Support folder.
platform::FolderItem GetPreferencesFile();

// Decodes settings file text. Raises a platform::RuntimeException subclass, with the context
// "Preferences.Load" in its trace, when the text does not parse or holds no dictionary.
std::shared_ptr<TransportableDictionary> DecodeSettings(const QByteArray &utf8);

} // namespace Preferences

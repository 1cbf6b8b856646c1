/*
 * Keeps one dictionary of settings in memory and moves it between the XML settings file and the
 * callers. Load decodes the file into s_dict, the typed getters read that through typedValue, and
 * the setters put entries into it through store. Save encodes the whole dictionary, so a changed
 * setting reaches the disk only then. The getters and setters create an empty dictionary when
 * there is none, so they work without a Load. s_unreadFile links Load to Save: once a file could
 * not be opened, saving stays blocked until Reset or a later Load clears the flag.
 */
#include "Preferences.h"

#include "AppIdentity.h"
#include "FileCommands.h"
#include "RuntimeExceptionPlus.h"
#include "TransportManager.h"
#include "TransportableBoolean.h"
#include "TransportableDictionary.h"
#include "TransportableDouble.h"
#include "TransportableFolderItem.h"
#include "TransportableInteger.h"
#include "TransportableString.h"

#include <platform/Dialogs.h>
#include <platform/RuntimeException.h>
#include <platform/SafeFile.h>
#include <platform/SpecialFolder.h>

#include <cerrno>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace Preferences {

namespace {

// The store; null until the first load or use. Shared under the cooperative lock.
std::shared_ptr<TransportableDictionary> s_dict;
// Cleared at the start of Save and filled by its failing branches, so it tells of the latest call
// only. Reset leaves it alone.
QString s_lastSaveError;
bool s_unreadFile = false; // the last Load met a file it could not read: never written over

// The stored value when it is of the class that reports `code`; else null.
template <typename T>
const T *typedValue(const QString &key, int code)
{
    // Must come first: s_dict may still be null, and the next line dereferences it.
    TestSetup();
    const TransportableItemPtr value = s_dict->Value(key);
    // Types are not converted into each other: an Integer 5 read through StringValue ends here,
    // and the caller gets its default.
    if (!value || value->Type() != code)
        return nullptr;
    // The raw pointer stays good only while the dictionary holds the item. The getters therefore
    // copy the value out at once and never keep the pointer.
    return dynamic_cast<const T *>(value.get());
}

// The setters hand over a newly made object instead of changing the stored one, so a key may get a
// value of another type than before.
void store(const QString &key, TransportableItemPtr value)
{
    TestSetup();
    s_dict->setValue(key, std::move(value));
}

// A free name beside the damaged file, so that the next start does not meet it again and nothing
// the user had is thrown away.
QString asideName(const platform::FolderItem &file)
{
    const QString base = file.Name() + QStringLiteral(".broken-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const platform::FolderItem folder = file.Parent();
    QString name = base;
    // QFile::rename and QFile::copy both refuse an existing target, so the name has to be free. A
    // second damaged file within the same second gets "-2", the next one "-3".
    for (int n = 2; folder.Child(name).Exists(); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}

void setAside(const platform::FolderItem &file, const platform::RuntimeException &cause)
{
    // Logged before the file is touched, so the cause is on record whatever becomes of the
    // renaming.
    RuntimeExceptionPlus::DebugLog(QStringLiteral("Preferences.Load: %1 is damaged: %2\n%3")
                                       .arg(file.NativePath(), cause.message(), RuntimeExceptionPlus::stackTrace(cause)));
    const QString name = asideName(file);
    const QString target = file.Parent().Child(name).NativePath();
    // The copy is tried only when the renaming fails. It leaves the damaged file in its place
    // until a Save replaces it.
    const bool kept = QFile::rename(file.NativePath(), target) || QFile::copy(file.NativePath(), target);
    if (kept) {
        // The kept file may hold the same account data as a good one, so it gets the owner-only
        // access that Save gives.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Preferences.Load: damaged settings kept as %1").arg(target));
    } else {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Preferences.Load: could not keep %1 aside").arg(file.NativePath()));
    }

    // s_unreadFile stays false on this path, so a later Save does write over a damaged file left
    // in place; the second text warns the user of that.
    const QString explanation =
        kept ? QStringLiteral("Orvanta starts with its default settings. The damaged file was kept as \"%1\" in %2.")
                   .arg(name, file.Parent().NativePath())
             : QStringLiteral("Orvanta starts with its default settings. The damaged file %1 could not be kept aside "
                              "and will be replaced when the settings are saved.")
                   .arg(file.NativePath());
    platform::Dialogs::messageBox(QStringLiteral("The settings file could not be read."), explanation,
                                  platform::Dialogs::Icon::Caution);
}

} // namespace

// Works on the text alone and leaves the store untouched, so Load can assign the result only once
// the decoding has succeeded.
std::shared_ptr<TransportableDictionary> DecodeSettings(const QByteArray &utf8)
{
    try {
        const XmlDocPtr doc = TransportManager::ParseXML(utf8);
        TransportableItemPtr value = TransportManager::DecodeTransportableItem(doc.get());
        // The cast gives null both for no value and for a value of another class; the message
        // below tells the two apart.
        auto dict = std::dynamic_pointer_cast<TransportableDictionary>(value);
        if (!dict) {
            // An unknown element or another class would otherwise be overwritten, unseen, at the
            // next save: treat it like any other damage.
            throw platform::UnsupportedFormatException(
                value ? QStringLiteral("the settings hold a value of type %1, not a dictionary").arg(value->Type())
                      : QStringLiteral("the settings hold no dictionary"));
        }
        return dict;
    } catch (platform::RuntimeException &e) {
        // Adds the context and raises again. There is no value to return after it, so Cascade must
        // not come back.
        RuntimeExceptionPlus::Cascade(e, QStringLiteral("Preferences.Load"));
    }
}

// A damaged file still gives true: it has been dealt with by setAside, and the store may be saved.
// Only a failed opening gives false and blocks Save.
bool Load()
{
    // Cleared before anything else, so a Load that succeeds after a failed one lets Save write
    // again.
    s_unreadFile = false;
    const platform::FolderItem file = GetPreferencesFile();
    if (file.isNull())
        return true;
    // A save killed before its rename left its copy here; the start takes it away.
    platform::removeLeftoverCopies(file.Parent().NativePath());
    // Returns before s_dict is touched, so settings already in memory survive a missing file.
    if (!file.Exists())
        return true;

    QFile input(file.NativePath());
    // An old error number from an earlier call would otherwise be reported if the opening fails
    // without setting one.
    errno = 0;
    if (!input.open(QIODevice::ReadOnly)) {
        // The explanation is the file-system error text of the failed opening, as elsewhere. Qt
        // refuses a folder itself, after a successful open(2), so errno does not tell that case.
        const int code = QFileInfo(file.NativePath()).isDir() ? platform::FolderItem::kErrorInvalidName
                         : input.error() == QFileDevice::PermissionsError ? platform::FolderItem::kErrorAccessDenied
                                                                          : platform::FolderItem::errorFromErrno(errno);
        platform::Dialogs::messageBox(QStringLiteral("Error: Could not read preferences file."),
                                      FileCommands::GetFileSystemError(code), platform::Dialogs::Icon::Stop);
        s_unreadFile = true;
        return false;
    }
    const QByteArray text = input.readAll();
    input.close();

    try {
        s_dict = DecodeSettings(text);
    } catch (const platform::RuntimeException &e) {
        // Leaves null, not an empty dictionary. The next getter or setter creates one; a Save
        // before that writes nothing and returns true.
        s_dict.reset();
        setAside(file, e);
    }
    return true;
}

bool Save()
{
    s_lastSaveError.clear();
    // Tested before s_unreadFile, so a program run that never used the store reports success even
    // after a failed Load.
    if (!s_dict)
        return true;
    const platform::FolderItem file = GetPreferencesFile();
    // What the store holds is not what the file held: the user's settings stay as they are.
    if (s_unreadFile) {
        s_lastSaveError = QStringLiteral("%1 could not be read at start and is not written over").arg(file.NativePath());
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Preferences.Save: ") + s_lastSaveError);
        return false;
    }
    if (file.isNull()) {
        s_lastSaveError = QStringLiteral("the system names no folder for the settings file");
        return false;
    }

    // The whole text is made before the output is set up, so an exception while encoding leaves
    // the old file as it was.
    const QByteArray text = TransportManager::SaveUtf8(*s_dict);
    platform::SafeFile output(file.NativePath());
    // The file holds account data: owner only, whatever the umask or an older copy allowed.
    output.setPermissions(platform::SafeFile::Permissions::OwnerOnly);
    if (!output.writeWhole(text)) {
        s_lastSaveError = output.errorText();
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Preferences.Save: ") + s_lastSaveError);
        return false;
    }
    return true;
}

QString LastSaveError()
{
    return s_lastSaveError;
}

QString StringValue(const QString &key, const QString &defaultValue)
{
    const auto *value = typedValue<TransportableString>(key, TransportableType::String);
    return value ? value->Value() : defaultValue;
}

qint32 IntegerValue(const QString &key, qint32 defaultValue)
{
    const auto *value = typedValue<TransportableInteger>(key, TransportableType::Integer);
    return value ? value->Value() : defaultValue;
}

// A missing key, another type and a text that is not whole all end in the default, because the &&
// is evaluated before the choice.
qint32 WholeIntegerValue(const QString &key, qint32 defaultValue)
{
    const auto *value = typedValue<TransportableInteger>(key, TransportableType::Integer);
    return value && value->IsWhole() ? value->Value() : defaultValue;
}

double DoubleValue(const QString &key, double defaultValue)
{
    const auto *value = typedValue<TransportableDouble>(key, TransportableType::Double);
    return value ? value->Value() : defaultValue;
}

bool BooleanValue(const QString &key, bool defaultValue)
{
    const auto *value = typedValue<TransportableBoolean>(key, TransportableType::Boolean);
    return value ? value->Value() : defaultValue;
}

platform::FolderItem FolderItemValue(const QString &key, const platform::FolderItem &defaultValue)
{
    const auto *value = typedValue<TransportableFolderItem>(key, TransportableType::FolderItem);
    return value ? value->Value() : defaultValue;
}

// Does no type test, unlike the typed getters: the caller has to check the class, and null,
// itself.
TransportableItemPtr ObjectValue(const QString &key)
{
    TestSetup();
    return s_dict->Value(key);
}

void setStringValue(const QString &key, const QString &value)
{
    store(key, std::make_shared<TransportableString>(value));
}

void setIntegerValue(const QString &key, qint32 value)
{
    store(key, std::make_shared<TransportableInteger>(value));
}

void setDoubleValue(const QString &key, double value)
{
    store(key, std::make_shared<TransportableDouble>(value));
}

void setBooleanValue(const QString &key, bool value)
{
    store(key, std::make_shared<TransportableBoolean>(value));
}

void setFolderItemValue(const QString &key, const platform::FolderItem &value)
{
    store(key, std::make_shared<TransportableFolderItem>(value));
}

void setObjectValue(const QString &key, TransportableItemPtr value)
{
    store(key, std::move(value));
}

// A mere read through a getter also leaves a dictionary behind, after which Save no longer takes
// its early return for a null store.
void TestSetup()
{
    if (!s_dict)
        s_dict = std::make_shared<TransportableDictionary>();
}

// Does not create the store, so callers must expect null. A pointer kept across a Load that
// decodes a file, or across Reset, refers to the old dictionary, and changes made there no longer
// reach Save.
std::shared_ptr<TransportableDictionary> MyDict()
{
    return s_dict;
}

void Reset()
{
    s_dict.reset();
    // Cleared together with the store: the next Save is then free to write, though only once
    // something has created a dictionary again.
    s_unreadFile = false;
}

QString FileName()
{
    return AppIdentity::ApplicationIdentifier() + QStringLiteral(".xml");
}

// Worked out anew at each call, by Load and by Save. A file in the Preferences folder wins, so
// settings read from there are also saved there.
platform::FolderItem GetPreferencesFile()
{
    const platform::FolderItem preferences = platform::SpecialFolder::Preferences();
    if (!preferences.isNull()) {
        const platform::FolderItem file = preferences.Child(FileName());
        // A folder that happens to bear the file's name is passed over.
        if (file.Exists() && !file.IsFolder())
            return file;
    }

    const platform::FolderItem support = platform::SpecialFolder::ApplicationSupport();
    if (support.isNull())
        return {};
    platform::FolderItem folder = support.Child(QString::fromLatin1(AppIdentity::kProductName));
    if (!folder.Exists())
        folder.CreateAsFolder();
    return folder.Child(FileName());
}

} // namespace Preferences

#include "GeoIP.h"

#include <foundation/FileCommands.h>
#include <foundation/Resources.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/FolderItem.h>
#include <platform/Localization.h>
#include <platform/RecordSet.h>
#include <platform/RuntimeException.h>
#include <platform/SQLiteDatabase.h>
#include <platform/SQLitePreparedStatement.h>

#include <QStringList>

#include <memory>

namespace GeoIP {

namespace {

struct State
{
    std::unique_ptr<platform::SQLiteDatabase> db;
    // Compiled once per connection; rebuilt after a reconnect.
    std::unique_ptr<platform::SQLitePreparedStatement> nearest;
    std::unique_ptr<platform::SQLitePreparedStatement> holding;
    bool disjoint = false;     // the file says no two ranges overlap
    bool checkedLayout = false;
    bool toldMissing = false;  // the missing-file message is shown once per run
};

State &state()
{
    static State s;
    return s;
}

void beep()
{
    platform::Desktop::Beep();
}

platform::FolderItem findFile()
{
    platform::FolderItem product;
    try {
        product = FileCommands::GetApplicationSupportFolder(QStringLiteral("Orvanta"));
    } catch (platform::RuntimeException &) {
        // The user has been told that the folder could not be made; the shipped copy still serves.
        product = {};
    }
    if (FileCommands::FileIsOK(product)) {
        platform::FolderItem file = product.Child(FileName());
        if (FileCommands::FileIsOK(file))
            return file;
    }
    // Without the warning: its handler ends the application, and a missing country list must not.
    return Resources::GetFile(FileName(), false);
}

void tellMissingOnce()
{
    State &s = state();
    if (s.toldMissing)
        return;
    s.toldMissing = true;
    beep();
    RuntimeExceptionPlus::DebugLog(QStringLiteral("GeoIP: no ") + FileName() + QStringLiteral(" found; countries are not looked up"));
    platform::Dialogs::messageBox(
        platform::LocalizedText(QStringLiteral("GeoIP.kCouldNotFindResources"),
                                QStringLiteral("Could not find important resources files.")),
        platform::LocalizedText(QStringLiteral("GeoIP.kCountriesDatabaseMissing"),
                                QStringLiteral("Countries database could not be found. Please re-download.")),
        platform::Dialogs::Icon::Stop);
}

// Reads once per connection whether the file vouches for disjoint ranges (our build script writes
// table info); a file that does not is searched with the plain range condition.
void checkLayout()
{
    State &s = state();
    if (s.checkedLayout)
        return;
    s.checkedLayout = true;
    s.disjoint = false;
    if (!s.db->TableNames().contains(QStringLiteral("info"), Qt::CaseInsensitive))
        return;
    std::unique_ptr<platform::RecordSet> rs
        = s.db->SQLSelect(QStringLiteral("SELECT value FROM info WHERE name='ranges' LIMIT 1"));
    s.disjoint = rs && !rs->Eof() && rs->IdxField(1).StringValue() == QLatin1String("disjoint");
}

} // namespace

QString FileName()
{
    return QStringLiteral("db.gldb");
}

platform::SQLiteDatabase *DB()
{
    return state().db.get();
}

void LoadIPDB()
{
    State &s = state();
    if (!s.db) {
        const platform::FolderItem file = findFile();
        if (!FileCommands::FileIsOK(file)) {
            tellMissingOnce();
            return;
        }
        s.db = std::make_unique<platform::SQLiteDatabase>();
        s.db->SetDatabaseFile(file.NativePath());
        // The module never writes, and the file may come from anywhere on disk: reading only.
        s.db->SetReadOnly(true);
    }
    if (!s.db->IsConnected()) {
        s.nearest.reset();
        s.holding.reset();
        s.checkedLayout = false;
    }
    const bool wasConnected = s.db->IsConnected();
    if (!s.db->Connect()) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("GeoIP: cannot open ") + s.db->DatabaseFile() + QStringLiteral(": ")
                                       + s.db->ErrorMessage());
        return;
    }
    if (!wasConnected) {
        // One read transaction for the whole connection: nobody writes the file, and without it every
        // lookup would take and drop the file lock and re-check the file, several system calls each.
        s.db->SetReadOnly(false);
        s.db->SQLExecute(QStringLiteral("BEGIN"));
        s.db->SetReadOnly(true);
    }
}

std::optional<quint32> AddressNumber(const QString &address)
{
    QString text = address.trimmed();
    if (text.startsWith(QLatin1String("::ffff:"), Qt::CaseInsensitive))
        text = text.mid(7);
    const QStringList fields = text.split(QLatin1Char('.'));
    if (fields.size() != 4)
        return std::nullopt;
    quint32 number = 0;
    for (const QString &field : fields) {
        if (field.isEmpty() || field.size() > 3)
            return std::nullopt;
        for (const QChar c : field) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        const uint value = field.toUInt();
        if (value > 255)
            return std::nullopt;
        number = number * 256 + value;
    }
    return number;
}

QString getip(const QString &address)
{
    State &s = state();
    if (!s.db || address.isEmpty())
        return {};
    const std::optional<quint32> number = AddressNumber(address);
    if (!number)
        return {};
    try {
        if (!s.db->IsConnected())
            return {};
        checkLayout();
        const QVariantList binds{qint64(*number)};
        if (s.disjoint) {
            // One index seek: the range with the greatest start at or below the address is the only
            // candidate; an address in a gap between ranges has no country.
            // Expressions rather than bare columns: a result that can't be edited is compiled once.
            if (!s.nearest)
                s.nearest = s.db->Prepare(
                    QStringLiteral("SELECT c || '', en + 0 FROM ips WHERE bn <= ?1 ORDER BY bn DESC LIMIT 1"));
            std::unique_ptr<platform::RecordSet> rs = s.nearest ? s.nearest->SQLSelect(binds) : nullptr;
            if (!rs || s.db->Error() || rs->Eof() || rs->IdxField(2).Int64Value() < qint64(*number))
                return {};
            return rs->IdxField(1).StringValue();
        }
        if (!s.holding)
            s.holding = s.db->Prepare(QStringLiteral("SELECT c || '' FROM ips WHERE bn <= ?1 AND en >= ?1 LIMIT 1"));
        std::unique_ptr<platform::RecordSet> rs = s.holding ? s.holding->SQLSelect(binds) : nullptr;
        if (!rs || s.db->Error() || rs->Eof())
            return {};
        return rs->IdxField(1).StringValue();
    } catch (platform::RuntimeException &) {
        return {};
    }
}

void CloseDB()
{
    State &s = state();
    if (!s.db)
        return;
    s.nearest.reset();
    s.holding.reset();
    s.checkedLayout = false;
    s.db->Close();
}

void Reset()
{
    State &s = state();
    s.nearest.reset();
    s.holding.reset();
    s.db.reset();
    s.checkedLayout = false;
    s.disjoint = false;
    s.toldMissing = false;
}

} // namespace GeoIP

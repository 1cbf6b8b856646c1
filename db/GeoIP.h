#pragma once

#include <QString>

#include <optional>

namespace platform {
class SQLiteDatabase;
}

// The country of a dotted IPv4 address, from the shipped read-only database "db.gldb" (table ips:
// bn and en, the first and last address number of a range, both included; c, the country text).
// The file is taken from the folder "Orvanta" of Application Support, else from the resource folder.
// A missing file is told to the user once per run and leaves every lookup answering "" (no country);
// the application goes on. Main thread only.
namespace GeoIP {

// "db.gldb".
QString FileName();

// The module's database object: null until a LoadIPDB found the file, then kept for the run.
platform::SQLiteDatabase *DB();

// Finds the file (first call) and connects the database; safe to call again.
void LoadIPDB();
// The country text of the address; "" before LoadIPDB, for an address that is no dotted IPv4
// address, and for an address no range holds.
QString getip(const QString &address);
// Closes the connection; the object stays and the next LoadIPDB reconnects it.
void CloseDB();

// The address number (first field * 16777216 + ... + fourth) of exactly four decimal fields of
// 0 to 255, blanks around the whole text ignored; an IPv4 address in IPv6 form ("::ffff:1.2.3.4")
// counts as its IPv4 address. nullopt for anything else.
std::optional<quint32> AddressNumber(const QString &address);

// Forgets the database object and the missing-file notice, as at start (tests).
void Reset();

} // namespace GeoIP

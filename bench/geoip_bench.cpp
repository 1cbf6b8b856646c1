// Country lookups: 100,000 addresses through GeoIP::getip on the built "db.gldb", against the
// sqlite3 command running the same look-ups on the same file.
//
// Fair comparison: one untimed pass of getip over the addresses records every statement it runs
// (through SQLite's own statement trace, values written in: the read transaction, the layout check
// and one query per address); the sqlite3 command runs exactly that script on the same db.gldb, its
// output to /dev/null. Our timed side opens the file anew as well. Both sides run three times in turn
// and the medians are compared; both use one core. Build with -DORVANTA_BENCH=ON; not run by CI.
#include "Comparison.h"

#include <db/GeoIP.h>
#include <platform/BundleResources.h>
#include <platform/SQLiteDatabase.h>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

constexpr int kAddresses = 100000;
constexpr int kRounds = 3;

// Spread over the whole IPv4 space, the same list on every run.
QStringList addresses()
{
    QStringList out;
    out.reserve(kAddresses);
    std::mt19937 random(20240506);
    std::uniform_int_distribution<quint32> any;
    for (int i = 0; i < kAddresses; ++i) {
        const quint32 n = any(random);
        out << QStringLiteral("%1.%2.%3.%4").arg(n >> 24).arg((n >> 16) & 255).arg((n >> 8) & 255).arg(n & 255);
    }
    return out;
}

qint64 lookUpAll(const QStringList &list)
{
    GeoIP::CloseDB();
    GeoIP::LoadIPDB();
    qint64 found = 0;
    for (const QString &address : list)
        found += GeoIP::getip(address).isEmpty() ? 0 : 1;
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The lookup looks in Application Support first: keep the user's real folders out of it.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("ORVANTA_RESOURCES") && platform::bundleResourceFolder().isEmpty())
        std::fprintf(stderr, "Set ORVANTA_RESOURCES to the built resource folder\n");
    bench::StatementRecorder::instance().install();
    GeoIP::LoadIPDB();
    if (!GeoIP::DB()) {
        std::fprintf(stderr, "db.gldb not found: build the orvanta_geoip_data target first\n");
        return 1;
    }
    const QString file = GeoIP::DB()->DatabaseFile();
    const QStringList list = addresses();

    bench::StatementRecorder &recorder = bench::StatementRecorder::instance();
    recorder.start();
    const qint64 found = lookUpAll(list);
    recorder.stop();
    const QString script = home.filePath(QStringLiteral("lookups.sql"));
    if (!recorder.save(script))
        return 1;
    std::printf("%d addresses, %lld with a country; %lld statements recorded\n", kAddresses,
                static_cast<long long>(found), static_cast<long long>(recorder.count()));

    const bench::Medians m = bench::interleaved(
        "geoip lookups", kRounds, [&] { return bench::timeHere([&] { lookUpAll(list); }); },
        [&] { return bench::timeCommand(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), file}, script); });
    GeoIP::CloseDB();
    std::printf("geoip: ours %.3f s (%.2f us a look-up), sqlite3 %.3f s (medians)\n", m.ours, 1e6 * m.ours / kAddresses,
                m.peer);
    bench::printRatio("geoip 100000 look-ups vs sqlite3 running the same statements", m.ours, m.peer);
    return 0;
}

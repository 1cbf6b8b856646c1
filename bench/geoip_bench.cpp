// Country lookups: 100,000 addresses through GeoIP::getip on the built "db.gldb", and the same
// addresses through Debian's geoiplookup (geoip-bin) as the comparison line. geoiplookup takes one
// address per run, so its line includes a process start per address; set ORVANTA_GEOIP_CLI_COUNT to
// run it over only the first N addresses.
#include <db/GeoIP.h>
#include <platform/BundleResources.h>
#include <platform/SQLiteDatabase.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

constexpr int kAddresses = 100000;

// Spread over the whole IPv4 space, the same list on every run.
const QStringList &addresses()
{
    static const QStringList list = [] {
        QStringList out;
        out.reserve(kAddresses);
        std::mt19937 random(20240506);
        std::uniform_int_distribution<quint32> any;
        for (int i = 0; i < kAddresses; ++i) {
            const quint32 n = any(random);
            out << QStringLiteral("%1.%2.%3.%4").arg(n >> 24).arg((n >> 16) & 255).arg((n >> 8) & 255).arg(n & 255);
        }
        return out;
    }();
    return list;
}

void BM_GeoIP_getip(benchmark::State &state)
{
    GeoIP::LoadIPDB();
    if (!GeoIP::DB()) {
        state.SkipWithError("db.gldb not found: build the orvanta_geoip_data target first");
        return;
    }
    const QStringList &list = addresses();
    qint64 found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QString &address : list)
            found += GeoIP::getip(address).isEmpty() ? 0 : 1;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * list.size());
    state.counters["with_country"] = double(found);
}

void BM_geoiplookup(benchmark::State &state)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("geoiplookup"));
    if (program.isEmpty()) {
        state.SkipWithError("geoiplookup not installed (apt-get install geoip-bin)");
        return;
    }
    int count = kAddresses;
    if (const int limit = qEnvironmentVariableIntValue("ORVANTA_GEOIP_CLI_COUNT"); limit > 0)
        count = qMin(limit, kAddresses);
    const QStringList &list = addresses();
    qint64 found = 0;
    for (auto _ : state) {
        found = 0;
        for (int i = 0; i < count; ++i) {
            QProcess process;
            process.start(program, {list.at(i)});
            process.waitForFinished(-1);
            found += process.readAllStandardOutput().contains("not found") ? 0 : 1;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["with_country"] = double(found);
    state.counters["lookups"] = double(count);
}

} // namespace

BENCHMARK(BM_GeoIP_getip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_geoiplookup)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The lookup looks in Application Support first: keep the user's real folders out of it.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("ORVANTA_RESOURCES") && platform::bundleResourceFolder().isEmpty())
        std::fprintf(stderr, "Set ORVANTA_RESOURCES to the built resource folder\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GeoIP::CloseDB();
    return 0;
}

// Load and save of a settings file with thousands of entries (many report templates and site
// profiles), in memory and through the real file.
//
// The comparison is the save against itself at ten times the size: the same mix of entries (every
// tenth a template holding an array, the rest numbers, flags and texts with markup), built the same
// way, encoded by the same call, both warmed up first. Each size is timed over repetitions lasting
// about 200 ms of the thread's CPU time, the two sizes alternate for three runs, and the medians of
// the three are compared. The ratio is the 10,000-entry time over ten times the 1,000-entry time: 1.0
// is linear, and the target is at most 1.1. Loading is shown the same way.
#include <foundation/Preferences.h>
#include <foundation/TransportManager.h>
#include <foundation/TransportableArray.h>
#include <foundation/TransportableBoolean.h>
#include <foundation/TransportableDictionary.h>
#include <foundation/TransportableDouble.h>
#include <foundation/TransportableInteger.h>
#include <foundation/TransportableString.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

// `entries` top-level settings; every tenth is a small template: a dictionary holding an array.
std::shared_ptr<TransportableDictionary> makeSettings(int entries)
{
    auto settings = std::make_shared<TransportableDictionary>();
    for (int i = 0; i < entries; ++i) {
        const QString key = QStringLiteral("Setting_%1").arg(i);
        switch (i % 10) {
        case 0: {
            auto filters = std::make_shared<TransportableArray>();
            for (int f = 0; f < 5; ++f)
                filters->Append(std::make_shared<TransportableString>(QStringLiteral("pageRank > %1").arg(f)));
            auto templ = std::make_shared<TransportableDictionary>();
            templ->setValue(QStringLiteral("ReportName"), std::make_shared<TransportableString>(key));
            templ->setValue(QStringLiteral("TemplateFilters"), filters);
            settings->setValue(key, templ);
            break;
        }
        case 1:
        case 2:
            settings->setValue(key, std::make_shared<TransportableInteger>(i));
            break;
        case 3:
            settings->setValue(key, std::make_shared<TransportableBoolean>(i % 2 == 0));
            break;
        case 4:
            settings->setValue(key, std::make_shared<TransportableDouble>(3913056000.0 + i / 7.0));
            break;
        default:
            settings->setValue(key, std::make_shared<TransportableString>(
                                        QStringLiteral("value %1 with <markup> & \"quotes\"").arg(i)));
        }
    }
    return settings;
}

void BM_EncodeSettings(benchmark::State &state)
{
    const auto settings = makeSettings(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray text = TransportManager::SaveUtf8(*settings);
        bytes += text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(bytes);
}

void BM_DecodeSettings(benchmark::State &state)
{
    const QByteArray text = TransportManager::SaveUtf8(*makeSettings(int(state.range(0))));
    for (auto _ : state) {
        auto decoded = Preferences::DecodeSettings(text);
        benchmark::DoNotOptimize(decoded.get());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * text.size());
}

// The whole store: Save writes a temporary file and renames it; Load reads and decodes it.
void BM_SaveAndLoadFile(benchmark::State &state)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    const auto settings = makeSettings(int(state.range(0)));
    for (auto _ : state) {
        Preferences::Reset();
        Preferences::TestSetup();
        for (int i = 0; i < settings->Count(); ++i)
            Preferences::setObjectValue(settings->Key(i), settings->Value(settings->Key(i)));
        if (!Preferences::Save())
            state.SkipWithError("save failed");
        Preferences::Reset();
        Preferences::Load();
        benchmark::DoNotOptimize(Preferences::MyDict().get());
    }
    Preferences::Reset();
}

} // namespace

BENCHMARK(BM_EncodeSettings)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSettings)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndLoadFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds of this thread's CPU time per call of `work`, over repetitions that last about 200 ms:
// long enough for the data to be as warm as it can be, and time the thread spent waiting for a core
// on a busy machine is not counted.
template <typename Work>
double msPerCall(Work &&work)
{
    auto cpuNs = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
    };
    work();
    int repetitions = 0;
    const double begin = cpuNs();
    double elapsed = 0;
    do {
        work();
        ++repetitions;
        elapsed = cpuNs() - begin;
    } while (elapsed < 200e6 || repetitions < 3);
    return elapsed / 1e6 / repetitions;
}

void printScaling()
{
    const auto small = makeSettings(1000);
    const auto large = makeSettings(10000);
    const QByteArray smallText = TransportManager::SaveUtf8(*small); // also the warm-up
    const QByteArray largeText = TransportManager::SaveUtf8(*large);
    auto save = [](const TransportableDictionary &settings) {
        const QByteArray text = TransportManager::SaveUtf8(settings);
        benchmark::DoNotOptimize(text.constData());
    };
    auto load = [](const QByteArray &text) {
        auto decoded = Preferences::DecodeSettings(text);
        benchmark::DoNotOptimize(decoded.get());
    };
    std::vector<double> saveSmall, saveLarge, loadSmall, loadLarge;
    for (int run = 0; run < 3; ++run) {
        saveSmall.push_back(msPerCall([&] { save(*small); }));
        saveLarge.push_back(msPerCall([&] { save(*large); }));
        loadSmall.push_back(msPerCall([&] { load(smallText); }));
        loadLarge.push_back(msPerCall([&] { load(largeText); }));
    }
    std::printf("settings 1000 entries (%lld bytes): save %.3f ms, load %.3f ms (median of 3)\n",
                static_cast<long long>(smallText.size()), median(saveSmall), median(loadSmall));
    std::printf("settings 10000 entries (%lld bytes): save %.3f ms, load %.3f ms (median of 3)\n",
                static_cast<long long>(largeText.size()), median(saveLarge), median(loadLarge));
    std::printf("ratio: settings save 10000 over 10x 1000 %.2f\n", median(saveLarge) / (10 * median(saveSmall)));
    std::printf("ratio: settings load 10000 over 10x 1000 %.2f\n", median(loadLarge) / (10 * median(loadSmall)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printScaling(); // last, so that the ratio lines end the output
    return 0;
}

// Load and save of a settings file with thousands of entries (many report templates and site
// profiles), in memory and through the real file.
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
#include <QTemporaryDir>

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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

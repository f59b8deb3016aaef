// Reading a large branch bootstrap: 20,000 and 100,000 menu items with
// variants, modifier groups and translations; the argument is the item count.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <malloc.h>
#include <memory>
#include <optional>

#include "bench_menu_fixture.h"
#include "models/bootstrap.h"
#include "models/bootstrap_text.h"

namespace {

using bench_menu::bootstrapBytes;

// Resident memory figures of this process in bytes, from /proc/self/status.
struct MemoryFigures
{
    qint64 rss = 0;
    qint64 hwm = 0;
};

MemoryFigures readMemory()
{
    MemoryFigures figures;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return figures;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const auto kib = [&line]() { return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024; };
        if (line.startsWith("VmRSS:"))
            figures.rss = kib();
        else if (line.startsWith("VmHWM:"))
            figures.hwm = kib();
    }
    return figures;
}

// Resets VmHWM to the current RSS (Linux "clear_refs" 5); false when refused.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && clear.write("5", 1) == 1;
}

// One-shot: how much the resident set grows at its peak while the reading
// runs; everything it builds is still alive when the figure is taken.
template <typename Read>
void measurePeak(benchmark::State &state, Read read)
{
    const qint64 jsonBytes = bootstrapBytes(int(state.range(0))).size();
    qint64 peakExtra = 0;
    bool peakReset = false;
    for (auto _ : state) {
        malloc_trim(0);
        peakReset = resetPeak();
        const MemoryFigures before = readMemory();
        read([&] {
            const MemoryFigures during = readMemory();
            peakExtra = std::max(during.hwm, during.rss) - before.rss;
        });
    }
    state.counters["json_bytes"] = static_cast<double>(jsonBytes);
    state.counters["peak_extra_bytes"] = static_cast<double>(peakExtra);
    state.counters["peak_extra_x_json"] = static_cast<double>(peakExtra) / jsonBytes;
    state.counters["peak_reset_ok"] = peakReset ? 1 : 0;
}

void BM_PeakExtraMemoryFromBytes(benchmark::State &state)
{
    const QByteArray bytes = bootstrapBytes(int(state.range(0)));
    measurePeak(state, [&bytes](auto takeFigures) {
        const PosBootstrap boot = PosBootstrapText(bytes).read();
        benchmark::DoNotOptimize(boot.categories.size());
        takeFigures();
    });
}
BENCHMARK(BM_PeakExtraMemoryFromBytes)
    ->Arg(bench_menu::kItems)
    ->Arg(bench_menu::kLargeItems)
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// One-shot: what the records of an offline start keep resident once the
// reading's buffers are given back, per menu item.
void BM_KeptMemoryFromBytes(benchmark::State &state)
{
    const QByteArray bytes = bootstrapBytes(int(state.range(0)));
    qint64 kept = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const qint64 before = readMemory().rss;
        const PosBootstrap boot = PosBootstrapText(bytes).read();
        malloc_trim(0);
        kept = readMemory().rss - before;
        benchmark::DoNotOptimize(boot.categories.size());
    }
    state.counters["kept_bytes"] = static_cast<double>(kept);
    state.counters["kept_bytes_per_item"] = static_cast<double>(kept) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_KeptMemoryFromBytes)
    ->Arg(bench_menu::kItems)
    ->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeakExtraMemoryFromParsedObject(benchmark::State &state)
{
    const QJsonObject root = QJsonDocument::fromJson(bootstrapBytes(int(state.range(0)))).object();
    measurePeak(state, [&root](auto takeFigures) {
        const PosBootstrap boot = PosBootstrap::fromJson(root);
        benchmark::DoNotOptimize(boot.categories.size());
        takeFigures();
    });
}
BENCHMARK(BM_PeakExtraMemoryFromParsedObject)
    ->Arg(bench_menu::kItems)
    ->Arg(bench_menu::kLargeItems)
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// The timings cover the reading only; freeing what it built is reported
// apart as teardown_ms, since a register keeps its bootstrap.
template <typename Read>
void timeReading(benchmark::State &state, Read read)
{
    double teardownNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto built = read();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        built.reset();
        teardownNs += static_cast<double>(timer.nsecsElapsed());
    }
    state.counters["json_bytes"] = static_cast<double>(bootstrapBytes(int(state.range(0))).size());
    state.counters["teardown_ms"] = teardownNs / 1e6 / static_cast<double>(state.iterations());
}

void BM_FromParsedObject(benchmark::State &state)
{
    const QJsonObject root = QJsonDocument::fromJson(bootstrapBytes(int(state.range(0)))).object();
    timeReading(state, [&root] {
        auto boot = std::make_unique<PosBootstrap>(PosBootstrap::fromJson(root));
        benchmark::DoNotOptimize(boot->categories.size());
        return boot;
    });
}
BENCHMARK(BM_FromParsedObject)
    ->Arg(bench_menu::kItems)
    ->Arg(bench_menu::kLargeItems)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FromBytes(benchmark::State &state)
{
    const QByteArray bytes = bootstrapBytes(int(state.range(0)));
    // The offline start's path: the cached row's bytes to records.
    timeReading(state, [&bytes] {
        auto boot = std::make_unique<PosBootstrap>(PosBootstrapText(bytes).read());
        benchmark::DoNotOptimize(boot->categories.size());
        return boot;
    });
}
BENCHMARK(BM_FromBytes)
    ->Arg(bench_menu::kItems)
    ->Arg(bench_menu::kLargeItems)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The register's catalog and cart on the 20,000-item bootstrap: a search per
// keystroke (also on 100,000 items, the argument is the item count), a barcode scan, and an item added to a 200-line cart with its
// totals and customer-display map.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

#include "bench_register_fixture.h"

namespace {

// The ready register, made once in main() while the application object lives.
struct Register : bench_menu::BenchRegister
{
    // First-use costs, paid once per bootstrap.
    double flatListMs = 0;
    double searchIndexMs = 0;
    double barcodeIndexMs = 0;
    // The 100,000-item register, made on first use.
    std::unique_ptr<bench_menu::BenchRegister> large;
};

std::unique_ptr<Register> g_register;

double msSince(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

std::unique_ptr<Register> makeRegister()
{
    auto made = std::make_unique<Register>();
    bench_menu::startBenchRegister(*made);
    PosController &ctl = *made->ctl;

    QElapsedTimer timer;
    timer.start();
    const qsizetype flatSize = ctl.flatItems().size();
    made->flatListMs = msSince(timer);
    if (flatSize != bench_menu::kItems)
        qFatal("the bench register did not load the whole menu");
    timer.restart();
    ctl.setSearchQuery(QStringLiteral("warm"));
    benchmark::DoNotOptimize(ctl.itemsToDisplay().size());
    made->searchIndexMs = msSince(timer);
    timer.restart();
    benchmark::DoNotOptimize(ctl.matchBarcode(QStringLiteral("warm")).has_value());
    made->barcodeIndexMs = msSince(timer);
    ctl.setSearchQuery(QString());
    return made;
}

void BM_FirstUseIndexes(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_register.get());
    state.counters["flat_list_ms"] = g_register->flatListMs;
    state.counters["search_index_ms"] = g_register->searchIndexMs;
    state.counters["barcode_index_ms"] = g_register->barcodeIndexMs;
}
BENCHMARK(BM_FirstUseIndexes)->Iterations(1);

// The register with the benchmark's item count.
PosController &registerOf(const benchmark::State &state)
{
    if (state.range(0) == bench_menu::kItems)
        return *g_register->ctl;
    if (!g_register->large) {
        g_register->large = std::make_unique<bench_menu::BenchRegister>();
        bench_menu::startBenchRegister(*g_register->large, int(state.range(0)));
    }
    if (g_register->large->ctl->flatItems().size() != state.range(0))
        qFatal("the bench register did not load the whole menu");
    return *g_register->large->ctl;
}

// Sets each text in turn as the search and reads the view; one iteration is one text.
void searchInTurn(benchmark::State &state, const QStringList &typed)
{
    PosController &ctl = registerOf(state);
    ctl.selectCategory(std::nullopt);
    qsizetype key = 0;
    qint64 shown = 0;
    for (auto _ : state) {
        ctl.setSearchQuery(typed.at(key));
        key = (key + 1) % typed.size();
        shown += ctl.itemsToDisplay().size();
    }
    ctl.setSearchQuery(QString());
    state.counters["items_shown_avg"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
}

// Typing "item 1234" one key at a time, over and over.
void BM_SearchPerKeystroke(benchmark::State &state)
{
    searchInTurn(state, {"i", "it", "ite", "item", "item ", "item 1", "item 12", "item 123", "item 1234"});
}
BENCHMARK(BM_SearchPerKeystroke)->Arg(bench_menu::kItems)->Arg(bench_menu::kLargeItems)->Unit(benchmark::kMicrosecond);

// Single digits match about half the menu each: the view is a real copy.
void BM_SearchBroadPartialMatch(benchmark::State &state)
{
    searchInTurn(state, {"1", "2"});
}
BENCHMARK(BM_SearchBroadPartialMatch)->Arg(bench_menu::kItems)->Arg(bench_menu::kLargeItems)->Unit(benchmark::kMicrosecond);

// Codes near the start, the middle and the end of the menu, as a scanner
// sends them, and one that is on no item.
void BM_BarcodeScan(benchmark::State &state)
{
    PosController &ctl = *g_register->ctl;
    const QStringList scans{"890000000001", "890000010000\r\n", "  890000019999 ", "89-0000-012345", "nope-123"};
    qsizetype next = 0;
    qint64 matched = 0;
    for (auto _ : state) {
        matched += ctl.matchBarcode(scans.at(next)).has_value() ? 1 : 0;
        next = (next + 1) % scans.size();
    }
    state.counters["matched_share"] = static_cast<double>(matched) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BarcodeScan)->Unit(benchmark::kMicrosecond);

// 200 lines of plain items; each iteration adds one more of an item already
// in the cart (merge, display map, debounce restart) and reads what the
// footer and the item cards read.
void BM_AddToCart200Lines(benchmark::State &state)
{
    PosController &ctl = *g_register->ctl;
    const QList<MenuItem> items = ctl.flatItems();
    ctl.clearCart();
    for (int i = 1; i <= 200; ++i) {
        CartLine line;
        line.item = items.at(4 * i - 1); // ids divisible by 4 have no options
        ctl.addToCart(line);
    }
    CartLine first;
    first.item = items.at(3);
    CartLine last;
    last.item = items.at(799);
    bool flip = false;
    for (auto _ : state) {
        ctl.addToCart(flip ? first : last);
        flip = !flip;
        benchmark::DoNotOptimize(ctl.cartTotal());
        benchmark::DoNotOptimize(ctl.cartQtyByMenuItemId().size());
    }
    state.counters["lines"] = static_cast<double>(ctl.cartLineCount());
    ctl.clearCart();
}
BENCHMARK(BM_AddToCart200Lines)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_menu::runRegisterBenchmarks(argc, argv, g_register, makeRegister);
}

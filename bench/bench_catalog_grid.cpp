// The register catalog's grid model on the 20,000-item bootstrap: a cart
// change must update the grid in at most 1 ms and signal only the rows it
// touched (never a reset); a category or search change rebuilds the list in
// at most 5 ms.

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>

#include <memory>

#include "bench_register_fixture.h"
#include "screens/register/catalog/pos_catalog_state.h"

namespace {

struct Catalog : bench_menu::BenchRegister
{
    std::unique_ptr<PosCatalogState> state;
    int resets = 0;
    int rowSignals = 0;
};

std::unique_ptr<Catalog> g_catalog;

std::unique_ptr<Catalog> makeCatalog()
{
    auto made = std::make_unique<Catalog>();
    bench_menu::startBenchRegister(*made);
    made->state = std::make_unique<PosCatalogState>();
    made->state->setController(made->ctl);
    PosCatalogGridModel *grid = made->state->gridModel();
    Catalog *raw = made.get();
    QObject::connect(grid, &QAbstractItemModel::modelReset, [raw] { ++raw->resets; });
    QObject::connect(grid, &QAbstractItemModel::dataChanged, [raw] { ++raw->rowSignals; });
    if (grid->rowCount() != bench_menu::kItems)
        qFatal("the catalog grid does not hold the whole menu");
    return made;
}

// A fresh ticket of 50 plain items (ids divisible by 4 have no options); answers the menu.
QList<MenuItem> ticketOf50(PosController &ctl)
{
    const QList<MenuItem> items = ctl.flatItems();
    ctl.clearCart();
    for (int i = 1; i <= 50; ++i) {
        CartLine line;
        line.item = items.at(4 * i - 1);
        ctl.addToCart(line);
    }
    return items;
}

void resetCounts()
{
    g_catalog->resets = 0;
    g_catalog->rowSignals = 0;
}

// The whole menu in the grid, 50 lines on the ticket; each iteration adds one
// of an item already there, as a tap does: the controller's cart work and the
// grid's update together.
void BM_CartChangeWholeMenu(benchmark::State &state)
{
    PosController &ctl = *g_catalog->ctl;
    ctl.selectCategory(std::nullopt);
    const QList<MenuItem> items = ticketOf50(ctl);
    CartLine again;
    again.item = items.at(3);
    resetCounts();
    for (auto _ : state)
        ctl.addToCart(again);
    state.counters["resets"] = g_catalog->resets;
    state.counters["rows_signalled_per_change"] =
        static_cast<double>(g_catalog->rowSignals) / static_cast<double>(state.iterations());
    state.counters["grid_rows"] = g_catalog->state->gridModel()->rowCount();
    ctl.clearCart();
}
BENCHMARK(BM_CartChangeWholeMenu)->Unit(benchmark::kMicrosecond);

// The grid's own share of a cart change: the quantity maps of two tickets
// that differ in one item, applied in turn.
void BM_GridApplyCart(benchmark::State &state)
{
    PosController &ctl = *g_catalog->ctl;
    ctl.selectCategory(std::nullopt);
    const QList<MenuItem> items = ticketOf50(ctl);
    const QHash<qint64, qint64> before = ctl.cartQtyByMenuItemId();
    const QHash<qint64, CartLine> beforeLines = ctl.simpleCartLineByMenuItemId();
    CartLine another;
    another.item = items.at(7);
    ctl.addToCart(another);
    const QHash<qint64, qint64> after = ctl.cartQtyByMenuItemId();
    const QHash<qint64, CartLine> afterLines = ctl.simpleCartLineByMenuItemId();
    PosCatalogGridModel *grid = g_catalog->state->gridModel();
    bool flip = false;
    resetCounts();
    for (auto _ : state) {
        grid->setCart(flip ? before : after, flip ? beforeLines : afterLines);
        flip = !flip;
    }
    state.counters["resets"] = g_catalog->resets;
    state.counters["rows_signalled_per_change"] =
        static_cast<double>(g_catalog->rowSignals) / static_cast<double>(state.iterations());
    ctl.clearCart();
}
BENCHMARK(BM_GridApplyCart)->Unit(benchmark::kMicrosecond);

// Two categories of 100 items in turn: the controller's list and the grid's rebuild.
void BM_CategoryChange(benchmark::State &state)
{
    PosController &ctl = *g_catalog->ctl;
    bool flip = false;
    for (auto _ : state) {
        ctl.selectCategory(flip ? 2 : 3);
        flip = !flip;
    }
    state.counters["grid_rows"] = g_catalog->state->gridModel()->rowCount();
}
BENCHMARK(BM_CategoryChange)->Unit(benchmark::kMicrosecond);

// A category and "All items" in turn: every other rebuild holds all 20,000 rows.
void BM_CategoryToAllItems(benchmark::State &state)
{
    PosController &ctl = *g_catalog->ctl;
    bool flip = false;
    for (auto _ : state) {
        ctl.selectCategory(flip ? std::optional<qint64>(2) : std::nullopt);
        flip = !flip;
    }
}
BENCHMARK(BM_CategoryToAllItems)->Unit(benchmark::kMicrosecond);

// Search texts in turn, as the debounce hands them over: a narrow one and a
// broad one (about 1,100 and 11,000 matches).
void BM_SearchChange(benchmark::State &state)
{
    PosController &ctl = *g_catalog->ctl;
    ctl.selectCategory(std::nullopt);
    const QStringList texts{QStringLiteral("item 12"), QStringLiteral("1")};
    qsizetype next = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        ctl.setSearchQuery(texts.at(next));
        next = (next + 1) % texts.size();
        rows += g_catalog->state->gridModel()->rowCount();
    }
    ctl.setSearchQuery(QString());
    state.counters["grid_rows_avg"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchChange)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_menu::runRegisterBenchmarks(argc, argv, g_catalog, makeCatalog);
}

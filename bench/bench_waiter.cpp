// The waiter tabs' rebuilds: the orders tab over 300 floor orders of 10
// lines (sort, filter counts and the filtered list) and
// the tables tab over 200 tables (counts, filters, zone sections and floor info).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>

#include "screens/waiter/waiter_floor_rules.h"
#include "utils/json_utils.h"

namespace {

const char *stages[] = {"pending", "preparing", "ready", "served"};

// Builds orders with ids 0 to count - 1. Tables repeat after 200, so 300 orders put two on each of
// tables 0 to 99, while 120 orders get a table each.
QList<QJsonObject> floorOrders(int count)
{
    QList<QJsonObject> out;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        QJsonArray items;
        for (int l = 0; l < 10; ++l)
            items.append(QJsonObject{{"id", i * 10 + l}, {"name", QStringLiteral("Dish %1").arg(l)},
                                     {"quantity", 1 + l % 3}, {"kitchen_status", stages[(i + l) % 4]},
                                     {"kitchen_ticket_id", i * 3 + l % 3}, {"kot_round", 1 + l % 2}});
        // Each order is a minute older than the one before, counted from a single clock reading,
        // so the sort has distinct times to work on.
        out << QJsonObject{{"id", i}, {"table_id", i % 200}, {"table_name", QStringLiteral("T%1").arg(i)},
                           {"order_number", QString::number(1000 + i)}, {"token", i % 99}, {"user_id", i % 5},
                           {"status", "preparing"}, {"bill_requested", i % 7 == 0},
                           {"created_at", now.addSecs(-60 * i).toString(Qt::ISODate)}, {"items", items},
                           {"total", 40.0 + i}};
    }
    return out;
}

QList<QJsonObject> floorTables(int count)
{
    // "occupied" is listed twice on purpose of the cycle: two of every five tables get it, 80 out
    // of 200.
    const char *statuses[] = {"available", "occupied", "reserved", "cleaning", "occupied"};
    QList<QJsonObject> out;
    // Tables ending in 9 have a null area, 20 out of 200; the rest are spread over areas 0 to 3,
    // the ids tablesTabRebuild creates.
    for (int i = 0; i < count; ++i)
        out << QJsonObject{{"id", i}, {"name", QStringLiteral("T%1").arg(i)}, {"status", statuses[i % 5]},
                           {"capacity", 2 + i % 6}, {"table_area_id", i % 10 == 9 ? QJsonValue() : QJsonValue(i % 4)}};
    return out;
}

void ordersTabRebuild(benchmark::State &state)
{
    const QList<QJsonObject> orders = floorOrders(300);
    for (auto _ : state) {
        const QList<QJsonObject> sorted = waiter::sortedOrders(orders);
        benchmark::DoNotOptimize(waiter::ordersFilterCounts(sorted, 2));
        int shown = 0;
        // The text query runs only for orders that pass the filter, as && stops early; each match
        // adds 1.
        for (const QJsonObject &order : sorted)
            shown += waiter::ordersFilterPasses(order, waiter::OrdersFilter::preparing, 2)
                     && waiter::ordersQueryMatches(order, QStringLiteral("t1"));
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(ordersTabRebuild)->Unit(benchmark::kMillisecond);

void tablesTabRebuild(benchmark::State &state)
{
    const QList<QJsonObject> tables = floorTables(200);
    const QList<QJsonObject> orders = floorOrders(120);
    QList<QJsonObject> areas;
    for (int a = 0; a < 4; ++a)
        areas << QJsonObject{{"id", a}, {"name", QStringLiteral("Zone %1").arg(a)}};
    // Orders keyed by table id. A second order for a table would replace the first, but 120 orders
    // over 200 possible tables never collide.
    QHash<qint64, QJsonObject> active;
    for (const QJsonObject &o : orders)
        active.insert(o.value("table_id").toInteger(), o);
    const QList<qint64> bills{3, 14, 15, 92};
    const QDateTime now = QDateTime::currentDateTime();
    waiter::TablesFilter filter;
    filter.search = QStringLiteral("t1");
    for (auto _ : state) {
        benchmark::DoNotOptimize(waiter::statusCounts(tables, bills));
        const QList<qint64> mine = waiter::myTables(orders, 2);
        benchmark::DoNotOptimize(waiter::openTicketTables(orders, {}, tables));
        QList<QJsonObject> passing;
        for (const QJsonObject &t : tables)
            if (waiter::tablePasses(t, filter, bills, mine))
                passing << t;
        // Walks the sections of all the tables, not the filtered ones, so the search text doesn't
        // reduce the floor info work.
        for (const waiter::TableSection &s : waiter::tableSections(tables, areas, {}))
            for (const QJsonObject &t : s.tables) {
                // Tables 0 to 119 find their order; the other 80 pass nullopt, so both cases are
                // timed.
                const auto it = active.constFind(t.value("id").toInteger());
                benchmark::DoNotOptimize(waiter::floorInfo(
                    t, it == active.cend() ? std::nullopt : std::optional(*it), QStringLiteral("USD"), now));
            }
        benchmark::DoNotOptimize(passing);
    }
}
BENCHMARK(tablesTabRebuild)->Unit(benchmark::kMillisecond);

} // namespace

// Written out instead of BENCHMARK_MAIN so that a QCoreApplication exists for as long as the
// benchmarks run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

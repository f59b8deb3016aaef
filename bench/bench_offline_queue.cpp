// The offline queue on a real file: queueing one sale until it is durable
// (committed with synchronous=FULL), and reading the queue and its counts
// while 100,000 synced sales sit in the table.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <QCoroTask>

#include <algorithm>
#include <memory>
#include <vector>

#include "models/session.h"
#include "services/offline/offline_order_payload.h"
#include "services/offline/offline_token_store.h"
#include "services/offline/pending_order_store.h"
#include "services/offline/pos_database.h"

namespace {

// Both the code that fills the queue and the code that reads it call this, so branch and scope
// agree. Different values on one side would make the reads miss the stored sales.
PosSession benchSession()
{
    PosSession session;
    session.serverUrl = QStringLiteral("https://bench.example");
    session.token = QStringLiteral("t");
    session.restaurantId = 1;
    session.branchId = 4;
    return session;
}

// Varies the sale with the index so that rows are not all alike: index 41 gives tea with id 101
// and quantity 3. The samosa line stays the same and adds a modifier and a note to the payload.
QJsonObject salePayload(int index)
{
    CartLine tea;
    tea.item.id = 100 + index % 40;
    tea.item.name = QStringLiteral("Masala tea");
    tea.item.price = 2.5;
    tea.quantity = 1 + index % 3;
    CartLine snack;
    snack.item.id = 200;
    snack.item.name = QStringLiteral("Samosa");
    snack.item.price = 1.75;
    snack.modifiers = {ModifierOption{7, QStringLiteral("Extra chutney"), 0.25}};
    snack.notes = QStringLiteral("no onion");
    return buildOfflineOrderPayload({tea, snack}, QStringLiteral("takeaway"),
                                    QJsonObject{{QStringLiteral("method"), QStringLiteral("cash")},
                                                {QStringLiteral("cash_tendered"), 20}});
}

// Member order matters: the directory must exist before the database path is taken from it, and
// members are destroyed in reverse, so the database goes before its directory is removed.
struct Database
{
    QTemporaryDir dir;
    std::unique_ptr<PosDatabase> db;

    Database()
        : db(std::make_unique<PosDatabase>(dir.filePath(QStringLiteral("pos.db"))))
    {
        // The PendingOrderStore calls below take no database argument, so the instance is set
        // here, before any of them. Waiting for the open keeps that cost out of the first timed
        // sale.
        PosDatabase::setInstance(db.get());
        QCoro::waitFor(db->ensureOpen());
    }
};

// Sorts the caller's samples in place and needs at least one. With 500 samples the median is
// element 250 and the 95th percentile element 475; for an even count the median is the upper of
// the two middle values.
void reportMedian(benchmark::State &state, std::vector<double> &ms)
{
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
}

void BM_EnqueueDurable(benchmark::State &state)
{
    Database database;
    const PosSession session = benchSession();
    const QString scope = OfflineTokenStore::scopeFor(session);
    const PendingOrderScope orderScope = PendingOrderScope::forSession(session);
    std::vector<double> ms;
    int index = 0;
    for (auto _ : state) {
        // The payload is built before the timer starts. Creating the UUID is part of the timed
        // call, since arguments are evaluated after timer.start().
        const QJsonObject payload = salePayload(index++);
        QElapsedTimer timer;
        timer.start();
        const PendingOrder order = QCoro::waitFor(PendingOrderStore::create(
            session.branchId, QUuid::createUuid().toString(QUuid::WithoutBraces), payload, scope,
            orderScope));
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        // With UseManualTime the library counts the time given here, so the work around the timer
        // does not enter the result.
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
        benchmark::DoNotOptimize(order.id);
    }
    reportMedian(state, ms);
}
BENCHMARK(BM_EnqueueDurable)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);

// 100,000 synced rows and 20 unsent ones (pending, syncing, failed) of the branch.
std::unique_ptr<Database> queueWithHistory()
{
    auto database = std::make_unique<Database>();
    const PosSession session = benchSession();
    const QJsonObject scope = PendingOrderScope::forSession(session).toJson();
    // Captures copies of the scope and branch, so the function does not depend on this frame's
    // variables when the transaction runs it.
    auto fill = [scope, branch = session.branchId](SqliteDatabase &db) {
        // Prepared once and reused for all rows. Eleven columns take ten bound values because
        // retry_count is the literal 0; keep the bindAll() order in step with the column list.
        auto insert = db.prepare(QStringLiteral(
            "INSERT INTO pending_orders (local_uuid, branch_id, order_data, local_order_number, status, "
            "retry_count, server_order_id, server_order_number, error_message, created_at, synced_at) "
            "VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)"));
        const qint64 start = 1'700'000'000'000;
        for (int i = 0; i < 100'020; ++i) {
            QJsonObject data = salePayload(i);
            data.insert(QStringLiteral("idempotency_key"), QStringLiteral("key-%1").arg(i));
            data.insert(QStringLiteral("offline_token"), i + 1);
            // The scope is stored inside the order data, from the same session the reading
            // benchmark uses for its scope argument.
            data.insert(pendingOrderScopeKey(), scope);
            const bool synced = i < 100'000;
            // The last 20 indexes, 100000 to 100019, are unsent. 100002 is the first that divides
            // by 3, so they split into 6 failed, 7 pending and 7 syncing, which the checks below
            // rely on.
            const char *status = synced ? "synced" : (i % 3 == 0 ? "failed" : i % 3 == 1 ? "pending" : "syncing");
            // A statement that has been run must be reset before it takes new values.
            insert.reset();
            // Sales are created one second apart, so the unsent ones are also the newest. Synced
            // rows get a server id, a server number and a sync time half a second later; other
            // rows leave these null, and failed rows alone carry an error.
            insert.bindAll(QStringLiteral("key-%1").arg(i), branch, data,
                           PendingOrderStore::formatLocalOrderNumber(start + i, i + 1),
                           QString::fromLatin1(status), synced ? std::optional<qint64>(i) : std::nullopt,
                           synced ? std::optional<QString>(QString::number(i)) : std::nullopt,
                           i % 3 == 0 && !synced ? std::optional<QString>(QStringLiteral("Refused")) : std::nullopt,
                           start + i * 1000LL, synced ? std::optional<qint64>(start + i * 1000LL + 500) : std::nullopt);
            insert.run();
        }
    };
    // One transaction for all rows means one commit; a durable commit for each of 100,020 rows
    // would make the setup far slower.
    QCoro::waitFor(database->db->runTransaction(fill));
    return database;
}

// The callback must finish its work before it returns, as the ones below do by waiting on each
// task; otherwise only the start of the read would be timed.
template <typename Read>
void timeReads(benchmark::State &state, Read read)
{
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        read();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
    }
    reportMedian(state, ms);
}

void BM_PendingOrdersWith100kSynced(benchmark::State &state)
{
    // Not used by name again, but it must live through the loop: it owns the open database and its
    // directory.
    const auto database = queueWithHistory();
    const PosSession session = benchSession();
    const auto scope = PendingOrderScope::forSession(session);
    timeReads(state, [&] {
        // The size check runs inside the timed callback, at negligible cost, and qFatal ends the
        // program if the filled data and the query stop agreeing.
        const auto orders = QCoro::waitFor(PendingOrderStore::getPendingOrders(session.branchId, true, scope));
        if (orders.size() != 20)
            qFatal("expected 20 unsent sales, got %lld", qint64(orders.size()));
    });
}
BENCHMARK(BM_PendingOrdersWith100kSynced)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// The three reads of a counts refresh: pending count, failed count, latest error.
void BM_CountsWith100kSynced(benchmark::State &state)
{
    const auto database = queueWithHistory();
    const qint64 branch = benchSession().branchId;
    timeReads(state, [&] {
        // The count expected here is 20, all the unsent rows, so the 6 failed ones are included in
        // it as well as in the failed count.
        const qint64 pending = QCoro::waitFor(PendingOrderStore::getPendingCount(branch));
        const qint64 failed = QCoro::waitFor(PendingOrderStore::getFailedCount(branch));
        const auto latest = QCoro::waitFor(PendingOrderStore::getLatestError(branch));
        if (pending != 20 || failed != 6 || !latest)
            qFatal("unexpected counts %lld %lld", pending, failed);
    });
}
BENCHMARK(BM_CountsWith100kSynced)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Created before any benchmark runs, because waiting on a task spins a Qt event loop.
    // Arguments the library does not know end the program with code 1.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Sending 1,000 sales queued offline to the loopback fake server, one after
// another, each with its status written before and after its request.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#if __has_include("support/fake_pos_server.h")

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>

#include <exception>
#include <optional>

#include "services/offline/connectivity_service.h"
#include "services/offline/order_sync_service.h"
#include "services/offline/pending_order_store.h"
#include "services/offline/pos_database.h"
#include "services/pos_api.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"

namespace {

// The number queued, the number the wait loop looks for and the reported counter all come from
// this constant.
constexpr int kSales = 1000;

// The snapshot repeats the first item with its price, and its total must follow the quantity:
// index 2 gives item 102, quantity 3, total 7.5, dine-in.
QJsonObject salePayload(int index)
{
    const int itemId = 100 + index % 40;
    return QJsonObject{
        {"items", QJsonArray{QJsonObject{{"menu_item_id", itemId}, {"quantity", 1 + index % 3}},
                             QJsonObject{{"menu_item_id", itemId + 1}, {"quantity", 1},
                                         {"modifiers", QJsonArray{QJsonObject{{"modifier_option_id", 7},
                                                                              {"quantity", 1}}}}}}},
        {"cart_snapshot", QJsonArray{QJsonObject{{"menu_item_id", itemId}, {"name", "Masala tea"},
                                                 {"quantity", 1 + index % 3}, {"unit_price", 2.5},
                                                 {"line_total", 2.5 * (1 + index % 3)}}}},
        {"type", index % 2 ? "takeaway" : "dine_in"},
        {"pos_register_payment", QJsonObject{{"method", "cash"}, {"cash_tendered", 20}}},
    };
}

void BM_SyncThousandQueuedSales(benchmark::State &state)
{
    for (auto _ : state) {
        // Every pass starts from an empty database and a new server, set up while timing is
        // paused. The objects are declared in order of dependence, so they are destroyed in
        // reverse: the sync service goes before the API, server and database it works with.
        state.PauseTiming();
        QTemporaryDir dir;
        PosDatabase database(dir.filePath("pos.db"));
        PosDatabase::setInstance(&database);
        FakePosServer server;
        server.listen();
        server.setReply("GET", "/api/v1/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
        server.serveIdempotentOrders("/api/v1/pos/orders");

        QNetworkAccessManager network;
        PosApi api(&network);
        ConnectivityService connectivity(&api);
        OrderSyncService sync(&api, &connectivity);
        // An hour is far longer than the 60-second limit below, so the interval timer cannot start
        // an extra round; the one begun by configure() is what gets measured.
        sync.setSyncInterval(std::chrono::hours(1));

        PosSession session;
        session.serverUrl = server.url();
        session.token = "bench";
        session.restaurantId = 1;
        session.branchId = 1;
        // Each sale is waited for, so all are stored under their own ids before timing starts.
        for (int i = 0; i < kSales; ++i) {
            posWait(PendingOrderStore::create(session.branchId, QStringLiteral("bench-sale-%1").arg(i),
                                               salePayload(i), QStringLiteral("bench|1|1"),
                                               PendingOrderScope::forSession(session)));
        }
        connectivity.updateServerUrl(server.url());
        // Done while paused, so the connectivity check is not part of the measured time.
        posWait(connectivity.checkConnectivity());

        // Signing in with sales queued: configure() recovers, counts and sends them.
        state.ResumeTiming();
        sync.configure(session);
        QElapsedTimer limit;
        limit.start();
        // The count alone is not enough to stop: the server can have the last order before the
        // client has recorded it, so the loop also waits for syncing to end. Processing events
        // keeps the requests moving, and the limit ends a run that gets stuck.
        while ((server.createdOrderCount() < kSales || sync.isSyncing()) && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.PauseTiming();

        // Asks for exactly 1,000 orders, so a surplus fails just as a shortage does, and for no
        // sales left in the queue.
        const bool complete = server.createdOrderCount() == kSales && sync.pendingCount() == 0;
        sync.dispose();
        if (!complete) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 of %2 sales placed, %3 still queued")
                                               .arg(server.createdOrderCount())
                                               .arg(kSales)
                                               .arg(sync.pendingCount())));
            // The loop has to be left after SkipWithError(), which marks the run as failed but
            // does not stop it.
            break;
        }
        // Pairs with the pause above; the next pass begins by pausing again and needs a running
        // timer.
        state.ResumeTiming();
    }
    state.counters["sales"] = kSales;
}
// Wall-clock time is used because much of a sync is spent waiting for replies, which CPU time
// would leave out.
BENCHMARK(BM_SyncThousandQueuedSales)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

#endif

// Stays outside the header check, so the program still builds, with no benchmarks in it, where the
// fake server's header is absent.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

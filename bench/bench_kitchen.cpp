/*
 * Times what one poll of the kitchen board costs once the reply has arrived. boardReply makes the
 * JSON text, ordersByStatus takes the status map out of it, parseKitchenBoard turns that into
 * records, and the controller in KitchenRun applies them before the docked list is built from its
 * lanes. One benchmark starts from the decoded map and the other from the text, so their
 * difference is the JSON decoding. Both apply the board once before timing starts, so the loop
 * measures repeated polls of a board the controller has already been given.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "models/kitchen_models.h"
#include "providers/kitchen_controller.h"
#include "utils/kitchen_board.h"

namespace {

// A busy kitchen: 200 tickets over the four statuses, three lines each with
// modifiers, as the server sends the board reply.
QByteArray boardReply()
{
    // Each name serves as the key of its list and as the status of the tickets and lines in it, so
    // the three always agree.
    const char *statuses[] = {"pending", "confirmed", "preparing", "ready"};
    QJsonObject byStatus;
    // One hour back keeps every ticket in the past: the last one, n = 200, is created 1,400
    // seconds after this, about 37 minutes ago.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
    for (int s = 0; s < 4; ++s) {
        QJsonArray list;
        for (int i = 0; i < 50; ++i) {
            // Numbers run on across the statuses from 1 to 200, so no two tickets share an id: s =
            // 2 and i = 9 give 110.
            const int n = s * 50 + i + 1;
            QJsonArray lines;
            for (int l = 0; l < 3; ++l) {
                // Ticket 12 gets the line ids 120, 121 and 122. They stay unique while a ticket
                // has at most ten lines.
                lines.append(QJsonObject{{"id", n * 10 + l},
                                         {"menu_item_name", "Masala dosa"},
                                         {"quantity", 1 + l},
                                         {"kitchen_status", statuses[s]},
                                         {"notes", "less oil"},
                                         {"modifiers", QJsonArray{QJsonObject{{"modifier_name", "Spice"}, {"option_name", "Hot"}},
                                                                  QJsonObject{{"option_name", "Extra chutney"}}}}});
            }
            list.append(QJsonObject{{"id", n},
                                    {"kitchen_ticket_id", 5000 + n},
                                    {"status", statuses[s]},
                                    {"order_number", QStringLiteral("A-%1").arg(n)},
                                    {"kot_round", 1 + n % 2},
                                    {"kitchen_priority", n % 7 == 0 ? 1 : 0},
                                    {"type", n % 3 == 0 ? "delivery" : "dine_in"},
                                    {"source", n % 5 == 0 ? "zomato" : "pos"},
                                    {"table_name", "T4"},
                                    {"created_at", start.addSecs(n * 7).toUTC().toString(Qt::ISODateWithMs)},
                                    {"order_items", lines}});
        }
        byStatus.insert(QLatin1String(statuses[s]), list);
    }
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"orders_by_status", byStatus}}}}).toJson(QJsonDocument::Compact);
}

// The controller of one run, its preferences in a folder of their own.
struct KitchenRun
{
    // QCoreApplication keeps a reference to argc, so argc is declared first and outlives it.
    // Members are destroyed in reverse order: the controller goes first, then its folder, and the
    // application last.
    int argc = 0;
    QCoreApplication app{argc, nullptr};
    QTemporaryDir preferences;
    std::unique_ptr<KitchenController> kitchen;

    KitchenRun()
    {
        // Both calls come before the controller is made, because setPath does not affect QSettings
        // objects that already exist.
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, preferences.path());
        KitchenControllerTimings timings;
        // An empty chime keeps the run silent.
        timings.chime = [] {};
        kitchen = std::make_unique<KitchenController>(nullptr, nullptr, nullptr, timings);
    }
};

QJsonObject ordersByStatus(const QByteArray &bytes)
{
    // A missing or mistyped level gives an empty object instead of an error, so a change to the
    // reply's shape in boardReply must be repeated here.
    return QJsonDocument::fromJson(bytes).object().value("data").toObject().value("orders_by_status").toObject();
}

// One poll's work on a decoded reply: records, flush, ready clocks, new-ticket
// check, lanes, then the docked list.
void BM_KitchenPollOf200Tickets(benchmark::State &state)
{
    KitchenRun run;
    // Decoded once outside the loop, so each timed poll starts from the same ready JSON object.
    const QJsonObject byStatus = ordersByStatus(boardReply());
    run.kitchen->applyFetchedBoard(parseKitchenBoard(byStatus)); // the baseline
    for (auto _ : state) {
        run.kitchen->applyFetchedBoard(parseKitchenBoard(byStatus));
        const QList<KitchenDockEntry> dock =
            kitchenDockEntries(run.kitchen->lanes(), run.kitchen->queueRequired(), run.kitchen->ticketSort());
        benchmark::DoNotOptimize(dock.size());
    }
    state.counters["tickets"] = double(run.kitchen->totalActive());
}
BENCHMARK(BM_KitchenPollOf200Tickets)->Unit(benchmark::kMillisecond);

// The same with the reply's JSON text decoded first, as the server client does.
void BM_KitchenPollOf200TicketsFromBytes(benchmark::State &state)
{
    KitchenRun run;
    const QByteArray bytes = boardReply();
    run.kitchen->applyFetchedBoard(parseKitchenBoard(ordersByStatus(bytes)));
    for (auto _ : state) {
        // Unlike the benchmark above, the text is parsed again in every iteration.
        run.kitchen->applyFetchedBoard(parseKitchenBoard(ordersByStatus(bytes)));
        const QList<KitchenDockEntry> dock =
            kitchenDockEntries(run.kitchen->lanes(), run.kitchen->queueRequired(), run.kitchen->ticketSort());
        benchmark::DoNotOptimize(dock.size());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_KitchenPollOf200TicketsFromBytes)->Unit(benchmark::kMillisecond);

} // namespace

// The stock main is enough here because each KitchenRun brings its own application object. Two of
// them must not be alive at once.
BENCHMARK_MAIN();

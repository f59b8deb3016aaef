// The order board's poll without its request: decoding a 1,000-order reply,
// reading it into the board's records, and the ready-token bookkeeping with
// the day's sets written to the preferences (target: 10 ms a poll).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "services/customer_display/customer_display_controller.h"

namespace {

// Odd indexes go to ready and even ones to preparing, so 1,000 orders give 500 of each. Index 3
// becomes id 4, number "A-1003", token "103", ready.
QByteArray boardReply(int orders)
{
    QJsonArray preparing;
    QJsonArray ready;
    for (int i = 0; i < orders; ++i) {
        const QJsonObject order{{"id", i + 1}, {"order_number", QStringLiteral("A-%1").arg(1000 + i)},
                                {"token", QString::number(100 + i)},
                                {"status", i % 2 ? QStringLiteral("ready") : QStringLiteral("preparing")}};
        (i % 2 ? ready : preparing).append(order);
    }
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"preparing", preparing}, {"ready", ready}}}})
        .toJson(QJsonDocument::Compact);
}

void BM_BoardReplyRead(benchmark::State &state)
{
    // Serialised once; the loop times both the JSON parsing and the reading into records.
    const QByteArray body = boardReply(1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(CustomerBoardSnapshot::fromReply(QJsonDocument::fromJson(body).object()));
}
BENCHMARK(BM_BoardReplyRead)->Unit(benchmark::kMillisecond);

void BM_BoardPollWithoutRequest(benchmark::State &state)
{
    QTemporaryDir dir;
    // Test mode and the temporary path are set before the controller is created, so that settings
    // opened later go there and not to the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    const QByteArray body = boardReply(1000);
    CustomerDisplayController controller({}, nullptr);
    // The clock is held at noon, so the day cannot change during a run that passes midnight.
    const QDateTime noon(QDate::currentDate(), QTime(12, 0));
    controller.setClock([noon]() { return noon; });
    for (auto _ : state) {
        // The same reply is applied on every pass, so from the second poll on the controller gets
        // a board it has already seen.
        const CustomerBoardSnapshot board = CustomerBoardSnapshot::fromReply(QJsonDocument::fromJson(body).object());
        controller.applyBoardForTesting(board);
    }
    // Reads the final state after the loop, outside the timing.
    benchmark::DoNotOptimize(controller.state().ready.size());
}
BENCHMARK(BM_BoardPollWithoutRequest)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

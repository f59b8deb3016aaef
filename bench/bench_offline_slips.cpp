// Slips built on the register: the receipt of a 100-line sale queued offline
// (adapter and template renderer, no logo), and the re-wrapping of a
// 1,000-line item-wise day-end report for 58 mm paper.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "models/bootstrap.h"
#include "services/offline/offline_order_payload.h"
#include "services/offline/pending_order.h"
#include "services/printing/offline_print_adapter.h"
#include "services/printing/receipt_template_renderer.h"
#include "services/printing/report_slip_layout.h"
#include "support/pos_wait.h"

namespace {

// Builds the menu through fromJson(), so the sale is made from parsed records. One tax is marked
// included and the other not, and a service charge is enabled, so the venue data holds both kinds
// of tax.
PosBootstrap menuBootstrap()
{
    QJsonArray items;
    for (int i = 0; i < 20; ++i) {
        // Dish 5, for example, has id 105 and price 85, a Family variant 1005 at 125, and options
        // 2005 at no charge and 3005 at minus 5. Every dish needs its variant and modifier group,
        // because the sale below takes the first of each.
        items.append(QJsonObject{
            {"id", 100 + i}, {"name", QStringLiteral("Masala dosa %1").arg(i)}, {"price", 80 + i},
            {"variants", QJsonArray{QJsonObject{{"id", 1000 + i}, {"name", "Family"}, {"price", 120 + i}}}},
            {"modifiers", QJsonArray{QJsonObject{{"id", 1}, {"name", "Extras"}, {"options", QJsonArray{
                QJsonObject{{"id", 2000 + i}, {"name", "Extra chutney"}, {"price_adjustment", 0}},
                QJsonObject{{"id", 3000 + i}, {"name", "No ghee"}, {"price_adjustment", -5}}}}}}}});
    }
    QJsonObject boot{
        {"restaurant", QJsonObject{{"id", 3}, {"name", "Spice Route"}, {"default_currency", "INR"},
                                   {"tax_settings", QJsonObject{{"taxes", QJsonArray{
                                       QJsonObject{{"name", "CGST"}, {"rate", 2.5}, {"included", true}},
                                       QJsonObject{{"name", "SGST"}, {"rate", 2.5}, {"included", false}}}}}},
                                   {"service_charge", QJsonObject{{"enabled", true}, {"rate", 10}, {"label", "Service"}}}}},
        {"branch", QJsonObject{{"id", 9}, {"name", "MG Road"}, {"address", "12 MG Road"}}},
        {"categories", QJsonArray{QJsonObject{{"id", 1}, {"name", "Tiffin"}, {"menu_items", items}}}},
    };
    return PosBootstrap::fromJson(boot);
}

// Needs a bootstrap with at least one category, whose dishes each have a variant and a modifier
// group; first() must not be called on an empty list.
PendingOrder hundredLineSale(const PosBootstrap &bootstrap)
{
    QList<CartLine> lines;
    const QList<MenuItem> &menu = bootstrap.categories.first().items;
    for (int i = 0; i < 100; ++i) {
        CartLine line;
        line.item = menu[i % menu.size()];
        line.variant = line.item.variants.first();
        line.modifiers = line.item.modifiers.first().options;
        line.quantity = 1 + i % 3;
        line.notes = QStringLiteral("line %1").arg(i);
        lines.append(line);
    }
    OfflineOrderExtras extras;
    extras.tableId = 12;
    extras.notes = QStringLiteral("Birthday table");
    PendingOrder order;
    order.localUuid = QStringLiteral("bench");
    // A fixed moment, so the sale does not change from run to run.
    order.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7), Qt::UTC);
    order.orderData = buildOfflineOrderPayload(lines, QStringLiteral("dine_in"), QJsonObject{{"method", "cash"}}, extras);
    // The token is added to the finished payload, as buildOfflineOrderPayload() is not given one.
    order.orderData.insert("offline_token", 42);
    return order;
}

void BM_OfflineReceiptFromPendingOrder100Lines(benchmark::State &state)
{
    const PosBootstrap bootstrap = menuBootstrap();
    const PendingOrder sale = hundredLineSale(bootstrap);
    ReceiptTemplate defaults;
    // The block list is filled in explicitly and built once, outside the timed loop.
    defaults.blocks = ReceiptTemplate::defaultBlocks();
    for (auto _ : state) {
        // Turning the queued sale into a print order and taking the venue from the bootstrap are
        // timed along with the rendering, since both happen again on each pass.
        const ReceiptTemplateRenderer renderer(OfflinePrintAdapter::orderFromPending(bootstrap, sale),
                                               bootstrap.receiptSettings, defaults,
                                               OfflinePrintAdapter::venueFromBootstrap(bootstrap));
        const QByteArray bytes = posWait(renderer.buildBytes());
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(BM_OfflineReceiptFromPendingOrder100Lines)->Unit(benchmark::kMicrosecond);

// Server lines: code, name cut to 28 columns with "...", quantity, amount;
// the rows carry the full names. The lines as the printer path lays them out.
void BM_WrapItemWiseReport1000Lines(benchmark::State &state)
{
    QJsonArray commands{QJsonObject{{"type", "init"}},
                        QJsonObject{{"type", "text"}, {"text", "Code  Description                  Qty    Amount"}}};
    QJsonArray rows;
    for (int i = 0; i < 1000; ++i) {
        // Pads the number with zeros to four digits, so 7 becomes "I0007" and every code is five
        // characters long.
        const QString code = QStringLiteral("I%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("Hyderabadi chicken dum biryani family pack no %1").arg(i);
        // 25 characters plus three dots fill the 28 columns. The cut falls before the number, so
        // every printed name reads "Hyderabadi chicken dum bi..." and only the full names in the
        // rows tell the dishes apart.
        const QString printed = name.left(25) + QStringLiteral("...");
        const QString amount = QStringLiteral("%1.00").arg(100 + i);
        // The fields add up to 6 + 28 + 4 + 10 = 48 columns, more than the 32 requested below, so
        // these lines cannot be kept as they are.
        commands.append(QJsonObject{{"type", "text"},
                                    {"text", code.leftJustified(6) + printed.leftJustified(28)
                                                 + QString::number(1 + i % 9).rightJustified(4) + amount.rightJustified(10)}});
        // Rows are appended in the same order as their printed lines, with the same code, quantity
        // and amount. The init and heading commands have no row, so row 0 belongs to command 2.
        rows.append(QJsonObject{{"code", code}, {"name", name}, {"qty", 1 + i % 9}, {"amount", 100 + i}});
    }
    // Built before the loop, so only the layout is timed.
    const QJsonObject document{{"commands", commands}, {"rows", rows}};
    for (auto _ : state) {
        const PrintLines out = report_slip::layOutReportItemNames(document, commands, 32);
        benchmark::DoNotOptimize(out.lines.size());
    }
}
BENCHMARK(BM_WrapItemWiseReport1000Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object exists before the benchmarks and outlives them, as Qt needs it for
    // event handling.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

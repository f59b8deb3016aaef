/*
 * Times one call of computeOrderTotalsPreview on a fixed in-memory dine-in order. The fixture
 * builds lines, charges, surcharge settings, service charge and taxes in its constructor, before
 * the timed loop, so only the calculation is measured. Each pass reads the same const fixture,
 * which keeps passes comparable.
 */
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include "utils/totals.h"

namespace {

// A busy dine-in ticket: 300 lines, every tenth item with its own surcharge,
// charges applied per item so that every line map is read.
struct TicketFixture
{
    QList<QJsonObject> lines;
    QJsonObject charges;
    QJsonObject surchargeSettings;
    ServiceChargeConfig service;
    TaxSettings taxes;
    // Sum of the line totals alone, without charges or taxes; it is passed to the calculation
    // beside the lines, so the two must agree.
    double subtotal = 0.0;

    TicketFixture()
    {
        const QJsonObject ownSurcharge{
            {"dine_in", QJsonArray{QJsonObject{{"label", "Corkage"}, {"amount", 1.5}}}}};
        for (int i = 0; i < 300; ++i) {
            const int quantity = 1 + i % 4;
            const double total = (4.25 + (i % 17) * 0.35) * quantity;
            QJsonObject line{{"menu_item_id", 1000 + i}, {"quantity", quantity}, {"total", total}};
            // The key is present on all lines, null on the 270 without a surcharge of their own.
            line.insert("order_type_surcharges", i % 10 == 0 ? QJsonValue(ownSurcharge) : QJsonValue());
            lines.append(line);
            subtotal += total;
        }
        charges = QJsonObject{
            {"dine_in", QJsonArray{QJsonObject{{"label", "Table service"}, {"amount", 5}, {"mode", "percent"},
                                               {"taxable", true}},
                                   QJsonObject{{"label", "Cover"}, {"amount", 0.5}}}}};
        surchargeSettings = defaultSurchargeSettings();
        // Replaces just the dine_in entry; the other defaults stay.
        surchargeSettings.insert("dine_in", QJsonObject{{"strategy", "global"}, {"global_application", "per_item"}});
        service = ServiceChargeConfig::fromJson(QJsonObject{{"enabled", true}, {"rate", 10}, {"taxable", true}});
        taxes = TaxSettings::fromJson(QJsonObject{
            {"taxes", QJsonArray{QJsonObject{{"name", "GST"}, {"rate", 5}, {"included", true}},
                                 QJsonObject{{"name", "City tax"}, {"rate", 2}, {"included", false}}}}});
    }
};

void BM_OrderTotalsPreview300Lines(benchmark::State &state)
{
    const TicketFixture f;
    for (auto _ : state) {
        OrderTotalsPreview preview = computeOrderTotalsPreview(
            f.lines, QStringLiteral("dine_in"), f.charges, f.service, f.surchargeSettings, f.taxes, f.subtotal,
            12.5);
        benchmark::DoNotOptimize(preview);
    }
}
BENCHMARK(BM_OrderTotalsPreview300Lines)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Thermal slips as bytes: a 100-line receipt from a server print object, and
// a 100-item offline order through the receipt template with its logo
// already cached (the logo is served once by the loopback fake server).

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include "services/printing/print_object_executor.h"
#include "services/printing/receipt_template_renderer.h"
#include "services/printing/thermal_logo.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"

namespace {

// Points to the server that main() owns and is set there before anything calls logoUrl(), which
// uses it without a null check.
FakePosServer *g_server = nullptr;

QString logoUrl()
{
    return g_server->url() + QStringLiteral("/logo.png");
}

// Has the shape of a server reply, with the commands inside "print_object"; payloadFrom() is given
// the whole object. The logo's width and alignment here must match a size warmed in main(), or the
// first build has to fetch it.
QJsonObject serverReceipt()
{
    QJsonArray commands{
        QJsonObject{{"type", "logo"}, {"url", logoUrl()}, {"align", "center"}, {"max_width_dots", 230}},
        QJsonObject{{"type", "text"}, {"text", "Spice Route"}, {"style", "title"}, {"align", "center"}},
        QJsonObject{{"type", "text"}, {"text", "MG Road, Bengaluru"}, {"align", "center"}},
        QJsonObject{{"type", "divider"}},
    };
    for (int i = 0; i < 100; ++i) {
        commands.append(QJsonObject{{"type", "row"},
                                    {"left", QStringLiteral("%1x Paneer tikka masala with butter naan %2").arg(1 + i % 3).arg(i)},
                                    {"right", QStringLiteral("Rs. %1.00").arg(120 + i)}});
    }
    commands.append(QJsonObject{{"type", "divider"}});
    // The total is typed in, not computed: 100 amounts from 120 to 219 add up to 16,950. Update it
    // if the rows change.
    commands.append(QJsonObject{{"type", "row"}, {"left", "TOTAL"}, {"right", "Rs. 16,950.00"}, {"style", "bold"}});
    commands.append(QJsonObject{{"type", "qr"}, {"data", "https://example.test/track/ORD-1042"}, {"align", "center"}});
    commands.append(QJsonObject{{"type", "cut"}});
    return QJsonObject{{"print_object", QJsonObject{{"receipt_width", "80mm"}, {"commands", commands}}}};
}

OfflinePrintOrder offlineOrder()
{
    OfflinePrintOrder order;
    order.token = QStringLiteral("L11-42");
    order.orderType = QStringLiteral("takeaway");
    order.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    order.customerName = QStringLiteral("Asha");
    for (int i = 0; i < 100; ++i) {
        OfflinePrintItem item;
        item.name = QStringLiteral("Masala dosa %1").arg(i);
        item.variantName = QStringLiteral("Large");
        item.quantity = 1 + i % 3;
        item.unitPrice = 80 + i;
        item.lineTotal = item.unitPrice * double(item.quantity);
        item.modifiers = {OfflinePrintModifier{QStringLiteral("Extra chutney"), 10}};
        order.items.append(item);
        order.subtotal += item.lineTotal;
    }
    order.taxLines = {OfflinePrintTaxLine{QStringLiteral("GST"), 5, order.subtotal * 0.05, false}};
    order.total = order.subtotal * 1.05;
    return order;
}

void BM_PrintObjectReceipt100Lines(benchmark::State &state)
{
    // Unwrapping the reply and creating the executor happen once, outside the loop, which leaves
    // the building of bytes from the commands as the timed part.
    const QJsonObject payload = PrintObjectExecutor::payloadFrom(serverReceipt());
    const PrintObjectExecutor executor = PrintObjectExecutor::fromPayload(payload);
    const QJsonArray commands = PrintObjectExecutor::commandsFromPayload(payload);
    for (auto _ : state) {
        const QByteArray bytes = posWait(executor.buildBytes(commands));
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(BM_PrintObjectReceipt100Lines)->Unit(benchmark::kMicrosecond);

void BM_OfflineReceipt100Items(benchmark::State &state)
{
    PrintVenueContext venue;
    venue.restaurantName = QStringLiteral("Spice Route");
    venue.branchName = QStringLiteral("MG Road");
    venue.currency = QStringLiteral("INR");
    venue.logoUrl = logoUrl();
    // One renderer serves all passes, so making the order and constructing the renderer are not
    // timed. Settings and template are the default-constructed ones.
    const ReceiptTemplateRenderer renderer(offlineOrder(), PosReceiptSettings(), ReceiptTemplate(), venue);
    for (auto _ : state) {
        const QByteArray bytes = posWait(renderer.buildBytes());
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(BM_OfflineReceipt100Items)->Unit(benchmark::kMicrosecond);

// Encodes the picture in memory, with no file needed. At 300 pixels it is wider than the 230-dot
// limit in the receipt above. The byte array is declared before the buffer that writes into it, so
// it outlives the buffer.
QByteArray logoPng()
{
    QImage image(300, 120, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Lives until main() returns, so the pointer stays valid for all benchmarks. The logo reply is
    // registered before the first request for it.
    FakePosServer server;
    server.listen();
    server.setReply("GET", "/logo.png", FakeReply::raw(200, logoPng(), "image/png"));
    g_server = &server;
    // Warm the logo cache for both callers' sizes and alignments.
    posWait(ThermalLogo::rasterBytes(230, 576, logoUrl(), QStringLiteral("center")));
    // Asks for the same width without naming an alignment, as a caller that relies on the default
    // would.
    posWait(ThermalLogo::rasterBytes(230, 576, logoUrl()));
    // Must follow the warming calls; otherwise the first timed receipt would include the logo's
    // download and conversion.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The USB customer displays' pictures: the DQ11 payment frame (QR, texts and
// RGB565, redrawn every second while a QR counts down), the RGB565 conversion
// alone, and the DQR-222's cart picture with its JPEG encoding.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "services/customer_display/dq11_frames.h"
#include "services/customer_display/dqr222_commands.h"

namespace {

// The am and tn parts repeat the amount 482.5 and the order number A-1042 that the benchmarks pass
// to paymentImage, so change them together to keep the frame consistent.
const QString upi = QStringLiteral("upi://pay?pa=spiceroute@okbank&pn=Spice%20Route%20Kitchen&am=482.50&cu=INR&tn=A-1042");

// Times drawing and conversion together. BM_Dq11Rgb565 times the conversion alone, so the
// difference between the two is roughly the cost of drawing.
void BM_Dq11PaymentFrame(benchmark::State &state)
{
    Dq11Frames frames;
    // Read once, so every iteration draws the same countdown with 272 seconds left, which is 4 min
    // 32 s.
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        const QImage image = frames.paymentImage(now.addSecs(272), now, QStringLiteral("A-1042"), upi,
                                                 QStringLiteral("Spice Route Kitchen"), 482.5);
        benchmark::DoNotOptimize(Dq11Frames::toRgb565(image));
    }
}
BENCHMARK(BM_Dq11PaymentFrame)->Unit(benchmark::kMillisecond);

void BM_Dq11Rgb565(benchmark::State &state)
{
    Dq11Frames frames;
    const QDateTime now = QDateTime::currentDateTime();
    // Drawn before the loop, so that none of the drawing is counted in the conversion's time.
    const QImage image = frames.paymentImage(now.addSecs(272), now, QStringLiteral("A-1042"), upi,
                                             QStringLiteral("Spice Route Kitchen"), 482.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(Dq11Frames::toRgb565(image));
}
BENCHMARK(BM_Dq11Rgb565)->Unit(benchmark::kMillisecond);

void BM_Dqr222CartJpeg(benchmark::State &state)
{
    QJsonArray items;
    for (int i = 0; i < 12; ++i)
        items.append(QJsonObject{{"name", QStringLiteral("Paneer tikka masala %1").arg(i)}, {"quantity", 1 + i % 3},
                                 {"price", 120.0 + i}});
    const QJsonObject cart{{"items", items}, {"restaurant_name", "Spice Route Kitchen"}, {"subtotal", 2000.0},
                           {"total", 2100.0}};
    // The bill takes the form billJson writes and is parsed back once here, which leaves only
    // rendering and encoding in the loop.
    const QJsonObject bill = QJsonDocument::fromJson(dqr222_commands::billJson(cart)).object();
    for (auto _ : state)
        benchmark::DoNotOptimize(dqr222_commands::renderCartJpeg(bill));
}
BENCHMARK(BM_Dqr222CartJpeg)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object is constructed, because Qt picks its platform
    // plugin there. Offscreen lets the benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the bundled face needs the font database
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

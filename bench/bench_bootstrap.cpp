// Reading a large branch bootstrap: 20,000 menu items with variants,
// modifier groups and translations.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <malloc.h>
#include <memory>
#include <optional>

#include "models/bootstrap.h"

namespace {

constexpr int kItems = 20000;
constexpr int kItemsPerCategory = 100;

QJsonObject translations(const QString &name)
{
    QJsonObject out;
    for (const char *lang : {"hi", "ar", "fr"}) {
        out.insert(QLatin1String(lang),
                   QJsonObject{{"name", name + u' ' + QLatin1String(lang)},
                               {"description", QStringLiteral("Description of ") + name + u' ' + QLatin1String(lang)}});
    }
    return out;
}

QJsonObject menuItem(int id)
{
    const QString name = QStringLiteral("Item %1").arg(id);
    QJsonObject item{
        {"id", id},
        {"name", name},
        {"price", 50 + (id % 400) * 0.25},
        {"description", QStringLiteral("House special number %1 with rice and salad").arg(id)},
        {"image_url", QStringLiteral("storage/items/%1.jpg").arg(id)},
        {"item_type", id % 3 == 0 ? "veg" : "non_veg"},
        {"barcode", QStringLiteral("89%1").arg(id, 10, 10, QLatin1Char('0'))},
        {"is_available", true},
        {"schedule", QJsonObject{{"mode", "always"}, {"is_live_now", true}, {"hidden_reason", QJsonValue()}}},
        {"translations", translations(name)},
    };
    if (id % 4 == 1) {
        QJsonArray variants;
        for (int v = 0; v < 3; ++v)
            variants.append(QJsonObject{{"id", id * 10 + v},
                                        {"name", QStringList{"Small", "Medium", "Large"}.at(v)},
                                        {"price", 40 + v * 20}});
        item.insert("variants", variants);
    } else if (id % 4 == 2) {
        QJsonArray groups;
        for (int g = 0; g < 2; ++g) {
            QJsonArray options;
            for (int o = 0; o < 4; ++o)
                options.append(QJsonObject{{"id", (id * 10 + g) * 10 + o},
                                           {"name", QStringLiteral("Option %1").arg(o)},
                                           {"price_adjustment", o * 1.5}});
            groups.append(QJsonObject{{"id", id * 10 + g},
                                      {"name", g == 0 ? "Spice level" : "Extras"},
                                      {"is_required", g == 0},
                                      {"min_selections", g == 0 ? 1 : 0},
                                      {"max_selections", g == 0 ? 1 : 4},
                                      {"options", options}});
        }
        item.insert("modifiers", groups);
    }
    return item;
}

QByteArray bootstrapBytes()
{
    static const QByteArray bytes = [] {
        QJsonArray categories;
        for (int start = 0; start < kItems; start += kItemsPerCategory) {
            QJsonArray items;
            for (int id = start + 1; id <= start + kItemsPerCategory; ++id)
                items.append(menuItem(id));
            const QString name = QStringLiteral("Category %1").arg(start / kItemsPerCategory);
            categories.append(QJsonObject{{"id", start / kItemsPerCategory + 1},
                                          {"name", name},
                                          {"translations", translations(name)},
                                          {"menu_items", items}});
        }
        QJsonArray popular;
        for (int id = 1; id <= 20; ++id)
            popular.append(menuItem(id));
        const QJsonObject root{
            {"restaurant", QJsonObject{
                {"id", 1}, {"name", "Bench Bistro"}, {"default_currency", "INR"},
                {"tax_settings", QJsonObject{{"prices_include_tax", false}, {"tax_rate", 5},
                                             {"taxes", QJsonArray{QJsonObject{{"name", "CGST"}, {"rate", 2.5}},
                                                                  QJsonObject{{"name", "SGST"}, {"rate", 2.5}}}}}},
                {"service_charge", QJsonObject{{"enabled", true}, {"rate", 10}}},
                {"ordering", QJsonObject{{"pos_order_types", QJsonArray{"dine_in", "takeaway", "delivery"}}}},
                {"tips", QJsonObject{{"presets", QJsonArray{5, 10, 15}}}}}},
            {"branch", QJsonObject{{"id", 2}, {"name", "Main"}, {"address", "1 High Street"}}},
            {"categories", categories},
            {"popular_items", popular},
            {"pos_terminals", QJsonArray{QJsonObject{{"id", 1}, {"code", "pos-1"}, {"name", "Front"}}}},
            {"sync", QJsonObject{{"menu_revision", "m1"}, {"bootstrap_revision", "b1"}}},
            {"payment_gateways", QJsonArray{QJsonObject{{"slug", "upi"}}}},
            {"permissions", QJsonArray{"access_pos", "view_reports", "view_menu"}},
            {"languages", QJsonObject{
                {"show_switcher", true},
                {"supported", QJsonArray{QJsonObject{{"code", "hi"}, {"name", "Hindi"}},
                                         QJsonObject{{"code", "ar"}, {"name", "Arabic"}, {"is_rtl", true}}}},
                {"catalogs", QJsonObject{{"hi", QJsonObject{{"cartTitle", "Cart"}}}}}}},
        };
        return QJsonDocument(root).toJson(QJsonDocument::Compact);
    }();
    return bytes;
}

// Resident memory figures of this process in bytes, from /proc/self/status.
struct MemoryFigures
{
    qint64 rss = 0;
    qint64 hwm = 0;
};

MemoryFigures readMemory()
{
    MemoryFigures figures;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return figures;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const auto kib = [&line]() { return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024; };
        if (line.startsWith("VmRSS:"))
            figures.rss = kib();
        else if (line.startsWith("VmHWM:"))
            figures.hwm = kib();
    }
    return figures;
}

// Resets VmHWM to the current RSS (Linux "clear_refs" 5); false when refused.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && clear.write("5", 1) == 1;
}

// One-shot: how much the resident set grows at its peak while the reading
// runs; everything it builds is still alive when the figure is taken.
template <typename Read>
void measurePeak(benchmark::State &state, Read read)
{
    const qint64 jsonBytes = bootstrapBytes().size();
    qint64 peakExtra = 0;
    bool peakReset = false;
    for (auto _ : state) {
        malloc_trim(0);
        peakReset = resetPeak();
        const MemoryFigures before = readMemory();
        read([&] {
            const MemoryFigures during = readMemory();
            peakExtra = std::max(during.hwm, during.rss) - before.rss;
        });
    }
    state.counters["json_bytes"] = static_cast<double>(jsonBytes);
    state.counters["peak_extra_bytes"] = static_cast<double>(peakExtra);
    state.counters["peak_extra_x_json"] = static_cast<double>(peakExtra) / jsonBytes;
    state.counters["peak_reset_ok"] = peakReset ? 1 : 0;
}

void BM_PeakExtraMemoryFromBytes(benchmark::State &state)
{
    const QByteArray bytes = bootstrapBytes();
    measurePeak(state, [&bytes](auto takeFigures) {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        const PosBootstrap boot = PosBootstrap::fromJson(doc.object());
        benchmark::DoNotOptimize(boot.categories.size());
        takeFigures();
    });
}
BENCHMARK(BM_PeakExtraMemoryFromBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeakExtraMemoryFromParsedObject(benchmark::State &state)
{
    const QJsonObject root = QJsonDocument::fromJson(bootstrapBytes()).object();
    measurePeak(state, [&root](auto takeFigures) {
        const PosBootstrap boot = PosBootstrap::fromJson(root);
        benchmark::DoNotOptimize(boot.categories.size());
        takeFigures();
    });
}
BENCHMARK(BM_PeakExtraMemoryFromParsedObject)->Iterations(1)->Unit(benchmark::kMillisecond);

// The timings cover the reading only; freeing what it built is reported
// apart as teardown_ms, since a register keeps its bootstrap.
template <typename Read>
void timeReading(benchmark::State &state, Read read)
{
    double teardownNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto built = read();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        built.reset();
        teardownNs += static_cast<double>(timer.nsecsElapsed());
    }
    state.counters["json_bytes"] = static_cast<double>(bootstrapBytes().size());
    state.counters["teardown_ms"] = teardownNs / 1e6 / static_cast<double>(state.iterations());
}

void BM_FromParsedObject(benchmark::State &state)
{
    const QJsonObject root = QJsonDocument::fromJson(bootstrapBytes()).object();
    timeReading(state, [&root] {
        auto boot = std::make_unique<PosBootstrap>(PosBootstrap::fromJson(root));
        benchmark::DoNotOptimize(boot->categories.size());
        return boot;
    });
}
BENCHMARK(BM_FromParsedObject)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FromBytes(benchmark::State &state)
{
    const QByteArray bytes = bootstrapBytes();
    struct Built
    {
        QJsonDocument doc;
        std::optional<PosBootstrap> boot;
    };
    timeReading(state, [&bytes] {
        auto built = std::make_unique<Built>();
        built->doc = QJsonDocument::fromJson(bytes);
        built->boot = PosBootstrap::fromJson(built->doc.object());
        benchmark::DoNotOptimize(built->boot->categories.size());
        return built;
    });
}
BENCHMARK(BM_FromBytes)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

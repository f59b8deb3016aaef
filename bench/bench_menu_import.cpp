/*
 * Times two jobs on large made-up input: turning a menu into spreadsheet rows, CSV text or an
 * Excel workbook, and finding the dishes in page text. The input is built before each timing loop,
 * so its cost stays out of the results. The CSV benchmark covers rows() and csv() together, the
 * rows-only one covers rows() alone, and the Excel one starts from finished rows, so the cost of
 * making rows can be told apart from the cost of writing them. The page benchmarks publish the
 * number of dishes found, so a reader that became fast by missing dishes would show up.
 */
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

#include "services/menu_import/menu_spreadsheet_export.h"
#include "services/menu_import/zomato_menu.h"

namespace {

// 5,000 items in 250 categories, each with three variants and two modifiers of
// three options: ten rows an item, about 50,000 rows in all.
QJsonObject bigMenu()
{
    // The ids 0 to 39 made here are the ones the dishes refer to through "% 40" below; change both
    // numbers together or some dishes will name modifiers that do not exist.
    QJsonArray modifiers;
    for (int m = 0; m < 40; ++m) {
        QJsonArray options;
        for (int o = 0; o < 3; ++o)
            options.append(QJsonObject{{"name", QStringLiteral("Option %1-%2").arg(m).arg(o)}, {"price_adjustment", 0.5 * o}});
        modifiers.append(QJsonObject{{"id", m}, {"name", QStringLiteral("Modifier %1").arg(m)}, {"type", "single"},
                                     {"is_required", m % 2 == 0}, {"min_selections", 0}, {"max_selections", 1},
                                     {"sort_order", m}, {"options", options}});
    }
    QJsonArray categories;
    for (int c = 0; c < 250; ++c) {
        QJsonArray items;
        for (int i = 0; i < 20; ++i) {
            QJsonArray variants;
            for (int v = 0; v < 3; ++v)
                variants.append(QJsonObject{{"name", QStringLiteral("Size %1").arg(v)}, {"price", 100 + v * 20.5}});
            // The comma and quotes in the name force CSV quoting on these rows. Modifier ids wrap
            // round: category 39, dish 0 gets 39 and 0, so the two ids of a dish always differ.
            items.append(QJsonObject{{"name", QStringLiteral("Dish, \"special\" %1-%2").arg(c).arg(i)},
                                     {"description", "Slow cooked; served hot"},
                                     {"price", 99.5 + i},
                                     {"item_type", i % 2 ? "veg" : "non_veg"},
                                     {"preparation_time", 15},
                                     {"sort_order", i},
                                     {"variants", variants},
                                     {"modifier_ids", QJsonArray{(c + i) % 40, (c + i + 1) % 40}}});
        }
        categories.append(QJsonObject{{"name", QStringLiteral("Category %1").arg(c)}, {"sort_order", c}, {"items", items}});
    }
    return QJsonObject{{"categories", categories}, {"modifiers", modifiers}};
}

// A 5 MB page: 2,000 dishes in JSON-LD among long scripts and markup.
QString bigPage()
{
    QString sections;
    for (int s = 0; s < 40; ++s) {
        QStringList dishes;
        // The placeholders are filled in order, so dish 7 of section 2 is named "Dish 2-7" and
        // costs "107.00", a price held as a string.
        for (int d = 0; d < 50; ++d)
            dishes << QStringLiteral(R"({"@type":"MenuItem","name":"Dish %1-%2","description":"%3","offers":{"@type":"Offer","price":"%4.00","priceCurrency":"INR"}})")
                          .arg(s)
                          .arg(d)
                          .arg(QString(120, u'x'))
                          .arg(100 + d);
        // Sections after the first bring their own leading comma, which keeps the joined text a
        // valid JSON array.
        sections += (s ? QStringLiteral(",") : QString()) + QStringLiteral(R"({"@type":"MenuSection","name":"Section %1","hasMenuItem":[%2]})").arg(s).arg(dishes.join(u','));
    }
    QString page = QStringLiteral("<html><head><script>var config = {\"price\": 1};</script>");
    // The filler comes before the dishes, so they sit at the far end of the page. The text is
    // plain ASCII, so size() equals its length in bytes; the dishes then add roughly half a
    // million more.
    while (page.size() < 4'700'000)
        page += QStringLiteral("<div class=\"card\"><span>Lorem ipsum dolor sit amet</span></div>\n");
    page += QStringLiteral(R"(<script type="application/ld+json">{"@type":"Restaurant","hasMenu":{"hasMenuSection":[)") + sections
            + QStringLiteral("]}}</script></head></html>");
    return page;
}

void BM_MenuRowsAndCsv(benchmark::State &state)
{
    const QJsonObject menu = bigMenu();
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<MenuSheetRow> sheet = MenuSpreadsheetExport::rows(menu, MenuExportOptions{});
        const QByteArray csv = MenuSpreadsheetExport::csv(sheet);
        rows = sheet.size();
        benchmark::DoNotOptimize(csv.size());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_MenuRowsAndCsv)->Unit(benchmark::kMillisecond);

void BM_MenuRowsOnly(benchmark::State &state)
{
    // The menu is built outside the loop; passing the size to DoNotOptimize keeps the otherwise
    // unused result from being discarded.
    const QJsonObject menu = bigMenu();
    for (auto _ : state)
        benchmark::DoNotOptimize(MenuSpreadsheetExport::rows(menu, MenuExportOptions{}).size());
}
BENCHMARK(BM_MenuRowsOnly)->Unit(benchmark::kMillisecond);

void BM_MenuExcel(benchmark::State &state)
{
    const QList<MenuSheetRow> sheet = MenuSpreadsheetExport::rows(bigMenu(), MenuExportOptions{});
    for (auto _ : state) {
        const QByteArray workbook = MenuSpreadsheetExport::excel(sheet);
        benchmark::DoNotOptimize(workbook.size());
    }
}
BENCHMARK(BM_MenuExcel)->Unit(benchmark::kMillisecond);

void BM_OutletPageDishes(benchmark::State &state)
{
    const QString page = bigPage();
    qsizetype dishes = 0;
    for (auto _ : state) {
        dishes = zomatoDishesInPage(page).size();
        benchmark::DoNotOptimize(dishes);
    }
    state.counters["dishes"] = double(dishes);
    // The conversion to UTF-8 happens after the loop, so it is not timed.
    state.counters["MB"] = double(page.toUtf8().size()) / 1e6;
}
BENCHMARK(BM_OutletPageDishes)->Unit(benchmark::kMillisecond);

// 500 names nested in one another around a 50,000-character name (54 KB):
// the reader once rendered every subtree again at each level.
void BM_OutletDeepPage(benchmark::State &state)
{
    // Built from the inside out: 500 openings of 8 characters, the long quoted name, then 500
    // closing braces, which must match the openings for the JSON to be valid.
    QString page;
    for (int i = 0; i < 500; ++i)
        page += QStringLiteral(R"({"name":)");
    page += u'"' + QString(50000, u'x') + u'"';
    for (int i = 0; i < 500; ++i)
        page += u'}';
    // The nest becomes the value of category_name, beside a menu_items list holding one ordinary
    // dish.
    page = QStringLiteral(R"({"category_name":)") + page + QStringLiteral(R"(,"menu_items":[{"name":"Tea","price":12}]})");
    qsizetype dishes = 0;
    for (auto _ : state) {
        dishes = zomatoDishesInPage(page).size();
        benchmark::DoNotOptimize(dishes);
    }
    state.counters["dishes"] = double(dishes);
    state.counters["KB"] = double(page.toUtf8().size()) / 1e3;
}
BENCHMARK(BM_OutletDeepPage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

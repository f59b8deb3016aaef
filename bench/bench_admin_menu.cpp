// The menu editor's screen state over a 20,000-item back-office menu: a
// handheld search keystroke (filter, chips, sections, summary) and a desktop
// rebuild (visible categories, selection, pane, items, summary) each in at
// most 2 ms.

#include <benchmark/benchmark.h>

#include <QJsonArray>

#include <memory>

#include "bench_register_fixture.h"
#include "providers/pos_admin_controller.h"
#include "screens/admin/admin_menu_screen_state.h"

namespace {

// 200 categories of 100 items; every tenth item unavailable, every fifth
// category inactive.
QJsonObject adminMenu()
{
    QJsonArray categories;
    for (int c = 0; c < bench_menu::kItems / bench_menu::kItemsPerCategory; ++c) {
        QJsonArray items;
        for (int i = 0; i < bench_menu::kItemsPerCategory; ++i) {
            const int id = c * bench_menu::kItemsPerCategory + i + 1;
            items.append(QJsonObject{
                {"id", id},
                {"name", QStringLiteral("Item %1").arg(id)},
                {"price", 50 + (id % 400) * 0.25},
                {"description", QStringLiteral("House special number %1 with rice and salad").arg(id)},
                {"image_url", QStringLiteral("https://cdn.example.test/items/%1.jpg").arg(id)},
                {"item_type", id % 3 == 0 ? "veg" : "non_veg"},
                {"is_available", id % 10 != 0},
                {"time_slot_ids", QJsonArray{1 + id % 2}},
            });
        }
        categories.append(QJsonObject{{"id", c + 1},
                                      {"name", QStringLiteral("Category %1").arg(c)},
                                      {"description", QStringLiteral("Dishes of kind %1").arg(c)},
                                      {"is_active", c % 5 != 0},
                                      {"items", items}});
    }
    return QJsonObject{
        {"categories", categories},
        {"time_slots", QJsonArray{QJsonObject{{"id", 1}, {"name", "Lunch"}, {"start_time", "11:00"}, {"end_time", "15:00"}},
                                  QJsonObject{{"id", 2}, {"name", "Dinner"}, {"start_time", "18:00"}, {"end_time", "23:00"}}}},
        {"modifiers", QJsonArray{}},
    };
}

struct Editor : bench_menu::BenchRegister
{
    std::unique_ptr<PosAdminController> admin;
    std::unique_ptr<AdminMenuScreenState> state;
};

std::unique_ptr<Editor> g_editor;

std::unique_ptr<Editor> makeEditor()
{
    auto made = std::make_unique<Editor>();
    bench_menu::startBenchRegister(*made, bench_menu::kItems, {"access_pos", "view_menu", "manage_menu"});
    made->rig->server.setReply("GET", "/api/v1/pos/admin/menu",
                               FakeReply::json(200, ctl_fixture::wrapped(adminMenu())));
    made->admin = std::make_unique<PosAdminController>(made->rig->api.get(), made->ctl);
    made->state = std::make_unique<AdminMenuScreenState>(made->admin.get());
    posWait(made->admin->loadMenu());
    if (made->admin->categories().size() != bench_menu::kItems / bench_menu::kItemsPerCategory
        || made->state->view() != QStringLiteral("editor"))
        qFatal("the menu editor did not load the whole menu");
    return made;
}

// The handheld search itself: the filtered menu, the body and the summary.
qint64 searchHandheld(const AdminMenuScreenState &s)
{
    return s.handheldCategories().size() + s.body().size() + s.summary().size();
}

// The desktop rebuild itself: visibility, selection and summary.
qint64 rebuildDesktop(const AdminMenuScreenState &s)
{
    const std::optional<AdminMenuCategory> selected = s.desktopSelected();
    return s.visibleDesktopCategories().size() + (selected ? selected->items.size() : 0) + s.summary().size();
}

// Everything the handheld page reads after one keystroke (every row's map).
qint64 readHandheld(const AdminMenuScreenState &s)
{
    qint64 rows = s.body().size() + s.summary().size() + s.mobileChips().size();
    for (const QVariant &section : s.mobileSections())
        rows += section.toMap().value(QStringLiteral("items")).toList().size();
    return rows;
}

// Everything the desktop page reads after one change.
qint64 readDesktop(const AdminMenuScreenState &s)
{
    return s.body().size() + s.summary().size() + s.desktopCategories().size() + s.desktopPane().size()
         + s.desktopItems().size();
}

// "item 12" typed and erased key by key; the state's own handheld search.
void BM_HandheldSearchKeystroke(benchmark::State &state)
{
    AdminMenuScreenState &s = *g_editor->state;
    s.setHandheld(true);
    const QString word = QStringLiteral("item 12");
    QStringList keys;
    for (qsizetype n = 1; n <= word.size(); ++n)
        keys << word.left(n);
    for (qsizetype n = word.size() - 1; n >= 1; --n)
        keys << word.left(n);
    qsizetype next = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        s.setSearch(keys.at(next));
        next = (next + 1) % keys.size();
        rows += state.range(0) ? readHandheld(s) : searchHandheld(s);
    }
    s.setSearch(QString());
    state.counters["rows_avg"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}
// Arg 0: the search; arg 1: with the page's rows.
BENCHMARK(BM_HandheldSearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The handheld page with no search: every item of the menu as a row.
void BM_HandheldWholeMenu(benchmark::State &state)
{
    AdminMenuScreenState &s = *g_editor->state;
    s.setHandheld(true);
    s.setSearch(QString());
    qint64 rows = 0;
    for (auto _ : state)
        rows += readHandheld(s);
    state.counters["rows_avg"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HandheldWholeMenu)->Unit(benchmark::kMicrosecond);

// Desktop rebuilds: category and item searches and a selection in turn.
void BM_DesktopRebuild(benchmark::State &state)
{
    AdminMenuScreenState &s = *g_editor->state;
    s.setHandheld(false);
    int step = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        switch (step) {
        case 0: s.setCategorySearch(QStringLiteral("category 1")); break;
        case 1: s.setItemSearch(QStringLiteral("item 12")); break;
        case 2: s.selectCategory(150); break;
        case 3: s.setCategorySearch(QString()); break;
        case 4: s.setItemSearch(QString()); break;
        default: s.selectCategory(-1); break;
        }
        step = (step + 1) % 6;
        rows += state.range(0) ? readDesktop(s) : rebuildDesktop(s);
    }
    s.setCategorySearch(QString());
    s.setItemSearch(QString());
    s.selectCategory(-1);
    state.counters["rows_avg"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}
// Arg 0: visibility, selection and summary; arg 1: with the page's rows.
BENCHMARK(BM_DesktopRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_menu::runRegisterBenchmarks(argc, argv, g_editor, makeEditor);
}

// The large branch bootstrap the benchmarks share: 20,000 menu items (or
// another count) in categories of 100, every fourth item with variants, every fourth with modifier
// groups, each with a barcode and translations.
#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace bench_menu {

// Use item counts that are multiples of kItemsPerCategory, since bootstrapObject only makes full
// categories: 250 would give three categories and 300 items. The two counts here give 200 and
// 1,000 categories.
constexpr int kItems = 20000;
constexpr int kLargeItems = 100000;
constexpr int kItemsPerCategory = 100;

// Adds the language code to the name, so "Item 7" becomes "Item 7 hi" in Hindi. The texts differ
// per language and per item, so no two entries are the same.
inline QJsonObject translations(const QString &name)
{
    QJsonObject out;
    for (const char *lang : {"hi", "ar", "fr"}) {
        out.insert(QLatin1String(lang),
                   QJsonObject{{"name", name + u' ' + QLatin1String(lang)},
                               {"description", QStringLiteral("Description of ") + name + u' ' + QLatin1String(lang)}});
    }
    return out;
}

// The item depends on its id alone, so repeated calls give equal items. The remainder of id / 4
// picks the shape: 1 has variants, 2 has modifier groups, 3 and 0 are plain. Benchmarks that fill
// a cart with plain items rely on ids divisible by 4 having no options.
inline QJsonObject menuItem(int id)
{
    const QString name = QStringLiteral("Item %1").arg(id);
    // Prices run from 50 to 149.75 in steps of 0.25 and repeat every 400 ids. The barcode is 89
    // followed by the id padded to ten digits, so item 1 has 890000000001. The barcode scan
    // benchmark spells such codes out, so changing the format would turn its hits into misses.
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
        // Item 1 gets the variant ids 10, 11 and 12 at 40, 60 and 80.
        for (int v = 0; v < 3; ++v)
            variants.append(QJsonObject{{"id", id * 10 + v},
                                        {"name", QStringList{"Small", "Medium", "Large"}.at(v)},
                                        {"price", 40 + v * 20}});
        item.insert("variants", variants);
    } else if (id % 4 == 2) {
        QJsonArray groups;
        // Item 2 gets the groups 20 and 21, with the option ids 200 to 203 and 210 to 213. The
        // extra digit at each level keeps ids unique within their kind, and even at 100,000 items
        // they fit an int.
        for (int g = 0; g < 2; ++g) {
            QJsonArray options;
            for (int o = 0; o < 4; ++o)
                options.append(QJsonObject{{"id", (id * 10 + g) * 10 + o},
                                           {"name", QStringLiteral("Option %1").arg(o)},
                                           {"price_adjustment", o * 1.5}});
            // The first group demands exactly one choice. The second is optional and allows all
            // four.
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

// Built afresh on every call.
inline QJsonObject bootstrapObject(int itemCount = kItems)
{
    QJsonArray categories;
    // Item ids start at 1 and run on across categories: start = 100 makes items 101 to 200. That
    // category is named "Category 1" but has the id 2, as names count from 0 and ids from 1.
    for (int start = 0; start < itemCount; start += kItemsPerCategory) {
        QJsonArray items;
        for (int id = start + 1; id <= start + kItemsPerCategory; ++id)
            items.append(menuItem(id));
        const QString name = QStringLiteral("Category %1").arg(start / kItemsPerCategory);
        categories.append(QJsonObject{{"id", start / kItemsPerCategory + 1},
                                      {"name", name},
                                      {"translations", translations(name)},
                                      {"menu_items", items}});
    }
    // These repeat items 1 to 20 of the first category with the same ids, so the bootstrap holds
    // 20 more item objects than itemCount.
    QJsonArray popular;
    for (int id = 1; id <= 20; ++id)
        popular.append(menuItem(id));
    // The two taxes of 2.5 add up to the tax_rate of 5, so keep them in step.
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
    return root;
}

// Made once per item count.
inline QByteArray bootstrapBytes(int itemCount = kItems)
{
    // The texts stay in memory until the process ends. The static is not locked by this function,
    // so calls must not overlap between threads.
    static QHash<int, QByteArray> made;
    auto found = made.find(itemCount);
    // The first call for a count builds and serialises the whole menu, which is slow. Benchmarks
    // should make it before their timed loop, as later calls only look the text up.
    if (found == made.end())
        found = made.insert(itemCount, QJsonDocument(bootstrapObject(itemCount)).toJson(QJsonDocument::Compact));
    // The returned QByteArray shares its data with the stored one, so no text is copied unless a
    // caller modifies it.
    return *found;
}

} // namespace bench_menu

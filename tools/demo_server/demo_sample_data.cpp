/*
 * Builds the fixed sample data of a demo restaurant and hands it out as JSON or plain lists: menu,
 * staff, branches, tax and ordering settings, terminals, tables, languages, pictures and
 * customers. The menu starts as nested C++ structs in one static table; each item is turned into
 * JSON together with its modifier groups and with extras looked up by item or variant id. A larger
 * menu is made by adding generated items after the sample ones. Records refer to each other by
 * bare numbers, so an id changed in the menu table must also be changed in the extras, the variant
 * barcodes and the popular list. Nothing here changes after it is built, and the functions can be
 * called in any order.
 */
#include "demo_server/demo_sample_data.h"


namespace demo {

namespace {

// One choice inside a modifier group. The price is sent as "price_adjustment", and 0 marks a
// choice listed without a price change.
struct Option
{
    qint64 id;
    const char *name;
    double price;
};

// A set of choices that items point to. In the data below a required group has min 1 and max 1,
// and an optional one has min 0; nothing enforces this, so keep the flag and the minimum in step
// when adding a group. Group ids overlap item ids (501 is both "Cooking" and Espresso), so the two
// must not be looked up in one table.
struct Group
{
    qint64 id;
    const char *name;
    bool required;
    int min;
    int max; // 0: no upper limit
    QList<Option> options;
};

// Writes the group with its options nested in their listed order. The "max_selections" key is
// present in either case: "Extras" of the burger sends 3, while "Extra toppings" has max 0 and
// sends null.
QJsonObject groupJson(const Group &group)
{
    QJsonArray options;
    for (const Option &option : group.options)
        options.append(QJsonObject{{"id", option.id}, {"name", option.name}, {"price_adjustment", option.price}});
    QJsonObject json{{"id", group.id},
                     {"name", group.name},
                     {"is_required", group.required},
                     {"min_selections", group.min},
                     {"options", options}};
    // A default QJsonValue is JSON null. Sending the 0 itself would read as a limit of no choices
    // instead of no limit.
    json.insert("max_selections", group.max > 0 ? QJsonValue(group.max) : QJsonValue());
    return json;
}

// Modifier groups shared by several items; option ids are unique across the menu.
const Group cooking{501, "Cooking", true, 1, 1, {{5011, "Medium rare", 0}, {5012, "Medium", 0}, {5013, "Well done", 0}}};
const Group burgerExtras{502, "Extras", false, 0, 3, {{5021, "Cheese", 1.00}, {5022, "Bacon", 1.50}, {5023, "Fried egg", 1.25}}};
const Group wingSauce{503, "Sauce", true, 1, 1, {{5031, "Buffalo", 0}, {5032, "BBQ", 0}, {5033, "Honey garlic", 0}}};
const Group saladProtein{504, "Add protein", false, 0, 1, {{5041, "Grilled chicken", 3.00}, {5042, "Shrimp", 4.50}}};
const Group spiceLevel{505, "Spice level", true, 1, 1, {{5051, "Mild", 0}, {5052, "Medium", 0}, {5053, "Hot", 0}}};
// The one group here with max 0, so it is the sample that exercises the null limit.
const Group pizzaToppings{506, "Extra toppings", false, 0, 0,
                          {{5061, "Extra cheese", 1.50}, {5062, "Mushrooms", 1.00}, {5063, "Olives", 1.00},
                           {5064, "Jalapeños", 0.75}}};
const Group milk{507, "Milk", false, 0, 1, {{5071, "Oat milk", 0.50}, {5072, "Almond milk", 0.50}, {5073, "Lactose-free", 0.30}}};
const Group syrup{508, "Syrup", false, 0, 2, {{5081, "Vanilla", 0.60}, {5082, "Caramel", 0.60}, {5083, "Hazelnut", 0.60}}};
const Group teaChoice{509, "Tea", true, 1, 1,
                      {{5091, "English breakfast", 0}, {5092, "Earl Grey", 0}, {5093, "Green", 0}, {5094, "Peppermint", 0}}};
const Group breadCheese{510, "Extras", false, 0, 1, {{5101, "Melted cheese", 1.00}}};
const Group iceCream{511, "On the side", false, 0, 1, {{5111, "Vanilla ice cream", 1.50}}};

// A size or portion of an item with its own full price, not a difference: wings are 8.50 for 6
// pieces and 15.00 for 12.
struct Variant
{
    qint64 id;
    const char *name;
    double price;
};

// One dish or drink as written in the table of menu(). The text pointers refer to string literals,
// and empty texts are written as "" and not null, because itemJson() reads their first character
// to decide whether to send the key.
struct Item
{
    qint64 id;
    const char *name;
    const char *spanishName; // may be empty
    double price;
    const char *description;
    // Sent unchanged as "item_type"; the table uses "veg", "non_veg", "vegan", "egg" and "drink".
    const char *type;
    QList<Variant> variants;
    // Pointers to the shared groups above, so one group can serve several items. The groups live
    // at namespace scope and outlast the static table that points to them; a pointer to a local
    // group would dangle.
    QList<const Group *> groups;
};

// What the register's catalog shows besides the plain menu: scan codes, a
// switched-off item, one outside its time slot, photos (one of them missing)
// and a name written like markup, which must stay text.
struct ItemExtras
{
    const char *barcode = "";
    const char *image = ""; // path on the demo server
    bool switchedOff = false;
    bool offSlot = false;
};

// Picks the extras by item id, and ids not listed get the defaults: no barcode, no image, switched
// on, in its slot. The braces fill the fields by position, which is why 105 and 403 spell out
// empty strings to reach their flags. Reordering the struct's fields would silently change the
// meaning of these rows.
ItemExtras extrasFor(qint64 itemId)
{
    switch (itemId) {
    case 101: return {"4006381333931", "/media/demo/bruschetta.svg"};
    case 105: return {"", "", true};
    case 201: return {"5012345678900", "/media/demo/burger.svg"};
    // mediaSvg() knows no dish of this name, so this path stands for the photo that is missing.
    case 202: return {"", "/media/demo/missing-salmon.svg"};
    case 301: return {"", "/media/demo/margherita.svg"};
    case 403: return {"", "", false, true};
    case 605: return {"8412345678905"};
    default: return {};
    }
}

// Variant scan codes.
const char *variantBarcode(qint64 variantId)
{
    // Unlisted variants get an empty string, not null, so the caller can test the first character
    // directly.
    switch (variantId) {
    case 5002: return "5000000050020"; // Double espresso
    case 6002: return "5449000000996"; // Large cola
    default: return "";
    }
}

// Turns one table row into the item's JSON. "variants" and "modifiers" are always present, as
// empty arrays if there are none, and "image_url" is null without a photo. "barcode",
// "description" and "translations" are left out when empty, so a reader has to allow for missing
// keys. Espresso (501), for example, has two variants, an empty modifier list and no description,
// and only its Double variant carries a barcode.
QJsonObject itemJson(const Item &item)
{
    QJsonArray variants;
    for (const Variant &variant : item.variants) {
        QJsonObject v{{"id", variant.id}, {"name", variant.name}, {"price", variant.price}};
        if (*variantBarcode(variant.id))
            v.insert("barcode", QString::fromLatin1(variantBarcode(variant.id)));
        variants.append(v);
    }
    QJsonArray modifiers;
    for (const Group *group : item.groups)
        modifiers.append(groupJson(*group));
    const ItemExtras extras = extrasFor(item.id);
    // Availability and schedule are separate signals. Item 105 is switched off but has a live
    // schedule, while 403 is available but not live at the moment, so a client is tested on each
    // case alone.
    QJsonObject schedule{{"mode", "always"}, {"is_live_now", true}};
    if (extras.offSlot)
        schedule = QJsonObject{{"mode", "scheduled"}, {"is_live_now", false}};
    QJsonObject json{{"id", item.id},
                     {"name", QString::fromUtf8(item.name)},
                     {"price", item.price},
                     {"image_url", *extras.image ? QJsonValue(QString::fromLatin1(extras.image)) : QJsonValue()},
                     {"item_type", item.type},
                     {"sku", QStringLiteral("SKU-%1").arg(item.id)},
                     {"is_available", !extras.switchedOff},
                     {"schedule", schedule},
                     {"variants", variants},
                     {"modifiers", modifiers}};
    if (*extras.barcode)
        json.insert("barcode", QString::fromLatin1(extras.barcode));
    // Sold when the cashier confirms it outside its slot.
    if (extras.offSlot) {
        json.insert("is_orderable", true);
        json.insert("time_slot_ids", QJsonArray{4}); // Holiday brunch, switched off
    }
    if (*item.description)
        json.insert("description", QString::fromUtf8(item.description));
    if (*item.spanishName)
        json.insert("translations", QJsonObject{{"es", QJsonObject{{"name", QString::fromUtf8(item.spanishName)}}}});
    return json;
}

// A menu section that owns its items by value; the order of the list is the order sent to the
// client.
struct Category
{
    qint64 id;
    const char *name;
    const char *spanishName;
    QList<Item> items;
};

// Returns the one shared sample menu, built on the first call and kept for the life of the
// program, so the reference stays valid. Item ids start with their category's number (2 gives 201
// to 208). Variant ids must be unique across the whole menu because variantBarcode() looks them up
// without the item.
const QList<Category> &menu()
{
    static const QList<Category> categories{
        {1, "Starters", "Entrantes",
         {
             {101, "Tomato Bruschetta", "Bruschetta de tomate", 6.50, "Toasted sourdough, tomato, basil", "veg", {}, {}},
             {102, "Garlic Bread", "Pan de ajo", 4.50, "Baked with herb butter", "veg", {}, {&breadCheese}},
             {103, "Crispy Calamari", "Calamares fritos", 9.00, "Lemon aioli", "non_veg", {}, {}},
             {104, "Chicken Wings", "Alitas de pollo", 8.50, "Tossed in your choice of sauce", "non_veg",
              {{1041, "6 pieces", 8.50}, {1042, "12 pieces", 15.00}}, {&wingSauce}},
             {105, "Soup of the Day", "Sopa del día", 5.50, "Ask your server", "veg", {}, {}},
             {106, "Caesar Salad", "Ensalada César", 8.00, "Romaine, parmesan, croutons", "veg", {}, {&saladProtein}},
             {107, "Hummus & Pita", "Hummus con pita", 6.00, "Warm pita, olive oil", "vegan", {}, {}},
         }},
        {2, "Mains", "Principales",
         {
             {201, "Classic Burger", "Hamburguesa clásica", 12.50, "Beef patty, lettuce, tomato, fries", "non_veg", {},
              {&cooking, &burgerExtras}},
             {202, "Grilled Salmon", "Salmón a la parrilla", 18.00, "Seasonal vegetables", "non_veg", {}, {}},
             {203, "Steak Frites", "Filete con patatas", 22.00, "Sirloin, peppercorn sauce", "non_veg", {}, {&cooking}},
             {204, "Chicken Curry", "Curry de pollo", 14.00, "Basmati rice, naan", "non_veg", {}, {&spiceLevel}},
             {205, "Mushroom Risotto", "Risotto de setas", 13.50, "Parmesan, truffle oil", "veg", {}, {}},
             {206, "Fish & Chips", "Pescado con patatas", 15.00, "Mushy peas, tartare sauce", "non_veg", {}, {}},
             {207, "Veggie Burger", "Hamburguesa vegetal", 11.50, "Bean patty, fries", "veg", {}, {&burgerExtras}},
             {208, "Lamb Kebab Plate", "Plato de kebab de cordero", 16.50, "Rice, salad, yoghurt", "non_veg", {}, {}},
         }},
        {3, "Pizza", "Pizzas",
         {
             {301, "Margherita", "", 10.00, "Tomato, mozzarella, basil", "veg",
              {{3011, "10 inch", 10.00}, {3012, "14 inch", 14.00}}, {&pizzaToppings}},
             {302, "Pepperoni", "", 12.00, "Tomato, mozzarella, pepperoni", "non_veg",
              {{3021, "10 inch", 12.00}, {3022, "14 inch", 16.00}}, {&pizzaToppings}},
             {303, "Quattro Formaggi", "Cuatro quesos", 13.00, "Four cheeses", "veg",
              {{3031, "10 inch", 13.00}, {3032, "14 inch", 17.00}}, {&pizzaToppings}},
             {304, "Vegetariana", "", 12.00, "Peppers, onion, mushrooms, olives", "veg",
              {{3041, "10 inch", 12.00}, {3042, "14 inch", 16.00}}, {&pizzaToppings}},
             {305, "BBQ Chicken", "Pollo barbacoa", 13.50, "BBQ sauce, chicken, red onion", "non_veg",
              {{3051, "10 inch", 13.50}, {3052, "14 inch", 17.50}}, {&pizzaToppings}},
             {306, "Diavola", "", 13.00, "Spicy salami, chilli", "non_veg",
              {{3061, "10 inch", 13.00}, {3062, "14 inch", 17.00}}, {&pizzaToppings}},
             {307, "Calzone", "", 12.50, "Folded, ham, ricotta, mozzarella", "non_veg", {}, {}},
         }},
        {4, "Desserts", "Postres",
         {
             {401, "Tiramisu", "Tiramisú", 6.50, "Mascarpone, espresso", "veg", {}, {}},
             {402, "Chocolate Lava Cake", "Volcán de chocolate", 7.00, "Served warm", "veg", {}, {&iceCream}},
             {403, "New York Cheesecake", "Tarta de queso", 6.50, "Berry compote", "veg", {}, {}},
             {404, "Crème Brûlée", "Crema catalana", 6.00, "Vanilla custard", "egg", {}, {}},
             {405, "Ice Cream Sundae", "Copa de helado", 5.50, "Chocolate sauce, nuts", "veg",
              {{4051, "2 scoops", 5.50}, {4052, "3 scoops", 7.00}}, {}},
             {406, "Fruit Salad", "Macedonia", 5.00, "Seasonal fruit", "vegan", {}, {}},
         }},
        {5, "Hot Drinks", "Bebidas calientes",
         {
             {501, "Espresso", "Café solo", 2.50, "", "drink", {{5001, "Single", 2.50}, {5002, "Double", 3.20}}, {}},
             {502, "Cappuccino", "Capuchino", 3.80, "", "drink", {{5003, "Regular", 3.80}, {5004, "Large", 4.50}},
              {&milk, &syrup}},
             {503, "Latte", "Café con leche", 4.00, "", "drink", {{5005, "Regular", 4.00}, {5006, "Large", 4.70}},
              {&milk, &syrup}},
             {504, "Flat White", "", 3.90, "", "drink", {}, {&milk}},
             {505, "Hot Chocolate", "Chocolate caliente", 3.80, "", "drink", {}, {&milk}},
             {506, "Tea", "Té", 2.80, "", "drink", {}, {&teaChoice}},
         }},
        {6, "Cold Drinks", "Bebidas frías",
         {
             {601, "Fresh Orange Juice", "Zumo de naranja natural", 4.50, "", "drink", {}, {}},
             {602, "Lemonade", "Limonada", 3.80, "", "drink", {}, {}},
             {603, "Iced Tea", "Té helado", 3.50, "", "drink", {}, {}},
             {604, "Cola", "", 2.80, "", "drink", {{6001, "Glass", 2.80}, {6002, "Large", 3.60}}, {}},
             {605, "Sparkling Water", "Agua con gas", 2.50, "", "drink", {}, {}},
             {606, "Craft Beer", "Cerveza artesana", 6.00, "Local pale ale", "drink",
              {{6003, "Half pint", 4.00}, {6004, "Pint", 6.00}}, {}},
             {607, "<img src=\"http://127.0.0.1:1/x.png\"> Tag test", "", 1.00, "", "drink", {}, {}},
         }},
    };
    return categories;
}

} // namespace

QString restaurantName()
{
    return QStringLiteral("Kovra Bistro");
}

// Each row fills a StaffMember by position, so the values must follow the order in which its
// fields are declared. The numbers in the last list match ids in branches(). Staff 1 and 3 are
// both "manager" but have different permission lists: 3 has no "access_kitchen" or "view_tables",
// so the role text alone does not tell what a person may do.
QList<StaffMember> staffMembers()
{
    return {
        {1, "Maya Patel", "manager", "manager@kovra-demo.test", "demo1234", "123456",
         {"access_pos", "access_pos_captain", "access_kitchen", "manage_shifts", "view_orders", "view_reports",
          "manage_settings", "view_menu", "manage_menu", "manage_menu_items", "manage_menu_categories",
          "manage_menu_modifiers", "manage_menu_time_slots", "toggle_menu_availability", "manage_menu_import",
          "view_tables", "manage_tables", "manage_orders"},
         {1, 2}},
        {2, "Sam Rivera", "cashier", "cashier@kovra-demo.test", "demo1234", "246802",
         {"access_pos", "access_pos_captain", "manage_shifts", "view_orders"}, {1}},
        {3, "Lee Chen", "manager", "kiosk@kovra-demo.test", "demo1234", "",
         {"access_pos", "manage_shifts", "view_orders", "view_reports", "view_menu", "manage_menu", "manage_menu_items",
          "manage_menu_categories", "manage_menu_import"},
         {3}},
    };
}

// Branch ids also feed the id arithmetic of terminals(), tableAreas() and tables(). Only branch 3
// sets the fourth value; the other rows leave it at its default.
QList<BranchInfo> branches()
{
    return {
        {1, "Main Street", "12 Main Street, Springfield"},
        {2, "Harbour Front", "3 Quay Road, Springfield"},
        {3, "Pop-up Kiosk", "Market Square, Springfield", true},
    };
}

// The restaurant's settings as one object. Prices are declared net of tax, and the service charge
// is a 10% rate marked as not taxable.
QJsonObject restaurantJson()
{
    const QJsonObject taxSettings{
        {"prices_include_tax", false},
        {"tax_rate", 8.5},
        {"taxes", QJsonArray{QJsonObject{{"name", "State tax"}, {"rate", 6.0}, {"included", false}},
                             QJsonObject{{"name", "City tax"}, {"rate", 2.5}, {"included", false}}}},
    };
    return {
        {"id", restaurantId},
        {"name", restaurantName()},
        {"tax_id", "DEMO-TAX-0001"},
        {"primary_color", "#0F766E"},
        {"default_currency", "USD"},
        {"tax_settings", taxSettings},
        {"service_charge", QJsonObject{{"enabled", true}, {"rate", 10.0}, {"label", "Service charge"}, {"taxable", false}}},
        {"order_type_charges", QJsonObject()},
        {"ordering", QJsonObject{{"enable_pickup", true},
                                 {"enable_delivery", false},
                                 {"enable_dine_in", true},
                                 {"pos_order_types", QJsonArray{"dine_in", "takeaway"}}}},
        {"tips", QJsonObject{{"enabled", true}, {"presets", QJsonArray{10, 15, 18, 20}}}},
    };
}

// A menu that has categories but no items. Its ids 91 and 92 differ from the sample's 1 to 6, so
// the two menus cannot be mistaken for each other by id.
QJsonArray emptyMenuCategories()
{
    return QJsonArray{QJsonObject{{"id", 91}, {"name", "Specials"}, {"menu_items", QJsonArray()}},
                      QJsonObject{{"id", 92}, {"name", "Drinks"}, {"menu_items", QJsonArray()}}};
}

// Converts the whole static table afresh on each call, so the caller may change the result without
// touching the shared menu. An item's category is expressed only by its nesting under
// "menu_items".
QJsonArray menuCategories()
{
    QJsonArray categories;
    for (const Category &category : menu()) {
        QJsonArray items;
        for (const Item &item : category.items)
            items.append(itemJson(item));
        categories.append(QJsonObject{
            {"id", category.id},
            {"name", category.name},
            {"image_url", QJsonValue()},
            {"translations", QJsonObject{{"es", QJsonObject{{"name", QString::fromUtf8(category.spanishName)}}}}},
            {"menu_items", items},
        });
    }
    return categories;
}

// Pads the sample menu with generated items until it holds itemCount of them. The sample has 41,
// so a request for 250 adds 209 in pages of 100, 100 and 9, with category ids 1001 to 1003. A
// count of 41 or less returns the sample whole; it is never cut down. The result depends only on
// the count, so repeated calls give the same ids, names and prices.
QJsonArray menuCategories(int itemCount)
{
    QJsonArray categories = menuCategories();
    // Counted from the built JSON and not assumed, so the total stays right when the sample menu
    // grows or shrinks.
    int count = 0;
    for (const QJsonValue &category : std::as_const(categories))
        count += int(category.toObject().value("menu_items").toArray().size());
    // Generated ids start far above the sample's.
    qint64 nextId = 100000;
    // The outer test keeps an empty page from being added when the total is reached exactly at a
    // page's end.
    for (qint64 page = 1; count < itemCount; ++page) {
        QJsonArray items;
        // Both counters advance together: i closes the page at 100 items and count stops the last
        // page early.
        for (int i = 0; i < 100 && count < itemCount; ++i, ++count) {
            // Name, price, type, SKU, barcode and choices all derive from this id. For 100002 the
            // price is 4.5 + 2 * 0.25 = 5.00, the type is "veg" since the id divides by 3, and the
            // barcode is "77" plus the id padded to ten digits, 770000100002. Prices run from 4.50
            // to 14.25 and repeat every 40 items.
            const qint64 id = nextId++;
            const QString name = QStringLiteral("House dish %1").arg(id);
            QJsonObject item{{"id", id},
                             {"name", name},
                             {"price", 4.5 + double(id % 40) * 0.25},
                             {"description", QStringLiteral("Chef's dish number %1 with rice and salad").arg(id)},
                             {"item_type", id % 3 == 0 ? "veg" : "non_veg"},
                             {"sku", QStringLiteral("SKU-%1").arg(id)},
                             {"barcode", QStringLiteral("77%1").arg(id, 10, 10, QLatin1Char('0'))},
                             {"is_available", true},
                             {"schedule", QJsonObject{{"mode", "always"}, {"is_live_now", true}}},
                             {"translations", QJsonObject{{"es", QJsonObject{{"name", QStringLiteral("Plato %1").arg(id)}}}}}};
            // Out of every four ids one gets variants and one gets a modifier group; the other two
            // have neither key, unlike the sample items, which send empty arrays. 100001 gets
            // variants and 100002 modifiers.
            if (id % 4 == 1) {
                QJsonArray variants;
                // Multiplying by ten leaves room for the index, so ids do not clash between items:
                // 100001 gives 1000010 to 1000012. The sizes cost 4, 6 and 8 whatever the item's
                // own price is.
                for (int v = 0; v < 3; ++v)
                    variants.append(QJsonObject{{"id", id * 10 + v},
                                                {"name", QStringList{"Small", "Medium", "Large"}.at(v)},
                                                {"price", 4.0 + v * 2.0}});
                item.insert("variants", variants);
            } else if (id % 4 == 2) {
                QJsonArray options;
                // Four options at 0, 0.50, 1.00 and 1.50. The group reuses the item's id, which is
                // unique because each such item has just one group.
                for (int o = 0; o < 4; ++o)
                    options.append(QJsonObject{{"id", id * 10 + o},
                                               {"name", QStringLiteral("Extra %1").arg(o + 1)},
                                               {"price_adjustment", o * 0.5}});
                item.insert("modifiers", QJsonArray{QJsonObject{{"id", id},
                                                                {"name", "Extras"},
                                                                {"is_required", false},
                                                                {"min_selections", 0},
                                                                {"max_selections", 4},
                                                                {"options", options}}});
            }
            items.append(item);
        }
        categories.append(QJsonObject{{"id", 1000 + page},
                                      {"name", QStringLiteral("Menu page %1").arg(page)},
                                      {"image_url", QJsonValue()},
                                      {"translations", QJsonObject{{"es", QJsonObject{{"name", QStringLiteral("Página %1").arg(page)}}}}},
                                      {"menu_items", items}});
    }
    return categories;
}

// Every id here must exist in menu(); nothing checks it. The list takes one item from each of the
// six categories.
QList<qint64> popularItemIds()
{
    return {201, 301, 502, 104, 401, 601};
}

// Gives each branch two registers whose ids come from the branch id, so branch 2 has 21 and 22
// with the codes POS-21 and POS-22. Ids stay unique across branches only up to ten registers each,
// since an eleventh in branch 1 would be 21 again.
QJsonArray terminals(qint64 branchId)
{
    const qint64 first = branchId * 10 + 1;
    return {
        QJsonObject{{"id", first}, {"code", QStringLiteral("POS-%1").arg(first)}, {"name", "Front counter"},
                    {"sync_token", QStringLiteral("demo-sync-pos-%1").arg(first)}},
        QJsonObject{{"id", first + 1}, {"code", QStringLiteral("POS-%1").arg(first + 1)}, {"name", "Bar"},
                    {"sync_token", QStringLiteral("demo-sync-pos-%1").arg(first + 1)}},
    };
}

// Area ids use the same branch * 10 scheme, and tables() computes them again to link its tables.
// The numbers equal those of the branch's terminals, so an id means something only together with
// its kind.
QJsonArray tableAreas(qint64 branchId)
{
    return {
        QJsonObject{{"id", branchId * 10 + 1}, {"name", "Dining room"}, {"sort_order", 1}},
        QJsonObject{{"id", branchId * 10 + 2}, {"name", "Terrace"}, {"sort_order", 2}},
    };
}

// Every branch gets the same floor plan with its own ids. In branch 2, T1 becomes table 201 in
// area 21, and P1, the sixth row, becomes 206 in area 22.
QJsonArray tables(qint64 branchId)
{
    struct Table
    {
        // The area's number within the branch, 1 or 2, matching the order of tableAreas(). Another
        // number would point to an area that does not exist.
        int area;
        const char *name;
        int capacity;
    };
    static const Table layout[] = {
        {1, "T1", 2}, {1, "T2", 2}, {1, "T3", 4}, {1, "T4", 4}, {1, "T5", 6},
        {2, "P1", 2}, {2, "P2", 4}, {2, "P3", 4},
    };
    QJsonArray out;
    // Runs on across both areas and serves as id suffix and sort order at once. Inserting a row in
    // the middle therefore renumbers all tables after it; append new ones to keep the ids stable.
    int sort = 0;
    for (const Table &table : layout) {
        ++sort;
        out.append(QJsonObject{{"id", branchId * 100 + sort},
                               {"table_area_id", branchId * 10 + table.area},
                               {"name", table.name},
                               {"capacity", table.capacity},
                               {"sort_order", sort}});
    }
    return out;
}

// The codes must match the keys under "translations" in the menu: "es" is used there, while
// English has no entry because the plain "name" holds it.
QJsonObject languages()
{
    return {
        {"show_switcher", true},
        {"supported", QJsonArray{QJsonObject{{"code", "en"}, {"name", "English"}, {"is_rtl", false}},
                                 QJsonObject{{"code", "es"}, {"name", "Español"}, {"is_rtl", false}}}},
        {"catalogs", QJsonObject()},
    };
}

// Draws a picture for a bare dish name, without folder or ".svg": "burger" matches, "burger.svg"
// does not. The comparison is exact and case-sensitive, and an unknown name returns empty bytes,
// which the caller has to treat as not found.
QByteArray mediaSvg(const QString &name)
{
    // A plate in the dish's colours; drawn, not photographed.
    struct Dish
    {
        const char *name;
        const char *plate;
        const char *food;
    };
    static const Dish dishes[] = {
        {"bruschetta", "#FDE68A", "#DC2626"},
        {"burger", "#FED7AA", "#92400E"},
        {"margherita", "#FECACA", "#F59E0B"},
    };
    for (const Dish &dish : dishes) {
        if (name != QLatin1String(dish.name))
            continue;
        // The plate colour fills the background and the food colour the inner circle. Both go into
        // one arg() call, which replaces %1 and %2 in a single pass.
        return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" height=\"240\">"
                              "<rect width=\"320\" height=\"240\" fill=\"%1\"/>"
                              "<circle cx=\"160\" cy=\"120\" r=\"92\" fill=\"#FFFFFF\"/>"
                              "<circle cx=\"160\" cy=\"120\" r=\"64\" fill=\"%2\"/></svg>")
            .arg(QLatin1String(dish.plate), QLatin1String(dish.food))
            .toUtf8();
    }
    return {};
}

// The third customer has an empty phone, so lists and searches also meet a record without a
// number; the key itself is still sent.
QList<QJsonObject> customers()
{
    return {QJsonObject{{"id", 1}, {"name", "Meera Shah"}, {"phone", "+91 98200 11111"}},
            QJsonObject{{"id", 2}, {"name", "Ravi Kumar"}, {"phone", "+91 98200 22222"}},
            QJsonObject{{"id", 3}, {"name", "Anita Rao"}, {"phone", ""}}};
}

} // namespace demo

/*
 * Feeds small JSON texts and hand-built cart values to the menu and cart models and compares the
 * results with fixed expectations. Most tests come in pairs: a slot ending in _data fills a table,
 * and the slot with the same base name runs once per row and fetches the columns by name. JSON
 * goes through obj and then a fromJson or parse function, while cart lines come from line and
 * option. Wrongly typed input is tolerated in some fields and raises JsonFormatError in others,
 * and the tables fix which is which. The tests share no state, so their order does not matter.
 */
#include <QJsonDocument>
#include <QtTest>

#include "models/cart.h"
#include "models/menu.h"
#include "utils/pos_errors.h"

// Table columns are stored in QVariant, so their types have to be known to the Qt meta-type
// system.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(CartLine)

namespace {

// Table rows write JSON with single quotes to stay readable.
QJsonObject obj(const char *text)
{
    // Every apostrophe becomes a double quote, so a row cannot hold an apostrophe inside a text
    // value. Text that does not parse, or is not an object at the top, gives an empty object
    // instead of an error, so a typo in a row shows up as missing keys.
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

// The name is built from the id, so options with different ids also differ in name.
ModifierOption option(qint64 id, double adjustment = 0.0)
{
    // The values are given in member order: id, name, price adjustment. Members not listed, such
    // as isAvailable, keep their defaults.
    return {id, QStringLiteral("Option %1").arg(id), adjustment};
}

// Quantity and item price are left at their defaults, so a test that depends on either sets it
// afterwards; copyWith relies on the default quantity being 1.
CartLine line(qint64 itemId, std::optional<qint64> variantId, QList<ModifierOption> options,
              std::optional<QString> notes)
{
    CartLine l;
    l.item.id = itemId;
    l.item.name = QStringLiteral("Item");
    // Every variant made here has the same name and price, so two lines built by this helper can
    // differ in variant only by its id or by having none.
    if (variantId)
        l.variant = MenuVariant{*variantId, QStringLiteral("V"), 1.0, std::nullopt};
    l.modifiers = std::move(options);
    l.notes = std::move(notes);
    return l;
}

} // namespace

// Qt Test finds the tests through the meta-object, so a new test must be a private slot; a plain
// member function would compile but not be run.
class TestMenuCart : public QObject
{
    Q_OBJECT
private slots:
    // The expected flags are worked out from is_available, is_orderable and the schedule object
    // together, so a row has to be read as a whole.
    void itemSaleFlags_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("orderable");
        QTest::addColumn<bool>("manuallyUnavailable");
        QTest::addColumn<bool>("outsideSchedule");
        QTest::newRow("no schedule") << QByteArray("{}") << true << true << false << false;
        // The reason 'off' is enough by itself to make the item unavailable, not orderable and
        // manually switched off.
        QTest::newRow("hidden off") << QByteArray("{'schedule':{'hidden_reason':'off'}}")
                                    << false << false << true << false;
        // Hiding by schedule leaves the item available and blocks only ordering, which sets it
        // apart from a manual switch-off.
        QTest::newRow("hidden by schedule") << QByteArray("{'schedule':{'hidden_reason':'schedule'}}")
                                            << true << false << false << true;
        // The text '1' counts as true, and an explicit is_available key decides isAvailable. The
        // reason 'off' still blocks ordering and still marks the item as manually unavailable.
        QTest::newRow("available key wins over hidden off")
            << QByteArray("{'is_available':'1','schedule':{'hidden_reason':'off'}}") << true << false << true << false;
        QTest::newRow("not orderable but shown")
            << QByteArray("{'is_orderable':false,'schedule':{'mode':'scheduled','is_live_now':false}}")
            << true << false << false << true;
        // The live flag may arrive as the text 'true'.
        QTest::newRow("scheduled and live") << QByteArray("{'schedule':{'mode':'scheduled','is_live_now':'true'}}")
                                            << true << true << false << false;
        // A null live flag reads as live; the schedule closes the item when the flag is really
        // false, as in the "not orderable but shown" row.
        QTest::newRow("scheduled, live flag null")
            << QByteArray("{'schedule':{'mode':'scheduled','is_live_now':null}}") << true << true << false << false;
        // A manual switch-off takes precedence: with is_available 0 the item is not reported as
        // outside its schedule, even though the hidden reason says so.
        QTest::newRow("switched off") << QByteArray("{'is_available':0,'schedule':{'hidden_reason':'schedule'}}")
                                      << false << false << true << false;
        // A hidden reason of the wrong type is ignored here, whereas a wrongly typed schedule mode
        // raises an error in badlyTypedMenuFails.
        QTest::newRow("hidden reason not text") << QByteArray("{'schedule':{'hidden_reason':5}}")
                                                << true << true << false << false;
        QTest::newRow("schedule not an object") << QByteArray("{'schedule':'scheduled'}")
                                                << true << true << false << false;
    }

    void itemSaleFlags()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, available);
        QFETCH(bool, orderable);
        QFETCH(bool, manuallyUnavailable);
        QFETCH(bool, outsideSchedule);
        const MenuItem m = MenuItem::fromJson(obj(item.constData()));
        QCOMPARE(m.isAvailable, available);
        QCOMPARE(m.isOrderable, orderable);
        QCOMPARE(m.isManuallyUnavailable(), manuallyUnavailable);
        QCOMPARE(m.isOutsideSchedule(), outsideSchedule);
    }

    // One document covers the lenient conversions: numbers sent as text, text sent as numbers,
    // blank texts, nulls and list entries that are not objects.
    void itemReading()
    {
        const MenuItem m = MenuItem::fromJson(obj(
            "{'id':'7','name':'Latte','price':'3.50','barcode':12345,'sku':'   ','image_url':'items/l.png',"
            "'order_type_surcharges':{'pickup':[]},"
            "'variants':[3,{'id':2,'name':'Large','price':4.5,'barcode':null,'sku':' L-1 '}],"
            "'modifiers':[{'id':9,'name':'Milk','is_required':'true','max_selections':'2',"
            "'options':[1,{'id':11,'name':'Oat','price_adjustment':'0.5'},"
            "{'id':12,'name':'Soy','is_available':false},{'id':13,'name':'Rice','is_available':'0'}]}]}"));
        QCOMPARE(m.id, qint64(7));
        QCOMPARE(m.price, 3.5);
        // The JSON number 12345 is turned into text, while a numeric item name is refused in
        // badlyTypedMenuFails.
        QCOMPARE(m.barcode, std::optional<QString>("12345"));
        // A text made only of spaces counts as absent, not as an empty string.
        QCOMPARE(m.sku, std::optional<QString>());
        QCOMPARE(m.imageUrl, std::optional<QString>("items/l.png"));
        // Without a schedule object the mode falls back to "always".
        QCOMPARE(m.scheduleMode, QStringLiteral("always"));
        // The optional is tested before it is dereferenced. The value under 'pickup' is a list,
        // and reading accepts it; the outer value is the one that must be an object.
        QVERIFY(m.orderTypeSurcharges && m.orderTypeSurcharges->contains(u"pickup"));

        // A non-object variant still takes its place, as an empty variant.
        QCOMPARE(m.variants.size(), 2);
        QCOMPARE(m.variants[0].id, qint64(0));
        QCOMPARE(m.variants[0].name, QString());
        QCOMPARE(m.variants[0].price, 0.0);
        // The barcode is null, so the sku takes its place after trimming: ' L-1 ' becomes "L-1".
        QCOMPARE(m.variants[1].barcode, std::optional<QString>("L-1"));

        QCOMPARE(m.modifiers.size(), 1);
        const MenuModifier &mod = m.modifiers[0];
        QVERIFY(mod.isRequired);
        // A missing minimum reads as 0, while a missing maximum stays unset, as the check on
        // modifier 'M' below shows.
        QCOMPARE(mod.minSelections, qint64(0));
        QCOMPARE(mod.maxSelections, std::optional<qint64>(2));
        // The list has four entries, but the leading number 1 is dropped, so index 0 is 'Oat'.
        // This differs from variants, where a non-object entry keeps its place.
        QCOMPARE(mod.options.size(), 3);
        QCOMPARE(mod.options[0].priceAdjustment, 0.5);
        // Switched off in the back office; absent reads as on.
        QVERIFY(mod.options[0].isAvailable);
        // Both the JSON value false and the text '0' switch an option off.
        QVERIFY(!mod.options[1].isAvailable);
        QVERIFY(!mod.options[2].isAvailable);
        QCOMPARE(MenuModifier::fromJson(obj("{'name':'M'}")).maxSelections, std::optional<qint64>());
        QVERIFY(m.hasOptions());
        // An empty list and a null both count as having nothing to choose.
        QVERIFY(!MenuItem::fromJson(obj("{'variants':[],'modifiers':null}")).hasOptions());

        // The sku stands in for a null barcode, but not for a blank one: '  ' is found first and
        // then reads as absent, so 'S-1' is not used.
        const MenuVariant blank = MenuVariant::fromJson(obj("{'barcode':'  ','sku':'S-1'}"));
        QCOMPARE(blank.barcode, std::optional<QString>());
    }

    // Each fault sits somewhere inside a category, so the rows also prove that errors from nested
    // items, modifiers and options reach the caller of MenuCategory::fromJson.
    void badlyTypedMenuFails_data()
    {
        QTest::addColumn<QByteArray>("category");
        QTest::newRow("item name not text") << QByteArray("{'items':[{'name':5}]}");
        // A null list falls through to the next key in categoryItemsKey, but an object in its
        // place is an error.
        QTest::newRow("items not a list") << QByteArray("{'menu_items':{}}");
        // Modifiers and options must have a name. Items and variants need not, as other tests here
        // read them without one.
        QTest::newRow("modifier without name") << QByteArray("{'items':[{'modifiers':[{'id':1}]}]}");
        // A non-object modifier is read as an empty one, which has no name.
        QTest::newRow("modifier not an object") << QByteArray("{'items':[{'modifiers':[4]}]}");
        QTest::newRow("option without name")
            << QByteArray("{'items':[{'modifiers':[{'name':'M','options':[{'id':1}]}]}]}");
        QTest::newRow("schedule mode not text") << QByteArray("{'items':[{'schedule':{'mode':1}}]}");
        // An empty list is refused as well; being empty does not make it pass for an empty object.
        QTest::newRow("surcharges not an object") << QByteArray("{'items':[{'order_type_surcharges':[]}]}");
    }

    void badlyTypedMenuFails()
    {
        QFETCH(QByteArray, category);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, MenuCategory::fromJson(obj(category.constData())));
    }

    // The item list can come under several keys, and these rows fix which one is taken when more
    // than one is present.
    void categoryItemsKey_data()
    {
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QList<qint64>>("itemIds");
        QTest::newRow("menu_items first") << QByteArray("{'menu_items':[{'id':1}],'items':[{'id':2}]}")
                                          << QList<qint64>{1};
        QTest::newRow("null menu_items falls through") << QByteArray("{'menu_items':null,'items':[{'id':2}]}")
                                                       << QList<qint64>{2};
        // The text 'x' leaves no gap, so the ids are 3 and 4 with nothing between them.
        QTest::newRow("menuItems last, non-objects skipped") << QByteArray("{'menuItems':[{'id':3},'x',{'id':4}]}")
                                                             << QList<qint64>{3, 4};
        // A list that is present but empty ends the search. Falling through to 'items' would show
        // item 2 in a category that was sent as empty.
        QTest::newRow("empty first list wins") << QByteArray("{'menu_items':[],'items':[{'id':2}]}")
                                               << QList<qint64>{};
    }

    void categoryItemsKey()
    {
        QFETCH(QByteArray, category);
        QFETCH(QList<qint64>, itemIds);
        QList<qint64> ids;
        for (const MenuItem &item : MenuCategory::fromJson(obj(category.constData())).items)
            ids << item.id;
        // Comparing whole lists checks the order of the items as well as their number.
        QCOMPARE(ids, itemIds);
    }

    void translationsReading()
    {
        // Languages and texts are trimmed, and the number 5 becomes "5". Blank or null texts, a
        // language whose value is not an object and an empty language key are all dropped, which
        // leaves two texts, both for 'es'.
        const MenuTranslations t = parseMenuTranslations(obj(
            "{' es ':{'name':' Hola ','description':'  ','code':5,'x':null},"
            "'fr':'Bonjour','de':{'name':''},'':{'name':'nobody'}}"));
        const MenuTranslations expected = MenuTranslations::fromTexts({
            {QStringLiteral("es"), QStringLiteral("name"), QStringLiteral("Hola")},
            {QStringLiteral("es"), QStringLiteral("code"), QStringLiteral("5")},
        });
        QCOMPARE(t, expected);
        // "code" sorts before "name" although the expected set above was given "name" first.
        QCOMPARE(t.texts().first().field, QStringLiteral("code")); // kept in order whatever the insert order
        // A value that is not an object gives an empty set instead of an error.
        QVERIFY(parseMenuTranslations(QJsonValue(QStringLiteral("es"))).isEmpty());
    }

    // Texts of any length and content come back as they went in, one per
    // language and field, whatever order they were added in.
    void translationsKeepEveryText()
    {
        // This text has more than 300 characters and contains control characters, so storage that
        // used one-byte lengths or such characters as separators would not return it intact.
        const QString longText = QString(300, QChar(u'é')) + QStringLiteral("\x1e\x1f\n\t end");
        const QList<MenuTranslations::Text> given = {
            {QStringLiteral("हिन्दी"), QStringLiteral("name"), QStringLiteral("कॉफ़ी")},
            {QStringLiteral("es"), QStringLiteral("name"), QStringLiteral("first")},
            {QStringLiteral("es"), QStringLiteral("description"), longText},
            {QStringLiteral("ar"), QStringLiteral("name"), QStringLiteral("قهوة")},
            {QStringLiteral("es"), QStringLiteral("name"), QStringLiteral("Café")}, // replaces "first"
            {QStringLiteral("e"), QString(200, QChar(u'f')), QString()},
        };
        const MenuTranslations t = MenuTranslations::fromTexts(given);
        // Sorted by language and then field: 'ar', 'e', 'es' description, 'es' name, and the Hindi
        // key last. Entry 1 is missing because entry 4 has the same language and field and came
        // later. The empty text of entry 5 is kept here, though the JSON reader drops blank texts.
        const QList<MenuTranslations::Text> expected = {
            given[3], given[5], given[2], given[4], given[0],
        };
        QCOMPARE(t.texts(), expected);
        QCOMPARE(t.text(QStringLiteral("es"), QStringLiteral("name")), QStringLiteral("Café"));
        QCOMPARE(t.text(QStringLiteral("es"), QStringLiteral("description")), longText);
        // Lookup needs the complete field name: "nam" does not find "name" and gives an empty
        // string.
        QCOMPARE(t.text(QStringLiteral("es"), QStringLiteral("nam")), QString());

        // The reversed list is made from the result, not from the input. Reversing the input would
        // put "first" after "Café" and let it win.
        const QList<MenuTranslations::Text> reversed(expected.crbegin(), expected.crend());
        QCOMPARE(MenuTranslations::fromTexts(reversed), t);
    }

    // A name is looked up under the code, then under the language's name, and at last the
    // untranslated "Coffee" is used.
    void localizedName_data()
    {
        QTest::addColumn<QByteArray>("translations");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("by code") << QByteArray("{'es':{'name':'Café'}}") << "es" << "Café";
        // For "es" the key 'Spanish' is accepted too, but only in this spelling, as the next row
        // shows.
        QTest::newRow("by language name") << QByteArray("{'Spanish':{'name':'Café'}}") << "es" << "Café";
        QTest::newRow("key is case-sensitive") << QByteArray("{'spanish':{'name':'Café'}}") << "es" << "Coffee";
        // " HI " becomes "hi", which leads to the key written in the language's own script.
        QTest::newRow("code trimmed and lower-cased") << QByteArray("{'हिन्दी':{'name':'कॉफ़ी'}}") << " HI " << "कॉफ़ी";
        // A blank text under the code does not end the search, so the trimmed text under
        // 'Français' is found.
        QTest::newRow("blank falls through") << QByteArray("{'fr':{'name':'  '},'Français':{'name':' Café '}}")
                                             << "fr" << "Café";
        QTest::newRow("blank everywhere") << QByteArray("{'fr':{'name':' '}}") << "fr" << "Coffee";
        QTest::newRow("other code used as is") << QByteArray("{'de':{'name':'Kaffee'}}") << "de" << "Kaffee";
        // An empty code goes straight to the plain name, trying neither the empty key nor English.
        QTest::newRow("empty code") << QByteArray("{'':{'name':'x'},'en':{'name':'y'}}") << "" << "Coffee";
        // English is looked up like the other languages, so a translation can replace the item's
        // own name.
        QTest::newRow("english") << QByteArray("{'English':{'name':'Coffee (hot)'}}") << "en" << "Coffee (hot)";
    }

    void localizedName()
    {
        QFETCH(QByteArray, translations);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        MenuItem item;
        item.name = QStringLiteral("Coffee");
        item.translations = parseMenuTranslations(obj(translations.constData()));
        QCOMPARE(item.localizedName(code), expected);
        // The category gets the same name and translations as the item, so both types must give
        // the same answer for every row.
        MenuCategory category;
        category.name = item.name;
        category.translations = item.translations;
        QCOMPARE(category.localizedName(code), expected);
    }

    void localizedDescription()
    {
        MenuItem item;
        // With neither a translation nor a description the result is absent, not an empty string.
        QCOMPARE(item.localizedDescription("es"), std::optional<QString>());
        item.translations = parseMenuTranslations(obj("{'Spanish':{'description':'Rico'}}"));
        QCOMPARE(item.localizedDescription("es"), std::optional<QString>("Rico"));
        item.description = QStringLiteral("Tasty");
        // There is no French text, so the plain description is used and the Spanish one is not
        // borrowed.
        QCOMPARE(item.localizedDescription("fr"), std::optional<QString>("Tasty"));
    }

    // All rows search the one item built in search, and the query may match just a part of a
    // field.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        // The query is trimmed first, and a blank one matches, so an empty search box filters
        // nothing out.
        QTest::newRow("empty") << "  " << true;
        QTest::newRow("name, any case") << " FLAT " << true;
        // The barcode is sent as the number 40061 and searched as text, so its first digits are
        // enough.
        QTest::newRow("barcode") << "4006" << true;
        QTest::newRow("sku") << "fw-" << true;
        QTest::newRow("translated name") << "plano" << true;
        // "cafe creme" finds the French name 'Café crème', so accents are ignored and translations
        // in all languages are searched, not just one chosen language.
        QTest::newRow("accents folded") << "cafe creme" << true;
        QTest::newRow("description not searched") << "creamy" << false;
        QTest::newRow("variant barcode not searched") << "999" << false;
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(bool, matches);
        const MenuItem item = MenuItem::fromJson(obj(
            "{'name':'Flat white','barcode':40061,'sku':'FW-2','description':'creamy',"
            "'translations':{'es':{'name':'Blanco plano'},'fr':{'name':'Café crème'}},'variants':[{'barcode':'999'}]}"));
        QCOMPARE(item.matchesSearch(query), matches);
    }

    void linePricing()
    {
        CartLine l = line(1, 5, {option(1, 0.5), option(2, 1.25)}, std::nullopt);
        l.item.price = 100.0;
        l.variant->price = 8.0;
        l.variant->name = QStringLiteral("Large");
        l.quantity = 3;
        // The variant's price replaces the item's 100: 8 + 0.5 + 1.25 = 9.75, and three of them
        // make 29.25.
        QCOMPARE(l.unitPrice(), 9.75);
        QCOMPARE(l.lineTotal(), 29.25);
        QCOMPARE(l.item.baseUnitPrice(l.variant), 8.0);
        QCOMPARE(l.item.baseUnitPrice(std::nullopt), 100.0);

        l.item.translations = parseMenuTranslations(obj("{'es':{'name':'Artículo'}}"));
        QCOMPARE(l.displayName(), QStringLiteral("Item (Large)"));
        // The item's name is translated, while the variant name in brackets stays as it is.
        QCOMPARE(l.displayNameFor("es"), QStringLiteral("Artículo (Large)"));
        l.variant.reset();
        // Without a variant the item's own price is the base again: 100 + 0.5 + 1.25 = 101.75.
        QCOMPARE(l.unitPrice(), 101.75);
        QCOMPARE(l.displayName(), QStringLiteral("Item"));
    }

    void orderJson_data()
    {
        QTest::addColumn<std::optional<qint64>>("variantId");
        QTest::addColumn<QList<qint64>>("optionIds");
        QTest::addColumn<std::optional<QString>>("notes");
        QTest::addColumn<QByteArray>("expected");
        // With no variant, notes or options their keys are left out altogether, not sent as null
        // or as an empty list.
        QTest::newRow("plain") << std::optional<qint64>() << QList<qint64>{} << std::optional<QString>()
                               << QByteArray("{'menu_item_id':4,'quantity':2}");
        QTest::newRow("empty notes not sent") << std::optional<qint64>() << QList<qint64>{}
                                              << std::optional<QString>("")
                                              << QByteArray("{'menu_item_id':4,'quantity':2}");
        // Notes are not trimmed on the way out: a single space is sent, and only an empty text
        // counts as no notes.
        QTest::newRow("blank notes sent as they are")
            << std::optional<qint64>(6) << QList<qint64>{} << std::optional<QString>(" ")
            << QByteArray("{'menu_item_id':4,'variant_id':6,'quantity':2,'notes':' '}");
        // The ids stay in the order they were chosen, 12 before 11. Each option has quantity 1
        // although the line has quantity 2.
        QTest::newRow("options in order")
            << std::optional<qint64>() << QList<qint64>{12, 11} << std::optional<QString>("no ice")
            << QByteArray("{'menu_item_id':4,'quantity':2,'notes':'no ice','modifiers':["
                          "{'modifier_option_id':12,'quantity':1},{'modifier_option_id':11,'quantity':1}]}");
    }

    void orderJson()
    {
        QFETCH(std::optional<qint64>, variantId);
        QFETCH(QList<qint64>, optionIds);
        QFETCH(std::optional<QString>, notes);
        QFETCH(QByteArray, expected);
        QList<ModifierOption> options;
        // The options carry a price of 1.0 that none of the expected objects contain, so a line
        // that started to send prices would fail here.
        for (qint64 id : optionIds)
            options << option(id, 1.0);
        CartLine l = line(4, variantId, options, notes);
        l.quantity = 2;
        // Objects compare equal whatever the order of their keys, but the order inside the
        // modifiers list counts.
        QCOMPARE(l.toOrderJson(), obj(expected.constData()));
    }

    void copyWith()
    {
        const CartLine l = line(1, 2, {option(3)}, QStringLiteral("spicy"));
        // Just the quantity is replaced; notes, variant and options must be carried over.
        const CartLine more = l.copyWith(5);
        QCOMPARE(more.quantity, qint64(5));
        QCOMPARE(more.notes, std::optional<QString>("spicy"));
        QCOMPARE(more.variant->id, qint64(2));
        QCOMPARE(more.modifiers.size(), 1);
        // An absent quantity means "keep", and so does an absent note. Removing a note therefore
        // needs the third argument, which wins even when a new note is passed with it.
        QCOMPARE(l.copyWith(std::nullopt, QStringLiteral("mild")).notes, std::optional<QString>("mild"));
        QCOMPARE(l.copyWith(std::nullopt, QStringLiteral("mild"), true).notes, std::optional<QString>());
        const CartLine same = l.copyWith();
        QCOMPARE(same.quantity, qint64(1));
        QCOMPARE(same.notes, l.notes);
    }

    // These rows decide whether two lines count as the same cart line. Quantity takes no part, as
    // every line here has the default.
    void mergingLines_data()
    {
        QTest::addColumn<CartLine>("a");
        QTest::addColumn<CartLine>("b");
        QTest::addColumn<bool>("same");
        const std::optional<QString> none;
        QTest::newRow("identical") << line(1, 2, {option(3)}, none) << line(1, 2, {option(3)}, none) << true;
        QTest::newRow("option order ignored") << line(1, std::nullopt, {option(3), option(4)}, none)
                                              << line(1, std::nullopt, {option(4), option(3)}, none) << true;
        // An absent note and an empty one are equal, so a note that was opened and left empty does
        // not split a line.
        QTest::newRow("missing note is empty") << line(1, std::nullopt, {}, none)
                                               << line(1, std::nullopt, {}, QString()) << true;
        QTest::newRow("other item") << line(1, std::nullopt, {}, none) << line(2, std::nullopt, {}, none) << false;
        QTest::newRow("variant vs none") << line(1, 2, {}, none) << line(1, std::nullopt, {}, none) << false;
        QTest::newRow("other variant") << line(1, 2, {}, none) << line(1, 3, {}, none) << false;
        QTest::newRow("extra option") << line(1, std::nullopt, {option(3)}, none)
                                      << line(1, std::nullopt, {option(3), option(4)}, none) << false;
        // Both lines have two options, and every option of the first also occurs in the second.
        // Comparing the counts and checking membership one way would wrongly call them the same.
        QTest::newRow("repeated option") << line(1, std::nullopt, {option(3), option(3)}, none)
                                         << line(1, std::nullopt, {option(3), option(4)}, none) << false;
        QTest::newRow("other notes") << line(1, std::nullopt, {}, QStringLiteral("a"))
                                     << line(1, std::nullopt, {}, QStringLiteral("A")) << false;
    }

    void mergingLines()
    {
        QFETCH(CartLine, a);
        QFETCH(CartLine, b);
        QFETCH(bool, same);
        // The comparison is made in both directions because the answer must not depend on which
        // line is asked.
        QCOMPARE(a.sameLineAs(b), same);
        QCOMPARE(b.sameLineAs(a), same);
    }

    // Rows that are not parsed fill the value and reason columns with placeholders, which the test
    // does not look at.
    void discountParsing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<double>("value");
        QTest::addColumn<std::optional<QString>>("reason");
        QTest::newRow("percent") << QByteArray("{'type':'percent','value':10,'reason':' VIP '}")
                                 << true << 10.0 << std::optional<QString>("VIP");
        // The text '2.5' is read as a number, and a blank reason becomes an absent one.
        QTest::newRow("amount as text, blank reason")
            << QByteArray("{'type':'amount','value':'2.5','reason':'  '}") << true << 2.5 << std::optional<QString>();
        // The type must match exactly, including case; a different spelling gives no discount.
        QTest::newRow("upper-case type") << QByteArray("{'type':'PERCENT','value':10}")
                                         << false << 0.0 << std::optional<QString>();
        QTest::newRow("no type") << QByteArray("{'value':10}") << false << 0.0 << std::optional<QString>();
        // A discount of zero is treated as no discount at all.
        QTest::newRow("zero value") << QByteArray("{'type':'amount','value':0}")
                                    << false << 0.0 << std::optional<QString>();
        QTest::newRow("unusable value") << QByteArray("{'type':'amount','value':'ten'}")
                                        << false << 0.0 << std::optional<QString>();
    }

    void discountParsing()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, parsed);
        QFETCH(double, value);
        QFETCH(std::optional<QString>, reason);
        const auto discount = CartDiscount::tryParse(obj(json.constData()));
        QCOMPARE(discount.has_value(), parsed);
        // A row that expects no discount ends here, before the optional is dereferenced.
        if (!discount)
            return;
        QCOMPARE(discount->value, value);
        QCOMPARE(discount->reason, reason);
        QJsonObject api{{"type", discount->type}, {"value", value}};
        // The reason key is added only when there is a reason, so toApiJson must leave it out
        // otherwise.
        if (reason)
            api.insert("reason", *reason);
        QCOMPARE(discount->toApiJson(), api);
    }

    void discountAmount_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("expected");
        // 150 percent of 40 would be 60, but the discount is capped at the subtotal so that the
        // total cannot fall below zero.
        QTest::newRow("percent above 100") << "percent" << 150.0 << 40.0 << 40.0;
        QTest::newRow("amount above subtotal") << "amount" << 50.0 << 40.0 << 40.0;
        // 12.5 percent of 19.99 is 2.49875, which is rounded to 2.50.
        QTest::newRow("percent rounded to cents") << "percent" << 12.5 << 19.99 << 2.5;
        QTest::newRow("amount rounded to cents") << "amount" << 3.335 << 40.0 << 3.34;
        QTest::newRow("empty cart") << "percent" << 10.0 << 0.0 << 0.0;
        // An infinite subtotal gives no discount, so the infinity does not spread into the amount.
        QTest::newRow("overflowed subtotal") << "percent" << 10.0 << qInf() << 0.0;
    }

    void discountAmount()
    {
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(double, subtotal);
        QFETCH(double, expected);
        // The extra parentheses are needed: the preprocessor would otherwise split the macro
        // arguments at the commas inside the braces.
        QCOMPARE((CartDiscount{type, value, std::nullopt}.amountFor(subtotal)), expected);
    }

    // A type or reason that is not text raises an error, while an unusable value just gives no
    // discount in discountParsing.
    void badlyTypedDiscountFails()
    {
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, CartDiscount::tryParse(obj("{'type':1,'value':5}")));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError,
                                 CartDiscount::tryParse(obj("{'type':'amount','value':5,'reason':7}")));
    }
};

// The test runs without a GUI application object, so it needs no display. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMenuCart)
#include "tst_menu_cart.moc"

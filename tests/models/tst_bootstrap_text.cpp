/*
 * Checks that PosBootstrapText, given raw bootstrap bytes, ends where the Qt document parser
 * followed by PosBootstrap::fromJson does: the same texts refused, the same values read. The
 * builders assemble the texts, expectedFor works out the reference result, and the test runs the
 * reader in two stages, construction and then read, comparing after each. Data rows also state
 * whether read should report that it worked in place, which is false for some odd but readable
 * texts. A separate test repeats the comparison on a large generated menu and looks at list
 * capacities too.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "../../bench/bench_menu_fixture.h"

#include "models/bootstrap_text.h"
#include "utils/pos_errors.h"

namespace {

// A bootstrap text with the given top-level members after restaurant and branch.
QByteArray boot(const QByteArray &members)
{
    QByteArray text = R"({"restaurant": {"id": 1, "name": "R"}, "branch": {"id": 2, "name": "B"}})";
    // Members go in just before the closing brace, so "a": 1 gives {..., "branch": {...}, "a": 1}.
    // They are pasted unparsed, which lets a row supply repeated keys or broken JSON.
    if (!members.isEmpty())
        text.insert(text.size() - 1, ", " + members);
    return text;
}

// The items text is pasted between the list brackets as it stands, so it may hold several objects
// separated by commas, or a fragment that breaks the whole text.
QByteArray category(const QByteArray &items, const QByteArray &extra = {})
{
    return R"({"id": 3, "name": "Mains", "menu_items": [)" + items + "]" + (extra.isEmpty() ? "" : ", " + extra) + "}";
}

QByteArray menu(const QByteArray &items)
{
    return boot(R"("categories": [)" + category(items) + "]");
}

// What the document parser and PosBootstrap::fromJson make of the text.
struct Expected
{
    // True only if the text parses without error and its top level is an object; an array parses
    // but still counts as false.
    bool json = false;
    std::optional<PosBootstrap> boot; // none: fromJson throws
    // Stays empty when json is false.
    QJsonObject object;
};

Expected expectedFor(const QByteArray &text)
{
    Expected expected;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    expected.json = error.error == QJsonParseError::NoError && document.isObject();
    if (!expected.json)
        return expected;
    expected.object = document.object();
    // Only JsonFormatError means a refusal and leaves boot empty. Another exception type would
    // escape and fail the test instead of passing as an expected refusal.
    try {
        expected.boot = PosBootstrap::fromJson(expected.object);
    } catch (const JsonFormatError &) {
    }
    return expected;
}

} // namespace

class TestBootstrapText : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with the slot of the same name without _data and runs that slot once for
    // each row added here.
    void readsAsTheDocumentDoes_data();
    void readsAsTheDocumentDoes();
    void largeMenuReadsInPlace();
};

void TestBootstrapText::readsAsTheDocumentDoes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("inPlace"); // for texts the document parser reads

    // Used for both menu lists in the first row. It mixes in a price written as text, a padded
    // barcode and a bare "x" among the options, so agreement covers conversions and skipped
    // entries as well as plain fields.
    const QByteArray full = R"({"id": 7, "name": "Dal", "price": 4.5, "description": "Yellow", "image_url": "d.jpg",
        "item_type": "veg", "barcode": " 890 ", "sku": "S-1", "is_available": true,
        "order_type_surcharges": {"delivery": 10, "takeaway": {"x": [1]}},
        "translations": {"hi": {"name": "दाल", "description": "पीली"}, "fr": {"name": "Dal fr"}},
        "schedule": {"mode": "scheduled", "is_live_now": false, "hidden_reason": null},
        "variants": [{"id": 1, "name": "Small", "price": 3}, {"id": 2, "name": "Large", "price": "5.5", "sku": "L"}],
        "modifiers": [{"id": 4, "name": "Spice", "is_required": true, "min_selections": 1, "max_selections": 2,
                       "options": [{"id": 5, "name": "Hot", "price_adjustment": 0.5}, "x", {"id": 6, "name": "Mild"},
                                   {"id": 7, "name": "Ghee", "is_available": false}]}]})";
    QTest::newRow("full item, popular too")
        << boot(R"("categories": [)" + category(full) + R"(], "popular_items": [)" + full + "]") << true;
    // The description holds }]},{ and an escaped quote, so counting brackets without tracking
    // strings would end the item too early. The name ends in a surrogate pair followed by a lone
    // surrogate, which must decode as the document parser decodes it.
    QTest::newRow("escapes, braces and quotes inside strings")
        << menu(R"({"id": 1, "name": "Dal \"special\" {x} [y], \\ \/ \n\t\b\f\r \u00e9 \ud83d\ude00 \ud800",
                    "description": "}]},{\"id\": 2", "translations": {"hi": {"name": " \u0926 "}}})")
        << true;
    QTest::newRow("text beyond ASCII, blanks around language codes")
        << menu(R"({"id": 1, "name": "Café ✓ हिन्दी 😀", "translations": {" hi ": {"name": "दाल"}, "ar ": {"name": "عدس"},
                    "  ": {"name": "none"}, "x": {"name": "  "}}})")
        << true;
    // An ordinary literal, not a raw one, so \n, \t and \r reach the reader as real blanks between
    // tokens. The "}" inside the skipped "extra" member must not close it.
    QTest::newRow("nested values in unknown members, blanks between tokens")
        << boot("\n \"categories\" :\t[ {\"id\":1 ,\"extra\" : {\"a\": [1, {\"b\": \"}\"}, [], {}]}, \"menu_items\" : [ "
                "{ \"id\" : 1 , \"tags\" : [[ ], { }, null, true, false, -1.5e-3] } ] } ] \r\n")
        << true;
    // Covers menu_items, items and menuItems, also when null or holding entries that are not
    // objects. Since the flag is true, fromJson has to accept these texts as well.
    QTest::newRow("empty categories and every items key")
        << boot(R"("categories": [{}, {"id": 1, "menu_items": []}, {"id": 2, "menu_items": null, "items": [{"id": 9}]},
                    {"id": 3, "menuItems": [{"id": 8}, 5, "x", [], null]}, {"id": 4, "items": null}], "popular_items": [])")
        << true;
    QTest::newRow("missing keys") << menu(R"({}, {"id": 1}, {"name": "Only a name"})") << true;
    // The ids straddle the qint64 limit: 9223372036854775807 fits and the next integer does not.
    // Others carry fractions, such as 3.9, so the way they are converted must match too.
    QTest::newRow("numbers and flags written as text, and the other way round")
        << menu(R"({"id": "12", "price": "4.50", "is_available": "0", "is_orderable": "true", "barcode": 8901234567890,
                    "sku": true, "translations": {"fr": {"name": 5, "description": null, "note": false}},
                    "variants": [{"id": "3", "price": "x", "barcode": "", "sku": "S"}, {"barcode": null, "sku": 1.5}],
                    "modifiers": [{"id": 1.9, "name": "M", "is_required": "1", "min_selections": "2", "max_selections": "x"}]},
                   {"id": 3.9, "price": 1e2, "is_available": null, "barcode": -0, "sku": 0.1e1},
                   {"id": 9223372036854775807, "price": -0.0}, {"id": 9223372036854775808, "price": 12345678901234567890},
                   {"id": -9223372036854775808, "price": 1E-300})")
        << true;
    // Here a wrong kind must not throw: a 5 among the variants or a list as price still gives a
    // bootstrap. Compare the later rows, where a 5 among the modifiers is listed as refused.
    QTest::newRow("odd kinds the records read leniently")
        << menu(R"({"id": 1, "schedule": "always", "translations": [], "variants": [5, {"id": 2}], "is_orderable": null},
                   {"id": 2, "schedule": {"mode": null, "hidden_reason": 5, "is_live_now": "0"}, "translations": {"hi": "x"}},
                   {"id": 3, "schedule": {"hidden_reason": "off"}, "modifiers": null, "variants": null},
                   {"id": 4, "schedule": {"hidden_reason": "schedule"}, "order_type_surcharges": null},
                   {"id": 5, "price": [1], "is_available": {"a": 1}, "modifiers": [{"name": "M", "options": null}]})")
        << true;
    QTest::newRow("lists outside the menu, owner members")
        << boot(R"("categories": [], "pos_terminals": [{"id": 1, "code": "p", "name": "P"}], "permissions": ["access_pos"],
                    "__owner": {"server": "https://x"}, "languages": {"supported": [{"code": "hi", "name": "Hindi"}]})")
        << true;

    // Read right, by the document parser.
    QTest::newRow("member written twice") << menu(R"({"id": 1, "name": "A", "name": "B"})") << false;
    QTest::newRow("translation field written twice")
        << menu(R"({"id": 1, "translations": {"hi": {"name": "A", "name": " "}}})") << false;
    // The two codes are distinct keys to the document parser and clash only after trimming, so the
    // result depends on which one is taken last.
    QTest::newRow("language codes equal once trimmed")
        << menu(R"({"id": 1, "translations": {" hi": {"name": "A"}, "hi": {"name": "B"}}})") << false;
    // Repeating a whole menu list, unlike repeating a member inside an item, does not rule out
    // reading in place. The leading 5 is harmless because the later list replaces it.
    QTest::newRow("menu list written twice, the last a list")
        << boot(R"("categories": 5, "categories": [{"id": 1}], "popular_items": [{"id": 1}], "popular_items": [])") << true;
    QTest::newRow("escaped keys") << boot(R"("categ\u006fries": [{"id": 1, "n\u0061me": "A"}])") << false;
    QTest::newRow("barcode as a list") << menu(R"({"id": 1, "barcode": [1, "a"]})") << false;
    // The text holds a number without a leading digit, a raw tab inside a string and the escape
    // \', none of which strict JSON allows.
    QTest::newRow("forms the parser tolerates") << menu("{\"id\": 1, \"price\": .5, \"name\": \"a\tb\\'\"}") << false;
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF") + menu(R"({"id": 1})") << false;

    // Refused as before.
    QTest::newRow("menu list written twice, the last a number")
        << boot(R"("categories": [{"id": 1}], "categories": 5)") << false;
    QTest::newRow("modifier without a name") << menu(R"({"id": 1, "modifiers": [{"id": 2}]})") << false;
    QTest::newRow("modifier that is not an object") << menu(R"({"id": 1, "modifiers": [5]})") << false;
    QTest::newRow("option name of another kind")
        << menu(R"({"id": 1, "modifiers": [{"name": "M", "options": [{"name": 5}]}]})") << false;
    QTest::newRow("item name of another kind") << menu(R"({"id": 1, "name": 5})") << false;
    QTest::newRow("variants not a list") << menu(R"({"id": 1, "variants": {"id": 2}})") << false;
    QTest::newRow("category that is not an object") << boot(R"("categories": ["x"])") << false;
    QTest::newRow("items not a list") << boot(R"("categories": [{"id": 1, "items": "x", "menuItems": []}])") << false;
    QTest::newRow("popular item that is not an object") << boot(R"("popular_items": [{"id": 1}, 5])") << false;
    QTest::newRow("surcharges of another kind") << menu(R"({"id": 1, "order_type_surcharges": [1]})") << false;
    QTest::newRow("no restaurant") << QByteArray(R"({"branch": {"id": 2}, "categories": [{"id": 1}]})") << false;
    // The open string swallows the brackets that menu() appends, so the text ends inside it.
    QTest::newRow("broken: cut short") << menu(R"({"id": 1, "name": "A)") << false;
    QTest::newRow("broken: trailing comma") << menu(R"({"id": 1,})") << false;
    QTest::newRow("broken: leading zero") << menu(R"({"id": 01})") << false;
    // C0 80 is an overlong form of the zero character, which UTF-8 forbids.
    QTest::newRow("broken: bad UTF-8") << menu("{\"id\": 1, \"name\": \"\xC0\x80\"}") << false;
    // 1e999 is beyond the largest double, about 1.8e308.
    QTest::newRow("broken: number out of range") << menu(R"({"id": 1, "price": 1e999})") << false;
    QTest::newRow("broken: garbage after the object") << menu(R"({"id": 1})") + " x" << false;
    QTest::newRow("broken: unknown escape") << menu(R"({"id": 1, "name": "\u12G4"})") << false;
    QTest::newRow("not an object") << QByteArray(R"([{"restaurant": {}}])") << false;
    QTest::newRow("empty") << QByteArray("  ") << false;
}

void TestBootstrapText::readsAsTheDocumentDoes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, inPlace);
    const Expected expected = expectedFor(text);

    std::optional<PosBootstrapText> reading;
    try {
        reading.emplace(text);
    } catch (const JsonFormatError &) {
    }
    // Construction has to fail exactly when the text is not a JSON object. A bootstrap with bad
    // content must get past this point and fail in read, if at all.
    QCOMPARE(reading.has_value(), expected.json);
    if (!reading)
        return;
    QVERIFY(!inPlace || expected.boot); // a fixture meant to read in place is a bootstrap
    // The two menu lists are left out here and compared after read. Other top-level members must
    // already match the document before read is called.
    for (auto it = expected.object.begin(); it != expected.object.end(); ++it) {
        if (it.key() != u"categories" && it.key() != u"popular_items")
            QCOMPARE(reading->topLevel().value(it.key()), it.value());
    }

    std::optional<PosBootstrap> boot;
    bool readInPlace = false;
    try {
        boot = reading->read(&readInPlace);
    } catch (const JsonFormatError &) {
    }
    // This must come before the values are compared, since it makes sure that expected.boot can be
    // dereferenced once boot holds a value.
    QCOMPARE(boot.has_value(), expected.boot.has_value());
    if (!boot)
        return;
    QCOMPARE(readInPlace, inPlace);
    QCOMPARE(boot->categories, expected.boot->categories);
    QCOMPARE(boot->popularItems, expected.boot->popularItems);
    QCOMPARE(boot->restaurant.name, expected.boot->restaurant.name);
    QCOMPARE(boot->branch, expected.boot->branch);
    QCOMPARE(boot->posTerminals, expected.boot->posTerminals);
    QCOMPARE(boot->permissions, expected.boot->permissions);
    QCOMPARE(boot->languages, expected.boot->languages);
}

void TestBootstrapText::largeMenuReadsInPlace()
{
    const QByteArray text = bench_menu::bootstrapBytes(600);
    const PosBootstrap expected = PosBootstrap::fromJson(QJsonDocument::fromJson(text).object());
    bool inPlace = false;
    // The reader is a temporary that is gone after this statement, so the bootstrap compared below
    // must not depend on it.
    const PosBootstrap boot = PosBootstrapText(text).read(&inPlace);
    QVERIFY(inPlace);
    QCOMPARE(boot.categories.size(), 6);
    QCOMPARE(boot.categories, expected.categories);
    QCOMPARE(boot.popularItems, expected.popularItems);
    QCOMPARE(boot.catalogs, expected.catalogs);
    QCOMPARE(boot.sync, expected.sync);
    // Lists as the document's reading makes them: no room to spare.
    QCOMPARE(boot.categories.capacity(), boot.categories.size());
    // The size check above returns on failure, so first() is not reached on an empty list.
    QCOMPARE(boot.categories.first().items.capacity(), boot.categories.first().items.size());
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestBootstrapText)
#include "tst_bootstrap_text.moc"

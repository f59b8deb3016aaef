/*
 * Checks how stored receipt settings become a PosReceiptSettings record and, with the bootstrap
 * around it, a print policy for the POS channel. The tests feed JSON literals through fromJson(),
 * where the work happens: missing values get defaults, older keys are mapped to newer ones and
 * templates are repaired. A value of the wrong kind falls back or throws JsonFormatError,
 * depending on the field. Reading normalises, so writing a record and reading it again must change
 * nothing. The policy needs the raw map beside the record, because some switches are kept just
 * there.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "models/bootstrap.h"
#include "models/receipt_print_models.h"
#include "services/printing/pos_channel_print_policy.h"
#include "utils/pos_errors.h"

namespace {

// Text that does not parse gives an empty object and no error, so a literal must be valid JSON or
// its test would run on the defaults.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Writes each block as "type:bind", which shows kind and order in one list. A block without a bind
// keeps the colon, as in "line_items:".
QStringList typesOf(const QList<ReceiptTemplateBlock> &blocks)
{
    QStringList out;
    for (const auto &block : blocks)
        out << block.type + u':' + block.bind.value_or(QString());
    return out;
}

QStringList typesOf(const QList<TokenTemplateBlock> &blocks)
{
    QStringList out;
    for (const auto &block : blocks)
        out << block.type + u':' + block.bind.value_or(QString());
    return out;
}

PosReceiptSettings read(const char *json)
{
    return PosReceiptSettings::fromJson(object(json));
}

} // namespace

class TestReceiptSettings : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void paper_data();
    void paper();
    void labelsHeadersAndChannels();
    void rowVisibility_data();
    void rowVisibility();
    void wrongKindsFail_data();
    void wrongKindsFail();
    void receiptTemplateRepairs_data();
    void receiptTemplateRepairs();
    void tokenTemplateRepairs();
    void spaceLines_data();
    void spaceLines();
    void roundTrip_data();
    void roundTrip();
    void bootstrapKeepsTheRawMap();
    void channelPolicyReadsTheRecord();
};

// A missing object, an empty object and a default-constructed record must be equal, so the values
// checked on "none" hold for all three.
void TestReceiptSettings::defaults()
{
    const PosReceiptSettings none = PosReceiptSettings::fromJson(std::nullopt);
    QCOMPARE(none, PosReceiptSettings());
    QCOMPARE(read("{}"), none);
    QCOMPARE(none.paper, QString("80mm"));
    QCOMPARE(none.fontSize, QString("medium"));
    QCOMPARE(none.logoSize, QString("medium"));
    QVERIFY(none.showLogo && none.showTaxId && none.showSubtotal && none.showTax && none.showTotal
            && none.showCurrencySymbol && none.showPoweredBy && none.enabled);
    QCOMPARE(none.totalsDisplay, QString("detailed"));
    QCOMPARE(none.orderNumberLabel, QString("Bill No: "));
    QCOMPARE(none.dateLabel, QString("Date: "));
    QVERIFY(!none.headerText && !none.footerText);
    QCOMPARE(none.footerLine(), QString("Thank you for your order!"));
    QCOMPARE(none.duplicateCopyLabel, QString("Duplicate Copy"));
    QCOMPARE(none.channels, (QStringList{"kiosk", "pos", "online"}));
    QCOMPARE(none.receiptTemplate.blocks, ReceiptTemplate::defaultBlocks());
    QCOMPARE(none.receiptTemplate.blocks.size(), 20);
    QVERIFY(!none.token.enabled);
    QCOMPARE(none.token.groupingMode, QString("per_kitchen"));
    QCOMPARE(none.token.cutMode, QString("partial"));
    QVERIFY(none.token.cutAfterEach);
    QCOMPARE(none.token.tokenTemplate.blocks.size(), 13);
    // Both records have to be enabled before the channel list counts. Receipts are on by default
    // and tokens are off, so the same channel gives opposite answers.
    QVERIFY(none.enabledForChannel("pos"));
    QVERIFY(!none.token.enabledForChannel("pos"));

    // The last argument is the block's own label. The settings' label wins for the order number,
    // and for the creation time just when the format is "datetime"; with no format the block's "At
    // " stands. With neither source the label is empty.
    QCOMPARE(none.resolveFieldLabel(QString("order.order_number"), std::nullopt, QString("No. ")), QString("Bill No: "));
    QCOMPARE(none.resolveFieldLabel(QString("order.created_at"), QString("datetime"), QString("At ")), QString("Date: "));
    QCOMPARE(none.resolveFieldLabel(QString("order.created_at"), std::nullopt, QString("At ")), QString("At "));
    QCOMPARE(none.resolveFieldLabel(QString("order.notes"), std::nullopt, std::nullopt), QString());
}

// Widths are mapped to a supported paper: 58 becomes 56mm, "full" in any case becomes 112mm, and
// the unknown 100mm falls back to 80mm. receipt_width wins over paper and may be a number, but
// null counts as absent, so paper decides there.
void TestReceiptSettings::paper_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("paper");
    QTest::newRow("58") << QByteArray(R"({"receipt_width": "58"})") << "56mm";
    QTest::newRow("Full") << QByteArray(R"({"receipt_width": "FuLL"})") << "112mm";
    QTest::newRow("80 mm") << QByteArray(R"({"paper": "80 mm"})") << "80mm";
    QTest::newRow("100mm") << QByteArray(R"({"paper": "100mm"})") << "80mm";
    QTest::newRow("number 72") << QByteArray(R"({"receipt_width": 72, "paper": "58"})") << "72mm";
    QTest::newRow("null width") << QByteArray(R"({"receipt_width": null, "paper": "58mm"})") << "56mm";
}

void TestReceiptSettings::paper()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, paper);
    QCOMPARE(read(json.constData()).paper, paper);
}

// Order number labels are trimmed and then get one blank at the end, so that the number does not
// touch the label; a blank label falls back to the default.
void TestReceiptSettings::labelsHeadersAndChannels()
{
    const PosReceiptSettings hashed = read("{\"order_number_label\": \"  Order #  \"}");
    QCOMPARE(hashed.orderNumberLabel, QString("Order # "));
    QCOMPARE(read(R"({"order_number_label": "No:"})").orderNumberLabel, QString("No: "));
    QCOMPARE(read(R"({"order_number_label": "   "})").orderNumberLabel, QString("Bill No: "));
    // 50 characters go in and the first 40 come out.
    QCOMPARE(read(R"({"date_label": "12345678901234567890123456789012345678901234567890"})").dateLabel,
             QString("1234567890123456789012345678901234567890"));

    // A header_line that is present wins even when it is empty, so header_text is not used and
    // there is no header. The null footer_line two lines below counts as absent and lets
    // footer_text through.
    QVERIFY(!read(R"({"header_line": "", "header_text": "Welcome"})").headerText);
    QCOMPARE(read(R"({"header_text": "  Welcome  "})").headerText, std::optional<QString>("Welcome"));
    QCOMPARE(read(R"({"footer_line": null, "footer_text": " Bye "})").footerLine(), QString("Bye"));
    QCOMPARE(read(R"({"duplicate_copy_label": "  Copy "})").duplicateCopyLabel, QString("Copy"));

    // "web" is read as "online", case is ignored, the number is skipped and repeats are dropped,
    // so five entries leave two. An empty list stays empty and closes each channel, while a value
    // that is no list gives the default three.
    QCOMPARE(read(R"({"channels": ["web", "online", "POS", 3, "pos"]})").channels, (QStringList{"online", "pos"}));
    QCOMPARE(read(R"({"channels": []})").channels, QStringList());
    QCOMPARE(read(R"({"channels": "pos"})").channels, (QStringList{"kiosk", "pos", "online"}));
    QVERIFY(!read(R"({"channels": ["kiosk", "web"]})").enabledForChannel("pos"));
    QVERIFY(!read(R"({"enabled": false})").enabledForChannel("pos"));
    QVERIFY(read(R"({"token": {"enabled": true, "channels": ["pos"]}})").token.enabledForChannel("pos"));
    QVERIFY(!read(R"({"token": {"enabled": true, "channels": ["kiosk"]}})").token.enabledForChannel("pos"));
}

// There are two generations of keys. show_subtotal, show_tax and show_total are the new style, and
// one of them being present makes totals_display and show_tax_breakdown lose their say. In the
// legacy style an explicit "detailed" wins over a breakdown switched off.
void TestReceiptSettings::rowVisibility_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("subtotal");
    QTest::addColumn<bool>("tax");
    QTest::addColumn<bool>("total");
    QTest::addColumn<bool>("breakdown");
    QTest::addColumn<QString>("display");
    QTest::newRow("legacy total_only") << QByteArray(R"({"totals_display": "total_only"})") << false << false << true
                                       << false << "total_only";
    QTest::newRow("legacy breakdown off") << QByteArray(R"({"show_tax_breakdown": false})") << false << false << true
                                          << false << "total_only";
    QTest::newRow("legacy detailed wins")
        << QByteArray(R"({"totals_display": "detailed", "show_tax_breakdown": false})") << true << true << true << true
        << "detailed";
    // With tax on and the subtotal off, totalsDisplay is worked out from the rows as "detailed",
    // although the stored text says "total_only".
    QTest::newRow("new style beats legacy")
        << QByteArray(R"({"show_subtotal": false, "show_tax": true, "totals_display": "total_only"})") << false << true
        << true << true << "detailed";
    // The key decides by being there, not by its value: null still selects the new style, and the
    // rows then take their default of true.
    QTest::newRow("null counts as new style")
        << QByteArray(R"({"show_total": null, "totals_display": "total_only"})") << true << true << true << true
        << "detailed";
    // totalsDisplay has no word for showing nothing, so it reads "total_only" here even though the
    // total is hidden as well.
    QTest::newRow("rows off") << QByteArray(R"({"show_subtotal": false, "show_tax": false, "show_total": false})")
                              << false << false << false << false << "total_only";
}

void TestReceiptSettings::rowVisibility()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, subtotal);
    QFETCH(bool, tax);
    QFETCH(bool, total);
    QFETCH(bool, breakdown);
    QFETCH(QString, display);
    const PosReceiptSettings settings = read(json.constData());
    QCOMPARE(settings.showSubtotal, subtotal);
    QCOMPARE(settings.showTax, tax);
    QCOMPARE(settings.showTotal, total);
    QCOMPARE(settings.showTaxBreakdown, breakdown);
    QCOMPARE(settings.totalsDisplay, display);
}

// These fields are strict: a wrong kind is neither converted nor replaced by a default, at the top
// level as well as inside the template, the token and their blocks. The channel list is more
// lenient, as labelsHeadersAndChannels() shows.
void TestReceiptSettings::wrongKindsFail_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("flag as text") << QByteArray(R"({"show_logo": "true"})");
    QTest::newRow("text as number") << QByteArray(R"({"font_size": 12})");
    QTest::newRow("label as flag") << QByteArray(R"({"order_number_label": true})");
    QTest::newRow("template not an object") << QByteArray(R"({"template": []})");
    QTest::newRow("token not an object") << QByteArray(R"({"token": "on"})");
    QTest::newRow("token flag as number") << QByteArray(R"({"token": {"per_quantity": 1}})");
    QTest::newRow("block flag as text") << QByteArray(R"({"template": {"blocks": [{"type": "text", "enabled": "false"}]}})");
    QTest::newRow("block text as number") << QByteArray(R"({"template": {"blocks": [{"type": "text", "bind": 4}]}})");
    QTest::newRow("version as text") << QByteArray(R"({"template": {"version": "2", "blocks": [{"type": "text"}]}})");
    QTest::newRow("token block") << QByteArray(R"({"token": {"template": {"blocks": [{"type": "logo", "align": 1}]}}})");
}

void TestReceiptSettings::wrongKindsFail()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, read(json.constData()));
    // The whole bootstrap reading fails with it.
    QJsonObject boot = object(R"({"restaurant": {"id": 1, "name": "R"}, "branch": {"id": 2, "name": "B"}})");
    // The same restaurant and branch read without error in bootstrapKeepsTheRawMap(), so the
    // exception comes from the settings inserted here.
    boot.insert("receipt_settings", object(json.constData()));
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, PosBootstrap::fromJson(boot));
}

// An empty list in the blocks column stands for the default blocks. The other rows show the
// repair: missing address, order type and creation time are put in, the combined type-and-time
// field is split in two, and dividers are set around the items and totals.
void TestReceiptSettings::receiptTemplateRepairs_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<int>("version");
    // With no blocks at all the stored version 3 is dropped too and reads as 1. The next row has
    // entries but none usable, one lacking a type and one being no object; it gets the default
    // blocks but keeps version 4.
    QTest::newRow("empty blocks") << QByteArray(R"({"version": 3, "blocks": []})") << QStringList() << 1;
    QTest::newRow("no types") << QByteArray(R"({"version": 4, "blocks": [{"bind": "x"}, 5]})") << QStringList() << 4;
    QTest::newRow("only line items")
        << QByteArray(R"({"blocks": [{"type": "line_items"}]})")
        << QStringList{"field:branch.address", "field:order.type", "field:order.created_at", "line_items:"} << 1;
    QTest::newRow("divider before totals")
        << QByteArray(R"({"blocks": [{"type": "field", "bind": "order.type_and_datetime"}, {"type": "line_items"}, {"type": "totals"}]})")
        << QStringList{"field:branch.address", "field:order.type", "field:order.created_at", "line_items:", "divider:",
                       "totals:"}
        << 1;
    // Line items show headers unless told otherwise, and the divider in front of them is then
    // removed. The address goes in after the branch name and the creation time after the order
    // number, so the time ends up before the order type.
    QTest::newRow("headed items lose their divider")
        << QByteArray(R"({"blocks": [{"type": "field", "bind": "branch.name"}, {"type": "field", "bind": "order.order_number"},
             {"type": "field", "bind": "order.type"}, {"type": "divider"}, {"type": "line_items"}, {"type": "divider"}, {"type": "totals"}]})")
        << QStringList{"field:branch.name", "field:branch.address", "field:order.order_number",
                       "field:order.created_at", "field:order.type", "line_items:", "divider:", "totals:"}
        << 1;
    // With show_headers false the divider in front of the items stays, and the three required
    // fields are already there, so the list comes out as it went in.
    QTest::newRow("headerless items keep it")
        << QByteArray(R"({"blocks": [{"type": "field", "bind": "branch.address"}, {"type": "field", "bind": "order.type"},
             {"type": "field", "bind": "order.created_at"}, {"type": "divider"}, {"type": "line_items", "show_headers": false}]})")
        << QStringList{"field:branch.address", "field:order.type", "field:order.created_at", "divider:", "line_items:"}
        << 1;
    // The combined field is split where it stands, between the second text and the space; the new
    // fields are not moved up to the address.
    QTest::newRow("combined at position 4")
        << QByteArray(R"({"blocks": [{"type": "field", "bind": "branch.address"}, {"type": "text"}, {"type": "text"},
             {"type": "field", "bind": "order.type_and_datetime"}, {"type": "space"}]})")
        << QStringList{"field:branch.address", "text:", "text:", "field:order.type", "field:order.created_at", "space:"}
        << 1;
}

void TestReceiptSettings::receiptTemplateRepairs()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, blocks);
    QFETCH(int, version);
    const ReceiptTemplate read = ReceiptTemplate::fromJson(object(json.constData()));
    QCOMPARE(read.version, version);
    if (blocks.isEmpty())
        QCOMPARE(read.blocks, ReceiptTemplate::defaultBlocks());
    else
        QCOMPARE(typesOf(read.blocks), blocks);
    // currentDataTag() returns a char pointer, so one side is made a QByteArray to compare the
    // text and not the addresses.
    if (QTest::currentDataTag() == QByteArray("only line items")) {
        // Compared as a PrintTemplateBlock, the type that orderTypeBlock() is matched in. The
        // lines below check what an inserted block must carry besides its bind.
        QCOMPARE(PrintTemplateBlock(read.blocks[1]), print_template::orderTypeBlock());
        QCOMPARE(read.blocks[1].toggle, std::optional<QString>("show_order_type"));
        QCOMPARE(read.blocks[2].format, std::optional<QString>("datetime"));
        QCOMPARE(read.blocks[0].whenEmpty, std::optional<QString>("hide"));
    }
}

// The token template has its own repair. With item lines alone, order type and time go to the
// front, followed by logo, restaurant name and header line.
void TestReceiptSettings::tokenTemplateRepairs()
{
    const TokenTemplate onlyItems = TokenTemplate::fromJson(object(R"({"blocks": [{"type": "item_line"}]})"));
    QCOMPARE(typesOf(onlyItems.blocks),
             (QStringList{"field:order.type", "field:order.created_at", "logo:", "field:restaurant.name",
                          "text:settings.header_line", "item_line:"}));

    // The logo, name and header line are present and are not added twice. An order number is there
    // as well, so type and time go right behind it instead of to the front.
    const TokenTemplate kitchen = TokenTemplate::fromJson(object(R"({"blocks": [{"type": "logo"},
        {"type": "field", "bind": "restaurant.name"}, {"type": "text", "bind": "settings.header_line"},
        {"type": "field", "bind": "order.order_number"},
        {"type": "field", "bind": "kitchen.name", "label": "Kitchen: ", "lines": 3, "style": "title"}]})"));
    QCOMPARE(typesOf(kitchen.blocks),
             (QStringList{"logo:", "field:restaurant.name", "text:settings.header_line", "field:order.order_number",
                          "field:order.type", "field:order.created_at", "field:kitchen.name"}));
    // The kitchen name block is rewritten on reading: the stored label is dropped, 3 lines become
    // 1 and the show_counter_name toggle is set, while the style "title" is kept.
    const TokenTemplateBlock &counter = kitchen.blocks.last();
    QVERIFY(!counter.label);
    QCOMPARE(counter.lines, 1);
    QCOMPARE(counter.toggle, std::optional<QString>("show_counter_name"));
    QCOMPARE(counter.style, QString("title"));
}

// The line count is clamped to 1..5, so 9 gives 5 and both 0 and -2 give 1. Numeric text is
// accepted here, unlike the template version, and text that is no number gives 1.
void TestReceiptSettings::spaceLines_data()
{
    QTest::addColumn<QJsonValue>("lines");
    QTest::addColumn<int>("expected");
    QTest::newRow("text 3") << QJsonValue("3") << 3;
    QTest::newRow("9") << QJsonValue(9) << 5;
    QTest::newRow("0") << QJsonValue(0) << 1;
    QTest::newRow("-2") << QJsonValue(-2) << 1;
    QTest::newRow("words") << QJsonValue("many") << 1;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 1;
}

void TestReceiptSettings::spaceLines()
{
    QFETCH(QJsonValue, lines);
    QFETCH(int, expected);
    QJsonObject block{{"type", "space"}};
    // Undefined stands for a missing key, so that row leaves the block with just its type.
    if (!lines.isUndefined())
        block.insert("lines", lines);
    QCOMPARE(ReceiptTemplateBlock::fromJson(block).lines, expected);
}

void TestReceiptSettings::roundTrip_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("defaults") << QByteArray("{}");
    // Many of these values change on the first read, such as the paper "58", the padded labels,
    // the channel "web" and the lines given as text. The row therefore tests that the normalised
    // form is stable, not that the input comes back letter for letter.
    QTest::newRow("everything set") << QByteArray(R"({
        "receipt_width": "58", "font_size": "large", "logo_url": "https://x.test/l.png", "show_logo": false,
        "totals_display": "total_only", "order_number_label": " Ticket # ", "date_label": "On:",
        "logo_size": "small", "show_currency_symbol": false, "header_text": " Hi ", "footer_line": "Bye",
        "duplicate_copy_label": " Copy ", "enabled": false, "channels": ["web", "pos"],
        "template": {"version": 2, "blocks": [{"type": "line_items", "show_modifiers": false}, {"type": "totals"},
                     {"type": "space", "lines": "2"}, {"type": "qr_code", "bind": "order.tracking_url", "when_empty": "hide"}]},
        "token": {"enabled": true, "channels": ["pos"], "grouping_mode": "per_item", "per_quantity": true,
                  "cut_after_each": false, "cut_mode": "partial_then_full", "font_size": "small", "logo_size": "large",
                  "header_line": "  Counter ", "footer_line": "", "show_item_index": false,
                  "template": {"version": 5, "blocks": [{"type": "item_line", "align": "center"},
                               {"type": "field", "bind": "kitchen.counter_name", "label": "x"}]}}})");
}

void TestReceiptSettings::roundTrip()
{
    QFETCH(QByteArray, json);
    const PosReceiptSettings settings = read(json.constData());
    const PosReceiptSettings again = PosReceiptSettings::fromJson(settings.toJson());
    QCOMPARE(again, settings);
    // Comparing the JSON as well catches a value that is written differently the second time. The
    // nested records are then read on their own, which shows that each one's toJson() suits its
    // own fromJson().
    QCOMPARE(again.toJson(), settings.toJson());
    QCOMPARE(ReceiptTemplate::fromJson(settings.receiptTemplate.toJson()), settings.receiptTemplate);
    QCOMPARE(TokenTemplate::fromJson(settings.token.tokenTemplate.toJson()), settings.token.tokenTemplate);
    QCOMPARE(PosTokenSettings::fromJson(settings.token.toJson()), settings.token);
}

// The raw map travels with the bootstrap: switches the record does not keep
// still reach the policy after a cache round trip.
void TestReceiptSettings::bootstrapKeepsTheRawMap()
{
    QJsonObject boot = object(R"({"restaurant": {"id": 1, "name": "R"}, "branch": {"id": 2, "name": "B"}})");
    const QJsonObject raw = object(R"({"show_logo": false, "customer_receipt": false, "counter_receipt": true})");
    boot.insert("receipt_settings", raw);
    const PosBootstrap bootstrap = PosBootstrap::fromJson(boot);
    QVERIFY(!bootstrap.receiptSettings.showLogo);
    QCOMPARE(bootstrap.receiptSettingsJson, std::optional<QJsonObject>(raw));
    // The pair is the customer receipt, then the counter receipt, as switched in the raw map. Both
    // differ from the {true, false} that empty settings give, so a lost map would show.
    QCOMPARE(PosChannelPrintPolicy::fromBootstrap(&bootstrap), (PosChannelPrintPolicy{false, true}));
}

// policyOf() fills the record and the raw map from the same text, as reading a bootstrap would,
// and leaves the print mode unset unless a row gives one.
void TestReceiptSettings::channelPolicyReadsTheRecord()
{
    auto policyOf = [](const char *settings, std::optional<QString> mode = std::nullopt) {
        PosBootstrap bootstrap;
        const QJsonObject raw = object(settings);
        bootstrap.receiptSettings = PosReceiptSettings::fromJson(raw);
        bootstrap.receiptSettingsJson = raw;
        bootstrap.posReceiptPrintMode = mode;
        return PosChannelPrintPolicy::fromBootstrap(&bootstrap);
    };
    QCOMPARE(policyOf("{}"), (PosChannelPrintPolicy{true, false}));
    // customer_receipt cannot switch receipts back on for a channel that is not listed: "pos" is
    // missing, so the first value is false.
    QCOMPARE(policyOf(R"({"channels": ["kiosk", "web"], "customer_receipt": true})"), (PosChannelPrintPolicy{false, false}));
    QCOMPARE(policyOf(R"({"channels": []})"), (PosChannelPrintPolicy{false, false}));
    // Tokens enabled for "pos" turn on the second value; the next row enables them for "kiosk"
    // alone and it stays off.
    QCOMPARE(policyOf(R"({"token": {"enabled": true, "channels": ["pos"]}})"), (PosChannelPrintPolicy{true, true}));
    QCOMPARE(policyOf(R"({"token": {"enabled": true, "channels": ["kiosk"]}})"), (PosChannelPrintPolicy{true, false}));
    // The mode is matched without regard to case or blanks and overrules the settings, enabled
    // tokens included. A null bootstrap gives the same off() policy and does not crash.
    QCOMPARE(policyOf(R"({"token": {"enabled": true}})", QString(" KOT_Only ")), PosChannelPrintPolicy::off());
    QCOMPARE(PosChannelPrintPolicy::fromBootstrap(nullptr), PosChannelPrintPolicy::off());
}

// No GUI is needed, so a QCoreApplication is enough. The moc file included below belongs to the
// Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestReceiptSettings)
#include "tst_receipt_settings.moc"

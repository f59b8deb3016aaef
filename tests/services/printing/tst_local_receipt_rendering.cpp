/*
 * Checks the bytes a sale prints as when the register builds its receipt and token slips itself,
 * from the bootstrap and a queued order. Fixtures make both from small JSON objects. The adapter
 * and the slip expansion are tested on plain values, and the two template renderers on a handful
 * of blocks. The remaining tests send whole jobs through buildPosReceiptBytesLocally and look for
 * ESC/POS commands, text and money rows in the result. The last group rings up sales on a real
 * controller with its server away, reads them back from the queue's database and prints them, so
 * the figures on paper can be held against the cart's.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <ctime>

#include "golden_bytes.h"
#include "providers/pos_controller_sale_helpers.h"
#include "services/offline/pending_order_store.h"
#include "services/printing/pos_local_print_builder.h"
#include "services/printing/receipt_payments.h"
#include "services/printing/receipt_template_renderer.h"
#include "services/printing/token_template_renderer.h"
#include "support/esc_pos_paper.h"
#include "support/held_port.h"
#include "support/pos_wait.h"
#include "utils/pos_errors.h"

using namespace sale_fixture;

namespace {

// Malformed JSON does not stop here: Qt gives a null document and so an empty object. A typo in a
// literal therefore shows up later, as missing fields in the test that uses it.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Fixed in UTC so that the printed time can be compared as text: 14:07 has to come out as 02:07
// PM, which also needs the process time zone set in initTestCase.
const QDateTime soldAt(QDate(2026, 3, 5), QTime(14, 7), Qt::UTC);

// The settings go in under receipt_settings exactly as given, so an empty object tests the
// defaults. USD is what makes amounts print with a dollar sign unless a test brings its own
// bootstrap.
PosBootstrap bootstrapWith(const QJsonObject &receiptSettings)
{
    QJsonObject boot = object(R"({"restaurant": {"id": 3, "name": "Spice Route", "default_currency": "USD"},
                                  "branch": {"id": 9, "name": "MG Road"}})");
    boot.insert("receipt_settings", receiptSettings);
    return PosBootstrap::fromJson(boot);
}

// The caller gives the line total and the unit price is derived from it: 2 Rice for 4 has a unit
// price of 2.0. The quantity must not be zero. Without a kitchen both kitchen keys are left out
// instead of being written as null.
QJsonObject snapshotLine(const char *name, int quantity, double lineTotal, std::optional<int> kitchen = std::nullopt)
{
    QJsonObject line{{"name", name}, {"quantity", quantity}, {"unit_price", lineTotal / quantity},
                     {"line_total", lineTotal}};
    if (kitchen) {
        line.insert("kitchen_id", *kitchen);
        line.insert("kitchen_name", QStringLiteral("Kitchen %1").arg(*kitchen));
    }
    return line;
}

// A takeaway paid in cash with no tender, token 7 under mark 3. Only a synced order carries a
// server number, and its local number stays set, so the tests can check which of the two reaches
// the paper.
PendingOrder pendingWith(const QJsonArray &snapshot, bool synced = false)
{
    PendingOrder order;
    order.localUuid = QStringLiteral("u-1");
    order.localOrderNumber = QStringLiteral("L140700-1");
    order.orderData = QJsonObject{{"cart_snapshot", snapshot}, {"type", "takeaway"}, {"offline_token", 7},
                                  {"offline_token_mark", "3"},
                                  {"pos_register_payment", QJsonObject{{"method", "cash"}}}};
    order.createdAt = soldAt;
    if (synced) {
        order.status = PendingOrderStatus::synced;
        order.serverOrderNumber = QStringLiteral("SRV-9");
    }
    return order;
}

// Rice has quantity 2 but is still one line. Per-item tokens without the per-quantity option
// therefore make three slips out of this order, not four.
QJsonArray threeLines()
{
    return QJsonArray{snapshotLine("Dal", 1, 5), snapshotLine("Rice", 2, 4), snapshotLine("Tea", 1, 1.5)};
}

// The GS V modes of a job in order: 0 full, 1 partial.
QList<int> cutsOf(const QByteArray &job)
{
    QList<int> cuts;
    // The mode is the byte straight after the two bytes of GS V. The search goes on from that
    // byte, so the command just read is not found twice.
    for (qsizetype at = job.indexOf("\x1dV"); at >= 0; at = job.indexOf("\x1dV", at + 2))
        cuts.append(int(job[at + 2]));
    return cuts;
}

QString failureOf(const PosBootstrap &bootstrap, const PendingOrder &order)
{
    // Waits for a build that is expected to fail and hands back its error text, so a test can
    // compare the exact message the cashier would get.
    return posWait(errorOf(buildPosReceiptBytesLocally(bootstrap, order)));
}

OfflinePrintItem printItem(const char *name, qint64 quantity, double lineTotal, std::optional<qint64> kitchen)
{
    OfflinePrintItem item;
    item.name = name;
    item.quantity = quantity;
    item.lineTotal = lineTotal;
    // The guard lets a test make a line with quantity 0 without dividing by zero, as the Air line
    // in expansionPerItem does.
    item.unitPrice = quantity > 0 ? lineTotal / double(quantity) : 0;
    item.kitchenId = kitchen;
    if (kitchen)
        item.kitchenName = QStringLiteral("K%1").arg(*kitchen);
    return item;
}

// The small menu with the restaurant's fields set as given.
QJsonObject menuBootstrapWith(const QJsonObject &restaurantFields)
{
    QJsonObject boot = menuBootstrap();
    // QJsonObject holds values, so this is a copy: changing it leaves the bootstrap as it was
    // until it is inserted again below. Fields that are not named keep what the small menu gave
    // them.
    QJsonObject restaurant = boot.value("restaurant").toObject();
    for (auto field = restaurantFields.begin(); field != restaurantFields.end(); ++field)
        restaurant.insert(field.key(), field.value());
    boot.insert("restaurant", restaurant);
    return boot;
}

// The stored session resumed into a register over the bootstrap.
PosController &readyRegister(Rig &rig, const QJsonObject &boot)
{
    // The stored server and session and both answers have to be in place before initialize() runs,
    // because that is when the register resumes the session and asks for its profile and
    // bootstrap.
    rig.storeServer(rig.server.url());
    rig.storeSession(rig.session(42, true));
    rig.answerMe(profileJson(registerKeys, true));
    rig.answerBootstrap(boot);
    PosController &c = rig.make(saleTimings());
    posWait(c.initialize());
    return c;
}

// The rows of the paper that carry money, as "label amount".
QStringList moneyRows(const QByteArray &job)
{
    // The sign is captured apart from the digits, so a currency mark may stand before or after the
    // minus and still drop out: a discount of ten reads as "Discount -10.00". The GST rate is part
    // of the pattern, so a tax row at another rate would not be picked up.
    static const QRegularExpression row(QStringLiteral(
        "^(Subtotal|Discount|GST \\(18\\.5%\\)|TOTAL|Tip|Cash|Card|Tendered|Change)\\s+[^0-9-]*(-?)[^0-9]*([0-9.]+)$"));
    QStringList rows;
    // Lines are trimmed before matching because the pattern is anchored at the start, and the
    // Tendered and Change labels are indented beneath their payment.
    for (const QString &line : paperLines(job)) {
        const QRegularExpressionMatch match = row.match(line.trimmed());
        if (match.hasMatch())
            rows << match.captured(1) + u' ' + match.captured(2) + match.captured(3);
    }
    return rows;
}

QByteArray receiptBytes(const OfflinePrintOrder &order, const PosReceiptSettings &settings,
                        const QList<ReceiptTemplateBlock> &blocks)
{
    // The template holds just the given blocks and the venue is empty, so what is printed comes
    // from the order, the settings and those blocks alone.
    ReceiptTemplate receiptTemplate;
    receiptTemplate.blocks = blocks;
    const ReceiptTemplateRenderer renderer(order, settings, receiptTemplate, PrintVenueContext());
    return posWait(renderer.buildBytes());
}

ReceiptTemplateBlock receiptBlock(const char *json)
{
    return ReceiptTemplateBlock::fromJson(object(json));
}

} // namespace

// Qt Test runs initTestCase before the other slots, and runs a slot once for each row of the
// function that has its name plus _data. The slots share no fields; each builds its own orders and
// bootstrap.
class TestLocalReceiptRendering : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cutModes_data();
    void cutModes();
    void nothingToPrint();
    void offlineBannerUntilSynchronised();
    void adapterReadsThePayload();
    void expansionPerKitchen();
    void expansionPerItem();
    void receiptBlocks();
    void tokenBlocks();
    void outsideTextStaysText();
    void offlineSaleFromTheRegister();
    void paymentRows_data();
    void paymentRows();
    void offlinePaymentAddsUp_data();
    void offlinePaymentAddsUp();
    void offlineDiscountedSaleAddsUp_data();
    void offlineDiscountedSaleAddsUp();
};

void TestLocalReceiptRendering::initTestCase()
{
    // The sale time is printed as local time. Without this, a machine in another zone would print
    // a different hour for soldAt, and the date check and the golden receipt would fail. tzset()
    // makes the C library take up the changed variable.
    qputenv("TZ", "UTC");
    tzset();
}

// The receipt is cut first and the slips follow, so with a cut after each the list has one entry
// for the receipt and three for the tokens.
void TestLocalReceiptRendering::cutModes_data()
{
    QTest::addColumn<QString>("cutMode");
    QTest::addColumn<bool>("tokens");
    QTest::addColumn<bool>("cutAfterEach");
    QTest::addColumn<QList<int>>("cuts");
    // Per item: three order lines give three token slips.
    QTest::newRow("full") << "full" << true << true << QList<int>{0, 0, 0, 0};
    QTest::newRow("partial") << "partial" << true << true << QList<int>{1, 1, 1, 1};
    // Modes are compared with case: "FULL" is not "full", and an unknown value cuts partially.
    QTest::newRow("other value") << "FULL" << true << true << QList<int>{1, 1, 1, 1};
    // Only the last cut of the job is full. The receipt and the first two slips stay hanging by
    // the partial cut.
    QTest::newRow("partial then full") << "partial_then_full" << true << true << QList<int>{1, 1, 1, 0};
    // With tokens off, the receipt's cut is the last one of the job, so it is the full one.
    QTest::newRow("receipt alone, partial then full") << "partial_then_full" << false << true << QList<int>{0};
    QTest::newRow("receipt alone, partial") << "partial" << false << true << QList<int>{1};
    // The slips run together uncut, which leaves the receipt's partial cut and one full cut behind
    // the last slip.
    QTest::newRow("one cut after the tokens") << "partial_then_full" << true << false << QList<int>{1, 0};
}

void TestLocalReceiptRendering::cutModes()
{
    QFETCH(QString, cutMode);
    QFETCH(bool, tokens);
    QFETCH(bool, cutAfterEach);
    QFETCH(QList<int>, cuts);
    QJsonObject token{{"enabled", tokens}, {"channels", QJsonArray{"pos"}}, {"grouping_mode", "per_item"},
                      {"cut_mode", cutMode}, {"cut_after_each", cutAfterEach}};
    const PosBootstrap bootstrap = bootstrapWith(QJsonObject{{"token", token}});
    const QByteArray job = posWait(buildPosReceiptBytesLocally(bootstrap, pendingWith(threeLines())));
    QCOMPARE(cutsOf(job), cuts);
    // The receipt ends with its own two feeds and the cut sequence's two.
    const qsizetype firstCut = job.indexOf("\x1dV");
    // Four bytes back from the first cut are the four feeds. If one went missing, the cut would
    // come closer to the last printed line.
    QCOMPARE(job.mid(firstCut - 4, 4), QByteArray("\n\n\n\n"));
    // With a single cut for the slips, the cut list no longer tells how many were printed, so the
    // first and last labels are counted instead.
    if (tokens && !cutAfterEach)
        QCOMPARE(job.count("Item 1 of 3") + job.count("Item 3 of 3"), 2);
}

void TestLocalReceiptRendering::nothingToPrint()
{
    // Only the receipt is switched off here. That nothing is left to print shows that tokens are
    // off unless the settings enable them.
    const PosBootstrap off = bootstrapWith(object(R"({"enabled": false})"));
    QCOMPARE(failureOf(off, pendingWith(threeLines())),
             QString("Nothing to print for this channel (receipt/tokens disabled for POS)."));
    QVERIFY_THROWS_EXCEPTION(PosStateError, posWait(buildPosReceiptBytesLocally(off, pendingWith(threeLines()))));
    // The default settings do print a receipt, so it is the order that fails here: its snapshot is
    // empty and it has no items list to fall back on.
    QCOMPARE(failureOf(bootstrapWith(QJsonObject()), pendingWith(QJsonArray())),
             QString("Offline receipt has no line items to print."));
    // Print mode "kot_only" switches both off whatever the settings say.
    QJsonObject raw{{"pos_receipt_print_mode", "kot_only"}, {"token", QJsonObject{{"enabled", true}}}};
    QCOMPARE(failureOf(bootstrapWith(raw), pendingWith(threeLines())),
             QString("Nothing to print for this channel (receipt/tokens disabled for POS)."));
}

void TestLocalReceiptRendering::offlineBannerUntilSynchronised()
{
    const PosBootstrap bootstrap = bootstrapWith(QJsonObject());
    const QByteArray offline = posWait(buildPosReceiptBytesLocally(bootstrap, pendingWith(threeLines())));
    // The banner must be centred (ESC a 1) and bold (ESC E 1), with both commands directly before
    // its text. fromHex skips the space, which is there for reading only.
    QVERIFY(offline.contains(QByteArray::fromHex("1b6101 1b4501") + "** OFFLINE ORDER **\n"));
    QVERIFY(offline.contains("Will sync when online\n\n"));
    // No bill number until the server gives one: the token names the sale.
    QVERIFY(!offline.contains("Bill No:"));
    QVERIFY(!offline.contains("L140700-1"));
    // Made of the mark 3 and the token number 7 that pendingWith stores in the order data.
    QVERIFY(offline.contains("TOKEN #L3-7"));

    const QByteArray synced = posWait(buildPosReceiptBytesLocally(bootstrap, pendingWith(threeLines(), true)));
    QVERIFY(!synced.contains("OFFLINE ORDER"));
    QVERIFY(synced.contains("Bill No: SRV-9\n"));
    QVERIFY(!synced.contains("L140700-1"));
    // No tracking address, so no QR and no "Scan here" pointing at nothing.
    for (const QByteArray &job : {offline, synced}) {
        // GS ( k is the command family that draws QR codes, so its absence means that no code is
        // sent at all.
        QVERIFY(!job.contains("\x1d(k"));
        QVERIFY(!job.contains("Scan here"));
        QVERIFY(job.contains("Thank you for your order!"));
    }
}

void TestLocalReceiptRendering::adapterReadsThePayload()
{
    // Item 12 is listed twice under different names and prices, once in a category and once among
    // the popular items, to show which copy the adapter takes.
    QJsonObject boot = object(R"({"restaurant": {"id": 3, "name": "R", "tax_id": "GST-1", "default_currency": "INR",
        "print_logo_url": "https://x.test/p.png"}, "branch": {"id": 9, "name": "B", "address": " 1 Main St "},
        "categories": [{"id": 1, "name": "C", "menu_items": [
            {"id": 11, "name": "Dal", "price": 5, "variants": [{"id": 7, "name": "Large", "price": 8}],
             "modifiers": [{"id": 2, "name": "Extras", "options": [{"id": 31, "name": "Ghee", "price_adjustment": 1.5}]}]},
            {"id": 12, "name": "Old name", "price": 1}]}],
        "popular_items": [{"id": 12, "name": "Tea", "price": 2}]})");
    const PosBootstrap bootstrap = PosBootstrap::fromJson(boot);

    PendingOrder snapshot;
    snapshot.createdAt = soldAt;
    // Prices arrive as text here, names are blank, and the modifier list holds a bare number among
    // its objects. The adapter has to get through all of this without failing.
    snapshot.orderData = object(R"({"cart_snapshot": [{"name": "   ", "quantity": 3, "unit_price": "2.50",
        "modifiers": [{"option_name": "Mint", "price_adjustment": "0.5"}, {"price_adjustment": 0}, 4]}],
        "table_name": "  ", "table_id": 7, "customer_name": "  Asha ", "notes": " ", "type": "takeaway"})");
    const OfflinePrintOrder fromSnapshot = OfflinePrintAdapter::orderFromPending(bootstrap, snapshot);
    QCOMPARE(fromSnapshot.items.size(), 1);
    const OfflinePrintItem &line = fromSnapshot.items.first();
    QCOMPARE(line.name, QString("Item"));
    QCOMPARE(line.unitPrice, 2.5);
    // No line total is stored, so it is worked out as 3 x 2.50. The 0.50 for Mint is not added: a
    // snapshot's unit price is taken as it stands.
    QCOMPARE(line.lineTotal, 7.5);
    QCOMPARE(line.modifiers.size(), 2);
    QCOMPARE(line.modifiers[0].name, QString("Mint"));
    QCOMPARE(line.modifiers[0].price, 0.5);
    QCOMPARE(line.modifiers[1].name, QString("Option"));
    QCOMPARE(fromSnapshot.subtotal, 7.5);
    // A table name of blanks counts as none, and the table id then supplies the text.
    QCOMPARE(fromSnapshot.tableName, std::optional<QString>("Table 7"));
    QCOMPARE(fromSnapshot.customerName, std::optional<QString>("Asha"));
    QVERIFY(!fromSnapshot.notes);
    QCOMPARE(fromSnapshot.orderType, QString("takeaway"));
    // The order data has no register payment, which is what makes the sale pending; the second
    // order below has one and is paid.
    QCOMPARE(fromSnapshot.paymentStatus, QString("pending"));
    QVERIFY(fromSnapshot.isOffline);
    // The order has not been synchronised, so the adapter leaves the number empty instead of
    // putting the local one in its place.
    QVERIFY(fromSnapshot.orderNumber.isEmpty());

    PendingOrder items;
    items.createdAt = soldAt;
    // An empty snapshot sends the adapter to the items list, which holds ids only. Names and
    // prices then have to be looked up in the bootstrap's menu.
    items.orderData = object(R"({"cart_snapshot": [], "items": [
        {"menu_item_id": 11, "variant_id": 7, "quantity": 2, "modifiers": [{"modifier_option_id": 31}, {"modifier_option_id": 99}]},
        {"menu_item_id": 12}, {"menu_item_id": 404, "modifiers": [{"modifier_option_id": 31}]}, {"quantity": 1}],
        "pos_register_payment": {"method": "card"}})");
    const OfflinePrintOrder fromMenu = OfflinePrintAdapter::orderFromPending(bootstrap, items);
    QCOMPARE(fromMenu.items.size(), 4);
    QCOMPARE(fromMenu.items[0].name, QString("Dal (Large)"));
    // The variant's price replaces the dish's own 5, and the known option is added: 8 + 1.50 =
    // 9.50, so two make 19.00. Option 99 is not on the menu and adds neither a price nor a
    // modifier line.
    QCOMPARE(fromMenu.items[0].unitPrice, 9.5);
    QCOMPARE(fromMenu.items[0].lineTotal, 19.0);
    QCOMPARE(fromMenu.items[0].modifiers.size(), 1);
    QCOMPARE(fromMenu.items[1].name, QString("Tea")); // the popular copy wins
    // A dish that has left the menu still prints, under its id and at zero. Option 31 is not found
    // for it, although Dal has an option with that id.
    QCOMPARE(fromMenu.items[2].name, QString("Item #404"));
    QCOMPARE(fromMenu.items[2].lineTotal, 0.0);
    QVERIFY(fromMenu.items[2].modifiers.isEmpty());
    QCOMPARE(fromMenu.items[3].name, QString("Item"));
    QCOMPARE(fromMenu.orderType, QString("dine_in"));
    QCOMPARE(fromMenu.paymentStatus, QString("paid"));
    QCOMPARE(fromMenu.paymentMethod, std::optional<QString>("card"));
    // 19.00 for the Dal and 2.00 for the Tea, whose missing quantity counts as one. The two lines
    // that were not found add nothing.
    QCOMPARE(fromMenu.total, 21.0);
    QVERIFY(!fromMenu.tableName);

    // A missing type falls back to dine_in, as above, but one that is present and not text is
    // refused.
    items.orderData.insert("type", 5);
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, OfflinePrintAdapter::orderFromPending(bootstrap, items));

    const PrintVenueContext venue = OfflinePrintAdapter::venueFromBootstrap(bootstrap);
    QCOMPARE(venue.currency, QString("INR"));
    QCOMPARE(venue.taxId, std::optional<QString>("GST-1"));
    QCOMPARE(venue.branchAddress, std::optional<QString>("1 Main St"));
    QCOMPARE(venue.printLogoUrl, std::optional<QString>("https://x.test/p.png"));
}

void TestLocalReceiptRendering::expansionPerKitchen()
{
    // Default token settings group by kitchen. Dal and Rice share a slip although Tea stands
    // between them, slips follow the order in which their kitchens first appear, and lines without
    // a kitchen get a slip of their own.
    OfflinePrintOrder order;
    order.items = {printItem("Dal", 1, 5, 7), printItem("Tea", 1, 2, std::nullopt), printItem("Rice", 2, 4, 7)};
    const std::vector<TokenPrintItem> slips = expandTokenPrintItems(order, PosTokenSettings());
    QCOMPARE(slips.size(), size_t(2));
    QCOMPARE(slips[0].indexLabel, QString("Kitchen 1 of 2"));
    QCOMPARE(slips[0].lines.size(), size_t(2));
    QCOMPARE(slips[0].lines[1].name, QString("Rice"));
    // A slip with several lines takes its name from the first of them.
    QCOMPARE(slips[0].name, QString("Dal"));
    QCOMPARE(slips[0].kitchenName, std::optional<QString>("K7"));
    QCOMPARE(slips[1].indexLabel, QString("Kitchen 2 of 2"));
    QCOMPARE(slips[1].itemLines().size(), size_t(1));
    QCOMPARE(slips[1].itemLines().front().name, QString("Tea"));
}

void TestLocalReceiptRendering::expansionPerItem()
{
    OfflinePrintOrder order;
    order.items = {printItem("Dal", 2, 10, std::nullopt), printItem("Tea", 1, 2, std::nullopt),
                   printItem("Air", 0, 0, std::nullopt)};
    PosTokenSettings settings;
    settings.groupingMode = QStringLiteral("per_item");
    settings.perQuantity = true;
    const std::vector<TokenPrintItem> units = expandTokenPrintItems(order, settings);
    // Dal has quantity 2 and gives two slips of 5.00 each, half of its line total; Tea gives one;
    // Air, with quantity 0, gives none. The "of 3" in the labels counts slips, not order lines.
    QCOMPARE(units.size(), size_t(3));
    QCOMPARE(units[0].indexLabel, QString("Item 1 of 3"));
    QCOMPARE(units[1].quantity, qint64(1));
    QCOMPARE(units[1].amount, 5.0);
    QCOMPARE(units[2].indexLabel, QString("Item 3 of 3"));
    QCOMPARE(units[2].name, QString("Tea"));

    // A stored quantity past any real order prints its line once, with the
    // quantity, instead of one slip per unit.
    OfflinePrintOrder huge;
    huge.items = {printItem("Dal", 100000000, 10, std::nullopt), printItem("Tea", 2, 4, std::nullopt),
                  printItem("Rice", maxTokenSlipsPerLine, 1000, std::nullopt)};
    const std::vector<TokenPrintItem> bounded = expandTokenPrintItems(huge, settings);
    // Dal is past the limit and shrinks to one slip, Tea gives two, and Rice sits exactly on the
    // limit and is still split, so the limit itself is allowed. The bound holds for each line, not
    // for the whole job.
    QCOMPARE(bounded.size(), size_t(1 + 2 + maxTokenSlipsPerLine));
    QCOMPARE(bounded[0].quantity, qint64(100000000));
    QCOMPARE(bounded[0].amount, 10.0);
    QCOMPARE(bounded[0].indexLabel, QStringLiteral("Item 1 of %1").arg(bounded.size()));
    QCOMPARE(bounded[1].quantity, qint64(1));
    QCOMPARE(bounded.back().quantity, qint64(1));

    // Without the per-quantity option a line gives one slip that keeps its full quantity and
    // amount.
    settings.perQuantity = false;
    order.items.removeLast();
    const std::vector<TokenPrintItem> lines = expandTokenPrintItems(order, settings);
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[0].indexLabel, QString("Item 1 of 2"));
    QCOMPARE(lines[0].quantity, qint64(2));
    QCOMPARE(lines[0].amount, 10.0);
}

void TestLocalReceiptRendering::receiptBlocks()
{
    OfflinePrintOrder order;
    order.isOffline = true;
    order.createdAt = soldAt;
    OfflinePrintItem item = printItem("Dal", 3, 9, std::nullopt);
    // With the unit price left at zero the renderer has to work it out from the line total: 9.00
    // for 3 gives the "@ $3.00 each" checked below.
    item.unitPrice = 0;
    item.variantName = QStringLiteral("  Large ");
    item.modifiers = {OfflinePrintModifier{"Free mint", 0}, OfflinePrintModifier{"No cream", -1.5}};
    order.items = {item};
    order.subtotal = 9;
    order.total = 9.45;
    order.taxLines = {OfflinePrintTaxLine{"GST", 5, 0.45, false}, OfflinePrintTaxLine{"Zero", 2.5, 0, true}};
    order.serviceCharge = 0;

    PosReceiptSettings settings;
    // The totals block below names show_logo as its toggle, and its rows are still expected with
    // that setting off.
    settings.showLogo = false;
    settings.showTax = false;
    settings.showDatetime = true;
    settings.showOrderType = false;
    const QByteArray bytes = receiptBytes(order, settings, {
        receiptBlock(R"({"type": "totals", "toggle": "show_logo"})"),
        receiptBlock(R"({"type": "field", "bind": "x", "format": "order_type_datetime"})"),
        receiptBlock(R"({"type": "field", "bind": "restaurant.tax_id", "label": "Tax ID: ", "when_empty": "hide"})"),
        receiptBlock(R"({"type": "text", "value": "Centred", "align": "center", "enabled": true})"),
        receiptBlock(R"({"type": "text", "value": "Never", "enabled": false})"),
        receiptBlock(R"({"type": "line_items", "show_headers": false})"),
        receiptBlock(R"({"type": "text", "value": "Scan to review"})"),
        receiptBlock(R"({"type": "qr_code", "value": "https://review.test/1"})"),
        receiptBlock(R"({"type": "text", "value": "Scan to track"})"),
        receiptBlock(R"({"type": "qr_code", "bind": "order.tracking_url", "when_empty": "hide"})"),
        receiptBlock(R"({"type": "text", "value": "Last words"})"),
    });
    QVERIFY(bytes.contains("Subtotal"));
    QVERIFY(bytes.contains("GST (5.0%)"));   // offline: tax lines whatever showTax says
    // A tax line that comes to nothing is left off the paper.
    QVERIFY(!bytes.contains("Zero"));
    QVERIFY(bytes.contains("TOTAL"));
    QVERIFY(bytes.contains("05 Mar 2026 02:07 PM\n"));
    // With the order type hidden, the dash that would join it to the date has to go too.
    QVERIFY(!bytes.contains(" - 05 Mar"));
    // The order's venue has no tax number, and when_empty "hide" drops the label along with the
    // missing value.
    QVERIFY(!bytes.contains("Tax ID"));
    QVERIFY(bytes.contains(QByteArray::fromHex("1b6101") + "Centred\n"));
    QVERIFY(!bytes.contains("Never"));
    // Item would be the column heading, which show_headers turns off. No other text in this
    // template may contain the word, or the check would fail for the wrong reason.
    QVERIFY(!bytes.contains("Item"));
    QVERIFY(bytes.contains("  Large\n"));
    QVERIFY(bytes.contains("  @ $3.00 each\n"));
    QVERIFY(bytes.contains("  + Free mint\n"));
    // A free modifier prints its name alone, while a price below zero still prints, with the minus
    // after the currency mark.
    QVERIFY(bytes.contains("  + No cream") && bytes.contains("$-1.50\n"));
    // A caption stays over a code that prints and goes with one that does not.
    QVERIFY(bytes.contains("Scan to review\n"));
    QVERIFY(bytes.contains("https://review.test/1"));
    QVERIFY(!bytes.contains("Scan to track"));
    QVERIFY(bytes.contains("Last words\n"));

    // Synced, subtotal and tax off: only the TOTAL part.
    order.isOffline = false;
    // showTax has been false since the start, but it takes effect only now that the order is no
    // longer offline. That is why GST disappears together with the subtotal.
    settings.showSubtotal = false;
    const QByteArray totalOnly = receiptBytes(order, settings, {receiptBlock(R"({"type": "totals"})")});
    QVERIFY(!totalOnly.contains("Subtotal") && !totalOnly.contains("GST"));
    QVERIFY(totalOnly.contains("TOTAL"));
}

void TestLocalReceiptRendering::tokenBlocks()
{
    OfflinePrintOrder order;
    order.orderNumber = QStringLiteral("SRV-4");
    order.createdAt = soldAt;
    OfflinePrintItem dal = printItem("Dal", 1, 5, 7);
    dal.modifiers = {OfflinePrintModifier{"Ghee", 1}};
    order.items = {dal, printItem("Rice", 1, 3, 7)};
    const std::vector<TokenPrintItem> kitchenSlips = expandTokenPrintItemsPerKitchen(order);
    PosReceiptSettings receipt;
    receipt.orderNumberLabel = QStringLiteral("Order: ");
    PosTokenSettings token;
    const auto render = [&](const TokenPrintItem &slip, const char *blocks) {
        TokenTemplate tokenTemplate;
        // A new token template is not assumed to be empty. Clearing it makes sure that only the
        // blocks handed to render() are on the slip.
        tokenTemplate.blocks.clear();
        for (const QJsonValue &block : QJsonDocument::fromJson(blocks).array())
            tokenTemplate.blocks.append(TokenTemplateBlock::fromJson(block.toObject()));
        const TokenTemplateRenderer renderer(PrintVenueContext(), order, receipt, token, tokenTemplate, slip);
        return posWait(renderer.buildBytes());
    };
    const char *blocks = R"([{"type": "field", "bind": "order.order_number", "label": "No. "},
        {"type": "item_modifiers"}, {"type": "item_line", "align": "center"},
        {"type": "field", "bind": "kitchen.name", "label": "K: "}, {"type": "logo"}])";

    const QByteArray grouped = render(kitchenSlips.front(), blocks);
    // For the order number the receipt settings' label is used in place of the block's own "No. ".
    QVERIFY(grouped.contains("Order: SRV-4\n"));
    QVERIFY(!grouped.contains("No. "));
    QCOMPARE(grouped.count("Ghee"), 1); // from the item line only: two lines hide item_modifiers
    // The item line is bold (ESC E 1) and carries quantity, name and amount together.
    QVERIFY(grouped.contains(QByteArray::fromHex("1b4501") + "1x Dal  $5.00\n"));
    QVERIFY(grouped.contains("Item"));
    // The kitchen's name prints without the label its block asks for.
    QVERIFY(grouped.contains("K7\n") && !grouped.contains("K: "));

    const QByteArray single = render(expandTokenPrintItemsPerItem(order, token).front(), blocks);
    // On a slip with a single item the item_modifiers block prints as well, so Ghee is there once
    // from that block and once beneath the item line.
    QCOMPARE(single.count("Ghee"), 2);

    const QByteArray headless =
        render(kitchenSlips.front(), R"([{"type": "item_line", "show_headers": false, "show_modifiers": false}])");
    QVERIFY(!headless.contains("Amount"));
    QVERIFY(!headless.contains("Ghee"));
    QVERIFY(headless.contains("1x Dal"));
}

// Cart and branch texts reach the paper through the encoder only.
void TestLocalReceiptRendering::outsideTextStaysText()
{
    // The text holds real printer commands: ESC @ resets the printer, GS V 1 cuts the paper, and
    // 0x10 0x04 starts a status request. If they went through as they are, a dish name could drive
    // the printer.
    const QString hostile = QStringLiteral("A\x1b@\x1dV\x01\x10\x04Z");
    QJsonArray lines{QJsonObject{{"name", hostile}, {"quantity", 1}, {"line_total", 2},
                                 {"modifiers", QJsonArray{QJsonObject{{"name", hostile}, {"price_adjustment", 1}}}},
                                 {"variant_name", hostile}, {"kitchen_name", hostile}}};
    PendingOrder order = pendingWith(lines);
    order.orderData.insert("customer_name", hostile);
    order.orderData.insert("notes", hostile);
    order.orderData.insert("table_name", hostile);
    QJsonObject settings{{"header_line", hostile}, {"footer_line", hostile},
                         {"token", QJsonObject{{"enabled", true}, {"header_line", hostile}}}};
    QJsonObject boot = object(R"({"restaurant": {"id": 3}, "branch": {"id": 9, "name": "B"}})");
    boot.insert("receipt_settings", settings);
    QJsonObject restaurant = boot.value("restaurant").toObject();
    restaurant.insert("name", hostile);
    boot.insert("restaurant", restaurant);
    const QByteArray job = posWait(buildPosReceiptBytesLocally(PosBootstrap::fromJson(boot), order));
    // Each of the five control characters becomes one question mark, while the @ and V between
    // them stay as ordinary letters.
    QVERIFY(job.contains("A?@?V???Z"));
    // The job contains cuts of its own, so GS V 1 alone proves nothing. The byte 0x10 behind it
    // marks the one that would come from the text.
    QVERIFY(!job.contains("\x1b@A") && !job.contains(QByteArray("\x1dV\x01\x10", 4)));
    QVERIFY(!job.contains('\x10'));
    QVERIFY(!job.contains('\x04'));
}

// A sale queued by the register while the server is away prints from the
// SQLite queue; once synchronised the same sale prints with its number.
void TestLocalReceiptRendering::offlineSaleFromTheRegister()
{
    Rig rig;
    QJsonObject boot = menuBootstrapWith({{"default_currency", "INR"}});
    boot.insert("receipt_settings", object(R"({"header_line": "Since 1998", "receipt_width": "80mm",
        "token": {"enabled": true, "channels": ["pos"], "cut_mode": "partial_then_full"}})"));
    PosController &c = readyRegister(rig, boot);
    QCOMPARE(c.phase(), PosAppPhase::ready);

    const quint16 port = rig.server.port();
    rig.server.close();
    // The port stays held while the server is away, so that the server can listen on it again
    // later: the register goes on using the address it was started with.
    held_port::hold(port);
    fillCart(c);
    const PlacedPosOrder placed = posWait(c.submitOrder(true, "cash", 100.0));
    // Only the server gives out order ids, so a sale that was just queued reports 0.
    QCOMPARE(placed.id, qint64(0));
    QVERIFY(c.lastOfflineSale());
    std::optional<PendingOrder> row = posWait(PendingOrderStore::getByUuid(c.lastOfflineSale()->localUuid));
    QVERIFY(row);
    // The three values that differ between runs (a register without a
    // terminal marks its tokens with the two letters it drew).
    row->createdAt = soldAt;
    QVERIFY(row->localOrderNumber.startsWith(u'L'));
    row->localOrderNumber = QStringLiteral("L140700-1");
    QCOMPARE(row->orderData.value("offline_token_mark").toString().size(), 2);
    // These changes touch only the copy in memory. They keep the golden bytes the same from run to
    // run, and the stored row keeps its own values.
    row->orderData.insert("offline_token_mark", "KP");
    const QByteArray job = posWait(buildPosReceiptBytesLocally(*c.bootstrap(), *row));
    COMPARE_GOLDEN(job, "offline_sale_receipt_and_tokens");
    QCOMPARE(cutsOf(job), (QList<int>{1, 0}));

    // The hold has to end before the server listens, or the port would still be taken.
    held_port::release(port);
    QVERIFY(rig.server.listen(port));
    rig.server.serveIdempotentOrders(ordersPath);
    rig.goOnline();
    // The number of runs is bounded so that a queue which never empties fails on the count below
    // instead of hanging the test.
    for (int run = 0; run < 20 && c.pendingOrderCount() > 0; ++run) {
        posWait(c.syncPendingOrders());
        QTest::qWait(20); // between sync runs, until the queue is empty
    }
    QCOMPARE(c.pendingOrderCount(), qint64(0));
    // Read again from the database: the copy held so far has the pinned values and knows nothing
    // of the server's number.
    row = posWait(PendingOrderStore::getByUuid(row->localUuid));
    QVERIFY(row && row->isSynced());
    const QByteArray synced = posWait(buildPosReceiptBytesLocally(*c.bootstrap(), *row));
    QVERIFY(!synced.contains("OFFLINE ORDER"));
    QVERIFY(synced.contains("Bill No: " + row->serverOrderNumber.value_or(QString()).toLatin1() + "\n"));
}

void TestLocalReceiptRendering::paymentRows_data()
{
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<QStringList>("rows");
    // The refund entry gives no row, and the other two add up to the 27.26 paid. Tendered and
    // Change are indented because they belong to the cash row above them.
    QTest::newRow("card and cash, each by method, the cash with its tender")
        << object(R"({"payment_method": "split", "amount_paid": 27.26, "payments": [
               {"method": "card", "amount": 10},
               {"method": "cash", "amount": 17.26, "cash_tendered": 20, "change_given": 2.74},
               {"method": "refund", "amount": 3}]})")
        << QStringList{"Card|10.00", "Cash|17.26", "  Tendered|20.00", "  Change|2.74"};
    // The amount is stored as text and no change is given, so it is worked out as 20 - 12.50 =
    // 7.50.
    QTest::newRow("one cash payment of the order, change worked out")
        << object(R"({"payment_method": "cash", "amount_paid": "12.50", "cash_tendered": 20})")
        << QStringList{"Cash|12.50", "  Tendered|20.00", "  Change|7.50"};
    QTest::newRow("cash without a tender") << object(R"({"payments": [{"method": "cash", "amount": 5}]})")
                                           << QStringList{"Cash|5.00"};
    QTest::newRow("a tender beside a card is not cash")
        << object(R"({"payment_method": "card", "amount_paid": 9, "cash_tendered": 10})") << QStringList{"Card|9.00"};
    // A method with an amount of zero is no payment, so not even a Cash row is printed.
    QTest::newRow("nothing paid") << object(R"({"payment_method": "cash", "amount_paid": 0})") << QStringList{};
}

void TestLocalReceiptRendering::paymentRows()
{
    QFETCH(QJsonObject, order);
    QFETCH(QStringList, rows);
    QStringList printed;
    // The rows take their amounts through a formatter given by the caller. This one leaves out the
    // currency, so the test compares plain figures.
    const auto money = [](double amount) { return QString::number(amount, 'f', 2); };
    for (const auto &[label, amount] : receiptPaymentRows(ReceiptPayment::listFromOrder(order), money))
        printed << label + u'|' + amount;
    QCOMPARE(printed, rows);
}

// The tip is not part of TOTAL but is part of what was paid: 10.50 + 1.05 gives Cash 11.55, and
// 20.00 less that leaves 8.45 in change. Without a tip there is no Tip row.
void TestLocalReceiptRendering::offlinePaymentAddsUp_data()
{
    QTest::addColumn<QJsonObject>("payment");
    QTest::addColumn<QStringList>("rows");
    // The three lines come to 10.50.
    QTest::newRow("cash with a tip and a tender")
        << object(R"({"method": "cash", "tip": 1.05, "cash_tendered": 20})")
        << QStringList{"TOTAL 10.50", "Tip 1.05", "Cash 11.55", "Tendered 20.00", "Change 8.45"};
    QTest::newRow("card with a tip") << object(R"({"method": "card", "tip": 2})")
                                     << QStringList{"TOTAL 10.50", "Tip 2.00", "Card 12.50"};
    QTest::newRow("cash without a tip") << object(R"({"method": "cash", "cash_tendered": 11})")
                                        << QStringList{"TOTAL 10.50", "Cash 10.50", "Tendered 11.00", "Change 0.50"};
}

void TestLocalReceiptRendering::offlinePaymentAddsUp()
{
    QFETCH(QJsonObject, payment);
    QFETCH(QStringList, rows);
    PendingOrder sale = pendingWith(threeLines());
    sale.orderData.insert("pos_register_payment", payment);
    const QByteArray job = posWait(buildPosReceiptBytesLocally(bootstrapWith(QJsonObject()), sale));
    // The money rows from TOTAL on, as the paper reads: label and amount.
    static const QRegularExpression moneyRow(QStringLiteral("^(TOTAL|Tip|Cash|Card|Tendered|Change)\\s+[^0-9]*([0-9.]+)$"));
    QStringList printed;
    bool fromTotal = false;
    for (const QString &line : paperLines(job)) {
        const QRegularExpressionMatch match = moneyRow.match(line);
        // Set before the check below, so that the TOTAL row itself is the first one kept; money
        // rows above it are passed over.
        fromTotal = fromTotal || (match.hasMatch() && match.captured(1) == u"TOTAL");
        if (fromTotal && match.hasMatch())
            printed << match.captured(1) + u' ' + match.captured(2);
    }
    QCOMPARE(printed, rows);
}

// The discount comes off before the tax is worked out. Half off leaves 10.00, 18.5 % of that is
// 1.85, and 15.00 less the total of 11.85 gives 3.15. Four off leaves 16.00, with 2.96 of tax and
// a total of 18.96.
void TestLocalReceiptRendering::offlineDiscountedSaleAddsUp_data()
{
    QTest::addColumn<QJsonObject>("discount");
    QTest::addColumn<double>("tendered");
    QTest::addColumn<QStringList>("rows");
    // Ten Naan at 2.00 come to 20.00; the tax of 18.5 % is added on top.
    QTest::newRow("half off")
        << object(R"({"type": "percent", "value": 50})") << 15.0
        << QStringList{"Subtotal 20.00", "Discount -10.00", "GST (18.5%) 1.85", "TOTAL 11.85",
                       "Cash 11.85", "Tendered 15.00", "Change 3.15"};
    QTest::newRow("four off")
        << object(R"({"type": "amount", "value": 4, "reason": "Regular"})") << 20.0
        << QStringList{"Subtotal 20.00", "Discount -4.00", "GST (18.5%) 2.96", "TOTAL 18.96",
                       "Cash 18.96", "Tendered 20.00", "Change 1.04"};
}

// Sold at the register while the server is away, kept in the queue's
// database and printed from it: the paper says what the payment sheet said.
void TestLocalReceiptRendering::offlineDiscountedSaleAddsUp()
{
    QFETCH(QJsonObject, discount);
    QFETCH(double, tendered);
    QFETCH(QStringList, rows);
    Rig rig;
    PosController &c = readyRegister(rig, menuBootstrapWith({{"tax_settings", object(R"({"prices_include_tax": false,
        "taxes": [{"name": "GST", "rate": 18.5, "included": false}]})")}}));
    QCOMPARE(c.phase(), PosAppPhase::ready);

    rig.goOffline();
    c.addToCart(menuLine(c, 13, std::nullopt, {}, 10));
    c.setDiscount(CartDiscount::tryParse(discount));
    // Taken before the sale is submitted, while the cart still holds it. This is the controller's
    // own figure, worked out apart from the printed one.
    const double due = c.cartAmountDue();
    posWait(c.submitOrder(true, "cash", tendered));
    QVERIFY(c.lastOfflineSale());
    const std::optional<PendingOrder> row = posWait(PendingOrderStore::getByUuid(c.lastOfflineSale()->localUuid));
    QVERIFY(row);
    const QByteArray job = posWait(buildPosReceiptBytesLocally(*c.bootstrap(), *row));
    QCOMPARE(moneyRows(job), rows);
    // The fourth expected row must stay the TOTAL in each data row. It ties the figures written
    // out above to what the register asked the customer for.
    QCOMPARE(rows.at(3), QStringLiteral("TOTAL ") + QString::number(due, 'f', 2));
}

// Supplies main() with an application object for the controller tests. The moc include after it is
// needed because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestLocalReceiptRendering)
#include "tst_local_receipt_rendering.moc"

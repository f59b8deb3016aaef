/*
 * Checks which receipts a branch prints at the POS, as one flag for the customer receipt and one
 * for the counter receipt. Each table row gives a print mode and the branch settings as JSON text;
 * policy() turns the text into a map and a parsed record, hands both to the policy together with
 * the mode, and compares the two flags. Two smaller tests cover the names of document kinds and
 * the header blocks a token template holds once it is read.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "models/receipt_print_models.h"
#include "models/token_template.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/pos_print_payload_filter.h"

namespace {

// The mode column: absent when null.
const QString absentMode;

} // namespace

class TestChannelPrintPolicy : public QObject
{
    Q_OBJECT

private slots:
    void policy_data();
    void policy();
    void documentKindNames();
    void tokenHeaderBlocksByTypeAndBind();
};

// With nothing configured the customer receipt prints and the counter receipt does not. Rows that
// expect this same pair mostly show a setting that is ignored or has no effect.
void TestChannelPrintPolicy::policy_data()
{
    QTest::addColumn<QString>("mode");
    // The branch's "receipt_settings": read into the record and kept as the raw map.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("customer");
    QTest::addColumn<bool>("counter");

    const auto row = [](const char *name, const QString &mode, const char *settings, bool customer, bool counter) {
        QTest::newRow(name) << mode << QByteArray(settings) << customer << counter;
    };
    row("no settings map", absentMode, "", true, false);
    row("empty map", absentMode, "{}", true, false);
    row("blank mode", QStringLiteral("  "), "{}", true, false);
    // The mode is compared without outer blanks and without case. The token setting alone would
    // turn the counter receipt on, as in "tokens for pos", so the mode overrules it.
    row("KOT_Only with blanks", QStringLiteral(" KOT_Only "), R"({"token": {"enabled": true, "channels": ["pos"]}})",
        false, false);
    for (const char *word : {"none", "OFF", "disabled", "kot", "kitchen_only"})
        row(word, QString::fromLatin1(word), "{}", false, false);
    // Without a mode of its own the policy takes the one in the map, and it stops the counter
    // receipt too although that is switched on.
    row("mode from the map", absentMode, R"({"pos_receipt_print_mode": "off", "counter_receipt": true})", false,
        false);
    row("given mode wins over the map", QStringLiteral("full"), R"({"pos_receipt_print_mode": "off"})", true, false);
    row("receipts disabled", absentMode, R"({"enabled": false})", false, false);
    row("kiosk and web only", absentMode, R"({"channels": ["kiosk", "web"], "customer_receipt": true})", false, false);
    // An empty list is a list without pos and blocks printing, unlike a missing list.
    row("empty channel list", absentMode, R"({"channels": []})", false, false);
    row("customer_receipt false", absentMode, R"({"customer_receipt": false})", false, false);
    // Only a JSON false is a veto; the text "false" and the number 0 leave the default standing.
    row("customer_receipt text false", absentMode, R"({"customer_receipt": "false"})", true, false);
    row("customer_receipt 0", absentMode, R"({"customer_receipt": 0})", true, false);
    row("show_customer_receipt false", absentMode, R"({"show_customer_receipt": false})", false, false);
    row("pos_customer_receipt false", absentMode, R"({"pos_customer_receipt": false})", false, false);
    row("customer_receipt map pos false", absentMode, R"({"customer_receipt": {"pos": false}})", false, false);
    row("customer channels without pos", absentMode, R"({"customer_receipt_channels": ["kiosk"]})", false, false);
    // Channel names are compared trimmed and without case, so "POS " counts as pos.
    row("customer channels trimmed", absentMode, R"({"customer_receipt_channels": ["POS "]})", true, false);
    row("camel-case customer channels", absentMode, R"({"customerReceiptChannels": []})", false, false);
    row("where_to_print not a map", absentMode, R"({"where_to_print": ["pos"]})", true, false);
    row("where pos customer false", absentMode, R"({"where_to_print": {"pos": {"customer_receipt": false}}})", false,
        false);
    row("where customer list without pos", absentMode, R"({"whereToPrint": {"customer_receipt": ["kiosk"]}})", false,
        false);
    row("where customer list with pos", absentMode, R"({"where_to_print": {"customer_receipt": ["kiosk", "pos"]}})",
        true, false);
    row("tokens for pos", absentMode, R"({"token": {"enabled": true, "channels": ["pos"]}})", true, true);
    row("tokens for kiosk", absentMode, R"({"token": {"enabled": true, "channels": ["kiosk"]}})", true, false);
    // A missing token channel list includes pos; the list in the row above leaves it out and keeps
    // the counter receipt off.
    row("tokens on, channels default", absentMode, R"({"token": {"enabled": true}})", true, true);
    row("counter_receipt true", absentMode, R"({"counter_receipt": true})", true, true);
    row("counter_receipt text true", absentMode, R"({"counter_receipt": "true"})", true, false);
    row("auto_print_counter_receipt true", absentMode, R"({"auto_print_counter_receipt": true})", true, true);
    row("counter_receipt map pos true", absentMode, R"({"counter_receipt": {"pos": true}})", true, true);
    row("counter channels with pos", absentMode, R"({"counterReceiptChannels": [" Pos"]})", true, true);
    row("counter channels without pos", absentMode, R"({"counter_receipt_channels": ["kiosk"]})", true, false);
    row("where pos counter true", absentMode, R"({"where_to_print": {"pos": {"counter_receipt": true}}})", true, true);
    row("where counter list with pos", absentMode, R"({"where_to_print": {"counter_receipt": ["pos"]}})", true, true);
    row("where counter not a list", absentMode, R"({"where_to_print": {"counter_receipt": "pos"}})", true, false);
    // The flags are decided separately: a veto on the customer receipt leaves the counter receipt
    // on.
    row("counter on, customer vetoed", absentMode, R"({"customer_receipt": false, "counter_receipt": true})", false,
        true);
}

void TestChannelPrintPolicy::policy()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, settings);
    QFETCH(bool, customer);
    QFETCH(bool, counter);
    std::optional<QJsonObject> map;
    // Empty text means no map at all, "{}" a map without entries. A row's text must be valid JSON,
    // since text that fails to parse gives the same empty map as "{}".
    if (!settings.isEmpty())
        map = QJsonDocument::fromJson(settings).object();
    // Null and blank are kept apart: a null mode becomes no value, a blank one is passed on as
    // given.
    const std::optional<QString> printMode = mode.isNull() ? std::nullopt : std::optional<QString>(mode);
    const PosChannelPrintPolicy policy =
        PosChannelPrintPolicy::fromSettings(printMode, map, PosReceiptSettings::fromJson(map));
    QCOMPARE(policy, (PosChannelPrintPolicy{customer, counter}));
}

void TestChannelPrintPolicy::documentKindNames()
{
    QCOMPARE(posPrintDocumentKindName(PosPrintDocumentKind::kot), QString("PosPrintDocumentKind.kot"));
    QCOMPARE(posPrintDocumentKindName(PosPrintDocumentKind::unknown), QString("PosPrintDocumentKind.unknown"));
}

// A logo counts by its type, every other header block by its bind.
void TestChannelPrintPolicy::tokenHeaderBlocksByTypeAndBind()
{
    // The template brings its own logo and restaurant name but no header line, so reading it has
    // to add the missing block without doubling the two that are there.
    const TokenTemplate renamed = TokenTemplate::fromJson(QJsonDocument::fromJson(R"({"blocks": [
        {"type": "logo", "align": "right"}, {"type": "text", "bind": "restaurant.name"},
        {"type": "item_line"}]})").object());
    QStringList heads;
    // A block without a bind gives an empty second half, hence "logo:" below.
    for (const TokenTemplateBlock &block : renamed.blocks)
        heads << block.type + u':' + block.bind.value_or(QString());
    QCOMPARE(heads.count("text:settings.header_line"), 1);
    QCOMPARE(heads.count("logo:"), 1);
    // The name block may be of type text or field; the sum of 1 says that the bind occurs once
    // under either type.
    QCOMPARE(heads.count("text:restaurant.name") + heads.count("field:restaurant.name"), 1);
}

QTEST_GUILESS_MAIN(TestChannelPrintPolicy)
#include "tst_channel_print_policy.moc"

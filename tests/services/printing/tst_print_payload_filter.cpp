/*
 * Checks which slips of a print payload survive a channel's print policy, on the kitchen side
 * (forKot) and the receipt side (forReceipt). One table-driven test covers how a payload's kind is
 * inferred from its labels and command text. The other tests filter whole payloads, read the
 * commands back through PrintObjectExecutor and compare them with the expected slips. Slips are
 * runs of commands that end at a cut, so the expected arrays keep each cut with the slip before
 * it.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "services/printing/pos_print_payload_filter.h"
#include "services/printing/print_object_executor.h"

namespace {

QJsonObject object(const char *json)
{
    // Malformed JSON yields an empty object here, not an error, so a typo in a literal shows up
    // only as a wrong result in the test using it.
    return QJsonDocument::fromJson(json).object();
}

QJsonArray commandsOf(const std::optional<QJsonObject> &payload)
{
    // A filter result of nothing becomes an empty array, so a comparison with expected commands
    // fails instead of reading an empty optional.
    return payload ? PrintObjectExecutor::commandsFromPayload(*payload) : QJsonArray();
}

QJsonObject text(const char *value)
{
    return QJsonObject{{"type", "text"}, {"text", value}};
}

const QJsonObject cut{{"type", "cut"}};
// The extra mode tells a cut the filter added from one that was already in the payload.
const QJsonObject appendedCut{{"type", "cut"}, {"mode", "full"}};

const PosChannelPrintPolicy customerOnly{true, false};
const PosChannelPrintPolicy counterOnly{false, true};

// A kitchen ticket, a token slip and a slip with no telltale words.
QJsonObject threeSlips()
{
    // Three slips: commands 0 to 2, 3 to 4 and 5 to 6. The last ends in partialCutPaper, so a
    // second cut type is covered too.
    return QJsonObject{{"print_object", QJsonObject{{"paper", "80mm"},
                                                    {"commands", QJsonArray{text("KITCHEN ORDER"), text("2x Dal"), cut,
                                                                            text("Token #12"), cut,
                                                                            text("Thanks"), QJsonObject{{"type", "partialCutPaper"}}}}}}};
}

} // namespace

class TestPrintPayloadFilter : public QObject
{
    Q_OBJECT

private slots:
    // QTest pairs this with inferKind by the _data suffix, so rename both together.
    void inferKind_data();
    void inferKind();
    void bothOffPrintsNothing();
    void singleSlipFollowsItsLabel();
    void kitchenPayloadUnderBothPolicies();
    void cutIsAppendedOnlyWhenNeeded();
};

void TestPrintPayloadFilter::inferKind_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("kind");
    const auto row = [](const char *name, const char *json, PosPrintDocumentKind kind) {
        // The kind is stored as an int to match the column type; inferKind casts its result the
        // same way.
        QTest::newRow(name) << QByteArray(json) << int(kind);
    };
    row("label bill_copy", R"({"type": "bill_copy", "commands": [{"type": "text", "text": "kot"}]})",
        PosPrintDocumentKind::receipt);
    row("label KOT", R"({"print_type": "KOT", "commands": []})", PosPrintDocumentKind::kot);
    row("kitchen_receipt is kot", R"({"document_type": "kitchen_receipt"})", PosPrintDocumentKind::kot);
    row("counter_receipt is token", R"({"document_type": "counter_receipt"})", PosPrintDocumentKind::token);
    row("label before command text",
        R"({"template_type": "receipt", "commands": [{"type": "text", "text": "KITCHEN ORDER"}]})",
        PosPrintDocumentKind::receipt);
    // An empty document_type still ends the label search: "type": "kot" is not consulted, and
    // Subtotal in the text makes it a receipt.
    row("empty label falls back", R"({"document_type": "", "type": "kot", "commands": [{"type": "row", "left": "Subtotal"}]})",
        PosPrintDocumentKind::receipt);
    row("kot as a word", R"({"commands": [{"type": "text", "text": "KOT #5"}]})", PosPrintDocumentKind::kot);
    row("kotlin is no kot", R"({"commands": [{"type": "text", "text": "Kotlin cafe"}]})", PosPrintDocumentKind::unknown);
    row("kitchen order anywhere", R"({"commands": [{"type": "text", "value": "the Kitchen Order slip"}]})",
        PosPrintDocumentKind::kot);
    row("amount is token", R"({"commands": [{"type": "row", "left": "Amount", "right": "5"}]})",
        PosPrintDocumentKind::token);
    // Amount alone means token, but GSTIN beside it wins.
    row("gstin is receipt", R"({"commands": [{"type": "text", "label": "GSTIN", "text": "Amount"}]})",
        PosPrintDocumentKind::receipt);
}

void TestPrintPayloadFilter::inferKind()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, kind);
    const QJsonObject json = QJsonDocument::fromJson(payload).object();
    QCOMPARE(int(PosPrintPayloadFilter::inferKind(json, PrintObjectExecutor::commandsFromPayload(json))), kind);
}

void TestPrintPayloadFilter::bothOffPrintsNothing()
{
    QVERIFY(!PosPrintPayloadFilter::forReceipt(object(R"({"document_type": "receipt", "commands": [{"type": "text", "text": "x"}]})"),
                                               PosChannelPrintPolicy::off()));
    // An empty payload gives nothing even with customer receipts on.
    QVERIFY(!PosPrintPayloadFilter::forReceipt(QJsonObject(), customerOnly));
}

void TestPrintPayloadFilter::singleSlipFollowsItsLabel()
{
    const QJsonObject receipt = object(R"({"document_type": "receipt", "print_object": [{"type": "text", "text": "Hello"}, {"type": "cut"}]})");
    QCOMPARE(PosPrintPayloadFilter::forReceipt(receipt, customerOnly), std::optional<QJsonObject>(receipt));
    QVERIFY(!PosPrintPayloadFilter::forReceipt(receipt, counterOnly));
    // No label and no words: the receipt side's default kind decides.
    const QJsonObject plain = object(R"({"commands": [{"type": "text", "text": "Hello"}]})");
    // counterOnly drops receipts, so passing here means an unknown slip counts as a token on this
    // side.
    QVERIFY(PosPrintPayloadFilter::forReceipt(plain, counterOnly));
    QVERIFY(PosPrintPayloadFilter::forKot(plain, PosChannelPrintPolicy::off())); // kitchen tickets always print
}

void TestPrintPayloadFilter::kitchenPayloadUnderBothPolicies()
{
    const QJsonObject payload = threeSlips();
    const QJsonObject before = payload;

    const std::optional<QJsonObject> all = PosPrintPayloadFilter::forKot(payload, counterOnly);
    QVERIFY(all);
    QCOMPARE(commandsOf(all), PrintObjectExecutor::commandsFromPayload(payload));
    QCOMPARE(all->value("print_object").toObject().value("paper").toString(), QString("80mm"));

    const std::optional<QJsonObject> kitchen = PosPrintPayloadFilter::forKot(payload, customerOnly);
    // The "Thanks" slip goes out with the token slip, although a payload of only unknown text does
    // print through forKot.
    QCOMPARE(commandsOf(kitchen), (QJsonArray{text("KITCHEN ORDER"), text("2x Dal"), cut}));

    QVERIFY(!PosPrintPayloadFilter::forReceipt(payload, customerOnly)); // kitchen never, tokens off
    QCOMPARE(commandsOf(PosPrintPayloadFilter::forReceipt(payload, counterOnly)),
             (QJsonArray{text("Token #12"), cut, text("Thanks"), QJsonObject{{"type", "partialCutPaper"}}}));
    // The filter must leave its input unchanged.
    QCOMPARE(payload, before);
}

void TestPrintPayloadFilter::cutIsAppendedOnlyWhenNeeded()
{
    // The payload is labelled receipt, yet with two slips each is judged by its own words. The
    // stray 42 appears in neither result.
    const QJsonObject payload{{"type", "receipt"},
                              {"print_object", QJsonArray{text("Subtotal 5.00"), cut, text("Token No 5"), 42}}};
    const QJsonObject before = payload;

    const std::optional<QJsonObject> first = PosPrintPayloadFilter::forReceipt(payload, customerOnly);
    QCOMPARE(commandsOf(first), (QJsonArray{text("Subtotal 5.00"), cut}));
    QCOMPARE(first->value("type").toString(), QString("receipt"));

    const std::optional<QJsonObject> second = PosPrintPayloadFilter::forReceipt(payload, counterOnly);
    // The last slip has no cut of its own, so one is added; the first slip above kept its own and
    // got no second.
    QCOMPARE(commandsOf(second), (QJsonArray{text("Token No 5"), appendedCut}));
    QVERIFY(second->value("print_object").isArray());
    QCOMPARE(payload, before);
}

// Runs without a GUI application. The moc include below is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestPrintPayloadFilter)
#include "tst_print_payload_filter.moc"

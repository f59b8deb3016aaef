/*
 * Checks what a cashier sees and what the server receives when a bill is paid in full, by cash,
 * card or QR, or in parts. Most checks drive the sheet state objects directly, some with no
 * controller at all; the rest sign in through the rig, script replies on its fake server, act on
 * the state, wait for the asynchronous work to settle and then inspect the recorded requests. A
 * few load the real QML and tap or type into it. The last part runs one set of typed and pasted
 * texts through the money fields of several screens, so that they hold to one rule for ceilings,
 * commas and signs. The rig is rebuilt before each test, so scripted replies and request counts
 * start afresh.
 */
#include <QtTest>

#include <QQmlContext>
#include <QSignalSpy>
#include <QTimer>

#include <QCoroTimer>

#include "l10n/pos_translation_store.h"
#include "providers/pos_controller_fixture.h"
#include "screens/cart/ticket_qml_types.h"
#include "screens/payment/cash_register_sheet_state.h"
#include "screens/payment/collect_payment_sheet.h"
#include "screens/payment/collect_payment_sheet_state.h"
#include "screens/admin/admin_menu_edit_form.h"
#include "screens/admin/admin_menu_screen_state.h"
#include "screens/admin/admin_modifiers_state.h"
#include "screens/cart/discount_dialog_state.h"
#include "screens/payment/money_input.h"
#include "screens/payment/split_bill_sheet_state.h"
#include "screens/shift/pos_shift_forms.h"
#include "services/offline/fulfilment_policy.h"
#include "services/printing/usb_printer_config.h"
#include "widgets/pos_toast_host.h"
#include "support/loopback_printer.h"
#include "support/qml_screen_harness.h"
#include "support/toast_recorder.h"

using namespace ctl_fixture;

namespace {

// The 31 has to match the "id" in the order objects used below. A sheet opened for another id
// would ask a path that has no scripted reply, and the request counts taken on this path would
// stay at 0.
const QByteArray paymentsPath = "/api/v1/pos/orders/31/payments";

// Sets only the amount and the currency. Tips, gateways and the offline flag keep their defaults,
// so a test changes the returned copy before it builds the state from it.
CashRegisterSheetState::Config cashConfig(double due, const QString &currency = "USD")
{
    CashRegisterSheetState::Config c;
    c.amountDue = due;
    c.currency = currency;
    return c;
}

// Passing nullopt leaves "remaining" out of the answer altogether, which a reader can tell apart
// from a remaining of 0.
QJsonObject summary(double totalPaid, std::optional<double> remaining, const QString &status,
                    const QJsonArray &payments = {})
{
    QJsonObject s{{"total_paid", totalPaid}, {"payment_status", status}, {"payments", payments}};
    if (remaining)
        s.insert("remaining", *remaining);
    // The endpoint's answer is wrapped in "data". A test that calls applySummary() itself passes
    // the inner object without this wrapper.
    return QJsonObject{{"data", s}};
}

// The counter is passed by value, so the coroutine frame owns a share of it. It stays valid even
// when the sheet that started the call is destroyed during the wait.
QCoro::Task<QJsonObject> countedCreate(std::shared_ptr<int> calls, bool fail)
{
    // Counted before the wait, so a call whose sheet goes away before the answer comes is still
    // included in the total.
    ++*calls;
    QTimer timer;
    timer.setSingleShot(true);
    // The 20 ms gap gives the tests a moment in which the sheet is busy. The waits for late
    // answers further down have to be longer than this.
    timer.start(20);
    co_await timer;
    // Thrown after the wait, so the failure reaches the sheet as a late answer and not from inside
    // setMode().
    if (fail)
        throw PosApiException(QStringLiteral("Could not create the order"));
    // The id decides both the payments path the split view reads and its body key, "split_31".
    co_return QJsonObject{{"id", 31}, {"order_number", "1042"}, {"total", 10.0}, {"amount_due", 10.0}};
}

} // namespace

// QtTest runs the private slots in the order they are declared, and runs a slot once per row when
// a slot of the same name with the suffix _data exists. The harness base supplies the QML engine,
// the window and the list of captured warnings.
class TestPaymentSheets : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    // Runs once before all tests. If a check fails in it, QtTest runs none of the test functions.
    void initTestCase();
    void cleanupTestCase() { stopQml(); }
    // Runs before each test function and again before each data row, so rows share no server
    // replies or controller.
    void init();

    void tipGrandTotalAndChange_data();
    void tipGrandTotalAndChange();
    void quickAddsPerCurrency_data();
    void quickAddsPerCurrency();
    void offeredMethodsAndSubmission();
    void tenderFollowsTheTotal();
    void sheetComesBackAsTheCashierLeftIt_data();
    void sheetComesBackAsTheCashierLeftIt();

    void defaultMode_data();
    void defaultMode();
    void subtitle_data();
    void subtitle();
    void cartSplitCreatesTheOrderOnce();
    void cartSplitFailureFallsBackToFull();
    void fullAmountAfterASplitPartAsksWhatRemains_data();
    void fullAmountAfterASplitPartAsksWhatRemains();

    void oneRuleSaysWhichPaymentIsByQr_data();
    void oneRuleSaysWhichPaymentIsByQr();
    void splitChipsAndQr_data();
    void splitChipsAndQr();
    void splitWithoutRemainingNeverCountsAsPaid_data();
    void splitWithoutRemainingNeverCountsAsPaid();
    void splitRecordsTwoPaymentsAndClosesPaid();
    void splitRefusesBadInput();
    void splitAmountAboveTheBalanceIsRefusedAsTyped_data();
    void splitAmountAboveTheBalanceIsRefusedAsTyped();
    void splitLoadFailureAndLateAnswer();
    void splitBillThatGrewIsToldBeforeAnythingIsTaken();
    void splitPartSentAgainKeepsItsKey_data();
    void splitPartSentAgainKeepsItsKey();

    void sheetsLoadClean_data();
    void sheetsLoadClean();
    void cashSheetClickThrough();
    void everyMoneyFieldStopsAtTheCeiling_data();
    void everyMoneyFieldStopsAtTheCeiling();
    void everyMoneyFieldHoldsWhatWasMeant_data();
    void everyMoneyFieldHoldsWhatWasMeant();
    void quickCashStopsAtTheCeiling();
    void wholeUnitCurrencyTendersLargeNotes();

private:
    // Holds the fake server and the controller. The states built in the tests keep a pointer to
    // that controller, so they are locals that end before the next init() replaces the rig.
    std::unique_ptr<Rig> rig;
    // The reference points into the current rig and is good only until the next init(). Call it
    // before building a state that talks to the server.
    PosController &signedIn();
};

void TestPaymentSheets::initTestCase()
{
    QVERIFY(startQml(this));
    registerTicketQmlTypes();
}

void TestPaymentSheets::init()
{
    // Screens of the previous test are cleared first, while the rig they may still be bound to
    // exists.
    resetScreens();
    // The translation store is one instance for the whole process, so what one test left in it
    // would otherwise reach the next.
    PosTranslationStore::instance().resetForTest();
    // The explicit reset destroys the old rig before the new one is constructed. The assignment
    // alone would build the new one first, and two rigs would exist side by side for a moment.
    rig.reset();
    rig = std::make_unique<Rig>();
}

PosController &TestPaymentSheets::signedIn()
{
    rig->startSignedIn();
    return *rig->controller;
}

void TestPaymentSheets::tipGrandTotalAndChange_data()
{
    QTest::addColumn<double>("due");
    QTest::addColumn<bool>("tipsOn");
    QTest::addColumn<int>("preset"); // -1: none, -2: custom
    QTest::addColumn<QString>("custom");
    // An empty text means the cash field is left as the sheet filled it; the marker "<empty>"
    // means the cashier cleared it. The two give different results, so they need different values.
    QTest::addColumn<QString>("tendered");
    QTest::addColumn<double>("tip");
    QTest::addColumn<double>("grand");
    QTest::addColumn<double>("change");
    QTest::addColumn<bool>("cashOk");
    QTest::addColumn<QString>("box"); // the change, or while short what is still missing
    // Preset 1 is the second entry of {10, 15, 18, 20}. 15% of 37.50 is 5.625, rounded to 5.63,
    // and 37.50 + 5.63 gives 43.13. The untouched cash field follows that total, so no change is
    // due.
    QTest::newRow("15 percent of 37.50") << 37.5 << true << 1 << "" << "" << 5.63 << 43.13 << 0.0 << true << "$0.00";
    // The preset is still chosen here, but with tips switched off it adds nothing and the total
    // stays at 37.50.
    QTest::newRow("tips off") << 37.5 << false << 1 << "" << "" << 0.0 << 37.5 << 0.0 << true << "$0.00";
    QTest::newRow("custom tip") << 20.0 << true << -2 << "2.50" << "" << 2.5 << 22.5 << 0.0 << true << "$0.00";
    QTest::newRow("tender with change") << 10.0 << true << -1 << "" << "12.50" << 0.0 << 10.0 << 2.5 << true << "$2.50";
    // One cent short: change() stays at 0 and never goes negative, while the box shows the missing
    // $0.01 and the cash cannot be submitted.
    QTest::newRow("short") << 10.0 << true << -1 << "" << "9.99" << 0.0 << 10.0 << 0.0 << false << "$0.01";
    // A cleared field counts as nothing received, so the whole 10.00 is shown as missing.
    QTest::newRow("empty tender") << 10.0 << true << -1 << "" << "<empty>" << 0.0 << 10.0 << 0.0 << false << "$10.00";
}

void TestPaymentSheets::tipGrandTotalAndChange()
{
    QFETCH(double, due);
    QFETCH(bool, tipsOn);
    QFETCH(int, preset);
    QFETCH(QString, custom);
    QFETCH(QString, tendered);
    QFETCH(double, tip);
    QFETCH(double, grand);
    QFETCH(double, change);
    QFETCH(bool, cashOk);
    QFETCH(QString, box);
    CashRegisterSheetState::Config config = cashConfig(due);
    // Settings go in before the state is constructed, because the state is given the config at
    // construction.
    config.tipSettings.enabled = tipsOn;
    config.tipSettings.presets = {10, 15, 18, 20};
    CashRegisterSheetState state(config);
    if (preset >= 0)
        state.chooseTipPreset(preset);
    if (preset == -2)
        state.setCustomTipText(custom);
    // The tender is set after the tip, because choosing a tip can refill the cash field with the
    // new total and so replace what was typed.
    if (tendered == u"<empty>")
        state.clearTendered();
    else if (!tendered.isEmpty())
        state.setTenderedText(tendered);
    // QCOMPARE on doubles allows a tiny relative difference, but against 0.0 that tolerance is
    // nil. The rows that expect no tip or no change therefore need an exact zero.
    QCOMPARE(state.tipAmount(), tip);
    QCOMPARE(state.grandTotal(), grand);
    QCOMPARE(state.change(), change);
    QCOMPARE(state.canSubmitCash(), cashOk);
    // submit() has to agree with canSubmitCash(): it gives no submission when the cash falls
    // short, so a caller cannot get one by skipping the check.
    QCOMPARE(state.submit().has_value(), cashOk);
    QCOMPARE(state.changeText(), box);
}

void TestPaymentSheets::quickAddsPerCurrency_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QStringList>("labels");
    // The spaces and the lower case are deliberate: the code has to be trimmed and upper-cased
    // before its notes and symbol are looked up.
    QTest::newRow("inr lower case") << " inr " << QStringList{"+₹10", "+₹20", "+₹50", "+₹100", "+₹500"};
    QTest::newRow("yen") << "JPY" << QStringList{"+¥100", "+¥500", "+¥1000", "+¥5000"};
    // With no symbol for this currency the code itself stands before the amount.
    QTest::newRow("kwd") << "KWD" << QStringList{"+KWD1", "+KWD5", "+KWD10", "+KWD20"};
    // A code that is not known still gets buttons, from the fallback amounts 5, 10, 20 and 50.
    QTest::newRow("unknown") << "XYZ" << QStringList{"+XYZ5", "+XYZ10", "+XYZ20", "+XYZ50"};
}

void TestPaymentSheets::quickAddsPerCurrency()
{
    QFETCH(QString, currency);
    QFETCH(QStringList, labels);
    CashRegisterSheetState state(cashConfig(43.13, currency));
    QStringList shown;
    for (const QVariant &v : state.quickAdds())
        shown << v.toString();
    QCOMPARE(shown, labels);
    // These two checks do not depend on the row. A whole percentage loses its decimals, while 12.5
    // keeps them.
    QCOMPARE(CashRegisterSheetState::tipChipLabel(12.5), QStringLiteral("12.5%"));
    QCOMPARE(CashRegisterSheetState::tipChipLabel(10), QStringLiteral("10%"));
}

void TestPaymentSheets::offeredMethodsAndSubmission()
{
    CashRegisterSheetState::Config config = cashConfig(50);
    config.gateways = {PaymentGatewayOption{"phonepe", "PhonePe", "dynamic_qr"}, PaymentGatewayOption{"razorpay", "Razorpay", "dynamic_qr"}};
    config.payLaterAllowed = true;
    config.tipSettings.presets = {10};
    // Reduces the offered methods to their ids, so that both content and order are compared in one
    // step.
    const auto ids = [](const CashRegisterSheetState &s) {
        QStringList out;
        for (const auto &m : s.offeredMethods())
            out << m.id;
        return out;
    };
    CashRegisterSheetState online(config);
    // The four built-in methods come first, then the gateways in the order they were configured,
    // and pay later comes last.
    QCOMPARE(ids(online), (QStringList{"cash", "card", "wallet", "other", "phonepe", "razorpay", "pay_later"}));
    // Index 4 is the phonepe gateway. Its button reads "UPI QR" and not the configured name, while
    // razorpay keeps its own name in the title checked below.
    QCOMPARE(online.offeredMethods().at(4).label, QStringLiteral("UPI QR"));
    online.selectMethod("razorpay");
    QCOMPARE(online.detailTitle(), QStringLiteral("Confirm Razorpay"));
    QCOMPARE(online.detailHelp(), QStringLiteral("Complete on the terminal or record the payment."));
    online.selectMethod("pay_later");
    online.chooseTipPreset(0);
    QCOMPARE(online.primaryLabel(), QStringLiteral("Place order"));
    // Dereferenced without a check, which holds because a method other than cash needs no tender.
    // The tip is 10% of 50, so 5.0, and no cash amount is attached.
    const PaymentSubmission later = *online.submit();
    QCOMPARE(later.method, QStringLiteral("pay_later"));
    QCOMPARE(later.cashTendered, std::nullopt);
    QCOMPARE(later.tip, std::optional<double>(5.0));
    online.selectMethod("card");
    online.chooseTipNone();
    // After the tip is taken off again the submission equals one made from the method alone, so
    // nothing is left over from the earlier pay later choice.
    QVERIFY(*online.submit() == PaymentSubmission::make(QStringLiteral("card")));

    // The gateways and pay later stay configured; being offline alone has to hide them.
    config.offline = true;
    CashRegisterSheetState offline(config);
    QCOMPARE(ids(offline), (QStringList{"cash", "card", "wallet", "other"}));
    // A selection that is not offered falls back to the first method.
    offline.selectMethod("phonepe");
    QCOMPARE(offline.submit()->method, QStringLiteral("cash"));

    // The half cent in 12.345 rounds up to 12.35, and a tip of zero is left out of the map instead
    // of being sent as 0.
    QCOMPARE(PaymentSubmission::make("cash", 12.345, 0.0).toPaymentMap(),
             (QJsonObject{{"method", "cash"}, {"cash_tendered", 12.35}}));
    // The 12.0 passed as tendered does not reach the map, since cash received has no meaning for a
    // card.
    QCOMPARE(PaymentSubmission::make("card", 12.0, 2.0).toPaymentMap(), (QJsonObject{{"method", "card"}, {"tip", 2.0}}));
}

void TestPaymentSheets::tenderFollowsTheTotal()
{
    CashRegisterSheetState::Config config = cashConfig(43.13, "INR");
    config.tipSettings.presets = {10};
    CashRegisterSheetState state(config);
    QCOMPARE(state.tenderedText(), QStringLiteral("43.13"));
    // The argument is an index into the rupee buttons 10, 20, 50 and 100, not an amount. Index 3
    // adds 100 to the 43.13 already in the field.
    state.quickAdd(3);
    QCOMPARE(state.tenderedText(), QStringLiteral("143.13"));
    QCOMPARE(state.changeText(), QStringLiteral("₹100.00"));
    state.setExact();
    QCOMPARE(state.tenderedText(), QStringLiteral("43.13"));
    // 10% of 43.13 is 4.313, rounded to 4.31, which makes the total 47.44.
    state.chooseTipPreset(0); // cash sync to the new total
    QCOMPARE(state.tenderedText(), QStringLiteral("47.44"));
    // Tapping the custom tip field leaves the preset, so the total drops back to 43.13, but the
    // cash field keeps 47.44 until something else refills it.
    state.focusCustomTip(); // no sync on a tap
    QCOMPARE(state.tenderedText(), QStringLiteral("47.44"));
    state.selectMethod("card");
    // Text set while card is selected is kept for the moment but does not survive the return to
    // cash. The field then starts from 43.13, the total without a tip, as the custom tip is still
    // empty.
    state.setTenderedText("1.2");
    QCOMPARE(state.tenderedText(), QStringLiteral("1.2"));
    state.selectMethod("cash");
    QCOMPARE(state.tenderedText(), QStringLiteral("43.13"));
    // Cash counted in by hand stays through a look at the card.
    state.setTenderedText("60");
    state.selectMethod("card");
    state.selectMethod("cash");
    // Here the 60 was entered while cash was selected and covers the bill, so it is kept. 60.00
    // less 43.13 leaves 16.87 to hand back.
    QCOMPARE(state.tenderedText(), QStringLiteral("60"));
    QCOMPARE(state.changeText(), QStringLiteral("₹16.87"));
}

void TestPaymentSheets::defaultMode_data()
{
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<bool>("split");
    QTest::newRow("partial") << QJsonObject{{"payment_status", "partial"}} << true;
    // A tenth of a cent is too little to count as a part payment, so stray fractions in a stored
    // amount do not open the split view.
    QTest::newRow("paid a tenth of a cent") << QJsonObject{{"amount_paid", 0.001}} << false;
    // The amount may arrive as text and is still read as a number.
    QTest::newRow("paid 5 as text") << QJsonObject{{"amount_paid", "5"}} << true;
    QTest::newRow("split bill request") << QJsonObject{{"bill_request", QJsonObject{{"is_split", true}}}} << true;
    // Only a JSON boolean counts here. The text "true" leaves the sheet in full mode, unlike the
    // amount above, which is accepted as text.
    QTest::newRow("split flag as text") << QJsonObject{{"bill_request", QJsonObject{{"is_split", "true"}}}} << false;
    QTest::newRow("plain") << QJsonObject{{"total", 10}} << false;
}

void TestPaymentSheets::defaultMode()
{
    QFETCH(QJsonObject, order);
    QFETCH(bool, split);
    // Comparing both sides as a yes or no means a row that expects false passes with whichever
    // mode is not split.
    QCOMPARE(CollectPaymentSheet::defaultModeForOrder(order) == CollectPaymentMode::split, split);
}

void TestPaymentSheets::subtitle_data()
{
    QTest::addColumn<QVariant>("label");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<double>("due");
    // A summary of spaces counts as empty, so no dot separator follows the label.
    QTest::newRow("label with blank summary") << QVariant("T4") << "   " << QJsonObject() << "T4" << 0.0;
    // The order number may be a JSON number, and with no "amount_due" the total of 9 is what is
    // due.
    QTest::newRow("order number") << QVariant() << "2 items" << QJsonObject{{"order_number", 1042}, {"total", 9}}
                                  << "1042 · 2 items" << 9.0;
    // Without an order number the id stands in with a "#" before it. "amount_due" takes precedence
    // over "total", so 4 is due and not 9.
    QTest::newRow("id only") << QVariant() << "" << QJsonObject{{"id", 7}, {"amount_due", 4}, {"total", 9}} << "#7" << 4.0;
    QTest::newRow("cart") << QVariant() << "" << QJsonObject() << "Collect payment" << 0.0;
}

void TestPaymentSheets::subtitle()
{
    QFETCH(QVariant, label);
    QFETCH(QString, summary);
    QFETCH(QJsonObject, order);
    QFETCH(QString, subtitle);
    QFETCH(double, due);
    CollectPaymentSheetState::Config config;
    // An invalid QVariant leaves the label unset, which lets the subtitle fall through to the
    // order's number or id.
    if (label.isValid())
        config.orderLabel = label.toString();
    config.summary = summary;
    // An empty object stands for a cart that has no order yet, so the config's order is left unset
    // and not filled with an empty one.
    if (!order.isEmpty())
        config.order = order;
    // No controller is needed, because the subtitle and the amount due are worked out from the
    // config alone.
    CollectPaymentSheetState state(config, nullptr);
    QCOMPARE(state.subtitle(), subtitle);
    QCOMPARE(state.fullAmountDue(), due);
}

// A sheet closed with a payment and opened anew at another amount (a price
// moved) keeps the method and the tip; cash counted in by hand stays while it
// still covers the new total, else the field starts again from the exact one.
void TestPaymentSheets::sheetComesBackAsTheCashierLeftIt_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("preset"); // -1: none, -2: custom 1.50
    QTest::addColumn<QString>("tendered"); // typed; empty: left as filled in
    QTest::addColumn<double>("tip");
    QTest::addColumn<QString>("tenderedAfter");
    // The tip is worked out again from the new amount: 10% of 9.48 is 0.948, so 0.95, and 9.48 +
    // 0.95 gives 10.43. The preset is carried over, not the old tip in money.
    QTest::newRow("card with 10 percent") << 5.93 << 9.48 << "card" << 0 << "" << 0.95 << "10.43";
    // A custom tip is carried over as the fixed sum that was typed: 9.48 + 1.50 gives 10.98.
    QTest::newRow("wallet with a custom tip") << 5.93 << 9.48 << "wallet" << -2 << "" << 1.5 << "10.98";
    QTest::newRow("cash exact follows the total") << 5.93 << 9.48 << "cash" << -1 << "" << 0.0 << "9.48";
    // 20 covers both totals, so it stays, written with two decimals when the sheet opens again.
    QTest::newRow("cash handed over still covers") << 5.93 << 9.48 << "cash" << -1 << "20" << 0.0 << "20.00";
    // 10 covered the earlier 8.01 but not 10.50, so the hand-typed cash is dropped and the field
    // starts at the exact total.
    QTest::newRow("cash handed over falls short") << 8.01 << 10.5 << "cash" << -1 << "10" << 0.0 << "10.50";
}

void TestPaymentSheets::sheetComesBackAsTheCashierLeftIt()
{
    QFETCH(double, before);
    QFETCH(double, after);
    QFETCH(QString, method);
    QFETCH(int, preset);
    QFETCH(QString, tendered);
    QFETCH(double, tip);
    QFETCH(QString, tenderedAfter);
    PosController &c = signedIn();
    std::optional<PaymentSheetChoice> chosen;
    CollectPaymentSheetState::Config config;
    config.amountDue = before;
    config.tipSettings.enabled = true;
    config.tipSettings.presets = {10, 15};
    // The sheet reports the cashier's choices through this callback, and the second sheet is then
    // opened with them.
    config.chosen = [&chosen](PaymentSheetChoice choice) { chosen = choice; };
    CollectPaymentSheetState first(config, &c);
    // Method, tip and cash are set in the order a cashier would use. The cash comes last, so a
    // later method or tip change cannot refill it.
    CashRegisterSheetState &cash = *first.cashState();
    cash.selectMethod(method);
    if (preset >= 0)
        cash.chooseTipPreset(preset);
    if (preset == -2)
        cash.setCustomTipText("1.50");
    if (!tendered.isEmpty())
        cash.setTenderedText(tendered);
    // Asking for the "full" result is what makes the sheet report the choice, so the check for it
    // has to come after this line.
    QVERIFY(std::holds_alternative<PaymentSubmission>(first.resultFor("full")));
    QVERIFY(chosen);

    config.amountDue = after;
    config.choice = chosen;
    // Cleared so that the second sheet cannot write over the choice it was opened with.
    config.chosen = {};
    CollectPaymentSheetState again(config, &c);
    const CashRegisterSheetState &shown = *again.cashState();
    QCOMPARE(shown.shownMethodId(), method);
    QCOMPARE(shown.tipAmount(), tip);
    QCOMPARE(shown.tenderedText(), tenderedAfter);
}

// Follows a cart that has no order yet. The first switch to split has to create one, and the later
// switches have to reuse it.
void TestPaymentSheets::cartSplitCreatesTheOrderOnce()
{
    PosController &c = signedIn();
    rig->server.setReply("GET", paymentsPath, FakeReply::json(200, summary(0, 10.0, "pending")));
    auto calls = std::make_shared<int>(0);
    CollectPaymentSheetState::Config config;
    config.amountDue = 10;
    config.initialMode = CollectPaymentMode::full;
    config.createOrder = [calls] { return countedCreate(calls, false); };
    CollectPaymentSheetState state(config, &c);
    // Pay later is offered only while the cart is not yet an order. It is last in the list, so
    // checking the last entry is enough.
    QVERIFY(state.cashState()->offeredMethods().last().id == u"pay_later");
    state.setMode("split");
    // The creation is still in its 20 ms wait here. The mode already reads split although there is
    // no split state yet.
    QVERIFY(state.busy());
    QCOMPARE(state.modeName(), QStringLiteral("split"));
    state.setMode("full"); // ignored while busy
    QTRY_VERIFY(!state.busy());
    QVERIFY(state.splitState());
    QCOMPARE(state.bodyKey(), QStringLiteral("split_31"));
    state.setMode("full");
    state.setMode("split");
    // Going to full and back must not place the order a second time, or the kitchen and the bill
    // would have it twice.
    QCOMPARE(*calls, 1);
    // The full view now has the order's amount and no "Pay later".
    QVERIFY(state.cashState()->offeredMethods().last().id != u"pay_later");
    QTRY_VERIFY(!state.splitState()->loading());
    // The result is a variant with three kinds of outcome: a yes or no from the split view, a
    // submission from the full view, and nothing when the sheet is dismissed with an invalid
    // value.
    QCOMPARE(state.resultFor("balance"), CollectPaymentResult(false));
    QCOMPARE(state.resultFor("paid"), CollectPaymentResult(true));
    QVERIFY(std::holds_alternative<std::monostate>(state.resultFor(QVariant())));
}

// A part taken in split mode is never asked for again: the full view shows,
// charges and makes change from what remains, for the cart's ticket and for
// an order opened from the list.
void TestPaymentSheets::fullAmountAfterASplitPartAsksWhatRemains_data()
{
    QTest::addColumn<bool>("cart");
    QTest::newRow("the cart's ticket") << true;
    QTest::newRow("an order from the list") << false;
}

void TestPaymentSheets::fullAmountAfterASplitPartAsksWhatRemains()
{
    QFETCH(bool, cart);
    PosController &c = signedIn();
    const QJsonObject placed{{"id", 31}, {"order_number", "1042"}, {"total", 40.29}, {"amount_due", 40.29}};
    rig->server.setReply("GET", paymentsPath, FakeReply::json(200, summary(0, 40.29, "pending")));
    // This reply is used up by one POST, while the GET reply above stays in place for repeated
    // reads. The figures have to add up: 20.14 taken from 40.29 leaves 20.15.
    rig->server.enqueueReply(
        "POST", paymentsPath,
        FakeReply::json(200, summary(20.14, 20.15, "partial", {QJsonObject{{"method", "card"}, {"amount", 20.14}}})));
    std::optional<PaymentSheetChoice> chosen;
    CollectPaymentSheetState::Config config;
    config.currency = "USD";
    config.chosen = [&chosen](PaymentSheetChoice choice) { chosen = choice; };
    if (cart) {
        config.amountDue = 40.29;
        config.initialMode = CollectPaymentMode::full;
        // The lambda is itself the coroutine, so its captured order lives in the lambda object and
        // not in the coroutine frame. A wait added before the co_return would make it depend on
        // the lambda outliving that wait.
        config.createOrder = [placed]() -> QCoro::Task<QJsonObject> { co_return placed; };
    } else {
        config.order = placed;
        config.initialMode = CollectPaymentMode::split;
    }
    CollectPaymentSheetState state(config, &c);
    // For the cart this starts the order's creation; the order from the list is already in split
    // mode.
    state.setMode("split");
    // The split state is null until the cart's order exists, so the null check has to come first
    // in the condition.
    QTRY_VERIFY(state.splitState() && !state.splitState()->loading());
    SplitBillSheetState &split = *state.splitState();
    split.selectMethod("card");
    // Half of 40.29 is 20.145. The part is filled in as 20.14 and the odd cent stays with the
    // rest, so the two parts add up to the bill.
    split.fillHalf();
    QCOMPARE(split.amountText(), QStringLiteral("20.14"));
    split.recordPayment();
    QTRY_VERIFY(!split.submitting());
    QCOMPARE(split.remaining(), 20.15);

    state.setMode("full");
    CashRegisterSheetState &full = *state.cashState();
    // From here on every figure has to start from 20.15. The original 40.29 would charge the guest
    // again for the part already paid.
    QCOMPARE(full.grandTotalText(), QStringLiteral("$20.15"));
    QCOMPARE(full.primaryLabel(), QStringLiteral("Charge $20.15"));
    QCOMPARE(full.tenderedText(), QStringLiteral("20.15"));
    // The guest hands over the original total, and 40.29 less 20.15 gives 20.14 back.
    full.setTenderedText("40.29");
    QCOMPARE(full.changeText(), QStringLiteral("$20.14"));
    full.selectMethod("card");
    QCOMPARE(full.primaryLabel(), QStringLiteral("Charge $20.15"));
    full.selectMethod("cash");
    QCOMPARE(state.resultFor("full"), CollectPaymentResult(PaymentSubmission::make("cash", 40.29)));
    QVERIFY(chosen);
    // The remembered choice carries the reduced amount too, so a sheet opened from it compares the
    // cash with what was really due.
    QCOMPARE(chosen->amountDue, std::optional<double>(20.15));
    QCOMPARE(chosen->tendered, std::optional<double>(40.29));
}

void TestPaymentSheets::cartSplitFailureFallsBackToFull()
{
    PosController &c = signedIn();
    auto calls = std::make_shared<int>(0);
    CollectPaymentSheetState::Config config;
    config.amountDue = 10;
    // A wrapper that only forwards the counter; the waiting and the failure happen inside
    // countedCreate().
    config.createOrder = [calls] { return countedCreate(calls, true); };
    CollectPaymentSheetState state(config, &c);
    state.setMode("split");
    QTRY_VERIFY(!state.busy());
    QCOMPARE(state.modeName(), QStringLiteral("full"));
    state.setMode("split");
    QTRY_VERIFY(!state.busy());
    // A failed creation is not remembered: the second switch to split asks again, which makes two
    // calls.
    QCOMPARE(*calls, 2);

    // The cashier went back to the ticket: the sheet closes without a word.
    CollectPaymentSheetState::Config back = config;
    // The co_return is never reached, but it makes this lambda a coroutine. Without it the
    // exception would leave the call directly and not travel through the task the sheet awaits.
    back.createOrder = []() -> QCoro::Task<QJsonObject> { throw CollectPaymentWithdrawn(); co_return QJsonObject(); };
    CollectPaymentSheetState withdrawing(back, &c);
    // The spy and the toast recorder are set up before the switch, so nothing sent along the way
    // is missed.
    QSignalSpy withdrawn(&withdrawing, &CollectPaymentSheetState::withdrawn);
    ToastRecorder toasts;
    withdrawing.setMode("split");
    QTRY_COMPARE(withdrawn.count(), 1);
    QCOMPARE(withdrawing.modeName(), QStringLiteral("full"));
    QVERIFY(!withdrawing.busy());
    // Withdrawing is the cashier's own decision and not a failure, so it must not raise a toast.
    QVERIFY(toasts.toasts.isEmpty());

    // Closed while the callback runs: its answer changes nothing.
    auto late = std::make_unique<CollectPaymentSheetState>(config, &c);
    late->setMode("split");
    // Destroyed about 20 ms before the answer is due, so the coroutine resumes when its sheet no
    // longer exists.
    late.reset();
    QTest::qWait(60); // the answer lands meanwhile and must change nothing: only time passes

    // Offline: no split at all.
    config.splitAllowed = false;
    // Asking for split at the start is overruled by the flag above, and so is the later switch.
    config.initialMode = CollectPaymentMode::split;
    CollectPaymentSheetState offline(config, &c);
    QCOMPARE(offline.modeName(), QStringLiteral("full"));
    offline.setMode("split");
    QCOMPARE(offline.modeName(), QStringLiteral("full"));
    // Two failed attempts and the one whose sheet was closed make three. The withdrawing sheet
    // used its own callback, and the offline sheet never asked.
    QCOMPARE(*calls, 3);
}

void TestPaymentSheets::oneRuleSaysWhichPaymentIsByQr_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("byQr");
    QTest::addColumn<bool>("upiApp");
    QTest::newRow("upi") << "upi" << true << false;
    QTest::newRow("a UPI app") << "phonepe" << true << true;
    // The spaces and mixed case are ignored, and a known UPI app counts even though no gateway in
    // the list names it.
    QTest::newRow("a UPI app the branch does not list, any case") << " PayTM " << true << true;
    // This counts as QR only because the branch lists it with the type "dynamic_qr". It is not a
    // UPI app, so the two answers differ.
    QTest::newRow("the branch's card by QR") << "stripe" << true << false;
    QTest::newRow("the same in capitals") << "STRIPE" << true << false;
    // A listed gateway is not enough: this one has the type "terminal", so the guest does not pay
    // by scanning.
    QTest::newRow("a gateway paid on a terminal") << "razorpay" << false << false;
    QTest::newRow("card") << "card" << false << false;
    QTest::newRow("cash") << "cash" << false << false;
    QTest::newRow("pay later") << "pay_later" << false << false;
}

// Every road asks the same rule whether the guest pays by scanning; what a
// screen shows for a UPI app stays its own.
void TestPaymentSheets::oneRuleSaysWhichPaymentIsByQr()
{
    QFETCH(QString, method);
    QFETCH(bool, byQr);
    QFETCH(bool, upiApp);
    const QList<PaymentGatewayOption> gateways{PaymentGatewayOption{"phonepe", "PhonePe", "dynamic_qr"},
                                               PaymentGatewayOption{"stripe", "Card by QR", "dynamic_qr"},
                                               PaymentGatewayOption{"razorpay", "Razorpay", "terminal"}};
    QCOMPARE(PaymentSubmission::paysByQr(method, gateways), byQr);
    QCOMPARE(PaymentSubmission::isUpiApp(method), upiApp);
    // A split part by QR waits for the guest instead of being recorded as taken.
    SplitBillSheetState split(QJsonObject{{"id", 31}, {"amount_due", 10.0}, {"total", 10.0}}, "USD", gateways, nullptr);
    QCOMPARE(split.isQrMethodId(method), byQr);
    // Whatever is paid by QR must not be accepted offline; the reverse is not claimed, so rows
    // without QR pass here whatever the second part says.
    QVERIFY(!(byQr && PosController::isOfflineCapableMethod(method)));
    // These two older questions follow the narrower UPI app answer, so "upi" and "stripe" are
    // false here although both are paid by QR.
    QCOMPARE(isQrPaymentMethod(method), upiApp);
    PosOrderPaymentInfo terminal;
    // The type is "terminal" in every row, so the answer can only come from the gateway's name.
    terminal.type = QStringLiteral("terminal");
    terminal.gateway = method;
    PlacedPosOrder placed;
    placed.payment = terminal;
    QCOMPARE(placed.isQrPayment(), upiApp);
}

void TestPaymentSheets::splitChipsAndQr_data()
{
    QTest::addColumn<double>("remaining");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("qrEnabled");
    QTest::newRow("third of 10") << 10.0 << "third" << "3.33" << "third" << false;
    // Half of 10.01 is 5.005 and is filled in as 5.00. The QR card is off because it can only take
    // the whole balance.
    QTest::newRow("half of 10.01") << 10.01 << "half" << "5.00" << "half" << false;
    QTest::newRow("full") << 10.0 << "full" << "10.00" << "full" << true;
    // The balance shows as 10.00 although 0.0004 more is owed. A plain comparison would call 10.00
    // a part payment and switch the QR card off.
    QTest::newRow("almost full is not partial") << 10.0004 << "full" << "10.00" << "full" << true;
}

void TestPaymentSheets::splitChipsAndQr()
{
    QFETCH(double, remaining);
    QFETCH(QString, chip);
    QFETCH(QString, amount);
    QFETCH(QString, selected);
    QFETCH(bool, qrEnabled);
    SplitBillSheetState state(QJsonObject{{"id", 31}, {"amount_due", remaining}, {"total", remaining}}, "USD",
                              {PaymentGatewayOption{"phonepe", "PhonePe", "dynamic_qr"}}, nullptr);
    if (chip == u"third")
        state.fillThird();
    else if (chip == u"half")
        state.fillHalf();
    else
        state.fillRemaining();
    QCOMPARE(state.amountText(), amount);
    QCOMPARE(state.selectedChip(), selected);
    QCOMPARE(state.qrCardEnabled(), qrEnabled);
    // Cash is the starting method, and a chip fills the cash field with the same amount, so an
    // exact payment needs no second entry.
    QCOMPARE(state.tenderedText(), amount);
}

void TestPaymentSheets::splitWithoutRemainingNeverCountsAsPaid_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<double>("remaining");
    // Without "remaining" the sheet works it out from the order's total: 10 less 4 is 6, so the
    // order stays open. Reading the missing value as 0 would close an unpaid bill.
    QTest::newRow("no remaining, balance left") << QJsonObject{{"total_paid", 4}, {"payment_status", "partial"}} << false << 6.0;
    // The server's status decides here: the order counts as paid even though the sums alone would
    // still leave 6.
    QTest::newRow("no remaining, status paid") << QJsonObject{{"total_paid", 4}, {"payment_status", "paid"}} << true << 6.0;
    // With no status either, a computed remaining of 0 is enough to count as paid.
    QTest::newRow("no remaining, all paid") << QJsonObject{{"total_paid", 10}} << true << 0.0;
    // 10 less 12 would be -2, but the remaining is held at 0, so no negative balance is shown.
    QTest::newRow("overpaid never below 0") << QJsonObject{{"total_paid", 12}} << true << 0.0;
    QTest::newRow("remaining given") << QJsonObject{{"total_paid", 4}, {"remaining", 6}} << false << 6.0;
}

void TestPaymentSheets::splitWithoutRemainingNeverCountsAsPaid()
{
    QFETCH(QJsonObject, answer);
    QFETCH(bool, paid);
    QFETCH(double, remaining);
    SplitBillSheetState state(QJsonObject{{"id", 31}, {"total", 10.0}, {"amount_due", 10.0}}, "USD", {}, nullptr);
    // Takes the inner summary directly, so the reading rules are checked without a server or a
    // controller.
    state.applySummary(answer);
    QCOMPARE(state.paid(), paid);
    QCOMPARE(state.remaining(), remaining);
}

// Each part names the register's open shift, so the server counts its cash
// in this drawer; the cash part opens the drawer, the card part does not.
void TestPaymentSheets::splitRecordsTwoPaymentsAndClosesPaid()
{
    PosController &c = signedIn();
    // The shift reaches the payments through the bootstrap data. The refresh has to finish before
    // the first part is recorded, or the requests would carry no shift id.
    QJsonObject boot = bootstrapJson({"access_pos"});
    boot.insert("current_shift", QJsonObject{{"id", 77}, {"opening_float", 100}});
    rig->answerBootstrap(boot);
    posWait(c.refreshBootstrap());
    LoopbackPrinter printer;
    // The printer is a local one that records its connections and jobs. It is configured before
    // any payment, so the first part would reach it if it tried to print.
    UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
    rig->server.setReply("GET", paymentsPath, FakeReply::json(200, summary(0, 10.0, "pending")));
    // The two replies are used in order, one for each part: 4 of 10 leaves 6, then 6 more leaves
    // nothing.
    rig->server.enqueueReply("POST", paymentsPath,
                             FakeReply::json(200, summary(4, 6.0, "partial",
                                                          {QJsonObject{{"method", "card"}, {"note", "Guest 1"}, {"amount", 4}}})));
    rig->server.enqueueReply("POST", paymentsPath, FakeReply::json(200, summary(10, 0.0, "paid")));
    SplitBillSheetState state(QJsonObject{{"id", 31}, {"total", 10.0}, {"amount_due", 10.0}}, "USD", {}, &c);
    QSignalSpy paid(&state, &SplitBillSheetState::closeWithPaid);
    QTRY_VERIFY(!state.loading());
    QCOMPARE(state.amountText(), QStringLiteral("10.00"));
    state.selectMethod("card");
    state.setAmountText("4");
    // The spaces around the note are deliberate: the request checked below has to carry "Guest 1"
    // without them.
    state.setNoteText("  Guest 1 ");
    QVERIFY(state.isPartial());
    QCOMPARE(state.primaryLabel(), QStringLiteral("Record Card payment"));
    state.recordPayment();
    QTRY_VERIFY(!state.submitting());
    QCOMPARE(state.remaining(), 6.0);
    QCOMPARE(state.paymentRows().size(), 1);
    // The note belongs to one part. Left in the field, it would be recorded against the next guest
    // as well.
    QVERIFY(state.noteText().isEmpty());
    QTest::qWait(100); // nothing may print: only time passes
    QCOMPARE(printer.connections(), 0);
    state.selectMethod("cash");
    // 7 received for the remaining 6 gives 1.00 back. The amount itself was refilled with the new
    // balance after the first part.
    state.setTenderedText("7");
    QCOMPARE(state.changeText(), QStringLiteral("$1.00"));
    // A note of only spaces counts as none, and the second request has no "note" key at all.
    state.setNoteText("   ");
    state.recordPayment();
    QTRY_COMPARE(paid.count(), 1);
    const QList<RecordedRequest> posts = rig->server.requestsTo("POST", paymentsPath);
    QCOMPARE(posts.size(), 2);
    QJsonObject firstPart = posts.at(0).jsonBody();
    QJsonObject secondPart = posts.at(1).jsonBody();
    // Two parts, two keys.
    QVERIFY(firstPart.take("idempotency_key") != secondPart.take("idempotency_key"));
    // Comparing the whole object also proves what is absent: the card part carries no
    // "cash_tendered".
    QCOMPARE(firstPart, (QJsonObject{{"amount", 4}, {"method", "card"}, {"note", "Guest 1"}, {"shift_id", 77}}));
    QCOMPARE(secondPart, (QJsonObject{{"amount", 6}, {"method", "cash"}, {"cash_tendered", 7}, {"shift_id", 77}}));
    QVERIFY(state.paid());
    // Once the order is paid, cancelling the sheet still reports success, so the screen behind it
    // does not treat the order as open.
    QVERIFY(state.cancelResult());
    QTRY_COMPARE(printer.jobs().size(), 1);
    // The length is given because the bytes contain a zero. Without it the text would end there
    // and only the first two bytes would be looked for.
    QVERIFY(printer.jobs().first().contains(QByteArray("\x1b\x70\x00\x3c\x78", 5)));
}

void TestPaymentSheets::splitRefusesBadInput()
{
    PosController &c = signedIn();
    rig->server.setReply("GET", paymentsPath, FakeReply::json(200, summary(0, 10.0, "pending")));
    SplitBillSheetState state(QJsonObject{{"id", 31}, {"total", 10.0}}, "USD",
                              {PaymentGatewayOption{"phonepe", "PhonePe", "dynamic_qr"}}, &c);
    QSignalSpy qr(&state, &SplitBillSheetState::closeWithQr);
    QTRY_VERIFY(!state.loading());
    // Three amounts that must not be posted follow: a cent above the balance, zero, and the full
    // balance with cash a cent short.
    state.setAmountText("10.01");
    state.recordPayment();
    state.setAmountText("0");
    state.recordPayment();
    state.setAmountText("10");
    state.setTenderedText("9.99");
    QVERIFY(!state.primaryEnabled());
    // Called although the button is off, because the refusal has to hold in recordPayment() itself
    // and not only on screen.
    state.recordPayment();
    QCOMPARE(rig->server.requestsTo("POST", paymentsPath).size(), 0);
    // The QR gateway takes the whole balance only; half switches back to cash.
    state.selectMethod("phonepe");
    QCOMPARE(state.method(), QStringLiteral("phonepe"));
    state.fillHalf();
    QCOMPARE(state.method(), QStringLiteral("cash"));
    QCOMPARE(state.tenderedText(), QStringLiteral("5.00"));
    // With 5.00 of 10.00 in the field the choice is ignored and the method stays cash. Only after
    // the whole balance is filled in again does the same call succeed.
    state.selectMethod("phonepe");
    QCOMPARE(state.method(), QStringLiteral("cash"));
    state.fillRemaining();
    state.selectMethod("phonepe");
    // For a QR method this records nothing. It closes the sheet with a submission for the QR step,
    // so the signal fires and the server sees no POST.
    state.recordPayment();
    QCOMPARE(qr.count(), 1);
    QVERIFY(*state.qrSubmission() == PaymentSubmission::make(QStringLiteral("phonepe")));
    QCOMPARE(rig->server.requestsTo("POST", paymentsPath).size(), 0);
}

void TestPaymentSheets::splitAmountAboveTheBalanceIsRefusedAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("offered");
    QTest::newRow("the balance") << "20.15" << "full" << false << true;
    QTest::newRow("part of it") << "10" << "" << false << true;
    QTest::newRow("a cent above") << "20.16" << "" << true << false;
    // Commas in groups of three are read as thousands, so this is 12.5 million and far above the
    // balance.
    QTest::newRow("grouped millions") << "12,500,000" << "" << true << false;
    // No amount can be read from this, so it is not said to exceed the balance, yet it cannot be
    // charged either. That is why refused and offered are both false.
    QTest::newRow("decimal comma") << "1,25" << "" << false << false;
}

// Above the balance the field says so as it is typed, no chip claims it is
// the balance and Charge is not offered; pressed anyway, nothing is posted.
void TestPaymentSheets::splitAmountAboveTheBalanceIsRefusedAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, chip);
    QFETCH(bool, refused);
    QFETCH(bool, offered);
    PosController &c = signedIn();
    // 9.85 already paid and 20.15 left make up the total of 30.00.
    rig->server.setReply("GET", paymentsPath, FakeReply::json(200, summary(9.85, 20.15, "partial")));
    SplitBillSheetState state(QJsonObject{{"id", 31}, {"total", 30.0}, {"amount_due", 20.15}}, "USD", {}, &c);
    QTRY_VERIFY(!state.loading());
    // Card has no cash field to hold the payment back, so running both methods shows that the
    // amount alone decides.
    for (const QString &method : {QStringLiteral("cash"), QStringLiteral("card")}) {
        state.selectMethod(method);
        state.setAmountText(typed);
        QCOMPARE(state.amountText(), typed);
        QCOMPARE(state.selectedChip(), chip);
        QCOMPARE(state.amountNote() == u"Amount exceeds remaining balance", refused);
        QCOMPARE(state.primaryEnabled(), offered);
        // Presses Record in spite of the disabled button; the request count after the loop shows
        // that nothing went out.
        if (!offered)
            state.recordPayment();
    }
    QCOMPARE(rig->server.requestsTo("POST", paymentsPath).size(), 0);
}

// A round sent while the split sheet stood open: nothing is recorded, the
// sheet says which round and reads the new balance and total; the next
// Record takes the payment at the figures shown.
void TestPaymentSheets::splitBillThatGrewIsToldBeforeAnythingIsTaken()
{
    PosController &c = signedIn();
    ToastRecorder toasts;
    // The round numbers on the items are how the sheet can name what was added: the items it
    // opened with stop at round 1, and the later answer brings round 2.
    const QJsonArray roundOne{QJsonObject{{"name", "Soup"}, {"kot_round", 1}}};
    const QJsonArray roundTwo{QJsonObject{{"name", "Soup"}, {"kot_round", 1}}, QJsonObject{{"name", "Tea"}, {"kot_round", 2}}};
    rig->server.setReply("GET", paymentsPath, FakeReply::json(200, summary(0, 8.3, "pending")));
    SplitBillSheetState state(QJsonObject{{"id", 31}, {"order_number", "1042"}, {"total", 8.3}, {"amount_due", 8.3},
                                          {"items", roundOne}},
                              "USD", {}, &c);
    QTRY_VERIFY(!state.loading());
    QCOMPARE(state.amountText(), QStringLiteral("8.30"));
    state.setTenderedText("10");
    // The waiter's round reaches the server while the sheet stands open.
    rig->server.setReply("GET", "/api/v1/pos/orders/31",
                         FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"order", QJsonObject{
                                                                  {"id", 31}, {"total", 16.0}, {"amount_due", 16.0},
                                                                  {"payment_status", "pending"}, {"items", roundTwo}}}}}}));
    // Both answers have to change together. The order gives the new items and total, the payments
    // path the new balance of 16.00.
    rig->server.setReply("GET", paymentsPath, FakeReply::json(200, summary(0, 16.0, "pending")));
    state.recordPayment();
    // The sheet reads the figures anew after it stops submitting, so both flags have to be down
    // before the numbers are checked.
    QTRY_VERIFY(!state.submitting() && !state.loading());
    QCOMPARE(rig->server.requestsTo("POST", paymentsPath).size(), 0);
    QVERIFY2(state.dueNotice().startsWith("Round 2 was added to order 1042"), qPrintable(state.dueNotice()));
    QVERIFY(state.dueNotice().contains("Amount due now: $16.00 (the sheet showed $8.30)."));
    // The toast and the notice kept on the sheet use the same text, so the explanation is still
    // there once the toast has gone.
    QCOMPARE(toasts.errors(), QStringList{state.dueNotice()});
    QCOMPARE(state.remainingText(), QStringLiteral("$16.00"));
    QCOMPARE(state.orderTotalText(), QStringLiteral("Order total $16.00"));
    // The amount was filled in by the sheet, so it moves on to the new balance and does not stay
    // at 8.30.
    QCOMPARE(state.amountText(), QStringLiteral("16.00"));

    // Queued only now, after the check that the first press posted nothing.
    rig->server.enqueueReply("POST", paymentsPath, FakeReply::json(200, summary(16.0, 0.0, "paid")));
    // The 10 entered before does not cover 16.00, so new cash is counted in for the second press.
    state.setTenderedText("20");
    state.recordPayment();
    QTRY_VERIFY(state.paid());
    // The notice describes a past difference, so it goes once a payment at the new figures has
    // been taken.
    QVERIFY(state.dueNotice().isEmpty());
    const QList<RecordedRequest> posts = rig->server.requestsTo("POST", paymentsPath);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().jsonBody().value("amount").toDouble(), 16.0);
}

void TestPaymentSheets::splitLoadFailureAndLateAnswer()
{
    PosController &c = signedIn();
    rig->server.setReply("GET", paymentsPath, FakeReply::json(500, QJsonObject{{"message", "Payments are down"}}));
    SplitBillSheetState state(QJsonObject{{"id", 31}, {"total", 10.0}}, "USD", {}, &c);
    QTRY_VERIFY(state.hasLoadError());
    QVERIFY(state.loadErrorText().contains("Payments are down"));
    rig->server.setReply("GET", paymentsPath, FakeReply::json(200, summary(2, 8.0, "partial")));
    // Stands for the cashier trying again: a failed load must not leave the sheet stuck, and the
    // second answer fills in the balance of 8.
    state.load();
    QTRY_VERIFY(!state.loading());
    QCOMPARE(state.remaining(), 8.0);

    // A recording whose answer never comes; the sheet goes away meanwhile.
    rig->server.setReply("POST", paymentsPath, FakeReply::unanswered());
    auto gone = std::make_unique<SplitBillSheetState>(QJsonObject{{"id", 31}, {"total", 10.0}}, "USD",
                                                      QList<PaymentGatewayOption>(), &c);
    QTRY_VERIFY(!gone->loading());
    gone->selectMethod("card");
    gone->recordPayment();
    // Waits until the server has the request, so that the sheet is destroyed with a payment in
    // flight and not before it was sent.
    QTRY_COMPARE(rig->server.requestsTo("POST", paymentsPath).size(), 1);
    gone.reset();
    QTest::qWait(30); // the answer lands after the sheet went and must change nothing
}

void TestPaymentSheets::splitPartSentAgainKeepsItsKey_data()
{
    QTest::addColumn<FakeReply>("firstTry");
    QTest::addColumn<int>("sent"); // requests the first try makes (the HTTP client resends once on a drop)
    QTest::addColumn<bool>("sameKey");
    // The server books the part but the reply is lost. The client sends it a second time by
    // itself, which is why this row expects two requests for one press.
    QTest::newRow("taken, then the connection dropped")
        << FakeReply::json(201, summary(8, 10.37, "partial")).dropped() << 2 << true;
    QTest::newRow("no answer in time") << FakeReply::unanswered() << 1 << true;
    QTest::newRow("server fault") << FakeReply::json(503, QJsonObject{{"message", "Try again"}}) << 1 << true;
    // A refusal is a definite answer that nothing was booked, so the old key has nothing left to
    // protect and the next try gets a new one.
    QTest::newRow("refused: nothing booked")
        << FakeReply::json(422, QJsonObject{{"message", "The amount is more than the balance."}}) << 1 << false;
}

// A part whose reply was lost is sent again under the key it went with, so
// the server books it once; a part the server refused, or the next part,
// goes under a new key. The cashier is told what the server booked.
void TestPaymentSheets::splitPartSentAgainKeepsItsKey()
{
    QFETCH(FakeReply, firstTry);
    QFETCH(int, sent);
    QFETCH(bool, sameKey);
    PosController &c = signedIn();
    // Shortens the client's waiting times, so the row without an answer reaches its timeout
    // quickly.
    PosApi::setTimeScaleForTesting(0.01);
    rig->server.setReply("GET", paymentsPath, FakeReply::json(200, summary(0, 18.37, "pending")));
    // One copy for each request the first press makes. Too few, and the automatic resend would use
    // up the reply meant for the cashier's second try.
    for (int i = 0; i < sent; ++i)
        rig->server.enqueueReply("POST", paymentsPath, firstTry);
    const QJsonArray booked{QJsonObject{{"method", "cash"}, {"amount", 8}}};
    QJsonObject replay = summary(8, 10.37, "partial", booked);
    // QJsonObject hands out copies, so "data" is taken out, extended with the booked payment and
    // then put back.
    QJsonObject data = replay.value("data").toObject();
    data.insert("payment", booked.first());
    replay.insert("data", data);
    rig->server.enqueueReply("POST", paymentsPath, FakeReply::json(200, replay));
    rig->server.enqueueReply("POST", paymentsPath, FakeReply::json(201, summary(18.37, 0.0, "paid")));
    ToastRecorder toasts;
    SplitBillSheetState state(QJsonObject{{"id", 31}, {"total", 18.37}, {"amount_due", 18.37}}, "USD", {}, &c);
    QTRY_VERIFY(!state.loading());

    state.setAmountText("8");
    state.recordPayment();
    QTRY_VERIFY(!state.submitting());
    // From the sheet's side nothing is known to be booked after the first press, so the balance
    // must not move yet.
    QCOMPARE(state.remaining(), 18.37);
    // The cashier corrects the part before trying again: the key still names the lost one.
    state.setAmountText("8.50");
    state.recordPayment();
    QTRY_VERIFY(!state.submitting());
    // 18.37 less the booked 8.00 is 10.37. Had the sheet counted the corrected 8.50, it would show
    // 9.87 and the guest would pay too little.
    QCOMPARE(state.remaining(), 10.37);
    // The amount told comes from the payment in the server's answer, not from the 8.50 in the
    // field.
    QCOMPARE(toasts.messages().last(), QStringLiteral("Recorded $8.00"));
    state.fillRemaining();
    state.recordPayment();
    QTRY_VERIFY(state.paid());

    const QList<RecordedRequest> posts = rig->server.requestsTo("POST", paymentsPath);
    // The requests of the first press, then the second try and the rest of the bill. For the
    // dropped connection that is 2 + 2 = 4.
    QCOMPARE(posts.size(), sent + 2);
    QStringList keys;
    for (const RecordedRequest &post : posts) {
        const QString key = post.jsonBody().value("idempotency_key").toString();
        // The key travels both in the header and in the body, and the two have to agree in every
        // request.
        QCOMPARE(QString::fromUtf8(post.header("Idempotency-Key")), key);
        QVERIFY(!key.isEmpty());
        keys << key;
    }
    // Index "sent" is the first request of the second press. For the dropped connection that is
    // index 2, after the first press used 0 and 1.
    QCOMPARE(keys.at(0) == keys.at(sent), sameKey);
    QVERIFY(keys.at(sent + 1) != keys.at(sent));
}

void TestPaymentSheets::sheetsLoadClean_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    QTest::newRow("wide light") << QSize(1280, 800) << false;
    QTest::newRow("narrow dark") << QSize(600, 900) << true;
}

void TestPaymentSheets::sheetsLoadClean()
{
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    PosController &c = signedIn();
    // The note contains markup, so the list of payments is loaded with text a guest's name would
    // not normally hold.
    rig->server.setReply("GET", paymentsPath, FakeReply::json(200, summary(4, 6.0, "partial",
                                                                          {QJsonObject{{"method", "card"}, {"note", "<b>x</b>"}, {"amount", 4}}})));
    CashRegisterSheetState::Config config = cashConfig(37.5, "INR");
    config.gateways = {PaymentGatewayOption{"phonepe", "PhonePe", "dynamic_qr"}};
    config.orderLabel = QStringLiteral("T4");
    config.summary = QStringLiteral("3 items");
    config.tipSettings.presets = {10, 12.5};
    CashRegisterSheetState cash(config);
    // Set before the QML is loaded, because the snippet refers to the state by this name while it
    // is being created.
    engine->rootContext()->setContextProperty("cashState", &cash);
    expectCleanLoad("import \"qrc:/screens/payment\"\nCashRegisterSheet { state: cashState }", size, dark);
    QVERIFY(find("cashConfirm"));

    CollectPaymentSheetState::Config collect;
    // No mode is given. The 4 already paid makes the sheet open in split mode, which the wait for
    // a split state below relies on.
    collect.order = QJsonObject{{"id", 31}, {"order_number", "1042"}, {"total", 10.0}, {"amount_paid", 4}};
    CollectPaymentSheetState split(collect, &c);
    engine->rootContext()->setContextProperty("collectState", &split);
    QTRY_VERIFY(split.splitState() && !split.splitState()->loading());
    expectCleanLoad("import \"qrc:/screens/payment\"\nCollectPaymentSheet { state: collectState }", size, dark);
    QVERIFY(find("splitRecord"));
    // Slowed down, the switch shows both bodies: the split one easing out
    // under the cash register easing in.
    QQuickItem *body = find("collectBody");
    // A full minute for the fade keeps both bodies between the two ends long enough to be looked
    // at, however slow the machine is.
    body->setProperty("fadeMs", 60000);
    split.setMode("full");
    QTRY_VERIFY(find("cashConfirm", body));
    QVERIFY(find("splitRecord", body));
    // Strictly between 0 and 1 for each loader: a body that jumped straight to either end fails
    // the check.
    const auto bothFading = [body] {
        for (QQuickItem *loader : body->childItems())
            if (loader->opacity() <= 0 || loader->opacity() >= 1)
                return false;
        return true;
    };
    QTRY_VERIFY(bothFading());
    // At its pace the old body goes once faded out.
    body->setProperty("fadeMs", 220);
    // The mode changes while the slow fade is still unfinished, so this also covers a cashier who
    // switches back midway.
    split.setMode("split");
    QTRY_VERIFY(!find("cashConfirm", body));
    QTRY_VERIFY(find("splitRecord", body));
    split.setMode("full");
    QTRY_VERIFY(find("cashConfirm", body));
    QTRY_VERIFY(!find("splitRecord", body));
    // Counts the loaders that still hold a body. Exactly one has to remain, fully opaque; a second
    // would be an old body left behind.
    int held = 0;
    for (QQuickItem *loader : body->childItems())
        if (loader->property("item").value<QQuickItem *>()) {
            ++held;
            QTRY_COMPARE(loader->opacity(), 1.0);
        }
    QCOMPARE(held, 1);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestPaymentSheets::cashSheetClickThrough()
{
    CashRegisterSheetState::Config config = cashConfig(10);
    config.tipSettings.presets = {10};
    CashRegisterSheetState cash(config);
    engine->rootContext()->setContextProperty("cashState", &cash);
    QQuickItem *sheet = load("import \"qrc:/screens/payment\"\nCashRegisterView { state: cashState }", QSize(900, 700));
    QVERIFY(sheet);
    // The signal is declared in QML, so there is no C++ member to point to and the text form of
    // the connection is needed.
    QSignalSpy confirmed(sheet, SIGNAL(confirmed()));
    // Taps go to positions on screen, so the view has to have stopped moving first.
    QVERIFY(atRest());
    tap(find("clearTender"));
    QVERIFY(!cash.canSubmitCash());
    // The button is tapped with the cash field empty, and the view must not report a confirmation.
    tap(find("cashConfirm"));
    QCOMPARE(confirmed.count(), 0);
    // Adds 10 to the cleared field, which covers the bill exactly.
    tap(find("quickAdd_1"));
    QCOMPARE(cash.tenderedText(), QStringLiteral("10.00"));
    // Only one preset is configured, so this chip is the 10 percent one: 10.00 + 1.00 gives 11.00.
    tap(find("tip_1"));
    QCOMPARE(cash.grandTotal(), 11.0);
    // A refused keystroke never shows in the field while the state ignores it.
    QQuickItem *tip = find("customTip");
    QCOMPARE(find("customTipLabel")->property("text").toString(), QStringLiteral("Custom tip"));
    QCOMPARE(tip->property("hint").toString(), QStringLiteral("0.00"));
    tap(tip);
    // The letters are refused, and so is the 9, as it would be a third decimal. "5.50" is left, in
    // the field and in the state alike.
    for (char c : {'5', 'a', '.', '5', '0', '9', 'x'})
        QTest::keyClick(window, c);
    QQuickItem *tipInput = nullptr;
    // The visible text belongs to a Qt Quick class without a public header, so the input is found
    // by its class name. Reading it directly shows what the cashier sees, not just what the state
    // holds.
    for (QQuickItem *child : tip->findChildren<QQuickItem *>())
        if (child->inherits("QQuickTextInput"))
            tipInput = child;
    QVERIFY(tipInput);
    QCOMPARE(tipInput->property("text").toString(), QStringLiteral("5.50"));
    QCOMPARE(cash.customTipText(), QStringLiteral("5.50"));
    // The cash received stops at the ceiling: the twelfth whole digit never shows.
    QQuickItem *received = find("received");
    tap(find("clearTender"));
    tap(received);
    for (char c : QByteArray("123456789012"))
        QTest::keyClick(window, c);
    QQuickItem *receivedInput = nullptr;
    for (QQuickItem *child : received->findChildren<QQuickItem *>())
        if (child->inherits("QQuickTextInput"))
            receivedInput = child;
    QVERIFY(receivedInput);
    QCOMPARE(receivedInput->property("text").toString(), QStringLiteral("12345678901"));
    QCOMPARE(cash.tenderedText(), QStringLiteral("12345678901"));
    QCOMPARE(received->findChild<QQuickItem *>("moneyFieldNote")->property("text").toString(),
             PosMoneyInput::ceilingMessage());
    // A decimal comma stays on screen, is said under the field and never confirms 125.
    tap(find("clearTender"));
    tap(received);
    for (char c : QByteArray("1,25"))
        QTest::keyClick(window, c);
    QCOMPARE(receivedInput->property("text").toString(), QStringLiteral("1,25"));
    QQuickItem *note = received->findChild<QQuickItem *>("moneyFieldNote");
    QVERIFY(note->isVisible());
    QCOMPARE(note->property("text").toString(), PosMoneyInput::unfinishedMessage(QStringLiteral("1,25")));
    // "1,25" gives no amount, so the whole total counts as missing: 10.00 plus the 5.50 custom
    // tip.
    QCOMPARE(find("changeText")->property("text").toString(), QStringLiteral("$15.50"));
    tap(find("cashConfirm"));
    QCOMPARE(confirmed.count(), 0);
    // The unfinished cash text is still in its field, but it only matters for cash, so a card
    // payment goes through.
    tap(find("method_card"));
    tap(find("cashConfirm"));
    QCOMPARE(confirmed.count(), 1);
    QCOMPARE(cash.submit()->method, QStringLiteral("card"));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

namespace {

enum class MoneyField {
    customTip,
    tendered,
    splitAmount,
    splitTendered,
    discount,
    openingFloat,
    counted,
    itemPrice,
    optionPrice
};

// What a field shows, says under itself and gives when its amount is taken.
struct FieldReading
{
    QString shown;
    QString note;
    // Has no value when the screen would not accept the entry, which is different from an accepted
    // amount of 0.
    std::optional<double> taken;
};

// One field of each screen, edited as its screen edits it.
class FieldRig
{
public:
    // The discount has to be a sum and not a percentage, and the option form needs both names.
    // With those in place only the price decides whether a save succeeds.
    explicit FieldRig(MoneyField field) : m_field(field)
    {
        discount.setType(QStringLiteral("amount"));
        optionForm.setName(QStringLiteral("Size"));
        optionForm.setOptionName(0, QStringLiteral("Large"));
    }

    // Passes the whole new text, as a field does after each key or paste; the state then decides
    // whether to keep it or stay as it was.
    void edit(const QString &text)
    {
        switch (m_field) {
        case MoneyField::customTip: cash.setCustomTipText(text); break;
        case MoneyField::tendered: cash.setTenderedText(text); break;
        case MoneyField::splitAmount: split.setAmountText(text); break;
        case MoneyField::splitTendered: split.setTenderedText(text); break;
        case MoneyField::discount: discount.setValueText(text); break;
        case MoneyField::openingFloat: opening.setAmountText(text); break;
        case MoneyField::counted: closing.setCountedText(text); break;
        case MoneyField::itemPrice: itemForm.setPrice(text); break;
        // The typed text is also kept here, so for this field shown() repeats what was entered
        // instead of reading it back from the form.
        case MoneyField::optionPrice: optionForm.setOptionPrice(0, text); optionPrice = text; break;
        }
    }

    QString shown() const
    {
        switch (m_field) {
        case MoneyField::customTip: return cash.customTipText();
        case MoneyField::tendered: return cash.tenderedText();
        case MoneyField::splitAmount: return split.amountText();
        case MoneyField::splitTendered: return split.tenderedText();
        case MoneyField::discount: return discount.valueText();
        case MoneyField::openingFloat: return opening.amountText();
        case MoneyField::counted: return closing.countedText();
        case MoneyField::itemPrice: return itemForm.price();
        case MoneyField::optionPrice: return optionPrice;
        }
        // Reached only for a value outside the enum, since each named field returns above.
        return {};
    }

    // Takes the amount as the screen's confirm would.
    FieldReading take()
    {
        // The shown text is read before anything is confirmed, so a save cannot change what is
        // reported.
        FieldReading out{shown(), {}, {}};
        switch (m_field) {
        case MoneyField::customTip:
            out.note = cash.customTipNote();
            if (cash.canConfirm())
                out.taken = cash.submit()->tip.value_or(0);
            break;
        case MoneyField::tendered:
            out.note = cash.tenderedNote();
            if (cash.canConfirm())
                out.taken = cash.submit()->cashTendered;
            break;
        case MoneyField::splitAmount:
            out.note = split.amountNote();
            // One check covers both split fields, so the field not under test has to hold a
            // readable amount too.
            if (split.fieldsHoldAmounts())
                out.taken = split.charge();
            break;
        case MoneyField::splitTendered:
            out.note = split.tenderedNote();
            if (split.fieldsHoldAmounts())
                out.taken = split.tendered();
            break;
        case MoneyField::discount:
            out.note = discount.valueNote();
            if (discount.canApply())
                out.taken = discount.applyResult()->discount->value;
            break;
        case MoneyField::openingFloat:
            out.note = opening.amountNote();
            if (out.note.isEmpty())
                out.taken = PosMoneyInput::read(opening.amountText());
            break;
        case MoneyField::counted:
            out.note = closing.countedNote();
            if (out.note.isEmpty())
                out.taken = PosMoneyInput::read(closing.countedText());
            break;
        case MoneyField::itemPrice:
            // The save comes before the note is read, so that a refusal made while saving is
            // included.
            if (itemForm.save())
                out.taken = itemForm.itemResult()->price;
            out.note = itemForm.priceNote();
            break;
        case MoneyField::optionPrice:
            if (optionForm.save())
                out.taken = optionForm.result()->options.value(0).priceAdjustment;
            out.note = optionForm.optionList().value(0).toMap().value(QStringLiteral("priceNote")).toString();
            break;
        }
        return out;
    }

private:
    // Static, because it is called while the members are still being initialised and must not
    // touch any of them.
    static AdminMenuItemEditRequest itemRequest()
    {
        AdminMenuItemEditRequest request;
        request.categories = {AdminMenuCategory::fromJson(QJsonObject{
            {"id", 1}, {"name", "Mains"}, {"items", QJsonArray{QJsonObject{{"id", 5}, {"name", "Caesar"}, {"price", 9}}}}})};
        request.item = request.categories[0].items[0];
        return request;
    }

    MoneyField m_field;
    // A tiny bill, so that any amount covers it and is taken.
    CashRegisterSheetState cash{cashConfig(0.01)};
    // The balance equals the highest amount a field accepts. With a smaller one the sheet would
    // refuse large entries for exceeding the balance, and the ceiling itself would not be what is
    // tested.
    SplitBillSheetState split{QJsonObject{{"id", 31}, {"total", 99999999999.99}, {"amount_due", 99999999999.99}}, "USD",
                              {}, nullptr};
    DiscountDialogState discount{QStringLiteral("USD"), std::nullopt, 99999999999.99};
    PosOpenShiftFormState opening;
    PosCloseShiftDialogState closing;
    // Has to be declared before the item form, which is given it on construction; members are
    // initialised in the order they are declared.
    AdminMenuPhotoNeighbours photos;
    AdminMenuEditForm itemForm{nullptr, itemRequest(), photos};
    AdminModifierEditForm optionForm{std::nullopt, [](const QString &) {}};
    QString optionPrice;
};

// Types each text into the field as its screen does and answers what it keeps.
QStringList typeInto(MoneyField field, const QStringList &edits)
{
    FieldRig rig(field);
    QStringList kept;
    for (const QString &text : edits) {
        // Each text replaces the whole content, so a refused one leaves the previous text and that
        // text appears twice in the answer.
        rig.edit(text);
        kept << rig.shown();
    }
    return kept;
}

// Key by key, each key on what the field shows (a refused key leaves it as it was).
FieldReading typeKeys(MoneyField field, const QString &keys)
{
    FieldRig rig(field);
    // Some fields start filled in, such as the cash field with the exact total, so they are
    // emptied before the first key.
    rig.edit(QString());
    for (QChar key : keys)
        rig.edit(rig.shown() + key);
    return rig.take();
}

FieldReading paste(MoneyField field, const QString &text)
{
    FieldRig rig(field);
    // The 7 is a known earlier content: a refused paste has to leave exactly this behind.
    rig.edit(QStringLiteral("7"));
    rig.edit(text);
    return rig.take();
}

} // namespace

// Lets the enum be used as a test data column. The macro specialises a Qt template and has to
// stand at global scope, so it follows the unnamed namespace.
Q_DECLARE_METATYPE(MoneyField)

void TestPaymentSheets::everyMoneyFieldStopsAtTheCeiling_data()
{
    QTest::addColumn<MoneyField>("field");
    QTest::newRow("custom tip") << MoneyField::customTip;
    QTest::newRow("cash tendered") << MoneyField::tendered;
    QTest::newRow("split amount") << MoneyField::splitAmount;
    QTest::newRow("split cash tendered") << MoneyField::splitTendered;
    QTest::newRow("discount amount") << MoneyField::discount;
    QTest::newRow("opening float") << MoneyField::openingFloat;
    QTest::newRow("close-shift count") << MoneyField::counted;
    QTest::newRow("item price") << MoneyField::itemPrice;
}

// Keystroke by keystroke the twelfth whole digit is refused; a pasted 13-digit
// code leaves the field as it was; each refusal says why under the field.
// Amounts a day of cash in dong or rupiah reaches are taken as typed.
void TestPaymentSheets::everyMoneyFieldStopsAtTheCeiling()
{
    QFETCH(MoneyField, field);
    // Eleven whole digits are accepted; the twelfth would pass 99,999,999,999.99, so the field
    // keeps the eleven it had.
    QCOMPARE(typeInto(field, {"12500000", "10000000.50", "99999999999", "999999999999"}),
             (QStringList{"12500000", "10000000.50", "99999999999", "99999999999"}));
    const FieldReading twelve = typeKeys(field, QStringLiteral("999999999999"));
    QCOMPARE(twelve.shown, QStringLiteral("99999999999"));
    QCOMPARE(twelve.note, QStringLiteral("Amounts above 99,999,999,999.99 are not accepted."));
    // The highest amount is itself accepted. The entry of 100,000,000,000 just above it is
    // refused, and the 13-digit code leaves the 12.5 untouched.
    QCOMPARE(typeInto(field, {"12.5", "4006381333949.37", "99999999999.99", "100000000000"}),
             (QStringList{"12.5", "12.5", "99999999999.99", "99999999999.99"}));
    QCOMPARE(paste(field, QStringLiteral("4006381333949")).note, PosMoneyInput::ceilingMessage());
    // An ordinary amount shows that the note stays empty when nothing was refused, and that the
    // value comes through unchanged.
    const FieldReading plain = typeKeys(field, QStringLiteral("250.75"));
    QCOMPARE(plain.note, QString());
    QCOMPARE(plain.taken, std::optional<double>(250.75));
}

void TestPaymentSheets::everyMoneyFieldHoldsWhatWasMeant_data()
{
    // Takes over the rows of the ceiling test, so a field added there is covered here too. The
    // option price is added only here, because its form keeps the text as typed and does not stop
    // keys at the ceiling.
    everyMoneyFieldStopsAtTheCeiling_data();
    QTest::newRow("option price") << MoneyField::optionPrice;
}

// Typed key by key or pasted, a field shows what was typed and takes only the
// amount meant: a decimal comma ("1,25") stays on screen and is taken as no
// amount, never as 125; a sign stays and is refused; every refusal is said
// under the field.
void TestPaymentSheets::everyMoneyFieldHoldsWhatWasMeant()
{
    QFETCH(MoneyField, field);
    const bool backOffice = field == MoneyField::optionPrice;
    // The reason a field gives under itself, if any. It selects which message is expected and
    // which further checks apply.
    enum Said { none, unfinished, negative, unreadable };
    struct Case {
        const char *text;
        const char *shown; // typed key by key
        double taken;      // -1: no amount taken
        Said said;
    };
    // One comma group of one or two final digits is unfinished, as "1,25" could still become
    // "1,250". Groups of three, or of two as in "12,50,000", are complete and read as thousands.
    // In the last rows, keys that do not fit are refused one by one: "1.2.3" loses its second
    // point and shows "1.23".
    const Case cases[] = {
        {"1,25", "1,25", -1, unfinished},       {"3,50", "3,50", -1, unfinished},
        {"12,5", "12,5", -1, unfinished},       {"12,", "12,", -1, unfinished},
        {"1,250", "1,250", 1250, none},         {"1,250.50", "1,250.50", 1250.5, none},
        {"12,500,000", "12,500,000", 12500000, none}, {"12,50,000", "12,50,000", 1250000, none},
        {"1.25", "1.25", 1.25, none},           {" 1,250 ", "1,250", 1250, none},
        {"-5", "-5", -1, negative},             {"1,2345", "1,234", -1, unreadable},
        {"1.2.3", "1.23", -1, unreadable},      {"1250.505", "1250.50", -1, unreadable},
        {"12a", "12", -1, unreadable},          {"$12.50", "12.50", -1, unreadable},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QByteArray where = QByteArray(c.text);
        if (backOffice) {
            // The back office keeps the text as typed and reads it whole at Save.
            const FieldReading saved = paste(field, text);
            QCOMPARE(saved.shown, text);
            // An option may make a dish cheaper, so here alone a minus sign is accepted. The table
            // holds -1 for this case, which is why the -5.0 is written out in the comparison.
            const bool signedOk = field == MoneyField::optionPrice && c.said == negative;
            if (c.taken >= 0 || signedOk) {
                QVERIFY2(saved.note.isEmpty(), where);
                QCOMPARE(saved.taken, std::optional<double>(signedOk ? -5.0 : c.taken));
            } else {
                QVERIFY2(!saved.note.isEmpty(), where);
                QVERIFY2(!saved.taken, where);
            }
            continue;
        }
        const FieldReading typed = typeKeys(field, text);
        // All cases run inside one data row, so the failing text is put in the message to tell
        // them apart.
        QVERIFY2(typed.shown == QString::fromUtf8(c.shown), where + " shows " + typed.shown.toUtf8());
        if (c.taken >= 0)
            QVERIFY2(typed.taken == std::optional<double>(c.taken), where);
        else
            QVERIFY2(!typed.taken || c.said == unreadable, where);
        const FieldReading pasted = paste(field, text);
        const QString trimmed = text.trimmed();
        switch (c.said) {
        case none:
            QCOMPARE(pasted.note, QString());
            QCOMPARE(pasted.shown, trimmed);
            QCOMPARE(pasted.taken, std::optional<double>(c.taken));
            QCOMPARE(typed.note, QString());
            break;
        case unfinished:
            QCOMPARE(pasted.note, PosMoneyInput::unfinishedMessage(trimmed));
            // Typing and pasting have to give the same explanation for the same text.
            QCOMPARE(typed.note, pasted.note);
            QCOMPARE(pasted.shown, trimmed);
            QVERIFY2(!pasted.taken, where);
            break;
        case negative:
            QCOMPARE(pasted.note, PosMoneyInput::negativeMessage(trimmed));
            QCOMPARE(typed.note, pasted.note);
            QVERIFY2(!pasted.taken, where);
            break;
        case unreadable:
            // Pasted, the field keeps what it had and says why.
            QCOMPARE(pasted.note, PosMoneyInput::unreadableMessage(trimmed));
            // This is the content paste() put in first, so the refused text replaced nothing.
            QCOMPARE(pasted.shown, QStringLiteral("7"));
            break;
        }
    }
}

void TestPaymentSheets::quickCashStopsAtTheCeiling()
{
    CashRegisterSheetState cash(cashConfig(25));
    cash.setTenderedText(QStringLiteral("99999999990"));
    // 99,999,999,990 + 50 would pass the ceiling. The button is refused as a whole; the field is
    // not topped up to the highest amount.
    cash.quickAdd(3); // +$50
    QCOMPARE(cash.tenderedText(), QStringLiteral("99999999990"));
    QCOMPARE(cash.tenderedNote(), PosMoneyInput::ceilingMessage());
    SplitBillSheetState split(QJsonObject{{"id", 31}, {"total", 25.0}, {"amount_due", 25.0}}, "USD", {}, nullptr);
    split.selectMethod(QStringLiteral("cash"));
    split.setTenderedText(QStringLiteral("99999999990"));
    // Here the argument is the amount itself and not an index as in the cash register: 20 more
    // would give 100,000,000,010.
    split.quickAdd(20);
    QCOMPARE(split.tenderedText(), QStringLiteral("99999999990"));
    QCOMPARE(split.tenderedNote(), PosMoneyInput::ceilingMessage());
    // What the app or the server filled in reads as written, above the ceiling too.
    QCOMPARE(PosMoneyInput::read(QStringLiteral("123456789012.50")), 123456789012.5);
}

// A bill in dong: a 10,000,000 note tenders a 9,650,000 bill, exact and quick
// cash included, and the change is what is handed back.
void TestPaymentSheets::wholeUnitCurrencyTendersLargeNotes()
{
    CashRegisterSheetState cash(cashConfig(9650000, QStringLiteral("VND")));
    // Eight digits without decimals stay as typed, though the sheet's own fill for this currency
    // writes two decimals.
    cash.setTenderedText(QStringLiteral("10000000"));
    QCOMPARE(cash.tenderedText(), QStringLiteral("10000000"));
    QVERIFY(cash.canSubmitCash());
    // 10,000,000 less 9,650,000 leaves 350,000.
    QCOMPARE(cash.change(), 350000.0);
    const std::optional<PaymentSubmission> submission = cash.submit();
    QVERIFY(submission);
    QCOMPARE(submission->cashTendered.value_or(0), 10000000.0);
    cash.setExact();
    QCOMPARE(cash.tenderedText(), QStringLiteral("9650000.00"));
    SplitBillSheetState split(QJsonObject{{"id", 31}, {"total", 19300000.0}, {"amount_due", 19300000.0}}, "VND", {},
                              nullptr);
    // Half of 19,300,000 is 9,650,000, the same bill as above, so the split view has to reach the
    // same change.
    split.fillHalf();
    split.setTenderedText(QStringLiteral("10000000"));
    QCOMPARE(split.change(), 350000.0);
    QVERIFY(split.canSubmitCash());
}

// Creates the Qt application and runs the class. The generated moc code is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPaymentSheets)
#include "tst_payment_sheets.moc"

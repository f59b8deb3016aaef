// The ticket's dialogs and sheets opened through the window's overlay host and
// clicked through: discount apply, edit and remove from the panel, the clear
// confirmation, the collect-payment sheet and the QR sheet's results.
#include <QtTest>

#include <QQmlContext>

#include "l10n/pos_translation_store.h"
#include "payments/payment_session_manager.h"
#include "providers/pos_controller_fixture.h"
#include "screens/cart/modifier_sheet.h"
#include "screens/cart/pos_cart_panel_state.h"
#include "screens/cart/ticket_qml_types.h"
#include "screens/payment/cash_register_sheet.h"
#include "screens/payment/collect_payment_sheet.h"
#include "screens/payment/pos_payment_qr_sheet.h"
#include "support/qml_screen_harness.h"
#include "widgets/pos_overlay_presenter.h"

using namespace ctl_fixture;

// A fresh rig and a window holding only the overlay host precede each test. A test opens a surface
// through a panel state or a sheet's static call, the shared presenter hands it to the host, and
// the test finds its controls by name, taps them and checks the controller or the callback's
// result. The presenter outlives each test, so an overlay left open would reach into the next one.
class TestTicketOverlays : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
        registerTicketQmlTypes();
    }
    void cleanupTestCase() { stopQml(); }
    void init()
    {
        resetScreens();
        PosTranslationStore::instance().resetForTest();
        // The old rig is destroyed before the new one is built. Assigning the new one directly
        // would have both alive for a moment.
        rig.reset();
        rig = std::make_unique<Rig>();
        // The host must be in the window before a test opens anything, as it is what displays the
        // overlays.
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
    }
    // Some tests end while their surface is still closing. This waits for it to go, and fails the
    // test if one stays open.
    void cleanup()
    {
        QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    }

    void discountFromThePanel();
    void discountNoAmountKeepsTheDialog_data();
    void discountNoAmountKeepsTheDialog();
    void itemBelowZeroIsNotOffered();
    void clearAsksFirst();
    void collectPaymentConfirmsAFullPayment();
    void cashRegisterClosesWithNothingOnCancel();
    void qrSheetHoldsThroughTheHost();

private:
    // Kept as a member so that the controller lives until the next test replaces it, past the
    // closing of the last overlay.
    std::unique_ptr<Rig> rig;
    void waitGone() { QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0); }
    // Lets a surface's entrance (scale and fade) end before it is tapped.
    void settle() { QVERIFY(atRest()); }
};

namespace {

// A price of 20 keeps the sums easy to follow: 15 percent of it is 3.00.
CartLine tea()
{
    CartLine line;
    line.item.id = 1;
    line.item.name = QStringLiteral("Tea");
    line.item.price = 20;
    return line;
}

} // namespace

void TestTicketOverlays::discountFromThePanel()
{
    PosController &c = rig->make();
    c.addToCart(tea());
    PosCartPanelState panel;
    panel.setController(&c);
    panel.openDiscount();
    QTRY_VERIFY(find("discountApply"));
    settle();
    // The keys go to the window without a tap on the field first, so the dialog must open with its
    // value field focused.
    QTest::keyClick(window, Qt::Key_1);
    QTest::keyClick(window, Qt::Key_5);
    // Looks the preview up anew on each try, since it may not exist yet. The typed 15 is taken as
    // a percentage: 20 * 0.15 is 3.00.
    QTRY_VERIFY(find("previewDiscount") && find("previewDiscount")->property("text").toString().contains("3.00"));
    tap(find("discountApply"));
    QTRY_VERIFY(c.discount().has_value());
    // The controller keeps the entered 15 as the value and works out the amount of 3 from it.
    QCOMPARE(c.discount()->value, 15.0);
    QCOMPARE(c.discountAmount(), 3.0);
    waitGone();
    // Edit mode: remove.
    panel.openDiscount();
    // The remove button is the sign of edit mode: the dialog was opened with a discount already on
    // the ticket.
    QTRY_VERIFY(find("discountRemove"));
    settle();
    tap(find("discountRemove"));
    QTRY_VERIFY(!c.discount().has_value());
    waitGone();
    // Cancel changes nothing.
    panel.openDiscount();
    QTRY_VERIFY(find("discountCancel"));
    settle();
    tap(find("discountCancel"));
    waitGone();
    QVERIFY(!c.discount().has_value());
    // Only warnings that name a file from the resources count, so unrelated messages don't fail
    // the test.
    const QStringList qmlWarnings = capturedWarnings.filter(QStringLiteral("qrc:"));
    QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
}

// A text that is no amount: Apply is off, and a tap on it leaves the dialog
// open with its note, nothing applied.
void TestTicketOverlays::discountNoAmountKeepsTheDialog_data()
{
    QTest::addColumn<QString>("typed");
    // Neither text has three digits after the comma, so neither is a grouped number, and a comma
    // isn't taken as a decimal point either.
    QTest::newRow("decimal comma") << QStringLiteral("1,25");
    QTest::newRow("short group") << QStringLiteral("12,5");
}

void TestTicketOverlays::discountNoAmountKeepsTheDialog()
{
    QFETCH(QString, typed);
    PosController &c = rig->make();
    c.addToCart(tea());
    PosCartPanelState panel;
    panel.setController(&c);
    panel.openDiscount();
    QTRY_VERIFY(find("discountApply"));
    settle();
    for (const QChar ch : typed)
        QTest::keyClick(window, ch.toLatin1());
    QQuickItem *note = find("discountValueNote");
    // The note repeats the text as typed, which also proves that every key has arrived before
    // Apply is checked.
    QTRY_VERIFY(note->property("text").toString().contains(typed));
    QQuickItem *apply = find("discountApply");
    QVERIFY(!apply->isEnabled());
    // Both ways of applying are tried, the tap and the Return key, and neither may close the
    // dialog.
    tap(apply);
    QTest::keyClick(window, Qt::Key_Return);
    QVERIFY(atRest()); // a closing sheet would be on its way out
    QCOMPARE(PosOverlayPresenter::instance()->count(), 1);
    QVERIFY(find("discountValueNote")->isVisible());
    QVERIFY(!c.discount().has_value());
    // Closed by hand because the dialog is meant to be still open at this point, and the cleanup
    // would wait for it in vain.
    tap(find("discountCancel"));
    waitGone();
}

// Options that take an item below zero: the sheet says why where the total
// is, its Add is not offered and a tap there keeps the sheet; without them the item adds.
void TestTicketOverlays::itemBelowZeroIsNotOffered()
{
    PosController &c = rig->make();
    MenuItem bread;
    bread.id = 7;
    bread.name = QStringLiteral("Garlic bread");
    bread.price = 3.5;
    // The option lowers the price by 5, more than the 3.50 the item costs, so choosing it gives
    // 3.50 - 5 = -1.50.
    bread.modifiers = {group(510, QStringLiteral("Extras"), false, 0, 1, {option(5101, QStringLiteral("Melted cheese"), -5)})};
    ModifierSheet::show(&c, bread);
    QTRY_VERIFY(find("addToTicket"));
    settle();
    QQuickItem *add = find("addToTicket");
    // With nothing chosen the total is positive, so Add starts out active. The same button is
    // watched through the whole test.
    QVERIFY(add->property("active").toBool());
    QVERIFY(!find("modifierPriceRefusal"));
    tap(find("card_5101"));
    QTRY_COMPARE(find("modifierTotal")->property("text").toString(), QStringLiteral("-$1.50"));
    QQuickItem *refusal = nullptr;
    // The assignment inside the condition is intended: it retries the lookup until the message
    // exists and keeps the item for the next check.
    QTRY_VERIFY((refusal = find("modifierPriceRefusal")));
    QVERIFY(refusal->property("text").toString().startsWith(QStringLiteral("Below zero")));
    QVERIFY(!add->property("active").toBool());
    tap(add);
    QVERIFY(atRest()); // a closing sheet would be on its way out
    QCOMPARE(PosOverlayPresenter::instance()->count(), 1);
    // The open sheet alone isn't proof enough: the ticket must be empty too, as the tap could have
    // added the item without closing.
    QCOMPARE(c.cartLineCount(), 0);
    // A second tap takes the option off again, which brings the total back above zero.
    tap(find("card_5101"));
    QTRY_VERIFY(add->property("active").toBool());
    QVERIFY(!find("modifierPriceRefusal"));
    tap(add);
    QTRY_COMPARE(c.cartLineCount(), 1);
    waitGone();
    const QStringList qmlWarnings = capturedWarnings.filter(QStringLiteral("qrc:"));
    QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
}

// Covers both answers in turn. Cancelling must leave the line on the ticket, because the second
// half needs something to clear.
void TestTicketOverlays::clearAsksFirst()
{
    PosController &c = rig->make();
    c.addToCart(tea());
    PosCartPanelState panel;
    panel.setController(&c);
    panel.clearTicket();
    QTRY_VERIFY(find("footerCancel"));
    settle();
    tap(find("footerCancel"));
    waitGone();
    QCOMPARE(c.cartLineCount(), 1);
    panel.clearTicket();
    QTRY_VERIFY(find("footerConfirm"));
    settle();
    tap(find("footerConfirm"));
    QTRY_COMPARE(c.cartLineCount(), 0);
}

void TestTicketOverlays::collectPaymentConfirmsAFullPayment()
{
    PosController &c = rig->make();
    CollectPaymentCartRequest request;
    request.amountDue = 20;
    request.offline = true;
    // The outer optional tells whether the sheet has answered at all. The answer itself is either
    // a payment or the empty alternative, so closing without paying still counts as an answer.
    std::optional<CollectPaymentResult> result;
    CollectPaymentSheet::openForCart(&c, request, [&result](CollectPaymentResult r) { result = r; });
    QTRY_VERIFY(find("cashConfirm"));
    settle();
    QVERIFY(!find("mode_split")); // offline: no split
    // Card is chosen explicitly and must come back in the result, which shows that the selection
    // reaches the submission.
    tap(find("method_card"));
    tap(find("cashConfirm"));
    QTRY_VERIFY(result.has_value());
    QVERIFY(std::holds_alternative<PaymentSubmission>(*result));
    QCOMPARE(std::get<PaymentSubmission>(*result).method, QStringLiteral("card"));
    waitGone();
    // Closed with its close button: nothing.
    result.reset();
    CollectPaymentSheet::openForCart(&c, request, [&result](CollectPaymentResult r) { result = r; });
    QTRY_VERIFY(find("sheetClose"));
    settle();
    tap(find("sheetClose"));
    QTRY_VERIFY(result.has_value());
    QVERIFY(std::holds_alternative<std::monostate>(*result));
}

void TestTicketOverlays::cashRegisterClosesWithNothingOnCancel()
{
    CashRegisterRequest request;
    request.amountDue = 12;
    request.orderLabel = QStringLiteral("H-3");
    // Cancelling answers with an empty optional, which looks the same as no answer yet. This flag
    // tells the two apart.
    bool answered = false;
    std::optional<PaymentSubmission> result;
    CashRegisterSheet::show(request, [&](std::optional<PaymentSubmission> r) {
        answered = true;
        result = r;
    });
    QTRY_VERIFY(find("cashCancel"));
    settle();
    QCOMPARE(find("sheetSubtitle")->property("text").toString(), QStringLiteral("H-3"));
    tap(find("cashCancel"));
    QTRY_VERIFY(answered);
    QVERIFY(!result);
    waitGone();
    answered = false;
    CashRegisterSheet::show(request, [&](std::optional<PaymentSubmission> r) {
        answered = true;
        result = r;
    });
    QTRY_VERIFY(find("cashConfirm"));
    settle();
    // Confirmed without typing an amount: the sheet then takes the 12 that is due as the cash
    // tendered.
    tap(find("cashConfirm"));
    QTRY_VERIFY(answered);
    QVERIFY(result && result->method == u"cash" && result->cashTendered == 12.0);
}

void TestTicketOverlays::qrSheetHoldsThroughTheHost()
{
    // Every status request for the order answers unpaid, so the sheet can't finish by itself and
    // only the Hold button ends it.
    rig->server.setReply("GET", "/api/v1/pos/orders/31/payment/status",
                         FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"paid", false}}}}));
    PosPaymentQrRequest request;
    request.order.id = 31;
    request.order.orderNumber = QStringLiteral("1042");
    request.order.total = 20;
    PosOrderPaymentInfo info;
    info.gateway = QStringLiteral("phonepe");
    info.amount = 20;
    PaymentQrData qr;
    qr.upiUrl = QStringLiteral("upi://pay?pa=a@upi&am=20.00");
    info.qr = qr;
    // The payment is passed in already prepared, with its QR data, for the same order total of 20.
    request.initialPayment = info;
    request.serverUrl = rig->server.url();
    request.session = rig->session();
    bool answered = false;
    std::optional<PosPaymentQrClose> result;
    PosPaymentQrSheet::show(request, [&](std::optional<PosPaymentQrClose> r) {
        answered = true;
        result = r;
    });
    QTRY_VERIFY(find("qrHold"));
    settle();
    // Escape and taps beside the sheet do not close it.
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(atRest()); // a closing sheet would be on its way out
    QVERIFY2(!answered, "escape");
    // A point close to the window's corner, outside the sheet.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(atRest());
    QVERIFY2(!answered, "tap");
    tap(find("qrHold"));
    QTRY_VERIFY(answered);
    // Holding returns a result marked as held and without an order, unlike a plain close or a
    // completed payment.
    QVERIFY(result && result->held && !result->order);
    // Holding parks the payment display exactly once and cancels none, so the payment stays open
    // for later.
    QCOMPARE(rig->displays.parkCount, 1);
    QVERIFY(rig->displays.cancelled.isEmpty());
}

// The overlays are real QML in a window, so a full GUI application is needed.
QTEST_MAIN(TestTicketOverlays)
#include "tst_ticket_overlays.moc"

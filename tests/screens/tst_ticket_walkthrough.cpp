// The cashier builds and pays tickets against the demo restaurant server
// through the ticket's view states and the real controller: an item with a
// variant and options, a table, a customer found and one created, a discount
// applied and edited, a hold, cash with change, a split bill in two payments
// and a UPI QR that the server reports paid after a few polls.
#include <QtTest>

#include "demo_server/demo_branch.h"
#include "payments/payment_session_manager.h"
#include "providers/pos_controller_fixture.h"
#include "providers/pos_controller_sale_helpers.h"
#include "screens/cart/discount_dialog_state.h"
#include "screens/cart/modifier_sheet_state.h"
#include "screens/cart/pos_cart_panel_state.h"
#include "screens/cart/table_picker_sheet_state.h"
#include "screens/mode_picker_state.h"
#include "screens/payment/cash_register_sheet_state.h"
#include "screens/payment/collect_payment_sheet_state.h"
#include "screens/payment/pos_payment_qr_sheet_state.h"
#include "screens/payment/split_bill_sheet_state.h"

using namespace ctl_fixture;

namespace {

// Walks the loaded menu category by category and returns a copy of the first item with this id. An
// unknown id gives a default item rather than a failure, so a wrong id shows up only in a later
// check.
MenuItem findItem(const PosController &c, qint64 id)
{
    // The bootstrap is dereferenced unchecked, so findItem belongs after the sign-in, once a menu
    // is loaded.
    for (const MenuCategory &category : c.bootstrap()->categories)
        for (const MenuItem &item : category.items)
            if (item.id == id)
                return item;
    return {};
}

// Sends the current cart as an unpaid order and reshapes the result into the JSON that the collect
// sheet's createOrder callback returns. The controller comes in as a pointer, which the
// coroutine's frame copies, so it stays usable after the calling lambda has returned.
QCoro::Task<QJsonObject> placeOpenTab(PosController *c)
{
    PlacedPosOrder placed = co_await c->submitOrder(false, QStringLiteral("pay_later"));
    const double total = placed.total.value_or(0);
    // A reply without an amount due falls back to the total, and one without a total to 0. Nothing
    // is paid yet, so amount_paid starts at 0.
    QJsonObject order{{"id", placed.id}, {"order_number", placed.orderNumber}, {"total", total},
                      {"amount_due", placed.amountDue.value_or(total)}, {"amount_paid", 0}};
    co_return order;
}

} // namespace

class TestTicketWalkthrough : public QObject
{
    Q_OBJECT

private slots:
    void cashierBuildsAndPaysTickets();
};

void TestTicketWalkthrough::cashierBuildsAndPaysTickets()
{
    // Declared before the rig, so the server is destroyed after the controller that talks to it.
    DemoBranch demo;
    QVERIFY(demo.listen(0));
    Rig rig;
    rig.storeServer(demo.url());
    PosController &c = rig.make(sale_fixture::saleTimings());
    posWait(c.initialize());
    posWait(rig.connectivity->checkConnectivity());
    posWait(c.login(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
    // The sign-in can stop at either picker. The phase is read again for the second check, so a
    // mode choice that leads on to the terminal picker is handled too.
    if (c.phase() == PosAppPhase::modePicker) {
        ModePickerState mode;
        mode.start(ModePickerState::forController(&c));
        posWait(mode.select(PosWorkMode::register_));
    }
    if (c.phase() == PosAppPhase::terminalPicker)
        posWait(c.skipTerminalSelection());
    QTRY_COMPARE(c.phase(), PosAppPhase::ready);

    // An item with a variant and a required sauce.
    ModifierSheetState wings(findItem(c, 104), &c);
    wings.selectVariant(1042);
    // Refused while the required sauce is unchosen. The cart size of 1 further down also shows
    // that this attempt left no line behind.
    QVERIFY(!wings.addToCart());
    wings.toggleOption(503, 5032);
    wings.increment();
    QVERIFY(wings.addToCart());
    QCOMPARE(c.cart().size(), 1);
    QCOMPARE(c.cart().first().variant->id, 1042);
    QCOMPARE(c.cart().first().quantity, 2);

    // A table from the branch's floor.
    TablePickerSheetState picker(&c);
    picker.refresh();
    QTRY_VERIFY(!picker.loading());
    // Tables outside an area and those inside the areas are joined into one list, so the test does
    // not depend on how the demo floor is divided.
    QVariantList tables = picker.tablesWithoutAreaList();
    for (const QVariant &area : picker.areas())
        tables << area.toMap().value("tables").toList();
    QVERIFY(!tables.isEmpty());
    picker.pickTable(tables.first().toMap());
    c.setTableId(picker.pick()->id, picker.pick()->name);
    QVERIFY(c.tableId());

    // A customer found, then one created.
    PosCartPanelState panel;
    // Set before any text is typed, so the searches below start without a typing pause.
    panel.setSearchDebounceMs(0);
    panel.setController(&c);
    panel.toggleCustomerSearch();
    panel.setSearchText(QStringLiteral("meera"));
    QTRY_COMPARE(panel.customerResults().size(), 1);
    panel.chooseCustomer(0);
    QCOMPARE(c.customerName(), std::optional<QString>(QStringLiteral("Meera Shah")));
    panel.toggleCustomerSearch();
    panel.setSearchText(QStringLiteral("Zed Walker"));
    // Waited for rather than checked at once, because the create action depends on a search that
    // answers later.
    QTRY_VERIFY(panel.showCreateAction());
    panel.createCustomerFromQuery();
    QTRY_COMPARE(c.customerName(), std::optional<QString>(QStringLiteral("Zed Walker")));
    QVERIFY(c.customerId());

    // A discount applied, then edited.
    DiscountDialogState apply(QStringLiteral("USD"), c.discount(), c.cartSubtotal());
    apply.setValueText(QStringLiteral("10"));
    c.setDiscount(apply.applyResult()->discount);
    // The new dialog reads 10 as a percentage: 3.00 is 10 % of a 30.00 subtotal. Read as an
    // amount, it would have taken off 10.00.
    QCOMPARE(c.discountAmount(), 3.0);
    DiscountDialogState edit(QStringLiteral("USD"), c.discount(), c.cartSubtotal());
    QVERIFY(edit.editMode());
    // The type changes before the value is typed, so 5 is entered as an amount and takes off
    // exactly 5.00.
    edit.setType(QStringLiteral("amount"));
    edit.setValueText(QStringLiteral("5"));
    c.setDiscount(edit.applyResult()->discount);
    QCOMPARE(c.discountAmount(), 5.0);

    // Hold: the ticket waits on the server, the cart is free again.
    posWait(c.parkCurrentTicket());
    // The held ticket counts as an order on the server, so the later counts of 2 and 3 include it.
    QCOMPARE(demo.orderCount(), 1);
    QVERIFY(c.cart().isEmpty());

    // Cash with change.
    CartLine tea;
    tea.item = findItem(c, 101);
    c.addToCart(tea);
    CashRegisterSheetState::Config cashConfig;
    cashConfig.amountDue = c.cartAmountDue();
    // Without tips the change is the tendered cash less the total, which the last check of this
    // payment relies on.
    cashConfig.tipSettings.enabled = false;
    CashRegisterSheetState cash(cashConfig);
    cash.setTenderedText(QStringLiteral("20"));
    QVERIFY(cash.change() > 0);
    // The result is dereferenced unchecked; the check above has already shown that 20 more than
    // covers the amount due.
    const PaymentSubmission paidCash = *cash.submit();
    posWait(c.submitOrder(false, paidCash.method, paidCash.cashTendered, paidCash.tip));
    QCOMPARE(demo.orderCount(), 2);
    QCOMPARE(demo.orders().last().value("payment_status").toString(), QStringLiteral("paid"));
    QCOMPARE(demo.orders().last().value("change_given").toDouble(), 20 - demo.orders().last().value("total").toDouble());

    // A split bill: the open tab is created once and paid in two payments.
    c.addToCart(tea);
    c.addToCart(tea);
    CollectPaymentSheetState::Config split;
    split.amountDue = c.cartAmountDue();
    // The lambda only starts placeOpenTab and returns its task. The sheet decides when to call it,
    // and createOrderCalls() proves at the end that both payments shared one order.
    split.createOrder = [&c] { return placeOpenTab(&c); };
    CollectPaymentSheetState collect(split, &c);
    collect.setMode(QStringLiteral("split"));
    QTRY_VERIFY(collect.splitState());
    SplitBillSheetState *bill = collect.splitState();
    QSignalSpy paid(bill, &SplitBillSheetState::closeWithPaid);
    QTRY_VERIFY(!bill->loading());
    bill->fillHalf();
    bill->selectMethod(QStringLiteral("card"));
    bill->setNoteText(QStringLiteral("Guest 1"));
    bill->recordPayment();
    // Both conditions matter: an idle sheet alone could also mean that the payment failed, while a
    // paid amount above 0 shows that the first half was taken.
    QTRY_VERIFY(!bill->submitting() && bill->amountPaid() > 0);
    bill->fillRemaining();
    bill->selectMethod(QStringLiteral("cash"));
    bill->recordPayment();
    // The paid signal comes once for the whole bill; a signal after the first half as well would
    // make this 2.
    QTRY_COMPARE(paid.count(), 1);
    QCOMPARE(collect.createOrderCalls(), 1);
    QCOMPARE(demo.orderCount(), 3);
    QCOMPARE(demo.orders().last().value("payment_status").toString(), QStringLiteral("paid"));

    // The branch's QR gateway: the order waits for the QR; the server reports it paid after a few polls.
    c.clearCart();
    c.addToCart(tea);
    const QString gateway = c.bootstrap()->paymentGateways.first().slug;
    const PlacedPosOrder placed = posWait(c.submitOrder(false, gateway));
    QVERIFY(placed.payment && placed.payment->qr);
    // Declared before the QR sheet that holds a pointer to it, so it is destroyed after the sheet.
    PaymentSessionManager sessions;
    PosPaymentQrRequest request;
    request.currency = QStringLiteral("USD");
    request.initialPayment = placed.payment;
    request.order = placed;
    request.serverUrl = demo.url();
    request.session = *c.session();
    PosPaymentQrSheetState::Services services;
    services.sessions = &sessions;
    services.displays = &rig.displays;
    // A short interval lets several polls fit well inside the default wait of QTRY_COMPARE.
    services.pollInterval = std::chrono::milliseconds(40);
    PosPaymentQrSheetState qr(request, services);
    QSignalSpy finished(&qr, &PosPaymentQrSheetState::finished);
    qr.start();
    // Checked without waiting: the placed order already carried its QR and was handed over as the
    // initial payment.
    QVERIFY(qr.showingQr());
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(qr.result()->order);
    QCOMPARE(qr.result()->order->id, placed.id);
    // The shared session must agree with the sheet's own result, since both describe the same
    // order.
    QCOMPARE(sessions.sessionForOrder(placed.id)->status, PaymentSessionStatus::paid);
    QCOMPARE(demo.orders().last().value("payment_status").toString(), QStringLiteral("paid"));
}

QTEST_MAIN(TestTicketWalkthrough)
#include "tst_ticket_walkthrough.moc"

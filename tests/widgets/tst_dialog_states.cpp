/*
 * Checks the state objects behind the cancel-order and mark-paid dialogs without showing a dialog:
 * message texts, reason and method selection, note clean-up and the map exchanged with QML. Slots
 * ending in _data supply rows to the slot of the same name; the other slots build a state, drive
 * it through its setters and read back what it would report. The texts come from one shared
 * translation store, so the English expectations hold only while no other catalog is active.
 */
#include <QtTest>

#include "l10n/pos_translation_store.h"
#include "widgets/pos_cancel_order_dialog_state.h"
#include "widgets/pos_mark_paid_dialog_state.h"
#include "utils/order_cancel_reasons.h"

class TestDialogStates : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. The store is a singleton, so
    // a catalog installed by one test would otherwise still be active in the next.
    void init() { PosTranslationStore::instance().resetForTest(); }
    void cancelMessage_data();
    void cancelMessage();
    void reasonChipsSelectAtMostOne();
    void noteIsTrimmedOrNothing();
    void resultCrossesToQmlAndBack();
    void markPaidOffersTheKnownMethods_data();
    void markPaidOffersTheKnownMethods();
    void markPaidSelection();
    void labelsComeFromTheServerCatalog();
};

void TestDialogStates::cancelMessage_data()
{
    QTest::addColumn<bool>("paid");
    // A QVariant rather than a QString, so that a row can tell "no amount" (invalid) from "blank
    // amount"; cancelMessage() turns the invalid one into std::nullopt.
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QString>("message");
    const QString general = QStringLiteral("This removes the order from the kitchen flow. You can\u2019t undo this.");
    // The spaces around the amount must go before it is put into the text: " $12.00 " reads
    // "($12.00)".
    QTest::newRow("paid with amount")
        << true << QVariant(QStringLiteral(" $12.00 "))
        << "This order is marked paid ($12.00). Cancel only keeps the payment on record, or cancel and refund to "
           "mark it refunded (return cash/card manually).";
    QTest::newRow("paid without amount") << true << QVariant() << general;
    // An amount that trims to nothing counts as none, otherwise the message would show empty
    // brackets.
    QTest::newRow("paid with blank amount") << true << QVariant(QStringLiteral("  ")) << general;
    QTest::newRow("unpaid with amount") << false << QVariant(QStringLiteral("$5")) << general;
}

void TestDialogStates::cancelMessage()
{
    QFETCH(bool, paid);
    QFETCH(QVariant, amount);
    QFETCH(QString, message);
    const PosCancelOrderDialogState state(paid, amount.isValid() ? std::optional<QString>(amount.toString())
                                                                 : std::nullopt);
    QCOMPARE(state.message(), message);
    // The refund button follows the paid flag alone.
    QCOMPARE(state.paid(), paid);
    // Where a manager can reopen it (the back office) the message does not say it is final.
    if (!paid) {
        // The last argument marks the order as reopenable, which swaps "You can't undo this" for
        // the back office sentence.
        const PosCancelOrderDialogState reopenable(paid, std::nullopt, nullptr, true);
        QCOMPARE(reopenable.message(), QStringLiteral("This removes the order from the kitchen flow. A manager can "
                                                      "reopen it from the back office."));
    }
}

void TestDialogStates::reasonChipsSelectAtMostOne()
{
    PosCancelOrderDialogState state(false, std::nullopt);
    // The order matters as well as the codes, because labels are matched to codes by index: 3 is
    // wrong_order in both lists.
    QCOMPARE(state.reasonCodes(),
             (QStringList{"customer_request", "duplicate_order", "item_unavailable", "wrong_order", "payment_issue",
                          "kitchen_issue", "test_order", "other"}));
    QCOMPARE(state.reasonLabels().at(3), QStringLiteral("Wrong order / mistake"));
    QVERIFY(state.reason().isEmpty());
    state.toggleReason(QStringLiteral("duplicate_order"));
    // A second reason replaces the first instead of joining it.
    state.toggleReason(QStringLiteral("test_order"));
    QCOMPARE(state.reason(), QStringLiteral("test_order"));
    // Toggling the selected reason again clears it, and the result then carries no code at all
    // rather than an empty string.
    state.toggleReason(QStringLiteral("test_order"));
    QVERIFY(!state.resultFor(PosCancelOrderChoice::cancel).reasonCode.has_value());
    // A code outside reasonCodes() is not taken up as the selection.
    state.toggleReason(QStringLiteral("not_a_reason"));
    QVERIFY(state.reason().isEmpty());
}

void TestDialogStates::noteIsTrimmedOrNothing()
{
    PosCancelOrderDialogState state(true, QStringLiteral("$9"));
    state.setNote(QStringLiteral("   "));
    QVERIFY(!state.resultFor(PosCancelOrderChoice::cancel).note.has_value());
    state.setNote(QStringLiteral("  left early \n"));
    QCOMPARE(state.resultFor(PosCancelOrderChoice::cancel).note, std::optional<QString>(QStringLiteral("left early")));
    // The cut to noteMaxLength happens in the state itself, so note() is already short before any
    // result is built.
    state.setNote(QString(600, QLatin1Char('x')));
    QCOMPARE(state.note().size(), PosCancelOrderDialogState::noteMaxLength);
}

void TestDialogStates::resultCrossesToQmlAndBack()
{
    PosCancelOrderDialogState state(true, std::nullopt);
    state.toggleReason(QStringLiteral("payment_issue"));
    // QML names the choice as a string, where resultFor() takes the enum; the way back through
    // fromVariant() must give the same enum value.
    const QVariantMap map = state.result(QStringLiteral("cancelAndRefund"));
    const auto back = PosCancelOrderResult::fromVariant(map);
    QVERIFY(back.has_value());
    QCOMPARE(back->choice, PosCancelOrderChoice::cancelAndRefund);
    QCOMPARE(back->reasonCode, std::optional<QString>(QStringLiteral("payment_issue")));
    QVERIFY(!back->note.has_value());
    // An unknown choice makes the whole result empty, so a caller cannot mistake it for a
    // cancellation.
    QVERIFY(!PosCancelOrderResult::fromVariant(QVariantMap{{"choice", "keep"}}).has_value());
    QVERIFY(!PosCancelOrderResult::fromVariant(QVariant()).has_value());
}

void TestDialogStates::markPaidOffersTheKnownMethods_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("methods");
    const QStringList base{"cash", "card", "wallet", "other"};
    // The four base methods come first whatever is offered. "upi" adds no entry of its own, so
    // only paytm is appended.
    QTest::newRow("upi and paytm") << QStringList{"upi", "paytm"} << base + QStringList{"paytm"};
    // Offered names are trimmed and lower-cased before matching: " PhonePe " becomes phonepe,
    // while razorpay is not a known method here and drops out.
    QTest::newRow("case and blanks") << QStringList{" PhonePe ", "razorpay", "paytm"}
                                     << base + QStringList{"phonepe", "paytm"};
    // The extra methods keep a fixed order, phonepe before paytm, whatever order they were offered
    // in.
    QTest::newRow("paytm before phonepe") << QStringList{"paytm", "phonepe"} << base + QStringList{"phonepe", "paytm"};
    QTest::newRow("none") << QStringList{} << base;
}

void TestDialogStates::markPaidOffersTheKnownMethods()
{
    QFETCH(QStringList, offered);
    QFETCH(QStringList, methods);
    QCOMPARE(PosMarkPaidDialogState(offered).methods(), methods);
}

void TestDialogStates::markPaidSelection()
{
    PosMarkPaidDialogState state({QStringLiteral("phonepe")});
    QCOMPARE(state.selected(), QStringLiteral("cash"));
    // phonepe is appended after the base methods, so its label is the last one; it is shown under
    // the general UPI name.
    QCOMPARE(state.labels().last(), QStringLiteral("UPI Payment"));
    // Attached after construction, so it counts only the select() calls below: of the three, just
    // the move from cash to phonepe may emit.
    QSignalSpy spy(&state, &PosMarkPaidDialogState::changed);
    state.select(QStringLiteral("cash"));
    QCOMPARE(spy.count(), 0);
    state.select(QStringLiteral("paytm")); // not offered
    QCOMPARE(state.selected(), QStringLiteral("cash"));
    state.select(QStringLiteral("phonepe"));
    QCOMPARE(state.selected(), QStringLiteral("phonepe"));
    QCOMPARE(spy.count(), 1);
}

void TestDialogStates::labelsComeFromTheServerCatalog()
{
    PosTranslationStore &store = PosTranslationStore::instance();
    // Catalogs are keyed by locale, then by text key. Replacing them is not enough: the locale
    // must also be made active before a label is read.
    store.replaceCatalogs({{QStringLiteral("hi"),
                            {{QStringLiteral("cancelReasonOther"), QStringLiteral("अन्य")},
                             {QStringLiteral("methodCash"), QStringLiteral("   ")},
                             {QStringLiteral("ordersCancelPaidMessage"), QStringLiteral("भुगतान ({amount})")}}}});
    store.setActiveLocale(QStringLiteral("hi"));
    QCOMPARE(PosCancelOrderDialogState(false, std::nullopt).reasonLabels().last(), QStringLiteral("अन्य"));
    // A blank translation falls back to English.
    QCOMPARE(manualPaymentMethodLabel(QStringLiteral("cash")), QStringLiteral("Cash"));
    // A capitalised method code gives the same label as the lower-case one.
    QCOMPARE(manualPaymentMethodLabel(QStringLiteral("Cash")), QStringLiteral("Cash"));
    // The {amount} placeholder is filled in the translated text too, so a translation can put the
    // amount where its grammar needs it.
    QCOMPARE(PosCancelOrderDialogState(true, QStringLiteral("₹90")).message(), QStringLiteral("भुगतान (₹90)"));
}

QTEST_GUILESS_MAIN(TestDialogStates)
#include "tst_dialog_states.moc"

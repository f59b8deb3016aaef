// The shift forms' state: entry rules, the opening form in both surfaces and
// the closing dialog, against the register controller over a loopback server.
#include <QtTest>

#include <QSignalSpy>

#include "providers/pos_controller_fixture.h"
#include "providers/pos_controller_sale_helpers.h"
#include "screens/register/pos_shell_fixture.h"
#include "screens/payment/money_input.h"
#include "screens/shift/pos_shift_forms.h"
#include "services/offline/offline_order_payload.h"
#include "services/printing/offline_print_adapter.h"
#include "utils/totals.h"
#include "utils/formatting.h"
#include "support/toast_recorder.h"

using namespace ctl_fixture;

namespace {
// The same constants serve for setting replies and for looking up requests, so a test cannot
// answer one path and count another.
const QByteArray openPath = "/api/v1/pos/shift/open";
const QByteArray closePath = "/api/v1/pos/shift/close";
const QByteArray summaryPath = "/api/v1/pos/shift/summary";

QJsonObject summaryJson(double expected = 125.5)
{
    return QJsonObject{{"summary",
                        QJsonObject{{"opening_float", 50},
                                    {"orders_count", 1},
                                    {"orders_total", 80},
                                    {"unpaid_orders_count", 0},
                                    {"tips_total", 0},
                                    {"cash_from_sales", 75.5},
                                    {"change_given_total", 0},
                                    {"expected_cash", expected},
                                    {"payment_methods", QJsonObject{{"cash", QJsonObject{{"count", 1}, {"total", 80}}}}}}}};
}

// A register whose branch has no open shift yet: its card shows.
PosController &startBlocked(Rig &rig)
{
    // The blocked bootstrap, the stored session and the profile must all be in place before
    // initialize(), which reads them. The returned controller belongs to the rig and must not be
    // used after it.
    QJsonObject blocked = bootstrapJson({"access_pos"});
    blocked["pos_blocked"] = true;
    rig.storeServer(rig.server.url());
    rig.storeSession(rig.session(42, true));
    rig.answerMe(profileJson({"access_pos"}, true));
    rig.answerBootstrap(blocked);
    PosController &controller = rig.make();
    posWait(controller.initialize());
    return controller;
}

// The card leaves as soon as the register is no longer blocked, as the shell's loader does.
void leavesWhenUnblocked(PosController &controller, PosOpenShiftFormState &form)
{
    // The form is the connection's context object, so the connection ends with the form and the
    // captured reference is not used after that. The bootstrap is tested first because it may be
    // absent.
    QObject::connect(&controller, &PosController::changed, &form, [&controller, &form] {
        if (controller.bootstrap() && !controller.bootstrap()->posBlocked)
            form.dispose();
    });
}

// Toasts clear themselves; a loaded machine may pass their time before a look.
ToastRecorder *shownToasts = nullptr;

// Gives an empty string until initTestCase has set the pointer, so a helper outside the class can
// ask without a check of its own.
QString lastToast()
{
    return shownToasts ? shownToasts->last() : QString();
}

// A signed-in register whose close card shows the summary; Close is answered.
void openCloseCard(Rig &rig, PosCloseShiftDialogState &dialog)
{
    // Returns with the figures loaded. A test that then replaces the summary reply changes only
    // what the next read finds, which is how the tests below make figures move or fail at Close.
    rig.startSignedIn();
    rig.server.setReply("GET", summaryPath, FakeReply::json(200, wrapped(summaryJson())));
    rig.server.setReply("POST", closePath, FakeReply::json(200, QJsonObject{}));
    dialog.setController(rig.controller.get());
    posWait(dialog.loadAsync());
}
} // namespace

// The member recorder is reached from free functions through shownToasts. Several tests declare a
// local recorder of the same name, which hides the member, so that they see only the toasts raised
// from that point on.
class TestShiftForms : public QObject
{
    Q_OBJECT
    ToastRecorder toasts;

private slots:
    void initTestCase() { shownToasts = &toasts; }
    // Qt Test calls the slot ending in _data first to fill a table, then runs the slot of the same
    // name once for each row.
    void amountFilter_data();
    void amountFilter();
    void amountReading_data();
    void amountReading();
    void variance_data();
    void variance();
    void surfacesDiffer();
    void openFromTheDialogUnblocksTheRegister();
    void theBlockingCardSaysTheShiftOpened();
    void aFloatForAShiftOpenElsewhereIsRefusedAloud();
    void aFloatTypedOnTheCardIsNeverDroppedInSilence();
    void aRefusalForAClosedShiftBringsTheOpenShiftCard_data();
    void aRefusalForAClosedShiftBringsTheOpenShiftCard();
    void refusalKeepsTheEntries();
    void theDialogGivesWayToAShiftOpenElsewhere_data();
    void theDialogGivesWayToAShiftOpenElsewhere();
    void secondSubmitWhileBusyDoesNothing();
    void closeDialogPrefillsAndShowsVariance_data();
    void closeDialogPrefillsAndShowsVariance();
    void closeDialogLoadFailureAndRetry();
    void closeWithTheCountedCash();
    void closeReadsTheFiguresAgainAndAsksWhenTheyMoved_data();
    void closeReadsTheFiguresAgainAndAsksWhenTheyMoved();
    void closeRefusesWhenTheFiguresCannotBeReadAgain();
    void offlineCashSalesAreInTheDrawer();
    void aWaitingSaleIsCountedOnceInTheDrawerThatHoldsIt();
    void aSaleBookedAtAnotherTotalKeepsWhatWasTaken_data();
    void aSaleBookedAtAnotherTotalKeepsWhatWasTaken();
    void aDiscountedSaleCountsWhatWasTaken_data();
    void aDiscountedSaleCountsWhatWasTaken();
    void filledInCountIsNeverCut_data();
    void filledInCountIsNeverCut();
    void methodRowsKeepTheServerOrder();
    void eachServerMethodIsItsOwnRow();
};

// The second column is the field's text after the edit. The marker <refused> stands for an edit
// that is dropped, with the field keeping its earlier text.
void TestShiftForms::amountFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Two decimals are the limit, and the edit is refused as a whole: it is not shortened to
    // 12.34.
    QTest::newRow("three decimals") << "12.345" << "<refused>";
    QTest::newRow("starts with letters") << "abc12" << "<refused>";
    QTest::newRow("leading point") << ".5" << ".5";
    QTest::newRow("second point") << "1.2.3" << "<refused>";
    QTest::newRow("sign") << "-5" << "-5"; // kept on screen, said and never taken
    QTest::newRow("a drawer in dong") << "12500000" << "12500000";
    // The ceiling itself is still allowed. The next row is exactly one cent more and is refused,
    // so the two rows pin the limit from both sides.
    QTest::newRow("at the ceiling") << "99999999999.99" << "99999999999.99";
    // Above the ceiling the edit is refused whole: the field keeps what it held
    // (nothing here, the form's untouched "0" below).
    QTest::newRow("a cent above the ceiling") << "100000000000.00" << "<refused>";
    QTest::newRow("thirteen digits") << "1234567890123" << "<refused>";
    // Four hundred nines lie beyond the largest double, roughly 1.8e308, so this text has no
    // finite value to compare with the ceiling.
    QTest::newRow("too long to read") << QString(400, u'9') << "<refused>";
    QTest::newRow("letters after digits") << "12a.5" << "<refused>";
}

void TestShiftForms::amountFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    const bool refused = kept == u"<refused>";
    // refusal() returns the reason, and an empty text means the edit may stand.
    QCOMPARE(PosMoneyInput::refusal(typed).isEmpty(), !refused);
    PosOpenShiftFormState form;
    // Read before the edit, since this is the text a refused edit must leave behind.
    const QString untouched = form.amountText();
    form.setAmountText(typed);
    QCOMPARE(form.amountText(), refused ? untouched : kept);
    // A note appears in two cases: the edit was refused, or it was kept but starts with a minus.
    // So "-5" stays in the field with a note, while ".5" stays without one.
    QCOMPARE(form.amountNote().isEmpty(), !refused && !typed.startsWith(u'-'));
}

// Reading is more lenient than typing: text that holds no amount gives 0 and raises no error, so a
// caller that must tell a blank from a zero has to look at the text itself.
void TestShiftForms::amountReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("blank") << "" << 0.0;
    QTest::newRow("lone point") << "." << 0.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("blanks around") << " 12.30 " << 12.3;
    // Commas that group thousands are passed over, so an amount pasted in its displayed form keeps
    // its value.
    QTest::newRow("grouped") << "12,500,011.55" << 12500011.55;
    // The readable beginning is not used: the result is 0 and not 1.2.
    QTest::newRow("not an amount") << "1.2.3" << 0.0;
}

void TestShiftForms::amountReading()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(PosMoneyInput::read(text), value);
}

void TestShiftForms::variance_data()
{
    QTest::addColumn<double>("counted");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("variance");
    QTest::newRow("balanced") << 125.5 << 125.5 << 0.0;
    // The difference of 0.004 rounds to nothing, so a remainder below half a cent does not show up
    // as a surplus.
    QTest::newRow("under half a cent") << 125.504 << 125.5 << 0.0;
    QTest::newRow("over by 0.50") << 126.0 << 125.5 << 0.5;
    QTest::newRow("short by 1") << 124.5 << 125.5 << -1.0;
    // 10.00 against 9.996 leaves 0.004, which also rounds to zero: a server figure with extra
    // decimals must not make a matching drawer look over.
    QTest::newRow("expected with more decimals") << 10.0 << 9.996 << 0.0;
    // 0 less 0.005 is -0.005, and the half cent goes to -0.01 instead of up to zero.
    QTest::newRow("half a cent rounds away from zero") << 0.0 << 0.005 << -0.01;
}

void TestShiftForms::variance()
{
    QFETCH(double, counted);
    QFETCH(double, expected);
    QFETCH(double, variance);
    // QCOMPARE allows doubles a tiny relative difference, but none against zero, so the balanced
    // rows need a result of exactly 0 and a leftover of 0.004 would fail.
    QCOMPARE(shiftVariance(counted, expected), variance);
}

// One state class serves both the card that blocks the register and the dialog opened on demand.
// setDialog switches the title, the subtitle and whether Enter in the notes submits.
void TestShiftForms::surfacesDiffer()
{
    PosOpenShiftFormState form;
    QCOMPARE(form.amountText(), QStringLiteral("0"));
    // Without a bootstrap: the fallbacks.
    QCOMPARE(form.floatForText(), QStringLiteral("Opening float for this branch"));
    QCOMPARE(form.currency(), QStringLiteral("USD"));
    QCOMPARE(form.title(), QStringLiteral("Open shift to continue"));
    QVERIFY(!form.property("notesEnterSubmits").toBool());
    form.setDialog(true);
    QCOMPARE(form.title(), QStringLiteral("Open shift"));
    QCOMPARE(form.subtitle(), QStringLiteral("Count the drawer, then start selling"));
    QVERIFY(form.property("notesEnterSubmits").toBool());
}

void TestShiftForms::openFromTheDialogUnblocksTheRegister()
{
    Rig rig;
    PosController &controller = startBlocked(rig);
    QVERIFY(controller.bootstrap()->posBlocked);

    PosOpenShiftFormState form;
    form.setDialog(true);
    form.setController(&controller);
    QCOMPARE(form.floatForText(), QStringLiteral("Opening float for Branch 9"));
    form.setAmountText(QStringLiteral(" 12.5"));
    // Replaces the edit before it, so the request has to carry 0.5 and not 12.5. The leading point
    // must also survive the trip from field to number.
    form.setAmountText(QStringLiteral(".5"));
    form.setNotesText(QStringLiteral("   "));
    QJsonObject open = bootstrapJson({"access_pos"});
    open["pos_blocked"] = false;
    rig.server.setReply("POST", openPath, FakeReply::json(200, QJsonObject{{"shift", QJsonObject{{"id", 5}}}}));
    // Set before the submit, because opening the shift also reloads the bootstrap: the check for
    // an unblocked register follows with no refresh of its own.
    rig.answerBootstrap(open);
    QSignalSpy opened(&form, &PosOpenShiftFormState::opened);
    QVERIFY(posWait(form.submitAsync()));
    QCOMPARE(opened.count(), 1);
    const QJsonObject body = rig.server.requestsTo("POST", openPath).first().jsonBody();
    QCOMPARE(body.value("opening_float").toDouble(), 0.5);
    // Blank notes are sent as nothing.
    QVERIFY(!body.contains("notes_opening"));
    QVERIFY(!controller.bootstrap()->posBlocked);
    QCOMPARE(lastToast(), QStringLiteral("Shift opened"));
}

void TestShiftForms::theBlockingCardSaysTheShiftOpened()
{
    Rig rig;
    PosController &controller = startBlocked(rig);

    PosOpenShiftFormState form;
    form.setController(&controller);
    // From here on the form is disposed as soon as a reload unblocks the register, which can
    // happen while its own submit is still running. The success toast has to come through all the
    // same.
    leavesWhenUnblocked(controller, form);
    QJsonObject open = bootstrapJson({"access_pos"});
    open["pos_blocked"] = false;
    rig.server.setReply("POST", openPath, FakeReply::json(200, QJsonObject{{"shift", QJsonObject{{"id", 5}}}}));
    rig.answerBootstrap(open);
    // Puts a different toast last, so that a "Shift opened" left by an earlier test cannot satisfy
    // the check at the end.
    PosToastHost::instance()->show(QStringLiteral("earlier"));
    QVERIFY(posWait(form.submitAsync()));
    QCOMPARE(lastToast(), QStringLiteral("Shift opened"));
}

// A second register types its float after the first opened the branch's
// shift: the server refuses it, the register takes the open shift in at once
// (the card goes), and the toast says the float was not recorded.
void TestShiftForms::aFloatForAShiftOpenElsewhereIsRefusedAloud()
{
    Rig rig;
    PosController &controller = startBlocked(rig);

    PosOpenShiftFormState form;
    form.setController(&controller);
    leavesWhenUnblocked(controller, form);
    // This bootstrap is not blocked and carries shift 5, so the register can learn of the other
    // shift only by reading again after the refusal.
    QJsonObject openElsewhere = bootstrapJson({"access_pos"});
    openElsewhere["current_shift"] = QJsonObject{{"id", 5}, {"opening_float", 200}};
    rig.answerBootstrap(openElsewhere);
    rig.server.setReply("POST", openPath,
                        FakeReply::json(422, QJsonObject{{"message", "A shift is already open at this branch."}}));
    form.setAmountText(QStringLiteral("100"));
    // The submit reports failure although the register ends up unblocked: a shift is open, but not
    // the one this form asked for.
    QVERIFY(!posWait(form.submitAsync()));
    QVERIFY(!controller.bootstrap()->posBlocked);
    QCOMPARE(controller.bootstrap()->currentShift->id, qint64(5));
    // Beginning and end are compared separately, which leaves open how the currency is written in
    // front of 100.00.
    QVERIFY2(lastToast().startsWith("A shift is already open at this branch; the float of ")
                 && lastToast().endsWith("100.00 was not recorded."),
             qPrintable(lastToast()));
    QVERIFY(toasts.lastIsError());
    QCOMPARE(toasts.toasts.last().duration, PosToastHost::readingDurationMs);
}

// The card goes at the poll that finds a shift opened at another register:
// a float typed on it and never sent is said to be lost; an untouched card
// goes without a word.
void TestShiftForms::aFloatTypedOnTheCardIsNeverDroppedInSilence()
{
    // Each pass builds its own rig. "0" is the text of an untouched form, so setting it counts as
    // nothing typed, while "100" is an entry that would be lost.
    for (const QString &typed : {QStringLiteral("100"), QStringLiteral("0")}) {
        Rig rig;
        PosController &controller = startBlocked(rig);
        PosOpenShiftFormState form;
        form.setController(&controller);
        leavesWhenUnblocked(controller, form);
        form.setAmountText(typed);
        QJsonObject openElsewhere = bootstrapJson({"access_pos"});
        openElsewhere["current_shift"] = QJsonObject{{"id", 5}, {"opening_float", 200}};
        rig.answerBootstrap(openElsewhere);
        // Hides the member recorder, so the errors listed below come from this pass alone.
        ToastRecorder toasts;
        posWait(controller.refreshBootstrap());
        QVERIFY(!controller.bootstrap()->posBlocked);
        const QStringList expected{QStringLiteral("A shift is already open at this branch; the float of ")
                                   + formatMoney(form.currency(), 100) + QStringLiteral(" was not recorded.")};
        QCOMPARE(toasts.errors(), typed == u"100" ? expected : QStringList());
        if (typed == u"100")
            QCOMPARE(toasts.toasts.last().duration, PosToastHost::readingDurationMs);
        // No float was ever posted: the loss is noticed from the reloaded bootstrap and not from a
        // refusal by the server.
        QCOMPARE(rig.requestsTo("POST", openPath), 0);
    }
}

// The same news arrives by three routes: sending a sale, loading the close card's figures, or
// pressing Close once the figures have loaded.
void TestShiftForms::aRefusalForAClosedShiftBringsTheOpenShiftCard_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("message");
    QTest::newRow("a sale") << "sale" << "Open a shift before taking orders.";
    QTest::newRow("the close card's figures") << "summary" << "There is no open shift at this branch.";
    QTest::newRow("the close") << "close" << "There is no open shift at this branch.";
}

// Another register closed the branch's shift and this one still shows it
// open: the first refusal that says so reloads the shift state, the open-shift
// card shows at once, and the close card gives way to it with the server's word.
void TestShiftForms::aRefusalForAClosedShiftBringsTheOpenShiftCard()
{
    QFETCH(QString, refused);
    QFETCH(QString, message);
    Rig rig;
    sale_fixture::signInWithMenu(rig);
    PosController &c = *rig.controller;
    // The server's revisions move with its shift.
    const auto serverAt = [&rig](QJsonObject bootstrap, const char *revision) {
        // The same revisions go into the bootstrap and into the sync reply, so the register finds
        // them in agreement until the test moves the server on to "b2".
        const QJsonObject sync{{"menu_revision", "m1"}, {"bootstrap_revision", revision}};
        bootstrap["sync"] = sync;
        rig.answerBootstrap(bootstrap);
        rig.server.setReply("GET", syncPath, FakeReply::json(200, wrapped(QJsonObject{{"sync", sync}})));
    };
    QJsonObject open = sale_fixture::menuBootstrap();
    open["require_shift_for_pos"] = true;
    open["current_shift"] = QJsonObject{{"id", 5}, {"opening_float", 100}};
    serverAt(open, "b1");
    posWait(c.refreshBootstrap());
    QVERIFY(!c.bootstrap()->posBlocked);
    const FakeReply refusal = FakeReply::json(422, QJsonObject{{"message", message}});

    // A refusal while nothing moved on the server reads the bootstrap no more.
    if (refused == u"sale") {
        // The server still stands at "b1" with its shift open, so this refusal must not unblock or
        // block anything by itself.
        rig.server.setReply("POST", sale_fixture::ordersPath, refusal);
        c.addToCart(sale_fixture::menuLine(c, 13));
        // Marks where the requests of this sale begin, so that the traffic of the sign-in is left
        // out of the list below.
        const qsizetype before = rig.server.requests().size();
        QCOMPARE(posWait(errorOf(c.submitOrder(true, "cash", 5.0))), message);
        // The refusal asks whether anything moved and, told nothing did, stops
        // there (the sign-in's own late reads may still come before it).
        QStringList after;
        const QList<RecordedRequest> all = rig.server.requests();
        for (qsizetype i = before; i < all.size(); ++i)
            after << QString::fromLatin1(all[i].method + ' ' + all[i].path);
        // The order matters more than the number: a sync check must come after the sale, and no
        // bootstrap read may follow the last check. Comparing whole lists would fail on a late
        // read from the sign-in.
        const qsizetype sale = after.indexOf(QStringLiteral("POST ") + QString::fromLatin1(sale_fixture::ordersPath));
        const qsizetype check = after.lastIndexOf(QStringLiteral("GET ") + QString::fromLatin1(syncPath));
        QVERIFY2(sale >= 0 && check > sale, qPrintable(after.join(" | ")));
        QVERIFY2(!after.mid(check).contains(QStringLiteral("GET ") + QString::fromLatin1(bootstrapPath)),
                 qPrintable(after.join(" | ")));
        QVERIFY(!c.bootstrap()->posBlocked);
        // The refused sale left its line in the cart. Without this, the second attempt would start
        // from a cart that is not empty.
        c.clearCart();
    }

    // Now the server has moved: the shift is gone, the register is to be blocked, and the new
    // revision lets the check after a refusal see that something changed.
    QJsonObject closedElsewhere = open;
    closedElsewhere.remove("current_shift");
    closedElsewhere["pos_blocked"] = true;
    serverAt(closedElsewhere, "b2");
    ToastRecorder toasts;
    if (refused == u"sale") {
        rig.server.setReply("POST", sale_fixture::ordersPath, refusal);
        c.addToCart(sale_fixture::menuLine(c, 13));
        QCOMPARE(posWait(errorOf(c.submitOrder(true, "cash", 5.0))), message);
        // A refused sale is kept in the cart, so the cashier can send it once a shift is open.
        QCOMPARE(c.cart().size(), 1);
    } else {
        // In the "close" row the summary still loads, so the first refusal is the one that answers
        // the close request.
        rig.server.setReply("GET", summaryPath,
                            refused == u"summary" ? refusal : FakeReply::json(200, wrapped(summaryJson())));
        rig.server.setReply("POST", closePath, refusal);
        PosCloseShiftDialogState dialog;
        dialog.setController(&c);
        QSignalSpy closed(&dialog, &PosCloseShiftDialogState::closed);
        posWait(dialog.loadAsync());
        // Loading the figures has not yet told the register about the closed shift. In the
        // "summary" row this block is skipped, because the load was already refused and the card
        // has closed by itself.
        if (refused == u"close") {
            QVERIFY(!c.bootstrap()->posBlocked);
            QVERIFY(!posWait(dialog.submitAsync()));
        }
        // The card closes exactly once on either route, and the server's message is the only error
        // shown.
        QCOMPARE(closed.count(), 1);
        QCOMPARE(toasts.errors(), QStringList{message});
    }
    QVERIFY(c.bootstrap()->posBlocked);
}

void TestShiftForms::refusalKeepsTheEntries()
{
    Rig rig;
    rig.startSignedIn();
    // Both surfaces share one rig, so the second pass also shows that the first refusal left
    // nothing behind in the controller.
    for (const bool dialog : {false, true}) {
        PosOpenShiftFormState form;
        form.setDialog(dialog);
        form.setController(rig.controller.get());
        form.setAmountText(QStringLiteral("40"));
        form.setNotesText(QStringLiteral(" counted twice "));
        // The bootstrap reply is left alone, so the register finds no shift open elsewhere and the
        // toast repeats the server's words, unlike the tests where a lost float is announced.
        rig.server.setReply("POST", openPath,
                            FakeReply::json(422, QJsonObject{{"message", "A shift is already open."}}));
        QSignalSpy opened(&form, &PosOpenShiftFormState::opened);
        QVERIFY(!posWait(form.submitAsync()));
        QCOMPARE(opened.count(), 0);
        QVERIFY(!form.busy());
        QCOMPARE(form.amountText(), QStringLiteral("40"));
        QCOMPARE(form.notesText(), QStringLiteral(" counted twice "));
        QCOMPARE(lastToast(), QStringLiteral("A shift is already open."));
        // Takes the last request, since each pass posts one. The notes are trimmed on their way
        // out, while the field keeps its blanks as typed.
        QCOMPARE(rig.server.requestsTo("POST", openPath).last().jsonBody().value("notes_opening").toString(),
                 QStringLiteral("counted twice"));
    }
}

// The columns say how the other shift comes to light, what the amount field holds, and whether the
// cashier must be told of a lost float. "0" is the untouched text, so there is nothing to announce
// for it.
void TestShiftForms::theDialogGivesWayToAShiftOpenElsewhere_data()
{
    QTest::addColumn<bool>("submitted");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("told");
    QTest::newRow("its float refused") << true << "50" << true;
    QTest::newRow("found by a reload, a float typed") << false << "50" << true;
    QTest::newRow("found by a reload, nothing typed") << false << "0" << false;
}

// The on-demand dialog over a register that learns the branch's shift is
// open elsewhere (its own float refused, or a reload) goes, as the blocking
// card does: it has nothing left to offer. The float is said to be lost once.
void TestShiftForms::theDialogGivesWayToAShiftOpenElsewhere()
{
    QFETCH(bool, submitted);
    QFETCH(QString, typed);
    QFETCH(bool, told);
    Rig rig;
    rig.startSignedIn();
    PosController &controller = *rig.controller;
    // The register has to start without a shift, otherwise the one found later would not be news
    // and the dialog would have no reason to leave.
    QVERIFY(!controller.bootstrap()->currentShift);
    PosOpenShiftFormState form;
    form.setDialog(true);
    form.setController(&controller);
    // Two ways for the dialog to end: shiftOpenElsewhere when another register was faster, opened
    // when its own float was accepted. Exactly one of them may fire here.
    QSignalSpy left(&form, &PosOpenShiftFormState::shiftOpenElsewhere);
    QSignalSpy opened(&form, &PosOpenShiftFormState::opened);
    form.setAmountText(typed);
    QJsonObject openElsewhere = bootstrapJson({"access_pos"});
    openElsewhere["current_shift"] = QJsonObject{{"id", 5}, {"opening_float", 200}};
    rig.answerBootstrap(openElsewhere);
    ToastRecorder toasts;
    if (submitted) {
        rig.server.setReply("POST", openPath,
                            FakeReply::json(422, QJsonObject{{"message", "A shift is already open at this branch."}}));
        QVERIFY(!posWait(form.submitAsync()));
    } else {
        posWait(controller.refreshBootstrap());
    }
    QCOMPARE(controller.bootstrap()->currentShift->id, qint64(5));
    QCOMPARE(left.count(), 1);
    QCOMPARE(opened.count(), 0);
    const QString notRecorded = QStringLiteral("A shift is already open at this branch; the float of ")
                                + formatMoney(form.currency(), 50) + QStringLiteral(" was not recorded.");
    // The whole list is compared, so a refused float must give this one message, without the
    // server's own text next to it.
    QCOMPARE(toasts.errors(), told ? QStringList{notRecorded} : QStringList());
    // Later changes of the register leave it be.
    posWait(controller.refreshBootstrap());
    QCOMPARE(left.count(), 1);
}

void TestShiftForms::secondSubmitWhileBusyDoesNothing()
{
    Rig rig;
    rig.startSignedIn();
    PosOpenShiftFormState form;
    form.setDialog(true);
    form.setController(rig.controller.get());
    // The delay keeps the first request unanswered while the second submit is tried.
    rig.server.setReply("POST", openPath, FakeReply::json(200, QJsonObject{{"shift", QJsonObject{{"id", 5}}}}).delayed(200));
    // The task is kept and not waited for. It has already run up to its first suspension, which is
    // why busy() is true on the next line.
    auto first = form.submitAsync();
    QVERIFY(form.busy());
    // Returns false straight away; the second call is neither queued nor joined to the first.
    QVERIFY(!posWait(form.submitAsync()));
    QVERIFY(posWait(std::move(first)));
    QCOMPARE(rig.server.requestsTo("POST", openPath).size(), 1);
}

// An empty state with a dash means there is no count to compare, which is different from a count
// of zero.
void TestShiftForms::closeDialogPrefillsAndShowsVariance_data()
{
    QTest::addColumn<QString>("counted");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("countedRow");
    // While the count is no amount, its row and the banner stay with a dash.
    const QString dash = QString(QChar(0x2014));
    QTest::newRow("pre-filled") << "125.50" << "balanced" << "$0.00 · Balanced" << "$125.50";
    QTest::newRow("blank") << "" << "" << dash << dash;
    // Read neither as 1.25 nor as 125, since a guess either way would record a wrong drawer.
    QTest::newRow("decimal comma") << "1,25" << "" << dash << dash;
    // Unlike a blank field this counts as zero: 0 less 125.50 gives -125.50.
    QTest::newRow("lone point") << "." << "short" << "-$125.50 · Short" << "$0.00";
    QTest::newRow("over") << "126" << "over" << "+$0.50 · Over" << "$126.00";
    QTest::newRow("short by 1") << "124.50" << "short" << "-$1.00 · Short" << "$124.50";
}

void TestShiftForms::closeDialogPrefillsAndShowsVariance()
{
    QFETCH(QString, counted);
    QFETCH(QString, state);
    QFETCH(QString, text);
    QFETCH(QString, countedRow);
    Rig rig;
    rig.startSignedIn();
    rig.server.setReply("GET", summaryPath, FakeReply::json(200, wrapped(summaryJson())));
    PosCloseShiftDialogState dialog;
    dialog.setController(rig.controller.get());
    // Closing is not offered until figures have been loaded, as there is nothing yet to hold the
    // count against.
    QVERIFY(!dialog.canClose());
    posWait(dialog.loadAsync());
    QVERIFY(dialog.canClose());
    // The expected cash of 125.5 is filled in with two decimals, so a drawer that matches needs no
    // typing.
    QCOMPARE(dialog.countedText(), QStringLiteral("125.50"));
    QCOMPARE(dialog.paidOrdersLine(), QStringLiteral("1 paid order"));
    QCOMPARE(dialog.tipsLine(), QString());
    dialog.setCountedText(counted);
    QCOMPARE(dialog.varianceState(), state);
    QCOMPARE(dialog.varianceText(), text);
    QStringList rows;
    QString countedAmount;
    // Collects the row keys and the amount of the "counted" row in a single pass; the keys are
    // needed afterwards to show that a row is absent.
    for (const QVariant &row : dialog.moneyRows()) {
        rows << row.toMap().value("key").toString();
        if (rows.last() == u"counted")
            countedAmount = row.toMap().value("amount").toString();
    }
    // No change given: no row for it.
    QCOMPARE(countedAmount, countedRow);
    QVERIFY(!rows.contains("change"));
}

void TestShiftForms::closeDialogLoadFailureAndRetry()
{
    Rig rig;
    rig.startSignedIn();
    // A successful reply without a summary in it is handled as a failed load, not as a shift with
    // zero figures.
    rig.server.setReply("GET", summaryPath, FakeReply::json(200, wrapped(QJsonObject{})));
    PosCloseShiftDialogState dialog;
    dialog.setController(rig.controller.get());
    posWait(dialog.loadAsync());
    QCOMPARE(dialog.errorText(), QStringLiteral("Could not load shift close summary."));
    QVERIFY(!dialog.canClose());
    // With nothing loaded, a submit is refused by the dialog itself, whatever the button shows.
    QVERIFY(!posWait(dialog.submitAsync()));

    // The same dialog loads again, so its earlier error has to clear and its figures have to be
    // filled in from the new reply.
    QJsonObject twoMethods = summaryJson(80);
    QJsonObject summary = twoMethods["summary"].toObject();
    summary["orders_count"] = 0;
    summary["unpaid_orders_count"] = 2;
    summary["unpaid_orders_total"] = 12.5;
    summary["tips_total"] = 3;
    summary["payment_methods"] = QJsonObject{};
    // toObject() returned a copy, so the edited summary must be put back or the reply would still
    // hold the old figures.
    twoMethods["summary"] = summary;
    rig.server.setReply("GET", summaryPath, FakeReply::json(200, wrapped(twoMethods)));
    posWait(dialog.loadAsync());
    QCOMPARE(dialog.errorText(), QString());
    QCOMPARE(dialog.countedText(), QStringLiteral("80.00"));
    QCOMPARE(dialog.paidOrdersLine(), QStringLiteral("0 paid orders · 2 unpaid ($12.50)"));
    QCOMPARE(dialog.tipsLine(), QStringLiteral("Tips on orders: $3.00"));
    QVERIFY(dialog.methodRows().isEmpty());
}

void TestShiftForms::closeWithTheCountedCash()
{
    Rig rig;
    PosCloseShiftDialogState dialog;
    openCloseCard(rig, dialog);
    // 5.50 below the expected 125.50. A difference is recorded but does not stop the shift from
    // closing.
    dialog.setCountedText(QStringLiteral("120"));
    dialog.setNotesText(QStringLiteral(" short by a note "));
    QSignalSpy closed(&dialog, &PosCloseShiftDialogState::closed);
    QVERIFY(posWait(dialog.submitAsync()));
    QCOMPARE(closed.count(), 1);
    const QJsonObject body = rig.server.requestsTo("POST", closePath).first().jsonBody();
    // The request carries the count as typed and not the expected cash, which is what lets the
    // server see the shortfall.
    QCOMPARE(body.value("closing_cash").toDouble(), 120.0);
    QCOMPARE(body.value("notes_closing").toString(), QStringLiteral("short by a note"));
    QCOMPARE(lastToast(), QStringLiteral("Shift closed"));
}

// Counting takes minutes while other registers sell: Close reads the
// figures again, and when they moved the card shows the new ones, keeps the
// count as typed, says so and closes only at a second Close.
void TestShiftForms::closeReadsTheFiguresAgainAndAsksWhenTheyMoved_data()
{
    QTest::addColumn<double>("expectedThen");
    QTest::addColumn<QString>("said");
    // The first row adds a cash sale of 8.89: 125.50 + 8.89 = 134.39. The second books the same
    // 8.89 by card, so the expected cash stays put and the message has to speak of the sales
    // instead.
    QTest::newRow("a cash sale at another register")
        << 134.39 << "Sales were booked while this card was open: expected in drawer is now $134.39 (was $125.50). "
                     "Check the count, then press Close shift again.";
    QTest::newRow("a card sale: the drawer stays")
        << 125.5 << "The shift's sales changed while this card was open; the card shows them now. "
                    "Check them, then press Close shift again.";
}

void TestShiftForms::closeReadsTheFiguresAgainAndAsksWhenTheyMoved()
{
    QFETCH(double, expectedThen);
    QFETCH(QString, said);
    Rig rig;
    PosCloseShiftDialogState dialog;
    openCloseCard(rig, dialog);
    QCOMPARE(dialog.countedText(), QStringLiteral("125.50"));

    // A sale is booked while the card is open.
    QJsonObject moved = summaryJson(expectedThen);
    QJsonObject figures = moved.value("summary").toObject();
    // One more order and 8.89 more in total make the figures differ in both rows, even where the
    // expected cash is unchanged.
    figures["orders_count"] = 2;
    figures["orders_total"] = 80 + 8.89;
    moved["summary"] = figures;
    // Replaced after the card has loaded, so only the read made by Close can find the new figures.
    rig.server.setReply("GET", summaryPath, FakeReply::json(200, wrapped(moved)));
    QSignalSpy closed(&dialog, &PosCloseShiftDialogState::closed);
    QVERIFY(!posWait(dialog.submitAsync()));
    QCOMPARE(closed.count(), 0);
    // The figures are read before anything is posted, so a stopped Close leaves the shift open on
    // the server.
    QVERIFY(rig.server.requestsTo("POST", closePath).isEmpty());
    QVERIFY(!dialog.busy());
    QCOMPARE(dialog.figuresMovedText(), said);
    QCOMPARE(dialog.paidOrdersLine(), QStringLiteral("2 paid orders"));
    QCOMPARE(dialog.expectedCash(), expectedThen);
    // The count is what the cashier found in the drawer, so it is not refilled from the new
    // expected cash. In the first row it is now 8.89 short.
    QCOMPARE(dialog.countedText(), QStringLiteral("125.50"));
    QCOMPARE(dialog.varianceState(), expectedThen > 125.5 ? QStringLiteral("short") : QStringLiteral("balanced"));

    // The cashier saw them: the second Close records the count against them.
    QVERIFY(posWait(dialog.submitAsync()));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(rig.server.requestsTo("POST", closePath).size(), 1);
    QCOMPARE(rig.server.requestsTo("POST", closePath).first().jsonBody().value("closing_cash").toDouble(), 125.5);
}

// A summary that cannot be read again at Close records nothing: the card
// stays with its count and says why.
void TestShiftForms::closeRefusesWhenTheFiguresCannotBeReadAgain()
{
    Rig rig;
    PosCloseShiftDialogState dialog;
    openCloseCard(rig, dialog);
    dialog.setCountedText(QStringLiteral("120"));
    // The card loaded well and only the read at Close fails, so the refusal cannot come from a
    // missing first load.
    rig.server.setReply("GET", summaryPath, FakeReply::json(422, QJsonObject{{"message", "Summary is down."}}));
    ToastRecorder toasts;
    QVERIFY(!posWait(dialog.submitAsync()));
    QVERIFY(rig.server.requestsTo("POST", closePath).isEmpty());
    QVERIFY(!dialog.busy());
    QCOMPARE(dialog.countedText(), QStringLiteral("120"));
    // Still allowed, so the cashier can press Close again without loading the card or counting
    // anew.
    QVERIFY(dialog.canClose());
    QCOMPARE(toasts.errors(), QStringList{QStringLiteral("Summary is down.")});
}

// A cash sale still queued on this register (the server refused it, or has
// not had it yet) is in the drawer but not in the server's figures: the card
// lists it, and the expected cash, the pre-filled count and the variance
// include it. A card sale in the queue puts nothing in the drawer.
void TestShiftForms::offlineCashSalesAreInTheDrawer()
{
    Rig rig;
    sale_fixture::signInWithMenu(rig);
    PosController &c = *rig.controller;
    // The menu was loaded while online; from here on a submitted order goes into the local queue.
    rig.goOffline();
    c.addToCart(sale_fixture::menuLine(c, 13, std::nullopt, {}, 3));
    posWait(c.submitOrder(true, "cash", 20.0));
    // Copied before the card order is submitted, since that one may take its place as the last
    // offline sale.
    const PendingOrder cashSale = *c.lastOfflineSale();
    c.addToCart(sale_fixture::menuLine(c, 13, std::nullopt, {}, 1));
    posWait(c.submitOrder(true, "card"));
    // The amount is taken from the order as it would be printed, so the test does not repeat the
    // pricing. The lower bound only guards against a total of zero making the later checks pass.
    const double cash = OfflinePrintAdapter::orderFromPending(*c.bootstrap(), cashSale).total;
    QVERIFY(cash >= 6.0);

    rig.server.setReply("GET", summaryPath, FakeReply::json(200, wrapped(summaryJson())));
    PosCloseShiftDialogState dialog;
    dialog.setController(&c);
    posWait(dialog.loadAsync());
    // Two sales are waiting but one is counted, because the card sale put no cash into the drawer.
    QCOMPARE(dialog.unsyncedCash().count, qint64(1));
    QCOMPARE(dialog.expectedCash(), roundMoney(125.5 + cash));
    QCOMPARE(dialog.countedText(), PosMoneyInput::twoDecimals(125.5 + cash));
    // The filled-in count includes the queued cash just as the expected figure does; if only one
    // of them did, an untouched drawer would show a difference.
    QCOMPARE(dialog.varianceState(), QStringLiteral("balanced"));
    QVariantMap unsynced;
    QVariantMap expected;
    for (const QVariant &row : dialog.moneyRows()) {
        const QVariantMap map = row.toMap();
        if (map.value("key") == "unsynced")
            unsynced = map;
        if (map.value("key") == "expected")
            expected = map;
    }
    QCOMPARE(unsynced.value("label").toString(), QStringLiteral("Offline cash sales not yet synced (1)"));
    QCOMPARE(unsynced.value("amount").toString(), formatMoney(dialog.currency(), cash));
    QCOMPARE(expected.value("amount").toString(), formatMoney(dialog.currency(), 125.5 + cash));

    // Taken while no shift was open, it is still in the drawer of the shift
    // opened after it: the server books it there when it arrives.
    QJsonObject opened = sale_fixture::menuBootstrap();
    // The shift opens an hour ahead of now, which places the queued sale before its opening time.
    // A rule that went by time alone would leave the sale out.
    opened["current_shift"] = QJsonObject{
        {"id", 9}, {"opening_float", 50},
        {"opened_at", QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate)}};
    rig.answerBootstrap(opened);
    posWait(c.refreshBootstrap());
    QCOMPARE(c.bootstrap()->currentShift->id, qint64(9));
    PosCloseShiftDialogState later;
    later.setController(&c);
    posWait(later.loadAsync());
    QCOMPARE(later.unsyncedCash().count, qint64(1));
    // The summary reply has not changed, so any difference from 125.50 comes from the queue.
    QCOMPARE(later.expectedCash(), roundMoney(125.5 + cash));
}

// A cash sale queued in one shift stays in this register's drawer until a
// close here counts it. After a restart, in a shift opened after the first
// was closed at another register, the card still expects its cash (the
// server refuses the sale for now; it is sent for the shift it was taken
// in); once this register's close counted it, the next card does not.
void TestShiftForms::aWaitingSaleIsCountedOnceInTheDrawerThatHoldsIt()
{
    Rig rig;
    sale_fixture::signInWithMenu(rig);
    // Builds the bootstrap for a given shift, so the test can move the server from shift 5 to 6
    // and then to 7 by changing one reply.
    const auto inShift = [](qint64 id, const QDateTime &openedAt) {
        QJsonObject boot = sale_fixture::menuBootstrap();
        boot["require_shift_for_pos"] = true;
        boot["current_shift"] = QJsonObject{{"id", id}, {"opening_float", 50},
                                            {"opened_at", openedAt.toUTC().toString(Qt::ISODate)}};
        return boot;
    };
    // One reading of the clock serves all three shifts: 5 opened an hour ago, 6 opens in an hour
    // and 7 in two. The sale, made now, falls inside shift 5 only.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    rig.answerBootstrap(inShift(5, now.addSecs(-3600)));
    posWait(rig.controller->refreshBootstrap());
    rig.goOffline();
    rig.controller->addToCart(sale_fixture::menuLine(*rig.controller, 13, std::nullopt, {}, 3));
    posWait(rig.controller->submitOrder(true, "cash", 20.0));
    const PendingOrder sale = *rig.controller->lastOfflineSale();
    const double cash = OfflinePrintAdapter::orderFromPending(*rig.controller->bootstrap(), sale).total;

    // The restart: a new controller on the same database and secrets.
    rig.controller.reset();
    // The server has moved to shift 6 while this register was down, so the new controller finds
    // its queued sale in a shift that did not take it.
    rig.answerBootstrap(inShift(6, now.addSecs(3600)));
    rig.server.setReply("POST", sale_fixture::ordersPath,
                        FakeReply::json(422, QJsonObject{{"message", "Naan is not available right now."}}));
    rig.goOnline();
    rig.make(sale_fixture::saleTimings());
    posWait(rig.controller->initialize());
    PosController &c = *rig.controller;
    posWait(c.syncPendingOrders());
    // A loaded machine can read the server as unreachable for one probe: the
    // sync then sends on its next round.
    QTRY_VERIFY(!rig.server.requestsTo("POST", sale_fixture::ordersPath).isEmpty());
    QTRY_VERIFY(!rig.sync->isSyncing());
    // A refused sale stays in the queue, which is why its cash still has to be accounted for here.
    QCOMPARE(c.pendingOrderCount(), qint64(1));
    const QJsonObject sent = rig.server.requestsTo("POST", sale_fixture::ordersPath).last().jsonBody();
    // The sale names the shift it was taken in, although 6 is the current one. No close at this
    // register has counted it yet, so the drawer field is absent.
    QCOMPARE(sent.value("shift_id").toInteger(), qint64(5));
    QVERIFY(!sent.contains("drawer_counted_shift_id"));

    rig.server.setReply("GET", summaryPath, FakeReply::json(200, wrapped(summaryJson())));
    rig.server.setReply("POST", closePath, FakeReply::json(200, QJsonObject{}));
    // Lets the sync come to rest before the sends are counted, otherwise a late one would spoil
    // the comparison further down.
    QTRY_VERIFY(!rig.sync->isSyncing());
    const int sends = rig.requestsTo("POST", sale_fixture::ordersPath);
    {
        PosCloseShiftDialogState dialog;
        dialog.setController(&c);
        posWait(dialog.loadAsync());
        QCOMPARE(dialog.unsyncedCash().count, qint64(1));
        QCOMPARE(dialog.expectedCash(), roundMoney(125.5 + cash));
        // Takes effect after the close: the reload that follows finds shift 7 already open.
        rig.answerBootstrap(inShift(7, now.addSecs(7200)));
        QVERIFY(posWait(dialog.submitAsync()));
    }
    QCOMPARE(c.bootstrap()->currentShift->id, qint64(7));
    // A shift newly open sends the refused sale again by itself.
    QTRY_COMPARE(rig.requestsTo("POST", sale_fixture::ordersPath), sends + 1);
    // Sent now as counted in the shift this register closed, so the server keeps it there.
    const QJsonObject resent = rig.server.requestsTo("POST", sale_fixture::ordersPath).last().jsonBody();
    // Shift 6 is the one whose close counted the cash, although the sale was taken in 5 and the
    // register now stands in 7.
    QCOMPARE(resent.value("drawer_counted_shift_id").toInteger(), qint64(6));
    QTRY_VERIFY(!rig.sync->isSyncing());
    PosCloseShiftDialogState next;
    next.setController(&c);
    posWait(next.loadAsync());
    // The sale is still waiting, as the last check shows, but its cash was counted at the close.
    // Being queued and being owed to the drawer are separate facts.
    QCOMPARE(next.unsyncedCash().count, qint64(0));
    QCOMPARE(next.expectedCash(), 125.5);
    QCOMPARE(c.pendingOrderCount(), qint64(1));
}

void TestShiftForms::aSaleBookedAtAnotherTotalKeepsWhatWasTaken_data()
{
    QTest::addColumn<QJsonValue>("bookedShift");
    QTest::addColumn<bool>("inThisDrawer");
    QTest::newRow("booked to this shift") << QJsonValue(5) << true;
    // A null value means that the reply carries no shift_id at all. The sale is then taken to
    // belong to the shift now open.
    QTest::newRow("shift unsaid") << QJsonValue() << true;
    // Booked to shift 4 while the register stands in 5, so this card makes no adjustment for it.
    QTest::newRow("booked to another shift") << QJsonValue(4) << false;
}

// A cash sale queued offline that the server books 1.78 above what was
// taken: the cashier is told with both figures, and this shift's card
// expects the cash the drawer really holds, once; the next card does not.
void TestShiftForms::aSaleBookedAtAnotherTotalKeepsWhatWasTaken()
{
    QFETCH(QJsonValue, bookedShift);
    QFETCH(bool, inThisDrawer);
    Rig rig;
    sale_fixture::signInWithMenu(rig);
    const auto inShift = [](qint64 id) {
        QJsonObject boot = sale_fixture::menuBootstrap();
        boot["current_shift"] = QJsonObject{
            {"id", id}, {"opening_float", 50},
            {"opened_at", QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate)}};
        return boot;
    };
    rig.answerBootstrap(inShift(5));
    PosController &c = *rig.controller;
    posWait(c.refreshBootstrap());
    rig.goOffline();
    c.addToCart(sale_fixture::menuLine(c, 13, std::nullopt, {}, 3));
    posWait(c.submitOrder(true, "cash", 20.0));
    const PendingOrder sale = *c.lastOfflineSale();
    // May be empty when the order data holds no total, so it is checked before its value is used.
    const std::optional<double> taken = offlineSoldTotal(sale.orderData);
    QVERIFY(taken && *taken > 0);
    QCOMPARE(*taken, OfflinePrintAdapter::orderFromPending(*c.bootstrap(), sale).total);

    // The server's total is 1.78 above the cash taken, and this difference is the amount the card
    // has to put right.
    QJsonObject order{{"id", 41}, {"order_number", "1041"}, {"total", roundMoney(*taken + 1.78)}};
    if (!bookedShift.isNull())
        order.insert("shift_id", bookedShift);
    rig.server.setReply("POST", sale_fixture::ordersPath,
                        FakeReply::json(201, QJsonObject{{"data", QJsonObject{{"order", order}}}}));
    rig.goOnline();
    posWait(c.syncPendingOrders());
    QTRY_COMPARE(c.pendingOrderCount(), qint64(0));
    QTRY_VERIFY(!rig.sync->isSyncing());
    const QString currency = c.bootstrap()->restaurant.defaultCurrency;
    QVERIFY(c.syncNotice().has_value());
    // Both figures must be in the notice, the booked one first, so the cashier can see which of
    // them the drawer holds.
    QVERIFY2(c.syncNotice()->contains(formatMoney(currency, *taken + 1.78) + QStringLiteral(", not the ")
                                      + formatMoney(currency, *taken) + QStringLiteral(" taken in cash")),
             qPrintable(*c.syncNotice()));
    // Taking the notice also clears it, so it is shown once.
    QVERIFY(c.takeSyncNotice());
    QVERIFY(!c.syncNotice());

    rig.server.setReply("GET", summaryPath, FakeReply::json(200, wrapped(summaryJson())));
    rig.server.setReply("POST", closePath, FakeReply::json(200, QJsonObject{}));
    {
        PosCloseShiftDialogState dialog;
        dialog.setController(&c);
        posWait(dialog.loadAsync());
        QCOMPARE(dialog.unsyncedCash().count, qint64(0));
        // The sale is in another shift's figures, so subtracting 1.78 here would make this drawer
        // wrong. There is no adjusted row to check, and the test ends.
        if (!inThisDrawer) {
            QCOMPARE(dialog.unsyncedCash().bookedOtherCount, qint64(0));
            QCOMPARE(dialog.expectedCash(), 125.5);
            return;
        }
        QCOMPARE(dialog.unsyncedCash().bookedOtherCount, qint64(1));
        // The server's figure assumes the higher total was paid, while the drawer received 1.78
        // less: 125.50 - 1.78 = 123.72, which is also the count filled in.
        QCOMPARE(dialog.expectedCash(), roundMoney(125.5 - 1.78));
        QCOMPARE(dialog.countedText(), QStringLiteral("123.72"));
        QVariantMap row;
        for (const QVariant &entry : dialog.moneyRows()) {
            if (entry.toMap().value("key") == "bookedOther")
                row = entry.toMap();
        }
        QCOMPARE(row.value("label").toString(), QStringLiteral("Offline cash sales the server booked at another amount (1)"));
        // The row shows a negative amount, because it is what has to come off the server's
        // expected cash.
        QCOMPARE(row.value("amount").toString(), formatMoney(currency, -1.78));
        rig.answerBootstrap(inShift(6));
        QVERIFY(posWait(dialog.submitAsync()));
    }
    QCOMPARE(c.bootstrap()->currentShift->id, qint64(6));
    PosCloseShiftDialogState next;
    next.setController(&c);
    posWait(next.loadAsync());
    // The close above took the difference into account, so carrying it on to shift 6 would count
    // it twice.
    QCOMPARE(next.unsyncedCash().bookedOtherCount, qint64(0));
    QCOMPARE(next.expectedCash(), 125.5);
}

void TestShiftForms::aDiscountedSaleCountsWhatWasTaken_data()
{
    QTest::addColumn<QJsonObject>("discount");
    QTest::addColumn<double>("taken");
    QTest::addColumn<bool>("refused");
    // Ten Naan at 2.00 with 18.5 % added: 23.70 before the discount.
    QTest::newRow("half off, waiting") << QJsonObject{{"type", "percent"}, {"value", 50}} << 11.85 << false;
    // Half of the 20.00 comes off and the tax is added to the rest: 10.00 × 1.185 = 11.85.
    QTest::newRow("half off, refused") << QJsonObject{{"type", "percent"}, {"value", 50}} << 11.85 << true;
    // The discount comes off before the tax: (20.00 - 4.00) × 1.185 = 18.96. Taking it off the
    // taxed total would give 19.70.
    QTest::newRow("four off, refused") << QJsonObject{{"type", "amount"}, {"value", 4}} << 18.96 << true;
}

// The drawer holds what the payment sheet charged, not the undiscounted
// total, while the sale waits and after the server refused it.
void TestShiftForms::aDiscountedSaleCountsWhatWasTaken()
{
    QFETCH(QJsonObject, discount);
    QFETCH(double, taken);
    QFETCH(bool, refused);
    Rig rig;
    QJsonObject boot = sale_fixture::menuBootstrap();
    QJsonObject restaurant = boot.value("restaurant").toObject();
    // Prices are set to exclude the tax, so the 18.5 % is added on top and the discounted total
    // differs clearly from the menu price.
    restaurant.insert("tax_settings", QJsonObject{{"prices_include_tax", false},
                                                  {"taxes", QJsonArray{QJsonObject{{"name", "GST"},
                                                                                   {"rate", 18.5},
                                                                                   {"included", false}}}}});
    boot.insert("restaurant", restaurant);
    rig.storeServer(rig.server.url());
    rig.storeSession(rig.session(42, true));
    rig.answerMe(profileJson(sale_fixture::registerKeys, true));
    // The tax settings must be in the very first bootstrap, so the rig is set up by hand instead
    // of through signInWithMenu.
    rig.answerBootstrap(boot);
    PosController &c = rig.make(sale_fixture::saleTimings());
    posWait(c.initialize());
    rig.goOffline();
    c.addToCart(sale_fixture::menuLine(c, 13, std::nullopt, {}, 10));
    c.setDiscount(CartDiscount::tryParse(discount));
    QCOMPARE(c.cartAmountDue(), taken);
    // The customer hands over 20.00, more than is due. The drawer is expected to gain the amount
    // due, since the rest goes back as change.
    posWait(c.submitOrder(true, "cash", 20.0));
    if (refused) {
        rig.server.setReply("POST", sale_fixture::ordersPath,
                            FakeReply::json(422, QJsonObject{{"message", "Naan is not available right now."}}));
        rig.goOnline();
        posWait(c.syncPendingOrders());
        QTRY_VERIFY(!rig.server.requestsTo("POST", sale_fixture::ordersPath).isEmpty());
        QTRY_VERIFY(!rig.sync->isSyncing());
        // The refusal marks the sale as failed. The checks below are the same for both states, as
        // the cash is in the drawer either way.
        QTRY_COMPARE(rig.sync->failedCount(), qint64(1));
    }

    rig.server.setReply("GET", summaryPath, FakeReply::json(200, wrapped(summaryJson())));
    PosCloseShiftDialogState dialog;
    dialog.setController(&c);
    posWait(dialog.loadAsync());
    QCOMPARE(dialog.unsyncedCash().count, qint64(1));
    QCOMPARE(dialog.unsyncedCash().amount, taken);
    QCOMPARE(dialog.expectedCash(), roundMoney(125.5 + taken));
    QCOMPARE(dialog.varianceState(), QStringLiteral("balanced"));
}

void TestShiftForms::filledInCountIsNeverCut_data()
{
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("filled");
    QTest::newRow("a drawer in dong") << 12500000.0 << "12500000.00";
    // Above the 99999999999.99 that the amount field accepts from typing. The filled-in value does
    // not pass through that limit.
    QTest::newRow("above what a cashier may type") << 123456789012.5 << "123456789012.50";
}

// The count starts at the expected cash as the server gave it: balanced, and
// closing untouched records that amount, not a cut one read as short.
void TestShiftForms::filledInCountIsNeverCut()
{
    QFETCH(double, expected);
    QFETCH(QString, filled);
    Rig rig;
    rig.startSignedIn();
    rig.server.setReply("GET", summaryPath, FakeReply::json(200, wrapped(summaryJson(expected))));
    rig.server.setReply("POST", closePath, FakeReply::json(200, QJsonObject{}));
    PosCloseShiftDialogState dialog;
    dialog.setController(rig.controller.get());
    posWait(dialog.loadAsync());
    QCOMPARE(dialog.countedText(), filled);
    QCOMPARE(dialog.varianceState(), QStringLiteral("balanced"));
    QString counted;
    for (const QVariant &row : dialog.moneyRows()) {
        if (row.toMap().value("key").toString() == u"counted")
            counted = row.toMap().value("amount").toString();
    }
    QCOMPARE(counted, formatMoney(dialog.currency(), expected));
    // Submitted without touching the field. The summary reply is unchanged, so the second read
    // agrees with the first and one press is enough.
    QVERIFY(posWait(dialog.submitAsync()));
    QCOMPARE(rig.server.requestsTo("POST", closePath).first().jsonBody().value("closing_cash").toDouble(), expected);
}

void TestShiftForms::methodRowsKeepTheServerOrder()
{
    Rig rig;
    rig.startSignedIn();
    // Written by hand: a JSON object of Qt would sort its keys.
    const QByteArray body = R"({"data":{"summary":{"expected_cash":10,"payment_methods":{
        "upi":{"count":1,"total":5},"cash":{"count":2,"total":3},"note":"skipped",
        "card \"x\"":{"count":1,"total":2},"nested":{"count":1,"total":1,"payment_methods":{"a":{}}}}}}})";
    // Sent as raw bytes, so the order written above is the one that arrives.
    rig.server.setReply("GET", summaryPath, FakeReply::raw(200, body, "application/json"));
    PosCloseShiftDialogState dialog;
    dialog.setController(rig.controller.get());
    posWait(dialog.loadAsync());
    QStringList keys;
    for (const QVariant &row : dialog.methodRows())
        keys << row.toMap().value("key").toString();
    QCOMPARE(keys, (QStringList{"upi", "cash", "card \"x\"", "nested"}));
    QCOMPARE(dialog.methodRows().at(1).toMap().value("label").toString(), QStringLiteral("Cash · 2 payments"));
}

// "card" (the terminal) and "stripe" (the card QR) are the server's own lines,
// each with its own name, count and total.
void TestShiftForms::eachServerMethodIsItsOwnRow()
{
    Rig rig;
    rig.startSignedIn();
    // The expected cash is left out on purpose narrow data: only the method rows are looked at,
    // and they load without it.
    const QByteArray body = R"({"data":{"summary":{"payment_methods":{
        "card":{"count":2,"total":20.5},"cash":{"count":1,"total":3},"stripe":{"count":1,"total":4.25}}}}})";
    rig.server.setReply("GET", summaryPath, FakeReply::raw(200, body, "application/json"));
    PosCloseShiftDialogState dialog;
    dialog.setController(rig.controller.get());
    posWait(dialog.loadAsync());
    QStringList rows;
    for (const QVariant &row : dialog.methodRows())
        rows << row.toMap().value("label").toString() + u' ' + row.toMap().value("total").toString();
    // A count of one reads "payment" and two reads "payments". The card lines stay apart instead
    // of being summed to 24.75.
    QCOMPARE(rows, (QStringList{"Card · 2 payments $20.50", "Cash · 1 payment $3.00", "Card by QR · 1 payment $4.25"}));
}

QTEST_MAIN(TestShiftForms)
#include "tst_shift_forms.moc"

/*
 * Drives the payment QR sheet's state object against a fake server, a recording customer display
 * and a payment session manager, and loads the QML sheet on top of it in some tests. A test sets
 * the server's replies, builds a sheet, calls start() and then waits for the finished signal,
 * comparing the result, the session's status and what the display was told. Time is steered
 * through the countdown and poll intervals: a few milliseconds where ticks or polls must happen,
 * 100000 ms where they must stay out of the way. The fixture and the session manager are rebuilt
 * for each test and lent to the sheets as raw pointers, so sheets have to be gone before cleanup.
 */
#include <QtTest>

#include <QQmlContext>
#include <QSignalSpy>

#include <QCoroSignal>

#include "l10n/pos_translation_store.h"
#include "payments/payment_session_manager.h"
#include "payments/payment_session_store.h"
#include "providers/pos_controller_fixture.h"
#include "screens/cart/ticket_qml_types.h"
#include "screens/payment/pos_payment_qr_sheet_state.h"
#include "screens/payment/pos_qr_code_item.h"
#include "support/qml_screen_harness.h"
#include "support/toast_recorder.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_standard_dialogs.h"

using namespace ctl_fixture;

namespace {

// Both paths carry the id that order() sets. Change one without the other and the sheet asks for
// addresses that have no reply set.
const QByteArray qrPath = "/api/v1/pos/orders/31/payment/qr";
const QByteArray statusPath = "/api/v1/pos/orders/31/payment/status";
const QString upi = QStringLiteral("upi://pay?pa=spice@upi&am=250.00&tn=Order%201042");

// One amount fills both total and amountDue, so the order counts as wholly unpaid.
PlacedPosOrder order(double amountDue = 250)
{
    PlacedPosOrder o;
    o.id = 31;
    o.orderNumber = QStringLiteral("1042");
    o.total = amountDue;
    o.amountDue = amountDue;
    return o;
}

// The link and the image decide which kind of QR the sheet gets: the default has a link only, an
// empty link with an image gives the image-only case. The amount stays 250 whatever the order
// says.
PosOrderPaymentInfo info(int lifetime = 300, const QString &link = upi, const QString &image = {})
{
    PosOrderPaymentInfo p;
    p.gateway = QStringLiteral("phonepe");
    p.timeoutSeconds = lifetime;
    p.amount = 250;
    PaymentQrData qr;
    qr.upiUrl = link;
    qr.qrUrl = image;
    qr.payeeName = QStringLiteral("Spice Route");
    p.qr = qr;
    return p;
}

// The server's form of info(): same gateway, amount, link and payee, so a fetched QR and one
// handed in can be held to the same expectations. It has no image address.
QJsonObject qrReply(int lifetime = 300)
{
    return QJsonObject{{"data", QJsonObject{{"gateway", "phonepe"}, {"timeout_seconds", lifetime}, {"amount", 250},
                                            {"qr", QJsonObject{{"upi_url", upi}, {"payee_name", "Spice Route"}}}}}};
}

QJsonObject statusReply(const QJsonObject &fields)
{
    return QJsonObject{{"data", fields}};
}

// The counter is shared and taken by value, so the coroutine's frame keeps it alive even when the
// test has moved on.
QCoro::Task<void> recordSlip(std::shared_ptr<int> calls, bool fail)
{
    ++*calls;
    if (fail)
        throw PosStateError(QStringLiteral("Printing is not available on this device."));
    // This makes the function a coroutine, so the error above is kept in the task and reaches
    // whoever awaits it, instead of flying out of the plain call.
    co_return;
}

// A slip that prints when the gate fires.
QCoro::Task<void> slipAfter(std::shared_ptr<int> calls, QTimer *gate)
{
    // QCoro tasks start running at the call, so the count has already risen while the slip is
    // still waiting for the gate.
    ++*calls;
    // The gate is a plain pointer and has to outlive the suspended slip.
    co_await qCoro(gate, &QTimer::timeout);
}

} // namespace

// QObject has to stay the first base, because moc requires it.
class TestPaymentQrSheet : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    // QtTest calls these four by name: the TestCase pair once around the whole run, init and
    // cleanup around each test and each data row. A slot ending in _data only supplies the rows of
    // its namesake.
    void initTestCase();
    void cleanupTestCase() { stopQml(); }
    void init();
    void cleanup();

    void timerLabel_data();
    void timerLabel();
    void logoAddress_data();
    void logoAddress();
    void namesTheBranchsMethod_data();
    void namesTheBranchsMethod();
    void qrCodeIsDrawnFromTheLink();
    void countdownClosesAfterTheLastSecond();
    void activeSessionIsShownAgain_data();
    void activeSessionIsShownAgain();
    void fetchesRecordsPollsAndReturnsThePaidOrder();
    void unavailableThenTryAgain();
    void imageOnlyQrHasNoSessionAndNoDisplay();
    void holdLeavesTheSessionWaiting();
    void aHeldQrShownAgainNamesItsMethod();
    void saysWhenTheServerDoesNotAnswer();
    void cancelAsksFirstAndEndsOnce();
    void paymentArrivingTakesTheCancelQuestionAway();
    void answersAfterTheCloseAreDropped();
    void printSlipReportsItsOutcome();
    void printButtonSpinsWhilePrinting();
    void realTimersPollEveryFiveSeconds();

    void sheetLoadsClean_data();
    void sheetLoadsClean();

private:
    // Rig is declared first, so it is also destroyed last, the same order that cleanup() follows.
    std::unique_ptr<Rig> rig;
    std::unique_ptr<PaymentSessionManager> sessions;
    // By default a second lasts a real second while polls come every 40 ms, so a test can go
    // through several status replies long before a 300 s QR runs out.
    std::unique_ptr<PosPaymentQrSheetState> make(std::optional<PosOrderPaymentInfo> initial, PlacedPosOrder o = order(),
                                                 int countdownMs = 1000, int pollMs = 40);
    PosPaymentQrSheetState::Services services(int countdownMs, int pollMs);
    // A request for the rig's server and session.
    PosPaymentQrRequest requestFor(std::optional<PosOrderPaymentInfo> initial, PlacedPosOrder o = order()) const;
};

void TestPaymentQrSheet::initTestCase()
{
    QVERIFY(startQml(this));
    registerTicketQmlTypes();
}

void TestPaymentQrSheet::init()
{
    // Screens, translations, fixture and manager start afresh here, since the tests compare
    // literal texts and exact lists of display events.
    resetScreens();
    PosTranslationStore::instance().resetForTest();
    rig = std::make_unique<Rig>();
    sessions = std::make_unique<PaymentSessionManager>();
}

void TestPaymentQrSheet::cleanup()
{
    // The manager goes before the fixture, the reverse of how init() built them.
    sessions.reset();
    rig.reset();
}

// The pointers are borrowed from the fixture and stay owned by it. Clock, cancel question and slip
// printer are left at their defaults; a test that needs its own sets it on the returned copy.
PosPaymentQrSheetState::Services TestPaymentQrSheet::services(int countdownMs, int pollMs)
{
    PosPaymentQrSheetState::Services s;
    s.sessions = sessions.get();
    s.displays = &rig->displays;
    s.countdownInterval = std::chrono::milliseconds(countdownMs);
    s.pollInterval = std::chrono::milliseconds(pollMs);
    return s;
}

// Currency and gateways stay unset here. make() adds INR, and the tests about dollar branches add
// their own.
PosPaymentQrRequest TestPaymentQrSheet::requestFor(std::optional<PosOrderPaymentInfo> initial, PlacedPosOrder o) const
{
    PosPaymentQrRequest request;
    request.initialPayment = initial;
    request.order = o;
    request.serverUrl = rig->server.url();
    request.session = rig->session();
    return request;
}

std::unique_ptr<PosPaymentQrSheetState> TestPaymentQrSheet::make(std::optional<PosOrderPaymentInfo> initial,
                                                                 PlacedPosOrder o, int countdownMs, int pollMs)
{
    PosPaymentQrRequest request = requestFor(initial, o);
    request.currency = QStringLiteral("INR");
    return std::make_unique<PosPaymentQrSheetState>(request, services(countdownMs, pollMs));
}

void TestPaymentQrSheet::namesTheBranchsMethod_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("upiApp");
    // The name and the hint are checked apart. The euro row has no label for its gateway and falls
    // back to "UPI", yet must not mention a UPI app. The last row has a label for stripe in the
    // list, but a rupee branch still shows "UPI".
    QTest::newRow("dollar card page") << "USD" << "stripe" << "Card by QR" << false;
    QTest::newRow("euro, no label known") << "EUR" << "mollie" << "UPI" << false;
    QTest::newRow("rupee PhonePe") << "INR" << "phonepe" << "UPI QR" << true;
    QTest::newRow("rupee, plain upi") << "INR" << "upi" << "UPI" << true;
    QTest::newRow("rupee, other gateway") << "INR" << "stripe" << "UPI" << true;
}

// A dollar branch's QR leads to a card page: the sheet names the branch's own
// method and never asks for a UPI app.
void TestPaymentQrSheet::namesTheBranchsMethod()
{
    QFETCH(QString, currency);
    QFETCH(QString, gateway);
    QFETCH(QString, name);
    QFETCH(bool, upiApp);
    PosOrderPaymentInfo payment = info();
    payment.gateway = gateway;
    PosPaymentQrRequest request;
    request.currency = currency;
    request.initialPayment = payment;
    request.order = order();
    request.serverUrl = rig->server.url();
    request.session = rig->session();
    // The same list serves all rows. The rupee PhonePe row expects "UPI QR" and not "PhonePe",
    // which shows that this label is not used there.
    request.gateways = {PaymentGatewayOption{QStringLiteral("stripe"), QStringLiteral("Card by QR")},
                        PaymentGatewayOption{QStringLiteral("phonepe"), QStringLiteral("PhonePe")}};
    PosPaymentQrSheetState state(request, services(1000, 40));
    QCOMPARE(state.gatewayName(), name);
    QCOMPARE(state.scanHint().contains(QStringLiteral("UPI app")), upiApp);
    // An empty hint would pass the check above in the rows that expect no UPI app.
    QVERIFY(!state.scanHint().isEmpty());
}

void TestPaymentQrSheet::timerLabel_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("label");
    QTest::newRow("five minutes") << 300 << "5:00";
    // 65 s is one minute and 5 s, and the seconds are padded to two digits: "1:05" and not "1:5".
    QTest::newRow("65 s") << 65 << "1:05";
    QTest::newRow("7 s") << 7 << "0:07";
    QTest::newRow("never negative") << -3 << "0:00";
}

void TestPaymentQrSheet::timerLabel()
{
    QFETCH(int, seconds);
    QFETCH(QString, label);
    QCOMPARE(PosPaymentQrSheetState::timerLabelFor(seconds), label);
}

void TestPaymentQrSheet::logoAddress_data()
{
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("logo");
    // All trailing slashes of the server address have to go before the path is added, or the
    // result would hold "///" in front of "images".
    QTest::newRow("paytm, slashes") << "paytm" << "https://pos.example///" << "https://pos.example/images/upi-apps/paytm.png";
    QTest::newRow("phonepe has none") << "phonepe" << "https://pos.example" << "";
}

void TestPaymentQrSheet::logoAddress()
{
    QFETCH(QString, gateway);
    QFETCH(QString, server);
    QFETCH(QString, logo);
    QCOMPARE(PosPaymentQrSheetState::logoUrlFor(gateway, server), logo);
}

void TestPaymentQrSheet::qrCodeIsDrawnFromTheLink()
{
    const PosQrCodeItem::Matrix m = PosQrCodeItem::encode(upi);
    // 21 modules is the side of version 1, the smallest QR code.
    QVERIFY(m.size >= 21);
    // Version v has a side of 17 + 4v modules: 21, 25, 29 and so on. For 25, (25 - 17) % 4 is 0.
    QCOMPARE((m.size - 17) % 4, 0); // a QR version's side
    // The three finder patterns: dark corners, light separators.
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{m.size - 1, 0}, std::pair{0, m.size - 1}})
        QVERIFY(m.dark(x, y));
    // A finder covers modules 0 to 6, so 7,7 is the corner of the light border around the top left
    // one. The bottom right corner is not checked above because no finder sits there.
    QVERIFY(!m.dark(7, 7));
    // Empty text gives a matrix without modules, not a code that encodes nothing.
    QCOMPARE(PosQrCodeItem::encode(QString()).size, 0);
}

void TestPaymentQrSheet::countdownClosesAfterTheLastSecond()
{
    // Three ticks of 20 ms use up the lifetime in about 60 ms, while the first poll is 100 s away
    // and cannot interfere.
    auto sheet = make(info(3), order(), 20, 100000);
    QSignalSpy finished(sheet.get(), &PosPaymentQrSheetState::finished);
    sheet->start();
    QCOMPARE(sheet->timerLabel(), QStringLiteral("0:03"));
    QVERIFY(sheet->hurry());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(sheet->secondsLeft(), 0);
    // An expiry is recognised by what the result lacks: it is neither held nor does it carry an
    // order.
    QVERIFY(sheet->result() && !sheet->result()->held && !sheet->result()->order);
    QCOMPARE(rig->displays.expired, QStringList{"1042"});
    // The session's status may be written after the sheet has finished, hence the wait. The
    // session is checked first because there may be none for the order.
    QTRY_VERIFY(sessions->sessionForOrder(31)
                && sessions->sessionForOrder(31)->status == PaymentSessionStatus::expired);
    // Taking down a sheet that has already ended must not report a cancel on top of the expiry.
    sheet->takeDown();
    QVERIFY(rig->displays.cancelled.isEmpty());
    QTest::qWait(60); // nothing more may end: only time passes
    QCOMPARE(finished.count(), 1);
}

void TestPaymentQrSheet::activeSessionIsShownAgain_data()
{
    QTest::addColumn<double>("sessionAmount");
    QTest::addColumn<double>("orderAmount");
    QTest::addColumn<int>("clockShift"); // seconds the sheet's clock runs behind
    QTest::addColumn<bool>("reused");
    QTest::addColumn<int>("lifetime");
    // The amounts may differ by less than half a cent: 250.004 against 250 is 0.004 off and the
    // session is shown again, while 250.01 is 0.01 off and a new QR is fetched with the server's
    // 300 s.
    QTest::newRow("within half a cent") << 250.004 << 250.0 << 0 << true << 600;
    QTest::newRow("a cent off") << 250.01 << 250.0 << 0 << false << 300;
    // With an order amount of 0 there is nothing to compare, so the 99.0 session is accepted.
    QTest::newRow("order amount 0") << 99.0 << 0.0 << 0 << true << 600;
    // The shift is added to the sheet's clock. At -1400 the 600 s session seems to have 600 + 1400
    // = 2000 s left, which is cut to 900. At 599 about a second or less is left, and the sheet
    // shows 1.
    QTest::newRow("lifetime clamped to 900") << 250.0 << 250.0 << -1400 << true << 900;
    QTest::newRow("under a second gives 1") << 250.0 << 250.0 << 599 << true << 1;
}

void TestPaymentQrSheet::activeSessionIsShownAgain()
{
    QFETCH(double, sessionAmount);
    QFETCH(double, orderAmount);
    QFETCH(int, clockShift);
    QFETCH(bool, reused);
    QFETCH(int, lifetime);
    rig->server.setReply("GET", qrPath, FakeReply::json(200, qrReply(300)));
    rig->server.setReply("GET", statusPath, FakeReply::json(200, statusReply({{"paid", false}})));
    // Recorded before the sheet exists, with 600 s to live against the server's 300, so the
    // lifetime alone tells an adopted session from a fetched QR.
    const PaymentSession existing = sessions->createPersisted(31, "1042", QJsonObject{{"id", 31}}, upi, 600, sessionAmount);
    posWait(sessions->transition(existing.paymentSessionId, PaymentSessionStatus::displayingQr));
    // No initial payment is given, so the sheet has to choose between the session and the server.
    PosPaymentQrRequest request;
    request.order = order(orderAmount);
    request.order.total = orderAmount;
    request.serverUrl = rig->server.url();
    request.session = rig->session();
    PosPaymentQrSheetState::Services s = services(100000, 100000);
    const QDateTime base = QDateTime::currentDateTimeUtc();
    // The clock stands still at one moment, captured by value, so the time left does not depend on
    // how long the test takes.
    s.clock = [base, clockShift] { return base.addSecs(clockShift); };
    PosPaymentQrSheetState sheet(request, s);
    sheet.start();
    QTRY_VERIFY(!sheet.loading());
    QVERIFY(sheet.showingQr());
    // A session shown again must cost no request for a QR; a rejected one must lead to one.
    QCOMPARE(rig->server.requestsTo("GET", qrPath).isEmpty(), reused);
    // Some milliseconds pass between recording the session and taking the base time, so a 600 s
    // session may come out as 599. With the clock set back, the cut to 900 hides that and the
    // value is exact.
    if (clockShift >= 0)
        QVERIFY(qAbs(sheet.totalSeconds() - lifetime) <= 1);
    else
        QCOMPARE(sheet.totalSeconds(), lifetime);
    if (reused) {
        // The same id proves that the session was adopted and not replaced by a second one.
        QTRY_COMPARE(sessions->sessionForOrder(31)->paymentSessionId, existing.paymentSessionId);
        QTRY_COMPARE(sessions->sessionForOrder(31)->status, PaymentSessionStatus::waitingPayment);
    }
}

void TestPaymentQrSheet::fetchesRecordsPollsAndReturnsThePaidOrder()
{
    rig->server.setReply("GET", qrPath, FakeReply::json(200, qrReply(300)));
    // Four answers, and just the last may end the sheet. The first is unpaid, the second says
    // "true" as text instead of a boolean, and the third is paid but brings no order to return.
    rig->server.enqueueReply("GET", statusPath, FakeReply::json(200, statusReply({{"paid", false}})));
    rig->server.enqueueReply("GET", statusPath, FakeReply::json(200, statusReply({{"paid", "true"}, {"order", QJsonObject{{"id", 31}}}})));
    rig->server.enqueueReply("GET", statusPath, FakeReply::json(200, statusReply({{"paid", true}})));
    rig->server.enqueueReply("GET", statusPath,
                             FakeReply::json(200, statusReply({{"paid", true},
                                                               {"order", QJsonObject{{"id", 31}, {"order_number", "1042"}, {"total", 250}}}})));
    auto sheet = make(std::nullopt);
    QSignalSpy finished(sheet.get(), &PosPaymentQrSheetState::finished);
    sheet->start();
    // The fetch cannot have been answered yet, so the sheet is loading straight after start().
    QVERIFY(sheet->loading());
    QTRY_VERIFY(sheet->showingQr());
    QCOMPARE(sheet->upiLink(), upi);
    QCOMPARE(rig->displays.paymentQrs.size(), 1);
    QCOMPARE(rig->displays.paymentQrs.first().orderLabel, QStringLiteral("1042"));
    QTRY_VERIFY(sheet->paymentSessionId().has_value());
    QTRY_COMPARE(finished.count(), 1);
    // Exactly four: none of the first three answers closed the sheet, and polling stopped with the
    // last.
    QCOMPARE(rig->server.requestsTo("GET", statusPath).size(), 4);
    QVERIFY(sheet->result() && !sheet->result()->held);
    QCOMPARE(sheet->result()->order->id, 31);
    // Read without a further wait: by the time finished is seen, the session has to be settled as
    // paid with its receipt marked as printed.
    const PaymentSession s = *sessions->sessionForOrder(31);
    QCOMPARE(s.paymentSessionId, *sheet->paymentSessionId());
    QCOMPARE(s.status, PaymentSessionStatus::paid);
    QVERIFY(s.receiptPrinted);
    QCOMPARE(rig->displays.successes.size(), 1);
    // Destroying a paid sheet must not tell the display of a cancel.
    sheet.reset();
    QVERIFY(rig->displays.cancelled.isEmpty());
    // The sessions live in the device's preference file.
    const QList<PaymentSession> stored = PaymentSessionStore().load();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().status, PaymentSessionStatus::paid);
}

void TestPaymentQrSheet::unavailableThenTryAgain()
{
    rig->server.setReply("GET", qrPath, FakeReply::json(500, QJsonObject{{"message", "gateway down"}}));
    auto sheet = make(std::nullopt);
    sheet->start();
    QTRY_VERIFY(!sheet->loading());
    QVERIFY(!sheet->showingQr());
    // The server did answer, with a 500, so the text points to the gateway's settings. A dropped
    // connection gets a different text, checked in saysWhenTheServerDoesNotAnswer.
    QCOMPARE(sheet->shownErrorText(), QStringLiteral("Could not generate QR. Check PhonePe/Paytm settings."));
    // 120 s differs from the usual 300, so the total checked below can only come from the retry's
    // answer.
    rig->server.setReply("GET", qrPath, FakeReply::json(200, qrReply(120)));
    sheet->retry();
    QTRY_VERIFY(sheet->showingQr());
    QCOMPARE(sheet->totalSeconds(), 120);
}

void TestPaymentQrSheet::imageOnlyQrHasNoSessionAndNoDisplay()
{
    rig->server.setReply("GET", statusPath, FakeReply::json(200, statusReply({{"paid", false}})));
    // An image without a link is shown and its payment is polled, but without a link no session is
    // recorded and the customer display gets nothing.
    auto sheet = make(info(300, QString(), QStringLiteral("https://cdn.example/qr.png")));
    sheet->start();
    QVERIFY(sheet->showingQr());
    QCOMPARE(sheet->qrImageUrl(), QStringLiteral("https://cdn.example/qr.png"));
    QTRY_VERIFY(rig->server.requestsTo("GET", statusPath).size() >= 1);
    QVERIFY(rig->displays.paymentQrs.isEmpty());
    QVERIFY(!sessions->sessionForOrder(31));
    // Only http(s) addresses are loaded.
    auto other = make(info(300, upi, QStringLiteral("file:///etc/passwd")));
    other->start();
    QVERIFY(other->qrImageUrl().isEmpty());
}

void TestPaymentQrSheet::holdLeavesTheSessionWaiting()
{
    rig->server.setReply("GET", statusPath, FakeReply::json(200, statusReply({{"paid", false}})));
    auto sheet = make(info());
    QSignalSpy finished(sheet.get(), &PosPaymentQrSheetState::finished);
    sheet->start();
    // Held straight after start(), without waiting for a session id. The hold still has to leave a
    // recorded session behind, as the checks below read it without waiting.
    sheet->holdAndNewOrder();
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(sheet->result()->held);
    QCOMPARE(rig->displays.parkCount, 1);
    const PaymentSession s = *sessions->sessionForOrder(31);
    // A held payment stays open: the session keeps waiting and the manager keeps watching it after
    // the sheet has gone.
    QCOMPARE(s.status, PaymentSessionStatus::waitingPayment);
    QVERIFY(s.heldForNewOrder);
    QVERIFY(sessions->isMonitored(s.paymentSessionId));
    sheet.reset();
    QVERIFY(rig->displays.cancelled.isEmpty());
    // The display hears of one ending per sheet, so destroying the held one adds no "cancelled" to
    // "park".
    QCOMPARE(rig->displays.endings, QStringList{"park"});
}

// A dollar branch's card page held and shown again (adopted from its
// session) is still the card page, never a UPI payment.
void TestPaymentQrSheet::aHeldQrShownAgainNamesItsMethod()
{
    rig->server.setReply("GET", statusPath, FakeReply::json(200, statusReply({{"paid", false}})));
    // Fetching fails on purpose: the second sheet can show a QR only by taking it from the held
    // session.
    rig->server.setReply("GET", qrPath, FakeReply::json(500, QJsonObject{}));
    // Both sheets get the same request but for the initial payment, so whatever the second knows
    // of the gateway comes from the session.
    const auto dollarSheet = [this](std::optional<PosOrderPaymentInfo> initial) {
        PosPaymentQrRequest request = requestFor(initial, order());
        request.currency = QStringLiteral("USD");
        request.gateways = {PaymentGatewayOption{QStringLiteral("stripe"), QStringLiteral("Card by QR")}};
        return std::make_unique<PosPaymentQrSheetState>(request, services(100000, 100000));
    };
    PosOrderPaymentInfo card = info(300, QStringLiteral("https://pay.test/31"));
    // Written with a capital to check that the session stores the gateway in lower case, as the
    // labels have it.
    card.gateway = QStringLiteral("Stripe");
    auto first = dollarSheet(card);
    QSignalSpy finished(first.get(), &PosPaymentQrSheetState::finished);
    first->start();
    first->holdAndNewOrder();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(sessions->sessionForOrder(31)->gateway(), QStringLiteral("stripe"));
    first.reset();

    auto again = dollarSheet(std::nullopt);
    again->start();
    // No wait here: a session that is still active is shown within start() itself.
    QVERIFY(again->showingQr());
    QCOMPARE(again->gatewayName(), QStringLiteral("Card by QR"));
    QVERIFY2(!again->scanHint().contains(QStringLiteral("UPI")), qPrintable(again->scanHint()));
}

// A QR whose payment cannot be confirmed says so, from the sheet's own
// requests or the app's probe, whichever spoke last; the QR stays up.
void TestPaymentQrSheet::saysWhenTheServerDoesNotAnswer()
{
    // A QR that cannot be fetched blames the way to the server, not the gateway's settings.
    rig->server.setReply("GET", qrPath, FakeReply::droppedConnection());
    auto unfetched = make(std::nullopt);
    unfetched->start();
    QTRY_VERIFY(!unfetched->loading());
    QCOMPARE(unfetched->shownErrorText(), QStringLiteral("Could not reach the server. Check your connection and try again."));
    QVERIFY(unfetched->serverUnreachable());
    unfetched.reset();

    rig->server.setReply("GET", statusPath, FakeReply::droppedConnection());
    // The countdown is slowed down so that only the polls act on this sheet. One failed poll
    // raises the message and one answered poll takes it away, even if the answer is "not paid".
    auto polled = make(info(), order(), 100000, 40);
    polled->start();
    QVERIFY(!polled->serverUnreachable());
    QTRY_VERIFY(polled->serverUnreachable());
    QVERIFY(polled->showingQr());
    rig->server.setReply("GET", statusPath, FakeReply::json(200, statusReply({{"paid", false}})));
    QTRY_VERIFY(!polled->serverUnreachable());
    polled.reset();

    // The probe finds the server gone before the sheet's next poll.
    rig->connectivity->updateServerUrl(rig->server.url());
    rig->goOnline();
    // The first poll is 100 s away, so a change of the flag can come only from the connectivity
    // probe.
    auto probed = make(info(), order(), 100000, 100000);
    probed->start();
    probed->setConnectivity(rig->connectivity.get());
    QVERIFY(!probed->serverUnreachable());
    rig->goOffline();
    // The probe's news has to reach the sheet at once, within goOffline().
    QVERIFY(probed->serverUnreachable());
    engine->rootContext()->setContextProperty("qrState", probed.get());
    expectCleanLoad("import \"qrc:/screens/payment\"\nPosPaymentQrSheet { state: qrState }", QSize(412, 915), true);
    QVERIFY(find("qrUnreachableText")->isVisible());
    QVERIFY(find("qrCode")->isVisible());
    // The loaded items are bound to the sheet through a raw context pointer, so they are deleted
    // before the sheet leaves the scope. Clearing the list drops the pointers to the deleted
    // items.
    qDeleteAll(made);
    made.clear();
}

void TestPaymentQrSheet::cancelAsksFirstAndEndsOnce()
{
    rig->server.setReply("GET", statusPath, FakeReply::json(200, statusReply({{"paid", false}})));
    PosPaymentQrRequest request = requestFor(info(2));
    // With info(2) the countdown lasts two ticks of 25 ms, about 50 ms, which is enough to run out
    // while the question is open.
    PosPaymentQrSheetState::Services s = services(25, 100000);
    std::function<void(bool)> pending;
    QString askedAbout;
    // The answer is stored instead of given, so the test decides when the cashier replies, even
    // after the sheet has closed.
    s.confirmCancel = [&](const QString &gateway, QObject *, std::function<void(bool)> answer) {
        askedAbout = gateway;
        pending = std::move(answer);
    };
    auto sheet = std::make_unique<PosPaymentQrSheetState>(request, s);
    QSignalSpy finished(sheet.get(), &PosPaymentQrSheetState::finished);
    sheet->start();
    QTRY_VERIFY(sheet->paymentSessionId());
    sheet->cancelPayment();
    QCOMPARE(askedAbout, QStringLiteral("UPI QR"));
    pending(false); // "Keep waiting"
    // A "no" leaves the sheet open and able to ask again, which the next call does.
    QVERIFY(!sheet->closed());
    sheet->cancelPayment();
    // The countdown ends the sheet while the question is open; the late yes changes nothing.
    QTRY_COMPARE(finished.count(), 1);
    pending(true);
    QTest::qWait(50); // the late yes must change nothing: only time passes
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rig->displays.endings, QStringList{"expired"});
    QTRY_COMPARE(sessions->sessionForOrder(31)->status, PaymentSessionStatus::expired);

    // A confirmed cancel: session cancelled, display told once.
    PosPaymentQrSheetState::Services yes = services(100000, 100000);
    // The answer arrives inside the call that asks, so the sheet has to cope with a reply that
    // comes before the question returns.
    yes.confirmCancel = [](const QString &, QObject *, std::function<void(bool)> answer) { answer(true); };
    auto second = std::make_unique<PosPaymentQrSheetState>(request, yes);
    QSignalSpy secondFinished(second.get(), &PosPaymentQrSheetState::finished);
    second->start();
    QTRY_VERIFY(second->paymentSessionId());
    // The order's last known status was expired. Waiting for the new state first makes sure that
    // the cancelled status below comes from this sheet.
    QTRY_COMPARE(sessions->sessionForOrder(31)->status, PaymentSessionStatus::waitingPayment);
    second->cancelPayment();
    QTRY_COMPARE(secondFinished.count(), 1);
    QCOMPARE(sessions->sessionForOrder(31)->status, PaymentSessionStatus::cancelled);
    second.reset();
    // The list gathers the endings of both sheets, one entry each.
    QCOMPARE(rig->displays.endings, (QStringList{"expired", "cancelled"}));
}

// The guest pays while "Cancel payment?" is up: the question goes with the
// sheet, which says the guest paid; nothing is cancelled.
void TestPaymentQrSheet::paymentArrivingTakesTheCancelQuestionAway()
{
    // No confirmCancel is set in this test, so the question appears as the standard dialog, which
    // needs a host to show it.
    QVERIFY(load("PosOverlayHost { }", QSize(1024, 768)));
    PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
    ToastRecorder toasts;
    rig->server.setReply("GET", statusPath, FakeReply::json(200, statusReply({{"paid", false}})));
    auto sheet = make(info(), order(), 100000, 40);
    QSignalSpy finished(sheet.get(), &PosPaymentQrSheetState::finished);
    sheet->start();
    QTRY_VERIFY(sheet->paymentSessionId());
    sheet->cancelPayment();
    QTRY_COMPARE(overlays->topContent(), PosStandardDialogs::confirmDialogUrl.toString());

    // The reply changes only once the dialog is up, so the payment is sure to arrive while the
    // question is open.
    rig->server.setReply("GET", statusPath,
                         FakeReply::json(200, statusReply({{"paid", true},
                                                           {"order", QJsonObject{{"id", 31}, {"order_number", "1042"}}}})));
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(sheet->result() && sheet->result()->order);
    QTRY_VERIFY(overlays->topContent().isEmpty());
    QCOMPARE(toasts.messages(), QStringList{"Payment received for 1042"});
    QCOMPARE(sessions->sessionForOrder(31)->status, PaymentSessionStatus::paid);
    QCOMPARE(rig->displays.endings, QStringList{"success"});

    // The register's watch hears of it first: the sheet asks at once, not at its next poll.
    rig->server.setReply("GET", statusPath, FakeReply::json(200, statusReply({{"paid", false}})));
    // With polls 100 s apart, an end within the 3 s allowed below has to come from the sheet's
    // reaction to the session.
    auto slow = make(info(), order(), 100000, 100000);
    QSignalSpy slowFinished(slow.get(), &PosPaymentQrSheetState::finished);
    slow->start();
    QTRY_VERIFY(slow->paymentSessionId());
    QTRY_COMPARE(sessions->sessionForOrder(31)->status, PaymentSessionStatus::waitingPayment);
    slow->cancelPayment();
    QTRY_COMPARE(overlays->topContent(), PosStandardDialogs::confirmDialogUrl.toString());
    rig->server.setReply("GET", statusPath,
                         FakeReply::json(200, statusReply({{"paid", true},
                                                           {"order", QJsonObject{{"id", 31}, {"order_number", "1042"}}}})));
    // This marks the session as paid but hands over no order; the sheet gets that from its own
    // status request. The paid reply therefore has to be set before this line.
    posWait(sessions->reconcileAuthoritative(*slow->paymentSessionId(), QStringLiteral("paid")));
    QTRY_COMPARE_WITH_TIMEOUT(slowFinished.count(), 1, 3000);
    QTRY_VERIFY(overlays->topContent().isEmpty());
}

void TestPaymentQrSheet::answersAfterTheCloseAreDropped()
{
    // The answer takes 150 ms, which leaves time to take the sheet down while its request is under
    // way.
    rig->server.setReply("GET", statusPath,
                         FakeReply::json(200, statusReply({{"paid", true}, {"order", QJsonObject{{"id", 31}}}})).delayed(150));
    auto sheet = make(info());
    sheet->start();
    QTRY_COMPARE(rig->server.requestsTo("GET", statusPath).size(), 1);
    sheet->takeDown();
    sheet.reset();
    // takeDown() and the destruction after it together count as one cancel.
    QCOMPARE(rig->displays.endings, QStringList{"cancelled"});
    // 300 ms is twice the delay, so the late "paid" has had its chance to arrive.
    QTest::qWait(300); // a poll of the gone sheet must change nothing: only time passes
    QCOMPARE(rig->displays.endings, QStringList{"cancelled"});
    QVERIFY(sessions->sessionForOrder(31)->status != PaymentSessionStatus::paid);

    // A status that reports failure closes as failed with the toast.
    rig->server.setReply("GET", statusPath, FakeReply::json(200, statusReply({{"timed_out", true}})));
    auto failing = make(info());
    QSignalSpy finished(failing.get(), &PosPaymentQrSheetState::finished);
    failing->start();
    QTRY_COMPARE(finished.count(), 1);
    // The failed sheet still has a result, but one without an order.
    QVERIFY(!failing->result()->order);
}

void TestPaymentQrSheet::printSlipReportsItsOutcome()
{
    auto calls = std::make_shared<int>(0);
    PosPaymentQrRequest request = requestFor(info());
    PosPaymentQrSheetState::Services s = services(100000, 100000);
    // This printer fails at once. The sheet has to leave the printing state all the same and stay
    // open, since the guest can still pay.
    s.printSlip = [calls](qint64, QString, PosSession) { return recordSlip(calls, true); };
    PosPaymentQrSheetState sheet(request, s);
    sheet.start();
    sheet.printSlip();
    QTRY_VERIFY(!sheet.printing());
    QCOMPARE(*calls, 1);
    QVERIFY(!sheet.closed());

    // This build's receipt printer cannot print: the slip fails with the toast.
    ToastRecorder toasts;
    // No printSlip is set, so this sheet uses its default way of printing.
    PosPaymentQrSheetState plain(request, services(100000, 100000));
    plain.start();
    plain.printSlip();
    QTRY_VERIFY(!plain.printing());
    QCOMPARE(toasts.last(), QStringLiteral("Could not print QR slip"));
    QVERIFY(toasts.lastIsError());
}

void TestPaymentQrSheet::printButtonSpinsWhilePrinting()
{
    auto calls = std::make_shared<int>(0);
    // The gate is not started yet, so the slip hangs and the busy button can be looked at for as
    // long as needed. Being declared before the sheet, it also outlives it.
    QTimer gate;
    gate.setSingleShot(true);
    PosPaymentQrRequest request = requestFor(info());
    PosPaymentQrSheetState::Services s = services(100000, 100000);
    s.printSlip = [calls, &gate](qint64, QString, PosSession) { return slipAfter(calls, &gate); };
    PosPaymentQrSheetState sheet(request, s);
    sheet.start();
    engine->rootContext()->setContextProperty("qrState", &sheet);
    QVERIFY(load("import \"qrc:/screens/payment\"\nPosPaymentQrSheet { state: qrState }", QSize(1280, 800)));
    QQuickItem *print = find("qrPrint");
    QVERIFY(print);
    const auto spinning = [print] {
        // The spinner may be there but hidden, so being found is not enough.
        for (QQuickItem *spinner : print->findChildren<QQuickItem *>("buttonSpinner"))
            if (spinner->isVisible())
                return true;
        return false;
    };
    QVERIFY(!spinning());
    tap(print);
    QVERIFY(sheet.printing());
    QTRY_VERIFY(spinning());
    QCOMPARE(print->property("text").toString(), QStringLiteral("Printing…"));
    QVERIFY(!print->isEnabled());
    // The button is disabled by now; the second tap must not start a second slip.
    tap(print);
    QCOMPARE(*calls, 1);
    // A zero timeout fires at the next turn of the event loop, where the waiting slip resumes and
    // ends.
    gate.start(0);
    QTRY_VERIFY(!sheet.printing());
    QTRY_VERIFY(!spinning());
    QCOMPARE(print->property("text").toString(), QStringLiteral("Print slip"));
    QVERIFY(print->isEnabled());
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    // The sheet lives on the stack and the items still point to it, so they go first.
    qDeleteAll(made);
    made.clear();
}

void TestPaymentQrSheet::realTimersPollEveryFiveSeconds()
{
    rig->server.setReply("GET", statusPath,
                         FakeReply::json(200, statusReply({{"paid", true}, {"order", QJsonObject{{"id", 31}}}})));
    PosPaymentQrRequest request = requestFor(info(300));
    // The intervals are left alone here, so this is the test that runs at the sheet's own pace.
    PosPaymentQrSheetState::Services s;
    s.sessions = sessions.get();
    s.displays = &rig->displays;
    PosPaymentQrSheetState sheet(request, s);
    QSignalSpy finished(&sheet, &PosPaymentQrSheetState::finished);
    QElapsedTimer clock;
    clock.start();
    sheet.start();
    // A busy machine may deliver a tick late, never early.
    QTRY_COMPARE_WITH_TIMEOUT(sheet.secondsLeft(), 298, 4000);
    QVERIFY(clock.elapsed() >= 1900);
    // The first poll may come from about 4750 ms on. If a slow machine got here later than 4500
    // ms, a request would prove nothing, so the check is skipped.
    if (clock.elapsed() < 4500)
        QVERIFY(rig->server.requestsTo("GET", statusPath).isEmpty());
    // The default wait of 5 s would be too tight for a poll that comes after 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 8000);
    // 5 % off 5000 ms is 4750; the limit leaves another 50 ms.
    QVERIFY(clock.elapsed() >= 4700); // coarse timers may fire 5 % early
    QCOMPARE(sheet.result()->order->id, 31);
}

// The form picks the sheet's content: "hurry" gets 45 s instead of 300, and "unavailable" gets no
// payment, so its fetch fails.
void TestPaymentQrSheet::sheetLoadsClean_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    QTest::newRow("showing") << "showing" << QSize(1280, 800) << false;
    QTest::newRow("hurry dark") << "hurry" << QSize(1280, 800) << true;
    QTest::newRow("unavailable compact") << "unavailable" << QSize(400, 700) << false;
}

void TestPaymentQrSheet::sheetLoadsClean()
{
    QFETCH(QString, form);
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    rig->server.setReply("GET", statusPath, FakeReply::json(200, statusReply({{"paid", false}})));
    rig->server.setReply("GET", qrPath, FakeReply::json(500, QJsonObject{{"message", "no"}}));
    auto sheet = make(form == u"unavailable" ? std::nullopt : std::optional<PosOrderPaymentInfo>(info(form == u"hurry" ? 45 : 300)),
                      order(), 100000, 100000);
    sheet->start();
    // Only the "unavailable" form has a request to wait for; its button to try again appears once
    // the 500 has come back.
    QTRY_VERIFY(!sheet->loading());
    engine->rootContext()->setContextProperty("qrState", sheet.get());
    expectCleanLoad("import \"qrc:/screens/payment\"\nPosPaymentQrSheet { state: qrState }", size, dark);
    QVERIFY(find(form == u"unavailable" ? "qrTryAgain" : "qrCode"));
    // 45 s already counts as hurry. The sheet without a QR keeps the ordinary caption.
    QCOMPARE(find("timerCaption")->property("text").toString(), form == u"hurry" ? QStringLiteral("Hurry") : QStringLiteral("Left"));
    if (form == u"showing") {
        // A tap on the real button checks that the QML is wired to the state's hold, which the
        // other tests call directly.
        tap(find("qrHold"));
        QTRY_VERIFY(sheet->closed());
        QVERIFY(sheet->result()->held);
    }
    qDeleteAll(made);
    made.clear();
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included below;
// without it the meta-object code would be missing at link time.
QTEST_MAIN(TestPaymentQrSheet)
#include "tst_payment_qr_sheet.moc"

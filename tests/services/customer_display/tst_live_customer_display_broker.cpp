/*
 * Checks what the broker sends to the LAN displays and the USB displays, and in which order. Both
 * sides are replaced by recorders that write into one shared log, so a sale can be compared as a
 * single sequence across the two. The broker is built anew before each test and taken down once
 * the USB work has drained. The tests follow the order on screen through its results, the delayed
 * return to idle, cash payments, and failures on one side that must not stop the other. Lists are
 * compared at once where the calls go out directly, and with a wait where a delay or task is
 * involved.
 */
#include <QtTest>

#include <QCoroTimer>

#include "services/customer_display/customer_display_lan_service.h"
#include "services/customer_display/customer_display_usb_dispatcher.h"
#include "services/customer_display/live_customer_display_broker.h"
#include "support/pos_wait.h"
#include "support/recording_usb_display_dispatcher.h"
#include "utils/pos_errors.h"

namespace {

// Plays the LAN side and turns its calls into lines of the log. A missing optional value is
// written as "-", which keeps it apart from an empty string. The log is held by reference and must
// outlive this object.
class RecordingLan : public CustomerDisplayLanSink
{
public:
    explicit RecordingLan(DisplayCallLog &log) : log(log) {}
    bool failShowQr = false;

    // The line is logged as soon as the method is called, and the task finishes without ever
    // suspending.
    QCoro::Task<void> start() override
    {
        log.calls.append(QStringLiteral("lan start"));
        co_return;
    }
    void showQr(double amount, const std::optional<QString> &merchant, const QString &orderId,
                const QString &sessionId, const QString &qrData, const std::optional<QString> &logo,
                const std::optional<QString> &name, int timeoutSeconds) override
    {
        // Thrown before the line is added, so a failed call leaves no trace in the log and the
        // broker has to deal with the exception itself.
        if (failShowQr)
            throw PosStateError(QStringLiteral("lan down"));
        // The six strings are filled in together, then the timeout takes %7 and the amount %8. The
        // amount therefore ends the line although it is the first parameter.
        log.calls.append(QStringLiteral("lan qr %1|%2|%3|%4|%5|%6|%7|%8")
                             .arg(orderId, sessionId, qrData, merchant.value_or(QStringLiteral("-")),
                                  logo.value_or(QStringLiteral("-")), name.value_or(QStringLiteral("-")))
                             .arg(timeoutSeconds)
                             .arg(amount));
    }
    void clear(const QString &reason, const std::optional<QString> &sessionId) override
    {
        log.calls.append(QStringLiteral("lan clear %1 %2").arg(reason, sessionId.value_or(QStringLiteral("-"))));
    }
    void paymentSuccess(const QString &orderId, const QString &sessionId) override
    {
        log.calls.append(QStringLiteral("lan success %1 %2").arg(orderId, sessionId));
    }
    void paymentFailed(const QString &orderId, const QString &sessionId) override
    {
        log.calls.append(QStringLiteral("lan failed %1 %2").arg(orderId, sessionId));
    }
    void paymentExpired(const QString &orderId, const QString &sessionId) override
    {
        log.calls.append(QStringLiteral("lan expired %1 %2").arg(orderId, sessionId));
    }

private:
    DisplayCallLog &log;
};

} // namespace

class TestLiveCustomerDisplayBroker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aSaleInOrder();
    void resultsOnlyForTheOrderOnScreen_data();
    void resultsOnlyForTheOrderOnScreen();
    void idleHomeWhilePaymentOnScreen();
    void secondInitializeShowsIdleOnce();
    void cartCopyGetsTheRestaurantName();
    void failuresStayInTheLog();
    void anOversizedQrIsRefusedForTheLanDisplays();
    void cashSuccessEndsOnlyItsOwnPayment();
    void cashSuccessRightAfterTheCartEmptiedComesFirst();
    void aLineAddedWithinTheIdleDelayKeepsTheCart();

private:
    // Members are destroyed in reverse order, so the log goes last. The recorders write into it,
    // and the broker holds a plain pointer to the LAN recorder, so the broker must go before both.
    DisplayCallLog log;
    std::unique_ptr<RecordingLan> lan;
    std::shared_ptr<RecordingUsbDisplayDispatcher> usb;
    std::unique_ptr<LiveCustomerDisplayBroker> broker;
};

// Runs before each test function, and before each row of a table, so no order on screen carries
// over.
void TestLiveCustomerDisplayBroker::init()
{
    log.calls.clear();
    lan = std::make_unique<RecordingLan>(log);
    usb = std::make_shared<RecordingUsbDisplayDispatcher>(log);
    broker = std::make_unique<LiveCustomerDisplayBroker>(lan.get(), usb);
    // The blanks are deliberate: the expected lines below hold both texts trimmed.
    broker->updateBranding(QStringLiteral(" https://x/logo.png "), QStringLiteral(" Spice Route "));
}

void TestLiveCustomerDisplayBroker::cleanup()
{
    // Released first, because held work would keep the count from reaching zero. This also covers
    // a test that stopped while holding the dispatcher. The broker is dropped only after the work
    // is done.
    usb->held = false;
    QTRY_COMPARE(usb->pending, 0);
    broker.reset();
}

void TestLiveCustomerDisplayBroker::aSaleInOrder()
{
    posWait(broker->initialize());
    broker->showCart(QJsonObject{{QStringLiteral("items"), QJsonArray{QJsonObject{}}}});
    // The order number has blanks around it, to show where it is passed on as given and where it
    // is trimmed.
    broker->showPaymentQr(QStringLiteral(" A-17 "), QStringLiteral("Spice"), QStringLiteral("upi://pay"), 300,
                          QStringLiteral("spice@upi"), 125.5);
    // The comparison ignores the blanks, so "A-17" matches the " A-17 " just shown.
    QVERIFY(broker->displaysOrder(QStringLiteral("A-17")));
    // The result takes the order off the screen. Without it the idle call below would stop at the
    // empty cart, as it does while a payment is shown.
    broker->paymentSuccess(QStringLiteral("A-17"), QDateTime::currentDateTime(), 125.5);
    broker->showIdleHome();
    // On the LAN line the order number keeps its blanks while the session id is trimmed. The idle
    // part arrives after a delay, which is why the list is waited for.
    QTRY_COMPARE(log.calls, (QStringList{
        QStringLiteral("lan start"),
        QStringLiteral("usb startup https://x/logo.png Spice Route"),
        QStringLiteral("usb cart 1"),
        QStringLiteral("lan qr  A-17 |A-17|upi://pay|Spice|https://x/logo.png|Spice Route|300|125.5"),
        QStringLiteral("usb qr  A-17  upi://pay 300 spice@upi 125.5"),
        QStringLiteral("lan success A-17 A-17"),
        QStringLiteral("usb success A-17 125.5"),
        QStringLiteral("usb cart 0"),
        QStringLiteral("lan clear idle -"),
        QStringLiteral("usb dqr home"),
        QStringLiteral("usb idle https://x/logo.png Spice Route"),
    }));
    const CustomerDisplayStatus status = posWait(broker->hardwareStatus());
    QCOMPARE(status.device, std::optional<QString>(QStringLiteral("dqr222")));
}

// "call" picks the broker method, "order" is the number it is given, and "sent" is what must go
// out. An empty list means that the result is ignored.
void TestLiveCustomerDisplayBroker::resultsOnlyForTheOrderOnScreen_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("success, other order") << "success" << "A-2" << QStringList{};
    QTest::newRow("failed, other order") << "failed" << "A-2" << QStringList{};
    // The number matches without its blanks but is forwarded with them; only the session id at the
    // end of the LAN line is trimmed.
    QTest::newRow("success, blanks around") << "success" << " A-1  "
        << QStringList{QStringLiteral("lan success  A-1   A-1"), QStringLiteral("usb success  A-1   40")};
    QTest::newRow("failed") << "failed" << "A-1"
        << QStringList{QStringLiteral("lan failed A-1 A-1"), QStringLiteral("usb failed A-1")};
    QTest::newRow("expired") << "expired" << "A-1"
        << QStringList{QStringLiteral("lan expired A-1 A-1"), QStringLiteral("usb expired A-1")};
    // A cancelled payment reaches the LAN side as a clear with its reason and session, not as a
    // result of its own.
    QTest::newRow("cancelled") << "cancelled" << "A-1"
        << QStringList{QStringLiteral("lan clear cancelled A-1"), QStringLiteral("usb cancel A-1")};
}

void TestLiveCustomerDisplayBroker::resultsOnlyForTheOrderOnScreen()
{
    QFETCH(QString, call);
    QFETCH(QString, order);
    QFETCH(QStringList, sent);
    broker->showPaymentQr(QStringLiteral("A-1"), QString(), QStringLiteral("upi://a"), 60, QString(), 40);
    // The QR itself has been logged by now; dropping it leaves only what the result causes.
    log.calls.clear();
    if (call == QLatin1String("success"))
        broker->paymentSuccess(order, QDateTime::currentDateTime(), 40);
    else if (call == QLatin1String("failed"))
        broker->paymentFailed(order);
    else if (call == QLatin1String("expired"))
        broker->paymentExpired(order);
    else
        broker->paymentCancelled(order);
    // No waiting here: both sides have been called by the time the broker method returns.
    QCOMPARE(log.calls, sent);
    // A forwarded result takes the order off the screen, an ignored one leaves it there.
    QCOMPARE(broker->displaysOrder(QStringLiteral("A-1")), sent.isEmpty());

    // An empty order number is never on screen: its results are ignored.
    broker->showPaymentQr(QStringLiteral("  "), QString(), QStringLiteral("upi://a"), 60, QString(), 40);
    QVERIFY(log.calls.last().startsWith(QLatin1String("usb qr")));
    // A blank order number gives no session id, so "pos-qr" is used in its place. The LAN line is
    // the last but one, as the USB side is called second.
    QVERIFY(log.calls.at(log.calls.size() - 2).contains(QLatin1String("|pos-qr|")));
    log.calls.clear();
    // The number on screen is blank and so is this one, yet the two must not count as a match.
    broker->paymentExpired(QString());
    QVERIFY(log.calls.isEmpty());
    // Parking asks for no order number, so it can also remove the payment that no result could
    // reach.
    broker->parkHeldPayment();
    QCOMPARE(log.calls, (QStringList{QStringLiteral("lan clear held pos-qr"), QStringLiteral("usb clear")}));
    QVERIFY(!broker->paymentOnScreen());
}

void TestLiveCustomerDisplayBroker::idleHomeWhilePaymentOnScreen()
{
    broker->showPaymentQr(QStringLiteral("A-1"), QString(), QStringLiteral("upi://a"), 60, QString(), 40);
    log.calls.clear();
    broker->showIdleHome();
    // With a payment on screen, going idle only empties the cart on the USB side. A LAN clear or
    // an idle screen would wipe the QR the customer still has to scan.
    QTRY_COMPARE(log.calls, QStringList{QStringLiteral("usb cart 0")});
    // The emptied cart holds nothing but its item list; the restaurant name is not added, although
    // one is set.
    QCOMPARE(usb->carts.last(), (QJsonObject{{QStringLiteral("items"), QJsonArray()}}));
}

void TestLiveCustomerDisplayBroker::secondInitializeShowsIdleOnce()
{
    // The first call shows the startup screen. The second starts the LAN side again but shows idle
    // in place of startup.
    posWait(broker->initialize());
    log.calls.clear();
    posWait(broker->initialize());
    QCOMPARE(log.calls, (QStringList{QStringLiteral("lan start"), QStringLiteral("usb idle https://x/logo.png Spice Route")}));
}

void TestLiveCustomerDisplayBroker::cartCopyGetsTheRestaurantName()
{
    const QJsonObject cart{{QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Tea")}}}}};
    broker->showCart(cart);
    QCOMPARE(usb->carts.last().value(QStringLiteral("restaurant_name")).toString(), QStringLiteral("Spice Route"));
    // The name goes into a copy, so the caller's cart stays as it was.
    QVERIFY(!cart.contains(QStringLiteral("restaurant_name")));
    // A name of blanks counts as no name, so the key is left out instead of being sent empty.
    broker->updateBranding(std::nullopt, QStringLiteral("  "));
    broker->showCart(cart);
    QVERIFY(!usb->carts.last().contains(QStringLiteral("restaurant_name")));
}

void TestLiveCustomerDisplayBroker::failuresStayInTheLog()
{
    usb->fail = true;
    lan->failShowQr = true;
    // Expected messages are registered before the call that prints them, and the test fails if one
    // does not turn up.
    QTest::ignoreMessage(QtDebugMsg, "[CustomerDisplay] LAN QR skipped: lan down");
    QTest::ignoreMessage(QtDebugMsg, "[CustomerDisplay] port gone");
    broker->showPaymentQr(QStringLiteral("A-1"), QString(), QStringLiteral("upi://a"), 60, QString(), 40);
    QVERIFY(log.calls.last().startsWith(QLatin1String("usb qr"))); // the USB step still ran
    // The USB failure comes out of a task, so the test waits for it before changing the switches.
    QTRY_COMPARE(usb->pending, 0);

    usb->fail = false;
    lan->failShowQr = false;
    // This failure is an argument error and gets a message of its own, unlike the port failure
    // above.
    usb->failQrWithArgument = true;
    QTest::ignoreMessage(QtDebugMsg, "[CustomerDisplay] payment QR skipped: Invalid argument (upiUrl)");
    broker->showPaymentQr(QStringLiteral("A-2"), QString(), QStringLiteral("upi://a"), 60, QString(), 40);
    QTRY_COMPARE(usb->pending, 0);
}

void TestLiveCustomerDisplayBroker::anOversizedQrIsRefusedForTheLanDisplays()
{
    const int limit = customer_display_protocol::maxQrDataBytes;
    // Exactly at the limit the QR is still accepted, so both sides log a line.
    broker->showPaymentQr(QStringLiteral("A-1"), QString(), QString(limit, QLatin1Char('x')), 60, QString(), 40);
    QCOMPARE(log.calls.size(), 2);
    QVERIFY(log.calls.first().startsWith(QLatin1String("lan qr")));
    log.calls.clear();

    // "é" is two bytes: one character past the limit in bytes.
    const QString oversized = QString(limit - 1, QLatin1Char('x')) + QStringLiteral("é");
    // The text holds as many characters as the limit, but (limit - 1) + 2 = limit + 1 bytes. The
    // message must give the bytes.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("[CustomerDisplay] LAN QR skipped: the payment QR has %1 "
                                                               "bytes, more than the %2 a display takes.")
                                                    .arg(limit + 1)
                                                    .arg(limit)));
    broker->showPaymentQr(QStringLiteral("A-2"), QString(), oversized, 60, QString(), 40);
    QCOMPARE(log.calls.size(), 1);
    QVERIFY(log.calls.first().startsWith(QLatin1String("usb qr"))); // the USB displays judge it themselves
    // The refusal concerns the LAN side only; the order still counts as being on screen and can
    // receive its result.
    QVERIFY(broker->displaysOrder(QStringLiteral("A-2")));
}

void TestLiveCustomerDisplayBroker::cashSuccessEndsOnlyItsOwnPayment()
{
    // While held, USB work does not finish, so the cash payment stays on screen for as long as the
    // test needs.
    usb->held = true;
    broker->showCashPaymentSuccess(QStringLiteral(" C-9 "), 80);
    QVERIFY(broker->paymentOnScreen());
    // Before the success screens are written: no LAN clear, no USB idle, and not repeated later.
    broker->showIdleHome();
    // The cash success goes to the USB side alone, with its number trimmed. The idle call that
    // follows is reduced to the empty cart.
    QTRY_COMPARE(log.calls, (QStringList{QStringLiteral("usb success C-9 80"), QStringLiteral("usb cart 0")}));
    // The QR replaces the cash payment on screen while the cash task is still waiting.
    broker->showPaymentQr(QStringLiteral("Q-1"), QString(), QStringLiteral("upi://q"), 60, QString(), 10);
    usb->held = false;
    QTRY_COMPARE(usb->pending, 0);
    // Two lines from before and two for the QR make 4. A fifth would mean that the suppressed idle
    // had been made up for later.
    QCOMPARE(log.calls.size(), 4); // the QR on both sides, nothing more
    // The cash task ended after a QR was shown: that QR is still on screen.
    QVERIFY(broker->displaysOrder(QStringLiteral("Q-1")));

    usb->fail = true;
    QTest::ignoreMessage(QtDebugMsg, "[CustomerDisplay] port gone");
    broker->showCashPaymentSuccess(QStringLiteral("C-10"), 5);
    // The payment ends with its task, whether or not the screen was written; otherwise one broken
    // display would block the way to idle.
    QTRY_VERIFY(!broker->paymentOnScreen()); // cleared although the screen failed
}

// The register empties the cart, then reports the cash: the success screen
// goes out first and returns to ready by itself; no idle before or after it.
void TestLiveCustomerDisplayBroker::cashSuccessRightAfterTheCartEmptiedComesFirst()
{
    broker->showCart(QJsonObject{{QStringLiteral("items"), QJsonArray{QJsonObject{}}}});
    log.calls.clear();
    // This only starts the idle delay. The cash success comes before it runs out and cancels it,
    // so not even the empty cart is sent.
    broker->showIdleHome();
    broker->showCashPaymentSuccess(QStringLiteral("C-1"), 20);
    QTRY_VERIFY(!broker->paymentOnScreen());
    QTest::qWait(400); // nothing more may be shown: only time passes
    QCOMPARE(log.calls, QStringList{QStringLiteral("usb success C-1 20")});

    // A cart emptied with no sale still reaches idle.
    broker->showIdleHome();
    // One line for the success and four for the idle sequence make 5, which shows that the
    // cancelled delay does not block a later one.
    QTRY_COMPARE(log.calls.size(), 5);
    QCOMPARE(log.calls.mid(1), (QStringList{QStringLiteral("usb cart 0"), QStringLiteral("lan clear idle -"),
                                            QStringLiteral("usb dqr home"),
                                            QStringLiteral("usb idle https://x/logo.png Spice Route")}));
}

// The cart emptied and a line added again within the idle delay: the cart
// stays on the display and no idle screen follows it.
void TestLiveCustomerDisplayBroker::aLineAddedWithinTheIdleDelayKeepsTheCart()
{
    // The delay is running when the new cart arrives, and showing a cart cancels it.
    broker->showIdleHome();
    broker->showCart(QJsonObject{{QStringLiteral("items"), QJsonArray{QJsonObject{}}}});
    QTest::qWait(400); // nothing more may be shown: only time passes
    // Only the new cart is logged; an emptied cart sent late would have wiped the line just added.
    QCOMPARE(log.calls, QStringList{QStringLiteral("usb cart 1")});
}

// Runs on a core application without a GUI. The .moc include after it is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestLiveCustomerDisplayBroker)
#include "tst_live_customer_display_broker.moc"

// The README's walk-through against the demo server, through the whole
// application object: every request the app makes on the way, and while the
// register then stands ready, has a scripted answer.
#include <QtTest>

#include <QDir>
#include <QRegularExpression>

#include <memory>

#include "demo_server/demo_printer.h"
#include "screens/lock_screen_state.h"
#include "services/printing/print_job_coordinator.h"
#include "services/printing/usb_printer_config.h"
#include "support/held_port.h"
#include "support/demo_app_rig.h"
#include "support/esc_pos_paper.h"
#include "support/loopback_printer.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"
#include "utils/json_utils.h"

namespace {

// The amount at the end of a row ("-?12.50"); none when the line has none.
std::optional<double> amountOf(const QString &line)
{
    static const QRegularExpression trailing(QStringLiteral("(-?)[^0-9-]*([0-9][0-9,]*\\.[0-9]{2})$"));
    const QRegularExpressionMatch match = trailing.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const double value = match.captured(2).remove(u',').toDouble();
    return match.captured(1).isEmpty() ? value : -value;
}

// The amount of the first line that starts with the label.
std::optional<double> rowAmount(const QStringList &lines, const QString &label)
{
    for (const QString &line : lines) {
        if (line.startsWith(label))
            return amountOf(line);
    }
    return std::nullopt;
}

QList<QByteArray> jobFiles(const QString &folder)
{
    QList<QByteArray> jobs;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("job-*.prn")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            jobs << file.readAll();
    }
    return jobs;
}

} // namespace

class TestDemoRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void readmeRoadIsFullyScripted_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("picksBranch");
        QTest::addColumn<QString>("pin");
        QTest::newRow("manager, two branches") << QStringLiteral("manager@kovra-demo.test") << true
                                               << QStringLiteral("123456");
        QTest::newRow("cashier, one branch") << QStringLiteral("cashier@kovra-demo.test") << false
                                             << QStringLiteral("246802");
    }
    void readmeRoadIsFullyScripted()
    {
        QFETCH(QString, email);
        QFETCH(bool, picksBranch);
        QFETCH(QString, pin);
        QVERIFY(preferences.renew());
        DemoAppRig app;
        QVERIFY(app.start());
        PosController &c = app.controller();
        // A new device opens on the sign-in screen with the built-in address.
        app.saveDemoServer();
        QCOMPARE(c.phase(), PosAppPhase::login);

        posWait(app.login.signIn(email, QStringLiteral("demo1234")));
        QVERIFY2(!c.errorMessage(), qPrintable(c.errorMessage().value_or(QString())));
        QCOMPARE(c.phase(), PosAppPhase::modePicker);
        posWait(c.selectWorkMode(PosWorkMode::register_));
        if (picksBranch) {
            QTRY_COMPARE(c.phase(), PosAppPhase::contextPicker);
            posWait(c.selectBranch(1));
        }
        QTRY_COMPARE(c.phase(), PosAppPhase::terminalPicker);
        QVERIFY(c.bootstrap());
        const QList<PosTerminalInfo> terminals = c.bootstrap()->posTerminals;
        const auto counter = std::find_if(terminals.begin(), terminals.end(),
                                          [](const PosTerminalInfo &t) { return t.name == u"Front counter"; });
        QVERIFY(counter != terminals.end());
        posWait(c.selectTerminal(*counter));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);
        // What the register asks for by itself once it stands ready lands meanwhile.
        QTest::qWait(2500);

        // The lock screen's pad takes the PIN the demo prints.
        QCOMPARE(pin.size(), LockScreenState::pinLength);
        posWait(app.root->connectivity()->checkConnectivity());
        c.lockSession();
        QTRY_COMPARE(c.phase(), PosAppPhase::locked);
        const bool unlocked = posWait(c.unlockWithPin(pin));
        QVERIFY2(unlocked, qPrintable(c.errorMessage().value_or(QStringLiteral("no message"))));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);

        // scripts/demo run again: a new demo server on the kept sessions and a
        // new app, which opens signed in.
        app.root.reset();
        const quint16 port = app.demo.port();
        app.demo.close();
        held_port::hold(port);
        DemoBranch again;
        again.restoreSessions(app.demo.sessions());
        held_port::release(port);
        QVERIFY(again.listen(port));
        app.root = std::make_unique<BrevanoPosApp>();
        app.root->start();
        QTRY_COMPARE(app.controller().phase(), PosAppPhase::ready);
        QTest::qWait(1500); // a run of some length before the exit
        app.root.reset();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        PosDatabase::setInstance(nullptr);
        SecretStore::setShared(nullptr);

        const QStringList unscripted = app.demo.unscriptedRequests() + again.unscriptedRequests();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }

    // A sale printed on the demo's printer: the receipt's lines add up on
    // paper, the kitchen ticket says when, what and for whom; and a demo
    // server started again goes on with its orders, held tickets and numbers.
    void receiptAddsUpAndNumbersGoOnAfterRestart()
    {
        QVERIFY(preferences.renew());
        DemoAppRig app;
        QVERIFY(app.start());
        QTemporaryDir jobs;
        QObject printerOwner;
        quint16 printerPort = 0;
        QVERIFY(demo::startDemoPrinter(&printerOwner, 0, jobs.path(), &printerPort));
        UsbPrinterStorage::save(loopbackPrinterConfig(printerPort));

        PosController &c = app.controller();
        app.saveDemoServer();
        posWait(app.login.signIn(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
        posWait(c.selectWorkMode(PosWorkMode::register_));
        QTRY_COMPARE(c.phase(), PosAppPhase::terminalPicker);
        posWait(c.selectTerminal(c.bootstrap()->posTerminals.first()));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);

        const QList<MenuItem> items = c.bootstrap()->categories.first().items;
        QVERIFY(items.size() >= 2);
        CartLine first;
        first.item = items.at(0);
        first.quantity = 2;
        c.addToCart(first);
        CartLine second;
        second.item = items.at(1);
        c.addToCart(second);
        CartDiscount discount;
        discount.type = QStringLiteral("percent");
        discount.value = 10;
        c.setDiscount(discount);
        // A busy machine can stall the first health probe past its timeout; the
        // register then rightly queues the sale offline, which is not this road.
        QTRY_VERIFY_WITH_TIMEOUT(posWait(app.root->connectivity()->checkConnectivity()), 30000);
        const PlacedPosOrder sale = posWait(c.submitOrder(true, QStringLiteral("cash"), 5000.0));
        QCOMPARE(sale.orderNumber, QStringLiteral("1001"));
        KotEnqueueOptions cashier;
        cashier.cashierCheckout = true;
        posWait(app.root->printJobs()->enqueueKot(sale.id, sale.orderNumber, QStringLiteral("pos"), cashier));
        posWait(app.root->printJobs()->enqueueReceipt(sale.id, sale.orderNumber));
        QTRY_COMPARE_WITH_TIMEOUT(jobFiles(jobs.path()).size(), 2, 30000);

        QStringList receipt;
        QStringList ticket;
        for (const QByteArray &job : jobFiles(jobs.path()))
            (job.contains("TOTAL") ? receipt : ticket) = paperLines(job);
        const QString paper = receipt.join(u'\n');
        double items_ = 0;
        // indexOf takes whole-line matches.
        const int subtotalAt = int(receipt.indexOf(QRegularExpression(QStringLiteral("Subtotal.*"))));
        const int firstDivider = int(receipt.indexOf(QRegularExpression(QStringLiteral("-{10,}"))));
        QVERIFY2(firstDivider > 0 && subtotalAt > firstDivider, qPrintable(paper));
        for (int i = firstDivider + 1; i < subtotalAt; ++i) {
            if (receipt.at(i).contains(QRegularExpression(QStringLiteral("^[0-9]+ x "))))
                items_ += amountOf(receipt.at(i)).value_or(0);
        }
        const double subtotal = rowAmount(receipt, QStringLiteral("Subtotal")).value_or(-1);
        QCOMPARE(qRound(items_ * 100), qRound(subtotal * 100));
        // Subtotal, discount, charges and taxes added (an included tax only
        // shown) give the total on the paper.
        double sum = 0;
        int totalAt = -1;
        for (int i = subtotalAt; i < receipt.size(); ++i) {
            if (receipt.at(i).startsWith(QStringLiteral("TOTAL"))) {
                totalAt = i;
                break;
            }
            if (!receipt.at(i).contains(QStringLiteral(" incl.)")))
                sum += amountOf(receipt.at(i)).value_or(0);
        }
        QVERIFY2(totalAt > 0, qPrintable(paper));
        const double total = amountOf(receipt.at(totalAt)).value_or(-1);
        QVERIFY2(qAbs(sum - total) < 0.011, qPrintable(paper));
        QVERIFY2(rowAmount(receipt, QStringLiteral("Discount")).value_or(0) < 0, qPrintable(paper));
        QVERIFY2(paper.contains(QStringLiteral("Service charge")), qPrintable(paper));
        QVERIFY2(paper.contains(QStringLiteral("State tax (6%)")), qPrintable(paper));
        const double paid = rowAmount(receipt, QStringLiteral("Paid by Cash")).value_or(-1);
        QCOMPARE(qRound(paid * 100), qRound(total * 100));
        const double tendered = rowAmount(receipt, QStringLiteral("Tendered")).value_or(-1);
        const double change = rowAmount(receipt, QStringLiteral("Change")).value_or(-1);
        QCOMPARE(tendered, 5000.0);
        QCOMPARE(qRound((tendered - change) * 100), qRound(paid * 100));
        QVERIFY2(paper.contains(QStringLiteral("Cashier: ")), qPrintable(paper));
        QVERIFY2(paper.contains(QStringLiteral("Token ")), qPrintable(paper));
        QVERIFY2(receipt.filter(QRegularExpression(QStringLiteral("^(Dine in|Takeaway)"))).size() == 1, qPrintable(paper));
        const QString kot = ticket.join(u'\n');
        QVERIFY2(kot.contains(QStringLiteral("Order 1001")) && kot.contains(QStringLiteral("Token ")), qPrintable(kot));
        QVERIFY2(kot.contains(QStringLiteral("2 x ") + items.at(0).name), qPrintable(kot));
        QVERIFY2(kot.contains(QRegularExpression(QStringLiteral("[0-9]{1,2}:[0-9]{2}"))), qPrintable(kot));

        // A held ticket, then the demo server stops and starts again.
        c.addToCart(second);
        const PlacedPosOrder held = posWait(c.parkCurrentTicket());
        QCOMPARE(held.orderNumber, QStringLiteral("1002"));
        const QJsonObject kept = app.demo.savedState();
        const quint16 port = app.demo.port();
        app.demo.close();
        held_port::hold(port);
        DemoBranch again;
        again.restoreSessions(app.demo.sessions());
        again.restoreState(kept);
        held_port::release(port);
        QVERIFY(again.listen(port));
        QCOMPARE(again.orderCount(), 2);
        QCOMPARE(again.orders().at(1).value(QStringLiteral("status")).toString(), QStringLiteral("held"));
        c.addToCart(first);
        const PlacedPosOrder next = posWait(c.submitOrder(true, QStringLiteral("card")));
        QCOMPARE(next.orderNumber, QStringLiteral("1003"));
        QVERIFY(parseJsonInt(again.orders().at(2).value(QStringLiteral("token")))
                > parseJsonInt(again.orders().at(1).value(QStringLiteral("token"))));

        app.root.reset();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        PosDatabase::setInstance(nullptr);
        SecretStore::setShared(nullptr);
    }
};

QTEST_MAIN(TestDemoRoad)
#include "tst_demo_road.moc"

/*
 * Drives a demo branch over HTTP through the real client, PosApi, and checks sign-in, orders,
 * tables, shifts, opening hours, the menu editor and what survives a restart. Most tests use a
 * branch inside the test process, made anew by init; some replace it through start() with options
 * of their own, and then must sign in again because the tokens belong to the old one. Three tests
 * start the demo program itself and read its addresses from the banner it prints. Failures are
 * compared as HTTP status numbers through statusOf, and short builders make the order lines and
 * inputs that the tests share.
 */
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <functional>
#include <memory>

#include "demo_server/demo_branch.h"
#include "demo_server/demo_sample_data.h"
#include "models/admin_models.h"
#include "models/bootstrap.h"
#include "screens/register/input/order_barcode_scan.h"
#include "services/menu_import/menu_spreadsheet_export.h"
#include "services/pos_api.h"
#include "support/pos_wait.h"
#include "utils/totals.h"

// The demo server driven by the real client, as the app drives it.

// moc reads the class without the file's own definitions: the program's
// tests are always slots, and skip in a build without the program.
#ifndef KOVRA_DEMO_SERVER_PROGRAM
#define KOVRA_DEMO_SERVER_PROGRAM ""
#endif

namespace {

bool hasProgram()
{
    return !QStringLiteral(KOVRA_DEMO_SERVER_PROGRAM).isEmpty();
}

// The two accounts differ in what they may do: the manager has two branches and makes the
// back-office changes below, while the cashier belongs to branch 1 alone. They share one password.
const QString managerEmail = QStringLiteral("manager@kovra-demo.test");
const QString cashierEmail = QStringLiteral("cashier@kovra-demo.test");
const QString password = QStringLiteral("demo1234");

// The HTTP status of a failed call, -1 for a failure without one, 0 for success.
template <typename T>
int statusOf(QCoro::Task<T> task)
{
    // Waits for the call and drops its result. Exceptions other than PosApiException pass through,
    // so they aren't mistaken for a status.
    try {
        posWait(std::move(task));
    } catch (const PosApiException &failure) {
        // A failure without a status, such as a connection that broke, must not look like a
        // refusal by the server, so it gets -1, which matches neither an HTTP code nor the 0 of
        // success.
        return failure.statusCode().value_or(-1);
    }
    return 0;
}

// The variant and the modifiers are left out of the JSON when not given, instead of being sent as
// null or empty. The resume test compares a stored cart with this object as a whole, so a further
// key here would break it.
QJsonObject line(qint64 itemId, int quantity, std::optional<qint64> variantId = std::nullopt,
                 const QList<qint64> &options = {})
{
    QJsonObject json{{"menu_item_id", itemId}};
    if (variantId)
        json.insert("variant_id", *variantId);
    json.insert("quantity", quantity);
    if (!options.isEmpty()) {
        QJsonArray modifiers;
        for (const qint64 option : options)
            modifiers.append(QJsonObject{{"modifier_option_id", option}, {"quantity", 1}});
        json.insert("modifiers", modifiers);
    }
    return json;
}

// A dine-in order at terminal 11 unless the caller changes it, so the branch's dine-in charges
// apply. An empty payment is meant for parked tickets; as a normal sale it is refused. Two orders
// in one test need different keys, because a repeated key returns the first order.
PosOrderInput order(QJsonArray items, QJsonObject payment, QString key = {}, std::optional<qint64> tableId = std::nullopt)
{
    PosOrderInput input;
    input.items = std::move(items);
    input.orderType = QStringLiteral("dine_in");
    input.terminalId = 11;
    input.tableId = tableId;
    input.registerPayment = std::move(payment);
    input.idempotencyKey = std::move(key);
    return input;
}

// Two burgers cooked medium with cheese, one double espresso: 30.20 before charges.
QJsonArray burgersAndCoffee()
{
    // Item 201 has a required choice and is refused without options, so 5012 and 5021 can't simply
    // be left out. The burgers come to 27.00 and the espresso to 3.20.
    return {line(201, 2, std::nullopt, {5012, 5021}), line(501, 1, 5002)};
}

// The 100 is more than the orders here cost, so cash sales have change to give back, which the
// receipt and shift checks rely on.
const QJsonObject cash{{"method", "cash"}, {"cash_tendered", 100}};
const QJsonObject payLater{{"method", "pay_later"}};

// Gives an empty object for an unknown id. Its fields then read as empty strings, so a status
// check fails, and isEmpty() tells that a table is gone.
QJsonObject tableById(const QJsonObject &payload, qint64 id)
{
    for (const QJsonValue &table : payload.value("tables").toArray()) {
        if (table.toObject().value("id").toInteger() == id)
            return table.toObject();
    }
    return {};
}

using SessionCall = std::function<int(PosApi &, const PosSession &)>;

} // namespace

// Lets QTest keep the function in a data column and fetch it again. The declaration has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(SessionCall)

class TestDemoServer : public QObject
{
    Q_OBJECT

private:
    // May be called again in a test to replace the branch from init. The new one has its own
    // address and knows none of the old tokens, so signIn has to come afterwards.
    void start(const DemoBranch::Options &options)
    {
        branch = std::make_unique<DemoBranch>(options);
        QVERIFY(branch->listen());
    }

    // Signs in at whichever branch is running now. The account's default branch is used, since
    // none is named.
    PosSession signIn(const QString &email)
    {
        return posWait(api.login(email, password, branch->url())).session;
    }

    std::unique_ptr<DemoBranch> branch;
    PosApi api;
    // The options hold a function that reads this member, so assigning to it moves the time of a
    // branch that is already running.
    QDateTime clock; // the demo's time, for the weekly hours

private slots:
    // Client state kept for the whole process is cleared first, so that one test's calls don't
    // influence the next. The two approval polls are what approvesPairingAfterPolls counts on: the
    // first poll is pending, the second is paired.
    void init()
    {
        PosApi::resetProcessStateForTesting();
        DemoBranch::Options options;
        options.pairingApprovalPolls = 2;
        start(options);
    }

    void cleanup() { branch.reset(); }

    // The program as scripts/demo runs it: its brand logos are drawn with text,
    // and a request for one must not take the server down.
    void theProgramServesItsBrandLogos()
    {
        if (!hasProgram())
            QSKIP("built without the demo server program");
        QProcess server;
        server.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 lets the system choose a free port, so tests can run beside another server. The
        // chosen one is then read from the banner.
        server.start(QStringLiteral(KOVRA_DEMO_SERVER_PROGRAM),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--printer-port"), QStringLiteral("0")});
        QVERIFY(server.waitForStarted());
        QByteArray output;
        QString address;
        // readAll gives just the bytes that came since the last call, so each retry appends them
        // before looking. The 13 below is the length of "Listening on ", which leaves the address
        // up to the end of its line.
        QTRY_VERIFY_WITH_TIMEOUT((output += server.readAll(), output.contains("Listening on ") && output.contains('\n')), 30000);
        const qsizetype at = output.indexOf("Listening on ") + 13;
        address = QString::fromUtf8(output.mid(at, output.indexOf('\n', at) - at)).trimmed();
        // The banner's sign-ins: a PIN column only where there is a PIN.
        QTRY_VERIFY_WITH_TIMEOUT((output += server.readAll(), output.contains("kiosk@kovra-demo.test / demo1234\n")),
                                 30000);
        QVERIFY2(output.contains("manager@kovra-demo.test / demo1234 / PIN 123456\n"), output.constData());
        QVERIFY2(!output.contains("/ PIN \n"), output.constData());
        // The kiosk account has to come after the heading for those without a PIN; the check above
        // makes sure that no line ends in an empty PIN.
        QVERIFY2(output.indexOf("Without a POS PIN yet") < output.indexOf("kiosk@kovra-demo.test"), output.constData());
        QNetworkAccessManager net;
        for (const char *name : {"restaurant.png", "admin.png", "powered.png"}) {
            std::unique_ptr<QNetworkReply> reply(net.get(QNetworkRequest(QUrl(address + "/media/demo/brand/" + name))));
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 30000);
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            // Decoding the reply shows that it is a real picture and not an error page sent with a
            // success status.
            QVERIFY2(!QImage::fromData(reply->readAll()).isNull(), name);
        }
        // Looked at after the three requests, since a crash while drawing would show as a stopped
        // process.
        QCOMPARE(server.state(), QProcess::Running);
        server.kill();
        server.waitForFinished();
    }

    // The printer and the customer display alone, as scripts/demo runs them
    // beside the server so that both stay through its outages: the printer
    // saves what it gets, the display logs its commands, no HTTP is served.
    void theProgramRunsThePrinterAlone()
    {
        if (!hasProgram())
            QSKIP("built without the demo server program");
        QTemporaryDir jobs;
        QVERIFY(jobs.isValid());
        const QString displayLog = jobs.filePath(QStringLiteral("dqr222.log"));
        QProcess printer;
        printer.setProcessChannelMode(QProcess::MergedChannels);
        printer.start(QStringLiteral(KOVRA_DEMO_SERVER_PROGRAM),
                      {QStringLiteral("--printer-only"), QStringLiteral("--printer-port"), QStringLiteral("0"),
                       QStringLiteral("--printer-jobs"), jobs.path(), QStringLiteral("--dqr222-log"), displayLog});
        QVERIFY(printer.waitForStarted());
        QByteArray output;
        const QByteArray announced = "Receipt printer: LAN printer 127.0.0.1:";
        const QByteArray display = "Customer display: DQR-222 on ";
        // Waits for the display's line and for a newline at the end of the output, so that the
        // port cut out below isn't half a line. The display's line is the last one needed here.
        QTRY_VERIFY_WITH_TIMEOUT((output += printer.readAll(), output.contains(display) && output.endsWith('\n')), 30000);
        QVERIFY2(output.contains(announced), output.constData());
        const qsizetype portAt = output.indexOf(display) + display.size();
        // The device name stands between the marker and the next comma. It is a pseudo-terminal,
        // so the display can be driven like a serial port without hardware.
        const QString displayPort = QString::fromUtf8(output.mid(portAt, output.indexOf(',', portAt) - portAt));
        QVERIFY2(displayPort.startsWith(QStringLiteral("/dev/pts/")), output.constData());
        QVERIFY(QFile::exists(displayLog));
        QVERIFY2(!output.contains("Listening on "), output.constData());
        const qsizetype at = output.indexOf(announced) + announced.size();
        // toUShort gives 0 for text that isn't a port number, which the next check refuses.
        const quint16 port = output.mid(at, output.indexOf(',', at) - at).toUShort();
        QVERIFY2(port > 0, output.constData());

        // The length is given because the job holds a zero byte; without it the array would end
        // there and the last three bytes would be lost.
        const QByteArray job("\x1b@receipt\n\x1bp\x00\x19\xfa", 15);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket.waitForConnected(10000));
        socket.write(job);
        QVERIFY(socket.waitForBytesWritten(10000));
        socket.disconnectFromHost();
        // The folder is new, so the first job gets number 1. Another process writes the file,
        // hence the polling.
        const QString saved = jobs.filePath(QStringLiteral("job-0001.prn"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), 30000);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The job must be saved byte for byte, with the zero byte and the control codes.
        QCOMPARE(file.readAll(), job);
        QCOMPARE(printer.state(), QProcess::Running);
        printer.kill();
        printer.waitForFinished();
    }

    // A QR payment completes on a status poll, a GET: the program stopped
    // and started again with its state file still holds the order paid, and
    // its close card counts nothing owed, so nobody charges the guest twice.
    void theProgramKeepsAQrPaymentAcrossARestart()
    {
        if (!hasProgram())
            QSKIP("built without the demo server program");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString state = dir.filePath(QStringLiteral("state.json"));
        const QString sessions = dir.filePath(QStringLiteral("sessions.json"));
        // Gives the address, or an empty string on failure: QVERIFY returns without a value, so it
        // can't be used in a lambda that returns one. Both runs get the same state and session
        // files. The sign-in heading is awaited because the address is expected to be printed by
        // then.
        const auto startProgram = [&](QProcess &server) {
            server.setProcessChannelMode(QProcess::MergedChannels);
            server.start(QStringLiteral(KOVRA_DEMO_SERVER_PROGRAM),
                         {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--printer-port"),
                          QStringLiteral("0"), QStringLiteral("--state"), state, QStringLiteral("--sessions"), sessions});
            if (!server.waitForStarted())
                return QString();
            QByteArray output;
            if (!QTest::qWaitFor([&] { return (output += server.readAll()).contains("Staff sign-in"); }, 30000))
                return QString();
            const qsizetype at = output.indexOf("Listening on ") + 13;
            return QString::fromUtf8(output.mid(at, output.indexOf('\n', at) - at)).trimmed();
        };

        QProcess first;
        const QString address = startProgram(first);
        QVERIFY(!address.isEmpty());
        // Not const, because the same session, with its token, is pointed at the second server
        // later. That token is known there through the sessions file.
        PosSession manager = posWait(api.login(managerEmail, password, address)).session;
        posWait(api.openShift(manager, QString(), 100));
        PosOrderInput sale;
        sale.items = QJsonArray{line(501, 1, 5002)};
        sale.orderType = QStringLiteral("takeaway");
        // This method leaves the order unpaid at first and makes it a QR payment, which the status
        // polls below complete.
        sale.registerPayment = QJsonObject{{"method", "stripe"}};
        sale.idempotencyKey = QStringLiteral("qr-sale");
        const PlacedPosOrder placed = posWait(api.createOrder(manager, sale));
        QVERIFY(placed.isQrPayment());
        bool paid = false;
        // Stops at the first poll that reports the order paid, and gives up after five, so the
        // test doesn't depend on the exact number.
        for (int poll = 0; poll < 5 && !paid; ++poll)
            paid = posWait(api.fetchPaymentStatus(manager, placed.id)).value("paid").toBool();
        QVERIFY(paid);
        // A killed process can't save on its way out, so the payment must already have been in the
        // state file when the poll was answered.
        first.kill(); // stopped at once, as an outage stops it
        first.waitForFinished();

        QProcess second;
        const QString again = startProgram(second);
        QVERIFY(!again.isEmpty());
        // The second run also chose its own port, so the address has to be replaced.
        manager.serverUrl = again;
        const QJsonObject status = posWait(api.fetchPaymentStatus(manager, placed.id));
        QVERIFY(status.value("paid").toBool());
        // The shift was opened before the stop, so this call also shows that the open shift came
        // back. The order counts as one sale in it and nothing is owed.
        const PosShiftCloseSummary card = posWait(api.fetchShiftCloseSummary(manager));
        QCOMPARE(card.unpaidOrdersCount, qint64(0));
        QCOMPARE(card.ordersCount, qint64(1));
        second.kill();
        second.waitForFinished();
    }

    void signsInAndLoadsTheBranch()
    {
        const StaffLoginResult login = posWait(api.login(managerEmail, password, branch->url()));
        QCOMPARE(login.session.serverUrl, branch->url());
        QCOMPARE(login.session.restaurantId, qint64(1));
        QCOMPARE(login.session.branchId, qint64(1));
        QVERIFY(login.session.hasPosPin);
        QVERIFY(login.profile.needsContextPicker()); // two branches
        QVERIFY(login.profile.permissions.contains(QStringLiteral("access_pos")));

        const PosBootstrap boot = posWait(api.bootstrap(login.session));
        QCOMPARE(boot.restaurant.name, QStringLiteral("Kovra Bistro"));
        QCOMPARE(boot.branch.id, qint64(1));
        QCOMPARE(boot.categories.size(), 6);
        // The sample menu is counted once over all categories. The numbers below are fixed by the
        // demo data, so adding an item there means changing them here. Item 105 is the one
        // switched off and 403 the one outside its time slot; other tests order both.
        int items = 0;
        int photos = 0;
        int switchedOff = 0;
        int offSlot = 0;
        bool variants = false;
        bool modifiers = false;
        bool translated = false;
        for (const MenuCategory &category : boot.categories) {
            // A category without a translation gives its own name back, so one that differs is
            // enough to prove that translations arrive.
            translated = translated || category.localizedName(QStringLiteral("es")) != category.name;
            for (const MenuItem &item : category.items) {
                ++items;
                photos += item.imageUrl ? 1 : 0;
                switchedOff += item.isAvailable ? 0 : 1;
                offSlot += item.isOutsideSchedule() ? 1 : 0;
                variants = variants || !item.variants.isEmpty();
                modifiers = modifiers || !item.modifiers.isEmpty();
            }
        }
        QCOMPARE(items, 41);
        QCOMPARE(photos, 4);
        QCOMPARE(switchedOff, 1);
        QCOMPARE(offSlot, 1);
        QVERIFY(variants && modifiers && translated);
        QVERIFY(!boot.popularItems.isEmpty());
        QCOMPARE(boot.restaurant.taxSettings.taxes.size(), 2);
        QVERIFY(boot.restaurant.serviceCharge.enabled);
        QCOMPARE(boot.posTerminals.size(), 2);
        QCOMPARE(boot.permissions, login.profile.permissions);
        QVERIFY(!boot.currentShift);

        const PosSyncStatus sync = posWait(api.fetchSync(login.session));
        QVERIFY(sync.menuRevision && !sync.menuRevision->isEmpty());
        // Nothing changed between the two calls, so the poll must report the revision that came
        // with the bootstrap. If they differed, a register would reload for nothing.
        QVERIFY(sync.bootstrapRevision == boot.sync.bootstrapRevision);
        QCOMPARE(posWait(api.fetchMe(login.session)).user.name, QStringLiteral("Maya Patel"));
    }

    void switchesBranchAndSignsOut()
    {
        const PosSession manager = signIn(managerEmail);
        const StaffProfile switched = posWait(api.switchBranch(manager, 2));
        QCOMPARE(switched.currentBranchId.value_or(0), qint64(2));
        // The branch remembers the switch for this token, so a later request reports it too.
        QCOMPARE(posWait(api.fetchMe(manager)).currentBranchId.value_or(0), qint64(2));
        // The client's session still names branch 1 after the switch, so a copy with the new
        // branch is used to load it.
        const PosBootstrap boot = posWait(api.bootstrap(manager.copyWith({.branchId = 2})));
        QCOMPARE(boot.branch.name, QStringLiteral("Harbour Front"));
        // Its own print settings come with it (Main Street prints with the defaults).
        QCOMPARE(boot.receiptSettings.paper, QStringLiteral("56mm"));
        QCOMPARE(boot.receiptSettings.headerText, std::optional<QString>(QStringLiteral("Welcome to Harbour Front")));
        QCOMPARE(boot.receiptSettings.orderNumberLabel, QStringLiteral("Order # "));
        QVERIFY(boot.receiptSettings.token.enabledForChannel(QStringLiteral("pos")));

        // The cashier works at branch 1 only.
        const PosSession cashier = signIn(cashierEmail);
        QCOMPARE(statusOf(api.switchBranch(cashier, 2)), 403);
        // Naming the other branch in the session doesn't get round the refusal: the bootstrap
        // checks the assignment as well.
        QCOMPARE(statusOf(api.bootstrap(cashier.copyWith({.branchId = 2}))), 403);

        posWait(api.logout(manager));
        // Signing out ends this token alone; the cashier's, checked next, still works.
        QCOMPARE(statusOf(api.fetchMe(manager)), 401);
        QCOMPARE(statusOf(api.fetchMe(cashier)), 0);
    }

    // The three rows must get the same status, so the answer doesn't tell a wrong password from an
    // unknown address by its code.
    void rejectsWrongCredentials_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<qint64>("branchId"); // 0: none sent

        QTest::newRow("wrong password") << managerEmail << QStringLiteral("demo12345") << qint64(0);
        QTest::newRow("unknown e-mail") << QStringLiteral("nobody@kovra-demo.test") << password << qint64(0);
        QTest::newRow("branch not assigned") << cashierEmail << password << qint64(2);
    }

    void rejectsWrongCredentials()
    {
        QFETCH(QString, email);
        QFETCH(QString, secret);
        QFETCH(qint64, branchId);
        // Restaurant and branch are sent together or not at all. The 0 in the data stands for
        // none, since a table column can't leave the value out as neatly.
        const auto restaurant = branchId ? std::optional<qint64>(1) : std::nullopt;
        const auto branchSent = branchId ? std::optional<qint64>(branchId) : std::nullopt;
        QCOMPARE(statusOf(api.login(email, secret, branch->url(), restaurant, branchSent)), 422);
    }

    // The calls return tasks of different types, so each row wraps its own call and hands back
    // just the status. Nothing is sent until the test calls the function.
    void rejectsAnUnknownToken_data()
    {
        QTest::addColumn<SessionCall>("call");

        QTest::newRow("me") << SessionCall([](PosApi &api, const PosSession &s) { return statusOf(api.fetchMe(s)); });
        QTest::newRow("bootstrap") << SessionCall(
            [](PosApi &api, const PosSession &s) { return statusOf(api.bootstrap(s)); });
        QTest::newRow("sync") << SessionCall([](PosApi &api, const PosSession &s) { return statusOf(api.fetchSync(s)); });
        QTest::newRow("tables") << SessionCall(
            [](PosApi &api, const PosSession &s) { return statusOf(api.fetchTables(s)); });
        QTest::newRow("verify PIN") << SessionCall(
            [](PosApi &api, const PosSession &s) { return statusOf(api.verifyPosPin(s, QStringLiteral("123456"))); });
        QTest::newRow("shift open") << SessionCall(
            [](PosApi &api, const PosSession &s) { return statusOf(api.openShift(s, {}, 0)); });
        QTest::newRow("create order") << SessionCall([](PosApi &api, const PosSession &s) {
            return statusOf(api.createOrder(s, order(burgersAndCoffee(), cash)));
        });
        QTest::newRow("order list") << SessionCall(
            [](PosApi &api, const PosSession &s) { return statusOf(api.fetchRecentOrders(s, QStringLiteral("all"), 20)); });
    }

    void rejectsAnUnknownToken()
    {
        QFETCH(SessionCall, call);
        const PosSession session = signIn(managerEmail);
        PosSession forged = session;
        // A real token with one letter added shows that the whole token is compared, not its
        // beginning.
        forged.token = session.token + QStringLiteral("x");
        QCOMPARE(call(api, forged), 401);
        // The same call with the real token must succeed, which proves that the 401 came from the
        // token and not from a badly formed request. For that reason the rows use input that the
        // manager may send.
        QCOMPARE(call(api, session), 0);
    }

    void createsAnOrderOncePerIdempotencyKey()
    {
        const PosSession session = signIn(managerEmail);
        const PosBootstrap boot = posWait(api.bootstrap(session));

        const PlacedPosOrder first = posWait(api.createOrder(session, order(burgersAndCoffee(), cash, "key-1")));
        // The same key returns the stored order with its id and number, so a client that resends
        // after a lost answer doesn't charge twice.
        const PlacedPosOrder replay = posWait(api.createOrder(session, order(burgersAndCoffee(), cash, "key-1")));
        QVERIFY(first.id > 0);
        QCOMPARE(replay.id, first.id);
        QCOMPARE(replay.orderNumber, first.orderNumber);
        QCOMPARE(branch->orderCount(), 1);

        // Priced from the menu with the branch's charges, as the register previews it.
        const QList<QJsonObject> lineMaps{QJsonObject{{"menu_item_id", 201}, {"quantity", 2}},
                                          QJsonObject{{"menu_item_id", 501}, {"quantity", 1}}};
        // The client's own calculation runs on the settings from the bootstrap and has to reach
        // the server's total. The subtotal of 30.20 is passed in, so the lines given here don't
        // need their prices, variant or options.
        const OrderTotalsPreview preview = computeOrderTotalsPreview(
            lineMaps, QStringLiteral("dine_in"), boot.restaurant.orderTypeCharges, boot.restaurant.serviceCharge,
            boot.restaurant.orderTypeSurchargeSettings, boot.restaurant.taxSettings, 30.20);
        QCOMPARE(branch->orders().first().value("subtotal").toDouble(), 30.20);
        QVERIFY(first.total);
        QCOMPARE(*first.total, preview.computation.total);
        // The total must exceed the subtotal, or the comparison above could pass with no charges
        // applied on either side.
        QVERIFY(*first.total > 30.20);
        // A missing amount becomes -1, so it can't pass as nothing due.
        QCOMPARE(first.amountDue.value_or(-1), 0.0);
        QVERIFY(!first.isQrPayment());

        const QJsonObject viewed = posWait(api.fetchOrderForView(session, first.id));
        QCOMPARE(viewed.value("payment_status").toString(), QStringLiteral("paid"));
        // Change is what was tendered less the total with charges, not less the subtotal.
        QCOMPARE(viewed.value("change_given").toDouble(), roundMoney(100 - *first.total));

        const PlacedPosOrder other = posWait(api.createOrder(session, order(burgersAndCoffee(), cash, "key-2")));
        QVERIFY(other.id != first.id);
        QCOMPARE(branch->orderCount(), 2);
        const QJsonObject recent = posWait(api.fetchRecentOrders(session, QStringLiteral("today"), 20));
        QCOMPARE(recent.value("orders").toArray().size(), 2);
        // Recent orders come newest first, so the second sale leads the list.
        QCOMPARE(recent.value("orders").toArray().first().toObject().value("id").toInteger(), other.id);
    }

    // A sale queued offline keeps the token its guest holds; the branch never
    // gives that token to another order, nor its own tokens to the sale.
    void anOfflineSaleKeepsTheTokenItsGuestHolds()
    {
        const PosSession session = signIn(managerEmail);
        const PlacedPosOrder online = posWait(api.createOrder(session, order(burgersAndCoffee(), cash, "online-1")));
        PosOrderInput queued = order(burgersAndCoffee(), cash, "offline-1");
        // The sale brings its own token, which the branch must take over as it is.
        queued.offlineToken = QStringLiteral("L2");
        const PlacedPosOrder synced = posWait(api.createOrder(session, queued));
        QCOMPARE(synced.token, std::optional<QString>("L2"));
        const PlacedPosOrder next = posWait(api.createOrder(session, order(burgersAndCoffee(), cash, "online-2")));
        // The synced sale used none of the branch's own numbers. If the first online sale got 1,
        // the tokens run 1, L2, 2, and the twin below gets 3.
        QCOMPARE(next.token, std::optional<QString>(QString::number(online.token->toInt() + 1)));

        // Another register's sale with the same mark is renumbered, never doubled.
        queued.idempotencyKey = QStringLiteral("offline-2");
        const PlacedPosOrder twin = posWait(api.createOrder(session, queued));
        QCOMPARE(twin.token, std::optional<QString>(QString::number(online.token->toInt() + 2)));
        const QJsonObject viewed = posWait(api.fetchOrderForView(session, synced.id));
        QCOMPARE(viewed.value("token").toString(), QStringLiteral("L2"));
    }

    // The slips the register prints: kitchen ticket and receipt by number or
    // id, and the payment QR's slip, all as print objects.
    void servesPrintableSlips()
    {
        const PosSession session = signIn(cashierEmail);
        // Left unpaid, because the payment QR's slip is asked for further down.
        const PlacedPosOrder placed = posWait(api.createOrder(session, order(burgersAndCoffee(), payLater, "slips")));
        const QJsonObject kot = posWait(api.fetchKotByOrderNumber(session, placed.orderNumber));
        const QJsonArray slips = kot.value("slips").toArray();
        QCOMPARE(slips.size(), 1);
        QCOMPARE(slips.first().toObject().value("document_type").toString(), QStringLiteral("kot"));
        const QString kotText = QString::fromUtf8(QJsonDocument(slips.first().toObject()).toJson());
        // Two burgers on one line print as a quantity, so the kitchen ticket must hold "2 x " in
        // one of its commands.
        QVERIFY(kotText.contains(QStringLiteral("2 x ")));
        QVERIFY(kotText.contains(placed.orderNumber));

        const QJsonObject byId = posWait(api.fetchReceipt(session, placed.id));
        QCOMPARE(byId.value("document_type").toString(), QStringLiteral("receipt"));
        // In the branch's currency (USD), as the register's offline receipt.
        const QString receiptText = QString::fromUtf8(QJsonDocument(byId).toJson());
        // The quote before the dollar sign is part of the JSON text, so the check finds a string
        // that starts with the currency, as an amount does.
        QVERIFY2(receiptText.contains(QStringLiteral("\"$")) && !receiptText.contains(QStringLiteral("Rs ")),
                 qPrintable(receiptText));
        // Order numbers run across the branches: the receipt names its branch and address.
        const demo::BranchInfo home = demo::branches().first();
        QVERIFY(!home.address.isEmpty());
        QVERIFY2(receiptText.contains(home.name) && receiptText.contains(home.address), qPrintable(receiptText));
        // By number or by id, the receipt must be the same object, so a reprint reads like the
        // first print.
        QCOMPARE(posWait(api.fetchReceiptByOrderNumber(session, true, placed.orderNumber)), byId);
        // The slash and the question mark mean something in a URL. The number has to arrive whole
        // and simply be unknown, which gives a 404.
        QCOMPARE(statusOf(api.fetchKotByOrderNumber(session, QStringLiteral("A/1?x"))), 404);

        // Scan to print: both slips carry the order's code, and what the
        // register reads from it, or from the same typed in, finds the order.
        const QString code = QStringLiteral("ORD-") + placed.orderNumber;
        // Collects the data of the QR commands. Comparing the list as a whole demands exactly one
        // code on each slip, and the same one on both.
        for (const QJsonObject &slip : {slips.first().toObject(), byId}) {
            QStringList carried;
            for (const QJsonValue &command : slip.value("commands").toArray()) {
                if (command.toObject().value("type").toString() == u"qr")
                    carried << command.toObject().value("data").toString();
            }
            QCOMPARE(carried, QStringList{code});
        }
        // A scanner or a typing cashier may change the case or add blanks, so the three forms must
        // lead to the same number, and from there to the same slips as before.
        for (const QString &scanned : {code, code.toLower(), QStringLiteral(" %1 ").arg(code)}) {
            QVERIFY2(OrderBarcodeScan::isOrderReference(scanned), qPrintable(scanned));
            const std::optional<QString> number = OrderBarcodeScan::parseOrderNumber(scanned);
            QVERIFY2(number, qPrintable(scanned));
            QCOMPARE(posWait(api.fetchReceiptByOrderNumber(session, false, *number)), byId);
            QCOMPARE(posWait(api.fetchKotByOrderNumber(session, *number)), kot);
        }
        // The prefix alone holds no number and must not find some order by accident.
        QCOMPARE(statusOf(api.fetchReceiptByOrderNumber(session, false, QStringLiteral("ORD-"))), 404);

        QNetworkAccessManager network;
        // This slip is asked for over plain HTTP, so the token and the accepted type are set by
        // hand.
        QNetworkRequest request(QUrl(branch->url() + QStringLiteral("/api/v1/pos/orders/%1/payment/qr/print").arg(placed.id)));
        request.setRawHeader("Authorization", "Bearer " + session.token.toUtf8());
        request.setRawHeader("Accept", "application/json");
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QJsonObject slip = QJsonDocument::fromJson(reply->readAll()).object().value("data").toObject();
        // A dollar branch's QR pays in dollars on the gateway's page, never as rupees over UPI.
        bool hasQr = false;
        for (const QJsonValue &command : slip.value("commands").toArray()) {
            const QString data = command.toObject().value("data").toString();
            // The three conditions must hold for one and the same command. The page's address in
            // one place and the currency in another wouldn't count.
            hasQr = hasQr || (data.startsWith(QStringLiteral("https://pay.kovra-demo.test/order/"))
                              && data.contains(QStringLiteral("currency=USD")) && !data.contains(QStringLiteral("INR")));
        }
        QVERIFY(hasQr);
    }

    // The day's sales summary names the restaurant and branch and prints
    // labels, never the order's raw keys.
    void salesSummarySlipReadsAsWords()
    {
        const PosSession session = signIn(cashierEmail);
        posWait(api.createOrder(session, order(burgersAndCoffee(), cash, "summary")));
        const PosBootstrap boot = posWait(api.bootstrap(session));
        QNetworkAccessManager network;
        // The slip is read here as JSON commands, before a printer turns them into bytes, so
        // labels can be compared as whole strings.
        QNetworkRequest request(QUrl(branch->url() + QStringLiteral("/api/v1/pos/reports/thermal-print?type=summary")));
        request.setRawHeader("Authorization", "Bearer " + session.token.toUtf8());
        request.setRawHeader("Accept", "application/json");
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QStringList texts;
        for (const QJsonValue &c : QJsonDocument::fromJson(reply->readAll()).object().value("data").toObject()
                                       .value("commands").toArray()) {
            const QJsonObject command = c.toObject();
            // A row with two columns keeps its label in "left"; other commands have "text". A
            // command with neither adds an empty string, which keeps the positions in the list.
            texts << (command.contains("left") ? command.value("left").toString() : command.value("text").toString());
        }
        // The entry at position 0 is passed over; the next three must be the restaurant, the
        // branch and the title, in that order.
        QCOMPARE(texts.mid(1, 3), (QStringList{boot.restaurant.name, boot.branch.name, "SUMMARY"}));
        QVERIFY2(texts.contains("Cash") && texts.contains("Dine in"), qPrintable(texts.join(" | ")));
        // QStringList::contains compares whole entries and minds the case, so "Cash" doesn't count
        // as "cash".
        QVERIFY(!texts.contains("cash") && !texts.contains("dine_in"));
    }

    void paysAnOpenOrderOnTheFloor()
    {
        const PosSession session = signIn(cashierEmail);
        // Ordered for table 103 and left unpaid, which is what makes the table occupied.
        const PlacedPosOrder open = posWait(api.createOrder(session, order(burgersAndCoffee(), payLater, "t3", 103)));
        // The whole bill is due, since pay later takes nothing at the start.
        QVERIFY(open.total && open.amountDue == open.total);

        QJsonObject tables = posWait(api.fetchTables(session));
        QCOMPARE(tables.value("tables").toArray().size(), 8);
        QCOMPARE(tables.value("table_areas").toArray().size(), 2);
        QCOMPARE(tableById(tables, 103).value("status").toString(), QStringLiteral("occupied"));
        QCOMPARE(posWait(api.fetchFloorOrders(session)).size(), 1);
        QVERIFY(posWait(api.fetchOpenOrders(session)).isEmpty()); // a table's bill is not a held ticket

        const QJsonObject paid = posWait(api.payOrder(session, open.id, QJsonObject{{"method", "card"}}));
        QCOMPARE(paid.value("order").toObject().value("payment_status").toString(), QStringLiteral("paid"));
        QCOMPARE(paid.value("order").toObject().value("amount_due").toDouble(), 0.0);
        tables = posWait(api.fetchTables(session));
        // Nobody marked this table as seated, so paying its one bill frees it at once. The next
        // test shows the other case.
        QCOMPARE(tableById(tables, 103).value("status").toString(), QStringLiteral("available"));
        QVERIFY(posWait(api.fetchFloorOrders(session)).isEmpty());

        // A second payment for a settled order is refused with 422, while an order that doesn't
        // exist is a 404. The client can tell the two apart.
        QCOMPARE(statusOf(api.payOrder(session, open.id, QJsonObject{{"method", "card"}})), 422);
        QCOMPARE(statusOf(api.payOrder(session, 999, QJsonObject{{"method", "card"}})), 404);
    }

    // A seated party that pays at the register leaves its table closed for
    // the bill (no bill to ask for any more) until the waiter clears it; the
    // next party seated there is not taken for paid.
    void aSeatedTableThatPaysWaitsToBeCleared()
    {
        const PosSession session = signIn(cashierEmail);
        // The party is seated by hand before it orders. That is the difference from the test
        // above, where the order alone made the table occupied.
        posWait(api.updateTableStatus(session, 104, "occupied"));
        const PlacedPosOrder sent = posWait(api.sendToKitchen(session, order(burgersAndCoffee(), payLater, "t4", 104)));
        QCOMPARE(tableById(posWait(api.fetchTables(session)), 104).value("status").toString(), QStringLiteral("occupied"));
        posWait(api.payOrder(session, sent.id, QJsonObject{{"method", "card"}}));
        // Closed for the bill, not available: the guests have paid but still sit there, so the
        // picker must not offer the table yet.
        QCOMPARE(tableById(posWait(api.fetchTables(session)), 104).value("status").toString(), QStringLiteral("billing"));
        // Nothing is left to pay, so a request for the bill is refused.
        QCOMPARE(statusOf(api.requestBill(session, sent.id, "full", QString(), {}, std::nullopt)), 422);

        posWait(api.updateTableStatus(session, 104, "cleaning"));
        QCOMPARE(tableById(posWait(api.fetchTables(session)), 104).value("status").toString(), QStringLiteral("cleaning"));
        QTest::qWait(5); // a later clock reading for the next change
        posWait(api.updateTableStatus(session, 104, "occupied"));
        // The old paid bill belongs to the party before. If it still counted, the table would jump
        // back to billing as soon as new guests sat down.
        QCOMPARE(tableById(posWait(api.fetchTables(session)), 104).value("status").toString(), QStringLiteral("occupied"));
    }

    // A table the back office adds is one the register's picker lists and an
    // order can be placed at; one it deletes is gone from both.
    void tablesAddedInTheBackOfficeReachTheRegister()
    {
        const PosSession manager = signIn(managerEmail);
        const PosSession cashier = signIn(cashierEmail);
        // The area's id is read from the branch instead of being written here, since the back
        // office needs an existing one.
        const qint64 area = posWait(api.fetchTables(cashier)).value("table_areas").toArray().first().toObject()
                                .value("id").toInteger();
        const QJsonObject made = posWait(api.createAdminTable(
            manager, PosJsonBody().add(QStringLiteral("name"), QStringLiteral("X9")).add(QStringLiteral("capacity"), 4).add(QStringLiteral("table_area_id"), area)));
        const qint64 id = made.value("id").toInteger();
        QVERIFY(id > 0);
        const QJsonObject tables = posWait(api.fetchTables(cashier));
        QCOMPARE(tableById(tables, id).value("name").toString(), QStringLiteral("X9"));
        // The demo branch starts with eight tables, so the new one makes nine.
        QCOMPARE(tables.value("tables").toArray().size(), 9);
        // The payload lists tables twice, in one flat list and inside their areas. The new table
        // must be in both, or a picker built on areas would miss it.
        bool inArea = false;
        for (const QJsonValue &each : tables.value("table_areas").toArray()) {
            for (const QJsonValue &table : each.toObject().value("tables").toArray())
                inArea = inArea || table.toObject().value("id").toInteger() == id;
        }
        QVERIFY(inArea);
        // The table is usable, not just listed: an order for it is accepted, and it turns occupied
        // as the sample tables do.
        const PlacedPosOrder placed = posWait(api.createOrder(cashier, order(burgersAndCoffee(), payLater, "x9", id)));
        QVERIFY(placed.id > 0);
        QCOMPARE(tableById(posWait(api.fetchTables(cashier)), id).value("status").toString(), QStringLiteral("occupied"));

        // A table without an area still has to reach the register, so it is looked up in the flat
        // list.
        const QJsonObject loose = posWait(api.createAdminTable(manager, PosJsonBody().add(QStringLiteral("name"), QStringLiteral("Z7")).add(QStringLiteral("capacity"), 2)));
        posWait(api.deleteAdminTable(manager, 101));
        const QJsonObject after = posWait(api.fetchTables(cashier));
        QCOMPARE(tableById(after, loose.value("id").toInteger()).value("name").toString(), QStringLiteral("Z7"));
        // The deleted table is missing from the payload altogether, not shown with some closed
        // status.
        QVERIFY(tableById(after, 101).isEmpty());
    }

    // Hold parks the cart as an open, unpaid ticket; an update reprices it and
    // the ticket reads back with its lines for resuming.
    void parksAndUpdatesAHeldTicket()
    {
        const PosSession session = signIn(cashierEmail);
        // An empty payment is accepted here, whereas a normal order without a method is refused: a
        // parked ticket has nothing to settle yet.
        const PlacedPosOrder held = posWait(api.parkOrder(session, order(burgersAndCoffee(), QJsonObject{}, "h1")));
        QVERIFY(held.id > 0);
        QVERIFY(held.amountDue && held.total && *held.amountDue == *held.total);
        QCOMPARE(posWait(api.fetchOpenOrders(session)).size(), 1);

        // The new lines replace the old ones. Two espressos come to 6.40 instead of 30.20, so the
        // total must fall; had they been added to the ticket, it would rise.
        const PlacedPosOrder updated = posWait(api.syncOpenOrder(session, held.id, order({line(501, 2, 5002)}, {})));
        QVERIFY(updated.total && *updated.total < *held.total);
        // What is due follows the new price, since nothing has been paid so far.
        QCOMPARE(updated.amountDue, updated.total);
        QCOMPARE(statusOf(api.syncOpenOrder(session, 999, order({line(501, 1)}, {}))), 404);

        const QJsonObject paid = posWait(api.payOrder(session, held.id, QJsonObject{{"method", "cash"}}));
        QCOMPARE(paid.value("order").toObject().value("payment_status").toString(), QStringLiteral("paid"));
        // Once paid, the ticket is closed to changes, or its lines could drift from the money that
        // was taken.
        QCOMPARE(statusOf(api.syncOpenOrder(session, held.id, order({line(501, 1)}, {}))), 422);

        const PlacedPosOrder other = posWait(api.parkOrder(session, order({line(501, 1, 5002)}, QJsonObject{}, "h2")));
        const QJsonObject resume = posWait(api.fetchOrderForResume(session, other.id));
        // The cart comes back in the shape in which it was sent, so the register can load it as it
        // is and park it again.
        QCOMPARE(resume.value("cart").toArray(), (QJsonArray{line(501, 1, 5002)}));
        QCOMPARE(resume.value("form").toObject().value("type").toString(), QStringLiteral("dine_in"));
    }

    // The register lists and counts every open order as a held ticket: the
    // list holds the parked tickets still to pay, not the branch's other
    // unpaid orders (a guest's online order, a tab, a table's round).
    void openOrdersAreTheParkedTicketsStillToPay()
    {
        const PosSession session = signIn(cashierEmail);
        QNetworkAccessManager network;
        // This address belongs to the demo and needs no session; it makes the branch receive an
        // order as if a guest had placed it.
        std::unique_ptr<QNetworkReply> online(
            network.post(QNetworkRequest(QUrl(branch->url() + "/demo/new-order?source=online")), QByteArray()));
        QTRY_VERIFY(online->isFinished());
        QCOMPARE(online->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        posWait(api.createOrder(session, order(burgersAndCoffee(), payLater, "tab")));
        posWait(api.sendToKitchen(session, order(burgersAndCoffee(), payLater, "round", 103)));
        posWait(api.createOrder(session, order(burgersAndCoffee(), cash, "paid")));
        const PlacedPosOrder held = posWait(api.parkOrder(session, order(burgersAndCoffee(), QJsonObject{}, "h1")));
        // Parked like the first ticket and then cancelled. The third is parked and then paid. Both
        // have left the open list for different reasons.
        const PlacedPosOrder dropped = posWait(api.parkOrder(session, order(burgersAndCoffee(), QJsonObject{}, "h2")));
        posWait(api.updateOrderStatus(session, dropped.id, QStringLiteral("cancelled"), false,
                                      QStringLiteral("duplicate_order")));
        const PlacedPosOrder settled = posWait(api.parkOrder(session, order(burgersAndCoffee(), QJsonObject{}, "h3")));
        posWait(api.payOrder(session, settled.id, QJsonObject{{"method", "card"}}));

        const QList<QJsonObject> open = posWait(api.fetchOpenOrders(session));
        // Of the seven orders made here just one is still parked and unpaid. The others are a
        // guest's order, a tab, a table's round, a paid sale, and the two tickets that were
        // cancelled or settled.
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first().value("id").toInteger(), held.id);
        QCOMPARE(open.first().value("status").toString(), QStringLiteral("held"));
    }

    // Photos come without a session; a missing one is a 404. Switched-off
    // items are refused, an item outside its slot is sold.
    void servesPhotosAndSaleFlags()
    {
        QNetworkAccessManager network;
        // The replies are children of the network manager, so they are freed with it at the end of
        // the test.
        QNetworkReply *ok = network.get(QNetworkRequest(QUrl(branch->url() + "/media/demo/burger.svg")));
        QTRY_VERIFY(ok->isFinished());
        QCOMPARE(ok->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(ok->readAll().startsWith("<svg"));
        QNetworkReply *missing = network.get(QNetworkRequest(QUrl(branch->url() + "/media/demo/missing-salmon.svg")));
        QTRY_VERIFY(missing->isFinished());
        QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);

        const PosSession session = signIn(cashierEmail);
        // Items 105 and 403 are both marked in the menu, but differ in force: switched off refuses
        // the sale, while outside its time slot is left to the cashier's judgement.
        QCOMPARE(statusOf(api.createOrder(session, order({line(105, 1)}, cash))), 422);
        QCOMPARE(statusOf(api.createOrder(session, order({line(403, 1)}, cash))), 0);
    }

    // A photo uploaded with an item is kept and served, so the menu editor's
    // Image column shows it; a JSON edit cannot point the item elsewhere.
    void keepsAnUploadedItemPhoto()
    {
        const PosSession manager = signIn(managerEmail);
        const AdminMenuPayload before = posWait(api.fetchAdminMenu(manager));
        const qint64 itemId = before.categories.first().items.first().id;
        // A small picture drawn in memory, so the test needs no file on disk. Its bytes are kept
        // for the comparison at the end.
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
        // The body has no fields, so the upload must work by itself without a change to the item's
        // name or price.
        posWait(api.updateAdminMenuItem(manager, itemId, PosJsonBody(),
                                        PosMemoryFile{png, QStringLiteral("dish.png"), QStringLiteral("image/png")}));
        PosJsonBody elsewhere;
        // An edit that names a picture on another host. The call itself goes through, but the item
        // must keep the uploaded one.
        elsewhere.add(QStringLiteral("image_url"), QJsonValue(QStringLiteral("https://elsewhere.example/x.png")));
        posWait(api.updateAdminMenuItem(manager, itemId, elsewhere));

        const AdminMenuPayload after = posWait(api.fetchAdminMenu(manager));
        const std::optional<QString> address = after.categories.first().items.first().imageUrl;
        QVERIFY2(address && address->startsWith(u"/media/demo-uploads/"), qPrintable(address.value_or(QString())));
        QNetworkAccessManager network;
        // The address in the menu is a path on the branch, so the server's own address goes in
        // front of it.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(branch->url() + *address))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // The same bytes come back: the photo is stored as sent, not scaled or encoded again.
        QCOMPARE(reply->readAll(), png);
    }

    void kioskBranchHasNoMenuYet()
    {
        const PosSession session = signIn(QStringLiteral("kiosk@kovra-demo.test"));
        QCOMPARE(session.branchId, qint64(3));
        const PosBootstrap boot = posWait(api.bootstrap(session));
        // The categories exist but hold no items, so the client has to cope with a menu that has
        // headings and nothing to sell.
        QCOMPARE(boot.categories.size(), 2);
        for (const MenuCategory &category : boot.categories)
            QVERIFY(category.items.isEmpty());
        QVERIFY(boot.popularItems.isEmpty());
    }

    void refusesInvalidOrders_data()
    {
        QTest::addColumn<QJsonArray>("items");
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<qint64>("tableId"); // 0: none

        QTest::newRow("no items") << QJsonArray() << cash << qint64(0);
        QTest::newRow("unknown item") << QJsonArray{line(9999, 1)} << cash << qint64(0);
        // Variant 3011 exists in no list of item 501, so the pair is refused instead of being sold
        // at the wrong price.
        QTest::newRow("variant of another item") << QJsonArray{line(501, 1, 3011)} << cash << qint64(0);
        // Item 201 without options lacks its required choice.
        QTest::newRow("required choice missing") << QJsonArray{line(201, 1)} << cash << qint64(0);
        // Table ids begin with the branch number, so 201 belongs to branch 2, while the manager is
        // signed in at branch 1.
        QTest::newRow("table of another branch") << burgersAndCoffee() << cash << qint64(201);
        // Five is less than the 30.20 of the items alone, before charges are added.
        QTest::newRow("too little cash") << burgersAndCoffee() << QJsonObject{{"method", "cash"}, {"cash_tendered", 5}}
                                         << qint64(0);
        QTest::newRow("no payment method") << burgersAndCoffee() << QJsonObject() << qint64(0);
    }

    void refusesInvalidOrders()
    {
        QFETCH(QJsonArray, items);
        QFETCH(QJsonObject, payment);
        QFETCH(qint64, tableId);
        const PosSession session = signIn(managerEmail);
        const auto table = tableId ? std::optional<qint64>(tableId) : std::nullopt;
        QCOMPARE(statusOf(api.createOrder(session, order(items, payment, "bad", table))), 422);
        // A refused order must leave nothing behind. A half-stored one would show up in reports
        // and hold a table.
        QCOMPARE(branch->orderCount(), 0);
    }

    void checksAndChangesThePosPin()
    {
        const PosSession session = signIn(cashierEmail);
        QCOMPARE(statusOf(api.verifyPosPin(session, QStringLiteral("246802"))), 0);
        // A PIN is checked against the person who is signed in, so a valid PIN of someone else is
        // refused.
        QCOMPARE(statusOf(api.verifyPosPin(session, QStringLiteral("123456"))), 422); // the manager's

        // Changing the PIN takes the account's password, so someone at an unlocked register can't
        // replace it without knowing that.
        QCOMPARE(statusOf(api.setPosPin(session, QStringLiteral("wrong"), QStringLiteral("135791"))), 422);
        // The register's PIN pad takes six digits, so the demo keeps no other length.
        QCOMPARE(statusOf(api.setPosPin(session, password, QStringLiteral("1357"))), 422);
        QCOMPARE(statusOf(api.setPosPin(session, password, QStringLiteral("135791"))), 0);
        QCOMPARE(statusOf(api.verifyPosPin(session, QStringLiteral("135791"))), 0);
        // The old PIN stops working as soon as the new one is set. The two refused attempts before
        // had changed nothing.
        QCOMPARE(statusOf(api.verifyPosPin(session, QStringLiteral("246802"))), 422);
    }

    // Kept sessions let a restarted demo server know the app's token; entries
    // for an unknown staff member or a branch not theirs are dropped.
    void sessionsSurviveARestart()
    {
        const PosSession cashier = signIn(cashierEmail);
        // What the program would write to its sessions file, with two entries added by hand: staff
        // member 99, who doesn't exist, and staff member 2 at branch 2, where that person doesn't
        // work.
        QJsonObject saved = branch->sessions();
        QJsonArray tokens = saved.value("tokens").toArray();
        tokens.append(QJsonObject{{"token", "forged-staff"}, {"staff_id", 99}, {"branch_id", 1}});
        tokens.append(QJsonObject{{"token", "forged-branch"}, {"staff_id", 2}, {"branch_id", 2}});
        saved.insert("tokens", tokens);
        // The first branch stops before the second starts, so the answers below can come from the
        // second alone.
        branch->close();

        DemoBranch again;
        // Restored before listening, so that no request can arrive while the tokens are still
        // unknown.
        again.restoreSessions(saved);
        QVERIFY(again.listen());
        PosSession moved = cashier;
        // The token stays the same; just the address changes, as it does for an app that finds the
        // server on a new port.
        moved.serverUrl = again.url();
        QCOMPARE(statusOf(api.fetchMe(moved)), 0);
        for (const char *forged : {"forged-staff", "forged-branch"}) {
            PosSession other = moved;
            other.token = QString::fromLatin1(forged);
            QCOMPARE(statusOf(api.fetchMe(other)), 401);
        }
        // A new sign-in gets a token of its own.
        const PosSession fresh = posWait(api.login(cashierEmail, password, again.url())).session;
        // The restored tokens are taken, so a new sign-in must not be given one of them.
        QVERIFY(fresh.token != cashier.token);
    }

    void approvesPairingAfterPolls()
    {
        const PosPairingStartResult started = posWait(api.startPairing(branch->url()));
        QCOMPARE(started.pairingCode.size(), 6);
        QVERIFY(!started.deviceUuid.isEmpty());

        // The polls are counted per start of the pairing, and init asked for two: the first is
        // still pending and the second is answered as paired.
        QCOMPARE(posWait(api.pollPairing(branch->url(), started.deviceUuid)).value("status").toString(),
                 QStringLiteral("pending"));
        const QJsonObject paired = posWait(api.pollPairing(branch->url(), started.deviceUuid));
        QCOMPARE(paired.value("status").toString(), QStringLiteral("paired"));
        // The paired answer carries the restaurant, the branch and the terminal, which is what the
        // device needs to sign in at the right place.
        QCOMPARE(paired.value("restaurant_id").toInteger(), qint64(1));
        QCOMPARE(paired.value("branch_id").toInteger(), qint64(1));
        QCOMPARE(paired.value("pos_terminal").toObject().value("code").toString(), QStringLiteral("POS-11"));

        // The paired device signs in at its branch.
        const StaffLoginResult login = posWait(api.login(cashierEmail, password, branch->url(), 1, 1));
        QCOMPARE(login.session.branchId, qint64(1));
        // A device that never started pairing is unknown, which is a 404 and not a pending state
        // that it could poll for ever.
        QCOMPARE(statusOf(api.pollPairing(branch->url(), QStringLiteral("unknown-device"))), 404);
    }

    void opensAndClosesAShift()
    {
        // Replaces the branch from init with one that demands an open shift before it sells.
        DemoBranch::Options options;
        options.requireShiftForPos = true;
        start(options);
        const PosSession session = signIn(managerEmail);
        const PosBootstrap blocked = posWait(api.bootstrap(session));
        // The bootstrap tells both facts: that the branch demands a shift, and that selling is
        // blocked at this moment for lack of one.
        QVERIFY(blocked.requireShiftForPos && blocked.posBlocked);
        // The server refuses as well, so the rule doesn't depend on the register heeding the flag.
        QCOMPARE(statusOf(api.createOrder(session, order(burgersAndCoffee(), cash, "early"))), 422);

        const PosShift shift = posWait(api.openShift(session, QStringLiteral("Morning"), 150));
        QCOMPARE(shift.openingFloat.value_or(0), 150.0);
        QCOMPARE(shift.openedByName.value_or(QString()), QStringLiteral("Maya Patel"));
        // A second shift can't be opened while one is running.
        QCOMPARE(statusOf(api.openShift(session, {}, 0)), 422);
        const PosBootstrap open = posWait(api.bootstrap(session));
        QVERIFY(!open.posBlocked);
        QCOMPARE(open.currentShift->id, shift.id);
        QVERIFY(open.sync.bootstrapRevision != blocked.sync.bootstrapRevision); // the revision poll reloads

        const PlacedPosOrder sale = posWait(api.createOrder(session, order(burgersAndCoffee(), cash, "sale")));
        // The tab has the same items as the sale, so the total it owes can be compared with the
        // sale's below.
        posWait(api.createOrder(session, order(burgersAndCoffee(), payLater, "tab")));
        const PosShiftCloseSummary summary = posWait(api.fetchShiftCloseSummary(session));
        QCOMPARE(summary.openingFloat, 150.0);
        // The open tab is no sale: it shows with what it owes.
        QCOMPARE(summary.ordersCount, qint64(1));
        QCOMPARE(summary.ordersTotal, *sale.total);
        QCOMPARE(summary.unpaidOrdersCount, qint64(1));
        QCOMPARE(summary.unpaidOrdersTotal, *sale.total);
        // Cash from sales is what the guest handed over, so it is the bill plus the change, 100
        // here. The change left the drawer again, so the expected cash is 150 + 100 less the
        // change, which is the float plus the bill.
        QCOMPARE(summary.cashFromSales, roundMoney(*sale.total + summary.changeGivenTotal));
        QCOMPARE(summary.expectedCash, roundMoney(150 + *sale.total));
        QCOMPARE(summary.paymentMethods.value(QStringLiteral("cash")).count, qint64(1));

        posWait(api.closeShift(session, {}, summary.expectedCash));
        // With the shift closed there is no summary to ask for, and the bootstrap no longer
        // reports a current shift.
        QCOMPARE(statusOf(api.fetchShiftCloseSummary(session)), 422);
        QVERIFY(!posWait(api.bootstrap(session)).currentShift);
    }

    // Guests may order by the weekly hours read on the branch's own clock,
    // not the machine's nor UTC's; the hours screen, the bootstrap and the
    // store switch give one answer. Asia/Kolkata is UTC+05:30.
    void guestOrderingFollowsTheBranchsClock_data()
    {
        QTest::addColumn<QString>("timezone");
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("nextOpens");

        // Times are given in UTC so that a row names one instant; the branch's zone then decides
        // which day and hour it is there.
        const auto utc = [](int day, int hour, int minute) {
            return QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone::utc());
        };
        const QString kolkata = QStringLiteral("Asia/Kolkata");
        // Wednesday 16 December 2026.
        QTest::newRow("open by UTC, evening at the branch")
            << kolkata << true << utc(16, 16, 0) << false << "outside_hours" << "tomorrow at 09:00";
        // 16:00 UTC is 21:30 in Kolkata, past the closing at 17:00, so the row above is closed
        // until Thursday. For a branch on UTC the same instant falls within the hours.
        QTest::newRow("the same instant at a UTC branch") << "UTC" << true << utc(16, 16, 0) << true << "" << "";
        // 04:00 UTC is 09:30 in Kolkata, half an hour after opening.
        QTest::newRow("closed by UTC, morning at the branch") << kolkata << true << utc(16, 4, 0) << true << "" << "";
        // 05:00 UTC is 10:30 on Friday at the branch. Opening is at 12:00 that day, so the label
        // says today.
        QTest::newRow("Friday opens later than the other weekdays")
            << kolkata << true << utc(18, 5, 0) << false << "outside_hours" << "today at 12:00";
        // 17:45 UTC is 23:15 at the branch, a quarter of an hour past Friday's closing. Saturday
        // starts at 22:00.
        QTest::newRow("Friday closes later: open by UTC, past closing at the branch")
            << kolkata << true << utc(18, 17, 45) << false << "outside_hours" << "tomorrow at 22:00";
        // 20:00 UTC on Saturday is 01:30 on Sunday at the branch. Sunday has no hours, but
        // Saturday's shift runs until 02:00, so the day before has to be looked at too.
        QTest::newRow("Saturday's late shift, after midnight at the branch")
            << kolkata << true << utc(19, 20, 0) << true << "" << "";
        // 20:30 UTC is exactly 02:00 at the branch, and the closing minute no longer counts as
        // open. Sunday is closed, so Monday at 09:00 is next, which is tomorrow by the branch's
        // date.
        QTest::newRow("the late shift is over on Sunday")
            << kolkata << true << utc(19, 20, 30) << false << "outside_hours" << "tomorrow at 09:00";
        // The hours alone would allow orders at 09:30. The switch gives another reason, and no
        // next opening, since no clock will turn it on again.
        QTest::newRow("the store switch off wins over the hours")
            << kolkata << false << utc(16, 4, 0) << false << "paused" << "";
    }

    void guestOrderingFollowsTheBranchsClock()
    {
        QFETCH(QString, timezone);
        QFETCH(bool, accepting);
        QFETCH(QDateTime, now);
        QFETCH(bool, open);
        QFETCH(QString, reason);
        QFETCH(QString, nextOpens);
        // Set before the branch starts, because the branch reads its time from this member through
        // the function in its options.
        clock = now;
        DemoBranch::Options options;
        options.clock = [this] { return clock; };
        start(options);
        const PosSession manager = signIn(managerEmail);

        const QStringList weekday{"09:00-17:00"};
        // Saturday's range ends before it begins, which means that it runs past midnight. Sunday's
        // empty list means closed the whole day.
        const PosOpeningSchedule week{{"mon", weekday},          {"tue", weekday}, {"wed", weekday},
                                      {"thu", weekday},          {"fri", {"12:00-23:00"}},
                                      {"sat", {"22:00-02:00"}}, {"sun", {}}};
        const QString closedText = QStringLiteral("Back soon.");
        const PosOpeningHoursPayload saved =
            posWait(api.updateOpeningHours(manager, accepting, true, timezone, week, closedText));
        QCOMPARE(saved.openingHours.timezone, timezone);
        const PosGuestOrdering booted = posWait(api.bootstrap(manager)).guestOrdering;
        // The switch is set to the value it already has, so this call changes nothing and just
        // gives the third answer to compare.
        const PosGuestOrdering switched = posWait(api.setGuestOrderingOpen(manager, accepting)).guestOrdering;
        // The same checks for the reply to the save, the bootstrap and the reply of the switch. If
        // one of them worked out the hours in its own way, the screens could disagree.
        for (const PosGuestOrdering &guests : {saved.guestOrdering, booted, switched}) {
            QCOMPARE(guests.open, open);
            QCOMPARE(guests.acceptOnlineOrders, accepting);
            QCOMPARE(guests.offlineReason.value_or(QString()), reason);
            QCOMPARE(guests.nextOpensLabel.value_or(QString()), nextOpens);
            QCOMPARE(guests.nextOpensIsToday, nextOpens.startsWith(u"today"));
            // The text for guests is sent while the branch is closed; when it is open the field is
            // empty, although the text stays saved.
            QCOMPARE(guests.closedMessage, open ? QString() : closedText);
        }
        // Both are compared as instants, so it doesn't matter that one is in UTC and the other
        // carries the branch's offset.
        if (!nextOpens.isEmpty()) // the opening as an instant of the branch's zone
            QVERIFY(QDateTime::fromString(*saved.guestOrdering.nextOpensAt, Qt::ISODate) > now);
    }

    // The register follows the hours without a change of its own: the
    // bootstrap's revision moves when the clock closes guest ordering.
    void theRevisionMovesWhenTheHoursClose()
    {
        // 04:00 UTC is 09:30 in Kolkata, so the branch starts the test open.
        clock = QDateTime(QDate(2026, 12, 16), QTime(4, 0), QTimeZone::utc());
        DemoBranch::Options options;
        options.clock = [this] { return clock; };
        start(options);
        const PosSession manager = signIn(managerEmail);
        const QStringList day{"09:00-17:00"};
        posWait(api.updateOpeningHours(manager, true, true, QStringLiteral("Asia/Kolkata"),
                                       {{"mon", day}, {"tue", day}, {"wed", day}, {"thu", day}, {"fri", day},
                                        {"sat", day}, {"sun", day}},
                                       QString()));
        const std::optional<QString> before = posWait(api.bootstrap(manager)).sync.bootstrapRevision;
        // Two bootstraps with nothing between them have the same revision. Without this check, a
        // revision that changed with each call would pass the test too.
        QCOMPARE(posWait(api.bootstrap(manager)).sync.bootstrapRevision, before);
        // Ten hours later it is 19:30 at the branch, past closing. No call changed anything, so
        // the clock alone has to move the revision.
        clock = clock.addSecs(10 * 3600);
        QVERIFY(posWait(api.bootstrap(manager)).sync.bootstrapRevision != before);
        // A time zone that doesn't exist is refused, since the hours couldn't be read on its
        // clock.
        QCOMPARE(statusOf(api.updateOpeningHours(manager, true, true, QStringLiteral("Mars/Olympus"), {}, QString())),
                 422);
    }

    // Orders from other channels arrive on demand and move through the
    // workflow the orders list offers.
    // A drag in the menu editor is the menu's order: the export writes it as
    // sort orders, and a sheet imported back puts the menu in its order.
    void theMenuOrderGoesOutAndComesBackWithTheSheet()
    {
        const PosSession session = signIn(managerEmail);
        const AdminMenuPayload before = posWait(api.fetchAdminMenu(session));
        QVERIFY(before.categories.size() > 2);
        // Prepending builds the opposite order in one pass, for the ids that are sent and for the
        // names that are checked.
        QList<qint64> reversed;
        QStringList names;
        for (const AdminMenuCategory &category : before.categories) {
            reversed.prepend(category.id);
            names.prepend(category.name);
        }
        posWait(api.reorderAdminMenuCategories(session, reversed));
        // The last category was copied before the change, so its items are still in their old
        // order and can be turned round as well.
        const AdminMenuCategory dragged = before.categories.last();
        QVERIFY(dragged.items.size() > 1);
        QList<qint64> items;
        QStringList itemNames;
        for (const AdminMenuItem &item : dragged.items) {
            items.prepend(item.id);
            itemNames.prepend(item.name);
        }
        posWait(api.reorderAdminMenuItems(session, dragged.id, items));

        QList<MenuSheetRow> rows = MenuSpreadsheetExport::rows(posWait(api.fetchMenuExportData(session)), MenuExportOptions{});
        QStringList categoryPlaces;
        QStringList itemPlaces;
        // A category is repeated on the row of each of its items, so a place is noted when it is
        // first seen. An item's place is taken from the row without a variant or a modifier,
        // because its other rows repeat it.
        for (const MenuSheetRow &row : std::as_const(rows)) {
            if (row.value("category_name").toString().isEmpty())
                continue; // the modifiers' rows
            const QString place = row.value("category_sort_order").toString() + u' ' + row.value("category_name").toString();
            if (!categoryPlaces.contains(place))
                categoryPlaces.append(place);
            if (row.value("category_name").toString() == dragged.name && row.value("variant_name").toString().isEmpty()
                && row.value("modifier_name").toString().isEmpty())
                itemPlaces.append(row.value("item_sort_order").toString() + u' ' + row.value("item_name").toString());
        }
        // Places count from 1 in the sheet, so the category now in front must read "1", a blank
        // and its name.
        QStringList expected;
        for (qsizetype i = 0; i < names.size(); ++i)
            expected.append(QString::number(i + 1) + u' ' + names.at(i));
        // The joined texts are compared, so that a failure shows the order as a whole and not just
        // the first entry that differs.
        QCOMPARE(categoryPlaces.join(" | "), expected.join(" | "));
        expected.clear();
        for (qsizetype i = 0; i < itemNames.size(); ++i)
            expected.append(QString::number(i + 1) + u' ' + itemNames.at(i));
        QCOMPARE(itemPlaces.join(" | "), expected.join(" | "));

        // The sheet with the first order's places, imported: the menu is back in it.
        for (MenuSheetRow &row : rows) {
            for (qsizetype i = 0; i < before.categories.size(); ++i) {
                if (before.categories.at(i).name == row.value("category_name").toString())
                    row.insert("category_sort_order", int(i + 1));
            }
        }
        // The import calls run under a session of their own, made from the manager's.
        const PosSession admin = posWait(api.createMenuImportSession(session));
        // The upload answers with the id of the import. Going through a variant reads it whether
        // it is sent as a number or as digits in a string.
        const qint64 id = posWait(api.menuImportUpload(admin, PosMemoryFile{MenuSpreadsheetExport::csv(rows),
                                                                            QStringLiteral("menu.csv"), QString()}))
                              .value("import_id").toVariant().toLongLong();
        // The import is worked on after the upload returns. It has to reach the draft state before
        // it can be confirmed, and completed before the menu is read again; each retry asks the
        // server anew.
        QTRY_COMPARE(posWait(api.menuImportGet(admin, id)).value("status").toString(), QStringLiteral("draft"));
        posWait(api.menuImportAction(admin, id, QStringLiteral("confirm")));
        QTRY_COMPARE(posWait(api.menuImportGet(admin, id)).value("status").toString(), QStringLiteral("completed"));
        QStringList after;
        for (const AdminMenuCategory &category : posWait(api.fetchAdminMenu(session)).categories)
            after.append(category.name);
        // The list held the names in reverse, so it is filled again in the first order.
        names.clear();
        for (const AdminMenuCategory &category : before.categories)
            names.append(category.name);
        QCOMPARE(after, names);
    }

    // A restarted server with its state file keeps what the back office
    // changed: tables, time slots, modifiers, the menu and the opening hours.
    void theBackOfficesEditsOutliveARestart()
    {
        const PosSession manager = signIn(managerEmail);
        posWait(api.createAdminTable(manager, PosJsonBody().add("name", "X9").add("capacity", 4)));
        posWait(api.createAdminTimeSlot(manager, PosJsonBody()
                                                     .add("name", "Tea time")
                                                     .add("start_time", "15:00")
                                                     .add("end_time", "17:00")
                                                     .add("days_of_week", QJsonArray())
                                                     .add("is_active", true)));
        // The empty option list is sent on purpose: a change that takes something away must
        // outlive the restart just like one that adds.
        posWait(api.updateAdminModifier(manager, 1, PosJsonBody().add("name", "Cup size").add("options", QJsonArray())));
        posWait(api.updateAdminMenuItem(manager, 201, PosJsonBody().add("price", 13.25)));
        // The current hours are read and sent back with a new text, since the call takes the
        // complete set and not single fields.
        const PosOpeningHours hours = posWait(api.fetchOpeningHours(manager)).openingHours;
        posWait(api.updateOpeningHours(manager, true, hours.enabled, hours.timezone, hours.schedule,
                                       QStringLiteral("Back at five.")));
        // Taken after the edits, so the comparison after the restart covers the changed modifier
        // and the changed price.
        const QJsonObject menu = posWait(api.fetchMenuExportData(manager));
        // Takes the session as an argument because it is used before and after the restart, with
        // different addresses.
        const auto tableNames = [&](const PosSession &session) {
            QStringList names;
            for (const AdminTable &table : posWait(api.fetchAdminTables(session)).tables)
                names << table.name;
            return names;
        };
        const QStringList tables = tableNames(manager);
        QVERIFY(tables.contains("X9"));

        // Through the state file's text, as the program keeps it.
        const QByteArray file = QJsonDocument(branch->savedState()).toJson();
        const QJsonObject sessions = branch->sessions();
        // The old branch is gone before the new one is made, so nothing can be carried over in
        // memory.
        branch.reset();
        branch = std::make_unique<DemoBranch>();
        // Sessions and state are loaded before listening, so the first request already finds the
        // kept data. The manager's token goes on working because of the first of them.
        branch->restoreSessions(sessions);
        branch->restoreState(QJsonDocument::fromJson(file).object());
        QVERIFY(branch->listen());
        PosSession again = manager;
        again.serverUrl = branch->url();

        // The whole export is compared, so a field that is lost on its way through the file shows
        // up even if no check names it.
        QCOMPARE(posWait(api.fetchMenuExportData(again)), menu);
        QStringList slotNames;
        for (const AdminMenuTimeSlot &slot : posWait(api.fetchAdminMenu(again)).timeSlots)
            slotNames << slot.name;
        QVERIFY(slotNames.contains("Tea time"));
        QCOMPARE(tableNames(again), tables);
        QCOMPARE(posWait(api.fetchOpeningHours(again)).openingHours.closedMessage, QStringLiteral("Back at five."));
        // A later write does not take an id that the kept state already uses.
        const QJsonObject table = posWait(api.createAdminTable(again, PosJsonBody().add("name", "Z7").add("capacity", 2)));
        QVERIFY(table.value("id").toInteger() > 900);
        // One more table than before: the new one was added and didn't replace a restored one.
        QCOMPARE(tableNames(again).size(), tables.size() + 1);
    }

    // The item the register sells outside its slot shows that slot in the
    // editor, keeps it through an edit, and sells all day once it is taken off.
    void anItemsTimeSlotsAreWhatTheRegisterFollows()
    {
        const PosSession session = signIn(managerEmail);
        // Fetches the menu on each call, so a check sees the result of the edit just before it.
        // The next helper does the same with what the register gets, and the test compares the two
        // views.
        const auto adminItem = [&](qint64 id) {
            for (const AdminMenuCategory &category : posWait(api.fetchAdminMenu(session)).categories) {
                for (const AdminMenuItem &item : category.items) {
                    if (item.id == id)
                        return item;
                }
            }
            return AdminMenuItem();
        };
        const auto registerItem = [&](qint64 id) {
            for (const MenuCategory &category : posWait(api.bootstrap(session)).categories) {
                for (const MenuItem &item : category.items) {
                    if (item.id == id)
                        return item;
                }
            }
            return MenuItem();
        };
        QCOMPARE(adminItem(403).timeSlotIds, QList<qint64>{4});
        QVERIFY(registerItem(403).isOutsideSchedule());
        // The edit sends a name and a price and doesn't mention the time slots. Leaving the field
        // out must keep the slot.
        posWait(api.updateAdminMenuItem(session, 403, PosJsonBody().add("name", "New York Cheesecake").add("price", 7)));
        QCOMPARE(adminItem(403).timeSlotIds, QList<qint64>{4});
        // An empty list, unlike a missing field, clears the slots.
        posWait(api.updateAdminMenuItem(session, 403, PosJsonBody().add("time_slot_ids", QJsonArray())));
        QVERIFY(adminItem(403).timeSlotIds.isEmpty());
        // Without a slot the item is no longer limited to certain hours, and the register must
        // learn that from its next bootstrap.
        QVERIFY(!registerItem(403).isOutsideSchedule());
    }

    // The app's own export, imported back: unedited it changes nothing; with one
    // price changed and one row added it changes that item and adds that one;
    // two items of one name stay two, each with its own price.
    void theMenuExportComesBackUnchanged()
    {
        const PosSession session = signIn(managerEmail);
        const AdminMenuPayload before = posWait(api.fetchAdminMenu(session));
        const AdminMenuCategory desserts = before.categories.last();
        QVERIFY(!desserts.items.isEmpty());
        const AdminMenuItem twin = desserts.items.first();
        // A second dessert with the same name, half a unit dearer. An import that matched by name
        // alone would merge the two or give both one price.
        posWait(api.createAdminMenuItem(session, PosJsonBody()
                                                     .add("name", twin.name)
                                                     .add("price", twin.price + 0.5)
                                                     .add("menu_category_id", desserts.id)));
        // A group edited in the back office goes out as the register sells it, and comes back unchanged.
        QJsonObject extras;
        // The group is taken from the export as a whole, changed in one option and sent back, so
        // its other fields stay as they are.
        for (const QJsonValue &group : posWait(api.fetchMenuExportData(session)).value("modifiers").toArray())
            if (group.toObject().value("id").toInteger() == 510)
                extras = group.toObject();
        QJsonArray extraOptions = extras.value("options").toArray();
        QJsonObject cheese = extraOptions.first().toObject();
        QCOMPARE(cheese.value("name").toString(), QStringLiteral("Melted cheese"));
        // A reduction, because a negative adjustment is valid for an option although a negative
        // price isn't valid for an item. It has to survive the sheet.
        cheese.insert("price_adjustment", -5);
        extraOptions[0] = cheese;
        extras.insert("options", extraOptions);
        posWait(api.updateAdminModifier(session, 510, PosJsonBody::fromObject(extras)));
        const QJsonObject menuBefore = posWait(api.fetchMenuExportData(session));
        const QList<MenuSheetRow> rows = MenuSpreadsheetExport::rows(menuBefore, MenuExportOptions{});
        // The option is repeated for the items that use its group, so the values are gathered in a
        // set. Exactly one value means that no row still has the old price.
        QSet<QString> cheesePrices;
        for (const MenuSheetRow &row : rows)
            if (row.value("option_name").toString() == u"Melted cheese")
                cheesePrices << row.value("option_price_adjustment").toString();
        QCOMPARE(cheesePrices, QSet<QString>{QStringLiteral("-5")});
        bool variants = false;
        bool modifiers = false;
        for (const MenuSheetRow &row : rows) {
            variants = variants || !row.value("variant_name").toString().isEmpty();
            modifiers = modifiers || !row.value("modifier_name").toString().isEmpty();
        }
        // If the sheet had no variants or modifiers, the round trip below would prove little about
        // them.
        QVERIFY(variants && modifiers);

        const PosSession admin = posWait(api.createMenuImportSession(session));
        // Takes a sheet through the whole import: upload, wait for the draft, confirm, wait for
        // the end. It returns the counts and names the server reports.
        const auto publish = [&](const QList<MenuSheetRow> &sheet) {
            const qint64 id = posWait(api.menuImportUpload(admin, PosMemoryFile{MenuSpreadsheetExport::csv(sheet),
                                                                                QStringLiteral("menu.csv"), QString()}))
                                  .value("import_id").toVariant().toLongLong();
            // QTRY_COMPARE returns without a value when it fails, which doesn't fit a lambda that
            // returns an object, so it is wrapped in one that returns nothing. A failure is
            // recorded but leaves just the inner lambda; publish itself goes on.
            [&] { QTRY_COMPARE(posWait(api.menuImportGet(admin, id)).value("status").toString(), QStringLiteral("draft")); }();
            posWait(api.menuImportAction(admin, id, QStringLiteral("confirm")));
            QJsonObject record;
            [&] {
                // The record is assigned on each try, so it holds the last answer, the one with
                // the result, when the wait ends.
                QTRY_COMPARE((record = posWait(api.menuImportGet(admin, id))).value("status").toString(),
                             QStringLiteral("completed"));
            }();
            return record.value("result").toObject();
        };
        const QJsonObject unedited = publish(rows);
        QCOMPARE(unedited.value("created").toInt(), 0);
        // The names of changed items are printed on failure, because the count alone wouldn't say
        // which item didn't come back as it went out.
        QVERIFY2(unedited.value("updated").toInt() == 0,
                 qPrintable(QJsonDocument(unedited.value("updated_names").toArray()).toJson(QJsonDocument::Compact)));
        QCOMPARE(unedited.value("failed").toInt(), 0);
        const QJsonObject menuAfter = posWait(api.fetchMenuExportData(session));
        // The report could claim that nothing changed, so the stored menu is compared too, entry
        // by entry. Compact JSON makes a difference readable in the failure text.
        for (const char *list : {"categories", "modifiers"}) {
            const QJsonArray was = menuBefore.value(QLatin1String(list)).toArray();
            const QJsonArray now = menuAfter.value(QLatin1String(list)).toArray();
            QCOMPARE(now.size(), was.size());
            for (qsizetype i = 0; i < was.size(); ++i)
                QCOMPARE(QJsonDocument(now[i].toObject()).toJson(QJsonDocument::Compact),
                         QJsonDocument(was[i].toObject()).toJson(QJsonDocument::Compact));
        }

        QList<MenuSheetRow> edited = rows;
        const QString changed = before.categories.first().items.first().name;
        for (MenuSheetRow &row : edited) {
            // Variants and modifiers have rows of their own under the same item name. Only the
            // item's own row gets the new price.
            if (row.value("item_name").toString() == changed && row.value("variant_name").toString().isEmpty()
                && row.value("modifier_name").toString().isEmpty())
                row.insert("price", "7.25");
        }
        // A new item needs just its category, its name and its price; the other columns are left
        // out.
        edited.append(MenuSheetRow{{"category_name", desserts.name}, {"item_name", "Affogato"}, {"price", "5.75"}});
        const QJsonObject result = publish(edited);
        // The lists are compared as a whole, so a further item that was changed or added by
        // mistake fails here.
        QCOMPARE(result.value("updated_names").toArray(), QJsonArray{changed});
        QCOMPARE(result.value("created_names").toArray(), QJsonArray{"Affogato"});
        QList<double> twinPrices;
        for (const AdminMenuCategory &category : posWait(api.fetchAdminMenu(session)).categories) {
            for (const AdminMenuItem &item : category.items) {
                if (item.name == twin.name)
                    twinPrices << item.price;
                if (item.name == changed)
                    QCOMPARE(item.price, 7.25);
            }
        }
        // Both prices are still there, in the order in which the items were made, so the two
        // weren't merged.
        QCOMPARE(twinPrices, (QList<double>{twin.price, twin.price + 0.5}));

        // A price no menu can mean (below zero, finer than a cent) fails its row and changes nothing.
        for (const char *refused : {"-5", "5.755"}) {
            // Starts from the sheet that was just imported, with the new item at 5.75. Its row is
            // thus the one that differs, and the one expected failure can be pinned on it.
            QList<MenuSheetRow> bad = edited;
            for (MenuSheetRow &row : bad)
                if (row.value("item_name").toString() == u"Affogato")
                    row.insert("price", refused);
            QCOMPARE(publish(bad).value("failed").toInt(), 1);
        }
        // A refused row must leave the item's old price in place, not zero and not a rounded
        // value.
        for (const AdminMenuCategory &category : posWait(api.fetchAdminMenu(session)).categories)
            for (const AdminMenuItem &item : category.items)
                if (item.name == u"Affogato")
                    QCOMPARE(item.price, 5.75);
    }

    void channelOrdersArriveAndMoveThroughTheWorkflow()
    {
        const PosSession session = signIn(cashierEmail);
        QNetworkAccessManager network;
        // Posts to the demo's own address and gives the status. The spy is waited on for up to
        // five seconds unless the reply is already finished, since a signal that has passed would
        // not come again; -1 means no answer in time.
        const auto add = [&](const QString &source) -> int {
            QNetworkRequest request(QUrl(branch->url() + "/demo/new-order?source=" + source));
            std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray()));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            if (!reply->isFinished() && !finished.wait(5000))
                return -1;
            return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        QCOMPARE(add("zomato"), 201);
        QCOMPARE(add("online"), 201);
        // An unknown channel is refused and must add no order, which the count of two below
        // confirms.
        QCOMPARE(add("fax"), 422);

        const QJsonArray arrived = posWait(api.fetchNewOrders(session, false, 0)).value("orders").toArray();
        QCOMPARE(arrived.size(), 2);
        // New orders come oldest first, so the marketplace's leads here. The recent list below is
        // newest first and begins with the online order.
        const QJsonObject marketplace = arrived.first().toObject();
        QCOMPARE(marketplace.value("source").toString(), QStringLiteral("zomato"));
        QCOMPARE(marketplace.value("status").toString(), QStringLiteral("pending"));
        // The server says which steps may follow, and the register offers these. A pending order
        // can be accepted or cancelled, nothing else.
        QCOMPARE(marketplace.value("next_statuses").toArray(), (QJsonArray{"confirmed", "cancelled"}));
        // The register must not ask for money on the marketplace's order, whereas the guest's
        // online order can still be paid there.
        QVERIFY(!marketplace.value("can_collect_payment").toBool());
        QCOMPARE(marketplace.value("item_count").toInt(), 3);
        QVERIFY(marketplace.value("items").toArray().first().toObject().contains("line_total"));

        const QJsonArray recent = posWait(api.fetchRecentOrders(session, QStringLiteral("today"), 10)).value("orders").toArray();
        const QJsonObject online = recent.first().toObject();
        QCOMPARE(online.value("source").toString(), QStringLiteral("online"));
        QVERIFY(online.value("can_collect_payment").toBool());

        const qint64 id = marketplace.value("id").toInteger();
        const QJsonObject accepted = posWait(api.updateOrderStatus(session, id, QStringLiteral("confirmed")));
        QCOMPARE(accepted.value("order").toObject().value("next_statuses").toArray(),
                 (QJsonArray{"preparing", "ready", "cancelled"}));
        // The workflow runs one way: an accepted order can't go back to pending.
        QCOMPARE(statusOf(api.updateOrderStatus(session, id, QStringLiteral("pending"))), 422);
        // Cancelling an accepted order is still allowed, and here it ends refunded. The reason is
        // kept with the order and used again as the note of the refund.
        const QJsonObject cancelled = posWait(api.updateOrderStatus(session, id, QStringLiteral("cancelled"), true,
                                                                    QStringLiteral("wrong_order")));
        const QJsonObject after = cancelled.value("order").toObject();
        QCOMPARE(after.value("payment_status").toString(), QStringLiteral("refunded"));
        QCOMPARE(after.value("cancel_reason").toString(), QStringLiteral("wrong_order"));
        // A cancelled order is at its end, so no further step is offered.
        QCOMPARE(after.value("next_statuses").toArray(), QJsonArray());
        // The back office's payment log lists the refund beside what was taken.
        const QJsonObject logged = posWait(api.fetchAdminOrder(signIn(managerEmail), QString::number(id)));
        // The refund is an entry of its own with a positive amount, marked by its method; the
        // check expects exactly one.
        QJsonArray refunds;
        for (const QJsonValue &payment : logged.value("payments").toArray()) {
            if (payment.toObject().value("method").toString() == u"refund")
                refunds.append(payment);
        }
        QCOMPARE(refunds.size(), 1);
        QVERIFY(refunds.first().toObject().value("amount").toDouble() > 0);
        QCOMPARE(refunds.first().toObject().value("note").toString(), QStringLiteral("wrong_order"));
        QVERIFY(!logged.value("can_reopen").toBool());
        // An unknown order is a 404, unlike the 422 for a step that isn't allowed.
        QCOMPARE(statusOf(api.updateOrderStatus(session, 999, QStringLiteral("confirmed"))), 404);

        // The online order wasn't touched by the other one's refund and can be settled in cash at
        // the register.
        const QJsonObject paid = posWait(api.payOrder(session, online.value("id").toInteger(), QJsonObject{{"method", "cash"}}));
        QCOMPARE(paid.value("order").toObject().value("payment_status").toString(), QStringLiteral("paid"));
    }
};

// A QCoreApplication without a GUI is enough for the tests in this process. Drawing text needs a
// GUI application, so the brand logos are tested through the separate program.
QTEST_GUILESS_MAIN(TestDemoServer)
#include "tst_demo_server.moc"

// One device of a restaurant's service for tst_service_road, as a process of
// its own: the register, the waiter app or the kitchen display, each with its
// own home, preferences, database and print queue, as on separate machines.
// "register2" is a second register, on the branch's other terminal.
//   service_road_device ROLE HOME SERVER_URL PRINTER_PORT AUTO_KOT
// PRINTER_PORT 0 saves no printer; AUTO_KOT "on" or "off" sets the
// automatic kitchen-ticket switch.
// It reads one command a line on standard input and answers each with one
// line of JSON on standard output: {"ok":true,...} or {"ok":false,"error":...}.
// Between commands its pollers run as the app's do.
#include <QCoroSignal>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

#include "app/brevano_pos_app.h"
#include "providers/kitchen_controller.h"
#include "screens/payment/pos_payment_qr_sheet_state.h"
#include "screens/register/pos_shell_state.h"
#include "screens/waiter/waiter_orders_state.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/pos_database.h"
#include "services/pos_api.h"
#include "services/pos_storage.h"
#include "services/printing/auto_print_kot_settings.h"
#include "services/printing/queued_print_job_coordinator.h"
#include "support/in_memory_secret_store.h"
#include "support/loopback_printer.h"
#include "support/register_shell_neighbours.h"
#include "support/waiter_road.h"
#include "theme/pos_qml_setup.h"

namespace {

// Milliseconds for a single waitUntil(), not for a whole command: signin makes several such waits
// in a row, while the driving test waits 120000 for one reply.
constexpr int longWait = 60000;

// Ends a command from any depth. main() catches it and sends its message as the reply's error, so
// the process goes on to take further commands.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The message argument is built before the check runs, even when the condition holds. Callers
// therefore need a message that can be formed in the good case too, hence value_or() on optional
// errors.
void require(bool condition, const QString &what)
{
    if (!condition)
        throw Failure(what.toStdString());
}

// qWaitFor() keeps the event loop turning between checks, so pollers, timers and suspended
// coroutines make progress while a command waits here.
void waitUntil(const std::function<bool()> &condition, const QString &what)
{
    require(QTest::qWaitFor(condition, longWait), QStringLiteral("timed out waiting for ") + what);
}

// Holds one complete app and drives it through the same controllers and screen states its windows
// use. run() is the single entry; "signin" has to come first, since it creates the register's
// shell and gives the waiter states their controller. The constructor sets process-wide state
// (settings path, secret store, database instance), so a process can hold one Device at a time.
class Device
{
public:
    Device(QString role, const QString &home, const QString &serverUrl, quint16 printerPort, bool autoKot)
        : role(std::move(role))
    {
        // The settings path, secret store, database, server URL and printer choices are all in
        // place before the app object is created, so it starts on this device's own state.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home);
        PosApi::resetProcessStateForTesting();
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
        database = std::make_unique<PosDatabase>(home + QStringLiteral("/pos.db"));
        PosDatabase::setInstance(database.get());
        PosStorage::openPreferences()->setValue(PosStorage::serverUrlKey, serverUrl);
        if (printerPort > 0)
            UsbPrinterStorage::save(loopbackPrinterConfig(printerPort));
        AutoPrintKotSettings::setEnabled(autoKot);
        root = std::make_unique<BrevanoPosApp>();
        root->start();
    }

    ~Device()
    {
        // The shell holds a pointer to root's controller, so it goes before root. Database work
        // still under way then gets up to five seconds to finish before the shared instance is
        // cleared; the database object itself is freed after this body, as a member.
        shell.reset();
        root.reset();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        PosDatabase::setInstance(nullptr);
        SecretStore::setShared(nullptr);
    }

    // words.value() yields an empty string for a missing word, which toInt() reads as 0: "sell
    // cash 1" sells one item starting from the first. Commands return just their own fields, and
    // main() adds "ok". An unknown command is reported as a failure.
    QJsonObject run(const QStringList &words)
    {
        const QString command = words.value(0);
        if (command == u"signin")
            return signIn();
        if (command == u"sell")
            return sell(words.value(1), words.value(2).toInt(), words.value(3).toInt());
        if (command == u"sellqr")
            return sellByQr(words.value(1).toInt(), words.value(2).toInt());
        if (command == u"qrpay")
            return customerPaysQr();
        if (command == u"holdpay")
            return holdAndPay(words.value(1), words.value(2).toInt(), words.value(3).toInt());
        if (command == u"offline")
            return reach(ConnectionStatus::offline);
        if (command == u"online")
            return reach(ConnectionStatus::online);
        if (command == u"seat")
            return seat(words.value(1).toInt(), words.value(2).toInt());
        if (command == u"add")
            return add(words.value(1).toInt(), words.value(2).toInt());
        if (command == u"send" || command == u"hold")
            return send(command == u"send");
        if (command == u"addmore")
            return addMore(words.value(1).toInt());
        if (command == u"served")
            return served(words.value(1).toInt());
        if (command == u"board")
            return board();
        if (command == u"ready")
            return ready(words.value(1), words.value(2).toLongLong());
        if (command == u"settle")
            return settle();
        if (command == u"kotprompt")
            return answerKotPrompt(words.value(1) == u"yes");
        if (command == u"printer")
            return savePrinter(quint16(words.value(1).toUInt()));
        if (command == u"autokot")
            return switchAutoKot(words.value(1) == u"on");
        throw Failure("unknown command " + command.toStdString());
    }

private:
    PosController &c() { return *root->posController(); }

    // Follows the app's phases from login to ready, waiting for each screen before acting on it,
    // then sets up the screen state that this role's later commands need.
    QJsonObject signIn()
    {
        waitUntil([this] { return c().phase() == PosAppPhase::login; }, QStringLiteral("the sign-in screen"));
        // An exact match: "register2" signs in with the manager account like the waiter and the
        // kitchen, although isRegister() counts it as a register.
        const bool cashier = role == u"register";
        posWait(c().login(cashier ? QStringLiteral("cashier@kovra-demo.test") : QStringLiteral("manager@kovra-demo.test"),
                          QStringLiteral("demo1234")));
        require(!c().errorMessage(), c().errorMessage().value_or(QString()));
        const PosWorkMode mode = isRegister() ? PosWorkMode::register_
                                 : role == u"waiter" ? PosWorkMode::waiter
                                                     : PosWorkMode::kitchen;
        posWait(c().selectWorkMode(mode));
        // The picker does not have to appear; a branch is chosen here only when the app asks for
        // one.
        if (c().phase() == PosAppPhase::contextPicker)
            posWait(c().selectBranch(1));
        if (mode == PosWorkMode::register_) {
            waitUntil([this] { return c().phase() == PosAppPhase::terminalPicker; }, QStringLiteral("the terminals"));
            // "register2" takes the last terminal and the other register the first, so the branch
            // needs at least two terminals for them to be on different ones.
            const QList<PosTerminalInfo> &terminals = c().bootstrap()->posTerminals;
            posWait(c().selectTerminal(role == u"register2" ? terminals.last() : terminals.first()));
        }
        waitUntil([this] { return c().phase() == PosAppPhase::ready; }, QStringLiteral("the work screen"));
        // Reaching the work screen is not taken as proof of a connection. Without this wait the
        // next command could run while the app still counts itself offline.
        waitUntil([this] { return c().isOnline(); }, QStringLiteral("the server"));
        if (mode == PosWorkMode::register_) {
            // One shift a branch: a second register works in the first one's.
            if (role == u"register")
                posWait(c().openShift(QString(), 100));
            // Both handlers below are filled in before setNeighbours() hands them over, and the
            // shell starts only after it has its neighbours, controller and window size.
            shell = std::make_unique<PosShellState>();
            PosShellNeighbours neighbours = quietRegisterNeighbours(root->printJobs());
            // A question the shell asks is kept for the reply; "kotprompt" sets the answer.
            neighbours.confirm = [this](PosConfirmRequest request) -> QCoro::Task<bool> {
                // The question is recorded and answered at once, as nobody is there to tap a
                // button. sell() returns the recorded text in its reply.
                asked << request.title + QStringLiteral(": ") + request.message;
                co_return printKotWhenAsked;
            };
            // The QR sheet stays up unpaid until "qrpay" has the customer pay.
            neighbours.showPaymentQr = [this](PosPaymentQrRequest request) -> QCoro::Task<std::optional<PosPaymentQrClose>> {
                PosPaymentQrSheetState::Services services;
                services.pollInterval = std::chrono::milliseconds(100);
                qrSheet = std::make_unique<PosPaymentQrSheetState>(std::move(request), services);
                // The member keeps ownership and the coroutine a plain pointer, so
                // customerPaysQr() can start the sheet and still read its result after this
                // coroutine has returned. The sheet must stay alive while the coroutine waits for
                // finished().
                PosPaymentQrSheetState *sheet = qrSheet.get();
                co_await qCoro(sheet, &PosPaymentQrSheetState::finished);
                co_return sheet->result();
            };
            shell->setNeighbours(neighbours);
            shell->setController(&c());
            shell->setWindowWidth(1280);
            shell->setWindowHeight(800);
            shell->start();
        } else if (mode == PosWorkMode::waiter) {
            posWait(c().refreshWaiterFloor());
            tables.setController(&c());
            // Two guests is just a starting value; seat() calls this again with its own count
            // before it taps a table.
            seatOnTap(tables, 2);
            order.setController(&c());
            orders.setController(&c());
            // Finishes immediately, so a send does not wait for someone to close a confirmation.
            order.setKotSentOpener([](QString, QString, QString) -> QCoro::Task<void> { co_return; });
        } else {
            KitchenController *kitchen = root->kitchenController();
            posWait(kitchen->ensureRunningFor(&c()));
            waitUntil([kitchen] { return kitchen->isLive(); }, QStringLiteral("the kitchen board"));
        }
        return {};
    }

    // The register: that many items on a ticket, paid at once.
    QJsonObject sell(const QString &method, int count, int skip)
    {
        // count and skip select a run of the simple menu items: "sell card 2 5" takes indexes 5
        // and 6 and needs a menu of at least 7. The check below keeps items.at() in range.
        const QList<MenuItem> items = simpleMenuItems(c());
        require(skip + count <= items.size(), QStringLiteral("the menu is too short"));
        // lastOfflineSale() may still hold a sale from an earlier command, so its presence alone
        // proves nothing. Its uuid is noted before paying, and a different one afterwards shows
        // that this sale was made offline.
        const std::optional<QString> offlineBefore =
            c().lastOfflineSale() ? std::optional(c().lastOfflineSale()->localUuid) : std::nullopt;
        // Drops questions left from earlier commands, so the reply lists the ones this payment
        // raised.
        asked.clear();
        for (int i = skip; i < skip + count; ++i) {
            CartLine line;
            line.item = items.at(i);
            line.quantity = 1;
            c().addToCart(line);
        }
        posWait(shell->onPay(method));
        // The result of onPay() is not looked at; an emptied cart is what counts as paid.
        require(c().cart().isEmpty(), QStringLiteral("the ticket was not paid"));
        QJsonObject reply;
        if (c().lastOfflineSale() && c().lastOfflineSale()->localUuid != offlineBefore.value_or(QString())) {
            reply.insert("localNumber", c().lastOfflineSale()->localOrderNumber);
            // Its receipt names it by the token alone until the server numbers it.
            reply.insert("tokenLabel", c().lastOfflineSale()->offlineTokenLabel().value_or(QString()));
        }
        reply.insert("asked", QJsonArray::fromStringList(asked));
        return reply;
    }

    // The register: that many items paid by the branch's QR gateway; the
    // answer comes while its QR shows, before the customer pays.
    QJsonObject sellByQr(int count, int skip)
    {
        const QList<MenuItem> items = simpleMenuItems(c());
        require(skip + count <= items.size(), QStringLiteral("the menu is too short"));
        // Guards the first() below, which needs a nonempty list.
        require(!c().bootstrap()->paymentGateways.isEmpty(), QStringLiteral("the branch has no QR gateway"));
        for (int i = skip; i < skip + count; ++i) {
            CartLine line;
            line.item = items.at(i);
            line.quantity = 1;
            c().addToCart(line);
        }
        // The old sheet and flag are cleared before the new payment starts. Otherwise the wait
        // below would be met at once by what the previous sale left behind.
        qrSheet.reset();
        qrSaleDone = false;
        // The task is kept in a member and not waited for: the payment stays suspended at its QR
        // sheet after this command has replied, until "qrpay" continues it.
        qrSale.emplace(payInBackground(c().bootstrap()->paymentGateways.first().slug));
        // The done flag ends the wait early when the payment finishes without showing a sheet, and
        // the next check then reports that instead of a timeout.
        waitUntil([this] { return qrSheet || qrSaleDone; }, QStringLiteral("the payment QR"));
        require(qrSheet != nullptr, QStringLiteral("no payment QR was shown"));
        return {};
    }

    // The method is taken by value because the coroutine runs on after its caller's temporaries
    // are gone. Exceptions stop here so that the flag is set either way; success is judged later
    // from the sheet's result and the cart.
    QCoro::Task<void> payInBackground(QString method)
    {
        try {
            co_await shell->onPay(method);
        } catch (...) {
        }
        qrSaleDone = true;
    }

    // Needs a sheet put up by "sellqr". Once started, the sheet finishes, which resumes
    // showPaymentQr, which lets onPay() end and payInBackground() set the flag awaited here.
    QJsonObject customerPaysQr()
    {
        require(qrSheet != nullptr, QStringLiteral("no payment QR is shown"));
        qrSheet->start();
        waitUntil([this] { return qrSaleDone; }, QStringLiteral("the QR payment"));
        // A sheet can finish with a result that carries no order, so both are checked.
        require(qrSheet->result() && qrSheet->result()->order, QStringLiteral("the QR was not paid"));
        require(c().cart().isEmpty(), QStringLiteral("the ticket was not closed"));
        return {};
    }

    // The register: a ticket held, resumed from the held list and paid there.
    QJsonObject holdAndPay(const QString &method, int count, int skip)
    {
        const QList<MenuItem> items = simpleMenuItems(c());
        require(skip + count <= items.size(), QStringLiteral("the menu is too short"));
        for (int i = skip; i < skip + count; ++i) {
            CartLine line;
            line.item = items.at(i);
            line.quantity = 1;
            c().addToCart(line);
        }
        posWait(shell->onPark());
        require(c().cart().isEmpty(), QStringLiteral("the ticket was not held"));
        // Counted after the hold, so the new ticket is included: with 3 held here, the wait after
        // the payment expects 2.
        posWait(c().refreshHeldOrderCount());
        const int held = c().heldOrderCount();
        std::optional<qint64> id;
        QString number;
        // Local rows are passed over because the ticket is resumed by its server id. The loop does
        // not stop at a match, so with several held tickets the last one listed is paid.
        for (const QJsonObject &row : posWait(c().fetchHeldOrders())) {
            if (!row.value("is_local").toBool() && row.value("status").toString() == u"held") {
                id = row.value("id").toInteger();
                number = row.value("order_number").toString();
            }
        }
        require(id.has_value(), QStringLiteral("no held ticket on the server"));
        posWait(c().resumeHeldOrder(std::nullopt, id));
        posWait(shell->onPay(method));
        require(c().cart().isEmpty(), QStringLiteral("the held ticket was not paid"));
        // The badge follows the payment by itself, without the held list opened.
        require(QTest::qWaitFor([&] { return c().heldOrderCount() == held - 1; }, 5000),
                QStringLiteral("the held count stayed at %1").arg(c().heldOrderCount()));
        return {{"number", number}};
    }

    // The connection monitor has seen the server go or come back; back, the
    // register's queued sales have reached it.
    QJsonObject reach(ConnectionStatus wanted)
    {
        ConnectivityService *connectivity = root->connectivity();
        // Forces a connection check on each pass that has not reached the wanted state, so the
        // change does not depend on the monitor's own timing.
        waitUntil(
            [&] {
                if (connectivity->status() != wanted)
                    posWait(connectivity->checkConnectivity());
                return connectivity->status() == wanted;
            },
            QStringLiteral("the connection to change"));
        // Being online again does not mean the offline sales have arrived. Waiting for an empty
        // queue lets the next command count on the server having them.
        if (wanted == ConnectionStatus::online && isRegister())
            waitUntil([this] { return c().pendingOrderCount() == 0; }, QStringLiteral("the queued sales to sync"));
        return {};
    }

    // The index is a position on the floor as just refreshed, counted from 0. The row is returned
    // by value, so it stays valid through later refreshes.
    QJsonObject table(int index)
    {
        posWait(c().refreshWaiterFloor());
        require(index < c().waiterTables().size(), QStringLiteral("no such table"));
        return c().waiterTables().at(index);
    }

    QJsonObject seat(int tableIndex, int guests)
    {
        seatOnTap(tables, guests);
        posWait(tables.tapTableAsync(table(tableIndex)));
        return {};
    }

    QJsonObject add(int count, int skip)
    {
        addSimpleItems(c(), order, count, skip);
        return {};
    }

    // Send to Kitchen, or Hold, from the review.
    QJsonObject send(bool toKitchen)
    {
        // "send" and "hold" take the same path through sendKotAsync() and differ only in the
        // answer the review gives. The opener is replaced on each call, so the previous choice
        // does not carry over.
        const QString choice = toKitchen ? QStringLiteral("sentToKitchen") : QStringLiteral("saveOrder");
        order.setPreviewOpener([choice](QVariantMap) -> QCoro::Task<std::optional<QString>> { co_return choice; });
        posWait(order.sendKotAsync());
        require(c().cart().isEmpty(), QStringLiteral("the round was not taken"));
        return {};
    }

    // Reopens the table's order so that a following "add" and "send" make its next round. The
    // floor position is first turned into the table's id, which is what the order is looked up by.
    QJsonObject addMore(int tableIndex)
    {
        const std::optional<QJsonObject> open = floorOrderOf(c(), table(tableIndex).value("id").toInteger());
        require(open.has_value(), QStringLiteral("no order at the table"));
        posWait(orders.addMoreAsync(*open));
        return {};
    }

    QJsonObject served(int tableIndex)
    {
        const std::optional<QJsonObject> open = floorOrderOf(c(), table(tableIndex).value("id").toInteger());
        require(open.has_value(), QStringLiteral("no order at the table"));
        posWait(orders.markServedAsync(*open, std::nullopt));
        return {};
    }

    // The kitchen display's active tickets: number, round, status and lines.
    QJsonObject board()
    {
        // Refreshed first, so the reply shows the server's state now and not that of the last
        // poll. Tickets are per round: an order sent twice can appear as two entries with one
        // number and rounds 1 and 2.
        KitchenController *kitchen = root->kitchenController();
        posWait(kitchen->refresh());
        QJsonArray tickets;
        for (const KitchenBoardOrder &ticket : kitchen->allActiveOrders()) {
            QJsonArray lines;
            for (const KitchenBoardItem &item : ticket.items)
                lines.append(item.menuItemName);
            tickets.append(QJsonObject{{"number", ticket.orderNumber},
                                       {"round", ticket.kotRound},
                                       {"status", ticket.status},
                                       {"lines", lines}});
        }
        return {{"tickets", tickets}};
    }

    // "Food is ready" on one round's ticket.
    QJsonObject ready(const QString &orderNumber, qint64 round)
    {
        KitchenController *kitchen = root->kitchenController();
        posWait(kitchen->refresh());
        for (const KitchenBoardOrder &ticket : kitchen->allActiveOrders()) {
            // Both are compared, since the rounds of one order share its number. The method
            // returns right after the step, so the loop does not continue over a board that has
            // just changed.
            if (ticket.orderNumber == orderNumber && ticket.kotRound == round) {
                posWait(kitchen->advanceOrder(ticket, QStringLiteral("ready"), KitchenLane{}));
                require(!kitchen->error(), kitchen->error().value_or(QString()));
                return {};
            }
        }
        throw Failure(QStringLiteral("no ticket of %1 round %2 on the board").arg(orderNumber).arg(round).toStdString());
    }

    // The new-order poll has run once more and the print queue has done all
    // it was given.
    QJsonObject settle()
    {
        // The polls come before the look at the queue because they can add print jobs; in the
        // other order the queue could seem finished too early.
        if (role == u"kitchen")
            posWait(root->kitchenController()->refresh());
        else
            posWait(c().refreshNewOrderAlerts());
        if (isRegister())
            posWait(c().refreshRegisterBillAlerts(true));
        // The queue's keys and failures are reached through the concrete class, so printJobs() has
        // to be a QueuedPrintJobCoordinator here.
        auto *queue = qobject_cast<QueuedPrintJobCoordinator *>(root->printJobs());
        // An empty key list is not enough by itself, as a drain may still be running.
        waitUntil([queue] { return queue->queuedKeys().isEmpty() && !queue->isDraining(); },
                  QStringLiteral("the print queue"));
        QJsonArray failed;
        // A failed job is listed by its key, with the error text added when a pending
        // kitchen-ticket failure has the same key. The driving test expects this list to be empty.
        for (const QString &key : queue->failedKeys()) {
            QString why;
            for (const PrintJobFailure &failure : queue->pendingKotFailures())
                if (failure.jobKey == key)
                    why = QStringLiteral(": ") + failure.errorText();
            failed.append(key + why);
        }
        return {{"failedJobs", failed}};
    }

    // Matches by prefix, so it holds for both "register" and "register2".
    bool isRegister() const { return role.startsWith(u"register"); }

    // A printer saved in Printer setup: the kept slips go to it once its
    // check reads well.
    QJsonObject savePrinter(quint16 port)
    {
        // Each step relies on the one before: the printer is saved, its status read, that health
        // passed to the queue, and only then are the failed jobs retried. What is still failed
        // after the queue has come to rest is returned.
        UsbPrinterStorage::save(loopbackPrinterConfig(port));
        posWait(root->printerStatus()->refresh(false));
        auto *queue = qobject_cast<QueuedPrintJobCoordinator *>(root->printJobs());
        queue->onHealthChanged(root->printerStatus()->health());
        posWait(queue->retryFailed());
        waitUntil([queue] { return queue->queuedKeys().isEmpty() && !queue->isDraining(); },
                  QStringLiteral("the print queue"));
        return {{"failedJobs", QJsonArray::fromStringList(queue->failedKeys())}};
    }

    // "Auto-print KOT on new orders" switched as in Printer setup.
    QJsonObject switchAutoKot(bool on)
    {
        return {{"dropped", AutoPrintKotSettings::setEnabled(on)}};
    }

    QJsonObject answerKotPrompt(bool printNow)
    {
        // Applies to questions asked from now on and stays until the next "kotprompt", so it has
        // to be sent before the sale it is meant for.
        printKotWhenAsked = printNow;
        return {};
    }

    QString role;
    QStringList asked;
    bool printKotWhenAsked = false;
    // Declared ahead of the app and the screen states, and members are destroyed in reverse order,
    // so the database outlives them.
    std::unique_ptr<PosDatabase> database;
    std::unique_ptr<BrevanoPosApp> root;
    std::unique_ptr<PosShellState> shell;
    std::unique_ptr<PosPaymentQrSheetState> qrSheet;
    std::optional<QCoro::Task<void>> qrSale;
    bool qrSaleDone = false;
    WaiterTablesState tables;
    WaiterOrderEntryState order;
    WaiterOrdersState orders;
};

// Compact JSON has no line breaks, so the added newline marks the end of the reply for a caller
// that reads by line. The flush matters because output to a pipe is normally buffered, and the
// caller would go on waiting.
void answer(const QJsonObject &reply)
{
    const QByteArray line = QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name plus the five arguments.
    if (args.size() != 6) {
        std::fputs("usage: service_road_device register|register2|waiter|kitchen HOME SERVER_URL PRINTER_PORT on|off\n", stderr);
        return 2;
    }
    posUseMaterialStyle();
    auto device = std::make_unique<Device>(args.at(1), args.at(2), args.at(3), quint16(args.at(4).toUInt()),
                                           args.at(5) == u"on");

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 2;
    // Makes standard input one more event source, so the app's pollers keep running between
    // commands instead of standing still in a blocking read.
    QSocketNotifier notifier(fileno(stdin), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&]() {
        // One command at a time: its nested waits must not read the next.
        notifier.setEnabled(false);
        const QByteArray line = input.readLine().trimmed();
        // At end of input readLine() returns nothing, so a closed pipe shuts the device down just
        // as "quit" or a blank line does. The device is destroyed before the reply goes out, so
        // that reply means the shutdown is done.
        if (line.isEmpty() || line == "quit") {
            device.reset();
            answer({{"ok", true}});
            app.quit();
            return;
        }
        QJsonObject reply;
        // An exception must not travel on into Qt's event loop. A failed command becomes an error
        // reply, and the notifier is enabled again in both cases.
        try {
            reply = device->run(QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts));
            reply.insert("ok", true);
        } catch (const std::exception &error) {
            reply = {{"ok", false}, {"error", QString::fromUtf8(error.what())}};
        }
        answer(reply);
        notifier.setEnabled(true);
    });
    return app.exec();
}

// The service road: a restaurant's devices, each a process with its own
// home, against the demo server and loopback printers, through one service:
// a waiter's two rounds at one table, a held ticket sent later, a ticket held
// at the register and paid later, a card sale and an offline cash sale at the
// register, an order from the web. Each
// printer setup the README names runs it; the kitchen gets every round the
// setup gives it on paper exactly once, with that round's lines, and every
// paid sale has one receipt.
#pragma once

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>

#include <memory>

#include "demo_server/demo_branch.h"
#include "support/held_port.h"
#include "support/esc_pos_paper.h"
#include "support/loopback_printer.h"

namespace {

constexpr int longWait = 60000;

// One device process; call() sends a command and waits for its answer.
class RoadDevice
{
public:
    RoadDevice(const QString &role, const QString &home, const QString &serverUrl, quint16 printerPort, bool autoKot)
        : role(role)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Nothing of the machine's own home: each device is a machine of its own.
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KOVRA_SERVICE_ROAD_DEVICE),
                      {role, home, serverUrl, QString::number(printerPort),
                       autoKot ? QStringLiteral("on") : QStringLiteral("off")});
        process.waitForStarted();
    }

    ~RoadDevice()
    {
        if (process.state() == QProcess::Running) {
            process.write("quit\n");
            if (!process.waitForFinished(20000))
                process.kill();
        }
        process.waitForFinished(5000);
    }

    // The answer, or {"ok":false} with what went wrong and the device's log.
    QJsonObject call(const QString &command)
    {
        process.write(command.toUtf8() + '\n');
        const bool answered = QTest::qWaitFor(
            [this] { return process.canReadLine() || process.state() != QProcess::Running; }, 2 * longWait);
        if (!process.canReadLine())
            return failure(command, answered ? QStringLiteral("the device ended") : QStringLiteral("no answer"));
        const QJsonObject reply = QJsonDocument::fromJson(process.readLine()).object();
        if (!reply.value("ok").toBool())
            return failure(command, reply.value("error").toString());
        return reply;
    }

    const QString role;

private:
    QJsonObject failure(const QString &command, const QString &what)
    {
        const QString log = QString::fromUtf8(process.readAllStandardError().right(4000));
        return {{"ok", false}, {"error", role + u' ' + command + QStringLiteral(": ") + what + u'\n' + log}};
    }

    QProcess process;
};

#define CALL(device, command)                                                                                      \
    do {                                                                                                           \
        const QJsonObject reply_ = (device).call(command);                                                         \
        QVERIFY2(reply_.value("ok").toBool(), qPrintable(reply_.value("error").toString()));                       \
    } while (false)

// A round the kitchen was sent: the numbers its order goes by on paper (an
// offline sale's local one, then the server's) and the names of its lines.
struct Round
{
    QStringList numbers;
    qint64 round = 1;
    QStringList lines;
};

// An order's rounds, by the round its lines were sent in.
QList<Round> roundsOf(const QJsonObject &order, const QStringList &numbers)
{
    QMap<qint64, QStringList> lines;
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject line = value.toObject();
        lines[std::max<qint64>(1, line.value("kot_round").toInteger(1))] << line.value("name").toString();
    }
    QList<Round> rounds;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        rounds << Round{numbers, it.key(), it.value()};
    return rounds;
}

bool onPaper(const QStringList &paper, const QString &text)
{
    return std::any_of(paper.begin(), paper.end(), [&](const QString &line) { return line.contains(text); });
}

bool carriesNumber(const QStringList &paper, const QStringList &numbers)
{
    for (const QString &number : numbers) {
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(number)));
        if (std::any_of(paper.begin(), paper.end(), [&](const QString &line) { return line.contains(word); }))
            return true;
    }
    return false;
}

// Which of the order's rounds a kitchen ticket is: all its lines are on the
// paper and no line of another round is; 0 when none is.
qint64 roundOfTicket(const QStringList &paper, const QList<Round> &rounds)
{
    for (const Round &round : rounds) {
        const auto printed = [&](const QString &name) { return onPaper(paper, name); };
        bool other = false;
        for (const Round &sibling : rounds)
            if (sibling.round != round.round)
                for (const QString &name : sibling.lines)
                    other = other || (!round.lines.contains(name) && printed(name));
        if (std::all_of(round.lines.begin(), round.lines.end(), printed) && !other)
            return round.round;
    }
    return 0;
}


// An order from the web, as the demo takes one; false when it was refused.
inline bool postWebOrder(DemoBranch &demo)
{
    QNetworkAccessManager network;
    QNetworkRequest newOrder(QUrl(demo.url() + QStringLiteral("/demo/new-order?source=online")));
    newOrder.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    std::unique_ptr<QNetworkReply> posted(network.post(newOrder, QByteArray()));
    return QTest::qWaitFor([&] { return posted->isFinished(); }, longWait) && posted->error() == QNetworkReply::NoError;
}

// Who has which printer and keeps the automatic kitchen-ticket switch on.
struct RoadSetup
{
    // The register's printer: the counter printer.
    bool registerKot = true;
    // A waiter app, with the counter printer saved too or with none.
    bool waiter = true;
    bool waiterPrinter = false;
    bool waiterKot = true;
    // A kitchen display, with a kitchen printer of its own or with none.
    bool kitchen = true;
    bool kitchenPrinter = false;
    bool kitchenKot = true;
};

// Runs the service in that setup and compares each printer's paper with what
// the setup gives it. QVERIFY/QCOMPARE inside: call it as the whole test.
inline void runServiceRoad(const RoadSetup &setup)
{
    QTemporaryDir homes;
    QVERIFY(homes.isValid());
    DemoBranch::Options options;
    options.requireShiftForPos = true;
    // The kitchen display moves the rounds, not the demo's clock.
    options.kitchenPreparingAfterMs = 3600000;
    options.kitchenReadyAfterMs = 3600000;
    DemoBranch demo(options);
    QVERIFY(demo.listen(0));
    const quint16 serverPort = demo.port();
    LoopbackPrinter counter;
    QVERIFY(counter.isListening());
    LoopbackPrinter kitchenPaper;
    QVERIFY(kitchenPaper.isListening());
    // Where the kitchen's tickets go.
    LoopbackPrinter &kitchenTickets = setup.kitchenPrinter ? kitchenPaper : counter;

    const auto device = [&](const QString &role, quint16 printerPort, bool autoKot) {
        QDir(homes.path()).mkpath(role);
        return std::make_unique<RoadDevice>(role, homes.filePath(role), demo.url(), printerPort, autoKot);
    };
    const auto registerApp = device(QStringLiteral("register"), counter.port(), setup.registerKot);
    std::unique_ptr<RoadDevice> waiter;
    if (setup.waiter)
        waiter = device(QStringLiteral("waiter"), setup.waiterPrinter ? counter.port() : 0, setup.waiterKot);
    std::unique_ptr<RoadDevice> kitchen;
    if (setup.kitchen)
        kitchen = device(QStringLiteral("kitchen"), setup.kitchenPrinter ? kitchenPaper.port() : 0, setup.kitchenKot);
    QList<RoadDevice *> all{registerApp.get()};
    if (waiter)
        all << waiter.get();
    if (kitchen)
        all << kitchen.get();
    // Each device takes its look at the branch before the service starts.
    for (RoadDevice *each : all) {
        CALL(*each, "signin");
        CALL(*each, "settle");
    }

    QStringList sales;
    if (waiter) {
        // T1: two rounds; the first is ready and served before the second.
        CALL(*waiter, "seat 0 4");
        CALL(*waiter, "add 2 0");
        CALL(*waiter, "send");
        QTRY_COMPARE_WITH_TIMEOUT(demo.orderCount(), 1, longWait);
        const QString t1 = demo.orders().at(0).value("order_number").toString();
        if (kitchen) {
            CALL(*kitchen, "ready " + t1 + " 1");
            CALL(*waiter, "served 0");
        }
        // The register looks at the floor between the rounds, as its poll does.
        CALL(*registerApp, "settle");
        CALL(*waiter, "addmore 0");
        CALL(*waiter, "add 1 2");
        CALL(*waiter, "send");
        if (kitchen) {
            // The kitchen has the second round as a ticket of its own.
            const QJsonObject board = kitchen->call(QStringLiteral("board"));
            QVERIFY2(board.value("ok").toBool(), qPrintable(board.value("error").toString()));
            QStringList onBoard;
            for (const QJsonValue &ticket : board.value("tickets").toArray())
                onBoard << ticket.toObject().value("number").toString() + u'/'
                               + QString::number(ticket.toObject().value("round").toInteger());
            QVERIFY2(onBoard.contains(t1 + QStringLiteral("/2")), qPrintable(onBoard.join(u' ')));
        }

        // T2: held, then opened with Add more and sent as it is.
        CALL(*waiter, "seat 1 2");
        CALL(*waiter, "add 2 3");
        CALL(*waiter, "hold");
        CALL(*waiter, "addmore 1");
        CALL(*waiter, "send");
        sales << QStringLiteral("T1, two rounds") << QStringLiteral("T2, held and sent");
    }

    // The register: a ticket held and paid later goes to the kitchen then,
    // on its board and on paper as any register sale.
    const QJsonObject heldSale = registerApp->call(QStringLiteral("holdpay cash 1 4"));
    QVERIFY2(heldSale.value("ok").toBool(), qPrintable(heldSale.value("error").toString()));
    const QString heldNumber = heldSale.value("number").toString();
    if (kitchen) {
        const QJsonObject board = kitchen->call(QStringLiteral("board"));
        QVERIFY2(board.value("ok").toBool(), qPrintable(board.value("error").toString()));
        QStringList onBoard;
        for (const QJsonValue &ticket : board.value("tickets").toArray())
            onBoard << ticket.toObject().value("number").toString();
        QVERIFY2(onBoard.contains(heldNumber), qPrintable(heldNumber + u':' + onBoard.join(u' ')));
    }
    sales << QStringLiteral("held and paid");

    // A card sale, then a cash sale while the server is away.
    CALL(*registerApp, "sell card 2 5");
    // Its slips are fetched from the server: printed before the outage.
    CALL(*registerApp, "settle");
    demo.close();
    held_port::hold(serverPort);
    CALL(*registerApp, "offline");
    const QJsonObject offlineSale = registerApp->call(QStringLiteral("sell cash 1 7"));
    QVERIFY2(offlineSale.value("ok").toBool(), qPrintable(offlineSale.value("error").toString()));
    const QString localNumber = offlineSale.value("localNumber").toString();
    const QString tokenLabel = offlineSale.value("tokenLabel").toString();
    QVERIFY(!localNumber.isEmpty());
    QVERIFY(!tokenLabel.isEmpty());
    held_port::release(serverPort);
    QVERIFY(demo.listen(serverPort));
    CALL(*registerApp, "online");
    if (waiter)
        CALL(*waiter, "online");
    sales << QStringLiteral("card sale") << QStringLiteral("offline cash sale");

    // An order from the web.
    QVERIFY(postWebOrder(demo));
    sales << QStringLiteral("web order");

    // Every device's poll has seen everything, twice, and printed what it would.
    for (int i = 0; i < 2; ++i) {
        for (RoadDevice *each : all) {
            const QJsonObject settled = each->call(QStringLiteral("settle"));
            QVERIFY2(settled.value("ok").toBool(), qPrintable(settled.value("error").toString()));
            // Nothing left waiting as a failed job, on a device without a printer too.
            QCOMPARE(settled.value("failedJobs").toArray(), QJsonArray());
        }
    }
    for (LoopbackPrinter *printer : {&counter, &kitchenPaper})
        QTRY_VERIFY_WITH_TIMEOUT(printer->connections() == printer->jobs().size(), longWait);

    // Each sale's kitchen tickets, by the round they are for, on the paper
    // the setup gives the kitchen, and its receipt at the counter; nothing else.
    QCOMPARE(demo.orderCount(), sales.size());
    const QList<QJsonObject> orders = demo.orders();
    QCOMPARE(orders.last().value("source").toString(), QStringLiteral("online"));
    QList<int> accounted(2);
    for (int i = 0; i < orders.size(); ++i) {
        const QJsonObject &order = orders.at(i);
        QStringList numbers{order.value("order_number").toString()};
        if (sales.at(i) == u"offline cash sale")
            numbers = QStringList{tokenLabel, localNumber} + numbers;
        const QList<Round> rounds = roundsOf(order, numbers);
        QVERIFY2(order.value("status").toString() != u"held", qPrintable(sales.at(i)));
        const bool register_ = order.value("source").toString() == u"pos";
        const bool paidHere = register_ && order.value("payment_status").toString() == u"paid";
        // A register sale's ticket is the register's; with its switch off
        // (a kitchen display prints for the kitchen) it prints nowhere.
        const bool kitchenGetsIt = !register_ || setup.registerKot;
        int p = 0;
        for (LoopbackPrinter *printer : {&counter, &kitchenPaper}) {
            QStringList expected;
            if (printer == &kitchenTickets && kitchenGetsIt)
                for (const Round &round : rounds)
                    expected << QStringLiteral("round %1").arg(round.round);
            if (printer == &counter && paidHere)
                expected << QStringLiteral("receipt");
            QStringList printed;
            for (const QByteArray &job : printer->jobs()) {
                const QStringList paper = paperLines(job);
                if (!carriesNumber(paper, numbers))
                    continue;
                if (isKitchenTicketJob(job))
                    printed << QStringLiteral("round %1").arg(roundOfTicket(paper, rounds));
                else if (onPaper(paper, QStringLiteral("TOTAL")))
                    printed << QStringLiteral("receipt");
                ++accounted[p];
            }
            printed.sort();
            expected.sort();
            const QString label = (printer == &counter ? QStringLiteral("counter: ") : QStringLiteral("kitchen: "))
                                  + sales.at(i) + u' ' + numbers.join(u'/');
            QCOMPARE(label + QStringLiteral(": ") + printed.join(QStringLiteral(", ")),
                     label + QStringLiteral(": ") + expected.join(QStringLiteral(", ")));
            ++p;
        }
    }
    // Every ticket and receipt belongs to a sale: no stray one.
    const auto slips = [](const LoopbackPrinter &printer) {
        return std::count_if(printer.jobs().cbegin(), printer.jobs().cend(), [](const QByteArray &job) {
            return isKitchenTicketJob(job) || onPaper(paperLines(job), QStringLiteral("TOTAL"));
        });
    };
    QCOMPARE(qsizetype(accounted.at(0)), qsizetype(slips(counter)));
    QCOMPARE(qsizetype(accounted.at(1)), qsizetype(slips(kitchenPaper)));
    QVERIFY2(demo.unscriptedRequests().isEmpty(), qPrintable(demo.unscriptedRequests().join(u'\n')));
}

} // namespace

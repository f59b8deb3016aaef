// Queues offline sales in a loop until it is killed. tst_offline_queue_crash
// starts it again and again on the same file and kills it with SIGKILL.
//
//   offline_queue_crash_helper <database file> [<key to queue again>]
//
// On start it prints what the store holds (one "ROW" line per sale and the raw
// "COUNT" of rows), queues the given key again ("AGAIN"), prints "READY", then
// queues new sales forever, printing "DONE" only after each enqueue returned.
// Each line leaves in one write(), so a kill never cuts one in half.

#include <QCoreApplication>
#include <QTimer>
#include <QUuid>

#include <QCoroTask>

#include <unistd.h>

#include "models/session.h"
#include "services/offline/offline_order_payload.h"
#include "services/offline/offline_token_store.h"
#include "services/offline/pending_order_store.h"
#include "services/offline/pos_database.h"

namespace {

PosSession crashSession()
{
    PosSession session;
    session.serverUrl = QStringLiteral("https://crash.example");
    session.token = QStringLiteral("t");
    session.restaurantId = 1;
    session.branchId = 1;
    return session;
}

// The payload is derived from the key, so a restart can tell an intact row.
QJsonObject payloadFor(const QString &key)
{
    CartLine first;
    first.item.id = qHash(key) % 1000 + 1;
    first.item.name = QStringLiteral("Item ") + key.left(8);
    first.item.price = 4.25;
    first.quantity = 2;
    first.notes = key;
    CartLine second;
    second.item.id = 7;
    second.item.name = QStringLiteral("Water");
    second.item.price = 1.5;
    second.modifiers = {ModifierOption{3, QStringLiteral("Ice"), 0.25}};
    return buildOfflineOrderPayload({first, second}, QStringLiteral("takeaway"),
                                    QJsonObject{{QStringLiteral("method"), QStringLiteral("cash")},
                                                {QStringLiteral("cash_tendered"), 20}},
                                    {.customerName = key});
}

bool intact(const PendingOrder &order, const PosSession &session)
{
    QJsonObject expected = payloadFor(order.localUuid);
    expected.insert(QStringLiteral("idempotency_key"), order.localUuid);
    expected.insert(pendingOrderScopeKey(), PendingOrderScope::forSession(session).toJson());
    QJsonObject stored = order.orderData;
    stored.remove(QStringLiteral("offline_token"));
    const bool marked = !stored.take(QStringLiteral("offline_token_mark")).toString().isEmpty();
    return marked && stored == expected && order.offlineToken().has_value() && order.branchId == session.branchId;
}

void emitLine(const QString &text)
{
    const QByteArray line = text.toUtf8() + '\n';
    if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) != line.size())
        ::_exit(3);
}

QString describe(const char *tag, const PendingOrder &order)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QLatin1String(tag), order.localUuid, order.localOrderNumber)
        .arg(order.offlineToken().value_or(-1));
}

QCoro::Task<PendingOrder> enqueue(const PosSession &session, const QString &key)
{
    return PendingOrderStore::create(session.branchId, key, payloadFor(key),
                                     OfflineTokenStore::scopeFor(session),
                                     PendingOrderScope::forSession(session));
}

QCoro::Task<void> runQueue(QString repeatKey)
{
    const PosSession session = crashSession();
    const QList<PendingOrder> stored = co_await PendingOrderStore::getPendingOrders(session.branchId, true);
    for (const PendingOrder &order : stored)
        emitLine(describe("ROW", order) + (intact(order, session) ? QStringLiteral(" 1") : QStringLiteral(" 0")));
    auto countJob = [](SqliteDatabase &db) {
        auto row = db.query(QStringLiteral("SELECT COUNT(*) FROM pending_orders"));
        return row.step() ? row.columnInt64(0) : qint64(-1);
    };
    const qint64 count = co_await PosDatabase::instance().run(countJob);
    emitLine(QStringLiteral("COUNT %1").arg(count));

    if (!repeatKey.isEmpty()) {
        const PendingOrder again = co_await enqueue(session, repeatKey);
        emitLine(describe("AGAIN", again));
    }
    emitLine(QStringLiteral("READY"));

    for (;;) {
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const PendingOrder order = co_await enqueue(session, key);
        emitLine(describe("DONE", order));
    }
}

QCoro::Task<void> runGuarded(QString repeatKey)
{
    try {
        co_await runQueue(std::move(repeatKey));
    } catch (const std::exception &error) {
        emitLine(QStringLiteral("ERROR ") + QString::fromUtf8(error.what()));
        ::_exit(2);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 1;
    PosDatabase database(args.at(1));
    PosDatabase::setInstance(&database);
    const QString repeatKey = args.size() > 2 ? args.at(2) : QString();
    QTimer::singleShot(0, &app, [repeatKey] { runGuarded(repeatKey); });
    return app.exec();
}

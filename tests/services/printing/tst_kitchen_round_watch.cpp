#include <QJsonArray>
#include <QtTest>

#include "services/printing/kitchen_round_watch.h"
#include "support/preference_sandbox.h"

namespace {

// An order on the floor whose lines went to the kitchen in those rounds.
QJsonObject floorOrder(qint64 id, QList<qint64> rounds)
{
    QJsonArray items;
    for (const qint64 round : rounds)
        items.append(QJsonObject{{"name", "Dish"}, {"kot_round", round}});
    return QJsonObject{{"id", id}, {"order_number", QString::number(1000 + id)}, {"source", "captain"}, {"items", items}};
}

QStringList named(const QList<KitchenRoundToPrint> &rounds)
{
    QStringList out;
    for (const KitchenRoundToPrint &round : rounds)
        out << round.orderNumber + u'/' + QString::number(round.round);
    return out;
}

} // namespace

class TestKitchenRoundWatch : public QObject
{
    Q_OBJECT

private slots:
    // The first look is the baseline; after it each round of each order is
    // given once, a held order (no round yet) none, and an order that leaves
    // the floor and comes back (reopened) gives only rounds it never had.
    void eachRoundOnceAfterTheBaseline()
    {
        KitchenRoundWatch watch;
        QVERIFY(watch.newRounds({floorOrder(1, {1, 2}), floorOrder(2, {})}).isEmpty());
        QCOMPARE(named(watch.newRounds({floorOrder(1, {1, 2, 3}), floorOrder(2, {}), floorOrder(3, {1})})),
                 (QStringList{"1001/3", "1003/1"}));
        QVERIFY(watch.newRounds({floorOrder(1, {1, 2, 3}), floorOrder(3, {1})}).isEmpty());
        QVERIFY(watch.newRounds({}).isEmpty());
        QCOMPARE(named(watch.newRounds({floorOrder(1, {1, 2, 3, 4}), floorOrder(2, {1})})),
                 (QStringList{"1001/4", "1002/1"}));
        // The rounds come from the tickets too, ascending.
        QJsonObject ticketsOnly = floorOrder(4, {});
        ticketsOnly.insert("kitchen_tickets", QJsonArray{QJsonObject{{"kot_round", 2}}, QJsonObject{{"kot_round", 1}}});
        QCOMPARE(KitchenRoundWatch::roundsOf(ticketsOnly), (QList<qint64>{1, 2}));
        QCOMPARE(named(watch.newRounds({ticketsOnly})), (QStringList{"1004/1", "1004/2"}));
    }

    // An order newer than the new-order poll's baseline came after this
    // device looked: the floor's first look keeps its rounds to print, so a
    // second round sent before that look is not lost.
    void anOrderAfterThePollBaselineIsNotSwallowed()
    {
        KitchenRoundWatch watch;
        watch.setNewOrdersAfter(5);
        QCOMPARE(named(watch.newRounds({floorOrder(5, {1, 2}), floorOrder(6, {1, 2})})),
                 (QStringList{"1006/1", "1006/2"}));
        watch.reset();
        QVERIFY(watch.newRounds({floorOrder(6, {1, 2})}).isEmpty());
    }

    // A register closed during service and started again: rounds the waiters
    // sent meanwhile (on an order it knew, or on a new one) print, those it had
    // printed do not; the new-order cursor comes back with them. Stored state
    // from another branch, or older than the service, is no baseline.
    void whatWasSeenOutlivesARestart()
    {
        PreferenceSandbox preferences;
        QVERIFY(preferences.renew());
        const QDateTime closedAt = QDateTime::fromString("2026-12-17T12:00:00Z", Qt::ISODate);
        {
            KitchenRoundWatch before;
            QVERIFY(!before.restore(7, closedAt));
            QVERIFY(before.newRounds({floorOrder(1, {1})}).isEmpty());
            QCOMPARE(named(before.newRounds({floorOrder(1, {1, 2})})), QStringList{"1001/2"});
            before.store(7, 20, closedAt);
        }
        KitchenRoundWatch after;
        QVERIFY(after.restore(7, closedAt.addSecs(600)));
        QCOMPARE(after.storedCursor(), std::optional<qint64>(20));
        QCOMPARE(named(after.newRounds({floorOrder(1, {1, 2, 3}), floorOrder(2, {1, 2})})),
                 (QStringList{"1001/3", "1002/1", "1002/2"}));

        for (const auto &[branch, at] : {std::pair{qint64(8), closedAt.addSecs(600)},
                                         {qint64(7), closedAt.addSecs(13 * 60 * 60)}}) {
            KitchenRoundWatch fresh;
            QVERIFY(!fresh.restore(branch, at));
            QVERIFY(fresh.newRounds({floorOrder(1, {1, 2, 3})}).isEmpty());
        }
    }

    // Another register's sales still to be paid stay awaited across a
    // restart, oldest first, until paid or past the day's service.
    void salesAwaitingPaymentOutliveARestart()
    {
        PreferenceSandbox preferences;
        QVERIFY(preferences.renew());
        const QDateTime seenAt = QDateTime::fromString("2026-12-17T12:00:00Z", Qt::ISODate);
        {
            KitchenRoundWatch before;
            before.restore(7, seenAt);
            before.awaitPayment(32, seenAt.addSecs(3600));
            before.awaitPayment(31, seenAt);
            before.awaitPayment(33, seenAt);
            before.awaitPayment(31, seenAt.addSecs(7200)); // seen again: still since it was first seen
            before.stopAwaitingPayment(33);
            before.store(7, 40, seenAt.addSecs(3600));
        }
        KitchenRoundWatch after;
        QVERIFY(after.restore(7, seenAt.addSecs(4000)));
        QCOMPARE(after.awaitingPayment(seenAt.addSecs(4000)), (QList<qint64>{31, 32}));
        QVERIFY(after.isAwaitingPayment(31) && !after.isAwaitingPayment(33));
        QCOMPARE(after.awaitingPayment(seenAt.addSecs(12 * 3600 + 1800)), QList<qint64>{32});
        QVERIFY(!after.isAwaitingPayment(31));
    }
};

QTEST_MAIN(TestKitchenRoundWatch)
#include "tst_kitchen_round_watch.moc"

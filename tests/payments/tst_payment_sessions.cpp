/*
 * Tests the payment session manager together with its preferences store, its per-session lock and
 * its polling of the server. Before each test, init supplies an empty temporary folder and puts
 * the fake clock back to a fixed start. A test then either writes stored entries and starts a
 * manager over them, or creates sessions through a running manager, and compares the manager's
 * memory with what reached the preferences file. Time moves by assigning the clock member and
 * waiting for a real tick of a few milliseconds, so expiry needs no long sleeps. Status answers
 * come from small coroutine stubs or from a fake HTTP server.
 */
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoroTask>
#include <QCoroTimer>

#include "payments/payment_session_manager.h"
#include "services/pos_api.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"
#include "utils/pos_errors.h"

using namespace std::chrono_literals;
using S = PaymentSessionStatus;

// QTest::addColumn and QFETCH pass values through the meta-type system, so the enum must be
// declared here, ahead of the data functions that use it as a column type.
Q_DECLARE_METATYPE(PaymentSessionStatus)

// Readable QCOMPARE failures.
char *toString(PaymentSessionStatus status)
{
    // QCOMPARE releases the returned text with delete[], so it has to be a qstrdup copy; the
    // qPrintable buffer itself dies at the end of this statement.
    return qstrdup(qPrintable(paymentSessionStatusName(status)));
}

namespace {

// Both scopes use restaurant 11 and differ only in the server address, so a test that treats
// elsewhere as foreign proves that the restaurant id alone does not make a session belong.
const PaymentSessionScope here = PaymentSessionScope::of(QStringLiteral("https://pos.example.test/"), 11);
const PaymentSessionScope elsewhere = PaymentSessionScope::of(QStringLiteral("https://other.example.test"), 11);
// Start of the fake time line. It is in UTC, so the comparisons do not depend on the time zone of
// the machine running the tests.
const QDateTime epoch = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// A session as another run of the program would have stored it.
QJsonObject storedEntry(const QString &id, qint64 orderId, S status, const QDateTime &createdAt,
                        const QDateTime &expiresAt, const PaymentSessionScope &scope = here)
{
    // The entry goes through PaymentSession::toJson, so its keys follow the production writer
    // rather than a hand-made copy. Fields not set here keep their defaults, which is why a stored
    // paid entry starts with successHandled false.
    PaymentSession s;
    s.paymentSessionId = id;
    s.orderId = orderId;
    s.orderNumber = QStringLiteral("A-%1").arg(orderId);
    s.amount = 250.0;
    s.qrData = QStringLiteral("upi://pay?tr=%1").arg(orderId);
    s.createdAt = createdAt;
    s.expiresAt = expiresAt;
    s.status = status;
    s.scope = scope;
    return s.toJson();
}

PaymentSessionManager::StatusFetcher fixedWord(std::optional<QString> word)
{
    // The outer lambda is an ordinary function that hands its word to a captureless inner
    // coroutine as a by-value parameter. Parameters are copied into the coroutine frame, while
    // captures stay in the closure object, which here is a temporary that is gone once the call
    // returns. An empty optional stands for "no answer".
    return [word](qint64) -> QCoro::Task<std::optional<QString>> {
        return [](std::optional<QString> w) -> QCoro::Task<std::optional<QString>> { co_return w; }(word);
    };
}

// Exposes the per-session lock so a test can hold it across an await.
class LockableManager : public PaymentSessionManager
{
public:
    using PaymentSessionManager::PaymentSessionManager;
    using PaymentSessionManager::sessionLocks;
};

} // namespace

// Qt Test runs each private slot as a test, feeding it the rows of the matching _data slot, and
// calls init again before every row. The helpers above the slots section are plain members, so
// they are not picked up as tests.
class TestPaymentSessions : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // The manager reads this through the callback made in fastOptions, so assigning it changes the
    // time for a manager that is already running.
    QDateTime clockNow;

    QString iniPath() const { return dir->filePath(QStringLiteral("prefs.ini")); }
    std::shared_ptr<PaymentSessionStore> store() const
    {
        return std::make_shared<PaymentSessionStore>(PaymentSessionStore::atPath(iniPath()));
    }

    PaymentSessionManager::Options fastOptions(std::shared_ptr<PaymentSessionStore> st = {})
    {
        PaymentSessionManager::Options o;
        // Captures this rather than a copy of the time, so the manager sees later changes. The
        // managers are locals of the test functions and end before the test object does.
        o.clock = [this] { return clockNow; };
        // Expiry is checked on a real timer even though the time compared is fake. At 5 ms, a 40
        // ms wait spans about eight ticks.
        o.expiryInterval = 5ms;
        o.monitorInterval = 1h; // tests that poll set their own
        o.store = st ? st : store();
        return o;
    }

    void writeStored(const QJsonArray &entries)
    {
        // The list is kept as one string of compact JSON under a single key. The settings object
        // is local, so its destructor has flushed the file by the time a manager is built.
        QSettings prefs(iniPath(), QSettings::IniFormat);
        prefs.setValue(PaymentSessionStore::storageKey,
                       QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)));
    }
    void writeStoredText(const QString &text)
    {
        QSettings prefs(iniPath(), QSettings::IniFormat);
        prefs.setValue(PaymentSessionStore::storageKey, text);
    }
    QJsonArray readStored() const
    {
        // Goes to the preferences instead of asking a manager, so a change that stayed only in
        // memory shows up as a mismatch. Text that is not JSON gives an empty array.
        QSettings prefs(iniPath(), QSettings::IniFormat);
        return QJsonDocument::fromJson(prefs.value(PaymentSessionStore::storageKey).toString().toUtf8()).array();
    }

    static S statusOf(const PaymentSessionManager &m, const QString &id)
    {
        for (const PaymentSession &s : m.sessions()) {
            if (s.paymentSessionId == id)
                return s.status;
        }
        return S::creating; // never stored by these tests: "missing"
    }

    // Created and shown, as the QR sheet does it.
    static PaymentSession createShown(PaymentSessionManager &m, qint64 orderId, int lifetime = 300)
    {
        // A new session begins in waitingForDisplay, and the move table has no direct step from
        // there to waitingPayment, hence the two transitions. Polling is a separate matter: tests
        // that need it call startMonitor themselves.
        const PaymentSession s = m.createPersisted(orderId, QStringLiteral("A-%1").arg(orderId), {},
                                                   QStringLiteral("upi://pay"), lifetime, 100.0);
        // QVERIFY expands to a bare return and cannot be used in a function that returns a value,
        // so a failed setup aborts the run with qFatal.
        if (!posWait(m.transition(s.paymentSessionId, S::displayingQr))
            || !posWait(m.transition(s.paymentSessionId, S::waitingPayment)))
            qFatal("could not show the session");
        return s;
    }

private slots:
    void init()
    {
        // Assigning the new folder destroys the previous one and deletes its files, so no stored
        // session leaks from one row to the next. The clock is reset as well because several tests
        // move it.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        clockNow = epoch;
        PosApi::resetProcessStateForTesting();
    }

    // The allowed-move table, checked on its own and through transition,
    // which also refuses every move out of a final status and stores the result.
    void moveTable_data()
    {
        QTest::addColumn<PaymentSessionStatus>("from");
        QTest::addColumn<PaymentSessionStatus>("to");
        QTest::addColumn<bool>("allowed");

        // Each status needs its own row here, final ones with an empty target list, because the
        // loops below take both the sources and the targets from the first column. A status left
        // out would go untested in both directions.
        const QList<std::pair<S, QList<S>>> table{
            {S::creating, {S::waitingForDisplay, S::failed}},
            {S::waitingForDisplay, {S::displayingQr, S::paid, S::cancelled, S::expired, S::failed}},
            {S::displayingQr, {S::waitingPayment, S::paid, S::cancelled, S::expired, S::failed}},
            {S::waitingPayment, {S::paid, S::cancelled, S::expired, S::failed}},
            {S::paid, {}},
            {S::cancelled, {}},
            {S::expired, {}},
            {S::failed, {}},
        };
        // Pairs the table with itself: 8 statuses give 64 rows. A move to the same status counts
        // as allowed although the lists do not mention it, so "paid -> paid" expects true from the
        // bare table check.
        for (const auto &[from, targets] : table) {
            for (const auto &[to, unused] : table) {
                Q_UNUSED(unused)
                QTest::addRow("%s -> %s", qPrintable(paymentSessionStatusName(from)),
                              qPrintable(paymentSessionStatusName(to)))
                    << from << to << (from == to || targets.contains(to));
            }
        }
    }

    void moveTable()
    {
        QFETCH(PaymentSessionStatus, from);
        QFETCH(PaymentSessionStatus, to);
        QFETCH(bool, allowed);
        QCOMPARE(isPaymentSessionMoveAllowed(from, to), allowed);

        // The entry expires 600 s after the fake start and the clock stands still, so no expiry
        // tick can interfere with the move under test.
        writeStored({storedEntry(QStringLiteral("PS-1"), 7, from, epoch, epoch.addSecs(600))});
        PaymentSessionManager m(fastOptions());
        m.start(fixedWord(std::nullopt), here);
        // The table check and transition differ for final statuses. For paid to paid,
        // isPaymentSessionMoveAllowed gives true but transition returns false and changes nothing;
        // for waitingPayment to waitingPayment both give true.
        const bool applies = allowed && !isFinalPaymentSessionStatus(from);
        QCOMPARE(posWait(m.transition(QStringLiteral("PS-1"), to)), applies);
        const S expected = applies ? to : from;
        QCOMPARE(statusOf(m, QStringLiteral("PS-1")), expected);
        QCOMPARE(readStored().at(0)[QStringLiteral("status")].toString(), paymentSessionStatusName(expected));
        // The flag is set by the move into paid, not by the status itself: an entry loaded as paid
        // with the flag off keeps it off when transition refuses the move.
        QCOMPARE(m.sessions().at(0).successHandled, applies && to == S::paid);
    }

    void createPersisted_data()
    {
        // The lifetime is held between 1 and 900 seconds: -30 and 0 both become 1, 120 passes
        // unchanged and 3600 becomes 900.
        QTest::addColumn<int>("lifetime");
        QTest::addColumn<int>("expectedSeconds");
        QTest::newRow("0 -> 1 s") << 0 << 1;
        QTest::newRow("negative -> 1 s") << -30 << 1;
        QTest::newRow("120 s") << 120 << 120;
        QTest::newRow("3600 -> 900 s") << 3600 << 900;
    }

    void createPersisted()
    {
        QFETCH(int, lifetime);
        QFETCH(int, expectedSeconds);
        PaymentSessionManager m(fastOptions());
        m.start(fixedWord(std::nullopt), here);
        // Attached after start and before the creation, so the single signal expected below
        // belongs to createPersisted alone.
        QSignalSpy changed(&m, &PaymentSessionManager::changed);

        const PaymentSession s = m.createPersisted(42, QStringLiteral("A-42"), {{"id", 42}},
                                                   QStringLiteral("upi://x"), lifetime, 99.5);
        QVERIFY(s.paymentSessionId.startsWith(QLatin1String("PS-")));
        // Skips the three characters of "PS-" and parses the rest. Text that is not a UUID parses
        // to a null one, whose version is not Random, so this also checks the form of the id.
        QCOMPARE(QUuid::fromString(s.paymentSessionId.mid(3)).version(), QUuid::Random);
        QCOMPARE(s.status, S::waitingForDisplay);
        QCOMPARE(s.createdAt, epoch);
        QCOMPARE(s.expiresAt, epoch.addSecs(expectedSeconds));
        QCOMPARE(s.scope, here);
        // Creating a session does not begin polling; that waits for startMonitor or for a later
        // start over the stored list.
        QVERIFY(!m.isMonitored(s.paymentSessionId));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(readStored().size(), 1);
        QCOMPARE(readStored().at(0).toObject(), s.toJson());
    }

    // A new session of an order cancels the open one; a paid one stays paid;
    // sessionForOrder gives the newest whatever its status.
    void newSessionOfOrderCancelsOpenOne()
    {
        PaymentSessionManager m(fastOptions());
        m.start(fixedWord(std::nullopt), here);
        const PaymentSession paid = createShown(m, 5);
        QVERIFY(posWait(m.reconcileAuthoritative(paid.paymentSessionId, QStringLiteral("paid"))));
        // Sessions of one order are ranked by creation time, so the clock has to move between
        // creations for "newest" to have a definite answer.
        clockNow = clockNow.addSecs(1);
        const PaymentSession first = createShown(m, 5);
        // Monitored on purpose, so that the isMonitored check further down proves that cancelling
        // through a new session also ends the polling.
        m.startMonitor(first.paymentSessionId);
        const PaymentSession other = createShown(m, 6);
        clockNow = clockNow.addSecs(1);
        const PaymentSession second = m.createPersisted(5, QStringLiteral("A-5"), {}, QStringLiteral("q"), 60, 1);

        QCOMPARE(statusOf(m, paid.paymentSessionId), S::paid);
        QCOMPARE(statusOf(m, first.paymentSessionId), S::cancelled);
        QVERIFY(!m.isMonitored(first.paymentSessionId));
        QCOMPARE(statusOf(m, other.paymentSessionId), S::waitingPayment);
        // The two are second, just created, and other, which belongs to order 6. The paid and the
        // cancelled session of order 5 no longer count.
        QCOMPARE(m.activeSessions().size(), 2);

        // With second cancelled, order 5 has only final sessions left. The lookup must still
        // return second and must not fall back to the older paid one.
        QVERIFY(posWait(m.transition(second.paymentSessionId, S::cancelled)));
        QCOMPARE(m.sessionForOrder(5)->paymentSessionId, second.paymentSessionId);
        QVERIFY(!m.sessionForOrder(99));
    }

    void canReuseQrFor_data()
    {
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<QString>("qr");
        QTest::addColumn<PaymentSessionStatus>("status");
        QTest::addColumn<bool>("expected");
        QTest::newRow("same amount") << qint64(1) << 100.0 << 0 << "upi://a" << S::waitingPayment << true;
        // A difference below half a cent counts as the same amount: 100.004 against 100.00 reuses
        // the QR, 100.005 does not.
        QTest::newRow("within half a cent") << qint64(1) << 100.004 << 0 << "upi://a" << S::waitingPayment << true;
        QTest::newRow("half a cent off") << qint64(1) << 100.005 << 0 << "upi://a" << S::waitingPayment << false;
        QTest::newRow("other order") << qint64(2) << 100.0 << 0 << "upi://a" << S::waitingPayment << false;
        // The deadline itself is already too late: the session expires at 60 s, and a check at
        // exactly 60 s refuses.
        QTest::newRow("at expiry") << qint64(1) << 100.0 << 60 << "upi://a" << S::waitingPayment << false;
        QTest::newRow("blank link") << qint64(1) << 100.0 << 0 << "  " << S::displayingQr << false;
        QTest::newRow("final") << qint64(1) << 100.0 << 0 << "upi://a" << S::cancelled << false;
    }

    void canReuseQrFor()
    {
        QFETCH(qint64, orderId);
        QFETCH(double, amount);
        QFETCH(int, secondsLater);
        QFETCH(QString, qr);
        QFETCH(PaymentSessionStatus, status);
        QFETCH(bool, expected);
        PaymentSession s;
        s.orderId = 1;
        s.amount = 100.00;
        s.qrData = qr;
        s.createdAt = epoch;
        s.expiresAt = epoch.addSecs(60);
        s.status = status;
        QCOMPARE(s.canReuseQrFor(orderId, amount, epoch.addSecs(secondsLater)), expected);
    }

    // The stored form is read leniently where writers could differ.
    void readsStoredEntry_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("check"); // what the value reads as

        // A JSON null is tolerated for the id, which then reads as the text "null", but the same
        // null makes the amount row below unreadable.
        QTest::newRow("id missing reads as null") << "paymentSessionId" << QJsonValue() << true << "id=null";
        QTest::newRow("order number as number") << "orderNumber" << QJsonValue(42) << true << "number=42";
        // An unknown word falls back to failed, a status with no moves out, so such an entry is
        // not followed as an open payment.
        QTest::newRow("unknown status reads as failed") << "status" << QJsonValue("refunded") << true
                                                        << "status=failed";
        // Only a JSON true sets a flag; the text "true" is read as false and is not an error.
        QTest::newRow("flag as text is false") << "receiptPrinted" << QJsonValue("true") << true << "printed=false";
        QTest::newRow("flag true") << "receiptPrinted" << QJsonValue(true) << true << "printed=true";
        QTest::newRow("snapshot not an object") << "orderSnapshot" << QJsonValue(5) << true << "snapshot=empty";
        // A fractional number loses its fraction, 12.7 becoming 12, whereas digits held as text
        // are refused in the next row.
        QTest::newRow("order id fractional") << "orderId" << QJsonValue(12.7) << true << "order=12";
        QTest::newRow("order id as text") << "orderId" << QJsonValue("12") << false << "";
        QTest::newRow("amount missing") << "amount" << QJsonValue() << false << "";
        QTest::newRow("transaction id number") << "transactionId" << QJsonValue(9) << false << "";
        QTest::newRow("time not ISO") << "expiresAt" << QJsonValue("yesterday") << false << "";
        // 14:00 at an offset of two hours is 12:00 UTC, the same instant as epoch, so the check
        // compares instants and not their spelling.
        QTest::newRow("time with offset") << "createdAt" << QJsonValue("2024-05-01T14:00:00+02:00") << true
                                          << "created=epoch";
    }

    void readsStoredEntry()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, readable);
        QFETCH(QString, check);
        QJsonObject entry = storedEntry(QStringLiteral("PS-1"), 7, S::waitingPayment, epoch, epoch.addSecs(60));
        // Gives the entry a snapshot with content, so the round trip at the end has something to
        // lose, and the "not an object" row replaces a real value.
        entry.insert(QStringLiteral("orderSnapshot"), QJsonObject{{"id", 7}});
        if (value.isUndefined())
            entry.remove(key);
        else
            entry.insert(key, value);

        if (!readable) {
            // An unreadable field makes fromJson throw for the whole entry. The store relies on
            // such a refusal being confined to one entry when it skips bad ones during a load.
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, PaymentSession::fromJson(entry));
            return;
        }
        const PaymentSession s = PaymentSession::fromJson(entry);
        // The prefix of the check column picks the field to inspect, and the actual value is built
        // in the same "name=value" form. A prefix that matches none of the branches falls through
        // to the creation time.
        const QString actual = check.startsWith(QLatin1String("id=")) ? "id=" + s.paymentSessionId
            : check.startsWith(QLatin1String("number=")) ? "number=" + s.orderNumber
            : check.startsWith(QLatin1String("status=")) ? "status=" + paymentSessionStatusName(s.status)
            : check.startsWith(QLatin1String("printed=")) ? QStringLiteral("printed=%1").arg(s.receiptPrinted ? "true" : "false")
            : check.startsWith(QLatin1String("snapshot=")) ? (s.orderSnapshot.isEmpty() ? "snapshot=empty" : "x")
            : check.startsWith(QLatin1String("order=")) ? QStringLiteral("order=%1").arg(s.orderId)
            : (s.createdAt == epoch ? "created=epoch" : s.createdAt.toString(Qt::ISODateWithMs));
        QCOMPARE(actual, check);
        // What is read is written back in the canonical form and reads the same.
        QCOMPARE(PaymentSession::fromJson(s.toJson()).toJson(), s.toJson());
    }

    // A bad entry is skipped and logged; the rest load, and the bad entry is
    // written back untouched rather than lost.
    void corruptEntryNeverEmptiesTheList()
    {
        const QJsonObject first = storedEntry(QStringLiteral("PS-1"), 1, S::waitingPayment, epoch, epoch.addSecs(60));
        QJsonObject broken = storedEntry(QStringLiteral("PS-2"), 2, S::waitingPayment, epoch, epoch.addSecs(60));
        broken.remove(QStringLiteral("orderId"));
        const QJsonObject last = storedEntry(QStringLiteral("PS-3"), 3, S::paid, epoch, epoch.addSecs(60));
        writeStored({first, broken, QJsonValue(QStringLiteral("junk")), last});

        // The numbers are positions in the stored array counted from 0: broken is 1 and the junk
        // string is 2. Both expectations must be registered before the manager loads, and each
        // fails the test if its warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PaymentSessionStore load skipped entry 1"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PaymentSessionStore load skipped entry 2"));
        PaymentSessionManager m(fastOptions());
        m.start(fixedWord(std::nullopt), here);
        QCOMPARE(m.sessions().size(), 2);
        QCOMPARE(m.sessions().at(1).paymentSessionId, QStringLiteral("PS-3"));

        // Any change rewrites the whole list, so this is the step at which skipped entries could
        // be lost.
        QVERIFY(posWait(m.transition(QStringLiteral("PS-1"), S::cancelled)));
        const QJsonArray stored = readStored();
        // The rewrite puts readable sessions first and the unreadable entries after them in their
        // old order. So last moves from position 3 to 1, broken from 1 to 2 and the junk string
        // from 2 to 3.
        QCOMPARE(stored.size(), 4);
        QCOMPARE(stored.at(0)[QStringLiteral("status")].toString(), QStringLiteral("cancelled"));
        QCOMPARE(stored.at(1).toObject(), last);
        QCOMPARE(stored.at(2).toObject(), broken);
        QCOMPARE(stored.at(3).toString(), QStringLiteral("junk"));

        // A value that is not a list at all loads as nothing, without a crash.
        writeStoredText(QStringLiteral("{not json"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a JSON list"));
        QVERIFY(PaymentSessionStore::atPath(iniPath()).load().isEmpty());
    }

    // A restart is a new manager over the same preferences: every session and
    // flag comes back, open ones are followed and expired again.
    void survivesRestart()
    {
        QString openId;
        QString paidId;
        {
            // The inner block destroys the first manager before the second is built, leaving the
            // file as the only link between them.
            PaymentSessionManager first(fastOptions());
            first.start(fixedWord(std::nullopt), here);
            openId = createShown(first, 1, 30).paymentSessionId;
            posWait(first.markHeldForNewOrder(openId));
            paidId = createShown(first, 2).paymentSessionId;
            QVERIFY(posWait(first.reconcileAuthoritative(paidId, QStringLiteral("paid"))));
            posWait(first.markReceiptPrinted(paidId));
        }

        auto options = fastOptions();
        options.monitorInterval = 5ms;
        PaymentSessionManager second(options);
        int asked = 0;
        // The counter goes up when the question is put, not when it is answered. The word
        // "pending" leaves the session open, so polling has to go on.
        second.start([&asked](qint64) -> QCoro::Task<std::optional<QString>> {
            ++asked;
            return []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("pending"); }();
        }, here);
        const QList<PaymentSession> loaded = second.sessions();
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded.at(0).paymentSessionId, openId);
        QCOMPARE(loaded.at(0).status, S::waitingPayment);
        QVERIFY(loaded.at(0).heldForNewOrder);
        QCOMPARE(loaded.at(0).expiresAt, epoch.addSecs(30));
        QCOMPARE(loaded.at(1).status, S::paid);
        QVERIFY(loaded.at(1).successHandled);
        QVERIFY(loaded.at(1).receiptPrinted);
        // Nobody called startMonitor on this manager: start itself resumes polling for open
        // sessions and leaves the paid one alone.
        QVERIFY(second.isMonitored(openId));
        QVERIFY(!second.isMonitored(paidId));
        QTRY_VERIFY(asked >= 2);

        // The deadline was stored as an absolute time 30 s after the start, so moving the clock by
        // exactly 30 s reaches it. The restart did not grant a new lifetime.
        clockNow = clockNow.addSecs(30);
        QTRY_COMPARE(statusOf(second, openId), S::expired);
        QVERIFY(!second.isMonitored(openId));
    }

    // With an injected clock: nothing expires before the deadline, and within
    // a tick at it; the monitor ends with it.
    void expiresAtDeadlineWithInjectedClock()
    {
        PaymentSessionManager m(fastOptions());
        m.start(fixedWord(std::nullopt), here);
        const PaymentSession s = createShown(m, 9, 10);
        m.startMonitor(s.paymentSessionId);

        // One millisecond short of the deadline, while the ticks keep running, so the session
        // staying open is the result of the time comparison and not of a missing tick.
        clockNow = s.expiresAt.addMSecs(-1);
        QTest::qWait(40); // several ticks
        QCOMPARE(statusOf(m, s.paymentSessionId), S::waitingPayment);
        QVERIFY(m.isMonitored(s.paymentSessionId));

        clockNow = s.expiresAt;
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(m, s.paymentSessionId), S::expired, 1000);
        QVERIFY(!m.isMonitored(s.paymentSessionId));
        QCOMPARE(readStored().at(0)[QStringLiteral("status")].toString(), QStringLiteral("expired"));

        // Stopped: no tick runs, yet a session past its time no longer
        // counts as active: its QR is not offered again as held nor keeps
        // the window from closing.
        const PaymentSession later = createShown(m, 10, 1);
        posWait(m.markHeldForNewOrder(later.paymentSessionId));
        QCOMPARE(m.newestHeldQr()->paymentSessionId, later.paymentSessionId);
        m.stop();
        clockNow = later.expiresAt.addSecs(5);
        QTest::qWait(40); // no tick may run: only time passes
        // The status is written by a tick, and stop has ended the ticks, so it stays at
        // waitingPayment. The two queries below must therefore compare the deadline with the clock
        // themselves instead of trusting the status.
        QCOMPARE(statusOf(m, later.paymentSessionId), S::waitingPayment);
        QVERIFY(m.activeSessions().isEmpty());
        QVERIFY(!m.newestHeldQr());
    }

    // Real clock and the real 1 s tick.
    void expiresWithinASecondRealTiming()
    {
        // Leaves the clock and both intervals at their defaults; only the store is replaced, to
        // keep the test inside its temporary folder.
        PaymentSessionManager::Options options;
        options.store = store();
        PaymentSessionManager m(options);
        m.start(fixedWord(std::nullopt), here);
        QElapsedTimer elapsed;
        elapsed.start();
        const PaymentSession s = createShown(m, 3, 1);
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(m, s.paymentSessionId), S::expired, 4000);
        // A lifetime of 1 s plus up to 1 s until the next tick gives a range of 1 to 2 s. The
        // bounds add 10 ms of tolerance below and 300 ms above for timer jitter.
        QVERIFY2(elapsed.elapsed() >= 990, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY2(elapsed.elapsed() <= 2300, qPrintable(QString::number(elapsed.elapsed())));
    }

    // Changes of one session wait for each other in call order, whatever
    // the holder does meanwhile; other sessions do not wait.
    void changesOfOneSessionAreSerialised()
    {
        LockableManager m(fastOptions());
        m.start(fixedWord(std::nullopt), here);
        const QString a = m.createPersisted(1, "A-1", {}, "q", 60, 1).paymentSessionId;
        const QString b = m.createPersisted(2, "A-2", {}, "q", 60, 1).paymentSessionId;

        // Acquiring takes the place in line at once, ahead of the four calls below. The hold sits
        // in a unique_ptr so the test can release it at a chosen moment rather than at the end of
        // the scope.
        auto held = std::make_unique<PaymentSessionLocks::Hold>(m.sessionLocks().acquire(a));
        // QCoro tasks start running when called, so each of these joins the queue in the order
        // written, before anything awaits them. The order decides the outcome: waitingPayment
        // would be refused before displayingQr, and cancelled would be accepted before paid.
        QCoro::Task<bool> show = m.transition(a, S::displayingQr);
        QCoro::Task<bool> wait = m.transition(a, S::waitingPayment);
        QCoro::Task<bool> poll = m.reconcileAuthoritative(a, QStringLiteral("paid"));
        QCoro::Task<bool> late = m.transition(a, S::cancelled);
        QVERIFY(posWait(m.transition(b, S::displayingQr))); // not held up
        QTest::qWait(20); // the held-up session must not move: only time passes
        QCOMPARE(statusOf(m, a), S::waitingForDisplay);

        held.reset();
        QVERIFY(posWait(std::move(show)));
        QVERIFY(posWait(std::move(wait)));
        QVERIFY(posWait(std::move(poll)));
        // The cancel runs last, finds the session already paid and is refused. Each change thus
        // checks the status when its turn comes, not when it was called.
        QVERIFY(!posWait(std::move(late)));
        QCOMPARE(statusOf(m, a), S::paid);
        // A key is dropped once its last holder has gone, so the lock table does not grow with
        // every session ever touched.
        QCOMPARE(m.sessionLocks().pendingKeys(), 0);
    }

    // The lock on its own: an operation that suspends keeps the next one out,
    // a failing one still lets it in, other keys run alongside.
    void lockReleasesOnFailure()
    {
        QObject context;
        PaymentSessionLocks locks(&context);
        QStringList log;
        // The key and name are taken by value, so they live in the coroutine frame across the
        // awaits. The captured references live in the closure, so op must remain a named local
        // that outlasts all three tasks.
        auto op = [&locks, &log](QString key, QString name, bool fail) -> QCoro::Task<void> {
            // Acquired before the first await, which fixes the order of operations at the call.
            // Being a local, the hold is released when the frame unwinds, also when the operation
            // throws.
            PaymentSessionLocks::Hold hold = locks.acquire(key);
            co_await hold.turn();
            log << name + "+";
            co_await QCoro::sleepFor(15ms);
            log << name + "-";
            if (fail)
                throw PosError(QStringLiteral("boom"));
        };
        QCoro::Task<void> first = op("k", "1", true);
        QCoro::Task<void> second = op("k", "2", false);
        QCoro::Task<void> other = op("j", "3", false);
        QVERIFY_THROWS_EXCEPTION(PosError, posWait(std::move(first)));
        posWait(std::move(second));
        posWait(std::move(other));
        // The log begins with "1+", "3+": the operation on key "j" starts during the sleep of the
        // first one, while "2+" has to wait until after "1-".
        QCOMPARE(log.indexOf("3+"), 1); // started while "1" held its key
        QVERIFY(log.indexOf("2+") > log.indexOf("1-"));
        QCOMPARE(locks.pendingKeys(), 0);
    }

    // The monitor against the server's payment-status route.
    void monitorReconcilesWithServer_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<PaymentSessionStatus>("expected");
        QTest::addColumn<bool>("keepsPolling");

        const auto ok = [](const QJsonObject &data) { return FakeReply::json(200, data); };
        QTest::newRow("Captured with blank") << ok({{"payment_status", "Captured "}}) << S::paid << false;
        // The boolean flag outranks the word beside it, so paid wins here over "pending". The next
        // row shows that a flag given as text is ignored.
        QTest::newRow("paid flag") << ok({{"paid", true}, {"payment_status", "pending"}}) << S::paid << false;
        QTest::newRow("paid flag as text is no flag") << ok({{"paid", "true"}}) << S::waitingPayment << true;
        QTest::newRow("failed flag") << ok({{"failed", true}}) << S::failed << false;
        QTest::newRow("timed out flag") << ok({{"timed_out", true}}) << S::expired << false;
        QTest::newRow("status word") << ok({{"status", "CANCELED"}}) << S::cancelled << false;
        QTest::newRow("wrapped in data") << ok({{"data", QJsonObject{{"payment_status", "settled"}}}}) << S::paid
                                         << false;
        QTest::newRow("pending") << ok({{"payment_status", "pending"}}) << S::waitingPayment << true;
        QTest::newRow("no word") << ok({}) << S::waitingPayment << true;
        // A server error and a dropped connection say nothing about the payment, so the session
        // stays open and is asked about again. A 422 also leaves the status alone but ends the
        // polling.
        QTest::newRow("server error") << FakeReply::json(500, QJsonObject{{"message", "down"}}) << S::waitingPayment << true;
        QTest::newRow("no reply") << FakeReply::droppedConnection() << S::waitingPayment << true;
        QTest::newRow("422 ends polling") << FakeReply::json(422, QJsonObject{{"message", "no gateway"}}) << S::waitingPayment
                                          << false;
    }

    void monitorReconcilesWithServer()
    {
        QFETCH(FakeReply, reply);
        QFETCH(PaymentSessionStatus, expected);
        QFETCH(bool, keepsPolling);

        FakePosServer server;
        QVERIFY(server.listen());
        const QByteArray route = "/api/v1/pos/orders/77/payment/status";
        server.setReply("GET", route, reply);
        PosSession session;
        session.serverUrl = server.url();
        session.token = QStringLiteral("tok");
        session.restaurantId = 11;
        session.branchId = 22;
        // The fetcher is given a pointer to this object, so it is declared before the manager and
        // is destroyed after it.
        PosApi api;

        auto options = fastOptions();
        options.monitorInterval = 10ms;
        PaymentSessionManager m(options);
        m.start(PaymentSessionManager::serverStatusFetcher(&api, [session] { return session; }),
                PaymentSessionScope::of(session.serverUrl, session.restaurantId));
        const PaymentSession s = createShown(m, 77);
        m.startMonitor(s.paymentSessionId);

        QVERIFY(server.waitForRequests(1));
        QCOMPARE(server.lastRequest().header("Authorization"), QByteArray("Bearer tok"));
        if (keepsPolling) {
            // With one request in flight at a time, a third request means that the first two
            // replies were already processed, so the status checked next is not merely the
            // untouched initial one.
            QVERIFY(server.waitForRequests(3));
            QCOMPARE(statusOf(m, s.paymentSessionId), expected);
            QVERIFY(m.isMonitored(s.paymentSessionId));
        } else {
            // The end of the monitor is awaited before the count is taken, as a request could
            // still go out until then. The 60 ms that follow would have room for six more polls at
            // 10 ms each.
            QTRY_VERIFY(!m.isMonitored(s.paymentSessionId));
            QCOMPARE(statusOf(m, s.paymentSessionId), expected);
            const int asked = server.requestsTo("GET", route).size();
            QTest::qWait(60); // nothing more may be asked: only time passes
            QCOMPARE(server.requestsTo("GET", route).size(), asked);
        }
        QCOMPARE(m.sessions().at(0).successHandled, expected == S::paid);
    }

    // A slow server is asked once at a time, not once per tick.
    void oneStatusRequestInFlight()
    {
        FakePosServer server;
        QVERIFY(server.listen());
        server.setReply("GET", "/api/v1/pos/orders/5/payment/status",
                        FakeReply::json(200, QJsonObject{{"payment_status", "pending"}}).delayed(80));
        PosSession session;
        session.serverUrl = server.url();
        session.restaurantId = 11;
        PosApi api;
        auto options = fastOptions();
        options.monitorInterval = 5ms;
        PaymentSessionManager m(options);
        m.start(PaymentSessionManager::serverStatusFetcher(&api, [session] { return session; }),
                PaymentSessionScope::of(session.serverUrl, 11));
        m.startMonitor(createShown(m, 5).paymentSessionId);
        QTest::qWait(300); // a poll rate is counted over a while
        // Replies take 80 ms, so 300 ms fits about four requests in sequence. One request per 5 ms
        // tick would come to around 60, far above the limit of 5; the lower limit shows that
        // polling does repeat.
        QVERIFY2(server.requestCount() >= 2 && server.requestCount() <= 5,
                 qPrintable(QString::number(server.requestCount())));
    }

    void reconcileRules_data()
    {
        QTest::addColumn<PaymentSessionStatus>("initial");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("result");
        QTest::addColumn<PaymentSessionStatus>("expected");
        // The result column tells whether the session ends up paid, not whether it changed: a
        // timeout expires an open session yet returns false, and "failed" for a paid one returns
        // true. A late paid answer also overrides expired and cancelled, moves that transition
        // refuses.
        QTest::newRow("late paid for expired") << S::expired << "paid" << true << S::paid;
        QTest::newRow("late success for cancelled") << S::cancelled << " Success" << true << S::paid;
        QTest::newRow("failed for expired") << S::expired << "failed" << false << S::expired;
        QTest::newRow("failed for paid") << S::paid << "failed" << true << S::paid;
        QTest::newRow("pending for paid") << S::paid << "pending" << true << S::paid;
        QTest::newRow("timeout for open") << S::displayingQr << "timeout" << false << S::expired;
        QTest::newRow("failure skips the table") << S::creating << "failure" << false << S::failed;
        QTest::newRow("empty word") << S::waitingPayment << "" << false << S::waitingPayment;
    }

    void reconcileRules()
    {
        QFETCH(PaymentSessionStatus, initial);
        QFETCH(QString, word);
        QFETCH(bool, result);
        QFETCH(PaymentSessionStatus, expected);
        writeStored({storedEntry(QStringLiteral("PS-1"), 7, initial, epoch, epoch.addSecs(600))});
        PaymentSessionManager m(fastOptions());
        m.start(fixedWord(std::nullopt), here);
        QSignalSpy changed(&m, &PaymentSessionManager::changed);
        QCOMPARE(posWait(m.reconcileAuthoritative(QStringLiteral("PS-1"), word)), result);
        QCOMPARE(statusOf(m, QStringLiteral("PS-1")), expected);
        // A word that leaves the status as it was must not signal observers; a real change signals
        // once. This is checked before the unknown id is tried below.
        QCOMPARE(changed.count(), expected == initial ? 0 : 1);
        QVERIFY(!posWait(m.reconcileAuthoritative(QStringLiteral("PS-missing"), QStringLiteral("paid"))));
    }

    // A session made against another server or restaurant is never asked
    // about, reconciled, cancelled or counted as active here (the close
    // question and the QR chip read the active ones), yet the clock expires it
    // and prunes it like any. One stored without a scope belongs here too.
    void storedSessionsOfOtherScopes()
    {
        const QDateTime old = epoch.addDays(-30);
        QJsonObject bare = storedEntry(QStringLiteral("PS-bare"), 7, S::waitingPayment, epoch, epoch.addSecs(90));
        // Without these two keys an entry carries no scope of its own, which must make it count as
        // belonging to the scope given to start.
        bare.remove(QStringLiteral("serverUrl"));
        bare.remove(QStringLiteral("restaurantId"));
        writeStored({storedEntry(QStringLiteral("PS-far"), 5, S::waitingPayment, epoch, epoch.addSecs(60), elsewhere),
                     storedEntry(QStringLiteral("PS-old"), 6, S::expired, old, old.addSecs(60), elsewhere),
                     storedEntry(QStringLiteral("PS-gone"), 6, S::paid, old, old.addSecs(60), here), bare});
        QList<qint64> asked;
        auto options = fastOptions();
        options.monitorInterval = 5ms;
        PaymentSessionManager m(options);
        m.start([&asked](qint64 orderId) -> QCoro::Task<std::optional<QString>> {
            asked << orderId;
            return []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("paid"); }();
        }, here);

        // Old final sessions go whatever their scope.
        QCOMPARE(m.sessions().size(), 2);
        QCOMPARE(readStored().size(), 2);
        QCOMPARE(m.activeSessions().size(), 1);
        QCOMPARE(m.activeSessions().constFirst().paymentSessionId, QStringLiteral("PS-bare"));

        QVERIFY(!m.isMonitored(QStringLiteral("PS-far")));
        // Asking for it explicitly makes no difference: startMonitor ignores a session of another
        // scope.
        m.startMonitor(QStringLiteral("PS-far"));
        QVERIFY(!m.isMonitored(QStringLiteral("PS-far")));
        QVERIFY(!posWait(m.reconcileAuthoritative(QStringLiteral("PS-far"), QStringLiteral("paid"))));
        QVERIFY(!m.sessionForOrder(5));
        // Same order number as PS-far. The rule that a new session cancels the open one of its
        // order must stop at the scope, which the later check that PS-far is still waiting
        // confirms.
        const PaymentSession mine = m.createPersisted(5, "A-5", {}, "q", 600, 1);
        QCOMPARE(m.sessionForOrder(5)->paymentSessionId, mine.paymentSessionId);
        QTRY_COMPARE(statusOf(m, QStringLiteral("PS-bare")), S::paid);
        QCOMPARE(statusOf(m, QStringLiteral("PS-far")), S::waitingPayment);
        // Order 7 is asked about once, because the first answer settles it. Order 5 is missing
        // although two sessions carry it: PS-far is foreign and the new one was never monitored.
        QCOMPARE(asked, QList<qint64>{7});

        clockNow = epoch.addSecs(60);
        QTRY_COMPARE(statusOf(m, QStringLiteral("PS-far")), S::expired);
        QCOMPARE(asked, QList<qint64>{7});

        clockNow = epoch.addDays(8);
        // Waiting for this expiry makes the last open session final. The creation that follows
        // then prunes all three old ones and leaves just its own.
        QTRY_COMPARE(statusOf(m, mine.paymentSessionId), S::expired);
        m.createPersisted(9, "A-9", {}, "q", 60, 1);
        QCOMPARE(m.sessions().size(), 1);
        QCOMPARE(readStored().size(), 1);
    }

    // A status answer that arrives after the register moved to another
    // server or restaurant is dropped.
    void answerAfterScopeChangeIsDropped()
    {
        auto options = fastOptions();
        options.monitorInterval = 5ms;
        PaymentSessionManager m(options);
        m.start([](qint64) -> QCoro::Task<std::optional<QString>> {
            return []() -> QCoro::Task<std::optional<QString>> {
                co_await QCoro::sleepFor(80ms);
                co_return QStringLiteral("paid");
            }();
        }, here);
        const PaymentSession s = createShown(m, 8);
        m.startMonitor(s.paymentSessionId);
        QTest::qWait(30); // the request is asked and waiting

        // Calling start again on a running manager is how the scope changes. The first request
        // still has roughly 50 ms to go, and its answer of "paid" must be discarded when it
        // arrives during the wait below.
        m.start(fixedWord(std::nullopt), elsewhere);
        QTest::qWait(150); // the answer for the old scope must change nothing: only time passes
        QCOMPARE(statusOf(m, s.paymentSessionId), S::waitingPayment);
    }

    // A failed write: creation keeps nothing and says so; a change keeps the
    // change in memory, tells observers and the caller.
    void storeWriteFailures()
    {
        bool broken = false;
        const QString good = iniPath();
        const QString bad = dir->filePath(QStringLiteral("blocker/prefs.ini"));
        QFile blocker(dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where a folder must be
        blocker.close();
        // The store calls this factory again for later accesses, so flipping the flag redirects a
        // store already in use. The captured locals are declared before the store and the manager
        // and so outlive both.
        auto st = std::make_shared<PaymentSessionStore>([&] {
            return std::make_unique<QSettings>(broken ? bad : good, QSettings::IniFormat);
        });
        PaymentSessionManager m(fastOptions(st));
        m.start(fixedWord(std::nullopt), here);
        const PaymentSession first = createShown(m, 4);

        broken = true;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PaymentSessionStore save failed"));
        QVERIFY_THROWS_EXCEPTION(PosError, m.createPersisted(4, "A-4", {}, "q", 60, 1));
        // The unsaved new session is removed from memory, but the earlier session of the order
        // stays cancelled: that step is not undone when the write fails.
        QCOMPARE(m.sessions().size(), 1);
        QCOMPARE(statusOf(m, first.paymentSessionId), S::cancelled);

        broken = false;
        const PaymentSession second = createShown(m, 4);
        broken = true;
        QSignalSpy changed(&m, &PaymentSessionManager::changed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PaymentSessionStore save failed"));
        // The caller gets the exception even though the payment is recorded in memory, so an
        // exception here does not mean that the status is unchanged.
        QVERIFY_THROWS_EXCEPTION(PosError, posWait(m.reconcileAuthoritative(second.paymentSessionId, "paid")));
        QCOMPARE(statusOf(m, second.paymentSessionId), S::paid);
        QCOMPARE(changed.count(), 1);
    }

    // Writing before start must not replace what an earlier run stored.
    void createBeforeStartKeepsStoredSessions()
    {
        writeStored({storedEntry(QStringLiteral("PS-1"), 1, S::waitingPayment, epoch, epoch.addSecs(60))});
        PaymentSessionManager m(fastOptions());
        // No call to start comes before this, so the creation has to load the stored list itself
        // before it writes. Otherwise the file would end up with one session instead of two.
        m.createPersisted(2, "A-2", {}, "q", 60, 1);
        QCOMPARE(readStored().size(), 2);
    }
};

// Runs with a QCoreApplication: timers, sockets and coroutines need an event loop but no display.
QTEST_GUILESS_MAIN(TestPaymentSessions)
#include "tst_payment_sessions.moc"

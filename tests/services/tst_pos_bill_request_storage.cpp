/*
 * Checks how a per-branch list of ids, kept as JSON text in the preferences, is parsed and when it
 * is written back. The helpers reach the raw text under branch 9's key directly, so a test can
 * plant damaged input before a read and see the exact text after a write.
 */
#include <QSettings>
#include <QtTest>

#include "services/pos_bill_request_storage.h"
#include "services/pos_storage.h"
#include "support/preference_sandbox.h"

namespace {

void putStored(const QString &value)
{
    PosStorage::openPreferences()->setValue(PosBillRequestStorage::key(9), value);
}

QString stored()
{
    return PosStorage::openPreferences()->value(PosBillRequestStorage::key(9)).toString();
}

} // namespace

class TestPosBillRequestStorage : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void init() { QVERIFY(preferences.renew()); }

    void reading_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<QList<qint64>>("expected");

        QTest::newRow("missing") << std::optional<QString>() << QList<qint64>{};
        QTest::newRow("empty") << std::optional<QString>("") << QList<qint64>{};
        QTest::newRow("not JSON") << std::optional<QString>("[1,") << QList<qint64>{};
        QTest::newRow("not a list") << std::optional<QString>("{\"7\":1}") << QList<qint64>{};
        // The fraction, bool, null, word and object are dropped and the second 7 adds nothing; 3
        // stays last because order follows first appearance, not size.
        QTest::newRow("integers and numeric texts, duplicates once")
            << std::optional<QString>("[7, \"8\", 7.5, true, null, \"x\", {}, 7, 3]") << QList<qint64>{7, 8, 3};
    }

    void reading()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(QList<qint64>, expected);
        // No value leaves the key unset, which is a different case from storing an empty text.
        if (value)
            putStored(*value);
        QCOMPARE(PosBillRequestStorage::read(9), expected);
        QVERIFY(PosBillRequestStorage::read(10).isEmpty()); // per branch
    }

    void writingAddingAndRemoving()
    {
        PosBillRequestStorage::write(9, {3, 1, 3});
        QCOMPARE(stored(), QStringLiteral("[3,1]"));

        // Only a real change is written back.
        putStored(QStringLiteral("[\"4\", 5]"));
        // 4 is already present as text and 6 is absent, so neither call may write; a rewrite would
        // lose the quotes and the space.
        PosBillRequestStorage::add(9, 4);
        PosBillRequestStorage::remove(9, 6);
        QCOMPARE(stored(), QStringLiteral("[\"4\", 5]"));

        PosBillRequestStorage::add(9, 6);
        QCOMPARE(stored(), QStringLiteral("[4,5,6]"));
        PosBillRequestStorage::remove(9, 4);
        QCOMPARE(PosBillRequestStorage::read(9), (QList<qint64>{5, 6}));
    }
};

QTEST_GUILESS_MAIN(TestPosBillRequestStorage)
#include "tst_pos_bill_request_storage.moc"

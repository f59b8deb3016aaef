/*
 * Checks that a dismissed PIN prompt is remembered per user id in the preference file, which is
 * renewed before each test so that no flag carries over.
 */
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "services/pos_pin_prompt_storage.h"
#include "services/pos_storage.h"
#include "support/preference_sandbox.h"

class TestPosPinPromptStorage : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:

    void init()
    {
        QVERIFY(preferences.renew());
    }

    void dismissalIsPerUserAndKept()
    {
        QCOMPARE(PosPinPromptStorage::key(7), QStringLiteral("pos_pin_prompt_dismissed_7"));
        QVERIFY(!PosPinPromptStorage::isDismissed(7));
        PosPinPromptStorage::dismiss(7);
        QVERIFY(PosPinPromptStorage::isDismissed(7));
        QVERIFY(!PosPinPromptStorage::isDismissed(8));
        // Read back from the preference file, not from memory.
        QCOMPARE(PosStorage::openPreferences()->value(PosPinPromptStorage::key(7)).toBool(), true);
        // Dismissing again must leave the flag set, so callers may repeat the call.
        PosPinPromptStorage::dismiss(7);
        QVERIFY(PosPinPromptStorage::isDismissed(7));
    }

    void storedFalseIsNotDismissed()
    {
        // The key exists here but holds false, so the answer has to come from the value and not
        // from the presence of the key.
        PosStorage::openPreferences()->setValue(PosPinPromptStorage::key(9), false);
        QVERIFY(!PosPinPromptStorage::isDismissed(9));
        PosStorage::openPreferences()->setValue(PosPinPromptStorage::key(9), true);
        QVERIFY(PosPinPromptStorage::isDismissed(9));
    }
};

QTEST_GUILESS_MAIN(TestPosPinPromptStorage)
#include "tst_pos_pin_prompt_storage.moc"

/*
 * Checks how the register settles on its interface language from three sources: the code kept in
 * storage, the languages a bootstrap offers and the user's own choice. The controller tests build
 * a PosLocaleController on fresh storage, call load() first and then syncFromBootstrap() or
 * setLocale(), and read the outcome from the controller, the storage and the translation store.
 * That store is one process-wide instance, so init() resets it before each run. The last test puts
 * PosLocaleBootstrapSync in front of the controller, which passes a bootstrap on from the event
 * loop and only when its signature has changed.
 */
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "l10n/pos_locales.h"
#include "l10n/pos_translation_store.h"
#include "models/bootstrap.h"
#include "providers/pos_locale_controller.h"
#include "services/pos_storage.h"
#include "support/in_memory_secret_store.h"
#include "support/preference_sandbox.h"

namespace {

PosBootstrap bootstrapWith(const QList<PosLanguageOption> &languages, const PosTranslationCatalogs &catalogs = {})
{
    PosBootstrap boot;
    // bootstrapSyncFollowsSignature() expects this 7 as the first field of the signature.
    boot.restaurant.id = 7;
    boot.languages = languages;
    boot.catalogs = catalogs;
    return boot;
}

// An option without a name still counts as offered but gets no entry in nativeNames(), as
// repeatedBootstrapGivesSameState() shows for "es".
PosLanguageOption language(const QString &code, const QString &name = {})
{
    PosLanguageOption option;
    option.code = code;
    option.name = name;
    return option;
}

} // namespace

class TstLocaleController : public QObject
{
    Q_OBJECT

private:
    PreferenceSandbox preferences;
    // Shared with the controller under test, so a test can save a code here beforehand and later
    // read what the controller has written.
    std::shared_ptr<PosStorage> storage;
    // The controllers work on this same instance, which lets the tests see the active code and the
    // catalogs from outside.
    PosTranslationStore &store = PosTranslationStore::instance();

private slots:
    // Qt Test runs this before each test function and each data row. Without a fresh start
    // setLocale(), which expects no stored code, would meet the "hi" that
    // signOutReturnsToEnglish() stored just before. If the sandbox can't be renewed, the QVERIFY
    // fails and the test itself is not run.
    void init()
    {
        store.resetForTest();
        QVERIFY(preferences.renew());
        storage = std::make_shared<PosStorage>(std::make_shared<InMemorySecretStore>());
    }

    void resolve_data();
    void resolve();
    void nativeNames();
    void startsInEnglishWithCachedCatalogs();
    void bootstrapWithOneLanguage();
    void storedChoiceAmongOfferedLanguages_data();
    void storedChoiceAmongOfferedLanguages();
    void repeatedBootstrapGivesSameState();
    void signOutReturnsToEnglish();
    void setLocale();
    void bootstrapSyncFollowsSignature();
};

void TstLocaleController::resolve_data()
{
    QTest::addColumn<std::optional<QString>>("requested");
    QTest::addColumn<QStringList>("supported");
    QTest::addColumn<QString>("expected");
    const QStringList offered{"es", "hi", "he"};
    // With no request the answer is "en", although "en" is not among the offered codes. A request
    // that isn't offered, like "kn" in the last row, gives the first offered code instead, here
    // "es".
    QTest::newRow("nothing requested") << std::optional<QString>() << offered << "en";
    QTest::newRow("nothing supported") << std::optional<QString>("hi") << QStringList{} << "en";
    QTest::newRow("same language") << std::optional<QString>(" HI ") << offered << "hi";
    // "iw" is the old code for Hebrew; it has to become "he" before it is looked up in the offered
    // list.
    QTest::newRow("deprecated subtag") << std::optional<QString>("iw") << offered << "he";
    QTest::newRow("not offered") << std::optional<QString>("kn") << offered << "es";
}

void TstLocaleController::resolve()
{
    QFETCH(std::optional<QString>, requested);
    QFETCH(QStringList, supported);
    QFETCH(QString, expected);
    QCOMPARE(PosLocales::resolve(requested, supported), expected);
}

void TstLocaleController::nativeNames()
{
    QCOMPARE(PosLocales::builtInLocales(), (QStringList{"en", "es", "hi", "te", "kn"}));
    QCOMPARE(PosLocales::nativeNameForCode(QStringLiteral(" ES ")), QStringLiteral("Español"));
    QCOMPARE(PosLocales::displayName(QStringLiteral("hi")), QStringLiteral("हिन्दी"));
    // A code without a built-in name shows as "English", not as the bare code.
    QCOMPARE(PosLocales::displayName(QStringLiteral("fr")), QStringLiteral("English"));
    // "IN" is the old code for Indonesian, so both the case and the code itself change.
    QCOMPARE(PosLocales::canonicalCode(QStringLiteral("IN")), QStringLiteral("id"));
}

void TstLocaleController::startsInEnglishWithCachedCatalogs()
{
    // Both values are saved before the controller exists, so load() meets them as it would after a
    // restart.
    storage->saveLanguageCatalogs(PosTranslationStore::encodeCatalogs({{"hi", {{"commonCancel", "रद्द"}}}}));
    storage->saveLocaleCode(QStringLiteral("hi"));
    PosLocaleController controller(storage);
    QSignalSpy changed(&controller, &PosLocaleController::changed);
    controller.load();

    // The stored language waits for a bootstrap that offers it.
    QCOMPARE(controller.currentLocale(), QStringLiteral("en"));
    QCOMPARE(store.activeCode(), QStringLiteral("en"));
    QCOMPARE(store.catalogs().keys(), QStringList{QStringLiteral("hi")});
    QCOMPARE(controller.catalogRevision(), store.revision());
    // load() signals once even though the language stays "en", because the catalogs have come in.
    QCOMPARE(changed.count(), 1);
}

// With a single offered language there is nothing to choose: "hi" comes into force although no
// code was stored. As that is a change from "en", the code is also written to the storage.
void TstLocaleController::bootstrapWithOneLanguage()
{
    PosLocaleController controller(storage);
    controller.load();
    controller.syncFromBootstrap(bootstrapWith({language("hi", "  हिन्दी ")},
                                               {{"hi", {{"commonCancel", "रद्द"}}}, {"en", {{"x", "y"}}}}));

    QCOMPARE(controller.supportedLocales(), QStringList{QStringLiteral("hi")});
    QVERIFY(!controller.switcherVisible());
    QCOMPARE(controller.currentLocale(), QStringLiteral("hi"));
    QCOMPARE(controller.nativeNames().value("hi"), QStringLiteral("हिन्दी"));
    QCOMPARE(storage->getLocaleCode(), std::optional<QString>("hi"));
    QCOMPARE(store.activeCode(), QStringLiteral("hi"));
    QVERIFY(store.loaded());
    QCOMPARE(controller.catalogRevision(), store.revision());
    // The catalogs went to the cache.
    QCOMPARE(PosTranslationStore::decodeCatalogs(storage->getLanguageCatalogs().value()).keys(),
             QStringList{QStringLiteral("hi")});
    QCOMPARE(PosTranslationStore::text(QStringLiteral("commonCancel"), QStringLiteral("Cancel")),
             QStringLiteral("रद्द"));
}

void TstLocaleController::storedChoiceAmongOfferedLanguages_data()
{
    QTest::addColumn<QString>("stored"); // empty: nothing stored
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("nothing stored") << "" << "en" << "";
    QTest::newRow("offered") << "hi" << "hi" << "hi";
    // After load() the language in force is "en". "kn" resolves to the first offered code, "en"
    // again, so nothing changes and "kn" stays stored. "iw" resolves to "he", which is a change,
    // so "he" replaces it in the storage.
    QTest::newRow("no longer offered") << "kn" << "en" << "kn";
    QTest::newRow("deprecated form") << "iw" << "he" << "he";
}

void TstLocaleController::storedChoiceAmongOfferedLanguages()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QFETCH(QString, storedAfter);
    // An empty cell skips the save, so the storage holds no code at all rather than an empty one.
    if (!stored.isEmpty())
        storage->saveLocaleCode(stored);
    PosLocaleController controller(storage);
    controller.load();
    // "hi" is offered twice; supportedLocales() keeps the first and the bootstrap's order.
    controller.syncFromBootstrap(bootstrapWith({language("en"), language("hi"), language("he"), language("hi")}));

    QCOMPARE(controller.supportedLocales(), (QStringList{"en", "hi", "he"}));
    QVERIFY(controller.switcherVisible());
    QCOMPARE(controller.currentLocale(), expected);
    QCOMPARE(store.activeCode(), expected);
    // The code is stored only when the language in force changed.
    QCOMPARE(storage->getLocaleCode().value_or(QString()), storedAfter);
}

void TstLocaleController::repeatedBootstrapGivesSameState()
{
    PosLocaleController controller(storage);
    controller.load();
    // Saved after load(), so the sync has to read the storage itself to arrive at "es".
    storage->saveLocaleCode(QStringLiteral("es"));
    const PosBootstrap boot = bootstrapWith({language("en", "English"), language("es", "")},
                                            {{"es", {{"commonCancel", "Cancelar"}}}});
    controller.syncFromBootstrap(boot);
    const int revision = controller.catalogRevision();
    QSignalSpy changed(&controller, &PosLocaleController::changed);
    // The controller doesn't filter repeats: the same content signals once more and takes the
    // catalogs in again, which raises the revision by one. Dropping repeats is the work of
    // PosLocaleBootstrapSync.
    controller.syncFromBootstrap(std::optional<PosBootstrap>(boot));

    QCOMPARE(changed.count(), 1);
    QCOMPARE(controller.currentLocale(), QStringLiteral("es"));
    QCOMPARE(controller.nativeNames(), (QMap<QString, QString>{{"en", "English"}}));
    QCOMPARE(controller.catalogRevision(), revision + 1);
}

void TstLocaleController::signOutReturnsToEnglish()
{
    PosLocaleController controller(storage);
    controller.load();
    controller.syncFromBootstrap(bootstrapWith({language("en"), language("hi", "Hindi")},
                                               {{"hi", {{"commonCancel", "रद्द"}}}}));
    controller.setLocale(QStringLiteral("hi"));

    QSignalSpy changed(&controller, &PosLocaleController::changed);
    // A null pointer and an empty optional both stand for no bootstrap. The first call takes the
    // controller back to "en" and signals; the second finds it there already and stays silent, so
    // the count is 1.
    controller.syncFromBootstrap(nullptr);
    controller.syncFromBootstrap(std::optional<PosBootstrap>());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(controller.currentLocale(), QStringLiteral("en"));
    QCOMPARE(controller.supportedLocales(), QStringList{QStringLiteral("en")});
    QVERIFY(!controller.switcherVisible());
    QVERIFY(controller.nativeNames().isEmpty());
    QCOMPARE(store.activeCode(), QStringLiteral("en"));
    // The catalogs and the stored choice stay for the next bootstrap.
    QCOMPARE(store.catalogs().keys(), QStringList{QStringLiteral("hi")});
    QCOMPARE(storage->getLocaleCode(), std::optional<QString>("hi"));
}

void TstLocaleController::setLocale()
{
    PosLocaleController controller(storage);
    controller.load();
    controller.syncFromBootstrap(bootstrapWith({language("en"), language("te")}));
    QSignalSpy changed(&controller, &PosLocaleController::changed);

    // "en" is already in force, so there is neither a signal nor a write.
    controller.setLocale(QStringLiteral("en"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!storage->getLocaleCode().has_value());

    controller.setLocale(QStringLiteral("TE"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(controller.currentLocale(), QStringLiteral("te"));
    QCOMPARE(store.activeCode(), QStringLiteral("te"));
    QCOMPARE(storage->getLocaleCode(), std::optional<QString>("te"));

    // A language that is not offered resolves to the first offered one.
    controller.setLocale(QStringLiteral("fr"));
    QCOMPARE(controller.currentLocale(), QStringLiteral("en"));
    QCOMPARE(storage->getLocaleCode(), std::optional<QString>("en"));
    QCOMPARE(changed.count(), 2);
}

void TstLocaleController::bootstrapSyncFollowsSignature()
{
    PosLocaleController controller(storage);
    controller.load();
    // Declared before sync because the lambda hands out a pointer into it, so it has to live
    // longer than sync.
    std::optional<PosBootstrap> current = bootstrapWith({language("en"), language("hi")});
    PosLocaleBootstrapSync sync(&controller, [&current] { return current ? &*current : nullptr; });
    QSignalSpy changed(&controller, &PosLocaleController::changed);

    QCOMPARE(PosLocaleBootstrapSync::signatureOf(nullptr), QStringLiteral("none"));
    current->catalogs = {{"hi", {{"a", "1"}, {"b", "2"}}}};
    current->sync.bootstrapRevision = QStringLiteral("r9");
    // The 1 and the 2 match the one catalog and its two texts, so a text added to the catalog
    // changes the signature as well.
    QCOMPARE(PosLocaleBootstrapSync::signatureOf(&*current), QStringLiteral("7|en,hi|false|1|2|r9"));

    sync.changed();
    sync.changed(); // same signature: nothing more
    QCOMPARE(changed.count(), 0); // after the current event only
    QTRY_COMPARE(changed.count(), 1);
    QVERIFY(controller.switcherVisible());

    // The controller follows the bootstrap that was seen, even when the
    // register controller has moved on before the deferred call.
    current.reset();
    // With current empty the signature turns to "none", which differs from the last one, so a
    // return to English is queued. Assigning "kn" without another call to changed() doesn't alter
    // what was queued: "en" is offered afterwards, not "kn".
    sync.changed();
    current = bootstrapWith({language("kn")});
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(controller.supportedLocales(), QStringList{QStringLiteral("en")});
    QTest::qWait(20); // no further change may come: only time passes
    QCOMPARE(changed.count(), 2);
}

// No window is needed, but the deferred calls need the event loop of the application object that
// this macro creates.
QTEST_GUILESS_MAIN(TstLocaleController)
#include "tst_locale_controller.moc"

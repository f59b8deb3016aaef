/*
 * Exercises a translation store end to end: filling placeholders, looking texts up with a fallback
 * to English, swapping whole catalogs, and saving or restoring them through a cache. The store is
 * a single shared instance, so init() resets it and renews the preferences before a test function
 * or data row runs. The cache tests plug in a MemoryCache through its hooks, while one test
 * installs the device persistence over PosStorage. Hooks have to be in place before persist,
 * loadCached or clear is called, and are set again after a reset.
 */
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "services/pos_storage.h"
#include "services/pos_translation_persistence.h"
#include "support/in_memory_secret_store.h"
#include "support/preference_sandbox.h"
#include "utils/pos_errors.h"

using Params = QMap<QString, QString>;

namespace {

// A cache in memory whose hooks can be told to throw.
struct MemoryCache
{
    QString stored;
    bool failing = false;
    int removed = 0;

    // The lambdas capture the this pointer and not a copy, so the MemoryCache must stay alive and
    // in place for as long as the store may call them.
    PosTranslationCacheHooks hooks()
    {
        PosTranslationCacheHooks out;
        out.read = [this] {
            if (failing)
                throw std::runtime_error("read");
            return stored;
        };
        out.write = [this](const QString &json) {
            if (failing)
                throw std::runtime_error("write");
            stored = json;
        };
        out.remove = [this] {
            if (failing)
                throw std::runtime_error("remove");
            stored.clear();
            ++removed;
        };
        return out;
    }
};

// Three entries for three lookup cases: a usable text, a blank one, and one that has its
// placeholder at the front where the English default has it at the end. The blank entry stays in
// the catalogs through replacing, saving and loading; it is the lookup that passes it over.
PosTextCatalogs hindi()
{
    return {{QStringLiteral("hi"),
             {{QStringLiteral("commonCancel"), QStringLiteral("रद्द करें")},
              {QStringLiteral("commonSave"), QStringLiteral("   ")},
              {QStringLiteral("ordersCollect"), QStringLiteral("{amount} वसूलें")}}}};
}

} // namespace

class TstTranslationStore : public QObject
{
    Q_OBJECT

private:
    PosTranslationStore &store = PosTranslationStore::instance();
    PreferenceSandbox preferences;

private slots:
    void init()
    {
        store.resetForTest();
        // When this check fails, Qt Test skips the test function, so no test goes on with
        // preferences that were not renewed.
        QVERIFY(preferences.renew());
    }

    void interpolate_data();
    void interpolate();
    void lookupFallsBackToEnglish();
    void replaceCatalogsNormalisesCodes();
    void cacheRoundTrip();
    void loadCachedKeepsWhatIsThere();
    void damagedCacheIsIgnored_data();
    void damagedCacheIsIgnored();
    void decodeKeepsUsableEntries();
    void clearEmptiesAndRemovesCache();
    void storageFailuresAreIgnored();
    void persistsThroughDevicePreferences();
    void lookupObjectFollowsChanges();
};

void TstTranslationStore::interpolate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Params>("params");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty map leaves braces") << "Pay {amount}" << Params{} << "Pay {amount}";
    QTest::newRow("every occurrence") << "{n} of {n}" << Params{{"n", "3"}} << "3 of 3";
    QTest::newRow("two names") << "Page {page} of {pages}" << Params{{"page", "2"}, {"pages", "9"}}
                               << "Page 2 of 9";
    QTest::newRow("unknown placeholder stays") << "Hi {who}" << Params{{"name", "Asha"}} << "Hi {who}";
    QTest::newRow("value without placeholder is dropped") << "Table ready" << Params{{"table", "T4"}}
                                                         << "Table ready";
    // One pass: a value is never scanned for further placeholders, whatever
    // the order of the entries.
    QTest::newRow("value holding a later name") << "{a} / {b}" << Params{{"a", "{b}"}, {"b", "x"}}
                                                << "{b} / x";
    // QMap goes through "a" before "b". Replacing name by name in that order would turn the row
    // above into "x / x" but still pass this one; replacing in the reverse order would pass the
    // row above and give "x / x" here. The two rows together rule out both.
    QTest::newRow("value holding an earlier name") << "{b} / {a}" << Params{{"a", "x"}, {"b", "{a}"}}
                                                   << "{a} / x";
    QTest::newRow("value holding its own name") << "Note: {note}" << Params{{"note", "{note}{note}"}}
                                                << "Note: {note}{note}";
    // Only the inner {amount} is a placeholder here: it becomes 5 inside the braces left around
    // it, and the lone brace at the end passes through.
    QTest::newRow("stray braces") << "{{amount}} {" << Params{{"amount", "5"}} << "{5} {";
    QTest::newRow("empty name") << "{} {x}" << Params{{"", "e"}, {"x", "1"}} << "e 1";
}

void TstTranslationStore::interpolate()
{
    QFETCH(QString, text);
    // The alias is needed because the comma in QMap<QString, QString> would split the arguments of
    // this macro.
    QFETCH(Params, params);
    QFETCH(QString, expected);
    QCOMPARE(PosTranslationStore::interpolate(text, params), expected);
}

void TstTranslationStore::lookupFallsBackToEnglish()
{
    store.replaceCatalogs(hindi());
    const QString cancel = QStringLiteral("commonCancel");

    // English is active until the language changes.
    QCOMPARE(PosTranslationStore::text(cancel, QStringLiteral("Cancel")), QStringLiteral("Cancel"));
    store.setActiveLocale(QStringLiteral(" HI "));
    QCOMPARE(store.activeCode(), QStringLiteral("hi"));
    QCOMPARE(PosTranslationStore::text(cancel, QStringLiteral("Cancel")), QStringLiteral("रद्द करें"));
    // Blank and missing translations give the default at the call.
    QCOMPARE(PosTranslationStore::text(QStringLiteral("commonSave"), QStringLiteral("Save")),
             QStringLiteral("Save"));
    QCOMPARE(PosTranslationStore::text(QStringLiteral("commonRetry"), QStringLiteral("Retry")),
             QStringLiteral("Retry"));
    // The translation gets the values; so does the default.
    QCOMPARE(PosTranslationStore::text(QStringLiteral("ordersCollect"), QStringLiteral("Collect {amount}"),
                                       {{"amount", "₹40.00"}}),
             QStringLiteral("₹40.00 वसूलें"));
    QCOMPARE(PosTranslationStore::text(QStringLiteral("ordersLoaded"), QStringLiteral("Loaded {label}"),
                                       {{"label", "#12"}}),
             QStringLiteral("Loaded #12"));

    // A named language wins over the active one; "en" and unknown codes use
    // the default.
    QCOMPARE(store.textFor(cancel, QStringLiteral("Cancel"), QStringLiteral("en")), QStringLiteral("Cancel"));
    QCOMPARE(store.textFor(cancel, QStringLiteral("Cancel"), QStringLiteral("te")), QStringLiteral("Cancel"));
    // An empty locale selects "en". With English active, the "Hi" named below still finds the
    // Hindi text, so textFor normalises its code as well and does not depend on the active
    // language.
    store.setActiveLocale(QString());
    QCOMPARE(store.activeCode(), QStringLiteral("en"));
    QCOMPARE(store.textFor(cancel, QStringLiteral("Cancel"), QStringLiteral("Hi")), QStringLiteral("रद्द करें"));
}

void TstTranslationStore::replaceCatalogsNormalisesCodes()
{
    QSignalSpy changed(&store, &PosTranslationStore::catalogsChanged);
    const int before = store.revision();
    store.replaceCatalogs({{QStringLiteral(" HI "), {{"commonCancel", "रद्द"}}},
                           {QStringLiteral("EN"), {{"commonCancel", "Abort"}}},
                           {QStringLiteral("  "), {{"commonCancel", "?"}}},
                           {QStringLiteral("te"), {}}});
    // Of the four codes only " HI " survives, as "hi": English is dropped, a blank code is
    // dropped, and "te" goes because it has no texts.
    QCOMPARE(store.catalogs().keys(), QStringList{QStringLiteral("hi")});
    QVERIFY(store.loaded());
    QCOMPARE(store.revision(), before + 1);
    QCOMPARE(changed.count(), 1);
    QVERIFY(store.catalogFor(QStringLiteral("HI")).has_value());
    QVERIFY(!store.catalogFor(QStringLiteral("en")).has_value());
    QVERIFY(!store.catalogFor(QString()).has_value());

    // Server English never replaces the built-in texts.
    store.setActiveLocale(QStringLiteral("en"));
    QCOMPARE(PosTranslationStore::text(QStringLiteral("commonCancel"), QStringLiteral("Cancel")),
             QStringLiteral("Cancel"));

    // A new bootstrap replaces the catalogs as a whole.
    store.replaceCatalogs({{QStringLiteral("kn"), {{"commonCancel", "ರದ್ದು"}}}});
    QCOMPARE(store.catalogs().keys(), QStringList{QStringLiteral("kn")});
    QCOMPARE(store.revision(), before + 2);
}

void TstTranslationStore::cacheRoundTrip()
{
    MemoryCache cache;
    store.setCacheHooks(cache.hooks());
    store.replaceCatalogs(hindi());
    store.persist();
    QVERIFY(!cache.stored.isEmpty());
    const PosTextCatalogs saved = store.catalogs();

    store.resetForTest();
    // The same MemoryCache is plugged in again after the reset and still holds the JSON, so the
    // catalogs can only come back by being read from it.
    store.setCacheHooks(cache.hooks());
    const int before = store.revision();
    store.loadCached();
    QCOMPARE(store.catalogs(), saved);
    QCOMPARE(store.revision(), before + 1);
    // Only a bootstrap marks the store loaded.
    QVERIFY(!store.loaded());
}

void TstTranslationStore::loadCachedKeepsWhatIsThere()
{
    MemoryCache cache;
    cache.stored = PosTranslationStore::encodeCatalogs({{"hi", {{"commonCancel", "old"}}}});
    store.setCacheHooks(cache.hooks());

    // Catalogs already present (a bootstrap came first) are not replaced.
    store.replaceCatalogs({{"kn", {{"commonCancel", "ರದ್ದು"}}}});
    const int revision = store.revision();
    store.loadCached();
    QCOMPARE(store.catalogs().keys(), QStringList{QStringLiteral("kn")});
    QCOMPARE(store.revision(), revision);

    // Loaded from a bootstrap that had no languages: the cache stays unused.
    store.replaceCatalogs({});
    QVERIFY(store.catalogs().isEmpty());
    // Empty catalogs alone do not let the cache in. Having been loaded is enough to keep it out,
    // or the old copy would bring back languages that the bootstrap no longer lists.
    store.loadCached();
    QVERIFY(store.catalogs().isEmpty());
}

void TstTranslationStore::damagedCacheIsIgnored_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("nothing") << QString();
    QTest::newRow("not JSON") << "{\"hi\": {";
    QTest::newRow("a list") << "[{\"hi\": {\"a\": \"b\"}}]";
    QTest::newRow("only English") << "{\"EN\": {\"commonCancel\": \"Cancel\"}}";
    QTest::newRow("no object catalogs") << "{\"hi\": \"text\", \"kn\": [1]}";
    // Null texts are skipped, and a catalog left without texts is dropped as well.
    QTest::newRow("only null texts") << "{\"hi\": {\"commonCancel\": null}}";
}

void TstTranslationStore::damagedCacheIsIgnored()
{
    QFETCH(QString, stored);
    MemoryCache cache;
    cache.stored = stored;
    store.setCacheHooks(cache.hooks());
    const int revision = store.revision();
    store.loadCached();
    QVERIFY(store.catalogs().isEmpty());
    // A load that yields nothing must not count as a change.
    QCOMPARE(store.revision(), revision);
}

void TstTranslationStore::decodeKeepsUsableEntries()
{
    // "HI" is stored as "hi", the number 3 becomes the text "3" and the null entry is dropped.
    // English, the empty code, the catalog without texts and the one that is no object all
    // disappear.
    const PosTextCatalogs decoded = PosTranslationStore::decodeCatalogs(
        QStringLiteral(R"({"HI": {"commonCancel": "रद्द", "count": 3, "gone": null},
                          "en": {"commonCancel": "Cancel"}, "": {"a": "b"},
                          "kn": {}, "te": "x"})"));
    const PosTextCatalogs expected = {
        {"hi", {{"commonCancel", "रद्द"}, {"count", "3"}}},
    };
    QCOMPARE(decoded, expected);
    // The decoder itself throws on a list; loadCached swallows that for the same kind of input, as
    // the row with a list shows.
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, PosTranslationStore::decodeCatalogs(QStringLiteral("[]")));
}

void TstTranslationStore::clearEmptiesAndRemovesCache()
{
    MemoryCache cache;
    store.setCacheHooks(cache.hooks());
    store.replaceCatalogs(hindi());
    store.persist();
    // With English active the lookup below would give "Cancel" even if the texts were still there,
    // so Hindi is selected first.
    store.setActiveLocale(QStringLiteral("hi"));
    const int revision = store.revision();

    store.clear();
    QVERIFY(store.catalogs().isEmpty());
    QVERIFY(!store.loaded());
    QCOMPARE(store.revision(), revision + 1);
    QCOMPARE(cache.removed, 1);
    QVERIFY(cache.stored.isEmpty());
    QCOMPARE(PosTranslationStore::text(QStringLiteral("commonCancel"), QStringLiteral("Cancel")),
             QStringLiteral("Cancel"));
    // Cleared catalogs do not come back from the cache.
    store.loadCached();
    // The store is no longer marked loaded at this point, so it relies on the remove hook having
    // emptied the stored JSON.
    QVERIFY(store.catalogs().isEmpty());
}

void TstTranslationStore::storageFailuresAreIgnored()
{
    MemoryCache cache;
    cache.failing = true;
    store.setCacheHooks(cache.hooks());

    store.loadCached();
    QVERIFY(store.catalogs().isEmpty());
    store.replaceCatalogs(hindi());
    store.persist();
    // A failed write leaves the catalogs in memory in use.
    QCOMPARE(store.catalogs(), hindi());
    store.clear();
    QVERIFY(store.catalogs().isEmpty());
}

void TstTranslationStore::persistsThroughDevicePreferences()
{
    auto storage = std::make_shared<PosStorage>(std::make_shared<InMemorySecretStore>());
    installPosTranslationPersistence(storage);
    store.replaceCatalogs(hindi());
    store.persist();
    QVERIFY(storage->getLanguageCatalogs().has_value());

    // Puts an empty catalog object under the legacy key. The load below must still give the Hindi
    // texts from the current key, and clear() then has both keys to remove.
    PosStorage::openPreferences()->setValue(PosStorage::legacyLanguageCatalogsKey, QStringLiteral("{}"));
    store.resetForTest();
    installPosTranslationPersistence(storage);
    store.loadCached();
    QCOMPARE(store.catalogs(), hindi());

    store.clear();
    const auto prefs = PosStorage::openPreferences();
    QVERIFY(!prefs->contains(PosStorage::languageCatalogsKey));
    QVERIFY(!prefs->contains(PosStorage::legacyLanguageCatalogsKey));
}

void TstTranslationStore::lookupObjectFollowsChanges()
{
    AppLocalizations *l10n = AppLocalizations::instance();
    QSignalSpy revision(l10n, &AppLocalizations::revisionChanged);
    const int start = l10n->revision();

    store.replaceCatalogs(hindi());
    store.setActiveLocale(QStringLiteral("hi"));
    store.setActiveLocale(QStringLiteral("hi")); // no change
    // Three calls give two signals: one for the new catalogs and one for the switch to Hindi.
    QCOMPARE(revision.count(), 2);
    QCOMPARE(l10n->revision(), start + 2);

    // The number passed second does not select the text: the calls below pass 0 or leave it out
    // and still get the current texts.
    QCOMPARE(l10n->text(QStringLiteral("commonCancel"), l10n->revision()), QStringLiteral("रद्द करें"));
    // Blank in the Hindi catalog. No default is passed here, unlike in the store's own lookup, so
    // the English comes from the key table.
    QCOMPARE(l10n->text(QStringLiteral("commonSave")), QStringLiteral("Save"));
    QCOMPARE(l10n->text(QStringLiteral("ordersCollect"), 0, {{"amount", "₹9.00"}}),
             QStringLiteral("₹9.00 वसूलें"));
    QCOMPARE(l10n->text(QStringLiteral("waiterGuestsCount"), 0, {{"count", 4}}), QStringLiteral("4 guests"));
    // Keys outside the key table are never shown, not even the key itself.
    store.replaceCatalogs({{"hi", {{"notAKey", "अनजान"}}}});
    // Has to be announced before the lookup, and the test also fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, "AppLocalizations: unknown text key notAKey");
    QCOMPARE(l10n->text(QStringLiteral("notAKey")), QString());
    // Keys formed from data go through posText with the default of the place.
    QCOMPARE(l10n->posText(QStringLiteral("adminPayment_partially_paid"), QStringLiteral("partially paid")),
             QStringLiteral("partially paid"));
}

QTEST_GUILESS_MAIN(TstTranslationStore)
#include "tst_translation_store.moc"

/*
 * Checks the table of text keys against the counts and placeholder names stated here, and then the
 * ways of reading a text by its key. kFamilies and kPlaceholders say what the table must hold, so
 * adding, removing or renaming a key means changing the matching rows, and the totals where the
 * numbers move. The first tests walk posTextKeys() and compare; the later ones go through
 * posFindTextKey(), the TextKey constants and the getters of AppLocalizations. Text lookups read
 * the process-wide PosTranslationStore, which init() resets before each test so that the English
 * defaults apply until a test loads a catalog.
 */
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "l10n/text_keys.h"

namespace {

// Expected counts for one family. A key falls into exactly one of the last two groups, so these
// add up to the total: admin has 264 = 8 + 256. Over all rows the sums are the 1270, 700 and 570
// that totals() checks, so a new key touches one row here and the figures there.
struct FamilyCount
{
    // Compared with the whole family of a key, so "order" and "orders", or "print" and "printer",
    // are counted apart. It also names the data row in the test output.
    const char *family;
    int total;
    int withGetter;
    int withDefaultAtCall;
};

// Keys per feature family: all, offered as getters, looked up with a default
// at the call.
const FamilyCount kFamilies[] = {
    {"admin", 264, 8, 256},
    {"waiter", 177, 163, 14},
    {"orders", 74, 52, 22},
    {"kitchen", 63, 0, 63},
    {"cart", 63, 30, 33},
    {"pay", 48, 35, 13},
    {"printer", 43, 35, 8},
    {"shift", 45, 36, 9},
    {"update", 42, 18, 24},
    {"shell", 34, 17, 17},
    {"store", 29, 29, 0},
    {"common", 25, 20, 5},
    {"menu", 26, 12, 14},
    {"pin", 22, 22, 0},
    {"qr", 24, 18, 6},
    {"auth", 21, 16, 5},
    {"shortcuts", 20, 20, 0},
    {"status", 20, 11, 9},
    {"split", 19, 19, 0},
    {"reports", 17, 17, 0},
    {"discount", 13, 13, 0},
    {"offline", 24, 9, 15},
    {"cancel", 11, 0, 11},
    {"kot", 10, 0, 10},
    {"modifier", 10, 9, 1},
    {"lock", 9, 8, 1},
    {"terminal", 8, 8, 0},
    {"context", 8, 6, 2},
    {"new", 7, 7, 0},
    {"register", 7, 4, 3},
    {"auto", 6, 6, 0},
    {"category", 6, 0, 6},
    {"error", 6, 0, 6},
    {"method", 6, 0, 6},
    {"ops", 6, 6, 0},
    {"order", 7, 4, 3},
    {"theme", 6, 6, 0},
    {"diet", 5, 5, 0},
    {"pair", 5, 4, 1},
    {"setup", 5, 5, 0},
    {"marketplace", 4, 2, 2},
    {"time", 4, 4, 0},
    {"conn", 3, 3, 0},
    {"mark", 3, 0, 3},
    {"mode", 3, 2, 1},
    {"print", 3, 3, 0},
    {"appearance", 2, 2, 0},
    {"collect", 2, 2, 0},
    {"language", 2, 2, 0},
    {"confirm", 1, 1, 0},
    {"net", 1, 0, 1},
    {"powered", 1, 1, 0},
};

// One key and the names its text takes. A key without a row here is expected to have no
// placeholders at all.
struct Placeholders
{
    const char *key;
    // Joined by commas without spaces, because the string is compared as a whole with the one in
    // the key table.
    const char *names; // in the getter's argument order
};

// Every text that takes arguments, with its placeholder names.
const Placeholders kPlaceholders[] = {
    {"printerAutoPrintKotOffDroppedSnack", "count"},
    {"shiftFiguresMovedCash", "now,was"},
    {"shiftMethodPaymentOne", "method"},
    {"shiftMethodPayments", "count,method"},
    {"adminPriceFrom", "price"},
    {"adminItemPricedBySize", "sizes"},
    {"authStaffOrderingFooter", "app"},
    {"cartBusyNotAdded", "name"},
    {"cartChargedOtherAmount", "charged,shown"},
    {"cartChargedOtherChange", "change"},
    {"payDueMoved", "label"},
    {"payDueNow", "due,shown"},
    {"payDueRoundAdded", "label,round"},
    {"cartHeldSnack", "label"},
    {"cartHeldSnackKey", "label"},
    {"cartHeldSnackPlain", "label"},
    {"cartHeldTicket", "label"},
    {"cartItemCount", "count"},
    {"cartItemCountPlural", "count"},
    {"cartLineGone", "name"},
    {"cartLineOptionOff", "name,option"},
    {"cartPriceChangeLine", "quantity,name,before,after"},
    {"cartPricesTotalNow", "total"},
    {"cartTableNamed", "name"},
    {"discountOffSubtotal", "amount"},
    {"lockSignedInAs", "name"},
    {"lockWelcomeBackNamed", "name"},
    {"menuSearchResults", "query"},
    {"modifierChooseUpTo", "max,name"},
    {"modifierPleaseChoose", "name"},
    {"newOrderAlertMore", "count"},
    {"newOrderAlertTitleOne", "number"},
    {"offlineKotNotSentMessage", "label"},
    {"offlinePending", "count"},
    {"offlineSyncFailed", "count"},
    {"offlineSyncFailedBanner", "count"},
    {"offlineSyncBookedOther", "sale,booked,taken"},
    {"offlineSyncBookedOtherCash", "sale,booked,taken"},
    {"offlineSyncBookedOtherItem", "sale,booked,taken"},
    {"offlineSyncBookedOtherItemCash", "sale,booked,taken"},
    {"offlineSyncBookedOtherSeveral", "count,sales"},
    {"offlineSyncBookedOtherSeveralCash", "count,sales"},
    {"offlineSyncFailedBannerReason", "count"},
    {"offlineSyncPartial", "count"},
    {"offlineSyncSwitchedOff", "items"},
    {"opsSince", "time"},
    {"orderSavedOffline", "label"},
    {"ordersCancelPaidMessage", "amount"},
    {"ordersCollect", "amount"},
    {"ordersDeliverUnpaidMessage", "label,amount"},
    {"ordersHeldCountSubtitle", "count"},
    {"ordersHeldCountSubtitlePlural", "count"},
    {"ordersItemCount", "count"},
    {"ordersItemCountPlural", "count"},
    {"ordersLoaded", "label"},
    {"ordersMoreItems", "count"},
    {"ordersNewAbove", "count"},
    {"ordersPaymentNotCompleted", "label"},
    {"ordersPaymentReceived", "label"},
    {"ordersPaymentRecorded", "label"},
    {"ordersTokenLabel", "token"},
    {"payAmountWithTip", "tip,total"},
    {"payCharge", "amount"},
    {"payConfirmMethod", "method"},
    {"printKotPrinted", "label"},
    {"printOrderNotFound", "label"},
    {"printPrinted", "label"},
    {"printerSelectedSnack", "connection,name"},
    {"qrCancelMessage", "gateway"},
    {"qrOrderLabel", "label"},
    {"registerSplitBillEqualHint", "parts"},
    {"setupConnectRegister", "app"},
    {"setupEnterUrl", "app"},
    {"shiftOpeningFloatFor", "branch"},
    {"shiftPaidOrders", "count"},
    {"shiftTipsOnOrders", "amount"},
    {"shiftUnsyncedCash", "count"},
    {"shiftBookedOtherCash", "count"},
    {"shiftFloatNotRecorded", "amount"},
    {"shiftUnpaidSuffix", "amount,count"},
    {"splitBillPaymentRecorded", "amount"},
    {"splitBillRecordPayment", "method"},
    {"storeOpensAt", "when"},
    {"terminalCode", "code"},
    {"terminalSelectSubtitleNamed", "branch"},
    {"timeDaysAgo", "count"},
    {"timeHoursAgo", "count"},
    {"timeMinutesAgo", "count"},
    {"updateAvailableBody", "version"},
    {"updateAvailableTitle", "version"},
    {"updateRequiredBody", "current,latest"},
    {"updateUpToDate", "version"},
    {"updateVersion", "version"},
    {"waiterAlreadySent", "count"},
    {"waiterBillSplitEqualPreview", "parts,amount"},
    {"waiterBillSplitSelected", "count,amount"},
    {"waiterBillTitle", "table"},
    {"waiterCardAge", "age"},
    {"waiterCardMoreReady", "count"},
    {"waiterDropUnsentMessage", "items,table"},
    {"waiterFreeUnsentMessage", "items,table"},
    {"waiterGuestsCount", "count"},
    {"waiterItemsCount", "count"},
    {"waiterKitchenWorkingSubtitle", "prep,sent"},
    {"waiterKotRound", "round"},
    {"waiterMarkServedDoneCount", "count"},
    {"waiterNotificationsUnread", "count"},
    {"waiterOrdersToken", "token"},
    {"waiterOpenTableTitle", "table"},
    {"waiterOrdersMoreItems", "count"},
    {"waiterOrdersPrepCount", "count"},
    {"waiterOrdersReadyCount", "count"},
    {"waiterOrdersSummary", "count"},
    {"waiterOrdersSummaryBilling", "count"},
    {"waiterOrdersSummaryMine", "count"},
    {"waiterOrdersSummaryReady", "count"},
    {"waiterRunFoodSubtitle", "count"},
    {"waiterTableSeatsCount", "count"},
    {"waiterTablesShowing", "count"},
    {"waiterTablesSummary", "total"},
    {"adminCategoryId", "id"},
    {"adminMenuCategoryCount", "n"},
    {"adminMenuInactiveCount", "n"},
    {"adminMenuItemCount", "n"},
    {"adminMenuReorderItemsIn", "name"},
    {"adminMenuShowing", "cats,items"},
    {"adminMenuShowingCounts", "cats,items"},
    {"adminMenuUnavailableCount", "n"},
    {"adminModifiersAvailableCount", "available,total"},
    {"adminModifiersCount", "n"},
    {"adminModifiersMoreOptions", "n"},
    {"adminModifiersOptionsCount", "n"},
    {"adminModifiersPickAtLeast", "n"},
    {"adminModifiersPickExactly", "n"},
    {"adminModifiersPickUpTo", "n"},
    {"adminModifiersRequiredCount", "n"},
    {"adminModifiersShowing", "n,total"},
    {"adminOptionN", "n"},
    {"adminOptionNeedsName", "n"},
    {"adminOrdersAutoRefresh", "time"},
    {"adminOrdersCount", "n"},
    {"adminOrdersPageLabel", "n,page,pages"},
    {"adminOrdersPageLabelOne", "page,pages"},
    {"adminOrdersTableMeta", "name"},
    {"adminRefundOrderMessage", "amount"},
    {"adminPaidVia", "method"},
    {"adminPaymentMethodValue", "method"},
    {"adminPaymentViaSource", "source"},
    {"adminSameNameWarning", "name,category"},
    {"adminStatusGoBack", "step"},
    {"adminTenderedChange", "change,tendered"},
    {"adminTimeSlotsActiveCount", "n"},
    {"adminTimeSlotsCount", "n"},
    {"adminTimeSlotsLiveCount", "n"},
    {"adminTimeSlotsShowing", "n,total"},
    {"adminTokenBadge", "n"},
    {"cancelReasonBanner", "reason"},
    {"cartPartialBalance", "due,paid"},
    {"kitchenDeliverUnpaidMessage", "label,amount,action"},
    {"kitchenDockChannelEmpty", "channel"},
    {"kitchenElapsed", "minutes"},
    {"kitchenItemsCount", "count"},
    {"kitchenItemsMore", "count"},
    {"kitchenItemsMoreNoted", "count"},
    {"kitchenKotFlushSet", "time"},
    {"kitchenKotRound", "round"},
    {"marketplacePriorityBody", "number"},
    {"marketplacePriorityTitle", "partner"},
    {"menuNotAvailableMessage", "name"},
    {"menuPriceBelowZero", "name"},
    {"menuOutsideScheduleMessage", "name"},
    {"orderPlaced", "label"},
    {"orderPlacedUnpaid", "label"},
    {"printerConnectBt", "name"},
    {"printerConnectLan", "endpoint,name,port"},
    {"printerConnectLanToast", "endpoint,name"},
    {"printerConnectUsb", "name"},
    {"registerNotificationBillBody", "table"},
    {"registerNotificationNewOrderBody", "number"},
    {"statusChangedBy", "name"},
    {"updateDownloadFailed", "code"},
    {"updateDownloadingPct", "pct"},
    {"updateInstalledLabel", "version"},
    {"updateLatestLabel", "version"},
    {"updateOpenFailed", "file"},
    {"updateEarlierPackageKept", "file"},
    {"shellCustomerDisplaySoundOff", "name"},
    {"waiterNotificationBillBody", "table"},
    {"waiterNotificationReadyBody", "number,table"},
    {"waiterChangeModeUnsentMessage", "items,table"},
    {"waiterHeldSnack", "label"},
    {"waiterSwitchUnsentMessage", "items,table"},
    {"waiterTableUnsent", "items"},
    {"payAmountAboveCeiling", "max"},
    {"payAmountUnreadable", "text"},
    {"payAmountNegative", "text"},
    {"payAmountUnfinished", "text"},
    {"updateAvailableBodyDownload", "version"},
};

// Collects the names that stand in braces: "{total} + {tip} tip" gives total and tip. The result
// is a set, so a name used twice counts once and the order is lost. The order is checked in
// placeholderNames(), on the listed names instead of the text.
QSet<QString> placeholdersIn(QStringView text)
{
    // Static, so the expression is compiled once and not again for each text in the table. Only
    // letters, digits and underscores make a name; "{}" and "{a b}" count as plain text.
    static const QRegularExpression pattern(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    QSet<QString> out;
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        out.insert(it.next().captured(1));
    return out;
}

} // namespace

class TstTextKeys : public QObject
{
    Q_OBJECT

private slots:
    // The store outlives a single test. Without the reset, lookupByKey() would leave "kn" active
    // with its own text for commonCancel, and gettersComposeEnglish() would get that instead of
    // "Cancel".
    void init() { PosTranslationStore::instance().resetForTest(); }

    void countsPerFamily_data();
    void countsPerFamily();
    void totals();
    void placeholderNames();
    void englishDefaultsUseOnlyTheirPlaceholders();
    void lookupByKey();
    void gettersComposeEnglish();
    void gettersUseTheCatalog();
};

// One data row per family, so a wrong count is reported under its family's name and the other
// families are still checked.
void TstTextKeys::countsPerFamily_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("withGetter");
    QTest::addColumn<int>("withDefaultAtCall");
    for (const FamilyCount &row : kFamilies)
        QTest::newRow(row.family) << QString::fromLatin1(row.family) << row.total << row.withGetter
                                  << row.withDefaultAtCall;
}

// Walks the whole table for each row and doesn't rely on the keys of a family standing next to
// each other.
void TstTextKeys::countsPerFamily()
{
    QFETCH(QString, family);
    QFETCH(int, total);
    QFETCH(int, withGetter);
    QFETCH(int, withDefaultAtCall);
    int all = 0, getters = 0;
    for (const PosTextKeyInfo &info : posTextKeys()) {
        if (info.family != family)
            continue;
        ++all;
        getters += info.hasGetter ? 1 : 0;
    }
    QCOMPARE(all, total);
    QCOMPARE(getters, withGetter);
    // A key that moves from a default at the call to a getter keeps the total but takes one from
    // this count and adds one to withGetter, so both columns of the row have to follow.
    QCOMPARE(all - getters, withDefaultAtCall);
}

// Looks at the table as a whole, which the counts per family can't do: a key in a family that has
// no row in kFamilies would go unnoticed there, but here it changes the number of keys and of
// families.
void TstTextKeys::totals()
{
    const auto keys = posTextKeys();
    // The casts give both sides of QCOMPARE the same type.
    QCOMPARE(qsizetype(keys.size()), qsizetype(1270));
    // The constant is stated apart from the table, so it is held to the same number.
    QCOMPARE(kPosTextKeyCount, 1270);
    QSet<QString> families;
    int getters = 0;
    for (const PosTextKeyInfo &info : keys) {
        families.insert(QString(info.family));
        getters += info.hasGetter ? 1 : 0;
        // The family is the key's first word.
        const QString key(info.key);
        QVERIFY2(key.startsWith(QString(info.family)), qPrintable(key));
        const QChar next = key.at(info.family.size());
        // Keeps a key out of a family that is only the start of its first word. For "orderPlaced"
        // and family "order" the character at index 5 is "P", which passes; "ordersLoaded" under
        // "order" would give "s" and fail, as it belongs to "orders".
        QVERIFY2(next.isUpper() || next == u'_', qPrintable(key));
        // The default is what the user reads when no catalog has the key, so one made only of
        // blanks is refused as well.
        QVERIFY2(!info.englishDefault.trimmed().isEmpty(), qPrintable(key));
    }
    QCOMPARE(families.size(), 52);
    // The table has 52 families and kFamilies has 52 rows. As countsPerFamily() finds keys for
    // each row, the two lists name the same families.
    QCOMPARE(qsizetype(std::size(kFamilies)), qsizetype(52));
    QCOMPARE(getters, 700);
    QCOMPARE(int(keys.size()) - getters, 570);

    // Keys used both ways are offered as getters.
    for (const char *key : {"adminManage", "authNotSignedIn", "cartServiceCharge", "offlineHeldPayBlocked",
                            "ordersTokenLabel", "pinIncorrect", "updatePreparing"}) {
        // The pointer is tested before hasGetter is read, so a key that has gone from the table
        // fails with its name in the message.
        const PosTextKeyInfo *info = posFindTextKey(QString::fromLatin1(key));
        QVERIFY2(info && info->hasGetter, key);
    }
}

void TstTextKeys::placeholderNames()
{
    QMap<QString, QString> expected;
    for (const Placeholders &row : kPlaceholders)
        expected.insert(QString::fromLatin1(row.key), QString::fromLatin1(row.names));
    // insert() replaces the value of an equal key, so a key listed twice in kPlaceholders shows up
    // here as a smaller size.
    QCOMPARE(expected.size(), 198);
    for (const PosTextKeyInfo &info : posTextKeys()) {
        const QString key(info.key);
        // The loop covers the whole key table and not just the rows above. For a key without a row
        // value() returns an empty string, so a text that has gained a placeholder but no row
        // fails too. The order counts: "now,was" is not equal to "was,now".
        QCOMPARE(QString(info.placeholders), expected.value(key));
    }
}

// The listed names and the names in the English text are stated separately for each key; this test
// keeps the two in step.
void TstTextKeys::englishDefaultsUseOnlyTheirPlaceholders()
{
    for (const PosTextKeyInfo &info : posTextKeys()) {
        const QSet<QString> used = placeholdersIn(info.englishDefault);
        const QStringList names = info.placeholderNames();
        const QSet<QString> listed(names.begin(), names.end());
        // Given a set, contains() asks whether all its members are present. With "count,method"
        // listed, a text that uses only {count} passes, while one with {amount} fails because no
        // argument of that name exists.
        QVERIFY2(listed.contains(used), qPrintable(QString(info.key)));
        // A default written at the call already holds all its placeholders.
        if (!info.hasGetter)
            QVERIFY2(used == listed, qPrintable(QString(info.key)));
    }
}

void TstTextKeys::lookupByKey()
{
    const auto keys = posTextKeys();
    // Each key must be strictly greater than the one before, which also rules out duplicates,
    // since equal neighbours compare as 0. The order goes by character value with capitals before
    // small letters: "orderPlaced" stands before "ordersLoaded" because "P" sorts before "s".
    for (qsizetype i = 1; i < qsizetype(keys.size()); ++i)
        QVERIFY(QStringView(QString(keys[i - 1].key)).compare(keys[i].key) < 0);
    // This compares addresses, not contents. posFindTextKey() must return the entry in the table
    // itself, and posTextKeys() must give a view of that table; copies with equal fields would
    // fail.
    for (const PosTextKeyInfo &info : keys)
        QCOMPARE(posFindTextKey(QString(info.key)), &info);
    // Near misses must not match: a longer word that begins with a real key, a key in the wrong
    // case, an empty string, and a word that sorts after the last key.
    QVERIFY(!posFindTextKey(u"commonCancelled"));
    QVERIFY(!posFindTextKey(u"commoncancel"));
    QVERIFY(!posFindTextKey(u""));
    QVERIFY(!posFindTextKey(u"zzz"));

    // A TextKey constant holds the key's own text, so it can go straight to text() and
    // posFindTextKey() in place of a literal.
    QCOMPARE(QString(TextKey::commonCancel), QStringLiteral("commonCancel"));
    PosTranslationStore::instance().replaceCatalogs({{"kn", {{"commonCancel", "ರದ್ದು"}}}});
    // replaceCatalogs() only fills the store; this call decides which catalog answers. Without it
    // text() would return the default "Cancel".
    PosTranslationStore::instance().setActiveLocale(QStringLiteral("kn"));
    QCOMPARE(PosTranslationStore::text(TextKey::commonCancel, QStringLiteral("Cancel")), QStringLiteral("ರದ್ದು"));
    // A key with an underscore keeps it in the name of its constant.
    QCOMPARE(posFindTextKey(QString(TextKey::adminPayment_paid))->englishDefault.toString(), QStringLiteral("Paid"));
}

// No catalog is loaded here, so the getters work from the English defaults in the key table and
// put their arguments in place of the names in braces.
void TstTextKeys::gettersComposeEnglish()
{
    const AppLocalizations &l10n = *AppLocalizations::instance();
    QCOMPARE(l10n.commonCancel(), QStringLiteral("Cancel"));
    QCOMPARE(l10n.waiterKotRound(3), QStringLiteral("KOT 3"));
    QCOMPARE(l10n.menuSearchResults(QStringLiteral("naan")), QStringLiteral("Results for \"naan\""));
    // Arguments follow the listed order "tip,total", not the order in the sentence: the tip is
    // passed first but is shown last. Swapping the two would still compile, as both are strings,
    // and show the wrong amounts.
    QCOMPARE(l10n.payAmountWithTip(QStringLiteral("₹5.00"), QStringLiteral("₹100.00")), QStringLiteral("₹100.00 + ₹5.00 tip"));
    QCOMPARE(l10n.cartItemCount(1), QStringLiteral("1 item"));
    // Numbers and texts can be mixed; the listed order "max,name" puts the limit first.
    QCOMPARE(l10n.modifierChooseUpTo(2, QStringLiteral("Toppings")), QStringLiteral("Choose up to 2 for Toppings"));
    QCOMPARE(l10n.setupEnterUrl("KOVRA POS"), QStringLiteral("Enter your KOVRA POS server URL to continue."));
    // Argument values are inserted as typed, never read as placeholders.
    QCOMPARE(l10n.lockSignedInAs(QStringLiteral("{name}")), QStringLiteral("Signed in as {name}"));
}

// The active catalog is asked for each key on its own. This one has only two texts, so a getter
// whose key is absent, such as commonCancel(), still gives its English default and one screen can
// show both languages.
void TstTextKeys::gettersUseTheCatalog()
{
    PosTranslationStore &store = PosTranslationStore::instance();
    // The outer level maps a language code to its catalog, the inner one a key to its translation.
    // The translation has to keep the placeholder's name, {round}, but may put it wherever the
    // language needs it.
    store.replaceCatalogs({{QStringLiteral("hi"),
                            {{QStringLiteral("waiterKotRound"), QStringLiteral("केओटी {round}")},
                             {QStringLiteral("timeMinutesAgo"), QStringLiteral("कुछ मिनट पहले")}}}});
    store.setActiveLocale(QStringLiteral("hi"));
    const AppLocalizations &l10n = *AppLocalizations::instance();
    // The same call gives "KOT 2" from the English default; here the 2 goes into the Hindi text at
    // {round}.
    QCOMPARE(l10n.waiterKotRound(2), QStringLiteral("केओटी 2"));
    // A translation without the placeholder shows no number.
    QCOMPARE(l10n.timeMinutesAgo(5), QStringLiteral("कुछ मिनट पहले"));
    QCOMPARE(l10n.commonCancel(), QStringLiteral("Cancel"));
}

// The texts are compared only as strings, so the tests run without a display.
QTEST_GUILESS_MAIN(TstTextKeys)
#include "tst_text_keys.moc"

/*
 * Checks the text that the money, label and receipt time formatters return against exact expected
 * strings. Each data row names a formatter and its input, and one dispatcher turns that row into a
 * single call whose result is compared. Time rows depend on a process time zone fixed before the
 * first test, and label rows expect the English wording the translation store gives after a reset.
 * Two further tests call formatters directly, for a ready-made date and for a French catalog.
 */
#include <QtTest>
#include <ctime>

#include "l10n/pos_translation_store.h"
#include "utils/formatting.h"

// Every formatter behind one table: "kind" picks the function, "code" and
// "amount" feed the money ones, "text" the label and time ones.
class TestFormatting : public QObject
{
    Q_OBJECT

    static QString run(const QString &kind, const QString &code, double amount, const QString &text)
    {
        if (kind == u"money")
            return formatMoney(code, amount);
        if (kind == u"thermal")
            return formatMoneyThermal(code, false, amount);
        if (kind == u"thermal+symbol")
            return formatMoneyThermal(code, true, amount);
        if (kind == u"symbol")
            return currencySymbol(code);
        if (kind == u"code")
            return normalizeCurrencyCode(code);
        if (kind == u"orderType")
            return formatOrderType(text);
        if (kind == u"method")
            return formatPaymentMethod(text);
        if (kind == u"status")
            return formatPaymentStatus(text);
        if (kind == u"time")
            return formatReceiptDatetimeRaw(text);
        // Aborts the whole run, so a mistyped kind in a row can't pass as an ordinary mismatch,
        // and no return value is needed after it.
        qFatal("unknown kind");
    }

private slots:
    void initTestCase()
    {
        // India: a half-hour offset shows both the conversion and the minutes.
        qputenv("TZ", "IST-5:30");
        // POSIX writes the offset with the sign reversed, so IST-5:30 means UTC+05:30. The C
        // library may keep the old zone until tzset() reads TZ again.
        tzset();
    }

    // Runs after every data row and test function, even one that failed halfway, so a catalog
    // loaded into the shared store can't reach the next test.
    void cleanup() { PosTranslationStore::instance().resetForTest(); }

    void formats_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // Kind and code are plain ASCII, but expected is a QString built from the UTF-8 literal,
        // because fromLatin1 would garble signs such as ₹.
        auto money = [](const char *name, const char *kind, const char *code, double amount, const QString &expected) {
            QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromLatin1(code) << amount << QString()
                                << expected;
        };
        auto label = [](const char *name, const char *kind, const QString &text, const QString &expected) {
            QTest::newRow(name) << QString::fromLatin1(kind) << QString() << 0.0 << text << expected;
        };

        money("USD grouped", "money", "USD", 1234.5, "$1,234.50");
        money("INR negative", "money", "INR", -3, "-₹3.00");
        money("JPY no decimals", "money", "JPY", 1234.4, "¥1,234");
        money("KRW no decimals", "money", "KRW", 1000.4, "₩1,000");
        money("empty code is dollars", "money", "", 5, "$5.00");
        money("code with blanks and lower case", "money", " usd ", 5, "$5.00");
        money("unknown code", "money", "XYZ", 5, "XYZ 5.00");
        money("symbol with blank", "money", "CHF", 12.5, "CHF 12.50");
        money("negative symbol with blank", "money", "SEK", -1234567.891, "-kr 1,234,567.89");
        // -0.004 rounds to zero at two decimals, and the minus must go with it rather than give
        // -$0.00.
        money("rounded zero has no sign", "money", "USD", -0.004, "$0.00");
        // 0.125 is exact in binary, so this is a true tie: it must round up to 0.13, where
        // half-to-even would give 0.12.
        money("cents round", "money", "EUR", 0.125, "€0.13");

        money("thermal rounded zero has no sign", "thermal", "USD", -0.004, "0.00");
        money("thermal grouped", "thermal", "USD", 1234567.891, "1,234,567.89");
        money("thermal negative", "thermal", "USD", -7.5, "-7.50");
        money("thermal whole number rounds", "thermal", "JPY", 1234.5, "1,235");
        // Thermal text puts the minus after the prefix, while formatMoney puts it before the
        // symbol, as in -₹3.00.
        money("thermal minus after prefix", "thermal+symbol", "USD", -12, "$-12.00");
        money("thermal EUR", "thermal+symbol", "EUR", 5, "EUR 5.00");
        money("thermal INR marker", "thermal+symbol", "INR", 5, "^5.00");
        money("thermal unknown code", "thermal+symbol", "ABC", 5, "ABC 5.00");
        money("thermal KWD is not listed", "thermal+symbol", "kwd", 5, "KWD 5.00");
        money("thermal negative with blank prefix", "thermal+symbol", "GBP", -2, "GBP -2.00");

        money("symbol table", "symbol", "sek", 0, "kr ");
        money("symbol unknown", "symbol", "zzz", 0, "ZZZ ");
        money("code blank", "code", "  ", 0, "USD");

        label("dine in", "orderType", "dine_in", "Dine in");
        label("pickup", "orderType", "pickup", "Takeaway");
        label("delivery", "orderType", "delivery", "Delivery");
        // The fixed label needs the exact lower-case key; other spellings have underscores turned
        // into blanks and each word capitalised, hence the capital I.
        label("not exact dine in", "orderType", "Dine_In", "Dine In");
        label("other order type", "orderType", "room_service", "Room Service");
        label("no order type", "orderType", "", "");

        label("cash any case", "method", "CASH", "Cash");
        label("card", "method", "card", "Card");
        label("card by qr", "method", "Stripe", "Card by QR");
        label("wallet", "method", "paytm", "UPI Payment");
        label("counter", "method", "counter", "Pay at counter");
        label("other method", "method", "upi_collect", "Upi Collect");
        // Only the first letter of each word is raised; the rest stays as given, so CARD isn't
        // lowered.
        label("other method keeps case", "method", "gift_CARD", "Gift CARD");

        label("paid", "status", "paid", "Paid");
        label("partial", "status", "partial", "Partially paid");
        label("refunded", "status", "refunded", "Refunded");
        label("empty status", "status", "", "Payment pending");
        label("other status", "status", "partially_refunded", "Partially Refunded");

        // 08:37 UTC plus 5:30 is 14:07 local time.
        label("utc to local", "time", "2025-03-05T08:37:00Z", "05 Mar 2025 02:07 PM");
        label("with milliseconds", "time", "2025-03-05T08:37:00.250Z", "05 Mar 2025 02:07 PM");
        label("no offset is local", "time", "2025-03-05T00:05:00", "05 Mar 2025 12:05 AM");
        // 23:45 at -05:00 is 04:45 UTC the next day, then 10:15 in the test zone, so the date
        // moves too.
        label("other offset", "time", "2025-03-04T23:45:00-05:00", "05 Mar 2025 10:15 AM");
        // Text that can't be read as a date comes back unchanged, while blank text gives an empty
        // string.
        label("no date", "time", "yesterday", "yesterday");
        label("blank", "time", "   ", "");
    }

    void formats()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(double, amount);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(run(kind, code, amount, text), expected);
    }

    void receiptTime()
    {
        const QDateTime at(QDate(2025, 3, 5), QTime(14, 7), QTimeZone(QByteArrayLiteral("UTC+05:30")));
        QCOMPARE(formatReceiptDatetime(at), QStringLiteral("05 Mar 2025 02:07 PM"));
    }

    // Labels follow the language; numbers, months and AM/PM stay en_US.
    void onlyLabelsAreTranslated()
    {
        PosTranslationStore &store = PosTranslationStore::instance();
        // The blank pending entry must count as untranslated and fall back to English, as must the
        // cash label, which has no entry here.
        store.replaceCatalogs({{QStringLiteral("fr"),
                                {{QStringLiteral("orderTypeDineIn"), QStringLiteral("Sur place")},
                                 {QStringLiteral("commonPaid"), QStringLiteral("Payé")},
                                 {QStringLiteral("payStatusPending"), QStringLiteral("  ")}}}});
        store.setActiveLocale(QStringLiteral("fr"));

        QCOMPARE(formatOrderType(QStringLiteral("dine_in")), QStringLiteral("Sur place"));
        QCOMPARE(formatPaymentStatus(QStringLiteral("paid")), QStringLiteral("Payé"));
        QCOMPARE(formatPaymentStatus(QStringLiteral("pending")), QStringLiteral("Payment pending"));
        QCOMPARE(formatPaymentMethod(QStringLiteral("cash")), QStringLiteral("Cash"));
        QCOMPARE(formatMoney(QStringLiteral("EUR"), 1234.5), QStringLiteral("€1,234.50"));
        QCOMPARE(formatReceiptDatetimeRaw(QStringLiteral("2025-03-05T08:37:00Z")),
                 QStringLiteral("05 Mar 2025 02:07 PM"));
    }
};

QTEST_GUILESS_MAIN(TestFormatting)
#include "tst_formatting.moc"

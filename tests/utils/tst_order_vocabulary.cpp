/*
 * Checks the wording, yes/no answers and colours that the order helpers give for cancel reasons,
 * payment methods and marketplace platforms. vocabulary() runs once per table row and passes the
 * row to run(), which turns whatever the helper returns into text, so one string comparison serves
 * flags, lists and colours alike. Two tests stand outside the table: one pins the cancel codes,
 * the other switches the translation store's language. The table expects English, so the locale
 * has to be English when it runs.
 */
#include <QtTest>

#include "l10n/pos_translation_store.h"
#include "utils/marketplace_platform_ui.h"
#include "utils/order_cancel_reasons.h"

// The order vocabulary behind one table: "kind" picks the function, "input"
// feeds it (a platform is "provider|label"), "expected" is its text answer.
class TestOrderVocabulary : public QObject
{
    Q_OBJECT

    static MarketplacePlatformInfo platform(const QString &text)
    {
        // value() gives an empty string for a missing part, so "dunzo|" becomes the provider dunzo
        // with an empty label, as the "platform unlabelled" row needs.
        const QStringList parts = text.split(QLatin1Char('|'));
        return {parts.value(0), parts.value(1)};
    }

    static QString run(const QString &kind, const QString &input)
    {
        if (kind == u"reason")
            return orderCancelReasonLabel(input);
        if (kind == u"isManual")
            return isManualPaymentMethod(input) ? QStringLiteral("yes") : QStringLiteral("no");
        if (kind == u"methodLabel")
            return manualPaymentMethodLabel(input);
        // SkipEmptyParts turns an empty input into an empty list, not a list with one empty name.
        // Spaces around a name are kept, so the helper itself has to trim " PhonePe ".
        if (kind == u"markPaid")
            return markPaidPaymentMethods(input.split(QLatin1Char(','), Qt::SkipEmptyParts)).join(QLatin1Char(','));
        if (kind == u"isMarketplace")
            return isMarketplaceOrderSource(input == u"<none>" ? std::nullopt : std::optional(input))
                       ? QStringLiteral("yes")
                       : QStringLiteral("no");
        if (kind == u"sourceLabel")
            return marketplaceSourceDisplayLabel(input == u"<none>" ? std::nullopt : std::optional(input));
        if (kind == u"platformLabel")
            return marketplacePlatformDisplayLabel(platform(input));
        if (kind == u"letter")
            return marketplacePlatformLetter(input);
        // The hex number is not padded: the eight digits in the rows depend on the opaque FF alpha
        // in front.
        if (kind == u"brandLight" || kind == u"brandDark")
            return QString::number(marketplaceBrandColor(input, kind == u"brandDark"), 16).toUpper();
        if (kind == u"emptySubtitle") {
            const MarketplacePlatformInfo p = platform(input);
            return marketplaceEmptySubtitle(p, p.provider);
        }
        // Aborts the run, so a misspelt kind cannot pass as an empty answer.
        qFatal("unknown kind");
    }

private slots:
    void vocabulary_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, const char *kind, const QString &input, const QString &expected) {
            QTest::newRow(name) << QString::fromLatin1(kind) << input << expected;
        };
        row("reason wrong_order", "reason", "wrong_order", "Wrong order / mistake");
        row("reason test_order", "reason", "test_order", "Test / training order");
        // Reason codes match by exact case, and a code without a match comes back unchanged.
        row("reason exact case", "reason", "Wrong_Order", "Wrong_Order");
        row("reason unknown", "reason", "fraud", "fraud");
        row("manual cash in capitals", "isManual", "  CASH ", "yes");
        row("manual paytm", "isManual", "paytm", "yes");
        row("manual gateway", "isManual", "razorpay", "no");
        row("label phonepe", "methodLabel", "phonepe", "UPI Payment");
        row("label paytm", "methodLabel", "paytm", "UPI Payment");
        row("label exact case", "methodLabel", "Cash", "Cash");
        // The four fixed methods come first. Of the methods passed in, phonepe and paytm are
        // appended, trimmed and in lower case; stripe_card adds nothing, nor does upi in the next
        // row.
        row("mark paid with upi", "markPaid", " PhonePe ,stripe_card,paytm", "cash,card,wallet,other,phonepe,paytm");
        row("mark paid paytm only", "markPaid", "paytm,upi", "cash,card,wallet,other,paytm");
        row("mark paid none", "markPaid", "", "cash,card,wallet,other");
        row("marketplace swiggy", "isMarketplace", " Swiggy ", "yes");
        row("marketplace web", "isMarketplace", "web", "no");
        row("marketplace blank", "isMarketplace", "  ", "no");
        row("marketplace none", "isMarketplace", "<none>", "no");
        row("source swiggy", "sourceLabel", "  SWIGGY ", "Swiggy");
        row("source other", "sourceLabel", " UberEATS", "Ubereats");
        row("source none", "sourceLabel", "<none>", "Delivery partners");
        // A known provider keeps its own name whatever the label says. Others show their label, or
        // the provider when the label is empty.
        row("platform zomato", "platformLabel", "zomato|ZOMATO Partner", "Zomato");
        row("platform other", "platformLabel", "magicpin|Magicpin", "Magicpin");
        row("platform unlabelled", "platformLabel", "dunzo|", "dunzo");
        row("letter", "letter", "  magicpin", "M");
        row("letter blank", "letter", "   ", "?");
        row("brand zomato capital", "brandLight", "Zomato", "FFE23744");
        row("brand swiggy", "brandDark", "swiggy", "FFFC8019");
        row("brand other light", "brandLight", "magicpin", "FF64748B");
        row("brand other dark", "brandDark", "magicpin", "FF94A3B8");
        row("empty zomato", "emptySubtitle", "zomato|Zomato Premium", "No Zomato orders today.");
        row("empty other", "emptySubtitle", "magicpin|Magicpin", "No Magicpin orders today.");
    }

    void vocabulary()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(run(kind, input), expected);
    }

    void cancelReasonsInDialogOrder()
    {
        // List equality includes the order, so moving a code fails here just as removing one does.
        QCOMPARE(orderCancelReasonCodes(),
                 QStringList({"customer_request", "duplicate_order", "item_unavailable", "wrong_order", "payment_issue",
                              "kitchen_issue", "test_order", "other"}));
    }

    void serverCatalogTranslates()
    {
        PosTranslationStore &store = PosTranslationStore::instance();
        store.replaceCatalogs({{QStringLiteral("hi"),
                                {{QStringLiteral("cancelReasonWrongOrder"), QStringLiteral("गलत ऑर्डर")},
                                 {QStringLiteral("ordersFilterZomato"), QStringLiteral("ज़ोमैटो")}}}});
        // Labels follow the active locale: the same code that gives "Wrong order / mistake" in the
        // table now gives the Hindi text from the catalog.
        store.setActiveLocale(QStringLiteral("hi"));
        QCOMPARE(orderCancelReasonLabel(QStringLiteral("wrong_order")), QStringLiteral("गलत ऑर्डर"));
        QCOMPARE(marketplaceSourceDisplayLabel(QStringLiteral("zomato")), QStringLiteral("ज़ोमैटो"));
        // The store is reached through instance() and outlives this test, so a later test
        // expecting English labels would otherwise get Hindi ones.
        store.setActiveLocale(QStringLiteral("en"));
    }
};

QTEST_GUILESS_MAIN(TestOrderVocabulary)
#include "tst_order_vocabulary.moc"

/*
 * Checks the order total preview from restaurant settings to final sums, and the money helpers
 * around it: rounding, taking included tax out of a price, summing included rates and normalising
 * surcharge settings. A row holds settings and order lines as JSON text; preview() parses them,
 * builds the typed settings and computes, and describe() flattens the result into one string, so a
 * failing row shows charges, service, taxes and total side by side. Settings of the wrong JSON
 * type must end in a JsonFormatError, while some odd charge entries are merely skipped.
 */
#include <QJsonDocument>
#include <QtTest>

#include "utils/pos_errors.h"
#include "utils/totals.h"

namespace {

// Table rows write JSON with single quotes to stay readable.
QJsonDocument parse(const char *text)
{
    QJsonParseError error;
    // Every single quote is replaced, so no text inside a row may contain an apostrophe.
    const auto doc = QJsonDocument::fromJson(QByteArray(text).replace('\'', '"'), &error);
    // A typo in a row aborts the run; otherwise the row would be tested as if its settings were
    // empty.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad JSON in test row: %s", text);
    return doc;
}

QString num(double value)
{
    // Gives the shortest digits that read back as the same double: 20 stays "20", but a sum left
    // unrounded, such as 0.30000000000000004, shows in full and fails the row.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Restaurant settings as the server sends them, priced the way the register does.
OrderTotalsPreview preview(const char *restaurant, const char *lines, const QString &orderType,
                           double subtotal, double discount)
{
    const QJsonObject r = parse(restaurant).object();
    QList<QJsonObject> lineMaps;
    for (const QJsonValue &line : parse(lines).array())
        lineMaps.append(line.toObject());
    // Settings that are present go in as written, without normalizeSurchargeSettings(), so the
    // rows also cover entries that name only a strategy or only an application.
    const QJsonObject surcharge = r.contains(u"order_type_surcharge_settings")
                                      ? r.value(u"order_type_surcharge_settings").toObject()
                                      : defaultSurchargeSettings();
    return computeOrderTotalsPreview(lineMaps, orderType,
                                     r.value(u"order_type_charges").toObject(),
                                     r.contains(u"service_charge")
                                         ? ServiceChargeConfig::fromJson(r.value(u"service_charge").toObject())
                                         : ServiceChargeConfig(),
                                     surcharge,
                                     TaxSettings::fromJson(r.value(u"tax_settings").toObject()),
                                     subtotal, discount);
}

// A star marks a taxable charge, "incl" a tax already inside the prices and "add" one put on top.
// The tax figure sums both kinds, so it cannot simply be added to the base: 105 with 5 included
// and 2.1 added gives tax=7.1 but total=107.1.
QString describe(const OrderTotalsPreview &p)
{
    QStringList charges;
    for (const ExtraChargeLine &c : p.extraCharges)
        charges << c.label + u':' + num(c.amount) + (c.taxable ? QStringLiteral("*") : QString());
    QStringList taxes;
    for (const TaxBreakdownLine &t : p.computation.lines)
        taxes << t.name + u'@' + num(t.rate) + u':' + num(t.amount) + (t.included ? QStringLiteral(" incl") : QStringLiteral(" add"));
    return QStringLiteral("charges=[%1] service=%2 taxes=[%3] tax=%4 total=%5")
        .arg(charges.join(u", "), num(p.serviceCharge), taxes.join(u", "),
             num(p.computation.tax), num(p.computation.total));
}

} // namespace

class TestTotals : public QObject
{
    Q_OBJECT
private slots:
    void orderTotals_data()
    {
        QTest::addColumn<QByteArray>("restaurant");
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("expected");

        // The outer closing brace is left off: a row either appends "}" or drops the opening brace
        // with mid(1) to place the entry behind other settings. The four strings below are bare
        // members and get both braces from the row.
        const QByteArray vat5 = "{'tax_settings':{'taxes':[{'name':'VAT','rate':5,'included':false}]}";
        const QByteArray vat10 = "'tax_settings':{'taxes':[{'name':'VAT','rate':10,'included':false}]}";
        const QByteArray typeCharges =
            "'order_type_charges':{'pickup':[{'label':'Bag','amount':1}],'dine_in':[{'label':'Table','amount':2}]}";
        const QByteArray pct10 = "'order_type_charges':{'dine_in':[{'label':'Svc','amount':10,'mode':'percent'}]}";
        const QByteArray perItem = "'order_type_surcharge_settings':{'dine_in':{'global_application':'per_item'}}";

        // The discount comes off before tax: 5 % of 90 is 4.5.
        QTest::newRow("discount, then added tax")
            << vat5 + "}" << QByteArray("[]") << "dine_in" << 100.0 << 10.0
            << "charges=[] service=0 taxes=[VAT@5:4.5 add] tax=4.5 total=94.5";
        // A listed tax without an included flag counts as inside the prices: 105 / 1.05 leaves 100
        // net and 5 tax, and the total stays 105.
        QTest::newRow("included tax broken out")
            << QByteArray("{'tax_settings':{'taxes':[{'name':'GST','rate':5}]}}") << QByteArray("[]")
            << "dine_in" << 105.0 << 0.0
            << "charges=[] service=0 taxes=[GST@5:5 incl] tax=5 total=105";
        // Both rates are taken out together: 118 / 1.18 is 100 net, then 9 for each. Removing them
        // one after the other would give different amounts.
        QTest::newRow("two included taxes")
            << QByteArray("{'tax_settings':{'taxes':[{'name':'CGST','rate':9},{'name':'SGST','rate':9}]}}")
            << QByteArray("[]") << "dine_in" << 118.0 << 0.0
            << "charges=[] service=0 taxes=[CGST@9:9 incl, SGST@9:9 incl] tax=18 total=118";
        // Included taxes are listed first, whatever their place in the settings. The added 2 % is
        // taken on the full 105 with GST inside, not on the net 100, hence 2.1.
        QTest::newRow("added taxes follow included ones")
            << QByteArray("{'tax_settings':{'taxes':[{'name':'City','rate':2,'included':false},{'name':'GST','rate':5}]}}")
            << QByteArray("[]") << "dine_in" << 105.0 << 0.0
            << "charges=[] service=0 taxes=[GST@5:5 incl, City@2:2.1 add] tax=7.1 total=107.1";
        QTest::newRow("single rate added")
            << QByteArray("{'tax_settings':{'prices_include_tax':false,'tax_rate':18}}") << QByteArray("[]")
            << "dine_in" << 50.0 << 0.0
            << "charges=[] service=0 taxes=[Tax@18:9 add] tax=9 total=59";
        // Unless prices_include_tax is false, the single rate adds nothing and gives no breakdown
        // line, unlike an included tax from the list.
        QTest::newRow("single rate inside prices")
            << QByteArray("{'tax_settings':{'tax_rate':18}}") << QByteArray("[]") << "dine_in" << 50.0 << 0.0
            << "charges=[] service=0 taxes=[] tax=0 total=50";
        // A taxes list replaces the single rate even when all its rates are zero; falling back to
        // 18 % would add 9.
        QTest::newRow("zero rates ignore the single rate")
            << QByteArray("{'tax_settings':{'prices_include_tax':false,'tax_rate':18,"
                          "'taxes':[{'name':'A','rate':0,'included':false},{'name':'B','rate':0}]}}")
            << QByteArray("[]") << "dine_in" << 50.0 << 0.0
            << "charges=[] service=0 taxes=[] tax=0 total=50";
        QTest::newRow("service not taxable")
            << "{'service_charge':{'enabled':true,'rate':10}," + vat5.mid(1) + "}" << QByteArray("[]")
            << "dine_in" << 200.0 << 0.0
            << "charges=[] service=20 taxes=[VAT@5:10 add] tax=10 total=230";
        // A taxable service charge joins the tax base: 5 % of 220 is 11, against 5 % of 200 in the
        // row before.
        QTest::newRow("service taxable")
            << "{'service_charge':{'enabled':true,'rate':10,'taxable':true}," + vat5.mid(1) + "}"
            << QByteArray("[]") << "dine_in" << 200.0 << 0.0
            << "charges=[] service=20 taxes=[VAT@5:11 add] tax=11 total=231";
        // The service rate is held between 0 and 100 percent: 150 charges 40 on 40, and the -5 of
        // the next row charges nothing.
        QTest::newRow("service rate above 100")
            << QByteArray("{'service_charge':{'enabled':true,'rate':150}}") << QByteArray("[]")
            << "dine_in" << 40.0 << 0.0 << "charges=[] service=40 taxes=[] tax=0 total=80";
        QTest::newRow("negative service rate")
            << QByteArray("{'service_charge':{'enabled':true,'rate':-5}}") << QByteArray("[]")
            << "dine_in" << 40.0 << 0.0 << "charges=[] service=0 taxes=[] tax=0 total=40";
        QTest::newRow("service disabled")
            << QByteArray("{'service_charge':{'rate':10}}") << QByteArray("[]")
            << "dine_in" << 40.0 << 0.0 << "charges=[] service=0 taxes=[] tax=0 total=40";
        // The base stops at 0 instead of reaching -10, so service is 0 and the percent charge,
        // worth nothing, is left out. Fixed charges still apply and only the taxable Pack is
        // taxed: 3 + 2 + 0.3 = 5.3.
        QTest::newRow("discount above subtotal")
            << "{'service_charge':{'enabled':true,'rate':10}," + vat10 +
                   ",'order_type_charges':{'dine_in':[{'label':'Pct','amount':10,'mode':'percent'},"
                   "{'label':'Pack','amount':3,'taxable':true},{'label':'Fee','amount':2}]}}"
            << QByteArray("[]") << "dine_in" << 20.0 << 30.0
            << "charges=[Pack:3*, Fee:2] service=0 taxes=[VAT@10:0.3 add] tax=0.3 total=5.3";
        // Service is 10 % of 100, not of 105. The tax does take in the taxable charge, 10 % of
        // 105, but leaves out the service, which is not marked taxable.
        QTest::newRow("service on base, not on charges")
            << "{'service_charge':{'enabled':true,'rate':10},'order_type_charges':{'dine_in':["
               "{'label':'Pct','amount':5,'mode':'percent','taxable':true}]}," + vat10 + "}"
            << QByteArray("[]") << "dine_in" << 100.0 << 0.0
            << "charges=[Pct:5*] service=10 taxes=[VAT@10:10.5 add] tax=10.5 total=125.5";
        QTest::newRow("takeaway uses pickup charges")
            << "{" + typeCharges + "}" << QByteArray("[]") << "Takeaway" << 10.0 << 0.0
            << "charges=[Bag:1] service=0 taxes=[] tax=0 total=11";
        QTest::newRow("unknown type uses dine_in charges")
            << "{" + typeCharges + "}" << QByteArray("[]") << "counter" << 10.0 << 0.0
            << "charges=[Table:2] service=0 taxes=[] tax=0 total=12";
        // The text 'true' does not make a charge taxable: the tax is 1 on 10, not 1.25 on 12.5.
        QTest::newRow("taxable only as boolean true")
            << "{'order_type_charges':{'delivery':[{'label':'Delivery','amount':2.5,'taxable':'true'}]}," + vat10 + "}"
            << QByteArray("[]") << "delivery" << 10.0 << 0.0
            << "charges=[Delivery:2.5] service=0 taxes=[VAT@10:1 add] tax=1 total=13.5";
        // Entries that are no object, are switched off, have a blank label or come to no amount
        // are left out without an error. The last one stays, because an amount may be a number in
        // text and the text 'false' does not switch a charge off.
        QTest::newRow("inactive charges")
            << QByteArray("{'order_type_charges':{'dine_in':[7,{'label':'Off','amount':5,'enabled':false},"
                          "{'label':'  ','amount':5},{'label':'Zero','amount':0},{'label':'Junk','amount':'abc'},"
                          "{'label':'On','amount':'1','enabled':'false'}]}}")
            << QByteArray("[]") << "dine_in" << 10.0 << 0.0
            << "charges=[On:1] service=0 taxes=[] tax=0 total=11";
        // With the itemized strategy the Table charge is not applied; the lines bring their own
        // charges, multiplied by quantity: 3 x 0.75 = 2.25. The item's taxable flag has no effect,
        // so the tax is 10 % of 30 alone.
        QTest::newRow("itemized item surcharge")
            << "{'order_type_surcharge_settings':{'dine_in':{'strategy':'itemized'}},"
               "'order_type_charges':{'dine_in':[{'label':'Table','amount':2}]}," + vat10 + "}"
            << QByteArray("[{'menu_item_id':1,'quantity':3,'order_type_surcharges':{'dine_in':["
                          "{'label':'Eco cup','amount':0.75,'taxable':true}]}},{'menu_item_id':2,'quantity':1}]")
            << "dine_in" << 30.0 << 0.0
            << "charges=[Eco cup:2.25] service=0 taxes=[VAT@10:3 add] tax=3 total=35.25";
        // Each line takes the Cover charge times its quantity, unless the item has surcharges of
        // its own, which replace it: Corkage is 2 x 4. An item id or quantity of 0 brings no
        // charge, and a quantity may come as text.
        QTest::newRow("global per item, fixed")
            << "{" + perItem + ",'order_type_charges':{'dine_in':[{'label':'Cover','amount':1}]}}"
            << QByteArray("[{'menu_item_id':1,'quantity':2},{'menu_item_id':2,'quantity':'1'},"
                          "{'menu_item_id':0,'quantity':5},{'menu_item_id':4,'quantity':0},"
                          "{'menu_item_id':3,'quantity':2,'order_type_surcharges':{'dine_in':["
                          "{'label':'Corkage','amount':4}]}}]")
            << "dine_in" << 50.0 << 0.0
            << "charges=[Cover:2, Cover:1, Corkage:8] service=0 taxes=[] tax=0 total=61";
        // A percent per item needs a price on the line, either a total or a unit_price times
        // quantity as in the next row. With neither, the charge drops out and does not fall back
        // to the subtotal.
        QTest::newRow("global per item, percent without line prices")
            << "{" + perItem + "," + pct10 + "}"
            << QByteArray("[{'menu_item_id':1,'quantity':2}]") << "dine_in" << 20.0 << 0.0
            << "charges=[] service=0 taxes=[] tax=0 total=20";
        // Each line is rounded before its percent: 3 x 1.01 where the order level gives 3.04.
        QTest::newRow("global per item, percent per line")
            << "{" + perItem + "," + pct10 + "}"
            << QByteArray("[{'menu_item_id':1,'quantity':1,'total':10.125},{'menu_item_id':2,'quantity':1,'total':10.125},"
                          "{'menu_item_id':3,'quantity':1,'total':10.125},{'menu_item_id':4,'quantity':3,'unit_price':2.5}]")
            << "dine_in" << 37.875 << 0.0
            << "charges=[Svc:1.01, Svc:1.01, Svc:1.01, Svc:0.75] service=0 taxes=[] tax=0 total=41.66";
        // 30.375 becomes 30.38 first; 10 % of that is 3.038, so 3.04, and the total is 30.38 +
        // 3.04.
        QTest::newRow("order level percent on the rounded base")
            << "{" + pct10 + "}" << QByteArray("[]") << "dine_in" << 30.375 << 0.0
            << "charges=[Svc:3.04] service=0 taxes=[] tax=0 total=33.42";
        // 12.345 rounds to 12.35 first; 10 % of the unrounded value would be 1.23.
        QTest::newRow("service on the rounded base")
            << QByteArray("{'service_charge':{'enabled':true,'rate':10}}") << QByteArray("[]")
            << "dine_in" << 12.345 << 0.0 << "charges=[] service=1.24 taxes=[] tax=0 total=13.59";
        // 10.125 rounds to 10.13 and the service of 2.026 to 2.03; 5 % of their sum, 12.16, is
        // 0.608, so 0.61. The total adds up the rounded parts, so it agrees with the lines shown.
        QTest::newRow("taxable service rounded into the tax base")
            << "{'service_charge':{'enabled':true,'rate':20,'taxable':true}," + vat5.mid(1) + "}"
            << QByteArray("[]") << "dine_in" << 10.125 << 0.0
            << "charges=[] service=2.03 taxes=[VAT@5:0.61 add] tax=0.61 total=12.77";
        // The net is rounded before the tax is taken from it: 1.31, not 1.30.
        QTest::newRow("included tax from the rounded net")
            << QByteArray("{'tax_settings':{'taxes':[{'name':'GST','rate':15}]}}") << QByteArray("[]")
            << "dine_in" << 10.0 << 0.0 << "charges=[] service=0 taxes=[GST@15:1.31 incl] tax=1.31 total=10";
        // The charge disappears while the tax keeps its line with an amount of 0, so the total
        // remains 10.
        QTest::newRow("overflowing settings give no infinity")
            << QByteArray("{'order_type_charges':{'dine_in':[{'label':'Huge','amount':1e308}]},"
                          "'tax_settings':{'taxes':[{'name':'Odd','rate':1e308,'included':false}]}}")
            << QByteArray("[]") << "dine_in" << 10.0 << 0.0
            << "charges=[] service=0 taxes=[Odd@1e+308:0 add] tax=0 total=10";
    }

    void orderTotals()
    {
        QFETCH(QByteArray, restaurant);
        QFETCH(QByteArray, lines);
        QFETCH(QString, orderType);
        QFETCH(double, subtotal);
        QFETCH(double, discount);
        QFETCH(QString, expected);
        QCOMPARE(describe(preview(restaurant.constData(), lines.constData(), orderType, subtotal, discount)),
                 expected);
    }

    // These settings must throw, and the limit to what is tolerated is narrow: a charge entry that
    // is a bare number is skipped, but a tax entry like that is an error, and so is a text flag
    // for the service charge.
    void badlyTypedSettingsFail_data()
    {
        QTest::addColumn<QByteArray>("restaurant");
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("charge list not a list")
            << QByteArray("{'order_type_charges':{'dine_in':'Table'}}") << QByteArray("[]");
        QTest::newRow("label not text")
            << QByteArray("{'order_type_charges':{'dine_in':[{'label':5,'amount':1}]}}") << QByteArray("[]");
        // The test orders dine_in, so a bad entry for another order type fails the calculation
        // too.
        QTest::newRow("surcharge setting not an object")
            << QByteArray("{'order_type_surcharge_settings':{'pickup':'itemized'}}") << QByteArray("[]");
        QTest::newRow("item surcharge list not a list")
            << QByteArray("{'order_type_surcharge_settings':{'dine_in':{'strategy':'itemized'}}}")
            << QByteArray("[{'menu_item_id':1,'quantity':1,'order_type_surcharges':{'dine_in':{}}}]");
        QTest::newRow("item surcharge label not text, per item")
            << QByteArray("{'order_type_surcharge_settings':{'dine_in':{'global_application':'per_item'}}}")
            << QByteArray("[{'menu_item_id':1,'quantity':1,'order_type_surcharges':{'dine_in':[{'label':[],'amount':1}]}}]");
        QTest::newRow("tax not an object")
            << QByteArray("{'tax_settings':{'taxes':[5]}}") << QByteArray("[]");
        QTest::newRow("service enabled not a flag")
            << QByteArray("{'service_charge':{'enabled':'yes','rate':10}}") << QByteArray("[]");
    }

    void badlyTypedSettingsFail()
    {
        QFETCH(QByteArray, restaurant);
        QFETCH(QByteArray, lines);
        // preview() runs whole inside the check, so the exception may come from reading the
        // settings or from the calculation.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError,
                                 preview(restaurant.constData(), lines.constData(), "dine_in", 10.0, 0.0));
    }

    void roundMoneyHalvesAwayFromZero_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("expected");
        // 0.125 is exact in binary, so this row and the next test a true half.
        QTest::newRow("half up") << 0.125 << 0.13;
        QTest::newRow("half away from zero") << -0.125 << -0.13;
        // The binary value sits just below the half and rounds down; kept on purpose.
        QTest::newRow("1.005") << 1.005 << 1.0;
        QTest::newRow("whole") << 7.0 << 7.0;
    }

    void roundMoneyHalvesAwayFromZero()
    {
        QFETCH(double, amount);
        QFETCH(double, expected);
        QCOMPARE(roundMoney(amount), expected);
    }

    void amountsWithoutIncludedTax()
    {
        QCOMPARE(exclusiveAmount(118, 18), 100.0);
        QCOMPARE(exclusiveAmount(50, 0), 50.0);
        // A negative rate takes no tax out, but the amount is still rounded to cents.
        QCOMPARE(exclusiveAmount(50.005, -3), 50.01);

        const QList<TaxBreakdownLine> lines{{"A", 5, 1, true}, {"B", 7, 1, false}, {"C", 2.5, 1, true},
                                            {"D", -1, 0, true}};
        // 5 + 2.5: B is not included, and the negative rate of D is ignored; subtracting it would
        // give 6.5.
        QCOMPARE(includedTaxRateSum(lines), 7.5);

        // Only 5 and 12.5 count. A null or missing rate adds nothing, a negative one is ignored,
        // the text 'true' is not a flag, and an entry that is no object is skipped.
        const QJsonArray maps = parse("[{'included':true,'rate':5},{'included':true,'rate':null},{'included':true},"
                                      "{'included':false,'rate':7},{'included':'true','rate':3},'x',"
                                      "{'included':true,'rate':-2},{'included':true,'rate':12.5}]")
                                    .array();
        QCOMPARE(includedTaxRateSumFromMaps(maps), 17.5);
        // A rate given as text is an error, unlike the null above, which passes as no rate.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError,
                                 includedTaxRateSumFromMaps(parse("[{'included':true,'rate':'5'}]").array()));
    }

    void surchargeSettingsNormalised()
    {
        // The result has exactly the three known order types: kiosk is dropped and the absent
        // dine_in gets the defaults. Values must match exactly, so 'ITEMIZED' and 'per item' fall
        // back to global and order.
        const QJsonObject normalised = normalizeSurchargeSettings(
            parse("{'pickup':{'strategy':'itemized','global_application':'per_item'},"
                  "'delivery':{'strategy':'ITEMIZED','global_application':'per item'},'kiosk':{}}")
                .object());
        QCOMPARE(normalised,
                 parse("{'dine_in':{'strategy':'global','global_application':'order'},"
                       "'pickup':{'strategy':'itemized','global_application':'per_item'},"
                       "'delivery':{'strategy':'global','global_application':'order'}}")
                     .object());
        QCOMPARE(normalizeSurchargeSettings({}), defaultSurchargeSettings());
    }
};

QTEST_GUILESS_MAIN(TestTotals)
#include "tst_totals.moc"

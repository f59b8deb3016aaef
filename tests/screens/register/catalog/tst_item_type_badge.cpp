/*
 * Checks how free-form item type text becomes a fixed key, a label and a symbol, and which colours
 * and sizes belong to each key. Two data-driven tests share the work: one feeds raw spellings
 * through the normalizing functions and the shared rules object, the other feeds finished keys to
 * the style lookup. Both also read the variant maps the rules object returns, so map key names
 * such as "symbol" and "border" are pinned too.
 */
#include <QtTest>

#include "screens/register/catalog/pos_item_type_badge.h"

class TestItemTypeBadge : public QObject
{
    Q_OBJECT

private slots:
    void normalizes_data()
    {
        QTest::addColumn<QVariant>("input"); // invalid: no text
        QTest::addColumn<QString>("type");   // empty: none
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("symbol");

        QTest::newRow("none") << QVariant() << "" << "" << "";
        QTest::newRow("empty") << QVariant("") << "" << "" << "";
        QTest::newRow("blanks") << QVariant("   ") << "" << "" << "";
        // Case, hyphen and blank do not matter: "NON VEG" and "Non-Veg" both end as non_veg. The
        // label belongs to the key, so it reads "Non-veg" whatever was typed.
        QTest::newRow("Non-Veg") << QVariant("Non-Veg") << "non_veg" << "Non-veg" << "triangle";
        QTest::newRow("NON VEG") << QVariant("NON VEG") << "non_veg" << "Non-veg" << "triangle";
        QTest::newRow("non_veg") << QVariant("non_veg") << "non_veg" << "Non-veg" << "triangle";
        QTest::newRow("nonveg") << QVariant("nonveg") << "non_veg" << "Non-veg" << "triangle";
        QTest::newRow("Non-Vegetarian") << QVariant("Non-Vegetarian") << "non_veg" << "Non-veg" << "triangle";
        QTest::newRow("padded Vegetarian") << QVariant("  Vegetarian ") << "veg" << "Veg" << "dot";
        QTest::newRow("vegan") << QVariant("Vegan") << "vegan" << "Vegan" << "icon";
        QTest::newRow("Eggetarian") << QVariant("Eggetarian") << "egg" << "Egg" << "icon";
        QTest::newRow("Beverage") << QVariant("Beverage") << "drink" << "Drink" << "icon";
        QTest::newRow("Drinks") << QVariant("Drinks") << "drink" << "Drink" << "icon";
        // Text that matches no known type is kept, not dropped. Its label comes from the key with
        // underscores turned to blanks, so "Sea_Food" gives sea_food and then "sea food".
        QTest::newRow("Jain") << QVariant("Jain") << "jain" << "jain" << "dot";
        QTest::newRow("Sea_Food") << QVariant("Sea_Food") << "sea_food" << "sea food" << "dot";
        // Runs of blanks are not collapsed, so this matches nothing.
        QTest::newRow("non  veg") << QVariant("non  veg") << "non__veg" << "non  veg" << "dot";
    }

    void normalizes()
    {
        QFETCH(QVariant, input);
        QFETCH(QString, type);
        QFETCH(QString, label);
        QFETCH(QString, symbol);
        // Keeps a missing value apart from an empty string, so both inputs are tried on the
        // optional-taking functions.
        const std::optional<QString> raw = input.isValid() ? std::optional<QString>(input.toString()) : std::nullopt;

        QCOMPARE(normalizePosItemType(raw).value_or(QString()), type);
        // value_or() makes nullopt and an empty string look alike; this line insists that no type
        // means nullopt.
        QCOMPARE(normalizePosItemType(raw).has_value(), !type.isEmpty());
        QCOMPARE(posItemTypeLabel(raw).value_or(QString()), label);

        // mark() is given a plain string here, so a missing value reaches it as an empty one.
        const QVariantMap mark = PosItemTypeRules::instance()->mark(raw.value_or(QString()));
        QCOMPARE(mark.value("visible").toBool(), !type.isEmpty());
        QCOMPARE(mark.value("symbol").toString(), symbol);
        const QVariantMap badge = PosItemTypeRules::instance()->badge(raw.value_or(QString()), false);
        QCOMPARE(badge.value("label").toString(), label);
    }

    void styles_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<double>("share");
        QTest::addColumn<QString>("badgeText");
        QTest::newRow("veg") << "veg" << "#16a34a" << 0.38 << "#15803d";
        QTest::newRow("non_veg") << "non_veg" << "#dc2626" << 0.42 << "#b91c1c";
        QTest::newRow("vegan") << "vegan" << "#059669" << 0.62 << "#047857";
        QTest::newRow("egg") << "egg" << "#d97706" << 0.62 << "#b45309";
        QTest::newRow("drink") << "drink" << "#0284c7" << 0.58 << "#0369a1";
        // Stands for keys without a style of their own, which get the neutral colours.
        QTest::newRow("custom") << "jain" << "#64748b" << 0.32 << "#475569";
    }

    void styles()
    {
        QFETCH(QString, type);
        QFETCH(QString, mark);
        QFETCH(double, share);
        QFETCH(QString, badgeText);
        const PosItemTypeStyle style = PosItemTypeStyle::of(type);
        QCOMPARE(style.markColor.name(), mark);
        QCOMPARE(style.share, share);
        QCOMPARE(style.badgeText.name(), badgeText);
        // Light badge: text colour, its 28 % border, the fill at 96 %.
        const QVariantMap badge = PosItemTypeRules::instance()->badge(type, false);
        QCOMPARE(badge.value("text").value<QColor>().name(), badgeText);
        // name() leaves out alpha, so opacity is compared separately, rounded to whole percent
        // because QColor stores alpha as an integer.
        QCOMPARE(qRound(badge.value("border").value<QColor>().alphaF() * 100), 28);
        QCOMPARE(qRound(badge.value("fill").value<QColor>().alphaF() * 100), 96);
    }
};

QTEST_MAIN(TestItemTypeBadge)
#include "tst_item_type_badge.moc"

#include <QtTest>

#include "screens/register/catalog/catalog_qml_types.h"
#include "support/qml_screen_harness.h"

// Every QML file of the catalog loads without a warning, light and dark.
class TestCatalogQml : public QObject, private QmlScreenHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
        registerCatalogQmlTypes();
    }
    void cleanupTestCase() { stopQml(); }
    void init() { resetScreens(); }

    void loadsCleanly_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        const QByteArray import = "import \"qrc:/screens/register/catalog\"\n";
        const QByteArray marks = import
                                 + "Row { spacing: 4\n"
                                   "  PosItemTypeMark { itemType: \"veg\"; size: 14 }\n"
                                   "  PosItemTypeMark { itemType: \"Non-Veg\"; size: 14 }\n"
                                   "  PosItemTypeMark { itemType: \"vegan\"; size: 12 }\n"
                                   "  PosItemTypeMark { itemType: \"egg\"; size: 12 }\n"
                                   "  PosItemTypeMark { itemType: \"drink\"; size: 13 }\n"
                                   "  PosItemTypeMark { itemType: \"jain\"; size: 13 }\n"
                                   "  PosItemTypeMark { itemType: \"  \"; size: 13 }\n"
                                   "  PosItemTypeBadge { itemType: \"veg\" }\n"
                                   "  PosItemTypeBadge { itemType: \"a very long custom type\" }\n"
                                   "  PosItemTypeBadge { itemType: \"\" }\n"
                                   "}";
        for (const bool dark : {false, true})
            QTest::addRow("type marks %s", dark ? "dark" : "light") << marks << QSize(400, 40) << dark;
    }

    void loadsCleanly()
    {
        QFETCH(QByteArray, body);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        expectCleanLoad(body, size, dark);
    }

    void blankTypeTakesNoPlace()
    {
        QQuickItem *item = load("import \"qrc:/screens/register/catalog\"\nPosItemTypeMark { itemType: \" \"; size: 14 }",
                                QSize(40, 40));
        QVERIFY(item);
        QCOMPARE(item->width(), 0.0);
        QCOMPARE(item->height(), 0.0);
    }
};

QTEST_MAIN(TestCatalogQml)
#include "tst_catalog_qml.moc"

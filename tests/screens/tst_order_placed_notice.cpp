// The order-placed toast over the real controller: it shows the notice
// until the controller clears it, is cut at 280 px, and lets taps through.
#include <QtTest>

#include "providers/pos_controller_fixture.h"
#include "support/qml_screen_harness.h"

using namespace ctl_fixture;

class TestOrderPlacedNotice : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startQml(this)); }
    void cleanupTestCase() { stopQml(); }
    void init() { resetScreens(); }

    void showsCutsAndLetsTapsThrough()
    {
        Rig rig;
        // The notice stays while its text and taps are looked at; a loaded
        // machine may take longer than its usual life between two looks.
        PosControllerTimings timings = fastTimings();
        timings.placedNotice = std::chrono::minutes(10);
        PosController &ctl = rig.make(timings);
        engine->rootContext()->setContextProperty("noticeController", &ctl);
        const QByteArray qml = "import QtQuick.Controls\nimport \"qrc:/screens/register\"\n"
                               "Item { property int taps: 0\n"
                               "  Button { objectName: \"under\"; anchors.right: parent.right; y: 0;"
                               "    width: 400; height: 80; onClicked: parent.taps++ }\n"
                               "  OrderPlacedNoticeHost { anchors.fill: parent; controller: noticeController } }";
        for (bool dark : {false, true}) {
            expectCleanLoad(qml, QSize(1024, 600), dark);
            resetScreens();
        }
        QQuickItem *root = load(qml, QSize(1024, 600));
        QVERIFY(!find("orderPlacedNotice"));

        ctl.showCashierPlacedNotice(std::nullopt, QStringLiteral("Token 12 for a very long customer name that goes on"));
        QQuickItem *toast = find("orderPlacedNotice");
        QVERIFY(toast);
        QQuickItem *text = find("orderPlacedNoticeText");
        QCOMPARE(text->property("text").toString(),
                 QStringLiteral("Order Token 12 for a very long customer name that goes on placed"));
        QCOMPARE(text->width(), 280.0);
        QVERIFY(text->property("truncated").toBool());
        QVERIFY(toast->width() <= 280 + 60);

        tap(toast); // reaches the button under it
        QCOMPARE(root->property("taps").toInt(), 1);

        timings.placedNotice = std::chrono::milliseconds(300);
        ctl.setTimings(timings);
        ctl.showCashierPlacedNotice(std::nullopt, QStringLiteral("A-2"));
        QTRY_VERIFY_WITH_TIMEOUT(!find("orderPlacedNotice"), 3000);
        QVERIFY(capturedQmlWarnings().isEmpty());
    }
};

QTEST_MAIN(TestOrderPlacedNotice)
#include "tst_order_placed_notice.moc"

// A kitchen display with the kitchen printer; the register with a receipt
// printer and its switch off; waiters without a printer: the kitchen prints
// what the kitchen display is given, the counter only receipts.
#include "service_road.h"

class TestServiceRoadKitchenDisplay : public QObject
{
    Q_OBJECT

private slots:
    void theKitchenPrintsAtTheKitchenAndTheCounterOnlyReceipts()
    {
        RoadSetup setup;
        setup.registerKot = false;
        setup.kitchenPrinter = true;
        runServiceRoad(setup);
    }
};

QTEST_MAIN(TestServiceRoadKitchenDisplay)
#include "tst_service_road_kitchen_display.moc"

// One LAN printer saved on the register and the waiter app; the switch on at
// the register alone, so each waiter round prints once (from the register).
#include "service_road.h"

class TestServiceRoad : public QObject
{
    Q_OBJECT

private slots:
    void everyRoundOnPaperOnceWithOnePrinterSharedByRegisterAndWaiter()
    {
        RoadSetup setup;
        setup.waiterPrinter = true;
        setup.waiterKot = false;
        runServiceRoad(setup);
    }
};

QTEST_MAIN(TestServiceRoad)
#include "tst_service_road.moc"

// The kitchen printer at the register; waiters and the kitchen display
// without a printer, every switch left on: each waiter round prints once at the register.
#include "service_road.h"

class TestServiceRoadCounterPrinter : public QObject
{
    Q_OBJECT

private slots:
    void everyWaiterRoundPrintsOnceAtTheRegister()
    {
        RoadSetup setup;

        runServiceRoad(setup);
    }
};

QTEST_MAIN(TestServiceRoadCounterPrinter)
#include "tst_service_road_counter_printer.moc"

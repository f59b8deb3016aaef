// The register alone with its printer: each sale prints its ticket and
// receipt once, and the web order its ticket.
#include "service_road.h"

class TestServiceRoadRegisterAlone : public QObject
{
    Q_OBJECT

private slots:
    void theRegisterAlonePrintsEachTicketOnce()
    {
        RoadSetup setup;
        setup.waiter = false;
        setup.kitchen = false;
        runServiceRoad(setup);
    }
};

QTEST_MAIN(TestServiceRoadRegisterAlone)
#include "tst_service_road_register_alone.moc"

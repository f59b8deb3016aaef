// The header's counts and the guest-store switch against the demo
// restaurant's server, signed in as its manager and as its cashier.
#include <QtTest>

#include "demo_server/demo_branch.h"
#include "register_controls_fixture.h"
#include "screens/mode_picker_state.h"
#include "screens/register/header/pos_register_app_bar_state.h"
#include "screens/register/more/pos_more_menu_sections.h"

using namespace controls_fixture;

namespace {

void signInAt(const DemoBranch &demo, Rig &rig, const QString &email)
{
    signInAtDemo(demo.url(), rig, email);
}

} // namespace

class TestRegisterControlsDemo : public QObject
{
    Q_OBJECT

private slots:
    void managerSwitchesTheStoreAndSeesDeliveryCounts()
    {
        DemoBranch demo;
        QVERIFY(demo.listen(0));
        ActionsRig a;
        signInAt(demo, a.rig, QStringLiteral("manager@kovra-demo.test"));
        PosRegisterActions &actions = a.make();
        a.r->confirmAnswer = true;

        PosRegisterAppBarState bar;
        bar.setController(&a.c());
        posWait(a.c().refreshHeldOrderCount());
        QCOMPARE(a.c().marketplaceOpenCounts().value("zomato"), 3);
        QCOMPARE(a.c().marketplaceOpenCounts().value("swiggy"), 4);
        // The demo restaurant takes no delivery at the register: no Delivery control, the
        // marketplaces stay in the settings page.
        QStringList keys;
        for (const QVariant &c : bar.controls())
            keys << c.toMap().value("key").toString();
        QVERIFY(!keys.contains("delivery"));
        QVERIFY(keys.contains("orders"));
        const QList<PosMoreMenuSection> sections = buildPosMoreMenuSections(PosMoreMenuInputs::from(&a.c()));
        QCOMPARE(sections.first().items.size(), 3); // store switch, Zomato, Swiggy
        QCOMPARE(sections.first().items.at(1).id, QStringLiteral("zomato_orders"));
        QSignalSpy partner(&actions, &PosRegisterActions::partnerOrdersRequested);
        posWait(actions.handleMoreAction("swiggy_orders"));
        QCOMPARE(partner.size(), 1);

        QVERIFY(a.c().bootstrap()->guestOrdering.acceptOnlineOrders);
        posWait(actions.handleMoreAction("store_toggle"));
        QCOMPARE(a.r->confirms.last().title, QStringLiteral("Close store to guests?"));
        QVERIFY(!a.c().bootstrap()->guestOrdering.acceptOnlineOrders);
        posWait(a.c().refreshBootstrap());
        QVERIFY(!a.c().bootstrap()->guestOrdering.acceptOnlineOrders);

        posWait(actions.handleMoreAction("store_toggle"));
        QCOMPARE(a.r->confirms.last().title, QStringLiteral("Open store to guests?"));
        QVERIFY(a.c().bootstrap()->guestOrdering.acceptOnlineOrders);
        QVERIFY(a.toasts.errors().isEmpty());
    }

    void cashierWithoutTheRightGetsTheServersRefusal()
    {
        DemoBranch demo;
        QVERIFY(demo.listen(0));
        ActionsRig a;
        signInAt(demo, a.rig, QStringLiteral("cashier@kovra-demo.test"));
        PosRegisterActions &actions = a.make();
        a.r->confirmAnswer = true;
        // The menu does not offer the switch to a cashier; asked directly, the server refuses.
        QVERIFY(!a.c().canOpenStaffAction("store_toggle"));
        posWait(actions.togglePosGuestStore());
        QCOMPARE(a.toasts.errors().size(), 1);
        QVERIFY2(a.toasts.errors().first().contains("permission"), qPrintable(a.toasts.errors().first()));
        QVERIFY(a.c().bootstrap()->guestOrdering.acceptOnlineOrders);
    }
};

QTEST_MAIN(TestRegisterControlsDemo)
#include "tst_register_controls_demo.moc"

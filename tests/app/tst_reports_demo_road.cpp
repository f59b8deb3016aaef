// The README's shift and report road against the demo server, through the
// whole application object: the blocked register opens a shift, the reports
// page loads every kind, a day-end slip prints, the insights card answers and
// the shift closes; every request on the way has a scripted answer.
#include <QtTest>

#include "screens/register/more/pos_register_actions.h"
#include "screens/reports/day_end_reports.h"
#include "screens/reports/pos_sales_insights_card_state.h"
#include "screens/reports/pos_view_reports_page_state.h"
#include "screens/shift/pos_shift_forms.h"
#include "services/printing/usb_printer_config.h"
#include "support/demo_app_rig.h"
#include "support/loopback_printer.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"

class TestReportsDemoRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void shiftAndReportsRoadIsFullyScripted()
    {
        QVERIFY(preferences.renew());
        DemoBranch::Options options;
        options.requireShiftForPos = true;
        DemoAppRig app(options);
        QVERIFY(app.start());
        PosController &c = app.controller();
        app.saveDemoServer();
        posWait(app.login.signIn(QStringLiteral("manager@kovra-demo.test"), QStringLiteral("demo1234")));
        QCOMPARE(c.phase(), PosAppPhase::modePicker);
        posWait(c.selectWorkMode(PosWorkMode::register_));
        QTRY_COMPARE(c.phase(), PosAppPhase::contextPicker);
        posWait(c.selectBranch(1));
        QTRY_COMPARE(c.phase(), PosAppPhase::terminalPicker);
        posWait(c.selectTerminal(c.bootstrap()->posTerminals.first()));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);
        QVERIFY(c.bootstrap()->posBlocked);

        // The overlay's form opens the shift; the reloaded bootstrap unblocks.
        PosOpenShiftFormState open;
        open.setController(&c);
        open.setAmountText(QStringLiteral("150"));
        QVERIFY(posWait(open.submitAsync()));
        QVERIFY(!c.bootstrap()->posBlocked);

        // Every kind of the reports page.
        PosViewReportsPageState page;
        page.setController(&c);
        page.start();
        QTRY_COMPARE_WITH_TIMEOUT(page.statusCounts().size(), 6, 20000);
        for (int kind = PosViewReportsPageState::sales; kind <= PosViewReportsPageState::voids; ++kind) {
            page.selectKind(kind);
            QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 20000);
            QVERIFY2(page.errorText().isEmpty(), qPrintable(page.errorText()));
        }
        page.applyPreset(QStringLiteral("last7"));
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 20000);

        // Today's sales summary on the saved printer.
        LoopbackPrinter printer;
        UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        PosRegisterActions actions;
        actions.setController(&c);
        DayEndReportsState list;
        list.setActions(&actions);
        QVERIFY(posWait(list.printAsync(QStringLiteral("summary"))));
        QTRY_COMPARE(printer.jobs().size(), 1);

        PosSalesInsightsCardState insights;
        insights.setController(&c);
        insights.setTimeframe(QStringLiteral("week"));
        posWait(insights.generateAsync());
        QVERIFY2(insights.hasResult(), qPrintable(insights.errorText()));

        PosCloseShiftDialogState close;
        close.setController(&c);
        posWait(close.loadAsync());
        QVERIFY(close.hasSummary());
        QVERIFY(posWait(close.submitAsync()));
        QVERIFY(c.bootstrap()->posBlocked);

        const QStringList unscripted = app.stopAndListUnscripted();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }
};

QTEST_MAIN(TestReportsDemoRoad)
#include "tst_reports_demo_road.moc"

/*
 * Drives PrinterStatusService with a replaced settings loader and probe, and looks at the health
 * it ends up with and at the scan flag given to each probe. HeldProbe keeps a check under way
 * until release is called, so refresh, markUnreachable and dispose can be tried in the middle of
 * one. A waiting probe refers back to its HeldProbe and must be released and allowed to end before
 * that object goes out of scope. Limits are cut to milliseconds, and where nothing may happen the
 * tests let several poll intervals or a short wait go by.
 */
#include <QSignalSpy>
#include <QtTest>

#include "services/pos_time_limit.h"
#include "services/printing/printer_status_service.h"
#include "services/printing/windows_printer_queue.h"
#include "support/pos_wait.h"
#include "utils/pos_errors.h"

using namespace std::chrono_literals;

namespace {

// A probe that waits until the test lets it answer.
struct HeldProbe
{
    // One entry for each probe started, so the size counts the probes and the values show which of
    // them were allowed to scan.
    QList<bool> scans;
    // Shared ownership lets a waiting probe keep its own gate after release has put a new one
    // here.
    std::shared_ptr<PosTimeLimitSignal> gate = std::make_shared<PosTimeLimitSignal>();
    // Read when the probe is let go, not when it starts.
    PrinterHealth answer;

    PrinterStatusService::Probe probe()
    {
        // The captured this lives in the closure and not in the coroutine's frame, so the closure
        // must stay alive until the probe has ended.
        return [this](bool scan) -> QCoro::Task<PrinterHealth> {
            scans.append(scan);
            // A local copy, because release replaces the member while this probe is still waiting.
            const std::shared_ptr<PosTimeLimitSignal> waiting = gate;
            // A signal sent before the wait begins would be missed and the probe would hang, so a
            // settled gate is passed straight away.
            if (!waiting->settled)
                co_await qCoro(waiting.get(), &PosTimeLimitSignal::finished);
            co_return answer;
        };
    }
    // Lets go only the probes waiting now; the next one is held again and needs its own release.
    // With nobody waiting, the call has no effect on later probes.
    void release()
    {
        const std::shared_ptr<PosTimeLimitSignal> open = gate;
        // The new gate has to be in place before the old one settles. Settling can resume the
        // probe at once and lead to a follow-up check, which would otherwise find the settled gate
        // and run straight through.
        gate = std::make_shared<PosTimeLimitSignal>();
        open->settle();
    }
};

UsbPrinterConfig lan()
{
    UsbPrinterConfig config;
    config.name = QStringLiteral("Front");
    config.connection = PosPrinterConnection::network;
    config.host = QStringLiteral("10.0.0.5");
    return config;
}

// Finishes without waiting, and std::nullopt plays the case where no printer is saved.
PrinterStatusService::SettingsLoader loads(std::optional<UsbPrinterConfig> config)
{
    return [config]() -> QCoro::Task<std::optional<UsbPrinterConfig>> { co_return config; };
}

PrinterHealth ready()
{
    PrinterHealth health;
    health.state = PrinterHealthState::ready;
    health.message = QStringLiteral("Ready");
    return health;
}

// Counts every refresh, whoever asks for it.
class CountingStatusService : public PrinterStatusService
{
public:
    int refreshes = 0;
    QCoro::Task<void> refresh(bool allowBluetoothScan = false) override
    {
        // Counted before the base class decides anything, so a refresh that is folded into a
        // running check still shows.
        ++refreshes;
        return PrinterStatusService::refresh(allowBluetoothScan);
    }
};

// A LAN printer found ready by a held probe, polled every 20 ms once started.
void pollReadyThrough(PrinterStatusService &service, HeldProbe &held)
{
    // The service keeps a probe that points at held, so held must stay alive until polling and the
    // last probe have ended.
    PrinterStatusLimits limits;
    limits.poll = 20ms;
    service.setLimits(limits);
    held.answer = ready();
    service.setProbe(held.probe());
    service.setSettingsLoader(loads(lan()));
}

} // namespace

class TestPrinterStatusService : public QObject
{
    Q_OBJECT

private slots:
    // Three refreshes arrive while one check is held. They share a single follow-up, and that one
    // scans if any of them asked to: false, true, false becomes true.
    void refreshesDuringACheckCollapseIntoOne()
    {
        PrinterStatusService service;
        HeldProbe held;
        held.answer = ready();
        service.setProbe(held.probe());
        service.setSettingsLoader(loads(lan()));

        QCoro::Task<void> first = service.refresh();
        QVERIFY(service.isChecking());
        QCoro::Task<void> a = service.refresh();
        QCoro::Task<void> b = service.refresh(true);
        QCoro::Task<void> c = service.refresh();
        // The task runs up to the gate as soon as refresh is called, so the first probe is on
        // record without the event loop turning.
        QCOMPARE(held.scans, QList<bool>{false});
        held.release();
        // The release ends the first check only; the follow-up is held at the new gate and needs
        // the second release.
        QTRY_COMPARE(held.scans, (QList<bool>{false, true}));
        held.release();
        posWait(std::move(first));
        // The caller of a folded refresh must also get an end to its wait, not only the one who
        // started the check.
        posWait(std::move(a));
        QCOMPARE(held.scans.size(), 2);
        QCOMPARE(service.health().state, PrinterHealthState::ready);
        QVERIFY(service.hasChecked());
        QVERIFY(!service.isChecking());
    }

    // The probe would answer Ready, but the failure reported meanwhile is newer, so the late
    // result has to be thrown away.
    void markUnreachableDropsTheRunningProbe()
    {
        PrinterStatusService service;
        HeldProbe held;
        held.answer = ready();
        service.setProbe(held.probe());
        service.setSettingsLoader(loads(lan()));
        QCoro::Task<void> check = service.refresh();
        service.markUnreachable(std::make_exception_ptr(PosStateError(QStringLiteral("Connection refused"))));
        held.release();
        posWait(std::move(check));
        QCOMPARE(service.health().state, PrinterHealthState::missing);
        QCOMPARE(service.health().issues, (QStringList{"offline", "missing"}));
        QCOMPARE(service.health().message, QStringLiteral("Connection refused"));

        // The exception type is the same as before, so here the wording decides: a finished paper
        // roll means a printer that needs attention, not one that is missing.
        service.markUnreachable(std::make_exception_ptr(
            PosStateError(QStringLiteral("Printer paper roll is finished. Load paper and retry."))));
        QCOMPARE(service.health().state, PrinterHealthState::attention);
        QCOMPARE(service.health().issues, QStringList{"paper_out"});
    }

    // What the queue said it is, whatever words its message uses.
    void queueRefusalsAreReadByTheirState_data()
    {
        // The enums pass through the table as plain ints, which need no metatype declaration.
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("issues");
        const int attention = int(PrinterHealthState::attention);
        const int missing = int(PrinterHealthState::missing);
        QTest::newRow("held, in other words") << int(PrintQueueRefusal::paused)
                                              << "Warteschlange \"K\" angehalten" << attention << QStringList{"paused"};
        QTest::newRow("refusing, in other words") << int(PrintQueueRefusal::rejecting)
                                                  << "La file \"K\" refuse les travaux" << attention
                                                  << QStringList{"rejecting"};
        // A search for words would find "paused" in the queue's name and give the wrong state; the
        // refusal value says missing.
        QTest::newRow("gone, though its name says paused")
            << int(PrintQueueRefusal::missing) << "Printer queue \"paused-bar\" was not found in the print system."
            << missing << QStringList{"offline", "missing"};
    }
    // No refresh is run and the health is read right after the call, so markUnreachable must set
    // it before returning.
    void queueRefusalsAreReadByTheirState()
    {
        QFETCH(int, refusal);
        QFETCH(QString, message);
        QFETCH(int, state);
        QFETCH(QStringList, issues);
        PrinterStatusService service;
        service.setSettingsLoader(loads(lan()));
        service.markUnreachable(std::make_exception_ptr(PrintQueueRefusedError(message, PrintQueueRefusal(refusal))));
        QCOMPARE(int(service.health().state), state);
        QCOMPARE(service.health().issues, issues);
        QCOMPARE(service.health().message, message);
    }

    // Goes through the failures in turn on one service: a probe that never answers, one that
    // throws, a loader that throws, and no saved printer, which is not an error.
    void failuresBecomeErrorHealths()
    {
        PrinterStatusService service;
        PrinterStatusLimits limits;
        limits.probe = 50ms;
        service.setLimits(limits);
        HeldProbe held;
        service.setProbe(held.probe());
        service.setSettingsLoader(loads(lan()));
        posWait(service.refresh());
        QCOMPARE(service.health().state, PrinterHealthState::error);
        QCOMPARE(service.health().message, PrinterStatusService::noResponseMessage);
        // The printer stays in the health after a timeout, so the failure can still be matched to
        // it.
        QCOMPARE(service.health().config, lan());
        // The abandoned probe ends before `held` goes away.
        held.release();
        QTest::qWait(20); // the abandoned probe ends meanwhile

        // The co_return that is never reached makes this lambda a coroutine. The exception is then
        // kept in the task and thrown where it is awaited, not at the call.
        service.setProbe([](bool) -> QCoro::Task<PrinterHealth> {
            throw PosStateError(QStringLiteral("queue offline"));
            co_return PrinterHealth();
        });
        posWait(service.refresh());
        QCOMPARE(service.health().message, QStringLiteral("queue offline"));
        // The exception carries nothing but its text, so the issue comes from the word offline in
        // it.
        QCOMPARE(service.health().issues, QStringList{"offline"});

        service.setSettingsLoader([]() -> QCoro::Task<std::optional<UsbPrinterConfig>> {
            throw PosStateError(QStringLiteral("disk"));
            co_return std::nullopt;
        });
        posWait(service.refresh());
        // The loader's own "disk" is replaced by a fixed message, unlike a probe's text, which is
        // shown as it is.
        QCOMPARE(service.health().message, PrinterStatusService::settingsFailedMessage);

        // The probe set above still throws and would end in an error, so the state none shows that
        // it is not asked without a printer.
        service.setSettingsLoader(loads(std::nullopt));
        posWait(service.refresh());
        QCOMPARE(service.health().state, PrinterHealthState::none);
    }

    // Loading the saved printer has its own limit; a late load loses against
    // a health set meanwhile.
    void settingsLoadIsLimited()
    {
        PrinterStatusService service;
        PrinterStatusLimits limits;
        limits.settingsLoad = 50ms;
        service.setLimits(limits);
        auto gate = std::make_shared<PosTimeLimitSignal>();
        int probes = 0;
        service.setProbe([&probes](bool) -> QCoro::Task<PrinterHealth> {
            ++probes;
            co_return ready();
        });
        // Holds every load until the gate settles, after which later loads pass at once.
        service.setSettingsLoader([gate]() -> QCoro::Task<std::optional<UsbPrinterConfig>> {
            if (!gate->settled)
                co_await qCoro(gate.get(), &PosTimeLimitSignal::finished);
            co_return lan();
        });
        posWait(service.refresh());
        QCOMPARE(service.health().state, PrinterHealthState::error);
        QCOMPARE(service.health().message, PrinterStatusService::settingsFailedMessage);
        // A load that ran out of time must end the check before the probe.
        QCOMPARE(probes, 0);

        // A generous limit now, so the second check is still loading when markUnreachable is
        // called.
        limits.settingsLoad = 5s;
        service.setLimits(limits);
        QCoro::Task<void> check = service.refresh();
        service.markUnreachable(std::make_exception_ptr(PosStateError(QStringLiteral("Connection refused"))));
        // Lets go both the load given up earlier and the current one; neither may start a probe or
        // replace the health set meanwhile.
        gate->settle();
        posWait(std::move(check));
        QCOMPARE(probes, 0);
        QCOMPARE(service.health().state, PrinterHealthState::missing);
    }

    void startScansOncePollsAndDisposeStops()
    {
        PrinterStatusService service;
        PrinterStatusLimits limits;
        limits.poll = 30ms;
        service.setLimits(limits);
        QList<bool> scans;
        service.setProbe([&scans](bool scan) -> QCoro::Task<PrinterHealth> {
            scans.append(scan);
            co_return ready();
        });
        service.setSettingsLoader(loads(lan()));
        posWait(service.start());
        posWait(service.start());
        // value(0) gives false for an empty list, so a missing first check fails the test instead
        // of crashing it.
        QCOMPARE(scans.value(0), true);
        QTRY_VERIFY(scans.size() >= 3);
        // Had the second start run a check of its own, it would show here as another scan.
        QVERIFY(!scans.at(1));
        // Back from the background: a check with a scan.
        scans.clear();
        service.onApplicationResumed();
        // Polls without a scan can land in the list as well, so it is searched for a true instead
        // of compared as a whole.
        QTRY_VERIFY(scans.contains(true));
        service.dispose();
        const qsizetype afterDispose = scans.size();
        QTest::qWait(100); // nothing may scan: only time passes
        QCOMPARE(scans.size(), afterDispose);
        // After dispose a refresh still has to finish for its caller, but without starting a
        // probe.
        posWait(service.refresh());
        QCOMPARE(scans.size(), afterDispose);
    }

    // Another window in front (inactive) is not the background.
    void returnToTheForegroundChecksWithAScan_data()
    {
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<QList<bool>>("scans");
        using A = Qt::ApplicationState;
        QTest::newRow("hidden, back") << QList<int>{A::ApplicationHidden, A::ApplicationActive} << QList<bool>{true};
        // Passing through inactive on the way back must neither trigger the check nor forget that
        // the app was suspended.
        QTest::newRow("suspended, back")
            << QList<int>{A::ApplicationSuspended, A::ApplicationInactive, A::ApplicationActive} << QList<bool>{true};
        QTest::newRow("inactive, back") << QList<int>{A::ApplicationInactive, A::ApplicationActive} << QList<bool>{};
        // The first return uses up the trip to the background, so the second active adds no scan.
        QTest::newRow("active twice") << QList<int>{A::ApplicationHidden, A::ApplicationActive, A::ApplicationActive}
                                      << QList<bool>{true};
    }
    // The service is never started, so there is no poll and each entry in seen comes from a
    // lifecycle change.
    void returnToTheForegroundChecksWithAScan()
    {
        QFETCH(QList<int>, states);
        QFETCH(QList<bool>, scans);
        PrinterStatusService service;
        QList<bool> seen;
        service.setProbe([&seen](bool scan) -> QCoro::Task<PrinterHealth> {
            seen.append(scan);
            co_return ready();
        });
        service.setSettingsLoader(loads(lan()));
        for (int state : states)
            service.didChangeAppLifecycleState(static_cast<Qt::ApplicationState>(state));
        QTest::qWait(20); // nothing more may scan: only time passes
        QCOMPARE(seen, scans);
    }

    // A check that outlasts several ticks is neither doubled nor followed up.
    void pollSkipsTicksWhileACheckRuns()
    {
        CountingStatusService service;
        HeldProbe held;
        pollReadyThrough(service, held);
        QCoro::Task<void> starting = service.start();
        held.release();
        posWait(std::move(starting));
        QVERIFY(service.isPolling());
        QTRY_COMPARE(held.scans.size(), 2); // the first tick's check, held
        // Taken while the check is held. Counting probes alone would not do, since a refresh
        // during a check starts none and would go unnoticed.
        const int asked = service.refreshes;
        // Room for about six ticks of 20 ms.
        QTest::qWait(120); // nothing more may be asked: only time passes
        QCOMPARE(service.refreshes, asked);
        QCOMPARE(held.scans.size(), 2);
        held.release();
        QTRY_COMPARE(held.scans.size(), 3); // the poll goes on afterwards
        service.dispose();
        // The abandoned probe ends before `held` goes away.
        held.release();
        QTest::qWait(20); // the abandoned probe ends meanwhile
    }

    // start goes on after its first check, so it has to notice the disposal at that point and not
    // set up the poll.
    void disposedDuringTheFirstCheckStartsNoPoll()
    {
        PrinterStatusService service;
        HeldProbe held;
        pollReadyThrough(service, held);
        QCoro::Task<void> starting = service.start();
        QCOMPARE(held.scans, QList<bool>{true});
        service.dispose();
        held.release();
        posWait(std::move(starting));
        QVERIFY(!service.isPolling());
        // About four poll intervals, long enough for a poll started by mistake to show.
        QTest::qWait(80); // nothing more may scan: only time passes
        QCOMPARE(held.scans.size(), 1);
        QVERIFY(!service.hasChecked()); // the late result is dropped too
    }
};

// The guiless main creates only a QCoreApplication, so these tests run without a display; the moc
// output follows because the class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestPrinterStatusService)
#include "tst_printer_status_service.moc"

/*
 * Puts a KOT failure card, a printer warning button and a scan-to-print dialog on the screen,
 * drives them with synthetic keys and clicks, and checks both what they show and what the services
 * behind them hold. Two members script the outcome: probed is what the settings loader and the
 * probe answer, and a non-empty kotFailure makes the print step throw. Both are read when a job or
 * check runs, not when the services are published, so a test can change them between two taps.
 * init() resets them and publishes new services before each test, so QML has to be loaded after
 * that.
 */
#include <QQmlContext>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "services/offline/pos_database.h"
#include "services/printing/printer_status_service.h"
#include "services/printing/queued_print_job_coordinator.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/qml_screen_harness.h"
#include "support/scripted_print_queue.h"
#include "utils/pos_errors.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_scan_to_print_dialog.h"

using namespace std::chrono_literals;

namespace {

// The config is filled in whatever the state, so a "missing" printer still has a name to show. The
// network host is the local machine.
PrinterHealth healthOf(PrinterHealthState state, QStringList issues = {}, std::optional<QString> message = {})
{
    PrinterHealth health;
    health.state = state;
    health.issues = std::move(issues);
    health.message = std::move(message);
    UsbPrinterConfig config;
    // The padding has a use: warningButtonClickThrough expects the menu to show this name as
    // "Front counter", without the spaces.
    config.name = QStringLiteral("  Front counter  ");
    config.connection = PosPrinterConnection::network;
    config.host = QStringLiteral("127.0.0.1");
    health.config = config;
    return health;
}

} // namespace

// The printing widgets loaded offscreen from their QML, on the real print
// queue and status service published as the application publishes them.
class TestPrintingWidgetsQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    PreferenceSandbox preferences;
    // Declared before db, so it is destroyed after it and the database file does not lose its
    // directory while still open.
    QTemporaryDir dir;
    std::unique_ptr<PosDatabase> db;
    // Both services are children of this object, yet publishServices() deletes and replaces them
    // for each test. Pointers to them must not be kept across a call of it.
    PrinterStatusService *status = nullptr;
    QueuedPrintJobCoordinator *jobs = nullptr;
    // Answered by the settings loader (its config) and by the probe (the whole of it).
    PrinterHealth probed;
    // Empty lets a ticket print; any other text is thrown as the error message of the print step.
    QString kotFailure;

    // Replaces both services and the context properties that QML reads them by. Call it before
    // load(), as QML loaded earlier was bound to the objects deleted here.
    void publishServices()
    {
        // The coordinator was attached to the status service, so it goes first.
        delete jobs;
        delete status;
        status = new PrinterStatusService(this);
        status->setSettingsLoader([this]() -> QCoro::Task<std::optional<UsbPrinterConfig>> { co_return probed.config; });
        status->setProbe([this](bool) -> QCoro::Task<PrinterHealth> { co_return probed; });
        // The script looks at kotFailure on each run, so a retry fails again for as long as the
        // text is set.
        jobs = new QueuedPrintJobCoordinator(scriptedPrintQueue([this](const QString &) {
                                                 if (!kotFailure.isEmpty())
                                                     throw PosStateError(kotFailure);
                                             }),
                                             this);
        attachSignedIn(*jobs, status);
        engine->rootContext()->setContextProperty(QStringLiteral("PrinterStatusService"), status);
        engine->rootContext()->setContextProperty(QStringLiteral("PrintJobCoordinator"), jobs);
    }

    // Sends one key click per character to the window, that is to whatever has the focus.
    // toLatin1() limits it to Latin-1 text.
    void type(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    // Opens the dialog, types (replacing "ORD-" unless typed is null), submits
    // by Enter or "Print", cancels when it is still open, and answers.
    std::optional<QString> typeAndPrint(const QString &typed, bool viaEnter)
    {
        // The task is only held here. Waiting for it now would block, because its answer comes
        // from the keys and taps sent below.
        QCoro::Task<std::optional<QString>> opening = showPosScanToPrintDialog();
        // Keys sent before the field has the focus would go elsewhere. QVERIFY cannot be used in a
        // function that returns a value, so a failure is answered as a marker text that makes the
        // caller's QCOMPARE fail and say why.
        if (!QTest::qWaitFor([this] {
                QQuickItem *field = find(QStringLiteral("scanToPrintField"));
                return field && field->hasActiveFocus();
            }))
            return QStringLiteral("<the field did not take the keys>");
        // A null text leaves the prefilled "ORD-" as it is; an empty but not null one would clear
        // the field.
        if (!typed.isNull()) {
            find(QStringLiteral("scanToPrintField"))->setProperty("text", QString());
            type(typed);
        }
        if (viaEnter)
            QTest::keyClick(window, Qt::Key_Return);
        else
            tap(find(QStringLiteral("footerConfirm")));
        if (!atRest()) // a dialog that takes the code would be on its way out
            return QStringLiteral("<the dialog never came to rest>");
        // A refused code leaves the dialog open, and cancelling it ends the task with no value.
        // The caller thus sees a refusal as std::nullopt.
        if (find(QStringLiteral("scanToPrintField")))
            tap(find(QStringLiteral("footerCancel"))); // still open: refused
        std::optional<QString> answer = posWait(std::move(opening));
        // The next call looks for a field of the same name, so this dialog has to be gone before
        // returning.
        if (!QTest::qWaitFor([this] { return !find(QStringLiteral("scanToPrintField")); }))
            return QStringLiteral("<the dialog did not close>");
        return answer;
    }

    QString textOf(const char *objectName) const
    {
        // The marker keeps a missing item apart from one whose text is empty.
        QQuickItem *item = find(QString::fromLatin1(objectName));
        return item ? item->property("text").toString() : QStringLiteral("<not shown>");
    }

public slots:
    // Records each state the retry button passes through: a quick retry can
    // be over before a test could look at it.
    void recordRetryButton()
    {
        // Runs on a change of the text and on a change of enabled, and notes both together. If the
        // text changes first, "Retrying…" is followed by "Retrying… (disabled)". It is a public
        // slot because Qt Test runs private slots as tests.
        QQuickItem *retry = find(QStringLiteral("kotFailureRetry"));
        if (retry)
            retrySeen << (retry->property("text").toString() + (retry->isEnabled() ? "" : " (disabled)"));
    }

private:
    // Cleared just before the retry tap, so it holds only what that tap caused.
    QStringList retrySeen;

private slots:
    void initTestCase()
    {
        // The preference sandbox is renewed before QML starts, so that nothing loaded later reads
        // settings from outside it.
        QVERIFY(preferences.renew());
        QVERIFY(startQml(this));
        db = std::make_unique<PosDatabase>(dir.filePath(QStringLiteral("widgets.db")));
        PosDatabase::setInstance(db.get());
    }

    void cleanupTestCase()
    {
        // QML stops while the services it is bound to still exist. Then the queue goes, and only
        // after it the database; status is left to its parent, this object.
        stopQml();
        delete jobs;
        jobs = nullptr;
        PosDatabase::setInstance(nullptr);
        db.reset();
    }

    void init()
    {
        // The last test's screens go before publishServices() deletes the services they were bound
        // to.
        resetScreens();
        probed = healthOf(PrinterHealthState::missing, {"offline", "missing"});
        kotFailure.clear();
        publishServices();
    }

    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<bool>("dark");
        const QList<QByteArray> parts{
            "KotPrintFailureHost { width: 800; height: 600 }",
            "KotPrintFailureDialog { width: 420 }",
            "PosPrinterWarningButton {}",
            "PosScanToPrintDialog { width: 600; height: 400 }",
        };
        for (const QByteArray &part : parts) {
            // The first 24 characters are enough to tell the rows apart: "KotPrintFailureHost {
            // wi" and "KotPrintFailureDialog { " differ.
            for (bool dark : {false, true})
                QTest::addRow("%s %s", part.left(24).constData(), dark ? "dark" : "light") << part << dark;
        }
    }
    void loadsWithoutWarnings()
    {
        QFETCH(QByteArray, qml);
        QFETCH(bool, dark);
        // With an issue applied, the bindings that describe a printer problem have something to
        // read while loading.
        status->applyHealth(healthOf(PrinterHealthState::attention, {"paper_out"}, QStringLiteral("Paper out")));
        expectCleanLoad(qml, QSize(800, 600), dark);
    }

    // Escape closes the card as Dismiss does; other keys still stop at it.
    void escapeDismissesTheFailure()
    {
        // A queue of its own, so its failed ticket stays out of the other tests.
        PosDatabase own(dir.filePath(QStringLiteral("escape.db")));
        PosDatabase::setInstance(&own);
        // Declared after own, so it runs before own is destroyed: the services made on that queue
        // are replaced while their database still exists.
        auto restore = qScopeGuard([this] {
            PosDatabase::setInstance(db.get());
            publishServices();
        });
        publishServices();
        QQuickItem *root = load("Item { TextInput { objectName: \"register\"; width: 200; height: 30 }\n"
                                "KotPrintFailureHost { anchors.fill: parent } }",
                                QSize(900, 700));
        QVERIFY(root);
        QQuickItem *typing = find(QStringLiteral("register"));
        typing->forceActiveFocus();
        // findChild() is used because the host is hidden until a ticket fails, and find() does not
        // answer hidden items.
        QQuickItem *host = root->findChild<QQuickItem *>(QStringLiteral("kotPrintFailureHost"));
        QVERIFY(host);
        kotFailure = QStringLiteral("Printer not responding");
        posWait(jobs->enqueueKot(0, QStringLiteral("A-2"), QStringLiteral("online")));
        QTRY_VERIFY2(host->isVisible(), qPrintable(capturedWarnings.join('\n')));
        QCOMPARE(textOf("kotFailureTitle"), QStringLiteral("KOT printing failed"));

        // The register field had the focus before the card came up. The letter must neither close
        // the card nor reach that field.
        QTest::keyClick(window, Qt::Key_A);
        QTest::qWait(20); // nothing may change: only time passes
        QVERIFY(host->isVisible());
        QCOMPARE(typing->property("text").toString(), QString());

        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!host->isVisible());
        QVERIFY(jobs->pendingKotFailures().isEmpty());
        // Closing the card gives the focus back to the field that had it.
        QVERIFY(typing->hasActiveFocus());
        QVERIFY(capturedQmlWarnings().isEmpty());
    }

    void failureDialogClickThrough()
    {
        QQuickItem *root = load("Item { TextInput { objectName: \"register\"; width: 200; height: 30 }\n"
                                "KotPrintFailureHost { anchors.fill: parent } }",
                                QSize(900, 700));
        QVERIFY(root);
        QQuickItem *host = find(QStringLiteral("kotPrintFailureHost"));
        // Nothing has failed yet, so the host is hidden and find() answers null; findChild() below
        // reaches it all the same.
        QVERIFY(!host);
        QQuickItem *typing = find(QStringLiteral("register"));
        typing->forceActiveFocus();
        QVERIFY(typing->hasActiveFocus());
        host = root->findChild<QQuickItem *>(QStringLiteral("kotPrintFailureHost"));
        QVERIFY(host);
        kotFailure = QStringLiteral("Printer paper out. Replace the roll.");
        posWait(jobs->enqueueKot(0, QStringLiteral("A-1"), QStringLiteral("online")));
        QTRY_VERIFY(host->isVisible());
        // The title depends on the message: "Printer paper out. Replace the roll." gives this one,
        // while "Printer not responding" in the Escape test gives "KOT printing failed".
        QCOMPARE(textOf("kotFailureTitle"), QStringLiteral("Printer paper roll over"));

        // A tap beside the card changes nothing.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(atRest()); // a closing card would be on its way out
        QVERIFY(host->isVisible());

        QQuickItem *retry = find(QStringLiteral("kotFailureRetry"));
        // The button's text signal comes from QML and has no C++ member pointer, so signal and
        // slot are looked up in the meta-objects and joined as QMetaMethods.
        const QMetaMethod recorder = metaObject()->method(metaObject()->indexOfSlot("recordRetryButton()"));
        const QMetaProperty textProperty = retry->metaObject()->property(retry->metaObject()->indexOfProperty("text"));
        connect(retry, textProperty.notifySignal(), this, recorder);
        connect(retry, &QQuickItem::enabledChanged, this, &TestPrintingWidgetsQml::recordRetryButton);
        retrySeen.clear();
        tap(retry);
        // kotFailure is still set, so the retry fails too and the card stays with its button ready
        // again. The busy state in between is read from the record.
        QTRY_COMPARE(textOf("kotFailureRetry"), QStringLiteral("Retry now"));
        QVERIFY2(retrySeen.contains(QString::fromUtf8("Retrying\u2026 (disabled)")), qPrintable(retrySeen.join(u'|')));
        // The card is dismissed only after the queue has finished its run, so no late result can
        // change the failures checked below.
        QTRY_VERIFY(!jobs->isDraining());

        QVERIFY(!typing->hasActiveFocus()); // keys and the scanner stop at the dialog
        tap(find(QStringLiteral("kotFailureDismiss")));
        QTRY_VERIFY(!host->isVisible());
        QVERIFY(jobs->pendingKotFailures().isEmpty());
        QVERIFY(typing->hasActiveFocus());
        QVERIFY(capturedQmlWarnings().isEmpty());
    }

    void warningButtonClickThrough()
    {
        QQuickItem *button = load("Row { PosPrinterWarningButton { objectName: \"warning\" } }", QSize(800, 600));
        QVERIFY(button);
        // load() gave the Row around it. The control is hidden at first, so it is fetched with
        // findChild().
        QQuickItem *warning = button->findChild<QQuickItem *>(QStringLiteral("warning"));
        QVERIFY(!warning->isVisible()); // nothing checked yet
        status->applyHealth(healthOf(PrinterHealthState::none));
        QVERIFY(!warning->isVisible());

        status->applyHealth(healthOf(PrinterHealthState::missing, {"offline", "missing"}));
        QVERIFY(warning->isVisible());
        tap(find(QStringLiteral("printerWarningTile")));
        QTRY_VERIFY(find(QStringLiteral("printerIssueMenu")) || find(QStringLiteral("printerIssueTitle")));
        QCOMPARE(textOf("printerIssueTitle"), QStringLiteral("Printer disconnected"));
        QCOMPARE(textOf("printerIssueName"), QStringLiteral("Front counter"));
        QCOMPARE(textOf("printerIssueBody"),
                 QStringLiteral("The receipt printer is disconnected or not responding. Check USB, Bluetooth, or the "
                                "LAN cable, then tap Recheck."));

        // setupRequested is declared in QML, so the spy needs the string form of the signal.
        QSignalSpy setup(warning, SIGNAL(setupRequested()));
        tap(find(QStringLiteral("printerOpenSetup")));
        QCOMPARE(setup.size(), 1);
        QTRY_VERIFY(!find(QStringLiteral("printerIssueTitle")));

        // Recheck finds the printer fine: button and menu go away.
        tap(find(QStringLiteral("printerWarningTile")));
        QTRY_VERIFY(find(QStringLiteral("printerRecheck")));
        // Set before the tap, because the probe reads probed when Recheck calls it.
        probed = healthOf(PrinterHealthState::ready, {}, QStringLiteral("Ready"));
        tap(find(QStringLiteral("printerRecheck")));
        QTRY_VERIFY(!warning->isVisible());
        QTRY_VERIFY(!find(QStringLiteral("printerIssueTitle")));
        QVERIFY(capturedQmlWarnings().isEmpty());
    }

    void scanToPrintClickThrough()
    {
        QVERIFY(load("PosOverlayHost {}", QSize(900, 700)));
        QCOMPARE(typeAndPrint(QString(), false).value_or("<none>"), QStringLiteral("<none>")); // the untouched "ORD-"
        // The spaces typed around the code are cut from the answer. In the next line "ord-" is
        // accepted as a code, so only the exact prefix "ORD-" counts as nothing entered.
        QCOMPARE(typeAndPrint(QStringLiteral("  ORD-1042  "), true), QStringLiteral("ORD-1042"));
        QCOMPARE(typeAndPrint(QStringLiteral("ord-"), false), QStringLiteral("ord-"));

        // The frame's close control answers nothing, even with a code typed.
        QCoro::Task<std::optional<QString>> closing = showPosScanToPrintDialog();
        QTRY_VERIFY(find(QStringLiteral("dialogClose")));
        type(QStringLiteral("77"));
        tap(find(QStringLiteral("dialogClose")));
        QCOMPARE(posWait(std::move(closing)), std::nullopt);
        QVERIFY(capturedQmlWarnings().isEmpty());
    }
};

QTEST_MAIN(TestPrintingWidgetsQml)
#include "tst_printing_widgets_qml.moc"

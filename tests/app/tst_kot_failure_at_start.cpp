// The whole root with the real print queue and printer status: a kitchen
// ticket left unprinted by the last run is restored at start, before any
// screen exists, and shown once the application shell is up; the published
// printer status's next health sends it to the printer, and its printing
// turns the dialog into "Printing resumed".
#include <QtTest>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/brevano_pos_app.h"
#include "services/offline/pos_database.h"
#include "services/pos_storage.h"
#include "support/in_memory_secret_store.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/qml_warning_capture.h"
#include "support/scripted_print_queue.h"
#include "theme/pos_qml_setup.h"

namespace {

// The real queue as a signed-in register sees it, whoever the root says is
// signed in.
class SignedInQueue : public QueuedPrintJobCoordinator
{
public:
    using QueuedPrintJobCoordinator::QueuedPrintJobCoordinator;
    // Ignores the server URL and session sources it is handed and passes its own to the base
    // class, while the status object goes through unchanged. The URL is captured once, when attach
    // runs, so each later call of the source returns the same value. The session source builds a
    // fresh session with the token "t" on each call.
    void attach(PrinterStatusService *status, ServerUrlSource, SessionSource) override
    {
        QueuedPrintJobCoordinator::attach(
            status, [server = LoopbackPrinter::closedServerUrl()] { return std::optional<QString>(server); },
            [] {
                PosSession session;
                session.token = QStringLiteral("t");
                return std::optional<PosSession>(session);
            });
    }
};

} // namespace

// Drives one ticket from the pending store to print through a root whose factories swap in a
// scripted printer and a signed-in queue. The members outlive the root, which matters because the
// printer probe reads one of them through this.
class TestKotFailureAtStart : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed before the temporary directory holding its file is
    // removed.
    std::unique_ptr<PosDatabase> database;
    // The probe copies this each time it runs, so a change here takes effect at the next health
    // check, not at once.
    PrinterHealth probed;

private slots:
    void initTestCase()
    {
        posUseMaterialStyle();
        QVERIFY(preferences.renew());
        database = std::make_unique<PosDatabase>(dir.filePath(QStringLiteral("pos.db")));
        PosDatabase::setInstance(database.get());
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
        PosStorage::openPreferences()->setValue(PosStorage::serverUrlKey,
                                                QStringLiteral("http://127.0.0.1:%1").arg(LoopbackPrinter::closedPort()));
    }

    void cleanupTestCase()
    {
        // The global pointer is cleared first, so it never refers to a destroyed database.
        PosDatabase::setInstance(nullptr);
        database.reset();
    }

    void restoredTicketIsShownAndResumes()
    {
        PrintJob left;
        left.orderNumber = QStringLiteral("S-9");
        // Must finish before the root starts, since the restore at start is what the test
        // observes. posWait blocks until the write is done.
        posWait(PendingPrintJobStore::upsert(
            left.toPending(QStringLiteral("failed"), QStringLiteral("Printer not responding"))));

        UsbPrinterConfig lan;
        lan.name = QStringLiteral("Kitchen");
        lan.connection = PosPrinterConnection::network;
        lan.host = QStringLiteral("127.0.0.1");
        probed.state = PrinterHealthState::missing;
        probed.issues = QStringList{"offline", "missing"};
        probed.config = lan;

        BrevanoPosApp::Factories factories;
        // The settings never change, so lan is captured by value; the health does, so the probe
        // goes through this to read the current probed.
        factories.printerStatus = [this, lan](QObject *parent) {
            auto *status = new PrinterStatusService(parent);
            status->setSettingsLoader([lan]() -> QCoro::Task<std::optional<UsbPrinterConfig>> { co_return lan; });
            status->setProbe([this](bool) -> QCoro::Task<PrinterHealth> { co_return probed; });
            return status;
        };
        QStringList printed;
        // The queue's print callback writes to printed by reference. The list is declared before
        // root and so outlives it.
        factories.printJobs = [&printed](QObject *parent) -> PrintJobCoordinator * {
            return new SignedInQueue(scriptedPrintQueue([&printed](const QString &what) { printed << what; }), parent);
        };
        auto root = std::make_unique<BrevanoPosApp>(factories);
        root->start();
        // Polled because the restore completes asynchronously. No QML engine exists yet, so
        // passing here shows that the restore needs no screen.
        QTRY_COMPARE(root->printJobs()->pendingKotFailures().size(), 1);

        // Installed before the engine exists, so warnings from creating the shell are captured
        // too.
        previousHandler = qInstallMessageHandler(captureHandler);
        QQmlEngine engine;
        installPosQml(engine);
        root->publish(engine);
        QQuickWindow window;
        window.resize(1024, 700);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/app/PosAppShell.qml")));
        // The pointer owns the shell: setParentItem below sets only the visual parent, not the
        // QObject owner. A failed create or a root that is not an item gives null, caught by the
        // next check.
        std::unique_ptr<QQuickItem> shell(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(shell, qPrintable(component.errorString()));
        shell->setParentItem(window.contentItem());
        shell->setSize(QSizeF(1024, 700));
        window.show();

        auto *host = shell->findChild<QQuickItem *>(QStringLiteral("kotPrintFailureHost"));
        QVERIFY(host);
        QTRY_VERIFY(host->isVisible());
        auto *title = shell->findChild<QQuickItem *>(QStringLiteral("kotFailureTitle"));
        auto *message = shell->findChild<QQuickItem *>(QStringLiteral("kotFailureMessage"));
        QCOMPARE(title->property("text").toString(), QStringLiteral("KOT printing failed"));
        QVERIFY(message->property("text").toString().contains(QStringLiteral("Order S-9 is saved.")));

        // The printer is back: the next check says so and the ticket prints.
        // The dialog closes itself a moment later, so the titles it showed
        // are read from a record.
        QSignalSpy titles(title, SIGNAL(textChanged(QString)));
        // The health is changed before refresh, because the probe copies it during that call.
        probed.state = PrinterHealthState::ready;
        probed.issues.clear();
        posWait(root->printerStatus()->refresh());
        const auto shown = [&titles]() {
            QStringList texts;
            for (const QList<QVariant> &change : titles)
                texts << change.value(0).toString();
            return texts;
        };
        // refresh ends with the check, but the printing and the title change may come later, so
        // the record is polled. On failure the message lists the titles seen, joined by bars.
        QTRY_VERIFY2(shown().contains(QStringLiteral("Printing resumed")), qPrintable(shown().join(u'|')));
        // Compares the whole list, so a ticket printed twice, giving S-9 and S-9, fails as surely
        // as one never printed.
        QCOMPARE(printed, QStringList{QStringLiteral("S-9")});

        // The shell goes before the root it displays, so no binding is left to read objects being
        // disposed. The earlier message handler is put back before the final check, which reads
        // only what was captured.
        shell.reset();
        root->dispose();
        qInstallMessageHandler(previousHandler);
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc must be included after
// it.
QTEST_MAIN(TestKotFailureAtStart)
#include "tst_kot_failure_at_start.moc"

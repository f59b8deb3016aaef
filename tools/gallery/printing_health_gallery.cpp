/*
 * Puts a printer status service and a print queue with made-up contents into the QML root context,
 * so that scenes can draw printer warnings and failed kitchen tickets.
 * prepareGalleryPrintingHealth chooses the contents from words in the scene name, healthOf and
 * failureOf build the values, and two subclasses of the real services hand them out. Both services
 * hang under one root object, which lets each printing health scene drop the pair of the scene
 * before. When the gallery register runs, prepareGalleryRegister must be called first, because it
 * sets "PrintJobCoordinator" to null for these scenes.
 */
#include "printing_health_gallery.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

#include <QCoroTimer>

#include <chrono>

#include "services/printing/print_job_coordinator.h"
#include "services/printing/printer_status_service.h"
#include "utils/pos_errors.h"

namespace {

using namespace std::chrono_literals;

// One failed kitchen ticket waiting for the staff; a retry never ends, so a
// picture can show it running.
class GalleryFailedTicket : public PrintJobCoordinator
{
public:
    using PrintJobCoordinator::PrintJobCoordinator;
    // The scene setup appends here directly and no signal goes with it; pendingKotFailures returns
    // whatever the list holds at that moment.
    QList<PrintJobFailure> failures;

    void attach(PrinterStatusService *, ServerUrlSource, SessionSource) override {}
    void onHealthChanged(const PrinterHealth &) override {}
    QCoro::Task<void> enqueueKot(qint64, QString, QString, KotEnqueueOptions) override { co_return; }
    QCoro::Task<void> enqueueReceipt(qint64, QString) override { co_return; }
    QCoro::Task<void> warmPrinter() override { co_return; }
    void dispose() override {}

    QList<PrintJobFailure> pendingKotFailures() const override { return failures; }
    void ackFailure(const QString &jobKey) override
    {
        // Drops each entry with this key, so an unknown key changes nothing.
        failures.removeIf([&](const PrintJobFailure &f) { return f.jobKey == jobKey; });
    }
    // The wait is an hour and the list is not touched, so the ticket stays listed as failed while
    // the retry runs.
    QCoro::Task<void> retryFailed() override { co_await QCoro::sleepFor(1h); }
};

// A status service whose checks answer the health it is given.
class GalleryPrinterStatus : public PrinterStatusService
{
public:
    // Both lambdas read the shown health when they run, not when they are set, so a later show()
    // also changes what the next check answers.
    explicit GalleryPrinterStatus(QObject *parent) : PrinterStatusService(parent)
    {
        setSettingsLoader([this]() -> QCoro::Task<std::optional<UsbPrinterConfig>> { co_return shown.config; });
        setProbe([this](bool) -> QCoro::Task<PrinterHealth> { co_return shown; });
    }
    PrinterHealth shown;

    // Stores the health before applying it, so a check that runs from then on gives the same
    // answer and does not put the old state back.
    void show(const PrinterHealth &health)
    {
        shown = health;
        applyHealth(health);
    }
};

// Fills in the same network printer for each state, even for "none", so callers may use config
// without testing it. A message that is not given stays empty.
PrinterHealth healthOf(PrinterHealthState state, QStringList issues, std::optional<QString> message = {})
{
    PrinterHealth health;
    health.state = state;
    health.issues = std::move(issues);
    health.message = std::move(message);
    UsbPrinterConfig config;
    config.name = QStringLiteral("Kitchen TM-T82 (LAN)");
    config.connection = PosPrinterConnection::network;
    config.host = QStringLiteral("192.168.1.40");
    health.config = config;
    return health;
}

// The key is made from the number in lower case: "A-1045" gives "kot:number:a-1045". The reason
// travels as a stored exception, not as text.
PrintJobFailure failureOf(const QString &number, const QString &why, bool paperOut)
{
    PrintJobFailure failure;
    failure.orderNumber = number;
    failure.paperOut = paperOut;
    failure.error = std::make_exception_ptr(PosStateError(why));
    failure.jobKey = QStringLiteral("kot:number:") + number.toLower();
    return failure;
}

// Made on the first call and kept until the process ends; its children are the services of the
// current scene.
QObject *owner()
{
    static QObject *root = new QObject();
    return root;
}

} // namespace

void prepareGalleryPrintingHealth(QQmlEngine &engine, const QString &scene)
{
    // Remembers that a service was put into the context, so the property is cleared once, on the
    // first other scene, and then left alone.
    static bool published = false;
    if (!scene.startsWith(QLatin1String("PrintingHealth"))) {
        // Later scenes do not see the last picture's printer.
        if (published)
            engine.rootContext()->setContextProperty(QStringLiteral("PrinterStatusService"), nullptr);
        published = false;
        return;
    }
    published = true;
    // Each picture starts from services of its own.
    for (QObject *old : owner()->children())
        old->deleteLater();
    auto *status = new GalleryPrinterStatus(owner());
    auto *tickets = new GalleryFailedTicket(owner());
    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("PrinterStatusService"), status);
    context->setContextProperty(QStringLiteral("PrintJobCoordinator"), tickets);

    const PrinterHealth missing = healthOf(PrinterHealthState::missing, {"offline", "missing"});
    // The first matching word wins, so the order of these tests matters: a name with both "Held"
    // and "Failure" must reach the held branch, which adds its own ticket, before the plain
    // failure branch.
    if (scene.contains(QLatin1String("Unprintable"))) {
        // A round's ticket that can never print by itself: the printer is fine.
        status->show(healthOf(PrinterHealthState::ready, {}, QStringLiteral("Ready")));
        PrintJobFailure failure = failureOf(QStringLiteral("1006"),
                                            QStringLiteral("The kitchen ticket changed after 1 of its 3 slips printed; "
                                                           "check with the kitchen before printing it again."),
                                            false);
        failure.kotRound = 2;
        tickets->failures << failure;
    } else if (scene.contains(QLatin1String("Held"))) {
        PrinterHealth held = healthOf(PrinterHealthState::attention, {"held"},
                                      PrinterHealth::messageForIssues({QStringLiteral("held")}));
        // healthOf describes a network printer; this picture needs a USB queue whose name is the
        // one quoted in the failure text below.
        held.config->connection = PosPrinterConnection::usb;
        held.config->name = QStringLiteral("Kitchen_TM_T82");
        status->show(held);
        if (scene.contains(QLatin1String("Failure")))
            tickets->failures << failureOf(QStringLiteral("A-1045"),
                                           QString::fromUtf8("Printer queue \"Kitchen_TM_T82\" holds the job \u2014 the "
                                                             "printer did not take it (processing)."),
                                           false);
    } else if (scene.contains(QLatin1String("PaperOut"))) {
        status->show(healthOf(PrinterHealthState::attention, {"paper_out"}, QStringLiteral("Paper out")));
        // The one failure here marked as paper out, matching the "paper_out" issue of the printer
        // above it.
        tickets->failures << failureOf(QStringLiteral("A-1042"), QStringLiteral("Printer paper out."), true);
    } else if (scene.contains(QLatin1String("NoPrinter"))) {
        status->show(healthOf(PrinterHealthState::none, {}));
        tickets->failures << failureOf(QStringLiteral("A-1043"), QStringLiteral("No receipt printer selected."), false);
    } else if (scene.contains(QLatin1String("Failure"))) {
        status->show(missing);
        tickets->failures << failureOf(QStringLiteral("A-1044"), QStringLiteral("Printer not responding"), false);
    } else if (scene.contains(QLatin1String("NeedsSetup"))) {
        status->show(healthOf(PrinterHealthState::notPrintable, {}));
    } else if (scene.contains(QLatin1String("Error"))) {
        status->show(healthOf(PrinterHealthState::error, {"offline"},
                              QStringLiteral("Printer did not respond. Check the connection, then refresh or test print.")));
    } else if (scene.contains(QLatin1String("WarningPaper"))) {
        status->show(healthOf(PrinterHealthState::attention, {"paper_out"}, QStringLiteral("Paper out")));
    } else {
        // A name with none of the words above shows the missing printer without a failed ticket.
        status->show(missing);
    }
    // Tested apart from the chain above, so it can be joined to another state: "PaperOut" with
    // "Resumed" starts without paper and turns ready after 400 ms, while its failed ticket stays
    // in the list.
    if (scene.contains(QLatin1String("Resumed"))) {
        // The roll is replaced while the dialog is up.
        QTimer::singleShot(400, status, [status] {
            // The timer is bound to the status object, so it does not fire if the next scene has
            // deleted that object first.
            status->show(healthOf(PrinterHealthState::ready, {}, QStringLiteral("Ready")));
        });
    }
}

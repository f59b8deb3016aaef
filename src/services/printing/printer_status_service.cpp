/*
 * Keeps the current health of the saved printer and emits changed() when it is replaced. Checks
 * come from start, a poll timer, a return from the background or a direct refresh, and refresh
 * lets one run at a time. checkOnce loads the settings, probes under a time limit and settles the
 * result. Results reported from outside raise m_generation, which makes a check already under way
 * drop its own. Since the object may be destroyed during a wait, the coroutines test a QPointer
 * before touching members again.
 */
#include "services/printing/printer_status_service.h"

#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>

#include <QCoroSignal>

#include "services/pos_time_limit.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/windows_printer_queue.h"
#include "utils/pos_errors.h"

namespace {

PrinterHealth healthNow(PrinterHealthState state, std::optional<UsbPrinterConfig> config,
                        std::optional<QString> message, QStringList issues)
{
    PrinterHealth health;
    health.state = state;
    health.config = std::move(config);
    health.message = std::move(message);
    health.issues = std::move(issues);
    health.checkedAt = QDateTime::currentDateTimeUtc();
    return health;
}

} // namespace

PrinterStatusService::PrinterStatusService(QObject *parent)
    : QObject(parent),
      m_probe([](bool allowBluetoothScan) { return PosReceiptPrinterIo::probe(allowBluetoothScan); }),
      m_loadSettings([]() -> QCoro::Task<std::optional<UsbPrinterConfig>> { co_return UsbPrinterStorage::load(); })
{
    connect(&m_poll, &QTimer::timeout, this, [this]() {
        // A tick during a probe is dropped; otherwise it would ask for a follow-up, and a slow
        // printer would be probed again at once.
        if (m_checking || m_disposed)
            return;
        // The task has already started and runs on after this handle is dropped.
        QCoro::Task<void> polling = refresh(false);
        Q_UNUSED(polling);
    });
    // Only hidden or suspended is the background; another window in front
    // (inactive) is not.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &PrinterStatusService::didChangeAppLifecycleState);
}

// The background is remembered until the window is active again: hidden, inactive, active brings
// one check, while inactive to active alone brings none.
void PrinterStatusService::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
        m_inBackground = true;
    } else if (state == Qt::ApplicationActive && m_inBackground) {
        m_inBackground = false;
        onApplicationResumed();
    }
}

PrinterStatusService::~PrinterStatusService() = default;

QCoro::Task<void> PrinterStatusService::start()
{
    if (m_started || m_disposed)
        co_return;
    // Set before the first wait, so a second call returns at once instead of starting another
    // check and timer.
    m_started = true;
    try {
        co_await startChecking();
    } catch (const std::exception &error) {
        qWarning().noquote() << "PrinterStatusService start failed:" << error.what();
    }
}

QCoro::Task<void> PrinterStatusService::startChecking()
{
    QPointer<PrinterStatusService> self(this);
    co_await refresh(true);
    if (!self || m_disposed)
        co_return;
    m_poll.start(m_limits.poll);
}

void PrinterStatusService::stopChecking()
{
    m_poll.stop();
}

void PrinterStatusService::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    stopChecking();
}

void PrinterStatusService::onApplicationResumed()
{
    QCoro::Task<void> resumed = refresh(true);
    Q_UNUSED(resumed);
}

// A call during a running check waits for that check only and asks for a follow-up, which the
// first caller runs. Ten such calls still give one follow-up, with a Bluetooth scan if at least
// one of them wanted it.
QCoro::Task<void> PrinterStatusService::refresh(bool allowBluetoothScan)
{
    if (m_disposed)
        co_return;
    if (m_inFlight) {
        m_followUpWanted = true;
        m_followUpScan = m_followUpScan || allowBluetoothScan;
        // The local copy keeps the signal alive after the first caller resets m_inFlight.
        const std::shared_ptr<PosTimeLimitSignal> running = m_inFlight;
        if (!running->settled)
            co_await qCoro(running.get(), &PosTimeLimitSignal::finished);
        co_return;
    }
    QPointer<PrinterStatusService> self(this);
    const auto running = std::make_shared<PosTimeLimitSignal>();
    m_inFlight = running;
    co_await checkOnce(allowBluetoothScan);
    // Settled before self is tested, so that waiting callers go on even when the service is gone.
    running->settle();
    if (!self)
        co_return;
    // Must be cleared before the follow-up, which would otherwise take the finished check for a
    // running one and return without checking.
    m_inFlight.reset();
    if (m_disposed || !m_followUpWanted)
        co_return;
    const bool scan = m_followUpScan;
    m_followUpWanted = false;
    m_followUpScan = false;
    co_await refresh(scan);
}

QCoro::Task<void> PrinterStatusService::checkOnce(bool allowBluetoothScan)
{
    QPointer<PrinterStatusService> self(this);
    // Taken before any wait: a check that began at generation 4 and later finds 5 has been
    // overtaken, and must not overwrite the newer health.
    const quint64 generation = m_generation;
    std::optional<UsbPrinterConfig> config;
    bool loaded = false;
    try {
        QCoro::Task<std::optional<UsbPrinterConfig>> loading = m_loadSettings();
        config = co_await posWithTimeLimit(std::move(loading), m_limits.settingsLoad, settingsFailedMessage);
        loaded = true;
    } catch (const std::exception &error) {
        qWarning().noquote() << "PrinterStatusService: loading the saved printer failed:" << error.what();
    }
    if (!self || m_disposed || generation != m_generation)
        co_return;
    if (!loaded) {
        settleHealth(healthNow(PrinterHealthState::error, std::nullopt, settingsFailedMessage, {}));
        co_return;
    }
    if (!config || config->name.trimmed().isEmpty()) {
        settleHealth(healthNow(PrinterHealthState::none, std::nullopt, std::nullopt, {}));
        co_return;
    }
    // Stays set until settleHealth. A result dropped below for its generation needs no reset,
    // since the call that raised the generation has settled already.
    m_checking = true;
    emit changed();
    const bool bluetooth = config->connection == PosPrinterConnection::bluetooth;
    // A Bluetooth printer that was missing or failed last time is scanned for even on a plain
    // poll, provided the saved address is still the same.
    const bool lastFailed =
        m_health.state == PrinterHealthState::missing || m_health.state == PrinterHealthState::error;
    const bool scan = allowBluetoothScan
        || (bluetooth && lastFailed && m_health.config && m_health.config->address == config->address);
    const std::chrono::milliseconds limit = bluetooth && scan ? m_limits.probeWithScan : m_limits.probe;
    std::exception_ptr failure;
    bool timedOut = false;
    PrinterHealth measured;
    try {
        QCoro::Task<PrinterHealth> probing = m_probe(scan);
        measured = co_await posWithTimeLimit(std::move(probing), limit, noResponseMessage);
    } catch (const PosTimeoutError &) {
        timedOut = true;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_disposed || generation != m_generation)
        co_return;
    if (!failure) {
        settleHealth(measured);
        co_return;
    }
    const QString text = printingFailureText(failure);
    qWarning().noquote() << "PrinterStatusService.refresh failed: " + text + QLatin1Char('\n');
    settleHealth(healthNow(PrinterHealthState::error, config, timedOut ? noResponseMessage : text,
                           PrinterHealth::issuesFromErrorMessage(text)));
}

// Raises the generation first, so that a probe begun before this failure cannot report the printer
// as ready afterwards.
void PrinterStatusService::markUnreachable(const std::exception_ptr &error)
{
    ++m_generation;
    const QString text = printingFailureText(error);
    // A print queue that is paused, refuses jobs or holds them is there, not disconnected:
    // it says so until the next check, and blocks like a lost printer.
    QStringList queueIssues;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const PrintQueueRefusedError &refused) {
            if (refused.refusal() == PrintQueueRefusal::paused)
                queueIssues = {QStringLiteral("paused")};
            else if (refused.refusal() == PrintQueueRefusal::rejecting)
                queueIssues = {QStringLiteral("rejecting")};
            else if (refused.refusal() == PrintQueueRefusal::held)
                queueIssues = {QStringLiteral("held")};
        } catch (...) {
        }
    }
    // Paper out replaces a queue issue found above, as the more direct cause.
    if (isPrinterPaperOut(error))
        queueIssues = {QStringLiteral("paper_out")};
    // Without a recognised cause the printer counts as lost; with one it is present but needs
    // attention, and the issue word does the blocking.
    settleHealth(healthNow(queueIssues.isEmpty() ? PrinterHealthState::missing : PrinterHealthState::attention,
                           m_health.config, text,
                           queueIssues.isEmpty() ? QStringList{QStringLiteral("offline"), QStringLiteral("missing")}
                                                 : queueIssues));
}

void PrinterStatusService::applyHealth(const PrinterHealth &health)
{
    ++m_generation;
    settleHealth(health);
}

void PrinterStatusService::settleHealth(const PrinterHealth &health)
{
    if (m_disposed)
        return;
    // Cleared before the signal, so listeners see the new health together with a finished check.
    m_checking = false;
    m_hasChecked = true;
    m_health = health;
    emit changed();
}

// Unlike settleHealth, stays silent for an equal health and leaves the checking flags alone.
// Equality includes checkedAt, so the same findings with a newer time still count as a change.
void PrinterStatusService::setHealth(const PrinterHealth &health)
{
    if (health == m_health)
        return;
    m_health = health;
    emit changed();
}

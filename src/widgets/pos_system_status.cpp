/*
 * Judges whether the internet, printer, customer display and scanner are ready, and feeds the
 * status button and the status dialog. Both states build on PosSystemStatusSources, which follows
 * the services and merges their signals into one changed signal. Connectivity, printer and scanner
 * are read from their services when asked, while the display's status is fetched through a hook
 * and the last answer is kept in m_display. The dialog's timer rechecks several sources, the
 * button's timer reads only the display, and neither runs nor follows LAN displays before start().
 * The free functions at the top hold the rules the two views share.
 */
#include "widgets/pos_system_status.h"

#include <QDebug>
#include <QVariantMap>

#include <exception>

#include "screens/printer_setup/printer_setup_screen.h"
#include "services/customer_display/customer_display_broker.h"
#include "services/customer_display/customer_display_lan_service.h"
#include "services/pos_time_limit.h"
#include "services/printing/printer_status_service.h"
#include "services/scanner_connection_service.h"
#include "widgets/pos_offline_status.h"
#include "widgets/pos_overlay_await.h"
#include "utils/formatting.h"

// One LAN display is enough whatever the status says. Otherwise the status must be connected and
// name one of the three devices below; a connected device of another name counts as not connected.
bool qrDisplayIsConnected(int lanDevices, const std::optional<CustomerDisplayStatus> &status)
{
    if (lanDevices >= 1)
        return true;
    if (!status || !status->connected || !status->device)
        return false;
    const QString &device = *status->device;
    return device == u"dq11" || device == u"dqr222" || device == u"dq11+dqr222";
}

QString posQrDisplayDetail(int lanDevices, const std::optional<CustomerDisplayStatus> &status)
{
    if (lanDevices == 1)
        return QStringLiteral("LAN customer display connected.");
    if (lanDevices >= 2)
        return QStringLiteral("LAN customer displays connected (%1).").arg(lanDevices);
    // No LAN display is left at this point, so a true answer here means that status holds a value;
    // the dereference at the end relies on it.
    if (!qrDisplayIsConnected(0, status)) {
        // A display that fails names its port and the cause (a port another program holds).
        if (status && !status->connected && !status->message.trimmed().isEmpty())
            return status->message.trimmed();
        return QStringLiteral("QR display is not connected.");
    }
    return status->message.isEmpty() ? QStringLiteral("QR display connected.") : status->message;
}

QString posPrinterStatusDetail(const PrinterHealth &health)
{
    switch (health.state) {
    case PrinterHealthState::unsupported:
        return QStringLiteral("Not supported");
    case PrinterHealthState::none:
        return QStringLiteral("Not configured");
    case PrinterHealthState::ready: {
        // A name made only of spaces counts as none. With the name "Front" the text is "Ready ·
        // Front".
        const QString name = health.config ? health.config->name : QString();
        return name.trimmed().isEmpty() ? QStringLiteral("Ready") : QStringLiteral("Ready · ") + name;
    }
    // Covers the remaining states, missing and error among them: the printer's own message comes
    // first, its general label when that is blank.
    default: {
        const QString message = health.message.value_or(QString()).trimmed();
        return message.isEmpty() ? health.statusLabel() : message;
    }
    }
}

// The two flags are not opposites. Ready needs all four sources, but only the connection and the
// printer can raise an error: online with a ready printer and no scanner gives false and false,
// which the button shows as a warning. A connection still being checked counts as not online and
// so as an error, while a printer being checked is neither ready nor in error.
PosStatusSummary posStatusSummary(ConnectionStatus connectivity, bool qrOk, const PrinterHealth &health,
                                  bool scannerConnected, bool printerChecking)
{
    const bool online = connectivity == ConnectionStatus::online;
    const bool printerReady = !printerChecking && health.state == PrinterHealthState::ready;
    const bool printerError = !printerChecking && (health.state == PrinterHealthState::missing
                                                   || health.state == PrinterHealthState::error);
    return {online && printerReady && qrOk && scannerConnected, !online || printerError};
}

namespace {
// A static inside the function is built at its first use, so setStandard works even when called
// during the start-up of another source file.
std::function<PosSystemStatusHooks()> &standardHooksMaker()
{
    static std::function<PosSystemStatusHooks()> make;
    return make;
}
} // namespace

void PosSystemStatusHooks::setStandard(std::function<PosSystemStatusHooks()> make)
{
    // Affects only objects made afterwards, since the constructor takes its hooks once. An empty
    // function brings the built-in hooks back.
    standardHooksMaker() = std::move(make);
}

PosSystemStatusHooks PosSystemStatusHooks::standard()
{
    if (const auto &make = standardHooksMaker())
        return make();
    PosSystemStatusHooks hooks;
    // The lambdas look the services up when they run, so making the hooks does not create any
    // service. Limits and intervals keep the defaults of the struct.
    hooks.hardwareStatus = []() { return CustomerDisplayBroker::instance().hardwareStatus(); };
    hooks.lanDeviceCount = []() { return int(CustomerDisplayLanService::instance().devices().size()); };
    hooks.lanNotifier = []() -> QObject * { return &CustomerDisplayLanService::instance(); };
    hooks.openPrinterSetup = []() { return PrinterSetupScreen::open(); };
    return hooks;
}

// ---------------------------------------------------------------- sources

PosSystemStatusSources::PosSystemStatusSources(QObject *parent) : QObject(parent)
{
    setHooks(PosSystemStatusHooks::standard());
}

QObject *PosSystemStatusSources::connectivityObject() const { return m_connectivity; }
QObject *PosSystemStatusSources::printerObject() const { return m_printer; }
QObject *PosSystemStatusSources::scannerObject() const { return m_scanner; }

// Replaces the connection held in slot, so an earlier sender no longer reports here. The string
// form of connect is needed because the sender is known only as a QObject; it must have a signal
// changed(). The signal is sent even for a null sender, as the values read may differ now.
void PosSystemStatusSources::watch(QObject *sender, QMetaObject::Connection &slot)
{
    disconnect(slot);
    if (sender)
        slot = connect(sender, SIGNAL(changed()), this, SIGNAL(changed()));
    emit changed();
}

void PosSystemStatusSources::setConnectivity(QObject *service)
{
    // Connectivity reports through statusChanged, the printer and scanner through changed; all
    // three end in this object's changed signal.
    if (posFollowService(this, m_connectivity, m_connectivityWatch, service, &ConnectivityService::statusChanged,
                         &PosSystemStatusSources::changed))
        emit changed();
}

void PosSystemStatusSources::setPrinterStatus(QObject *service)
{
    if (posFollowService(this, m_printer, m_printerWatch, service, &PrinterStatusService::changed,
                         &PosSystemStatusSources::changed))
        emit changed();
}

void PosSystemStatusSources::setScanner(QObject *service)
{
    if (posFollowService(this, m_scanner, m_scannerWatch, service, &ScannerConnectionService::changed,
                         &PosSystemStatusSources::changed))
        emit changed();
}

void PosSystemStatusSources::setHooks(PosSystemStatusHooks hooks)
{
    m_hooks = std::move(hooks);
    // A view that already follows the LAN must move to the new hooks' notifier. Clearing the flag
    // lets watchLan() past its own guard; a view not yet started has nothing to move.
    if (m_lanFollowed) {
        m_lanFollowed = false;
        watchLan();
    }
}

void PosSystemStatusSources::watchLan()
{
    if (m_lanFollowed)
        return;
    // Set before watch(), which emits changed: listeners that read lanDeviceCount() then must
    // already get the real count.
    m_lanFollowed = true;
    watch(m_hooks.lanNotifier ? m_hooks.lanNotifier() : nullptr, m_lanWatch);
}

// Once set, the preview takes precedence over the services in the getters below.
void PosSystemStatusSources::setPreview(const Preview &preview)
{
    m_preview = preview;
    emit changed();
}

// Without a service the connection reads as checking rather than offline; the printer getter falls
// back to a default PrinterHealth in the same way.
ConnectionStatus PosSystemStatusSources::connectionStatus() const
{
    if (m_preview)
        return m_preview->connectivity;
    return m_connectivity ? m_connectivity->status() : ConnectionStatus::checking;
}

PrinterHealth PosSystemStatusSources::printerHealth() const
{
    if (m_preview)
        return m_preview->printer;
    return m_printer ? m_printer->health() : PrinterHealth();
}

bool PosSystemStatusSources::scannerConnected() const
{
    if (m_preview)
        return m_preview->scannerConnected;
    return m_scanner && m_scanner->connected();
}

QString PosSystemStatusSources::scannerDetail() const
{
    if (m_preview)
        return m_preview->scannerDetail;
    return m_scanner ? m_scanner->detail() : ScannerConnectionService::notConnectedMessage;
}

int PosSystemStatusSources::lanDeviceCount() const
{
    // The process-wide displays are looked at only once the view has started.
    return m_lanFollowed && m_hooks.lanDeviceCount ? m_hooks.lanDeviceCount() : 0;
}

// ---------------------------------------------------------------- dialog

namespace {

QVariantMap statusRow(const QString &icon, const QString &label, bool ok, const QString &detail, bool tappable)
{
    // The wording depends on the label's text: only a row labelled exactly "Printer" says Ready,
    // so renaming that label changes its pill as well.
    QString pill = ok ? (label == u"Printer" ? QStringLiteral("Ready") : QStringLiteral("Connected"))
                      : QStringLiteral("Not Connected");
    return {{QStringLiteral("icon"), icon},     {QStringLiteral("label"), label},
            {QStringLiteral("ok"), ok},         {QStringLiteral("detail"), keepPathsWhole(detail)},
            {QStringLiteral("pill"), pill},     {QStringLiteral("tappable"), tappable}};
}

// Awaits a task and keeps its failure for later, so several can run together.
QCoro::Task<void> keepFailure(QCoro::Task<void> task, std::shared_ptr<std::exception_ptr> failure)
{
    // Nothing is thrown from here, so a failure in the first of several tasks does not keep the
    // caller from awaiting the others.
    try {
        co_await std::move(task);
    } catch (...) {
        // Only the first failure is kept; later ones are dropped.
        if (!*failure)
            *failure = std::current_exception();
    }
}

// Here and in the two checks below, a null service makes the task finish at once without an error.
QCoro::Task<void> connectivityCheck(QPointer<ConnectivityService> service)
{
    if (service)
        co_await service->checkConnectivity();
}

QCoro::Task<void> printerCheck(QPointer<PrinterStatusService> service)
{
    if (service)
        co_await service->refresh(true);
}

QCoro::Task<void> scannerCheck(QPointer<ScannerConnectionService> service)
{
    if (service)
        co_await service->refresh();
}

// The pointer must not be null, as rethrowing a null exception is undefined. PosError is caught
// first so that its own message is used.
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PosError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

PosSystemStatusDialogState::PosSystemStatusDialogState(QObject *parent) : PosSystemStatusSources(parent)
{
    // Timer runs are silent: they do not show the refreshing state. The task is not awaited, and
    // runRefresh() logs its own failures.
    connect(&m_timer, &QTimer::timeout, this, [this]() { runRefresh(true); });
}

PosSystemStatusDialogState::~PosSystemStatusDialogState()
{
    m_shown = false;
}

// True only during the very first check. Later checks leave the last known state on view instead
// of falling back to "Checking…".
bool PosSystemStatusDialogState::printerChecking() const
{
    return printer() && printer()->isChecking() && !printer()->hasChecked();
}

QVariantList PosSystemStatusDialogState::rows() const
{
    const ConnectionStatus net = connectionStatus();
    const QString netDetail = net == ConnectionStatus::online   ? QStringLiteral("Online")
                              : net == ConnectionStatus::checking ? QStringLiteral("Checking…")
                                                                  : QStringLiteral("Offline");
    const PrinterHealth health = printerHealth();
    const int lan = lanDeviceCount();
    // The order is fixed by tapRow(), which takes index 1 for the printer; a row inserted above it
    // must change that number too.
    return {
        statusRow(QStringLiteral("language"), QStringLiteral("Internet"), net == ConnectionStatus::online, netDetail,
                  false),
        statusRow(QStringLiteral("print_outline"), QStringLiteral("Printer"), health.state == PrinterHealthState::ready,
                  printerChecking() ? QStringLiteral("Checking…") : posPrinterStatusDetail(health), true),
        statusRow(QStringLiteral("qr_code"), QStringLiteral("QR display"), qrDisplayIsConnected(lan, lastDisplayStatus()),
                  posQrDisplayDetail(lan, lastDisplayStatus()), false),
        statusRow(QStringLiteral("qr_code_scanner"), QStringLiteral("Scanner"), scannerConnected(),
                  scannerDetail(), false),
    };
}

PosStatusSummary PosSystemStatusDialogState::statusSummary() const
{
    return posStatusSummary(connectionStatus(), qrDisplayIsConnected(lanDeviceCount(), lastDisplayStatus()), printerHealth(),
                            scannerConnected(), printerChecking());
}

QString PosSystemStatusDialogState::summary() const
{
    return allReady() ? QStringLiteral("Internet, printer, and this register are ready.")
                      : QStringLiteral("One or more devices need attention.");
}

// A second call does nothing while the dialog is shown. m_shown has to be set before runRefresh(),
// which returns at once without it.
void PosSystemStatusDialogState::start()
{
    if (m_shown)
        return;
    m_shown = true;
    watchLan();
    m_timer.start(m_hooks.silentInterval);
    runRefresh(false);
}

// A refresh already under way runs on to its end, but while the dialog stays stopped it neither
// stores a result nor emits.
void PosSystemStatusDialogState::stop()
{
    m_shown = false;
    m_timer.stop();
}

void PosSystemStatusDialogState::refresh()
{
    runRefresh(false);
}

void PosSystemStatusDialogState::tapRow(int index)
{
    if (index == 1)
        openPrinter();
}

QCoro::Task<void> PosSystemStatusDialogState::runRefresh(bool silent)
{
    // One refresh runs at a time: a call made during another, or while the dialog is not shown,
    // does nothing.
    if (m_busy || !m_shown)
        co_return;
    // The object may be destroyed during any wait below, so after the first one its members are
    // reached only through self.
    QPointer<PosSystemStatusDialogState> self(this);
    m_busy = true;
    if (!silent) {
        m_refreshing = true;
        emit changed();
    }
    // Copied because the display hook and its limit are used after the waits, when m_hooks may be
    // gone.
    const PosSystemStatusHooks hooks = m_hooks;
    try {
        auto failure = std::make_shared<std::exception_ptr>();
        // Started together (each runs up to its first wait), then awaited in turn.
        auto net = keepFailure(connectivityCheck(connectivity()), failure);
        // A silent run passes no printer, so the timer leaves the printer alone and only start()
        // and refresh() check it.
        auto print = keepFailure(printerCheck(silent ? nullptr : printer()), failure);
        auto scan = keepFailure(posWithTimeLimit(scannerCheck(scanner()), hooks.scannerLimit,
                                                 QStringLiteral("Scanner status timed out.")),
                                failure);
        co_await std::move(net);
        co_await std::move(print);
        co_await std::move(scan);
        // Rethrown only after all three have ended. It skips the display read, so m_display keeps
        // its previous answer.
        if (*failure)
            std::rethrow_exception(*failure);
        // Without a hook this default status is stored as the answer.
        CustomerDisplayStatus status;
        if (hooks.hardwareStatus)
            status = co_await posWithTimeLimit(hooks.hardwareStatus(), hooks.displayLimit,
                                               QStringLiteral("Display status timed out."));
        if (self && self->m_shown) {
            self->m_display = status;
            emit self->changed();
        }
    } catch (...) {
        // A failure is only logged; the rows go on showing what the services and the last display
        // answer hold.
        qWarning().noquote() << QStringLiteral("System status refresh failed: ") + failureText(std::current_exception());
    }
    if (!self)
        co_return;
    // Reached after success and failure alike. If m_busy stayed set, no later refresh could start.
    self->m_busy = false;
    if (self->m_shown && !silent) {
        self->m_refreshing = false;
        emit self->changed();
    }
}

// The hook is copied to a local first, because reading m_hooks after closeRequested could touch a
// destroyed object.
QCoro::Task<void> PosSystemStatusDialogState::openPrinter()
{
    // The dialog goes first; this object may go with it.
    auto open = m_hooks.openPrinterSetup;
    emit closeRequested();
    if (open)
        co_await open();
}

// ---------------------------------------------------------------- button

PosSystemStatusButtonState::PosSystemStatusButtonState(QObject *parent) : PosSystemStatusSources(parent)
{
    connect(&m_timer, &QTimer::timeout, this, [this]() { probeDisplay(); });
}

PosSystemStatusButtonState::~PosSystemStatusButtonState() = default;

// Passes false for the printer check, so the button judges the printer by its health alone, unlike
// the dialog.
PosStatusSummary PosSystemStatusButtonState::statusSummary() const
{
    return posStatusSummary(connectionStatus(), qrDisplayIsConnected(lanDeviceCount(), lastDisplayStatus()), printerHealth(),
                            scannerConnected(), false);
}

// Ready is tested first, then error, and the rest is a warning: offline gives error_outline, while
// only a missing scanner gives warning.
QString PosSystemStatusButtonState::icon() const
{
    const PosStatusSummary s = statusSummary();
    return s.allReady ? QStringLiteral("check_circle") : s.hasError ? QStringLiteral("error_outline")
                                                                     : QStringLiteral("warning");
}

// Follows the same three branches as icon(); a change in one must be made in the other, or colour
// and icon disagree.
QString PosSystemStatusButtonState::tone() const
{
    const PosStatusSummary s = statusSummary();
    return s.allReady ? QStringLiteral("ready") : s.hasError ? QStringLiteral("failed") : QStringLiteral("pending");
}

QString PosSystemStatusButtonState::tooltip() const
{
    return statusSummary().allReady ? QStringLiteral("Status: Systems ready") : QStringLiteral("Status: Needs attention");
}

void PosSystemStatusButtonState::start()
{
    // The running timer serves as the mark that the button has started, so a repeated call adds no
    // second probe.
    if (m_timer.isActive())
        return;
    watchLan();
    m_timer.start(m_hooks.buttonInterval);
    // The first probe runs now; otherwise the display would stay unknown for a whole interval.
    probeDisplay();
}

void PosSystemStatusButtonState::open()
{
    // The dialog's task is not awaited, so this returns while the dialog is still open.
    showPosSystemStatusDialog();
}

QCoro::Task<void> PosSystemStatusButtonState::probeDisplay()
{
    QPointer<PosSystemStatusButtonState> self(this);
    // The local copy keeps the function and what it captured alive during the wait, even if the
    // button is destroyed or gets new hooks.
    const auto read = m_hooks.hardwareStatus;
    if (!read)
        co_return;
    try {
        const CustomerDisplayStatus status = co_await read();
        if (self) {
            self->m_display = status;
            emit self->changed();
        }
    } catch (...) {
        // The icon keeps the last answer.
    }
}

QCoro::Task<void> showPosSystemStatusDialog()
{
    // Only the opacity is set; the other barrier settings keep their defaults.
    PosOverlayBarrier barrier;
    barrier.opacity = 0.5;
    co_await posAwaitOverlay(PosOverlayForm::dialog, QStringLiteral("qrc:/widgets/PosSystemStatusDialog.qml"), {},
                             barrier);
}

/*
 * Fans a payment state out to the DQ11 and DQR-222 drivers at once and folds their answers into
 * one result. A payment QR starts a new generation and sets the remembered displays; later screens
 * go to those, or to displays found by port when none are remembered. Clearing raises the
 * generation too, so a QR answer that arrives late is dropped. Small wrappers turn a driver's
 * exception into a log line, false or a default status.
 */
#include "services/customer_display/usb_display_dispatcher.h"

#include <QDebug>
#include <QPointer>

#include <QCoroTimer>

#include "services/customer_display/display_tasks.h"
#include "services/customer_display/dq11_driver.h"
#include "services/customer_display/dqr222_driver.h"
#include "services/customer_display/display_log.h"

namespace {

using display_tasks::errorText;
using display_tasks::detach;

// Runs an action to its end, its failure logged under `tag`.
QCoro::Task<void> logged(std::function<QCoro::Task<void>()> action, QString tag)
{
    try {
        // The action is a by-value parameter, so its captures live in this coroutine's frame until
        // the work ends. As nothing escapes, awaiting two of these in turn reaches the second even
        // when the first failed.
        co_await action();
    } catch (...) {
        qDebug().noquote() << tag + QStringLiteral("update failed: ") + errorText(std::current_exception());
    }
}

// A failure counts as "not shown".
QCoro::Task<bool> shownOrFalse(QCoro::Task<bool> task)
{
    bool shown = false;
    try {
        shown = co_await std::move(task);
    } catch (...) {
        shown = false;
    }
    co_return shown;
}

QCoro::Task<UsbDisplayStatus> statusOrDisconnected(QCoro::Task<UsbDisplayStatus> task)
{
    UsbDisplayStatus status;
    try {
        status = co_await std::move(task);
    } catch (...) {
        status = UsbDisplayStatus{};
    }
    co_return status;
}

QStringList keysOf(bool dq11, bool dqr222)
{
    QStringList keys;
    if (dq11)
        keys << UsbDisplayDispatcher::dq11Key;
    if (dqr222)
        keys << UsbDisplayDispatcher::dqr222Key;
    return keys;
}

} // namespace

UsbDisplayDispatcher::UsbDisplayDispatcher(Dq11Driver &dq11, Dqr222Driver &dqr222, QObject *parent)
    : QObject(parent), m_dq11(dq11), m_dqr222(dqr222)
{
}

UsbDisplayDispatcher &UsbDisplayDispatcher::instance()
{
    // Built on the first call and never deleted, so no destructor runs at exit under a coroutine
    // still using it.
    static UsbDisplayDispatcher *dispatcher = new UsbDisplayDispatcher(Dq11Driver::instance(), Dqr222Driver::instance());
    return *dispatcher;
}

std::optional<QString> UsbDisplayDispatcher::displayMode(const QStringList &keys)
{
    const bool dq11 = keys.contains(dq11Key);
    const bool dqr222 = keys.contains(dqr222Key);
    if (dq11 && dqr222)
        return QStringLiteral("dq11+dqr222");
    if (dq11)
        return dq11Key;
    if (dqr222)
        return dqr222Key;
    return std::nullopt;
}

// The cases run in order of preference: both connected, one connected, one found by port but not
// connected, nothing found. DQ11 wins when both are merely found.
CustomerDisplayStatus UsbDisplayDispatcher::combinedStatus(const UsbDisplayStatus &dq11, const UsbDisplayStatus &dqr222)
{
    CustomerDisplayStatus status;
    if (dq11.connected && dqr222.connected) {
        status.connected = true;
        status.device = QStringLiteral("dq11+dqr222");
        QStringList ports;
        QString message = QStringLiteral("DQ11");
        // With COM3 and COM4 the message reads "DQ11 (COM3) and DQR-222 (COM4) customer displays
        // connected." and the port field "COM3, COM4". With neither port known the field gets an
        // empty string.
        if (dq11.port) {
            ports << *dq11.port;
            message += QStringLiteral(" (") + *dq11.port + u')';
        }
        message += QStringLiteral(" and DQR-222");
        if (dqr222.port) {
            ports << *dqr222.port;
            message += QStringLiteral(" (") + *dqr222.port + u')';
        }
        status.message = message + QStringLiteral(" customer displays connected.");
        status.port = ports.join(QStringLiteral(", "));
    } else if (dq11.connected) {
        status = {true, dq11Key, dq11.message, dq11.port};
    } else if (dqr222.connected) {
        status = {true, dqr222Key, dqr222.message, dqr222.port};
    } else if (dq11.port) {
        status = {false, dq11Key, dq11.message, dq11.port};
    } else if (dqr222.port) {
        status = {false, dqr222Key, dqr222.message, dqr222.port};
    } else {
        status.message = QStringLiteral("No DQR-222 or DQ11 customer display is connected.");
    }
    return status;
}

QCoro::Task<QStringList> UsbDisplayDispatcher::foundWindowsUsbDisplays()
{
    // A QCoro task starts running when it is created, so both queries are under way before the
    // first is awaited and their waits overlap.
    QCoro::Task<UsbDisplayStatus> dq11 = statusOrDisconnected(m_dq11.getDq11DisplayStatus());
    QCoro::Task<UsbDisplayStatus> dqr222 = statusOrDisconnected(m_dqr222.getDqr222DisplayStatus());
    const UsbDisplayStatus dq11Status = co_await std::move(dq11);
    const UsbDisplayStatus dqr222Status = co_await std::move(dqr222);
    // A found display keeps getting the writes while its last one failed:
    // the next that succeeds is how it comes back.
    co_return keysOf(dq11Status.port.has_value(), dqr222Status.port.has_value());
}

// Only with no display remembered are the drivers asked. Their answer is not stored, so the next
// call asks again while the set stays empty.
QCoro::Task<QStringList> UsbDisplayDispatcher::resolveWindowsUsbDisplays()
{
    if (!m_activeWindowsUsbDisplays.isEmpty())
        co_return QStringList(m_activeWindowsUsbDisplays);
    QStringList found = co_await foundWindowsUsbDisplays();
    co_return found;
}

QCoro::Task<void> UsbDisplayDispatcher::forEachWindowsDisplay(QStringList keys,
                                                              std::function<QCoro::Task<void>()> dq11Action,
                                                              std::function<QCoro::Task<void>()> dqr222Action)
{
    // A task exists only for a listed display, and emplacing it starts the action. Both start
    // before either is awaited, so a slow DQ11 does not delay the DQR-222.
    std::optional<QCoro::Task<void>> dq11;
    std::optional<QCoro::Task<void>> dqr222;
    if (keys.contains(dq11Key))
        dq11.emplace(logged(std::move(dq11Action), QStringLiteral("[DQ11][DISPLAY] ")));
    if (keys.contains(dqr222Key))
        dqr222.emplace(logged(std::move(dqr222Action), QStringLiteral("[DQR222][DISPLAY] ")));
    if (dq11)
        co_await std::move(*dq11);
    if (dqr222)
        co_await std::move(*dqr222);
}

QCoro::Task<void> UsbDisplayDispatcher::showSmartPosIdleCustomerDisplay(std::optional<QString> logoUrl,
                                                                        std::optional<QString> restaurantName)
{
    // Asks the drivers afresh instead of using the remembered set, so each start-up round can
    // reach a display that has appeared since.
    const QStringList found = co_await foundWindowsUsbDisplays();
    if (found.isEmpty())
        co_return;
    Dq11Driver *dq11 = &m_dq11;
    Dqr222Driver *dqr222 = &m_dqr222;
    std::function<QCoro::Task<void>()> dq11Action = [dq11, logoUrl, restaurantName]() {
        return dq11->showDq11HomeIfIdle(logoUrl, restaurantName);
    };
    std::function<QCoro::Task<void>()> dqr222Action = [dqr222, logoUrl, restaurantName]() {
        // The name comes before the logo here, the reverse of the DQ11 call; both are optional
        // strings, so a swap would still compile.
        return dqr222->showDqr222HomeIfIdle(restaurantName, logoUrl);
    };
    co_await forEachWindowsDisplay(found, std::move(dq11Action), std::move(dqr222Action));
}

QCoro::Task<void> UsbDisplayDispatcher::initializeWindowsCustomerDisplays(std::optional<QString> logoUrl,
                                                                          std::optional<QString> restaurantName)
{
    QPointer<UsbDisplayDispatcher> self(this);
    for (int round = 0; round < 4; ++round) {
        if (!self)
            co_return;
        co_await self->showSmartPosIdleCustomerDisplay(logoUrl, restaurantName);
        // Four rounds have three pauses between them, 6 s in all at the default of 2 s. The
        // dispatcher may be destroyed during any await, hence the repeated checks of self.
        if (round < 3 && self)
            co_await display_tasks::sleepFor(self->m_startupPause);
    }
}

QCoro::Task<std::optional<QString>> UsbDisplayDispatcher::showSmartPosUpiQr(
    QString orderNumber, QString upiUrl, std::optional<QString> logoUrl, std::optional<QString> restaurantName,
    int timeoutSeconds, std::optional<QString> displayUpiId, double amount)
{
    QPointer<UsbDisplayDispatcher> self(this);
    // Read before the writes below start, so the choice of path does not depend on how far they
    // have got.
    const bool dqr222Known = m_dqr222.knownPort().has_value();
    // This number identifies the QR to the code that runs after the awaits. The old set is emptied
    // at once, so a screen requested meanwhile does not go by the previous payment's displays.
    const quint64 qr = ++m_qrGeneration;
    m_activeWindowsUsbDisplays.clear();
    // Both writes are under way from here on. Shared pointers let the settling coroutine hold the
    // move-only tasks after this function has returned.
    auto dq11 = std::make_shared<QCoro::Task<bool>>(
        shownOrFalse(m_dq11.showDq11PaymentQr(orderNumber, upiUrl, logoUrl, restaurantName, timeoutSeconds, amount)));
    auto dqr222 = std::make_shared<QCoro::Task<bool>>(
        shownOrFalse(m_dqr222.showDqr222PaymentQr(orderNumber, upiUrl, timeoutSeconds, displayUpiId, amount)));
    if (dqr222Known) {
        // Provisional: the DQR-222 is taken to show the QR until both writes have reported.
        m_activeWindowsUsbDisplays = {dqr222Key};
        // Everything it needs comes in as parameters, which are copied into the coroutine frame.
        // Captures would live in the lambda object, which is gone once this function returns.
        auto settle = [](QPointer<UsbDisplayDispatcher> dispatcher, quint64 qr, std::shared_ptr<QCoro::Task<bool>> first,
                         std::shared_ptr<QCoro::Task<bool>> second) -> QCoro::Task<void> {
            const bool dq11Shown = co_await std::move(*first);
            const bool dqr222Shown = co_await std::move(*second);
            if (!dispatcher)
                co_return;
            // Cleared or replaced meanwhile: the results of now go elsewhere.
            if (dispatcher->m_qrGeneration != qr) {
                qCDebug(lcCustomerDisplayTrace).noquote() << "[UPI_QR][DISPLAY] USB background write done for an earlier QR; kept "
                                          + dispatcher->m_activeWindowsUsbDisplays.join(u',');
                co_return;
            }
            // May drop the provisional DQR-222: if only the DQ11 took the QR the set becomes dq11,
            // if neither did it becomes empty. The signal follows in each case.
            dispatcher->m_activeWindowsUsbDisplays = keysOf(dq11Shown, dqr222Shown);
            qCDebug(lcCustomerDisplayTrace).noquote() << "[UPI_QR][DISPLAY] USB background write done: "
                                      + dispatcher->m_activeWindowsUsbDisplays.join(u',');
            emit dispatcher->activeDisplaysSettled(dispatcher->m_activeWindowsUsbDisplays);
        };
        // Dropping a QCoro task does not stop its coroutine, which runs on to its end by itself.
        QCoro::Task<void> background = settle(self, qr, dq11, dqr222);
        Q_UNUSED(background);
        // If both writes finished without suspending, the set is already settled here and this is
        // the final mode rather than the provisional one.
        const std::optional<QString> mode = displayMode(m_activeWindowsUsbDisplays);
        qCDebug(lcCustomerDisplayTrace).noquote() << "[UPI_QR][DISPLAY] USB fast-path mode=" + mode.value_or(QStringLiteral("none"))
                                  + " dqr222Known=true dq11Known=false";
        co_return mode;
    }
    const bool dq11Shown = co_await std::move(*dq11);
    const bool dqr222Shown = co_await std::move(*dqr222);
    if (!self)
        co_return std::nullopt;
    // Kept apart from the member: if a newer QR or a clear has taken over the set, the caller
    // still gets the result of its own QR.
    const QStringList shown = keysOf(dq11Shown, dqr222Shown);
    if (m_qrGeneration == qr)
        m_activeWindowsUsbDisplays = shown;
    co_return displayMode(shown);
}

QCoro::Task<void> UsbDisplayDispatcher::showSmartPosPaymentSuccess(QString orderNumber, QDateTime paidAt,
                                                                   std::optional<QString> logoUrl,
                                                                   std::optional<QString> restaurantName, double amount)
{
    const QStringList keys = co_await resolveWindowsUsbDisplays();
    Dq11Driver *dq11 = &m_dq11;
    Dqr222Driver *dqr222 = &m_dqr222;
    std::function<QCoro::Task<void>()> dq11Action = [=]() {
        return dq11->showDq11PaymentSuccess(orderNumber, paidAt, logoUrl, restaurantName, amount);
    };
    std::function<QCoro::Task<void>()> dqr222Action = [=]() { return dqr222->showDqr222PaymentSuccess(orderNumber, paidAt); };
    co_await forEachWindowsDisplay(keys, std::move(dq11Action), std::move(dqr222Action));
}

QCoro::Task<void> UsbDisplayDispatcher::showSmartPosPaymentExpired(QString orderNumber, std::optional<QString>,
                                                                   std::optional<QString>)
{
    const QStringList keys = co_await resolveWindowsUsbDisplays();
    Dqr222Driver *dqr222 = &m_dqr222;
    // Nothing is sent to the DQ11 on expiry; the empty action fills its place in the shared call
    // when its key is listed.
    std::function<QCoro::Task<void>()> dq11Action = []() -> QCoro::Task<void> { co_return; };
    std::function<QCoro::Task<void>()> dqr222Action = [=]() { return dqr222->showDqr222PaymentExpired(orderNumber); };
    co_await forEachWindowsDisplay(keys, std::move(dq11Action), std::move(dqr222Action));
}

QCoro::Task<void> UsbDisplayDispatcher::cancelSmartPosCustomerDisplay(QString orderNumber, std::optional<QString> logoUrl,
                                                                      std::optional<QString> restaurantName)
{
    const QStringList keys = co_await resolveWindowsUsbDisplays();
    Dq11Driver *dq11 = &m_dq11;
    Dqr222Driver *dqr222 = &m_dqr222;
    std::function<QCoro::Task<void>()> dq11Action = [=]() {
        return dq11->showDq11PaymentCancelled(orderNumber, logoUrl, restaurantName);
    };
    std::function<QCoro::Task<void>()> dqr222Action = [=]() { return dqr222->showDqr222PaymentCancelled(orderNumber); };
    co_await forEachWindowsDisplay(keys, std::move(dq11Action), std::move(dqr222Action));
}

QCoro::Task<void> UsbDisplayDispatcher::clearSmartPosCustomerDisplay()
{
    QPointer<UsbDisplayDispatcher> self(this);
    // A QR still settling is no longer the one shown.
    const quint64 qr = ++m_qrGeneration;
    // The set is read here but emptied only after the writes, since it tells which displays to
    // clear.
    const QStringList keys = co_await resolveWindowsUsbDisplays();
    if (keys.isEmpty() || !self)
        co_return;
    Dq11Driver *dq11 = &m_dq11;
    Dqr222Driver *dqr222 = &m_dqr222;
    std::function<QCoro::Task<void>()> dq11Action = [=]() { return dq11->clearDq11CustomerDisplay(); };
    std::function<QCoro::Task<void>()> dqr222Action = [=]() { return dqr222->clearDqr222CustomerDisplay(); };
    co_await forEachWindowsDisplay(keys, std::move(dq11Action), std::move(dqr222Action));
    // A QR shown since then keeps its displays.
    if (self && self->m_qrGeneration == qr)
        self->m_activeWindowsUsbDisplays.clear();
}

QCoro::Task<CustomerDisplayStatus> UsbDisplayDispatcher::getWindowsCustomerDisplayStatus()
{
    // Unlike foundWindowsUsbDisplays this keeps the whole status, because a display found but not
    // connected still has a message to report.
    QCoro::Task<UsbDisplayStatus> dq11 = statusOrDisconnected(m_dq11.getDq11DisplayStatus());
    QCoro::Task<UsbDisplayStatus> dqr222 = statusOrDisconnected(m_dqr222.getDqr222DisplayStatus());
    const UsbDisplayStatus dq11Status = co_await std::move(dq11);
    const UsbDisplayStatus dqr222Status = co_await std::move(dqr222);
    co_return combinedStatus(dq11Status, dqr222Status);
}

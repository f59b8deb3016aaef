/*
 * Turns the health reading of a printer status service into what a warning button and its menu
 * display. Nothing about the printer is cached: the getters ask the service again through
 * health(), and one changed signal tells QML to re-read them. The state held here is the watched
 * service, the open menu and a running recheck. Setting a service connects to its signal, and a
 * recheck runs as a coroutine that may outlive this object.
 */
#include "widgets/pos_hardware_status.h"

#include <QDebug>

#include "l10n/app_localizations.h"

PosPrinterWarningButtonState::PosPrinterWarningButtonState(QObject *parent) : QObject(parent) {}

void PosPrinterWarningButtonState::setPrinterStatus(PrinterStatusService *status)
{
    if (m_status == status)
        return;
    // The old connection goes first, or a replaced service would keep emitting changed here.
    disconnect(m_watch);
    m_status = status;
    if (status)
        m_watch = connect(status, &PrinterStatusService::changed, this, [this] {
            // A printer found fine takes the button and its menu away.
            if (!shown())
                m_menuOpen = false;
            emit changed();
        });
    emit changed();
}

PrinterHealth PosPrinterWarningButtonState::health() const
{
    // The QPointer turns null when the service is destroyed, so the getters then read a default
    // PrinterHealth.
    return m_status ? m_status->health() : PrinterHealth();
}

bool PosPrinterWarningButtonState::shown() const
{
    // Before the first finished check a problem is not yet known, so the button stays hidden.
    if (!m_status || !m_status->hasChecked())
        return false;
    const PrinterHealth h = health();
    return h.hasIssue() && h.state != PrinterHealthState::none && h.state != PrinterHealthState::unsupported;
}

bool PosPrinterWarningButtonState::severe() const
{
    const PrinterHealthState state = health().state;
    return state == PrinterHealthState::missing || state == PrinterHealthState::error;
}

QString PosPrinterWarningButtonState::title() const
{
    AppLocalizations *l10n = AppLocalizations::instance();
    const PrinterHealth h = health();
    switch (h.state) {
    case PrinterHealthState::missing:
        return l10n->statusPrinterMissing();
    case PrinterHealthState::notPrintable:
        return l10n->statusPrinterNeedsSetup();
    case PrinterHealthState::error:
        return l10n->statusPrinterError();
    default:
        return h.statusLabel();
    }
}

QString PosPrinterWarningButtonState::body() const
{
    const PrinterHealth h = health();
    const QString message = h.message.value_or(QString()).trimmed();
    // A message that only says "ready" or repeats the status label explains nothing, so the
    // state's help text replaces it. " Ready " is trimmed, matches without regard to case and is
    // dropped.
    if (!message.isEmpty() && message.compare(u"ready", Qt::CaseInsensitive) != 0
        && message.compare(h.statusLabel(), Qt::CaseInsensitive) != 0)
        return message;
    AppLocalizations *l10n = AppLocalizations::instance();
    switch (h.state) {
    case PrinterHealthState::missing:
        return l10n->statusPrinterMissingHelp();
    case PrinterHealthState::notPrintable:
        return l10n->statusPrinterNeedsSetupHelp();
    case PrinterHealthState::error:
        return l10n->statusPrinterErrorHelp();
    default:
        return l10n->statusPrinterAttentionHelp();
    }
}

QString PosPrinterWarningButtonState::printerName() const
{
    const PrinterHealth h = health();
    return h.config ? h.config->name.trimmed() : QString();
}

void PosPrinterWarningButtonState::toggleMenu()
{
    // Opening needs a visible button, while closing works regardless.
    m_menuOpen = !m_menuOpen && shown();
    emit changed();
}

void PosPrinterWarningButtonState::closeMenu()
{
    if (!m_menuOpen)
        return;
    m_menuOpen = false;
    emit changed();
}

void PosPrinterWarningButtonState::recheck()
{
    // Nobody awaits this task, so exceptions end here in the log. The task is passed as a
    // parameter, not captured, because the coroutine frame keeps parameters alive after the
    // temporary lambda is gone.
    [](QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const std::exception &error) {
            qWarning().noquote() << "[PRINT] printer recheck failed:" << error.what();
        } catch (...) {
            qWarning().noquote() << "[PRINT] printer recheck failed";
        }
    }(recheckAsync());
}

QCoro::Task<void> PosPrinterWarningButtonState::recheckAsync()
{
    QPointer<PrinterStatusService> status = m_status;
    // A second request during a running check returns at once.
    if (!status || m_rechecking)
        co_return;
    QPointer<PosPrinterWarningButtonState> self(this);
    m_rechecking = true;
    emit changed();
    try {
        co_await status->refresh(true);
    } catch (...) {
        // The flag must be cleared on failure too, or each later recheck would stop at the guard
        // above. self is null if this object was destroyed during the wait.
        if (self) {
            m_rechecking = false;
            emit changed();
        }
        throw;
    }
    if (!self)
        co_return;
    m_rechecking = false;
    emit changed();
}

void PosPrinterWarningButtonState::openSetup()
{
    m_menuOpen = false;
    emit changed();
    emit setupRequested();
}

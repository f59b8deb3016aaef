#include "providers/pos_controller.h"

#include <QDebug>

#include "services/customer_display/pos_display_sync.h"

// --- Cart mirror and cart ---

std::optional<PosTerminalInfo> PosController::activeSyncTerminal() const
{
    if (!m_selectedTerminal || m_selectedTerminal->code.isEmpty())
        return std::nullopt;
    if (m_selectedTerminal->syncToken && !m_selectedTerminal->syncToken->isEmpty())
        return m_selectedTerminal;
    if (m_bootstrap) {
        for (const PosTerminalInfo &terminal : m_bootstrap->posTerminals) {
            if (terminal.code == m_selectedTerminal->code && terminal.syncToken && !terminal.syncToken->isEmpty())
                return terminal;
        }
    }
    return std::nullopt;
}

QCoro::Task<void> PosController::clearDisplaySyncNow()
{
    const std::optional<PosTerminalInfo> terminal = activeSyncTerminal();
    if (!terminal || !m_bootstrap || !m_serverUrl || !m_displaySync)
        co_return;
    try {
        QCoro::Task<void> clearing = m_displaySync->clearCart(m_bootstrap->branch.id, *m_serverUrl,
                                                              terminal->syncToken.value_or(QString()),
                                                              terminal->code);
        co_await std::move(clearing);
    } catch (const std::exception &error) {
        qInfo().noquote() << "PosController display mirror not cleared:" << error.what();
    }
}

void PosController::clearCart()
{
    m_cart.clear();
    m_waiterSentLines = {};
    m_customerName.reset();
    m_customerId.reset();
    m_tableId.reset();
    m_tableName.reset();
    m_orderNotes.reset();
    m_discount.reset();
    m_openOrderId.reset();
    m_localHeldUuid.reset();
    m_ticketLabel.reset();
    m_parkedPaymentStatus.reset();
    m_guestCount.reset();
    m_amountPaid = 0.0;
    m_selectedPaymentMethod = QStringLiteral("cash");
    m_cartRevealIndex.reset();
    ++m_cartRevealRevision;
    ++m_cartRevision;
    m_cartLookupStale = true;
    notify();
}

// Placeholders below until the cart lands.
QList<MenuItem> PosController::flatItems() const { return {}; }
void PosController::setOrderType(const QString &type) { m_orderType = type; notify(); }
void PosController::setTableId(std::optional<qint64> tableId, std::optional<QString> name)
{
    m_tableId = tableId;
    if (!tableId)
        m_tableName.reset();
    else if (name && !name->trimmed().isEmpty())
        m_tableName = name->trimmed();
    notify();
}
double PosController::cartTotal() const { return 0.0; }
double PosController::cartAmountDue() const { return 0.0; }
void PosController::markCartChanged()
{
    ++m_cartRevision;
    m_cartLookupStale = true;
}
void PosController::scheduleDisplaySync() {}
std::optional<qint64> PosController::tableIdForPayload() const
{
    return m_orderType == QLatin1String("dine_in") ? m_tableId : std::nullopt;
}
std::optional<QJsonObject> PosController::discountPayload() const { return std::nullopt; }

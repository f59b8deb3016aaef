#include "providers/pos_controller.h"

// Placeholders until placing and holding land.
void PosController::registerSelfPlacedOrder(qint64 orderId)
{
    if (orderId > 0 && !m_selfPlacedOrderIds.contains(orderId))
        m_selfPlacedOrderIds.append(orderId);
}
void PosController::showCashierPlacedNotice(std::optional<qint64>, const QString &) {}
QCoro::Task<void> PosController::rememberOnlineToken(PosSession, QJsonValue) { co_return; }
CartLine PosController::cartLineFromResumePayload(const QJsonObject &) const { return {}; }
void PosController::rememberParkedPayment(const QJsonObject &) {}
void PosController::forgetParkedPayment()
{
    m_amountPaid = 0.0;
    m_parkedPaymentStatus.reset();
}

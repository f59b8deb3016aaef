#include "screens/admin/admin_order_detail_sheet.h"

#include "widgets/pos_toast_host.h"

QString AdminOrderDetailSheet::notAvailableText()
{
    return QStringLiteral("The order detail panel is not available yet.");
}

QCoro::Task<std::optional<QJsonObject>> AdminOrderDetailSheet::open(QJsonObject, qint64, AdminOrderSummary)
{
    showPosSnackBar(notAvailableText());
    co_return std::nullopt;
}

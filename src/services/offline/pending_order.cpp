/*
 * Turns the parts of a queued sale into the words and JSON kept in its database row, and back
 * again. Status goes through a pair of name functions. The scope is normalised from the session,
 * stored as JSON and later compared field by field to decide whether a sale belongs to the current
 * server. The token and its printed label are worked out from the order data on demand, so the
 * JSON stays their single source.
 */
#include "services/offline/pending_order.h"

#include <QUrl>

#include "config/platform_config.h"
#include "models/session.h"
#include "utils/json_utils.h"

QString pendingOrderStatusName(PendingOrderStatus status)
{
    switch (status) {
    case PendingOrderStatus::pending:
        return QStringLiteral("pending");
    case PendingOrderStatus::syncing:
        return QStringLiteral("syncing");
    case PendingOrderStatus::synced:
        return QStringLiteral("synced");
    case PendingOrderStatus::failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enum, since each listed status returns above.
    return QStringLiteral("pending");
}

PendingOrderStatus pendingOrderStatusFromName(const QString &name)
{
    if (name == u"syncing")
        return PendingOrderStatus::syncing;
    if (name == u"synced")
        return PendingOrderStatus::synced;
    if (name == u"failed")
        return PendingOrderStatus::failed;
    return PendingOrderStatus::pending;
}

QString PendingOrderScope::normalizeServerUrl(const QString &serverUrl)
{
    const QString normalized = PlatformConfig::normalizeServerUrl(serverUrl);
    // QUrl lower-cases scheme and host, so "HTTPS://Shop.example" is the same server.
    const QUrl url(normalized);
    if (!url.isValid() || url.host().isEmpty())
        return normalized;
    QString text = url.toString();
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

PendingOrderScope PendingOrderScope::forSession(const PosSession &session)
{
    return {normalizeServerUrl(session.serverUrl), session.restaurantId};
}

// Both fields must be usable; a half-recorded scope reads as none, which belongsTo accepts for
// every scope.
std::optional<PendingOrderScope> PendingOrderScope::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue url = object.value(u"server_url");
    const auto restaurant = parseJsonIntOrNull(object.value(u"restaurant_id"));
    if (!url.isString() || !restaurant)
        return std::nullopt;
    return PendingOrderScope{url.toString(), *restaurant};
}

QJsonObject PendingOrderScope::toJson() const
{
    return {{QStringLiteral("server_url"), serverUrl},
            {QStringLiteral("restaurant_id"), restaurantId}};
}

// Read as a whole decimal number: "58" gives 58, while "5.8" or a number beyond qint64 gives none.
std::optional<qint64> PendingOrder::offlineToken() const
{
    const auto text = json::textForm(orderData.value(u"offline_token"));
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 token = text->toLongLong(&ok);
    return ok ? std::optional(token) : std::nullopt;
}

std::optional<QString> PendingOrder::offlineTokenLabel() const
{
    const std::optional<qint64> token = offlineToken();
    if (!token)
        return std::nullopt;
    // A missing or blank mark ends up empty, which selects the short form: token 58 reads "L58"
    // rather than "L3-58".
    const QString mark = orderData.value(u"offline_token_mark").toString().trimmed();
    return offlineTokenLabel(mark, *token);
}

QString PendingOrder::offlineTokenLabel(const QString &registerMark, qint64 token)
{
    if (registerMark.isEmpty())
        return u'L' + QString::number(token);
    return u'L' + registerMark + u'-' + QString::number(token);
}

std::optional<PendingOrderScope> PendingOrder::scope() const
{
    return PendingOrderScope::fromJson(orderData.value(pendingOrderScopeKey()));
}

bool PendingOrder::belongsTo(const PendingOrderScope &wanted) const
{
    const auto recorded = scope();
    return !recorded || *recorded == wanted;
}

// The status is replaced on each call, the other fields only when a value is passed. A field can
// therefore be set but not cleared this way, and this order itself stays unchanged.
PendingOrder PendingOrder::copyWith(PendingOrderStatus newStatus,
                                    std::optional<qint64> newRetryCount,
                                    std::optional<qint64> newServerOrderId,
                                    std::optional<QString> newServerOrderNumber,
                                    std::optional<QDateTime> newSyncedAt) const
{
    PendingOrder copy = *this;
    copy.status = newStatus;
    if (newRetryCount)
        copy.retryCount = *newRetryCount;
    if (newServerOrderId)
        copy.serverOrderId = newServerOrderId;
    if (newServerOrderNumber)
        copy.serverOrderNumber = std::move(newServerOrderNumber);
    if (newSyncedAt)
        copy.syncedAt = std::move(newSyncedAt);
    return copy;
}

/*
 * Builds the messages a customer display shows for a payment and sends them to the authenticated
 * displays. Showing a QR code, clearing it and reporting an outcome each replace the stored
 * display message and then broadcast it, so a display that connects later gets the current picture
 * through sendCurrentDisplay. activeSession names the payment that an outcome may still change,
 * and branding holds the name and logo of the last QR message for the messages after it. An
 * outcome must therefore follow the showQr of the same payment session, or it is dropped.
 */
#include "services/customer_display/customer_display_lan_service.h"

#include <QWebSocket>

#include <algorithm>

namespace {

const QStringList &outgoingTypes()
{
    static const QStringList types{
        QStringLiteral("PAIR_ACCEPT"), QStringLiteral("AUTH_CHALLENGE"), QStringLiteral("AUTH_OK"),
        QStringLiteral("AUTH_ERROR"), QStringLiteral("PING"), QStringLiteral("SHOW_QR"), QStringLiteral("CLEAR"),
        QStringLiteral("PAYMENT_SUCCESS"), QStringLiteral("PAYMENT_FAILED"), QStringLiteral("PAYMENT_EXPIRED")};
    return types;
}

// Room for the envelope, "serverNow" and a long sequence number.
constexpr int envelopeAllowance = 256;
// Counted in QString's UTF-16 units, not bytes: 80 units can take up to 240 bytes in UTF-8, before
// JSON escaping.
constexpr int shortTextLength = 80;

bool fitsDisplays(const OrderedJson &message)
{
    return orderedJsonText(message).size() + envelopeAllowance <= customer_display_protocol::maxMessageBytes;
}

std::optional<QString> shortened(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return text->left(shortTextLength);
}

} // namespace

OrderedJson CustomerDisplayLanService::withBranding(OrderedJson message) const
{
    message.append(branding);
    return message;
}

void CustomerDisplayLanService::showQr(double amount, const std::optional<QString> &merchant,
                                       const QString &orderId, const QString &paymentSessionId,
                                       const QString &qrData, const std::optional<QString> &restaurantLogoUrl,
                                       const std::optional<QString> &restaurantName, int timeoutSeconds)
{
    // Keeps the time between 1 second and 15 minutes: 0 becomes 1 and 5000 becomes 900.
    const int timeout = std::clamp(timeoutSeconds, 1, 900);
    activeSession = paymentSessionId;
    const auto build = [&](const std::optional<QString> &name, const std::optional<QString> &logo,
                           const std::optional<QString> &payee, const QString &order, OrderedJson &brand) {
        // Refilled on each attempt, so that the branding stored at the end is exactly what the
        // chosen message carries. If the logo was dropped here, later messages leave it out too.
        brand.clear();
        if (name)
            brand.append({QStringLiteral("restaurantName"), *name});
        if (logo)
            brand.append({QStringLiteral("restaurantLogoUrl"), *logo});
        OrderedJson message{{QStringLiteral("type"), QStringLiteral("SHOW_QR")},
                            {QStringLiteral("paymentSessionId"), paymentSessionId},
                            {QStringLiteral("orderId"), order},
                            {QStringLiteral("amount"), amount},
                            {QStringLiteral("qrData"), qrData}};
        message.append(brand);
        message.append({QStringLiteral("timeoutSeconds"), timeout});
        // Fixed once, when the QR code is first shown: a display that reconnects halfway gets the
        // same end time, not a fresh timeout.
        message.append({QStringLiteral("expiresAt"), protocolTimestamp(now().addSecs(timeout))});
        if (payee)
            message.append({QStringLiteral("merchant"), *payee});
        return message;
    };
    // A message over the displays' limit would close every display at each
    // reconnect: the logo goes first, then long texts are shortened.
    OrderedJson brand;
    OrderedJson message = build(restaurantName, restaurantLogoUrl, merchant, orderId, brand);
    if (!fitsDisplays(message))
        message = build(restaurantName, std::nullopt, merchant, orderId, brand);
    if (!fitsDisplays(message))
        message = build(shortened(restaurantName), std::nullopt, shortened(merchant), orderId.left(shortTextLength),
                        brand);
    branding = brand;
    display = message;
    broadcastCurrentDisplay();
}

void CustomerDisplayLanService::clear(const QString &reason, const std::optional<QString> &paymentSessionId)
{
    // A failed or expired payment has already released activeSession while its message is still on
    // the screen. The id in that message lets a clear for the same payment through.
    std::optional<QString> shown;
    if (display) {
        if (const auto value = orderedJsonValue(*display, QStringLiteral("paymentSessionId")))
            shown = value->isString() ? value->toString() : value->toVariant().toString();
    }
    // A late clear for an earlier payment must not wipe the QR code of the next one: with B active
    // and shown, a clear for A returns here. A clear without an id goes through whatever is shown.
    if (paymentSessionId && paymentSessionId != activeSession && paymentSessionId != shown)
        return;
    const std::optional<QString> session = activeSession ? activeSession : shown;
    activeSession.reset();
    OrderedJson message{{QStringLiteral("type"), QStringLiteral("CLEAR")}};
    if (session)
        message.append({QStringLiteral("paymentSessionId"), *session});
    message.append({QStringLiteral("reason"), reason});
    display = withBranding(message);
    broadcastCurrentDisplay();
    emit changed();
}

void CustomerDisplayLanService::paymentSuccess(const QString &orderId, const QString &paymentSessionId)
{
    showTerminalState(orderId, paymentSessionId, QStringLiteral("PAYMENT_SUCCESS"), false);
}

void CustomerDisplayLanService::paymentFailed(const QString &orderId, const QString &paymentSessionId)
{
    showTerminalState(orderId, paymentSessionId, QStringLiteral("PAYMENT_FAILED"), true);
}

void CustomerDisplayLanService::paymentExpired(const QString &orderId, const QString &paymentSessionId)
{
    showTerminalState(orderId, paymentSessionId, QStringLiteral("PAYMENT_EXPIRED"), true);
}

// Accepts an outcome only for the active payment. With release the session ends, so for a failed
// payment a second report, such as an expiry, is ignored; a success keeps the session until a
// clear or the next showQr.
void CustomerDisplayLanService::showTerminalState(const QString &orderId, const QString &paymentSessionId,
                                                  const QString &type, bool release)
{
    if (!activeSession || *activeSession != paymentSessionId)
        return;
    const std::optional<OrderedJson> previous = display;
    if (release)
        activeSession.reset();
    // The order number is cut at 320 characters (80 * 4), since showQr may have shortened it only
    // in its own message.
    OrderedJson message{{QStringLiteral("type"), type},
                        {QStringLiteral("paymentSessionId"), paymentSessionId},
                        {QStringLiteral("orderId"), orderId.left(shortTextLength * 4)}};
    // The callers pass no amount, so it is carried over from the message being replaced; without
    // one there, the outcome goes out without an amount.
    if (previous) {
        const auto amount = orderedJsonValue(*previous, QStringLiteral("amount"));
        if (amount && !amount->isNull() && !amount->isUndefined())
            message.append({QStringLiteral("amount"), *amount});
    }
    display = withBranding(message);
    broadcastCurrentDisplay();
    emit changed();
}

void CustomerDisplayLanService::broadcastCurrentDisplay()
{
    if (!display)
        return;
    // Collected before anything is sent: an oversized message makes send close its session, which
    // changes deviceSockets during the loop. The QPointers turn null if a socket is deleted
    // meanwhile.
    QList<QPointer<QWebSocket>> sockets;
    for (const QString &id : deviceSockets) {
        if (const auto it = sessions.find(id); it != sessions.end())
            sockets.append(it->second.socket);
    }
    for (const QPointer<QWebSocket> &socket : sockets) {
        if (socket)
            sendApplication(socket, *display);
    }
}

void CustomerDisplayLanService::sendApplication(QWebSocket *socket, const OrderedJson &message)
{
    const auto type = orderedJsonValue(message, QStringLiteral("type"));
    if (!type || !outgoingTypes().contains(type->toString()))
        return;
    OrderedJson payload;
    // The type travels as a separate argument to send, so it is taken out of the payload here.
    for (const auto &member : message) {
        if (member.first != QLatin1String("type"))
            payload.append(member);
    }
    // Added at each send and not stored: a reconnecting display gets the old expiresAt beside the
    // register's present time, and can tell how much is left.
    if (type->toString() == QLatin1String("SHOW_QR"))
        payload.append({QStringLiteral("serverNow"), protocolTimestamp(now())});
    send(socket, type->toString(), payload);
}

void CustomerDisplayLanService::sendCurrentDisplay(QWebSocket *socket)
{
    if (display && socket)
        sendApplication(socket, *display);
}

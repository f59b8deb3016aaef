#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// Order matters: the names are stored, and the last four are final.
enum class PaymentSessionStatus {
    creating,
    waitingForDisplay,
    displayingQr,
    waitingPayment,
    paid,
    cancelled,
    expired,
    failed,
};

QString paymentSessionStatusName(PaymentSessionStatus status);
// A name that is none of the eight reads as failed.
PaymentSessionStatus paymentSessionStatusFromName(const QString &name);
bool isFinalPaymentSessionStatus(PaymentSessionStatus status);

// The allowed-move table; a move to the same status is always allowed and
// nothing leaves a final status.
bool isPaymentSessionMoveAllowed(PaymentSessionStatus from, PaymentSessionStatus to);

// The server's payment word (trimmed, case-insensitive) as a final status;
// none for words that settle nothing ("pending", "", unknown).
std::optional<PaymentSessionStatus> paymentSessionStatusFromServerWord(const std::optional<QString> &word);

// The server and restaurant a session was made against. Order ids are only
// meaningful there, so a session is followed and settled only in its own scope.
struct PaymentSessionScope
{
    QString serverUrl; // normalised
    qint64 restaurantId = 0;

    static PaymentSessionScope of(const QString &serverUrl, qint64 restaurantId);

    bool operator==(const PaymentSessionScope &) const = default;
};

// One QR payment of one order. Immutable by convention: changes are copies.
struct PaymentSession
{
    QString paymentSessionId;
    qint64 orderId = 0;
    QString orderNumber;
    std::optional<QString> transactionId;
    double amount = 0;
    QString qrData;
    QDateTime createdAt; // UTC
    QDateTime expiresAt; // UTC
    PaymentSessionStatus status = PaymentSessionStatus::waitingForDisplay;
    QJsonObject orderSnapshot;
    bool successHandled = false;
    bool receiptPrinted = false;
    bool heldForNewOrder = false;
    // Kept in the stored JSON ("serverUrl", "restaurantId"); empty for entries
    // stored without one, which belong to every scope.
    PaymentSessionScope scope;

    // Throws JsonFormatError for an entry that cannot be read.
    static PaymentSession fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // The gateway the payment was started with, kept in the snapshot as
    // "payment_gateway" so that the QR reopened later names its method;
    // "upi" for a session stored without one (only UPI kept none).
    QString gateway() const;
    static inline const QString gatewayKey = QStringLiteral("payment_gateway");

    bool isFinal() const { return isFinalPaymentSessionStatus(status); }
    bool belongsTo(const PaymentSessionScope &other) const
    {
        return scope == other || scope == PaymentSessionScope{};
    }

    // The QR of this session can be shown again for that order and amount.
    bool canReuseQrFor(qint64 orderId, double amount,
                       const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    // A copy with the status; successHandled follows a move to paid.
    PaymentSession withStatus(PaymentSessionStatus newStatus) const;
};

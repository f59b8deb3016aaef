#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// The order board's and the cart mirror's records, read leniently from the
// server's JSON: several spellings of each key, numbers as text, defaults for
// anything missing. Reading never fails.

struct CustomerDisplayOrder
{
    QString id;
    QString orderNumber;
    QString token;
    QString status; // as sent

    static CustomerDisplayOrder fromJson(const QJsonObject &json);

    // Trimmed, lower-cased, every run of white space one "_".
    QString normalizedStatus() const;
    bool isReady() const;
    bool isPreparing() const;
    bool isHidden() const;

    bool operator==(const CustomerDisplayOrder &) const = default;
};

struct CustomerCartItem
{
    QString name;
    int quantity = 1; // at least 1
    double unitPrice = 0;
    std::optional<double> lineTotal;
    QStringList options; // the names of its modifiers, in order

    static CustomerCartItem fromJson(const QJsonObject &json);

    bool operator==(const CustomerCartItem &) const = default;
};

struct CustomerCart
{
    bool active = false;
    QList<CustomerCartItem> items;
    double subtotal = 0;
    double tax = 0;
    double total = 0;
    QString currency = QStringLiteral("USD");
    std::optional<QString> restaurantName;
    std::optional<QString> branchName;
    std::optional<QString> terminalCode;
    std::optional<QDateTime> updatedAt;

    // A whole reply (its "data" when that is a non-empty object).
    static CustomerCart fromReply(const QJsonObject &reply);

    bool operator==(const CustomerCart &) const = default;
};

struct CustomerBoardSnapshot
{
    QList<CustomerDisplayOrder> preparing;
    QList<CustomerDisplayOrder> ready;
    QList<CustomerDisplayOrder> orders;
    CustomerCart cart;

    static CustomerBoardSnapshot fromReply(const QJsonObject &reply);
};

struct CustomerDisplaySetup
{
    QString restaurantName;
    QString restaurantSlug;
    QString branchName;
    qint64 branchId = 0;
    QString terminalCode;
    QString syncToken;
};

struct CustomerDisplayState
{
    bool isLoading = true;
    bool isSavingSetup = false;
    std::optional<QString> errorMessage;
    QString restaurantName;
    QString restaurantSlug;
    QString branchName;
    qint64 branchId = 0;
    QString terminalCode;
    QString syncToken;
    QList<CustomerDisplayOrder> preparing;
    QList<CustomerDisplayOrder> ready;
    QList<CustomerDisplayOrder> history;
    CustomerCart cart;
    std::optional<QDateTime> lastUpdated;

    bool needsSetup() const { return restaurantSlug.trimmed().isEmpty() || branchId <= 0; }
};

// A failure of the board's server access whose message is shown as it is.
class CustomerDisplayException : public std::runtime_error
{
public:
    explicit CustomerDisplayException(const QString &message)
        : std::runtime_error(message.toStdString()), text(message) {}
    const QString &message() const noexcept { return text; }

private:
    QString text;
};

namespace customer_display_records {

// One order per key (the id, or token + ":" + order number when the id is
// empty or "-"), where the key first appeared, with the last content read.
QList<CustomerDisplayOrder> deduplicated(const QList<CustomerDisplayOrder> &orders);

// The reply's "data" when it is a non-empty object, else the reply.
QJsonObject source(const QJsonObject &reply);

} // namespace customer_display_records

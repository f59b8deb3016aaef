#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <exception>

#include <functional>
#include <optional>
#include <variant>

#include "models/bootstrap.h"
#include "models/payment_submission.h"
#include "models/venue.h"

class PosController;

enum class CollectPaymentMode { full, split };

// What the collect-payment sheet closed with: nothing (closed or cancelled),
// a payment to place, or from split mode true (fully paid) / false (a balance remains).
using CollectPaymentResult = std::variant<std::monostate, PaymentSubmission, bool>;

// Creates (or brings up to date) the cart's server order for split payments;
// answers that order with at least "id" and "order_number". Throwing
// CollectPaymentWithdrawn closes the sheet without a word: the cashier went
// back to the ticket.
using CollectPaymentCreateOrder = std::function<QCoro::Task<QJsonObject>()>;

struct CollectPaymentWithdrawn : std::exception
{
    const char *what() const noexcept override { return "The cashier went back to the ticket."; }
};

struct CollectPaymentCartRequest
{
    CollectPaymentCreateOrder createOrder;
    QString currency = QStringLiteral("USD");
    bool offline = false;
    QString summary;
    std::optional<QString> orderLabel;
    double amountDue = 0;
    QList<PaymentGatewayOption> gateways;
    TipSettings tipSettings;
    // Set again on the full-amount view (a sheet opened anew after a price moved).
    std::optional<PaymentSheetChoice> choice;
    // Hears what the cashier had set when the sheet closes with a full payment.
    std::function<void(PaymentSheetChoice)> chosen;
    // The order this Pay request already put on the server (a sheet opened
    // anew after its bill moved): the create-order callback is not asked again.
    std::optional<QJsonObject> placedOrder;
};

struct CollectPaymentOrderRequest
{
    QString currency = QStringLiteral("USD");
    QJsonObject order;
    QString summary;
    std::optional<QString> orderLabel;
    QList<PaymentGatewayOption> gateways;
    TipSettings tipSettings;
    // As for the cart: set again on a sheet opened anew, heard on a full payment.
    std::optional<PaymentSheetChoice> choice;
    std::function<void(PaymentSheetChoice)> chosen;
};

// Takes payment for the register's cart or an open server order: the full
// amount through the cash register view, or split payments recorded on the
// server. Opens as a dialog on windows at least 700 px wide, else as a page.
class CollectPaymentSheet
{
public:
    // done runs once, on the event loop, when the sheet has closed.
    static void openForCart(PosController *controller, CollectPaymentCartRequest request,
                            std::function<void(CollectPaymentResult)> done);
    static void open(PosController *controller, CollectPaymentOrderRequest request,
                     std::function<void(CollectPaymentResult)> done);
    // The same, awaitable.
    static QCoro::Task<CollectPaymentResult> openForCartAsync(PosController *controller,
                                                               CollectPaymentCartRequest request);
    static QCoro::Task<CollectPaymentResult> openAsync(PosController *controller, CollectPaymentOrderRequest request);

    // split for a partly paid order or a split bill request, else full.
    static CollectPaymentMode defaultModeForOrder(const QJsonObject &order);
};

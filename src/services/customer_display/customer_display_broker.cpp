#include "services/customer_display/customer_display_broker.h"

#include <QDebug>
#include <QMutex>
#include <QPointer>

namespace {

QMutex brokerMutex;
QPointer<CustomerDisplayBroker> installedBroker;

std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

CustomerDisplayBroker::CustomerDisplayBroker(QObject *parent)
    : QObject(parent)
{
}

CustomerDisplayBroker::~CustomerDisplayBroker() = default;

void CustomerDisplayBroker::showCashPaymentSuccess(const QString &orderNumber, double amount)
{
    qInfo().noquote() << "[DISPLAY] cash payment success for" << orderNumber << "amount" << amount
                      << "(no display shows it yet)";
}

void CustomerDisplayBroker::paymentSuccess(const QString &orderNumber, const QDateTime &paidAt, double amount)
{
    if (!displaysOrder(orderNumber))
        return;
    setOrderOnScreen(std::nullopt);
    qInfo().noquote() << "[DISPLAY] payment success for" << orderNumber << "at" << paidAt.toString(Qt::ISODate)
                      << "amount" << amount << "(no display shows it yet)";
}

void CustomerDisplayBroker::paymentCancelled(const QString &orderNumber)
{
    if (!displaysOrder(orderNumber))
        return;
    setOrderOnScreen(std::nullopt);
    qInfo().noquote() << "[DISPLAY] payment cancelled for" << orderNumber << "(no display shows it yet)";
}

void CustomerDisplayBroker::parkHeldPayment()
{
    setOrderOnScreen(std::nullopt);
    qInfo().noquote() << "[DISPLAY] payment held for a new order (no display shows it yet)";
}

CustomerDisplayBroker &CustomerDisplayBroker::instance()
{
    QMutexLocker lock(&brokerMutex);
    if (installedBroker)
        return *installedBroker;
    // Lives for the whole process, like the displays it stands for.
    static NoCustomerDisplayBroker *fallback = new NoCustomerDisplayBroker();
    return *fallback;
}

void CustomerDisplayBroker::setInstance(CustomerDisplayBroker *broker)
{
    QMutexLocker lock(&brokerMutex);
    installedBroker = broker;
}

void CustomerDisplayBroker::updateBranding(const std::optional<QString> &logoUrl,
                                           const std::optional<QString> &restaurantName)
{
    m_logoUrl = trimmedOrNone(logoUrl);
    m_restaurantName = trimmedOrNone(restaurantName);
}

bool CustomerDisplayBroker::displaysOrder(const QString &orderNumber) const
{
    if (!m_orderOnScreen)
        return false;
    const QString onScreen = m_orderOnScreen->trimmed();
    return !onScreen.isEmpty() && onScreen == orderNumber.trimmed();
}

QJsonObject CustomerDisplayBroker::brandedCart(const QJsonObject &cart) const
{
    QJsonObject copy = cart;
    if (m_restaurantName)
        copy.insert(QStringLiteral("restaurant_name"), *m_restaurantName);
    return copy;
}

// --- NoCustomerDisplayBroker ------------------------------------------------------

void NoCustomerDisplayBroker::noteNoDisplay(const char *what)
{
    if (notedNoDisplay)
        return;
    notedNoDisplay = true;
    qInfo().noquote() << "[DISPLAY] no customer display support in this build;" << what << "goes nowhere";
}

QCoro::Task<void> NoCustomerDisplayBroker::initialize()
{
    if (!initialized) {
        initialized = true;
        qInfo().noquote() << "[DISPLAY] customer displays are not available in this build";
    }
    co_return;
}

void NoCustomerDisplayBroker::showCart(const QJsonObject &)
{
    noteNoDisplay("the cart");
}

void NoCustomerDisplayBroker::showIdleHome()
{
    noteNoDisplay("the idle screen");
}

void NoCustomerDisplayBroker::showPaymentQr(const QString &, const QString &, const QString &, int,
                                            const QString &, double)
{
    // Nothing goes on screen: no display took the payment.
    noteNoDisplay("the payment QR");
}

void NoCustomerDisplayBroker::paymentExpired(const QString &)
{
}

void NoCustomerDisplayBroker::paymentFailed(const QString &)
{
}

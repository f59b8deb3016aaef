/*
 * Holds what the customer display transports share: the branding, the order whose payment is on
 * screen, and access to one process-wide broker. An installed broker takes precedence over a live
 * one built on first need, and a mutex guards that choice. Subclasses record the order on screen,
 * and displaysOrder compares against it.
 */
#include "services/customer_display/customer_display_broker.h"

#include <QDebug>
#include <QMutex>
#include <QPointer>

#include "services/customer_display/customer_display_lan_service.h"
#include "services/customer_display/customer_display_usb_dispatcher.h"
#include "services/customer_display/usb_display_dispatcher.h"
#include "services/customer_display/live_customer_display_broker.h"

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

CustomerDisplayBroker &CustomerDisplayBroker::instance()
{
    QMutexLocker lock(&brokerMutex);
    // The QPointer turns null when the installed broker is destroyed, so callers then get the
    // fallback. The mutex is not recursive: building the fallback must not call instance() again.
    if (installedBroker)
        return *installedBroker;
    // Lives for the whole process, like the displays it stands for.
    static CustomerDisplayBroker *fallback = new LiveCustomerDisplayBroker(
        &CustomerDisplayLanService::instance(), std::make_shared<SerialUsbDisplayDispatcher>(UsbDisplayDispatcher::instance()));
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
    // A blank number on screen matches nothing, not even a blank argument.
    return !onScreen.isEmpty() && onScreen == orderNumber.trimmed();
}

QJsonObject CustomerDisplayBroker::brandedCart(const QJsonObject &cart) const
{
    QJsonObject copy = cart;
    // A known name replaces one already in the cart; otherwise the cart's own stays.
    if (m_restaurantName)
        copy.insert(QStringLiteral("restaurant_name"), *m_restaurantName);
    return copy;
}


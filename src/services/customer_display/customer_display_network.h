#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

// One address a phone on the same network can reach.
struct CustomerDisplayNetworkOption
{
    QString address; // dotted IPv4
    QString name; // the interface's name as reported
    QString transport; // "usb", "wifi" or "lan"

    bool operator==(const CustomerDisplayNetworkOption &) const = default;
};

// An interface as the system reports it.
struct CustomerDisplayInterfaceRecord
{
    QString name;
    QStringList addresses;
    bool wifi = false; // the system says it is wireless
    bool virtualType = false; // loopback, tunnel or another virtual kind
};

bool isVirtualDisplayInterface(const CustomerDisplayInterfaceRecord &record);
bool isPrivateDisplayAddress(const QString &address);
QString displayTransportFor(const CustomerDisplayInterfaceRecord &record);
// Private IPv4 addresses of real interfaces: usb, then wifi, then lan, each by
// address as text; an address once.
QList<CustomerDisplayNetworkOption> findLanAddresses(const QList<CustomerDisplayInterfaceRecord> &interfaces);
// "WIFI  192.168.1.5 (wlan0)"
QString displayConnectionOptionLabel(const CustomerDisplayNetworkOption &option);

// Where the display server finds its addresses: the machine's interfaces in
// the app, a fixed list in tests.
class CustomerDisplayNetworkSource
{
public:
    virtual ~CustomerDisplayNetworkSource() = default;
    virtual QCoro::Task<QList<CustomerDisplayNetworkOption>> findOptions() = 0;
};

class SystemCustomerDisplayNetworkSource : public CustomerDisplayNetworkSource
{
public:
    QCoro::Task<QList<CustomerDisplayNetworkOption>> findOptions() override;
    static QList<CustomerDisplayInterfaceRecord> systemInterfaces();
};

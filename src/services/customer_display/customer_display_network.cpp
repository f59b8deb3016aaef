/*
 * Turns the machine's network interfaces into an ordered list of private IPv4 addresses that can
 * be offered to displays. Interface records are read through Qt, virtual ones are dropped, and the
 * remaining addresses are tagged with a transport inferred from the interface name or type, then
 * sorted and stripped of duplicates. The filtering works on plain records and keeps no state
 * between calls, so it can run on made-up interfaces as well as real ones.
 */
#include "services/customer_display/customer_display_network.h"

#include <QNetworkInterface>

#include <algorithm>

namespace {

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&text](const char *word) { return text.contains(QLatin1String(word)); });
}

// Lower ranks are listed first; an unrecognised transport gets 9 and sorts after the known ones.
int transportRank(const QString &transport)
{
    if (transport == QLatin1String("usb"))
        return 0;
    if (transport == QLatin1String("wifi"))
        return 1;
    if (transport == QLatin1String("lan"))
        return 2;
    return 9;
}

} // namespace

bool isVirtualDisplayInterface(const CustomerDisplayInterfaceRecord &record)
{
    if (record.virtualType)
        return true;
    const QString name = record.name.toLower();
    if (containsAny(name, {"vethernet", "virtual", "vmware", "virtualbox", "hyper-v", "docker", "wsl",
                           "bluetooth"}))
        return true;
    // Linux bridges, container pairs and host-only networks no phone can reach.
    return name == QLatin1String("docker0") || name.startsWith(QLatin1String("br-"))
        || name.startsWith(QLatin1String("veth")) || name.startsWith(QLatin1String("virbr"))
        || name.startsWith(QLatin1String("vboxnet")) || name.startsWith(QLatin1String("tun"))
        || name.startsWith(QLatin1String("tap"));
}

bool isPrivateDisplayAddress(const QString &address)
{
    if (address.startsWith(QLatin1String("10.")) || address.startsWith(QLatin1String("192.168.")))
        return true;
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QLatin1String("172"))
        return false;
    bool ok = false;
    const int second = parts[1].toInt(&ok);
    return ok && second >= 16 && second <= 31;
}

QString displayTransportFor(const CustomerDisplayInterfaceRecord &record)
{
    const QString name = record.name.toLower();
    if (containsAny(name, {"usb", "rndis", "remote ndis", "tether", "cdc_ether"}))
        return QStringLiteral("usb");
    // Reached only when no USB word matched, so a name carrying both hints counts as usb. The "wl"
    // prefix covers names like wlp3s0, and the type flag catches wireless adapters whose name
    // gives no hint.
    if (containsAny(name, {"wlan", "wi-fi", "wifi"}) || name.startsWith(QLatin1String("wl")) || record.wifi)
        return QStringLiteral("wifi");
    return QStringLiteral("lan");
}

QList<CustomerDisplayNetworkOption> findLanAddresses(const QList<CustomerDisplayInterfaceRecord> &interfaces)
{
    QList<CustomerDisplayNetworkOption> options;
    for (const CustomerDisplayInterfaceRecord &record : interfaces) {
        if (isVirtualDisplayInterface(record))
            continue;
        const QString transport = displayTransportFor(record);
        for (const QString &address : record.addresses) {
            if (isPrivateDisplayAddress(address))
                options.append({address, record.name, transport});
        }
    }
    std::stable_sort(options.begin(), options.end(), [](const auto &a, const auto &b) {
        const int ra = transportRank(a.transport);
        const int rb = transportRank(b.transport);
        return ra != rb ? ra < rb : a.address < b.address;
    });
    // Must follow the sort: the first entry for an address wins, so one found under both usb and
    // lan stays as usb.
    QList<CustomerDisplayNetworkOption> unique;
    for (const CustomerDisplayNetworkOption &option : options) {
        const bool seen = std::any_of(unique.begin(), unique.end(),
                                      [&option](const auto &kept) { return kept.address == option.address; });
        if (!seen)
            unique.append(option);
    }
    return unique;
}

QString displayConnectionOptionLabel(const CustomerDisplayNetworkOption &option)
{
    return option.transport.toUpper() + QStringLiteral("  ") + option.address + QStringLiteral(" (") + option.name
        + QLatin1Char(')');
}

QList<CustomerDisplayInterfaceRecord> SystemCustomerDisplayNetworkSource::systemInterfaces()
{
    QList<CustomerDisplayInterfaceRecord> records;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        CustomerDisplayInterfaceRecord record;
        record.name = interface.humanReadableName();
        const auto type = interface.type();
        record.wifi = type == QNetworkInterface::Wifi;
        record.virtualType = type == QNetworkInterface::Loopback || type == QNetworkInterface::Virtual;
        // Only IPv4 is collected, since the private-range test reads dotted notation. An interface
        // without any still gets a record but yields no option.
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                record.addresses.append(entry.ip().toString());
        }
        records.append(record);
    }
    return records;
}

// Nothing is awaited here; each call reads the interfaces afresh.
QCoro::Task<QList<CustomerDisplayNetworkOption>> SystemCustomerDisplayNetworkSource::findOptions()
{
    co_return findLanAddresses(systemInterfaces());
}

/*
 * Converts the saved printer record between its stored JSON and UsbPrinterConfig, and decodes the
 * printer's paper status byte. load reads the preference text and hands the object to fromJson;
 * save writes back what toJson returns. Reading is lenient about connection names and ports but
 * strict about text fields, where a wrong type makes the whole record unusable. Both network and
 * fromJson return a port within 1 to 65535.
 */
#include "services/printing/usb_printer_config.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

#include "services/pos_preference_values.h"
#include "utils/pos_errors.h"

namespace pos_printer_connection {

// Matching ignores case and outer spaces, so " WiFi " reads as network. Several spellings are
// accepted, but storageName writes just one for each value, and that one reads back as the same
// value.
PosPrinterConnection fromStorage(const QString &stored)
{
    const QString value = stored.trimmed().toLower();
    if (value == u"bluetooth" || value == u"ble" || value == u"bt")
        return PosPrinterConnection::bluetooth;
    if (value == u"network" || value == u"lan" || value == u"ethernet" || value == u"wifi" || value == u"tcp")
        return PosPrinterConnection::network;
    if (value == u"smartpos" || value == u"builtin" || value == u"built-in" || value == u"built_in")
        return PosPrinterConnection::smartpos;
    return PosPrinterConnection::usb;
}

QString storageName(PosPrinterConnection connection)
{
    switch (connection) {
    case PosPrinterConnection::usb:
        return QStringLiteral("usb");
    case PosPrinterConnection::bluetooth:
        return QStringLiteral("bluetooth");
    case PosPrinterConnection::network:
        return QStringLiteral("network");
    case PosPrinterConnection::smartpos:
        return QStringLiteral("smartpos");
    }
    // Reached only by a value outside the enum. The switch has no default, which lets a compiler
    // warn when a new connection is not handled.
    return QStringLiteral("usb");
}

} // namespace pos_printer_connection

namespace {

// A missing key and an explicit null both mean no value. Any other non-text value throws, so a
// number under "name" fails the whole record.
std::optional<QString> optionalText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw JsonFormatError(QStringLiteral("printer field \"%1\" is not text").arg(QLatin1String(key)));
    return value.toString();
}

// The entire trimmed text must be a number: " 9100 " gives 9100, "9100x" gives none. The range is
// not checked here, so callers must clamp.
std::optional<int> parsePort(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(port) : std::nullopt;
}

// Missing, fractional and unreadable values give the default port. A number in text form is
// returned unclamped and is bounded at the end of fromJson.
int readPort(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::trunc(number) == number)
            return static_cast<int>(std::clamp(number, 1.0, 65535.0));
    }
    if (value.isString())
        return parsePort(value.toString()).value_or(UsbPrinterConfig::defaultPort);
    return UsbPrinterConfig::defaultPort;
}

} // namespace

QString UsbPrinterConfig::networkEndpoint() const
{
    // Without a host the stored address is used as it stands; host "bar" with port 9100 gives
    // "bar:9100".
    const QString trimmed = trimmedHost();
    return trimmed.isEmpty() ? address : trimmed + QLatin1Char(':') + QString::number(port);
}

UsbPrinterConfig UsbPrinterConfig::smartpos(const std::optional<QString> &name)
{
    UsbPrinterConfig config;
    const QString trimmed = name ? name->trimmed() : QString();
    config.name = trimmed.isEmpty() ? QStringLiteral("Built-in printer") : trimmed;
    config.address = QStringLiteral("smartpos");
    config.connection = PosPrinterConnection::smartpos;
    config.source = QStringLiteral("smartpos");
    return config;
}

UsbPrinterConfig UsbPrinterConfig::network(const QString &host, const std::optional<QString> &name, int port)
{
    UsbPrinterConfig config;
    const QString trimmedHost = host.trimmed();
    const QString trimmedName = name ? name->trimmed() : QString();
    // The port is clamped before the address is built so that the two agree: port 70000 is stored
    // as 65535 and the address ends in ":65535".
    config.port = std::clamp(port, 1, 65535);
    config.name = trimmedName.isEmpty() ? QStringLiteral("LAN printer (") + trimmedHost + u')' : trimmedName;
    config.address = trimmedHost + u':' + QString::number(config.port);
    config.connection = PosPrinterConnection::network;
    config.source = QStringLiteral("network");
    config.host = trimmedHost;
    return config;
}

UsbPrinterConfig UsbPrinterConfig::fromJson(const QJsonObject &json)
{
    UsbPrinterConfig config;
    config.connection = pos_printer_connection::fromStorage(optionalText(json, "connection").value_or(QString()));
    if (const std::optional<QString> host = optionalText(json, "host"))
        config.host = host->trimmed();
    config.port = readPort(json.value(QStringLiteral("port")));
    const std::optional<QString> address = optionalText(json, "address");
    // A network record without a host takes it from the address. "bar:9101" gives host "bar" and
    // port 9101, which replaces the port read above; "bar:x" keeps that port, and "bar" alone is
    // taken whole as the host.
    if (config.connection == PosPrinterConnection::network && config.trimmedHost().isEmpty()) {
        const QString trimmed = address.value_or(QString()).trimmed();
        const QStringList parts = trimmed.split(QLatin1Char(':'));
        if (parts.size() >= 2) {
            config.host = parts.first().trimmed();
            if (const std::optional<int> port = parsePort(parts.last()))
                config.port = *port;
        } else if (!trimmed.isEmpty()) {
            config.host = trimmed;
        }
    }
    config.name = optionalText(json, "name").value_or(QString());
    config.address = address.value_or(QString());
    const std::optional<QString> source = optionalText(json, "source");
    // A stored source is kept as it is, even when empty; only a missing one is derived from the
    // connection, with usb and bluetooth both giving "cups".
    if (source) {
        config.source = *source;
    } else if (config.connection == PosPrinterConnection::network) {
        config.source = QStringLiteral("network");
    } else if (config.connection == PosPrinterConnection::smartpos) {
        config.source = QStringLiteral("smartpos");
    } else {
        config.source = QStringLiteral("cups");
    }
    // Ports taken from text, either the port field or the address, have not been bounded yet; "0"
    // becomes 1 here.
    config.port = std::clamp(config.port, 1, 65535);
    return config;
}

QJsonObject UsbPrinterConfig::toJson() const
{
    QJsonObject json{
        {QStringLiteral("name"), name},
        {QStringLiteral("address"), address},
        {QStringLiteral("connection"), pos_printer_connection::storageName(connection)},
        {QStringLiteral("source"), source},
        {QStringLiteral("port"), port},
    };
    // A blank host is left out, so it reads back as unset, or is derived from the address for a
    // network printer.
    if (!trimmedHost().isEmpty())
        json.insert(QStringLiteral("host"), trimmedHost());
    return json;
}

std::optional<UsbPrinterConfig> UsbPrinterStorage::load()
{
    try {
        const std::optional<QString> stored = pos_preferences::text(key);
        if (!stored || stored->isEmpty())
            return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
        // Malformed JSON gives a null document, so this test covers both broken text and a
        // top-level value that is not an object.
        if (!document.isObject())
            return std::nullopt;
        return UsbPrinterConfig::fromJson(document.object());
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PRINT] saved printer unreadable:" << error.what();
        return std::nullopt;
    }
}

void UsbPrinterStorage::save(const std::optional<UsbPrinterConfig> &config)
{
    if (!config) {
        pos_preferences::remove(key);
        return;
    }
    pos_preferences::write(key, QString::fromUtf8(QJsonDocument(config->toJson()).toJson(QJsonDocument::Compact)));
}

UsbPrinterConfig UsbPrinterDevice::toConfig() const
{
    UsbPrinterConfig config;
    config.name = name;
    config.address = address;
    config.connection = connection;
    config.source = source;
    // A device carries no port or host. The host stays unset, so networkEndpoint returns the
    // address for such a config.
    config.port = UsbPrinterConfig::defaultPort;
    return config;
}

// The mask 0x93 picks the fixed bits, which must read 0x12; otherwise the value is no valid
// answer. 0x12 gives present, 0x72 has both roll-end bits set and gives empty, and 0x32 has only
// one of them and gives unknown.
PrinterPaperSensor pos_paper_sensor::decodeRollPaperStatus(int value)
{
    if (value < 0 || value > 255 || (value & 0x93) != 0x12)
        return PrinterPaperSensor::unknown;
    const int rollEnd = value & 0x60;
    const int nearEnd = value & 0x0C;
    // Each sensor reports on a pair of bits that must agree, so a half-set pair is treated as a
    // garbled answer.
    if ((rollEnd != 0 && rollEnd != 0x60) || (nearEnd != 0 && nearEnd != 0x0C))
        return PrinterPaperSensor::unknown;
    // Near-end does not change the result: 0x1E, with both near-end bits set, still counts as
    // present.
    return rollEnd == 0x60 ? PrinterPaperSensor::empty : PrinterPaperSensor::present;
}

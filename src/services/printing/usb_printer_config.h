#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// How the saved receipt printer is reached.
enum class PosPrinterConnection { usb, bluetooth, network, smartpos };

namespace pos_printer_connection {
// Lenient reading of a stored name; anything unknown is usb.
PosPrinterConnection fromStorage(const QString &stored);
QString storageName(PosPrinterConnection connection);
} // namespace pos_printer_connection

// The one saved receipt printer (preference "pos_usb_printer").
struct UsbPrinterConfig
{
    QString name;
    QString address;
    PosPrinterConnection connection = PosPrinterConnection::usb;
    QString source = QStringLiteral("cups");
    std::optional<QString> host;
    int port = 9100;

    static constexpr int defaultPort = 9100;

    QString networkEndpoint() const;
    QString trimmedHost() const { return host ? host->trimmed() : QString(); }

    static UsbPrinterConfig smartpos(const std::optional<QString> &name = std::nullopt);
    // A network printer: host trimmed, port clamped to 1..65535, a blank name
    // becomes "LAN printer (<host>)".
    static UsbPrinterConfig network(const QString &host, const std::optional<QString> &name, int port);
    // Throws JsonFormatError when a text field holds another kind of value.
    static UsbPrinterConfig fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const UsbPrinterConfig &other) const = default;
};

namespace UsbPrinterStorage {
inline const QString key = QStringLiteral("pos_usb_printer");
// None when nothing usable is stored; never throws.
std::optional<UsbPrinterConfig> load();
// None removes the entry.
void save(const std::optional<UsbPrinterConfig> &config);
} // namespace UsbPrinterStorage

// A printer offered for choice in printer setup.
struct UsbPrinterDevice
{
    QString name;
    QString address;
    PosPrinterConnection connection = PosPrinterConnection::usb;
    QString source = QStringLiteral("usb");
    bool connected = true;

    UsbPrinterConfig toConfig() const;
    bool operator==(const UsbPrinterDevice &other) const = default;
};

// The answer of a roll-paper query (DLE EOT 4).
enum class PrinterPaperSensor { present, empty, unknown };

namespace pos_paper_sensor {
PrinterPaperSensor decodeRollPaperStatus(int value);
} // namespace pos_paper_sensor

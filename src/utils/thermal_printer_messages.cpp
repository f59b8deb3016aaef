/*
 * Builds the texts shown when a receipt printer is missing or cannot be reached. Each function
 * hands the translation store a key, an English text and, where that text has placeholders, a map
 * whose keys match the names in braces.
 */
#include "utils/thermal_printer_messages.h"

#include "l10n/pos_translation_store.h"

QString thermalPrinterMissingMessage()
{
    return PosTranslationStore::text(QStringLiteral("printerMissing"), QStringLiteral("No receipt printer selected."));
}

QString thermalPrinterConnectError(const QString &name, bool bluetooth)
{
    // One map serves both branches, since {name} is the only placeholder in either text.
    const QMap<QString, QString> params{{QStringLiteral("name"), name}};
    if (bluetooth) {
        return PosTranslationStore::text(
            QStringLiteral("printerConnectBt"),
            QStringLiteral("Could not connect to Bluetooth printer \"{name}\". Keep the printer powered on and "
                           "nearby, then try again."),
            params);
    }
    return PosTranslationStore::text(
        QStringLiteral("printerConnectUsb"),
        QStringLiteral("Could not connect to USB printer \"{name}\". Unplug and replug the printer, then try again."),
        params);
}

QString thermalPrinterConnectNetworkToast(const QString &name, const QString &endpoint)
{
    return PosTranslationStore::text(
        QStringLiteral("printerConnectLanToast"),
        QStringLiteral("Could not reach printer \"{name}\" at {endpoint}. Check its power and network."),
        {{QStringLiteral("name"), name}, {QStringLiteral("endpoint"), endpoint}});
}

QString thermalPrinterConnectNetworkError(const QString &name, const QString &endpoint, int port)
{
    // The map holds only strings, so the port is turned into plain digits without group
    // separators: 9100 stays "9100".
    const QMap<QString, QString> params{{QStringLiteral("name"), name},
                                        {QStringLiteral("endpoint"), endpoint},
                                        {QStringLiteral("port"), QString::number(port)}};
    // Decoded with fromUtf8 because the narrow literal holds a non-breaking hyphen, which lies
    // outside ASCII.
    return PosTranslationStore::text(
        QStringLiteral("printerConnectLan"),
        QString::fromUtf8("Could not reach LAN printer \"{name}\" at {endpoint}. Check power, Wi\u2011Fi/Ethernet, "
                          "and that raw TCP port {port} is open."),
        params);
}

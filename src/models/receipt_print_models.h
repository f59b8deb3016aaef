#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/receipt_template.h"
#include "models/token_template.h"

// The channel list of the receipt and token settings: only "kiosk", "pos"
// and "online" (with its synonyms), each once; not a list gives all three.
QStringList normalizePrintChannels(const QJsonValue &value);

// The counter-token slips that can follow a receipt.
struct PosTokenSettings
{
    bool enabled = false;
    bool printWithReceipt = true;
    QStringList channels = normalizePrintChannels(QJsonValue());
    QString groupingMode = QStringLiteral("per_kitchen");
    bool perQuantity = false;
    bool cutAfterEach = true;
    QString cutMode = QStringLiteral("partial");
    bool showDatetime = true;
    bool showItemModifiers = true;
    bool showItemIndex = true;
    bool showCounterName = true;
    std::optional<QString> fontSize;
    std::optional<QString> logoSize;
    QString headerLine;
    QString footerLine;
    TokenTemplate tokenTemplate;

    // Strict about kinds: throws JsonFormatError for a wrongly typed value.
    static PosTokenSettings fromJson(const std::optional<QJsonObject> &json);
    QJsonObject toJson() const;

    bool enabledForChannel(const QString &channel) const { return enabled && channels.contains(channel); }

    bool operator==(const PosTokenSettings &) const = default;
};

// The branch's customer receipt settings ("receipt_settings" of the bootstrap).
struct PosReceiptSettings
{
    QString paper = QStringLiteral("80mm");
    QString fontSize = QStringLiteral("medium");
    std::optional<QString> logoUrl;
    bool showLogo = true;
    bool showRestaurantName = true;
    bool showTaxId = true;
    bool showBranchInfo = true;
    bool showBranchAddress = true;
    QString totalsDisplay = QStringLiteral("detailed");
    bool showTaxBreakdown = true;
    bool showSubtotal = true;
    bool showTax = true;
    bool showTotal = true;
    QString orderNumberLabel = QStringLiteral("Bill No: ");
    QString dateLabel = QStringLiteral("Date: ");
    bool showOrderNotes = true;
    bool showDatetime = true;
    bool showTable = true;
    bool showOrderType = true;
    bool showCustomerName = true;
    QString logoSize = QStringLiteral("medium");
    bool showCurrencySymbol = true;
    bool showPoweredBy = true;
    std::optional<QString> headerText;
    std::optional<QString> footerText;
    QString duplicateCopyLabel = QStringLiteral("Duplicate Copy");
    bool enabled = true;
    QStringList channels = normalizePrintChannels(QJsonValue());
    ReceiptTemplate receiptTemplate;
    PosTokenSettings token;

    // None gives the defaults. Strict about kinds: throws JsonFormatError for
    // a wrongly typed value (and with it the bootstrap reading fails).
    static PosReceiptSettings fromJson(const std::optional<QJsonObject> &json);
    QJsonObject toJson() const;

    bool enabledForChannel(const QString &channel) const { return enabled && channels.contains(channel); }
    // The footer text, else "Thank you for your order!".
    QString footerLine() const;
    // The text put before a field block's value.
    QString resolveFieldLabel(const std::optional<QString> &bind, const std::optional<QString> &format,
                              const std::optional<QString> &label) const;

    // "58" -> "56mm", "full" -> "112mm", anything unknown -> "80mm".
    static QString normalizePaper(const QString &paper);

    bool operator==(const PosReceiptSettings &) const = default;
};

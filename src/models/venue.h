#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "utils/totals.h"

// The restaurant's order-type switches for the register (restaurant "ordering").
struct PosOrderingSettings
{
    bool enablePickup = true;
    bool enableDelivery = true;
    bool enableDineIn = true;
    QStringList posOrderTypes = defaultOrderTypes();

    static QStringList defaultOrderTypes();
    static PosOrderingSettings fromJson(const QJsonObject &json);

    bool allowsPosDelivery() const;
    // Pickup and dine-in switches do not filter this list; only delivery does.
    QStringList activePosOrderTypes() const;
};

// Tip presets offered at checkout (restaurant "tips").
struct TipSettings
{
    bool enabled = true;
    QList<double> presets = defaultPresets();

    static QList<double> defaultPresets();
    static TipSettings fromJson(const QJsonObject &json);
};

struct PosRestaurantInfo
{
    qint64 id = 0;
    QString name;
    std::optional<QString> logoUrl;
    std::optional<QString> printLogoUrl;
    std::optional<QString> taxId;
    std::optional<QString> primaryColor;
    QString defaultCurrency = QStringLiteral("USD");
    TaxSettings taxSettings;
    ServiceChargeConfig serviceCharge;
    QJsonObject orderTypeCharges;
    QJsonObject orderTypeSurchargeSettings = defaultSurchargeSettings();
    PosOrderingSettings ordering;
    TipSettings tips;

    static PosRestaurantInfo fromJson(const QJsonObject &json);
};

struct PosBranchInfo
{
    qint64 id = 0;
    QString name;
    std::optional<QString> address;

    static PosBranchInfo fromJson(const QJsonObject &json);
    // Keeps the address so a cached bootstrap still has it.
    QJsonObject toJson() const;

    bool operator==(const PosBranchInfo &) const = default;
};

struct PosTerminalInfo
{
    qint64 id = 0;
    QString code; // upper case
    QString name;
    std::optional<QString> displayUrl;
    // Credential the display-sync endpoint expects with this terminal's cart mirror.
    std::optional<QString> syncToken;

    static PosTerminalInfo fromJson(const QJsonObject &json);

    bool operator==(const PosTerminalInfo &) const = default;
};

// This device's pairing to a restaurant, branch and terminal.
struct PosDeviceBinding
{
    qint64 restaurantId = 0;
    qint64 branchId = 0;
    QString terminalCode; // upper case
    std::optional<QString> restaurantName;
    std::optional<QString> branchName;
    std::optional<QString> terminalName;

    static PosDeviceBinding fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const PosDeviceBinding &) const = default;
};

struct PosPairingStartResult
{
    QString pairingCode;
    QString deviceUuid;

    static PosPairingStartResult fromJson(const QJsonObject &json);
};

// In this order; "register" is a keyword, hence the underscore.
enum class PosWorkMode { register_, waiter, kitchen };

// "register", "waiter" or "kitchen": the stored form.
QString posWorkModeName(PosWorkMode mode);
// Trimmed and lower-cased first; anything else gives none.
std::optional<PosWorkMode> posWorkModeFromName(const QString &name);

// Name and logos of the sign-in, lock and picker screens.
struct PosPlatformBranding
{
    static constexpr int minLogoWidth = 24;
    static constexpr int maxLogoWidth = 360;

    QString name = defaultName();
    std::optional<QString> tagline;
    std::optional<QString> adminLogoUrl;
    bool showName = true;
    int logoWidth = 40;
    std::optional<QString> poweredByText;
    std::optional<QString> poweredByLogoUrl;
    bool poweredByVisible = false;

    static QString defaultName();
    static PosPlatformBranding fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const PosPlatformBranding &) const = default;
};

// The branch's open cash shift.
struct PosShift
{
    qint64 id = 0;
    std::optional<double> openingFloat;
    std::optional<QString> openedAt; // the server's date-time text
    std::optional<QString> openedByName;

    static PosShift fromJson(const QJsonObject &json);

    bool operator==(const PosShift &) const = default;
};

struct PosShiftPaymentMethodTotal
{
    qint64 count = 0;
    double total = 0.0;

    static PosShiftPaymentMethodTotal fromJson(const QJsonObject &json);

    bool operator==(const PosShiftPaymentMethodTotal &) const = default;
};

// Cash sales still queued on this register whose cash no close of a shift
// here has counted yet (not on the server, so not in its drawer figures).
struct PosUnsyncedCash
{
    qint64 count = 0;
    double amount = 0.0;
    // These and the ones below; a close here marks them counted.
    QStringList localUuids;
    // Cash sales synced since, that the server booked at another total than
    // was taken: what the drawer holds less what the server expects of it.
    qint64 bookedOtherCount = 0;
    double bookedOtherAmount = 0.0;
};

// The figures shown when a shift is closed.
struct PosShiftCloseSummary
{
    double openingFloat = 0.0;
    qint64 ordersCount = 0;
    double ordersTotal = 0.0;
    qint64 unpaidOrdersCount = 0;
    double unpaidOrdersTotal = 0.0;
    double tipsTotal = 0.0;
    double cashFromSales = 0.0;
    double changeGivenTotal = 0.0;
    double expectedCash = 0.0;
    QMap<QString, PosShiftPaymentMethodTotal> paymentMethods; // by method key
    // The keys of paymentMethods in the server's order (the map sorts them).
    QStringList paymentMethodOrder;

    static PosShiftCloseSummary fromJson(const QJsonObject &json);
};

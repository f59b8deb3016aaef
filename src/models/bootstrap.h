#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "models/admin_capabilities.h"
#include "models/menu.h"
#include "models/pos_app_update.h"
#include "models/receipt_print_models.h"
#include "models/venue.h"

// The revisions that the revision poll compares.
struct PosSyncInfo
{
    std::optional<QString> menuRevision;
    std::optional<QString> bootstrapRevision;

    static PosSyncInfo fromJson(const QJsonObject &json);

    bool operator==(const PosSyncInfo &) const = default;
};

// The reply of the revision poll.
struct PosSyncStatus
{
    std::optional<QString> menuRevision;
    std::optional<QString> bootstrapRevision;
    PosAppUpdate appUpdate;

    static PosSyncStatus fromJson(const QJsonObject &json);
};

struct PaymentGatewayOption
{
    QString slug;
    QString label;
    QString type = QStringLiteral("dynamic_qr");

    static PaymentGatewayOption fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool isDynamicQr() const { return type == u"dynamic_qr"; }

    bool operator==(const PaymentGatewayOption &) const = default;
};

// A language offered by the restaurant.
struct PosLanguageOption
{
    QString code; // trimmed, lower case
    QString name;
    bool isRtl = false;

    static PosLanguageOption fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const PosLanguageOption &) const = default;
};

// A delivery marketplace in use at the branch.
struct MarketplacePlatformInfo
{
    QString provider; // trimmed, lower case
    QString label;

    static MarketplacePlatformInfo fromJson(const QJsonObject &json);

    bool operator==(const MarketplacePlatformInfo &) const = default;
};

// Whether guests can order online now.
struct PosGuestOrdering
{
    bool open = true;
    std::optional<QString> offlineReason;
    QString closedMessage;
    bool restaurantOpen = true;
    bool acceptOnlineOrders = true;
    std::optional<QString> nextOpensAt;
    std::optional<QString> nextOpensLabel;
    bool nextOpensIsToday = false;

    static PosGuestOrdering fromJson(const QJsonObject &json);

    bool isPaused() const { return offlineReason == u"paused"; }
    bool isOutsideHours() const { return offlineReason == u"outside_hours"; }

    bool operator==(const PosGuestOrdering &) const = default;
};

// Day key ("mon" ... "sun", in week order) and that day's "from-to" range texts.
using PosOpeningSchedule = QList<std::pair<QString, QStringList>>;

struct PosOpeningHours
{
    bool enabled = false;
    QString timezone = QStringLiteral("UTC");
    PosOpeningSchedule schedule;
    QString closedMessage;

    static PosOpeningHours fromJson(const QJsonObject &json);

    bool operator==(const PosOpeningHours &) const = default;
};

// The reply of the opening-hours and guest-ordering endpoints.
struct PosOpeningHoursPayload
{
    bool acceptOnlineOrders = true;
    PosOpeningHours openingHours;
    PosGuestOrdering guestOrdering;
    QStringList timezones;

    static PosOpeningHoursPayload fromJson(const QJsonObject &json);
};

// Language code -> text key -> text.
using PosTranslationCatalogs = QMap<QString, QMap<QString, QString>>;

// Readers of a bootstrap's menu lists kept apart from its object (see
// PosBootstrapText); an empty one leaves the list to the object.
struct PosBootstrapMenuLists
{
    std::function<QList<MenuCategory>()> categories;
    std::function<QList<MenuItem>()> popularItems;
};

// Everything the branch's register needs from the server.
struct PosBootstrap
{
    PosRestaurantInfo restaurant;
    PosBranchInfo branch;
    QList<MenuCategory> categories;
    QList<MenuItem> popularItems;
    bool showPopularItems = true;
    bool requireShiftForPos = false;
    bool posBlocked = false;
    QList<PosTerminalInfo> posTerminals;
    std::optional<PosShift> currentShift;
    PosSyncInfo sync;
    PosReceiptSettings receiptSettings;
    // Nothing may reach the kitchen: the branch is blocked or its required shift is closed.
    bool shiftGateClosed() const { return posBlocked || (requireShiftForPos && !currentShift); }
    // As received: the channel print policy reads switches the record does
    // not keep, so the cache stores this map, not the record.
    std::optional<QJsonObject> receiptSettingsJson;
    std::optional<QString> posReceiptPrintMode;
    QList<PaymentGatewayOption> paymentGateways;
    qint64 paymentQrTimeoutSeconds = 300;
    PosPlatformBranding platform;
    PosAppUpdate appUpdate;
    bool showLanguageSwitcher = false;
    QList<PosLanguageOption> languages;
    PosTranslationCatalogs catalogs;
    PosAdminCapabilities adminCapabilities;
    QStringList permissions;
    PosGuestOrdering guestOrdering;
    QList<MarketplacePlatformInfo> marketplacePlatforms;

    // Throws JsonFormatError without "restaurant" or "branch" objects or on
    // any strict field of the wrong kind.
    static PosBootstrap fromJson(const QJsonObject &json);
    static PosBootstrap fromJson(const QJsonObject &json, const PosBootstrapMenuLists &lists);

    PosBootstrap copyWith(const PosGuestOrdering &guestOrdering) const;

    bool allowsPosDelivery() const { return restaurant.ordering.allowsPosDelivery(); }
    // Trimmed, lower-cased name against the marketplace providers.
    bool marketplaceEnabled(const QString &name) const;
};

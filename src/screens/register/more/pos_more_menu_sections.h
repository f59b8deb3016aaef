#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/bootstrap.h"

class PosController;

// One entry of the register's More menu; its id is the dispatcher's key.
struct PosMoreMenuItem
{
    QString id;
    QString icon;
    QString label;
    std::optional<QString> subtitle;
    bool enabled = true;
    bool destructive = false;
    std::optional<QString> badge;

    QVariantMap toVariant() const;
};

struct PosMoreMenuSection
{
    std::optional<QString> title; // none for the sign-out group
    QList<PosMoreMenuItem> items;

    QVariantMap toVariant() const;
};

// What the host page knows about the staff member and the device.
struct PosMoreMenuInputs
{
    bool canAccessAdmin = false;
    bool canChangeLocation = false;
    bool severalWorkModes = false;
    bool canManageSettings = false;
    bool canUseWaiterMode = false;
    bool menuCapability = false;
    bool checkingForUpdates = false;
    // Every entry passes through its canOpenStaffAction; none: every test fails.
    const PosController *controller = nullptr;
    bool hasDeviceBinding = false;
    bool hasPosPin = false;
    QList<MarketplacePlatformInfo> marketplacePlatforms;
    qint64 pendingOfflineSales = 0;
    bool languageSwitcherShown = false;
    bool storeAcceptsGuestOrders = false;
    QString storeStateText;
    int registerCount = 0;
    bool fullscreen = false;
    QString versionLabel;

    // Everything read from the controller, the window mode and the app's version.
    static PosMoreMenuInputs from(const PosController *controller);
};

// "Open" while guests can order, "Closed" when not paused and taking online
// orders, else "Paused"; without a bootstrap guests count as able to order.
QString posStoreStateText(const std::optional<PosBootstrap> &bootstrap);

// The eight sections in their fixed order, each holding the entries that
// apply and that canOpenStaffAction allows; empty sections keep their place.
QList<PosMoreMenuSection> buildPosMoreMenuSections(const PosMoreMenuInputs &inputs);

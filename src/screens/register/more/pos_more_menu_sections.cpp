/*
 * Builds the register's More menu as plain data, in two steps. PosMoreMenuInputs::from takes a
 * snapshot of the controller, the window mode and the app's version; buildPosMoreMenuSections
 * turns that snapshot into eight sections. The controller pointer travels inside the snapshot,
 * because the last step of the build asks it about the id of each entry, so the controller must
 * still be alive then. PosRegisterActions::handleMoreAction later compares the same ids, so an id
 * changed here has to change there too. The toVariant methods flatten the result into maps and
 * lists.
 */
#include "screens/register/more/pos_more_menu_sections.h"

#include "app/pos_display_mode.h"
#include "config/pos_app_info.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"

namespace {

// The English text goes through fromUtf8 because it may hold characters outside Latin-1, such as
// the ellipsis in "Checking for updates…"; the keys are plain ASCII.
QString txt(const char *key, const char *english)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english));
}

// Sets id, icon and label. The item stays enabled, not destructive and without subtitle or badge
// until the caller changes it.
PosMoreMenuItem entry(const char *id, const char *icon, QString label)
{
    PosMoreMenuItem item;
    item.id = QString::fromLatin1(id);
    item.icon = QString::fromLatin1(icon);
    item.label = std::move(label);
    return item;
}

// Two providers get a translatable name, whatever label the platform brings. Others use their own
// label, or the provider id when that label is empty or only spaces. The trim serves the test
// alone: a label is returned with its spaces.
QString platformLabel(const MarketplacePlatformInfo &platform)
{
    if (platform.provider == u"zomato")
        return txt("ordersFilterZomato", "Zomato");
    if (platform.provider == u"swiggy")
        return txt("ordersFilterSwiggy", "Swiggy");
    return platform.label.trimmed().isEmpty() ? platform.provider : platform.label;
}

} // namespace

// A missing subtitle or badge becomes an empty string, so a reader of the map finds all seven keys
// but cannot tell missing from empty.
QVariantMap PosMoreMenuItem::toVariant() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("label"), label},
        {QStringLiteral("subtitle"), subtitle.value_or(QString())},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("destructive"), destructive},
        {QStringLiteral("badge"), badge.value_or(QString())},
    };
}

QVariantMap PosMoreMenuSection::toVariant() const
{
    QVariantList list;
    for (const PosMoreMenuItem &item : items)
        list << item.toVariant();
    return {{QStringLiteral("title"), title.value_or(QString())}, {QStringLiteral("items"), list}};
}

QString posStoreStateText(const std::optional<PosBootstrap> &bootstrap)
{
    // Without a bootstrap the guest ordering counts as open.
    const PosGuestOrdering guest = bootstrap ? bootstrap->guestOrdering : PosGuestOrdering();
    if (guest.open)
        return txt("storeOpen", "Open");
    // Reached when guest ordering is not open. Not paused and taking online orders gives "Closed";
    // paused, or not taking online orders, gives "Paused".
    if (!guest.isPaused() && guest.acceptOnlineOrders)
        return txt("storeClosed", "Closed");
    return txt("storePaused", "Paused");
}

// The values that need no controller are filled first, so a null controller still gives complete
// inputs. Building from those yields eight empty sections, since no entry passes the final test.
PosMoreMenuInputs PosMoreMenuInputs::from(const PosController *controller)
{
    PosMoreMenuInputs in;
    in.controller = controller;
    in.fullscreen = PosDisplayMode::isShownFullScreen();
    in.versionLabel = PosAppInfo::versionLabel();
    // Without a bootstrap guests count as able to order.
    in.storeStateText = posStoreStateText(std::nullopt);
    in.storeAcceptsGuestOrders = true;
    if (!controller)
        return in;
    const PosAdminCapabilities caps = controller->staffAdminCapabilities();
    in.canAccessAdmin = caps.canAccessAdmin;
    in.canManageSettings = caps.canManageSettings;
    // One of the three rights is enough here; the Menu entry asks for canAccessAdmin as well.
    in.menuCapability = caps.canViewMenu || caps.canManageMenu || caps.canManageMenuItems;
    in.canChangeLocation = controller->canChangeLocation();
    in.severalWorkModes = controller->allowedWorkModeCount() > 1;
    in.canUseWaiterMode = controller->canUseCaptain();
    in.checkingForUpdates = controller->isCheckingForUpdates();
    in.hasDeviceBinding = controller->hasDeviceBinding();
    in.hasPosPin = controller->hasPosPin();
    in.pendingOfflineSales = controller->pendingOrderCount();
    const std::optional<PosBootstrap> &boot = controller->bootstrap();
    if (boot) {
        in.marketplacePlatforms = boot->marketplacePlatforms;
        in.languageSwitcherShown = boot->showLanguageSwitcher;
        // Follows acceptOnlineOrders alone, while the state text looks at open and isPaused too. A
        // store that takes online orders, is not paused and is not open therefore offers "Close to
        // guests" beside the state "Closed".
        in.storeAcceptsGuestOrders = boot->guestOrdering.acceptOnlineOrders;
        in.registerCount = int(boot->posTerminals.size());
    }
    in.storeStateText = posStoreStateText(boot);
    return in;
}

QList<PosMoreMenuSection> buildPosMoreMenuSections(const PosMoreMenuInputs &in)
{
    // All eight are made up front, so the fixed indexes below are valid and a section without
    // entries keeps its place. Index 7, the sign-out group, gets no title.
    QList<PosMoreMenuSection> sections(8);
    sections[0].title = QStringLiteral("Store");
    sections[1].title = QStringLiteral("Register");
    sections[2].title = QStringLiteral("Display");
    sections[3].title = QStringLiteral("Security");
    sections[4].title = txt("shellMenuDevice", "Device");
    sections[5].title = QStringLiteral("Support");
    sections[6].title = QStringLiteral("Account");

    // Store
    {
        // Both directions share one id, since togglePosGuestStore works out the direction from the
        // bootstrap when the entry is chosen. Icon and label are all that differ.
        PosMoreMenuItem store = in.storeAcceptsGuestOrders
            ? entry("store_toggle", "pause", txt("storeCloseConfirm", "Close to guests"))
            : entry("store_toggle", "storefront", txt("storeOpenConfirm", "Open to guests"));
        store.subtitle = in.storeStateText;
        store.badge = in.storeStateText;
        // Without the settings right the entry is disabled rather than left out, so the store's
        // state can still be read from it.
        store.enabled = in.canManageSettings;
        sections[0].items << store;
        for (const MarketplacePlatformInfo &platform : in.marketplacePlatforms) {
            PosMoreMenuItem item = entry("", "delivery_dining", platformLabel(platform));
            // The id is built at run time: provider "zomato" gives "zomato_orders".
            // handleMoreAction cuts the seven characters of "_orders" off again to get the
            // provider back, so the suffix must stay the same in both places.
            item.id = platform.provider + QStringLiteral("_orders");
            sections[0].items << item;
        }
    }
    // Register
    {
        auto &s = sections[1].items;
        s << entry("status", "monitor_heart", QStringLiteral("Status"));
        s << entry("reports", "summarize", txt("shellReports", "Reports"));
        s << entry("kitchen_display", "soup_kitchen", QStringLiteral("Kitchen display"));
        if (in.canAccessAdmin && in.menuCapability)
            s << entry("menu", "menu_book", txt("adminMenu", "Menu"));
        if (in.canAccessAdmin)
            s << entry("manage", "admin_panel_settings", QStringLiteral("Administration"));
        s << entry("refresh", "refresh", txt("shellRefreshMenu", "Refresh menu"));
    }
    // Display
    {
        auto &s = sections[2].items;
        s << entry("appearance", "palette", txt("shellAppearance", "Appearance"));
        PosMoreMenuItem images = entry("item_images", "image", QStringLiteral("Item images"));
        images.subtitle = QStringLiteral("Show or hide photos on item cards");
        s << images;
        if (in.languageSwitcherShown)
            s << entry("language", "language", txt("shellLanguage", "Language"));
    }
    // Security
    {
        auto &s = sections[3].items;
        // Locking and auto-lock are offered once a PIN exists. The entry after them is there
        // either way under the id "pin", and its label alone tells setting from changing.
        if (in.hasPosPin) {
            s << entry("lock", "lock", txt("shellLockRegister", "Lock register"));
            s << entry("auto_lock", "timer", txt("shellAutoLock", "Auto-lock"));
        }
        s << (in.hasPosPin ? entry("pin", "pin", txt("pinChangeTitle", "Change POS PIN"))
                           : entry("pin", "pin", txt("pinSetTitle", "Set POS PIN")));
        if (in.registerCount > 1)
            s << entry("terminal", "monitor", txt("shellChangeRegister", "Change register"));
        if (in.canChangeLocation)
            s << entry("location", "storefront", txt("shellChangeLocation", "Change location"));
        if (in.canUseWaiterMode)
            s << entry("waiter_mode", "room_service", txt("waiterSwitchToWaiter", "Switch to Waiter / Captain"));
        if (in.severalWorkModes)
            s << entry("change_mode", "devices", txt("waiterChangeMode", "Change work mode"));
    }
    // Device
    {
        auto &s = sections[4].items;
        s << (in.fullscreen ? entry("fullscreen", "fullscreen_exit", txt("shellExitFullscreen", "Exit fullscreen"))
                            : entry("fullscreen", "fullscreen", txt("shellEnterFullscreen", "Enter fullscreen")));
        s << entry("printer", "print", txt("printerSetupTitle", "Printer setup"));
        PosMoreMenuItem quickPay = entry("quick_pay_layout", "tune", txt("cartQuickPayLayout", "Arrange quick pay"));
        quickPay.subtitle = txt("cartQuickPayLayoutHint", "Reorder or hide Cash, UPI, Card, More");
        s << quickPay;
        s << entry("sounds", "volume_up", QStringLiteral("Sound settings"));
        s << entry("customer_display", "tv", txt("shellCustomerDisplay", "Customer display"));
        PosMoreMenuItem dqr = entry("dqr_images", "slideshow", QStringLiteral("DQR images"));
        dqr.subtitle = QStringLiteral("Change the images on the customer display");
        s << dqr;
        s << entry("token_display", "confirmation_number", txt("shellTokenDisplay", "Token display"));
        s << entry("cart_display", "point_of_sale", txt("shellCartDisplay", "Cart display"));
        s << entry("qr_pairing", "qr_code", txt("shellQrDisplayPairing", "QR display pairing"));
    }
    // Support
    {
        PosMoreMenuItem help = entry("help", "menu_book", QStringLiteral("Help & guide"));
        help.subtitle = QStringLiteral("Features, how to use them, and what to do if one fails");
        sections[5].items << help;
        PosMoreMenuItem keys = entry("shortcuts", "keyboard", txt("shortcutsTitle", "Keyboard shortcuts"));
        keys.subtitle = QStringLiteral("F1");
        sections[5].items << keys;
    }
    // Account
    {
        auto &s = sections[6].items;
        if (in.checkingForUpdates) {
            PosMoreMenuItem updates = entry("updates", "system_update", txt("updateChecking", "Checking for updates…"));
            // While a check runs the entry keeps its id and its place but is disabled, so the list
            // does not shift and a second check is not offered.
            updates.enabled = false;
            s << updates;
        } else {
            s << entry("updates", "system_update", txt("shellCheckForUpdates", "Check for updates"));
        }
        if (in.pendingOfflineSales > 0) {
            PosMoreMenuItem sync = entry("sync", "sync", txt("shellSyncOrders", "Sync orders"));
            // The badge is the number of unsent sales: 3 pending gives "3". With none pending the
            // whole entry is left out.
            sync.badge = QString::number(in.pendingOfflineSales);
            s << sync;
        }
        if (in.hasDeviceBinding)
            s << entry("unpair", "link_off", txt("shellClearPairing", "Clear device pairing"));
        PosMoreMenuItem about = entry("about", "info_outline", QStringLiteral("About"));
        about.subtitle = QStringLiteral("Version ") + in.versionLabel;
        s << about;
    }
    // Sign-out group
    {
        PosMoreMenuItem logout = entry("logout", "logout", txt("commonSignOut", "Sign out"));
        logout.destructive = true;
        sections[7].items << logout;
    }

    // The last word on every entry: the conditions above decide what applies, this pass what the
    // staff member may open. It works on the finished id, so platform entries are tested as, say,
    // "swiggy_orders".
    for (PosMoreMenuSection &section : sections) {
        QList<PosMoreMenuItem> kept;
        for (const PosMoreMenuItem &item : section.items) {
            if (in.controller && in.controller->canOpenStaffAction(item.id))
                kept << item;
        }
        // Assigned even when nothing was kept. The section itself stays, with its title, because
        // callers rely on the position of each section.
        section.items = kept;
    }
    return sections;
}

/*
 * Carries out what the register's menus ask for. A key enters through dispatch, runs as a detached
 * coroutine through handle, and handleMoreAction checks the staff member's right before it calls
 * the controller, emits a signal for the host page or opens a dialog. Dialogs, confirmations,
 * printing and the date go through the replaceable functions in m_openers, which are filled with
 * the standard ones on first use. Since the page or the controller may vanish while a coroutine
 * waits, methods hold both in QPointers and test them again after a co_await before touching them.
 */
#include "screens/register/more/pos_register_actions.h"

#include <QDebug>
#include <QUrl>

#include "app/pos_display_mode.h"
#include "l10n/pos_translation_store.h"
#include "providers/cart_quick_pay_settings.h"
#include "providers/pos_locale_controller.h"
#include "providers/pos_catalog_layout_settings.h"
#include "providers/pos_controller.h"
#include "screens/admin/admin_shell_state.h"
#include "screens/auto_lock_picker_state.h"
#include "screens/cart/cart_quick_pay_layout_dialog.h"
#include "screens/cart/table_picker_sheet.h"
#include "screens/help/pos_about_sheets.h"
#include "screens/customer_display/customer_display_pages.h"
#include "screens/customer_display/customer_display_setup_page.h"
#include "screens/payment/sheet_await.h"
#include "screens/printer_setup/printer_setup_screen.h"
#include "screens/register/catalog/pos_catalog_layout_picker.h"
#include "screens/shift/shift_dialogs.h"
#include "services/customer_display/customer_display_broker.h"
#include "services/pos_user_facing_error.h"
#include "services/printing/pos_receipt_printer.h"
#include "utils/pos_errors.h"
#include "widgets/pos_appearance_pickers.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_shortcuts_help.h"
#include "widgets/pos_sound_settings.h"
#include "widgets/pos_system_status.h"
#include "widgets/pos_toast_host.h"
#include "widgets/pos_update_dialogs.h"
#include "utils/formatting.h"

namespace {

// form: none for the window's usual form (a side panel on wide windows).
QCoro::Task<void> showDialogAndWait(QString url, QVariantMap properties,
                                    std::optional<PosOverlayForm> form = std::nullopt)
{
    // The lambda copies url, properties and form, so it does not depend on the coroutine's own
    // parameters when awaitSheetAnswer calls it.
    std::function<void(std::function<void(bool)>)> start = [url, properties, form](std::function<void(bool)> deliver) {
        // Whatever result the overlay closes with is dropped; closing it delivers true, which just
        // wakes the waiting coroutine.
        PosOverlayPresenter::Done done = [deliver](const std::optional<QVariant> &) { deliver(true); };
        if (form)
            PosOverlayPresenter::instance()->open(*form, QUrl(url), properties, 0, true, std::move(done));
        else
            showPosOverlay(QUrl(url), properties, 0, std::move(done));
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

// Maps an opener name to its dialog or page and finishes when that one's task does. The names are
// a separate set from the menu keys: key "sounds" becomes "sound_settings" in handleMoreAction.
// Settings objects arrive as QObject and are cast here, so one of the wrong type turns into null.
QCoro::Task<void> standardOpen(PosRegisterSettingsObjects objects, QString name, QVariantMap args)
{
    QPointer<QObject> catalogLayout = objects.catalogLayout;
    QPointer<QObject> quickPay = objects.quickPaySettings;
    if (name == u"sound_settings") {
        co_await showPosSoundSettingsDialog();
        co_return;
    }
    if (name == u"appearance_picker") {
        co_await showPosAppearancePicker(objects.caller,
                                         qobject_cast<PosThemeController *>(objects.themeController.data()),
                                         qobject_cast<PosCategoryBarSettings *>(objects.categoryBar.data()));
        co_return;
    }
    if (name == u"language_picker") {
        co_await showPosLanguagePicker(objects.caller,
                                       qobject_cast<PosLocaleController *>(objects.localeController.data()));
        co_return;
    }
    if (name == u"help_page") {
        co_await showPosHelpPage();
        co_return;
    }
    if (name == u"about_sheet") {
        co_await showPosAboutSheet();
        co_return;
    }
    if (name == u"shortcuts") {
        co_await showPosShortcutsDialog();
        co_return;
    }
    if (name == u"quick_pay_layout") {
        auto *settings = qobject_cast<CartQuickPaySettings *>(quickPay.data());
        // Turns a callback dialog into something to await: closing the dialog calls deliver, and
        // the value true carries no meaning beyond "closed".
        std::function<void(std::function<void(bool)>)> start = [settings](std::function<void(bool)> deliver) {
            showCartQuickPayLayoutDialog(settings, [deliver]() { deliver(true); });
        };
        co_await awaitSheetAnswer<bool>(std::move(start));
        co_return;
    }
    if (name == u"catalog_layout_picker") {
        co_await showPosCatalogLayoutPicker(qobject_cast<PosCatalogLayoutSettings *>(catalogLayout.data()));
        co_return;
    }
    if (name == u"printer_setup") {
        co_await PrinterSetupScreen::open();
        co_return;
    }
    if (name == u"token_display_page") {
        co_await CustomerDisplayPage::open(
            qobject_cast<PosController *>(args.value(QStringLiteral("controller")).value<QObject *>()));
        co_return;
    }
    if (name == u"cart_display_page") {
        auto *controller = qobject_cast<PosController *>(args.value(QStringLiteral("controller")).value<QObject *>());
        std::optional<qint64> branchId;
        // The test for the key keeps "no branch" apart from branch 0, as toLongLong on a missing
        // value would give 0.
        if (args.contains(QStringLiteral("branchId")))
            branchId = args.value(QStringLiteral("branchId")).toLongLong();
        const QString code = args.value(QStringLiteral("terminalCode")).toString();
        // An absent terminal code reads as an empty string, so empty is passed on as no code.
        co_await CustomerCartDisplayPage::open(controller, branchId,
                                               code.isEmpty() ? std::nullopt : std::optional<QString>(code));
        co_return;
    }
    if (name == u"dqr_images_page") {
        co_await Dqr222AdvertisementPage::open();
        co_return;
    }
    if (name == u"qr_pairing_page") {
        co_await CustomerDisplaySetupPage::open();
        co_return;
    }
    if (name == u"admin_shell") {
        co_await openPosAdminShellPublished();
        co_return;
    }
    if (name == u"admin_menu_sheet") {
        co_await openPosAdminMenuSheetPublished();
        co_return;
    }
    if (name == u"open_shift" || name == u"close_shift") {
        auto *controller = qobject_cast<PosController *>(args.value(QStringLiteral("controller")).value<QObject *>());
        if (name == u"open_shift")
            co_await PosOpenShiftDialog::show(controller);
        else
            co_await PosCloseShiftDialog::show(controller);
        co_return;
    }
    if (name == u"auto_lock_picker") {
        co_await showAutoLockPicker();
        co_return;
    }
    if (name == u"update_check") {
        QPointer<PosController> controller =
            qobject_cast<PosController *>(args.value(QStringLiteral("controller")).value<QObject *>());
        co_await openPosUpdateCheckScreen(controller);
        co_return;
    }
    if (name == u"system_status") {
        co_await showPosSystemStatusDialog();
        co_return;
    }
    if (name == u"customer_display_status") {
        // A small card: centred, not a panel at the window's edge.
        co_await showDialogAndWait(QStringLiteral("qrc:/screens/register/more/CustomerDisplayStatusDialog.qml"),
                                   args, PosOverlayForm::dialog);
        co_return;
    }
    // An unknown name is only logged. The task still completes normally, so the caller cannot tell
    // that nothing was opened.
    qWarning() << "No opener for" << name;
}

// The request is taken by value, so it lives in the coroutine as long as the dialog is awaited,
// and the lambda holds its own copy too. Here the delivered bool is the real answer.
QCoro::Task<bool> standardConfirm(PosConfirmRequest request)
{
    std::function<void(std::function<void(bool)>)> start = [request](std::function<void(bool)> deliver) {
        showPosConfirmDialog(request, std::move(deliver));
    };
    const bool confirmed = co_await awaitSheetAnswer<bool>(std::move(start));
    co_return confirmed;
}

} // namespace

// The open function keeps its own copy of objects. A set made here therefore goes on using the
// settings objects it was made with, which is why the setters below drop the set when one changes.
PosRegisterOpeners PosRegisterOpeners::standard(PosRegisterSettingsObjects objects)
{
    PosRegisterOpeners o;
    o.open = [objects](QString name, QVariantMap args) {
        return standardOpen(objects, std::move(name), std::move(args));
    };
    o.confirm = standardConfirm;
    o.toggleFullscreen = []() { return PosDisplayMode::toggle(); };
    o.printThermalReport = [](QString from, QString to, QString serverUrl, PosSession session, QString type) {
        return SavedReceiptPrinter::shared().printThermalReport(std::move(from), std::move(to),
                                                                      std::move(serverUrl), std::move(session),
                                                                      std::move(type));
    };
    o.customerDisplayStatus = getWindowsCustomerDisplayStatus;
    // A function rather than a stored date, so a register left running past midnight asks for the
    // new day.
    o.today = []() { return QDate::currentDate(); };
    return o;
}

PosRegisterActions::PosRegisterActions(QObject *parent) : QObject(parent) {}

// QPointers to this object are cleared in the QObject destructor, which runs after this body, so
// the flag marks the object as gone a little earlier.
PosRegisterActions::~PosRegisterActions()
{
    m_disposed = true;
}

QString PosRegisterActions::text(const char *key, const char *english, const QMap<QString, QString> &params)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

// From here on the setters leave the openers alone. The set should be complete: a method that
// finds the function it tests for empty replaces the whole set with the standard one, not just the
// gap.
void PosRegisterActions::setOpeners(PosRegisterOpeners openers)
{
    m_openers = std::move(openers);
    m_openersSet = true;
}

// The openers can stay as they are, because the controller is not stored in them; it is handed
// over in the arguments at each opening.
void PosRegisterActions::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit changed();
}

void PosRegisterActions::setCatalogLayout(QObject *settings)
{
    if (m_catalogLayout == settings)
        return;
    m_catalogLayout = settings;
    // Empties the standard set so that the next use rebuilds it with the new object. Openers given
    // through setOpeners are kept. The four setters below follow the same rule.
    if (!m_openersSet)
        m_openers = {};
    emit changed();
}

void PosRegisterActions::setQuickPaySettings(QObject *settings)
{
    if (m_quickPaySettings == settings)
        return;
    m_quickPaySettings = settings;
    if (!m_openersSet)
        m_openers = {};
    emit changed();
}

void PosRegisterActions::setThemeController(QObject *controller)
{
    if (m_themeController == controller)
        return;
    m_themeController = controller;
    if (!m_openersSet)
        m_openers = {};
    emit changed();
}

void PosRegisterActions::setLocaleController(QObject *controller)
{
    if (m_localeController == controller)
        return;
    m_localeController = controller;
    if (!m_openersSet)
        m_openers = {};
    emit changed();
}

void PosRegisterActions::setCategoryBar(QObject *settings)
{
    if (m_categoryBar == settings)
        return;
    m_categoryBar = settings;
    if (!m_openersSet)
        m_openers = {};
    emit changed();
}

// Collects the settings objects as they are at this moment. Calling it late, on first use, lets
// the setters run in whatever order the page sets its properties.
PosRegisterOpeners PosRegisterActions::standardOpeners()
{
    PosRegisterSettingsObjects objects;
    objects.catalogLayout = m_catalogLayout;
    objects.quickPaySettings = m_quickPaySettings;
    objects.themeController = m_themeController;
    objects.localeController = m_localeController;
    objects.categoryBar = m_categoryBar;
    objects.caller = this;
    return PosRegisterOpeners::standard(objects);
}

// Decides who reports a menu refresh: on, refreshMenuAsync shows the outcome itself; off, it is
// silent on success and throws on failure.
void PosRegisterActions::setRefreshToast(bool on)
{
    if (m_refreshToast == on)
        return;
    m_refreshToast = on;
    emit changed();
}

void PosRegisterActions::dispose()
{
    m_disposed = true;
}

QCoro::Task<void> PosRegisterActions::open(QString name, QVariantMap args)
{
    if (!m_openers.open)
        m_openers = standardOpeners();
    // Copied to a local because m_openers may be replaced while the page is open, for example by
    // setCatalogLayout. The copy keeps the function and what it captured alive until the await
    // ends.
    auto opener = m_openers.open;
    co_await opener(std::move(name), std::move(args));
}

// Starts work that nobody awaits. The caller goes on at once, and an exception from the task ends
// in runPosTaskShowingErrors instead of reaching the caller.
void PosRegisterActions::runDetached(QCoro::Task<void> task)
{
    runPosTaskShowingErrors(std::move(task));
}

void PosRegisterActions::dispatch(const QString &key)
{
    runDetached(handle(key));
}

void PosRegisterActions::refreshMenu()
{
    runDetached(refreshMenuAsync());
}

void PosRegisterActions::toggleGuestStore()
{
    runDetached(togglePosGuestStore());
}

void PosRegisterActions::printReport(const QString &reportType)
{
    // The failure was already shown by printThermalReport.
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        // The task is a parameter, not a capture, so it is stored in the coroutine and outlives
        // the temporary lambda. Without the catch, the exception that printThermalReport throws
        // again would end up in a task nobody looks at.
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(printThermalReport(reportType));
}

void PosRegisterActions::showCustomerDisplay()
{
    runDetached(showCustomerDisplayStatusDialog());
}

void PosRegisterActions::settingsPanelAction(const QString &key)
{
    // This key is answered at once; the others take the path through dispatch, with its test for a
    // controller and for the staff member's right.
    if (key == u"_notifications")
        emit notificationsRequested();
    else
        dispatch(key);
}

void PosRegisterActions::openPrinterSetup()
{
    runDetached(open(QStringLiteral("printer_setup")));
}

void PosRegisterActions::openTablePicker()
{
    if (m_controller)
        showPosTablePicker(m_controller);
}

// The outer guard for menu actions: whatever handleMoreAction throws becomes a snack bar here, so
// a failed action does not reach runDetached as an exception. The key is a copy, since the
// reference given to dispatch may be gone before the coroutine ends.
QCoro::Task<void> PosRegisterActions::handle(QString key)
{
    try {
        co_await handleMoreAction(key);
    } catch (...) {
        showPosErrorSnackBar(std::current_exception());
    }
}

// Runs one menu key. A key that matches no branch does nothing. Branches that show something on
// the page ask shown() first, and those that wait for an answer ask it again afterwards.
QCoro::Task<void> PosRegisterActions::handleMoreAction(QString key)
{
    QPointer<PosRegisterActions> self(this);
    QPointer<PosController> controller = m_controller;
    // The menu filters by the same test when it is built, but keys also come from elsewhere and
    // rights may have changed since, so the test is repeated at the moment of action.
    if (!controller || !controller->canOpenStaffAction(key))
        co_return;
    if (!m_openers.open)
        m_openers = standardOpeners();
    // Tests self before calling through it: after a co_await this object may already be deleted,
    // and isShown() must not be called then.
    const auto shown = [&self]() { return self && self->isShown(); };

    if (key == u"kitchen_display") {
        co_await controller->switchWorkMode(PosWorkMode::kitchen);
    } else if (key == u"_notifications") {
        emit notificationsRequested();
    } else if (key == u"_delivery") {
        emit deliveryOrdersRequested();
    } else if (key == u"logout") {
        PosConfirmRequest request;
        request.title = text("authSignOutTitle", "Sign out?");
        request.message = controller->hasPosPin()
            ? text("authSignOutMessageWithPin", "You will need your email and password, or POS PIN, to sign in again.")
            : text("authSignOutMessageNoPin", "You will need your email and password to sign in again.");
        request.confirmLabel = text("commonSignOut", "Sign out");
        request.icon = QStringLiteral("logout");
        request.destructive = true;
        auto confirm = m_openers.confirm;
        const bool confirmed = co_await confirm(request);
        // The dialog may have stayed open for long. A yes counts only if the page is still shown
        // and the controller still exists.
        if (confirmed && shown() && controller)
            co_await controller->logout();
    } else if (key.endsWith(u"_orders") && key.size() > 7 && key != u"held_orders") {
        // "_orders" has 7 characters, so "swiggy_orders" gives "swiggy"; the length test in the
        // condition rules out an empty platform. "held_orders" has the same ending but is no
        // platform, so it is kept out of this branch.
        const QString platform = key.chopped(7);
        const std::optional<PosBootstrap> &boot = controller->bootstrap();
        // Without a bootstrap, or with the platform not enabled in it, the key is dropped
        // silently.
        if (boot && boot->marketplaceEnabled(platform))
            emit partnerOrdersRequested(platform);
    } else if (key == u"refresh") {
        co_await refreshMenuAsync();
    } else if (key == u"terminal") {
        co_await controller->changeTerminal();
    } else if (key == u"location") {
        co_await controller->openLocationPicker();
    } else if (key == u"lock") {
        controller->lockSession();
    } else if (key == u"pin") {
        emit setPinRequested();
    } else if (key == u"printer") {
        co_await open(QStringLiteral("printer_setup"));
    } else if (key == u"quick_pay_layout") {
        if (shown())
            co_await open(QStringLiteral("quick_pay_layout"));
    } else if (key == u"sounds") {
        if (shown())
            co_await open(QStringLiteral("sound_settings"));
    } else if (key == u"customer_display") {
        if (shown())
            co_await showCustomerDisplayStatusDialog();
    } else if (key == u"token_display") {
        if (shown()) {
            QVariantMap args;
            args.insert(QStringLiteral("controller"), QVariant::fromValue<QObject *>(controller));
            co_await open(QStringLiteral("token_display_page"), args);
        }
    } else if (key == u"cart_display") {
        if (shown()) {
            QVariantMap args;
            // The branch is added only with a session. The cart display opener looks for the key,
            // so leaving it out means "no branch" rather than branch 0.
            if (controller->session())
                args.insert(QStringLiteral("branchId"), controller->session()->branchId);
            args.insert(QStringLiteral("terminalCode"), controller->terminalCodeText());
            args.insert(QStringLiteral("controller"), QVariant::fromValue<QObject *>(controller));
            co_await open(QStringLiteral("cart_display_page"), args);
        }
    } else if (key == u"qr_pairing") {
        if (shown())
            co_await open(QStringLiteral("qr_pairing_page"));
    } else if (key == u"sync") {
        co_await syncOfflineOrders();
    } else if (key == u"updates") {
        QVariantMap args{{QStringLiteral("controller"), QVariant::fromValue<QObject *>(controller.data())}};
        co_await open(QStringLiteral("update_check"), std::move(args));
    } else if (key == u"shortcuts") {
        co_await open(QStringLiteral("shortcuts"));
    } else if (key == u"language") {
        co_await open(QStringLiteral("language_picker"));
    } else if (key == u"unpair") {
        controller->clearDeviceBinding();
        // The pairing is cleared in any case; just the message depends on the page still being
        // shown.
        if (shown())
            showPosSnackBar(text("shellPairingCleared", "Device pairing cleared"));
    } else if (key == u"reports") {
        emit reportsRequested();
    } else if (key == u"appearance") {
        co_await open(QStringLiteral("appearance_picker"));
    } else if (key == u"item_images") {
        co_await open(QStringLiteral("catalog_layout_picker"));
    } else if (key == u"help") {
        if (shown())
            co_await open(QStringLiteral("help_page"));
    } else if (key == u"dqr_images") {
        if (shown())
            co_await open(QStringLiteral("dqr_images_page"));
    } else if (key == u"about") {
        if (shown())
            co_await open(QStringLiteral("about_sheet"));
    } else if (key == u"auto_lock") {
        co_await open(QStringLiteral("auto_lock_picker"));
    } else if (key == u"fullscreen") {
        toggleFullscreen();
    } else if (key == u"store_toggle") {
        co_await togglePosGuestStore();
    } else if (key == u"open_shift" || key == u"close_shift") {
        QVariantMap args{{QStringLiteral("controller"), QVariant::fromValue<QObject *>(controller.data())}};
        // The key is passed on as the opener name, since standardOpen knows the two shift dialogs
        // by these same names.
        co_await open(key, std::move(args));
    } else if (key == u"waiter_mode") {
        PosConfirmRequest request;
        request.title = text("waiterSwitchToWaiter", "Switch to Waiter / Captain");
        request.message = text("waiterSwitchToWaiterConfirm", "Switch this device to Waiter / Captain mode?");
        request.confirmLabel = text("commonContinue", "Continue");
        auto confirm = m_openers.confirm;
        const bool confirmed = co_await confirm(request);
        // Same rule as for signing out: the page and the controller are tested again after the
        // answer, before the device changes its mode.
        if (confirmed && shown() && controller)
            co_await controller->switchWorkMode(PosWorkMode::waiter);
    } else if (key == u"change_mode") {
        co_await controller->clearWorkModeAndPick();
    } else if (key == u"status") {
        co_await open(QStringLiteral("system_status"));
    } else if (key == u"menu") {
        co_await open(QStringLiteral("admin_menu_sheet"));
    } else if (key == u"manage") {
        co_await open(QStringLiteral("admin_shell"));
    }
}

void PosRegisterActions::toggleFullscreen()
{
    if (!m_openers.toggleFullscreen)
        m_openers = standardOpeners();
    // The returned value is the state after the switch, so true leads to "Fullscreen on".
    const bool on = m_openers.toggleFullscreen();
    if (isShown())
        showPosSnackBar(on ? text("shellFullscreenOn", "Fullscreen on") : text("shellFullscreenOff", "Fullscreen off"));
}

// Judges the sync by the number of pending orders before and after it. From 3 to 0 reads "Sync
// completed", from 3 to 1 "Synced with 1 still pending", and 0 both times "No pending offline
// orders".
QCoro::Task<void> PosRegisterActions::syncOfflineOrders()
{
    QPointer<PosRegisterActions> self(this);
    QPointer<PosController> controller = m_controller;
    if (!controller)
        co_return;
    const qint64 before = controller->pendingOrderCount();
    co_await controller->syncPendingOrders();
    // The sync may outlast the page. Its work is done by then, so only the message is skipped.
    if (!self || !self->isShown() || !controller)
        co_return;
    const qint64 after = controller->pendingOrderCount();
    if (before == 0 && after == 0)
        showPosSnackBar(text("offlineSyncNothingPending", "No pending offline orders"));
    else if (after > 0) {
        // Why a sale stays: the cashier can then put it right and sync again.
        QString message = text("offlineSyncPartial", "Synced with {count} still pending", {{"count", QString::number(after)}});
        // The reason goes on a line of its own below the count, and is left out when the
        // controller has none.
        if (const QString why = controller->offlineSyncError(); !why.isEmpty())
            message += u'\n' + why;
        showPosErrorSnackBar(message);
    }
    else
        showPosSnackBar(text("shellSyncCompleted", "Sync completed"));
}

QCoro::Task<void> PosRegisterActions::refreshMenuAsync()
{
    QPointer<PosRegisterActions> self(this);
    QPointer<PosController> controller = m_controller;
    if (!controller)
        co_return;
    // The failure is kept rather than handled in the catch, so that the test for a live page comes
    // first and covers both outcomes. If the page is gone, the failure is dropped.
    std::exception_ptr failure;
    try {
        co_await controller->refreshBootstrap();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->isShown())
        co_return;
    // With the toast off, the failure goes to the caller, where handle or runDetached shows it.
    // With it on, the failure is shown below and not thrown, so the user does not see it twice.
    if (!m_refreshToast) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    if (failure)
        showPosErrorSnackBar(failure);
    else
        showPosSnackBar(text("shellMenuRefreshed", "Menu refreshed"));
}

QCoro::Task<void> PosRegisterActions::togglePosGuestStore()
{
    QPointer<PosRegisterActions> self(this);
    QPointer<PosController> controller = m_controller;
    if (!controller)
        co_return;
    if (!m_openers.confirm)
        m_openers = standardOpeners();
    // Read once, before the dialog. The same value picks the texts and the call after it, so the
    // action matches the question asked even if the bootstrap changes while the dialog is open.
    const bool open = controller->bootstrap() && controller->bootstrap()->guestOrdering.acceptOnlineOrders;
    PosConfirmRequest request;
    if (open) {
        request.title = text("storeCloseTitle", "Close store to guests?");
        request.message =
            text("storeCloseMessage", "Storefront and kiosk will stop taking new orders. POS stays available.");
        request.confirmLabel = text("storeCloseConfirm", "Close to guests");
        request.destructive = true;
        request.icon = QStringLiteral("store");
    } else {
        request.title = text("storeOpenTitle", "Open store to guests?");
        request.message = text("storeOpenMessage",
                               "Storefront and kiosk can accept new orders again (subject to weekly hours).");
        request.confirmLabel = text("storeOpenConfirm", "Open to guests");
        request.icon = QStringLiteral("storefront");
    }
    auto confirm = m_openers.confirm;
    const bool confirmed = co_await confirm(request);
    // The dialog gave the page and the controller time to vanish, so they are tested again after
    // the answer before the store is changed.
    if (!confirmed || !self || !self->isShown() || !controller)
        co_return;
    // Passes the opposite of the state asked about: a store that was open gets false. Success
    // shows no message here.
    const bool ok = co_await controller->setGuestOrderingOpen(!open);
    if (!self || !self->isShown() || !controller || ok)
        co_return;
    // A refusal without a text from the controller stays silent, as there would be nothing to show
    // but an empty bar.
    if (controller->errorMessage() && !controller->errorMessage()->isEmpty())
        showPosErrorSnackBar(*controller->errorMessage());
}

// Prints one report for today. A failure is both shown and thrown again, so an awaiting caller
// learns of it too; printReport, which has no use for it, swallows it.
QCoro::Task<void> PosRegisterActions::printThermalReport(QString reportType)
{
    QPointer<PosRegisterActions> self(this);
    QPointer<PosController> controller = m_controller;
    if (!m_openers.printThermalReport)
        m_openers = standardOpeners();
    const QString notSignedIn = text("authNotSignedIn", "Not signed in");
    // The order matters: each part makes the next one valid, so the URL is read only once the
    // controller and the optional are known to exist. A URL of only spaces counts as not signed
    // in.
    if (!controller || !controller->session() || !controller->serverUrl()
        || controller->serverUrl()->trimmed().isEmpty()) {
        // No co_await has run yet, so this object still exists and isShown() can be called without
        // testing self.
        if (isShown())
            showPosErrorSnackBar(notSignedIn);
        throw PosStateError(notSignedIn);
    }
    const QString today = m_openers.today().toString(QStringLiteral("yyyy-MM-dd"));
    auto print = m_openers.printThermalReport;
    try {
        // Today is given as both start and end, which makes the report cover one day.
        co_await print(today, today, *controller->serverUrl(), *controller->session(), reportType);
    } catch (...) {
        // After the await self comes first, as this object may be gone. The exception is thrown
        // again even when there is no page to show it on.
        if (self && self->isShown())
            showPosErrorSnackBar(std::current_exception());
        throw;
    }
    if (self && self->isShown())
        showPosSnackBar(text("reportsSentToPrinter", "Report sent to printer"));
}

// Turns the outcome of the query into what the dialog shows. An error text wins over the display's
// own message, and the general "not connected" text fills in when both are missing, so the message
// is not left blank for want of an answer.
QVariantMap PosRegisterActions::customerDisplayDialogProperties(const std::optional<CustomerDisplayStatus> &status,
                                                                const std::optional<QString> &error)
{
    const bool connected = status && status->connected;
    QString message;
    if (error)
        message = *error;
    else if (status && !status->message.isEmpty())
        message = status->message;
    else
        message = text("shellCustomerDisplayUnavailable", "No USB customer display is connected.");
    // A missing status or a missing port both end as an empty string, so the dialog gets the same
    // keys whatever the query returned.
    const QString port = status && status->port ? status->port->trimmed() : QString();
    const QString device = status && status->device ? status->device->trimmed().toUpper() : QString();
    return {
        {QStringLiteral("connected"), connected},
        {QStringLiteral("statusText"), connected ? text("shellCustomerDisplayConnected", "Connected")
                                                 : text("shellCustomerDisplayDisconnected", "Not connected")},
        {QStringLiteral("message"), keepPathsWhole(message)},
        {QStringLiteral("port"), port},
        {QStringLiteral("device"), device},
    };
}

// Asks for the display's state and opens the dialog in either case: a failed query becomes a text
// in the dialog instead of an exception to the caller.
QCoro::Task<void> PosRegisterActions::showCustomerDisplayStatusDialog()
{
    QPointer<PosRegisterActions> self(this);
    if (!m_openers.customerDisplayStatus)
        m_openers = standardOpeners();
    std::optional<CustomerDisplayStatus> status;
    std::optional<QString> error;
    try {
        // The return value is not used. Standing inside the try, a failure here ends up in the
        // dialog like one from the query.
        CustomerDisplayBroker::instance();
        // Copied for the same reason as in open: the function must stay alive while its task is
        // awaited, even if m_openers changes meanwhile.
        auto query = m_openers.customerDisplayStatus;
        CustomerDisplayStatus answer = co_await query();
        status = answer;
    } catch (...) {
        // Leaves status empty, which customerDisplayDialogProperties reads as not connected.
        error = posUserFacingError(std::current_exception());
    }
    // Needed before open, which works on this object's own openers and so must not run once the
    // object is deleted.
    if (!self || !self->isShown())
        co_return;
    co_await open(QStringLiteral("customer_display_status"), customerDisplayDialogProperties(status, error));
}

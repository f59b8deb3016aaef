// Renders every shared control, dialog, sheet and toast of the UI kit in the
// light and the dark theme to PNG files, so that anyone can look at them:
//   kovra-gallery [output-folder] [scene-name ...]
// Run it under a display (scripts/gallery uses xvfb-run). With
// KOVRA_GALLERY_CONTRAST=<file> it also lists, in that file, every text whose
// contrast falls short of WCAG AA in a picture.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

#include "app/brevano_pos_app.h"
#include "app/pos_root_router.h"
#include "contrast_audit.h"
#include "support/quick_items.h"
#include "controls_gallery.h"
#include "customer_display_gallery.h"
#include "customer_pages_gallery.h"
#include "updates_status_gallery.h"
#include "usb_display_gallery.h"
#include "printing_health_gallery.h"
#include "printing_gallery.h"
#include "orders_gallery.h"
#include "waiter_gallery.h"
#include "kitchen_gallery.h"
#include "admin_gallery.h"
#include "menu_editor_gallery.h"
#include "admin_orders_gallery.h"
#include "menu_import_gallery.h"
#include "register_gallery.h"
#include "settings_gallery.h"
#include "reports_gallery.h"
#include "ticket_gallery.h"
#include "theme/pos_qml_setup.h"
#include "theme/pos_theme.h"
#include "widgets/pos_toast_host.h"

namespace {

// One picture to take, at a window size in pixels. The name does several jobs: it selects the QML
// file, names the PNG, is matched against the command line, and is searched by the prepare
// functions for prefixes and words. Renaming a scene can therefore change the data it is given.
struct Scene
{
    const char *name;
    int width;
    int height;
};

// Rendered from top to bottom, twice per row: light, then dark. A new row needs a QML file of the
// same name under qrc:/gallery/scenes. Some widths are one pixel apart, such as 419 and 420 or 959
// and 960, so rounding them would make the pair show the same layout width.
const Scene scenes[] = {
    {"controls", 1180, 860},
    {"empty-states", 1100, 480},
    {"search-field", 980, 330},
    {"FieldSelection", 400, 240},
    {"InputsAndSwitches", 560, 460},
    {"dialog-confirm", 1024, 700},
    {"dialog-confirm-destructive", 1024, 700},
    {"dialog-confirm-narrow", 380, 640},
    {"dialog-confirm-prices", 1024, 700},
    {"dialog-cancel-order", 1024, 860},
    {"dialog-mark-paid", 1024, 700},
    {"dialog-fullscreen", 600, 800},
    {"bottom-sheet", 600, 820},
    {"side-panel", 1280, 800},
    {"toast", 1024, 360},
    {"toast-error", 1024, 360},
    {"toast-refusal", 1024, 360},
    {"auth-wide", 1280, 800},
    {"auth-narrow", 900, 800},
    {"shell-startup", 1280, 800},
    {"shell-error", 1280, 800},
    {"shell-error-narrow", 900, 800},
    {"shell-placeholder", 1280, 800},
    {"shell-locked", 1280, 800},
    {"auth-setup-wide", 1280, 800},
    {"auth-setup-medium", 1024, 700},
    {"auth-setup-phone", 390, 844},
    {"auth-pair-wide", 1280, 800},
    {"auth-pair-medium", 1024, 700},
    {"auth-pair-phone", 390, 844},
    {"auth-login-wide", 1280, 800},
    {"auth-login-medium", 1024, 700},
    {"auth-login-phone", 390, 844},
    {"auth-login-paired-medium", 1024, 700},
    {"auth-login-dialog-medium", 1024, 700},
    {"auth-login-dialog-phone", 412, 915},
    {"auth-login-toast-medium", 1024, 700},
    {"auth-login-lockout-medium", 1024, 700},
    {"picker-terminal-toast-medium", 1024, 700},
    {"picker-context-wide", 1280, 800},
    {"picker-context-medium", 1024, 700},
    {"picker-context-phone", 390, 844},
    {"picker-context-branded", 1280, 800},
    {"picker-context-branded-phone", 390, 844},
    {"picker-mode-wide", 1280, 800},
    {"picker-mode-medium", 1024, 700},
    {"picker-mode-phone", 390, 844},
    {"picker-mode-back", 1366, 768},
    {"picker-mode-back-phone", 390, 844},
    {"picker-terminal-wide", 1280, 800},
    {"picker-terminal-medium", 1024, 700},
    {"picker-terminal-phone", 390, 844},
    {"picker-terminal-empty", 1024, 700},
    {"lock-wide", 1280, 800},
    {"lock-medium", 1024, 700},
    {"lock-laptop", 1366, 768},
    {"lock-phone", 390, 844},
    {"lock-phone-branded", 412, 915},
    {"lock-tablet", 800, 1280},
    {"lock-signout", 1024, 700},
    {"setpin-wide", 1280, 800},
    {"setpin-medium", 1024, 700},
    {"setpin-phone", 390, 844},
    {"setpin-error", 1024, 700},
    {"CatalogCards", 1110, 790},
    {"CatalogCards1024", 1024, 700},
    {"CatalogCards860", 860, 700},
    {"CatalogSetup419", 419, 860},
    {"CatalogSetup420", 420, 860},
    {"CatalogSetup680", 680, 700},
    {"CatalogLayoutPicker", 800, 600},
    {"RegisterDesktop", 1280, 800},
    {"RegisterDesktopTop", 1280, 800},
    {"RegisterDocked", 1920, 1080},
    {"RegisterWindow800", 800, 600},
    {"RegisterPhone", 850, 500},
    {"RegisterHandheld", 390, 844},
    {"RegisterHandheldEnd", 390, 844},
    {"Register1024", 1024, 700},
    {"Register1024Update", 1024, 700},
    {"Register860", 860, 700},
    {"Register1366", 1366, 768},
    {"RegisterTablet", 800, 1280},
    {"RegisterCartSheet", 390, 844},
    {"HeaderBar1280", 1280, 140},
    {"HeaderBar1279", 1279, 140},
    {"HeaderBar390", 390, 160},
    {"HeaderSettingsPanel", 1280, 860},
    {"HeaderShiftChips", 420, 280},
    {"HeaderDisplayStatus", 900, 600},
    {"HeaderDisplayStatusNone", 900, 600},
    {"HeaderDisplayStatusOne", 900, 600},
    {"CustomerDisplayFrames", 2060, 560},
    {"HeaderStoreClose", 900, 600},
    {"HeaderSignOut", 900, 600},
    {"HeaderWorkspace", 1000, 800},
    {"HeaderWorkspacePhone", 390, 844},
    {"CartPanelDesktop", 1024, 800},
    {"CartTotalsDialog", 1024, 800},
    {"CartWorkspaceSheet", 390, 844},
    {"CartPanelCompact", 1024, 700},
    {"CartPanelShort", 1024, 579},
    {"CartPanelSplit", 1280, 800},
    {"CartPanelWaiter", 1024, 800},
    {"CartPanelHandheld", 390, 844},
    {"CartPanelPhone", 412, 915},
    {"CartSummaryBar", 390, 200},
    {"CartModifier", 1024, 800},
    {"CartModifierPhone", 390, 844},
    {"CartModifierOptionOff", 1024, 800},
    {"CartDiscount", 1024, 860},
    {"CartDiscountNew", 390, 844},
    {"CartDiscountSign", 390, 844},
    {"CartQuickPayLayout", 1024, 700},
    {"CartTablePicker", 1280, 800},
    {"CartTablePickerPhone", 390, 844},
    {"PaymentCollect", 1280, 800},
    {"PaymentCollectPhone", 390, 844},
    {"PaymentCashShort", 1024, 800},
    {"PaymentCashComma", 1024, 800},
    {"PaymentCashChange", 700, 900},
    {"PaymentSplitReady", 1280, 800},
    {"PaymentSplitPaid", 1280, 800},
    {"PaymentSplitFailed", 1024, 700},
    {"PaymentSplitPhone", 412, 915},
    {"PaymentSplitMoved", 1280, 800},
    {"PaymentQr", 1024, 800},
    {"PaymentQrHurry", 1024, 800},
    {"PaymentQrUnavailable", 400, 700},
    {"PaymentQrCard", 412, 915},
    {"InputListening", 640, 560},
    {"InputAlreadyPrinted", 900, 600},
    {"InputScanToPrint", 900, 600},
    {"PrintingHealthFailure", 900, 640},
    {"PrintingHealthFailureRetrying", 900, 640},
    {"PrintingHealthFailureHeld", 900, 640},
    {"PrintingHealthFailureUnprintable", 900, 640},
    {"PrintingHealthPaperOut", 900, 640},
    {"PrintingHealthPaperOutResumed", 900, 640},
    {"PrintingHealthNoPrinter", 900, 640},
    {"PrintingHealthWarningMissing", 520, 320},
    {"PrintingHealthWarningPaper", 520, 320},
    {"PrintingHealthWarningNeedsSetup", 520, 320},
    {"PrintingHealthWarningError", 520, 320},
    {"PrintingHealthWarningHeld", 520, 320},
    {"PrintingHealthHeader", 1280, 140},
    {"PrinterSetupUsb", 1024, 900},
    {"PrinterSetupQueueHeld", 1024, 900},
    {"PrinterSetupLan", 1024, 1000},
    {"PrinterSetupLanPortRefused", 1024, 1000},
    {"PrinterSetupBluetoothSelected", 1024, 900},
    {"PrinterSetupBuiltIn", 900, 900},
    {"PrinterSetupPageEmpty", 690, 1000},
    {"PrinterSetupPageBluetoothScanning", 600, 1000},
    {"PrinterSetupPhoneBluetoothError", 390, 844},
    {"AlertBannerNew", 1280, 800},
    {"AlertBannerMarketplace", 1280, 800},
    {"ReportsShiftOpen", 1024, 820},
    {"ReportsShiftOpenComma", 1024, 820},
    {"ReportsShiftOverlay", 1280, 860},
    {"ReportsShiftOverlayBack", 390, 844},
    {"ReportsShiftCloseOver", 1024, 1000},
    {"ReportsShiftCloseShort", 1024, 1000},
    {"ReportsShiftCloseMoved", 1024, 1000},
    {"ReportsDayEndList", 1280, 800},
    {"ReportsMobileTab", 420, 860},
    {"ReportsOverview", 900, 1900},
    {"ReportsOverviewNarrow", 600, 1900},
    {"ReportsSales", 900, 1500},
    {"ReportsInsights", 520, 900},
    {"NotificationsFull", 1280, 800},
    {"NotificationsEmpty", 1280, 800},
    {"OrderPlacedNotice", 1024, 300},
    {"OrderCardsHeld", 1560, 760},
    {"OrderCardsOrders", 1900, 880},
    {"OrderCardsReloaded", 1320, 640},
    {"OrdersPanelHeld", 1280, 800},
    {"OrdersPanelOrders", 1280, 800},
    {"OrdersPanelCancelled", 1280, 800},
    {"OrdersPanelCancelledCloseTip", 1366, 768},
    {"OrdersPanelError", 1280, 800},
    {"OrdersPanelEmptyOnline", 1280, 800},
    {"OrdersPanelEmptyPlatform", 1280, 800},
    {"OrdersSheetHeld", 600, 900},
    {"OrdersSheetOrders", 600, 900},
    {"OrdersSheetCancelled", 600, 900},
    {"OrdersSheetEmptyHeld", 600, 900},
    {"KitchenShell1920", 1920, 1080},
    {"KitchenShell1366", 1366, 768},
    {"KitchenSortTip1366", 1366, 768},
    {"KitchenStationTip1366", 1366, 768},
    {"KitchenShell800", 800, 1280},
    {"KitchenShell1024", 1024, 700},
    {"KitchenShell1024Update", 1024, 700},
    {"KitchenShell1024Open", 1024, 700},
    {"KitchenShell860", 860, 700},
    {"KitchenShellOffline1024", 1024, 700},
    {"KitchenMenu1024", 1024, 700},
    {"KitchenCards", 1570, 1500},
    {"KitchenDockStates", 1780, 900},
    {"KotFilterOrder", 1024, 800},
    {"KotResetTime", 1024, 700},
    {"RegisterSettings390", 390, 844},
    {"RegisterSettingsExpanded390", 390, 844},
    {"RegisterSettingsCustomize390", 390, 844},
    {"RegisterSettings1280", 1280, 800},
    {"RegisterSettingsExpanded1280", 1280, 800},
    {"RegisterSettingsCustomize1280", 1280, 800},
    {"SettingsAppearance", 900, 760},
    {"SettingsLanguage", 800, 560},
    {"SettingsAutoLock", 1280, 800},
    {"SettingsSound", 900, 820},
    {"SettingsSoundTap", 900, 820},
    {"SettingsKitchenSound", 900, 720},
    {"SettingsShortcuts", 900, 900},
    {"SettingsAbout", 1280, 800},
    {"SettingsAboutPhone", 390, 844},
    {"SettingsTerms", 1280, 800},
    {"SettingsPrivacy", 390, 844},
    {"SettingsHelpWide", 1280, 800},
    {"SettingsHelpNarrow", 390, 844},
    {"SettingsHelpNoMatch", 1280, 800},
    {"SettingsNavBar", 390, 220},
    {"SettingsLogos", 900, 420},
    {"DisplayPairingNetworks", 1280, 900},
    {"DisplayPairingNarrow", 700, 1100},
    {"DisplayPairingUnavailable", 1100, 760},
    {"DisplayPairingConnected", 1280, 900},
    {"OrderBoard", 1280, 800},
    {"OrderBoardCompact", 899, 900},
    {"OrderBoardOffline", 1280, 800},
    {"OrderBoardSetup", 1280, 800},
    {"OrderBoardSetupRefused", 1280, 800},
    {"OrderBoardSetupPin", 1280, 800},
    {"OrderBoardSetupPinCompact", 600, 900},
    {"CartMirror", 1280, 860},
    {"CartMirrorCompact", 759, 900},
    {"CartMirrorEmptyError", 1024, 760},
    {"DqrImages", 1280, 1000},
    {"DqrImagesNarrow", 700, 1200},
    {"DqrImagesEmpty", 1280, 900},
    {"UpdateCheckOptional", 900, 760},
    {"UpdateBannerPhone", 412, 915},
    {"UpdateCheckPhone", 360, 780},
    {"UpdateCheckNoLink", 900, 700},
    {"UpdateCheckRequired", 900, 700},
    {"UpdateCheckChecking", 900, 600},
    {"UpdateCheckFailed", 900, 600},
    {"UpdateCheckUpToDate", 900, 600},
    {"UpdateDownloading", 700, 520},
    {"UpdateDownloadFailed", 700, 520},
    {"UpdateDownloadKept", 700, 520},
    {"UpdateDownloadDone", 700, 520},
    {"SystemStatusReady", 760, 640},
    {"SystemStatusAttention", 760, 640},
    {"OfflineStatus", 900, 420},
    {"AdminHub", 1280, 800},
    {"AdminHubNarrow", 700, 900},
    {"AdminHubLocked", 1024, 640},
    {"AdminTables", 1280, 800},
    {"AdminTimeSlots", 1280, 900},
    {"AdminTimeSlotEditor", 1280, 900},
    {"AdminTimeSlotEditorAllDay", 1280, 900},
    {"AdminTableEditor", 700, 900},
    {"AdminHours", 1024, 1100},
    {"WaiterShellPhone", 412, 915},
    {"WaiterShellDesktop", 1280, 800},
    {"WaiterTablesFiltered", 390, 844},
    {"WaiterTableActionsSheet", 959, 800},
    {"WaiterTableActionsPanel", 960, 800},
    {"WaiterTableActionsHeld", 412, 915},
    {"WaiterTableActionsPaid", 412, 915},
    {"WaiterTableActionsBillUnsent", 412, 915},
    {"WaiterOpenTable", 390, 844},
    {"WaiterOrderEntry", 412, 915},
    {"WaiterOrderEntryDesktop", 1280, 800},
    {"WaiterOrderEntryPartPaid", 1280, 800},
    {"WaiterPreview", 390, 844},
    {"WaiterPreviewPartPaid", 390, 844},
    {"WaiterKotSent", 390, 844},
    {"WaiterOrderEntrySent", 412, 915},
    {"WaiterOrders", 390, 844},
    {"WaiterBillRequest", 390, 844},
    {"WaiterBillRequested", 390, 844},
    {"WaiterProfile", 390, 844},
    {"MenuEditor", 1280, 800},
    {"MenuEditorHandheld", 390, 844},
    {"MenuGuideWide", 1400, 900},
    {"MenuGuideNarrow", 700, 1000},
    {"MenuItemForm", 1280, 900},
    {"MenuItemSameName", 1280, 900},
    {"MenuCategoryForm", 1280, 900},
    {"MenuPhotoEmpty", 600, 700},
    {"MenuWebcamNoCamera", 1024, 720},
    {"MenuWebcamLive", 1024, 720},
    {"MenuModifiers", 1280, 800},
    {"MenuModifierForm", 1280, 900},
    {"MenuModifierFormFailed", 1280, 900},
    {"MenuReorderWide", 1280, 800},
    {"MenuReorderNarrow", 390, 844},
    {"AdminOrders", 1280, 800},
    {"AdminOrderPending", 560, 1900},
    {"AdminOrderCancelled", 420, 1400},
    {"AdminOrderDelivered", 560, 1100},
    {"MenuImportSources", 1280, 900},
    {"MenuImportFileSheet", 700, 600},
    {"MenuImportListening", 1366, 300},
    {"MenuImportListeningNarrow", 360, 300},
    {"MenuImportOutlet", 1280, 800},
    {"MenuImportUpload", 1280, 1000},
    {"MenuImportReading", 1280, 1000},
    {"MenuImportReview", 1280, 1300},
    {"MenuImportReviewNarrow", 390, 1300},
    {"MenuImportPublishing", 1280, 1000},
    {"MenuImportPublished", 1280, 700},
    {"MenuImportFailed", 1280, 700},
    {"PopupComboBox", 420, 380},
    {"PopupMenu", 420, 460},
    {"PopupFileDialog", 900, 600},
};

// The shell scenes draw the router for one register state.
PosRootRouter *shellRouter()
{
    // Created on the first call and kept until the process ends. main() publishes this same object
    // to QML, which is why setShellState() can change what the shell scenes draw without
    // publishing anything again.
    static PosRootRouter *router = new PosRootRouter();
    return router;
}

// Called for each scene, shell or not. The input is built anew each time, so an error or lock from
// an earlier scene cannot stay behind. A name that matches no branch, such as "shell-startup",
// keeps the default phase.
void setShellState(const QString &scene)
{
    PosRouterInput input;
    input.canUseRegister = true;
    input.workMode = PosWorkMode::register_;
    if (scene.startsWith(QLatin1String("shell-error"))) {
        // The prefix catches "shell-error" and "shell-error-narrow" alike, but only the exact name
        // below gets a message, so the narrow picture shows the error page without a text of its
        // own.
        input.phase = PosAppPhase::error;
        if (scene == QLatin1String("shell-error"))
            input.errorMessage = QStringLiteral("The server did not answer in time. Try again.");
    } else if (scene == QLatin1String("shell-placeholder")) {
        input.phase = PosAppPhase::login;
    } else if (scene == QLatin1String("shell-locked")) {
        input.phase = PosAppPhase::locked;
    }
    shellRouter()->setInput(input);
}

// Lets animations, timers and loading go on for at least this long; the last round of events may
// run a little over. Each round returns as soon as nothing is pending, so the loop keeps polling
// instead of sleeping.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents leaves deleteLater() to a running event loop, and the
        // gallery never runs one: without this, every scene's state would live
        // on and its timers would toast over later pictures.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Null when KOVRA_GALLERY_CONTRAST is unset or its file cannot be opened; the caller then skips
// the audit and the pictures are still made.
QTextStream *contrastReport()
{
    // Static, because the stream keeps a pointer to the file and both serve all the pictures of
    // the run.
    static QFile file(qEnvironmentVariable("KOVRA_GALLERY_CONTRAST"));
    static QTextStream *stream = nullptr;
    // The file is opened once, for appending, so the findings of an earlier run stay in it. If
    // opening fails, the stream stays null and the next picture tries again.
    if (!stream && !file.fileName().isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        stream = new QTextStream(&file);
    return stream;
}

// Takes one picture in one theme: sets the theme and the sample state, loads the scene in a new
// window, waits, grabs, then clears up and saves. The state has to be ready before the component
// is created, because the scene's bindings read the context properties as soon as it loads. False
// means that the frame could not be created or the picture could not be grabbed or saved.
bool renderScene(QQmlEngine &engine, const Scene &scene, bool dark, const QDir &out)
{
    // The theme is shared by the whole process, so it is set before anything is built and before
    // the canvas colour is read for the window.
    PosTheme::setBrightness(dark ? PosBrightness::dark : PosBrightness::light);
    setShellState(QLatin1String(scene.name));
    // These calls are made for each scene, whatever its name, and must not be narrowed to the
    // matching one: the kitchen and customer page calls, for example, are also what takes the
    // previous scene's objects away from QML.
    prepareGalleryRegister(engine, QLatin1String(scene.name));
    prepareGalleryTicket(engine, QLatin1String(scene.name));
    prepareGalleryControls(engine, QLatin1String(scene.name));
    prepareGalleryPrintingHealth(engine, QLatin1String(scene.name));
    prepareGalleryPrinting(engine, QLatin1String(scene.name));
    prepareGalleryOrders(engine, QLatin1String(scene.name));
    prepareGalleryKitchen(engine, QLatin1String(scene.name));
    prepareGallerySettings(engine, QLatin1String(scene.name));
    prepareGalleryCustomerDisplay(engine, QLatin1String(scene.name));
    prepareGalleryCustomerPages(engine, QLatin1String(scene.name));
    prepareGalleryUpdates(engine, QLatin1String(scene.name));
    prepareGalleryUsbDisplay(engine, QLatin1String(scene.name));
    prepareGalleryAdmin(engine, QLatin1String(scene.name));
    prepareGalleryMenuEditor(engine, QLatin1String(scene.name));
    prepareGalleryAdminOrders(engine, QLatin1String(scene.name));
    prepareGalleryMenuImport(engine, QLatin1String(scene.name));
    prepareGalleryReports(engine, QLatin1String(scene.name));
    prepareGalleryWaiter(engine, QLatin1String(scene.name));
    // A new window for each picture, so size, focus and pointer state do not carry over. Being
    // local, it also goes away on the early return below.
    QQuickWindow window;
    window.resize(scene.width, scene.height);
    // Shows wherever the scene paints nothing, so those parts follow the theme too.
    window.setColor(PosTheme::canvas());

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/gallery/GalleryFrame.qml")));
    // The URL is passed as an initial property so that it is already set when the frame's bindings
    // are first evaluated. "toast" becomes qrc:/gallery/scenes/toast.qml.
    QObject *object = component.createWithInitialProperties(
        {{QStringLiteral("sceneUrl"), QStringLiteral("qrc:/gallery/scenes/%1.qml").arg(QLatin1String(scene.name))}},
        engine.rootContext());
    auto *root = qobject_cast<QQuickItem *>(object);
    // Null in two cases: creation failed, or the root object is not an item. In the second case
    // object still exists, so it is deleted; in the first, deleting null does nothing.
    if (!root) {
        std::fprintf(stderr, "%s: %s\n", scene.name, qPrintable(component.errorString()));
        delete object;
        return false;
    }
    // An item without a parent item is not drawn. This sets only the visual parent and gives the
    // window no ownership, hence the delete further down.
    root->setParentItem(window.contentItem());
    // The content item does not resize its children, so the frame is given the window's size here.
    root->setSize(QSizeF(scene.width, scene.height));
    window.show();
    // Focus is only drawn as active in an active window, which matters for fields with a cursor or
    // a focus ring.
    window.requestActivate();
    // Entrances run up to ~500 ms; give them time to end.
    settle(1100);
    // A tooltip scene rests the pointer on its control until the tip shows.
    static const QHash<QString, QString> hoverTargets{{QStringLiteral("KitchenSortTip1366"), QStringLiteral("kitchenSortChip")},
                                                      {QStringLiteral("KitchenStationTip1366"), QStringLiteral("kitchenStationChip")},
                                                      {QStringLiteral("OrdersPanelCancelledCloseTip"), QStringLiteral("ordersClose")}};
    // Scenes that are not in the table give an empty string and skip the hover step with its extra
    // wait.
    if (const QString target = hoverTargets.value(QLatin1String(scene.name)); !target.isEmpty()) {
        // If the control is not found, the picture is still taken, just without a tooltip.
        if (QQuickItem *item = findVisibleItem(window.contentItem(), target)) {
            // The middle of the control in window coordinates: for one 120 by 32 in size, the
            // point (60, 16) mapped from the item to the scene.
            const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            // A move with no button held, so the control is hovered and not pressed. It goes
            // straight to the window and leaves the real pointer where it is.
            QMouseEvent move(QEvent::MouseMove, at, window.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &move);
            // Covers the delay before the tip opens and its fade in.
            settle(900);
        }
    }
    // Has to come while the window is shown and the scene still exists. The audit below takes both
    // the picture and the window's items, so nothing may change between the two.
    const QImage image = window.grabWindow();
    if (QTextStream *report = contrastReport())
        auditGalleryContrast(window, image, QLatin1String(scene.name), dark, *report);
    // Deleted at once and not with deleteLater(), so that the scene is gone before the next one
    // changes the theme and the context properties it is bound to.
    delete root;
    // Gives deletions and events queued by the teardown time to run before the next scene is
    // prepared.
    settle(50);
    // The toast host is a single instance that outlives the window, so a toast still up would
    // appear in the next picture. Passing the current serial aims at the toast showing now,
    // including one raised during the wait above.
    PosToastHost::instance()->dismiss(PosToastHost::instance()->serial());

    // The scene "toast" gives "toast-light.png" and "toast-dark.png"; files left by an earlier run
    // are overwritten.
    const QString file = out.filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(scene.name),
                                                                       dark ? QStringLiteral("dark") : QStringLiteral("light")));
    // Checked only after the cleaning up, so a failed picture leaves no scene or toast behind for
    // the next.
    if (image.isNull() || !image.save(file)) {
        std::fprintf(stderr, "%s: could not grab or save %s\n", scene.name, qPrintable(file));
        return false;
    }
    // Paths of saved pictures go to standard output and problems to standard error, so a script
    // can read the list on its own.
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

// Sets up one engine and the sample back ends, then renders the chosen scenes in both themes. The
// exit code is 0 only if the output folder could be made and no picture failed.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv); // Qt Charts needs it
    // Qt Quick Controls fixes its style when it is first loaded, so this comes before the engine
    // and all QML.
    posUseMaterialStyle();

    // Drops the program's own name. With "out toast AdminHub", the folder is "out" and the scenes
    // are "toast" and "AdminHub".
    const QStringList args = app.arguments().mid(1);
    // The first argument is always taken as the folder, so scene names can only follow one:
    // "toast" alone would write all the scenes to a folder called "toast".
    const QString outPath = args.value(0, QStringLiteral("gallery"));
    const QStringList only = args.mid(1);
    QDir out(outPath);
    // Creates missing parent folders as well, and succeeds if the folder is already there.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outPath));
        return 1;
    }

    // Shared by all scenes, so context properties last from one picture to the next until they are
    // set again. Declared after app, it is destroyed before it.
    QQmlEngine engine;
    installPosQml(engine);
    // Must be given the router that setShellState() changes, or the shell scenes would all look
    // the same.
    BrevanoPosApp::publishShell(engine, shellRouter());
    // A sample back end that does not start is reported but is no failure: its scenes are still
    // rendered with what they have, and the exit code does not change.
    if (!startGalleryRegister(engine))
        std::fprintf(stderr, "register scenes: the offline register did not start\n");
    if (!startGalleryKitchen(engine))
        std::fprintf(stderr, "kitchen scenes: the sample kitchen board did not load\n");
    if (!startGalleryAdmin(engine))
        std::fprintf(stderr, "back-office scenes: the sample back office did not load\n");
    if (!startGalleryWaiter(engine))
        std::fprintf(stderr, "waiter scenes: the sample floor did not load\n");
    if (!startGalleryMenuEditor(engine))
        std::fprintf(stderr, "menu editor scenes: the sample menu did not load\n");

    // Counts pictures, not scenes: one that fails in both themes adds 2.
    int failures = 0;
    for (const Scene &scene : scenes) {
        // With no names given, all scenes are rendered. Otherwise the whole name has to match,
        // including upper and lower case.
        if (!only.isEmpty() && !only.contains(QLatin1String(scene.name)))
            continue;
        // Each theme goes through the full preparation again, so the dark picture does not start
        // from what the light one left in the sample state.
        for (bool dark : {false, true}) {
            if (!renderScene(engine, scene, dark, out))
                ++failures;
        }
    }
    // A failure does not end the run early; the remaining pictures are still made and the result
    // is reported here.
    return failures == 0 ? 0 : 1;
}

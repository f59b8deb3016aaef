/*
 * Turns key presses, wedge scans and broadcast codes into register actions, and decides at each
 * moment whether the register may have them. start() puts two handlers on the keyboard registry,
 * two cards on the money scan guard and a connection on the device broadcast; dispose() takes them
 * back. Codes from both roads meet in deliver(), which filters them and hands them to the scan
 * dispatch, while shortcut keys become an intent that runIntent() carries out. Asynchronous work
 * begun here goes through runDetached(), which reports its failures, and a coroutine that still
 * needs the object after a wait checks a QPointer to it first.
 */
#include "screens/register/input/pos_register_input_state.h"

#include <QDebug>
#include <QQuickWindow>
#include <QTimer>

#include "app/pos_display_mode.h"
#include "l10n/pos_translation_store.h"
#include "providers/kitchen_controller.h"
#include "providers/pos_controller.h"
#include "screens/register/catalog/pos_catalog_state.h"
#include "screens/register/input/imin_scanner_payloads.h"
#include "screens/register/input/pos_keyboard_handlers.h"
#include "screens/register/input/pos_money_scan_guard.h"
#include "screens/register/pos_shell_state.h"
#include "services/pos_user_facing_error.h"
#include "services/printing/print_job_coordinator.h"
#include "services/printing/printer_status_service.h"
#include "services/scanner_connection_service.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_shortcuts_help.h"
#include "widgets/pos_toast_host.h"

namespace {

QString text(const char *key, const char *english)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english));
}

// Depth-first search for the first visible item named "searchInput". A hidden child is skipped
// with everything below it, and a null root gives null.
QQuickItem *findSearchInput(QQuickItem *item)
{
    if (!item)
        return nullptr;
    if (item->objectName() == u"searchInput" && item->isVisible())
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (!child->isVisible())
            continue;
        if (QQuickItem *found = findSearchInput(child))
            return found;
    }
    return nullptr;
}

// The scan flow's own dialogs: the next code scanned while one is open is
// meant for the register.
const QStringList &scanDialogs()
{
    // Compared as whole strings with the presenter's content role, so a QML file moved or renamed
    // without a change here would count as a blocking dialog and turn the wedge off beneath it.
    static const QStringList dialogs{QStringLiteral("qrc:/widgets/PosScanToPrintDialog.qml"),
                                     QStringLiteral("qrc:/screens/register/input/PosReceiptAlreadyPrintedDialog.qml")};
    return dialogs;
}

// True as soon as one overlay is a modal dialog that is neither closing nor one of the scan flow's
// own. Without a presenter nothing can lie over the register, so the answer is false.
bool dialogOverRegister()
{
    const PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
    if (!overlays)
        return false;
    for (int row = 0; row < overlays->rowCount(); ++row) {
        const QModelIndex index = overlays->index(row);
        if (index.data(PosOverlayPresenter::ClosingRole).toBool()
            || !index.data(PosOverlayPresenter::BarrierModalRole).toBool()
            || index.data(PosOverlayPresenter::FormRole).toString() != posOverlayFormName(PosOverlayForm::dialog))
            continue;
        // A scan dialog does not end the walk: with one of those in row 0 and a discount dialog in
        // row 1, the answer is still true.
        if (!scanDialogs().contains(index.data(PosOverlayPresenter::ContentRole).toString()))
            return true;
    }
    return false;
}

} // namespace

PosRegisterInputState::PosRegisterInputState(QObject *parent)
    : QObject(parent)
    , m_dispatch(new PosScanDispatch(this))
{
    confirm = posConfirmWithDialog;
    toggleFullscreenWindow = [] { return PosDisplayMode::toggle(); };
    QPointer<PosRegisterInputState> self(this);
    // The callbacks below hold a QPointer instead of a bare this, so a call that comes after the
    // object is gone does nothing.
    m_scan = std::make_unique<OrderBarcodeScan>([self](const QString &code) {
        if (self)
            self->deliver(code, false);
    });
    m_scan->setLockedCheck([self] { return self && self->locked(); });
    m_scan->setTypingCallback([self](const QString &typed) {
        if (self)
            self->typeIntoSearch(typed);
    });
    m_dispatch->neighbours().itemTap = [self](MenuItem item) -> QCoro::Task<void> {
        if (self)
            co_await self->tapItem(std::move(item));
    };
    connect(m_dispatch, &PosScanDispatch::changed, this, &PosRegisterInputState::changed);
}

void PosRegisterInputState::setScanClock(std::function<qint64()> clock)
{
    m_scan->setClock(std::move(clock));
}

PosRegisterInputState::~PosRegisterInputState()
{
    // dispose() does its work once, so it does no harm when the screen has already called it.
    dispose();
}

QObject *PosRegisterInputState::shellObject() const { return m_shell; }
QObject *PosRegisterInputState::controllerObject() const { return m_controller; }
QObject *PosRegisterInputState::printJobsObject() const { return m_dispatch ? m_dispatch->printJobs() : nullptr; }
QObject *PosRegisterInputState::printerStatusObject() const
{
    return m_dispatch ? m_dispatch->printerStatus() : nullptr;
}
QObject *PosRegisterInputState::kitchenObject() const { return m_dispatch ? m_dispatch->kitchen() : nullptr; }
QObject *PosRegisterInputState::scannerStatusObject() const { return m_scannerStatus; }

void PosRegisterInputState::setShellObject(QObject *shell)
{
    // An object of another type casts to null and so clears the shell, just as passing null does;
    // the other setters that cast behave alike.
    m_shell = qobject_cast<PosShellState *>(shell);
    emit changed();
}

void PosRegisterInputState::setControllerObject(QObject *controller)
{
    m_controller = qobject_cast<PosController *>(controller);
    // The dispatch must work on the same controller as this object, so both are changed together,
    // null included.
    m_dispatch->setController(m_controller);
    emit changed();
}

void PosRegisterInputState::setSearchRoot(QQuickItem *root)
{
    // The root does more than hold the search field: its visibility tells whether another screen
    // is in front, and its window is where popup focus is looked for. With no root set, the
    // register counts as visible and no popup is found.
    m_searchRoot = root;
    emit changed();
}

void PosRegisterInputState::setPrintJobsObject(QObject *printJobs)
{
    // Held by the dispatch alone; the getter reads it back from there, so no second copy can fall
    // out of step.
    m_dispatch->setPrintJobs(qobject_cast<PrintJobCoordinator *>(printJobs));
    emit changed();
}

void PosRegisterInputState::setPrinterStatusObject(QObject *status)
{
    m_dispatch->setPrinterStatus(qobject_cast<PrinterStatusService *>(status));
    emit changed();
}

void PosRegisterInputState::setKitchenObject(QObject *kitchen)
{
    m_dispatch->setKitchen(qobject_cast<KitchenController *>(kitchen));
    emit changed();
}

void PosRegisterInputState::setScannerStatusObject(QObject *status)
{
    m_scannerStatus = qobject_cast<ScannerConnectionService *>(status);
    emit changed();
}

bool PosRegisterInputState::scanPrinting() const
{
    return m_dispatch && m_dispatch->scanPrinting();
}

// --- Lifecycle ---

void PosRegisterInputState::start()
{
    // m_started is not reset by dispose(), and a disposed object stays disposed, so the handlers
    // can be registered one time at most.
    if (m_started || m_disposed)
        return;
    m_started = true;
    QPointer<PosRegisterInputState> self(this);
    // The opening-float card covers the register in place, not as an overlay;
    // a surface opened over it takes its own keys.
    PosMoneyScanGuard *guard = PosMoneyScanGuard::instance();
    // Added without fieldsKeepKeys, so this card guards even while its own amount field has the
    // focus; the dialog card below passes true and leaves a focused field its keys.
    m_floatCardId = guard->addCard([self] {
        return self && self->floatCardShown()
               && !(PosOverlayPresenter::instance() && !PosOverlayPresenter::instance()->topContent().isEmpty());
    });
    // Under a dialog the wedge is off, so a scan there is refused aloud
    // rather than lost; a field on the dialog takes what is typed into it.
    m_dialogCardId = guard->addCard(
        [self] { return self && !self->locked() && self->scannerSeesTheRegister() && dialogOverRegister(); }, true);
    // The guard's instance() above has already registered its own key handler by now, so that one
    // is in the registry before the two added here.
    PosKeyboardHandlers *keyboard = PosKeyboardHandlers::instance();
    m_scannerHandlerId = keyboard->addHandler([self](const PosKeyPress &press, bool textField) {
        return self && self->handleScannerKey(press, textField);
    });
    m_clearHandlerId = keyboard->addHandler([self](const PosKeyPress &press, bool) {
        return self && self->handleClearCartKey(press);
    });
    // Broadcast codes do not pass through the key handlers, so neither scannerListens() nor the
    // money guard is asked about them here.
    m_broadcast = connect(IminScannerPayloads::instance(), &IminScannerPayloads::payload, this,
                          [this](const QString &code) { deliver(code, true); });
}

void PosRegisterInputState::dispose()
{
    if (m_disposed)
        return;
    // Set before anything is taken down: isMounted() turns false, and a coroutine that resumes
    // later stops at its check instead of acting on a closed screen.
    m_disposed = true;
    PosKeyboardHandlers *keyboard = PosKeyboardHandlers::instance();
    if (m_scannerHandlerId)
        keyboard->removeHandler(m_scannerHandlerId);
    if (m_clearHandlerId)
        keyboard->removeHandler(m_clearHandlerId);
    // Zero means not registered. If start() never ran, the ids are still zero and the removals are
    // skipped.
    m_scannerHandlerId = m_clearHandlerId = 0;
    for (int *card : {&m_floatCardId, &m_dialogCardId}) {
        if (*card)
            PosMoneyScanGuard::instance()->removeCard(*card);
        *card = 0;
    }
    disconnect(m_broadcast);
    if (m_scan)
        m_scan->dispose();
    if (m_dispatch)
        m_dispatch->dispose();
}

bool PosRegisterInputState::locked() const
{
    // Without a controller there is no phase to read, and the register counts as unlocked.
    return m_controller && m_controller->phase() == PosAppPhase::locked;
}

// Stricter than scannerListens(): one overlay of whatever kind is enough to say no. With just the
// cart panel open, Shift+Delete is left alone here while a scan still goes through.
bool PosRegisterInputState::registerOnTop() const
{
    if (locked())
        return false;
    if (m_shell && m_shell->setPinOpen())
        return false;
    // Another screen in front (the register kept beneath it) keeps its keys.
    if (m_searchRoot && !m_searchRoot->isVisible())
        return false;
    PosOverlayPresenter *presenter = PosOverlayPresenter::instance();
    if (presenter && presenter->count() > 0)
        return false;
    return !focusInPopup();
}

bool PosRegisterInputState::focusInPopup() const
{
    // With no search root or no window the walk below starts at null and the answer is false.
    QQuickWindow *window = m_searchRoot ? m_searchRoot->window() : nullptr;
    // A menu, list or dialog of the controls lives on the window's popup layer.
    for (QQuickItem *item = window ? window->activeFocusItem() : nullptr; item; item = item->parentItem()) {
        // Matched by class name on each ancestor of the focused item, since a popup's content sits
        // somewhere below the overlay item and not directly in it.
        if (item->inherits("QQuickOverlay"))
            return true;
    }
    return false;
}

// --- Keyboard-wide handlers ---

bool PosRegisterInputState::handleScannerKey(const PosKeyPress &press, bool textFieldFocused)
{
    if (m_disposed || !m_scan)
        return false;
    // While the wedge is off the key is not shown to the scan buffer at all, so it can neither
    // start nor lengthen a run there.
    if (!scannerListens())
        return false;
    return m_scan->handleKeyEvent(press, textFieldFocused);
}

bool PosRegisterInputState::scannerSeesTheRegister() const
{
    // Both halves are negated, so a missing shell or search root counts as nothing in the way.
    return !(m_shell && m_shell->setPinOpen()) && !(m_searchRoot && !m_searchRoot->isVisible());
}

// The dialog card's check in start() is built from locked(), scannerSeesTheRegister() and
// dialogOverRegister() and not from this method, because this one asks the guard, and the guard
// asks its cards. A card that called it would go round in a circle.
bool PosRegisterInputState::scannerListens() const
{
    if (locked() || !scannerSeesTheRegister())
        return false;
    // A dialog is a question or a form being answered: what is typed on it,
    // even at a scanner's pace with no field focused, is no sale. Sheets and
    // side panels beside the register (the cart on a phone, the kitchen dock)
    // still take scans.
    if (dialogOverRegister())
        return false;
    // Keys typed on a money dialog are the cashier's, even with no field
    // focused, and a scan there is refused whole: neither reaches the ticket.
    return !PosMoneyScanGuard::instance()->active();
}

bool PosRegisterInputState::floatCardShown() const
{
    // The shell stays blocked under the lock and behind another screen too, so both are ruled out
    // here; otherwise the card would guard keys meant for what is in front of it.
    return m_shell && m_shell->blocked() && !locked() && !(m_searchRoot && !m_searchRoot->isVisible());
}

bool PosRegisterInputState::handleClearCartKey(const PosKeyPress &press)
{
    if (press.phase != PosKeyPress::Phase::down || !press.shift)
        return false;
    if (press.key != Qt::Key_Delete && press.key != Qt::Key_Backspace)
        return false;
    // While locked nothing reaches the register, and a sheet, dialog or page
    // over it keeps the key for itself.
    if (m_disposed || !registerOnTop())
        return false;
    // The key is taken even when there is nothing to clear: clearCartShortcut() finds that out
    // itself and returns without a question.
    runDetached(clearCartShortcut());
    return true;
}

void PosRegisterInputState::deliver(const QString &code, bool fromBroadcast)
{
    if (m_disposed)
        return;
    // Scanners may add spaces or line ends: " 1234\r" goes on as "1234", and a code of nothing but
    // white space ends here.
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return;
    // One filter sees the codes of both roads and is told which road each took. A refused code
    // stops before markInput(), so it does not count as scanner activity.
    if (!m_filter.accept(trimmed, fromBroadcast))
        return;
    if (m_scannerStatus)
        m_scannerStatus->markInput();
    QPointer<PosScanDispatch> dispatch = m_dispatch;
    // The lambda captures nothing and takes its state as parameters, because parameters are copied
    // into the coroutine's frame. Captures would live in the temporary lambda and be gone after
    // the first suspension.
    runDetached([](QPointer<PosScanDispatch> dispatch, QString code) -> QCoro::Task<void> {
        if (dispatch)
            co_await dispatch->handleScannedPayload(code);
    }(dispatch, trimmed));
}

// --- Bindings ---

bool PosRegisterInputState::handleKey(int key, int modifiers, const QString &text, bool autoRepeat)
{
    return handleShortcut(PosKeyPress::fromQml(key, modifiers, text, autoRepeat));
}

bool PosRegisterInputState::handleShortcut(const PosKeyPress &press)
{
    // Not built while no shift is open, nor while locked.
    if (m_disposed || locked() || (m_shell && m_shell->blocked()))
        return false;
    const std::optional<RegisterShortcutIntent> intent = registerShortcutIntentFor(press);
    if (!intent)
        return false;
    // Catches what an action throws at once, such as park, pay or lock. Failures of the detached
    // actions do not arrive here; runDetached() reports those.
    try {
        runIntent(*intent);
    } catch (...) {
        qWarning().noquote() << "[INPUT] shortcut failed:" << posUserFacingError(std::current_exception());
        showPosErrorSnackBar(std::current_exception());
    }
    // The key is used up once an intent was found, even if the action did nothing or failed.
    return true;
}

void PosRegisterInputState::runIntent(RegisterShortcutIntent intent)
{
    PosController *controller = m_controller;
    // Needed by park and pay alone; with an empty cart or a busy controller those two keys are
    // taken without effect.
    const bool canSubmitCart = controller && !controller->cart().isEmpty() && !controller->busy();
    switch (intent) {
    case RegisterShortcutIntent::focusSearch:
        focusSearch();
        break;
    case RegisterShortcutIntent::park:
        if (canSubmitCart && m_shell)
            m_shell->park();
        break;
    case RegisterShortcutIntent::pay:
        if (canSubmitCart && m_shell)
            m_shell->pay(controller->selectedPaymentMethod());
        break;
    case RegisterShortcutIntent::openHeld:
        runDetached(openHeldOrders());
        break;
    case RegisterShortcutIntent::lock:
        if (controller)
            controller->lockSession();
        break;
    case RegisterShortcutIntent::clearCart:
        runDetached(clearCartShortcut());
        break;
    case RegisterShortcutIntent::fullscreen:
        runDetached(toggleFullscreen());
        break;
    case RegisterShortcutIntent::shortcutsHelp:
        runDetached(showPosShortcutsDialog());
        break;
    }
}

void PosRegisterInputState::focusSearch()
{
    if (QQuickItem *input = findSearchInput(m_searchRoot))
        input->forceActiveFocus(Qt::ShortcutFocusReason);
}

void PosRegisterInputState::typeIntoSearch(const QString &typed)
{
    // Under a sheet, or with the catalog dimmed, the search is not the person's to type into.
    if (m_disposed || !registerOnTop() || (m_shell && m_shell->blocked()))
        return;
    QQuickItem *input = findSearchInput(m_searchRoot);
    // Already in the search (the "/" shortcut put it there): the keys went there too.
    if (!input || input->hasActiveFocus())
        return;
    // The focus moves first, so the keys that follow go straight into the field and do not come
    // back through this method.
    input->forceActiveFocus(Qt::OtherFocusReason);
    // Appended to what is there: "co" in the field and "la" typed give "cola", and the cursor is
    // then set to 4 so that the next key continues the word.
    const QString text = input->property("text").toString() + typed;
    input->setProperty("text", text);
    input->setProperty("cursorPosition", int(text.size()));
}

QCoro::Task<void> PosRegisterInputState::openHeldOrders()
{
    if (!m_shell || !m_shell->neighbours().openOrders)
        co_return;
    QPointer<PosRegisterInputState> self(this);
    // Kept as a local because this object may be destroyed while the orders are open, and its
    // members could then no longer be read.
    QPointer<PosShellState> shell = m_shell;
    co_await shell->neighbours().openOrders(QStringLiteral("held"), false, QStringLiteral("today"));
    // Both objects and the controller are checked again after the wait; the held count is
    // refreshed only if all of them are still there.
    if (!self || !self->isMounted() || !shell || !shell->isMounted() || !self->m_controller)
        co_return;
    co_await self->m_controller->refreshHeldOrderCount();
}

QCoro::Task<void> PosRegisterInputState::clearCartShortcut()
{
    PosController *controller = m_controller;
    if (!controller)
        co_return;
    // An empty cart is still asked about when an open order or a locally held one is attached;
    // only a ticket with none of the three has nothing to clear.
    if (controller->cart().isEmpty() && !controller->openOrderId() && !controller->localHeldUuid())
        co_return;
    // One question at a time, whichever road the key took and however long it is held.
    if (m_clearConfirmOpen)
        co_return;
    m_clearConfirmOpen = true;
    QPointer<PosRegisterInputState> self(this);
    PosConfirmRequest request;
    request.title = text("cartClearTitle", "Clear ticket?");
    request.message = text("cartClearMessage", "Remove all items and reset customer, table, notes, and discount.");
    request.confirmLabel = text("commonClear", "Clear");
    request.icon = QStringLiteral("delete");
    request.destructive = true;
    bool yes = false;
    // The exception is kept and thrown again further down, so that the flag is reset first. Were
    // it left set, every later press would return at the check above and the ticket could not be
    // cleared by key again.
    std::exception_ptr failure;
    try {
        yes = co_await confirm(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the first touch of a member after the wait, the flag included.
    if (!self)
        co_return;
    self->m_clearConfirmOpen = false;
    if (failure)
        std::rethrow_exception(failure);
    // The controller is read again from the member, since it may have been replaced or destroyed
    // while the question was open.
    if (!yes || !self->isMounted() || !self->m_controller)
        co_return;
    self->m_controller->clearCart();
    if (self->m_shell)
        self->m_shell->closeCart();
}

QCoro::Task<void> PosRegisterInputState::toggleFullscreen()
{
    if (!toggleFullscreenWindow)
        co_return;
    // The switch answers with the mode now in force, and that answer picks the message below.
    const bool on = toggleFullscreenWindow();
    if (!isMounted())
        co_return;
    emit changed();
    showPosSnackBar(on ? PosTranslationStore::text(QStringLiteral("shellFullscreenOn"), QStringLiteral("Fullscreen on"))
                       : PosTranslationStore::text(QStringLiteral("shellFullscreenOff"),
                                                   QStringLiteral("Fullscreen off")));
}

// --- Menu search and scan-to-print ---

void PosRegisterInputState::submitSearch(const QString &text, QObject *catalogView)
{
    runDetached([](QPointer<PosRegisterInputState> self, QString text, QPointer<QObject> view) -> QCoro::Task<void> {
        if (self)
            co_await self->submitSearchAsync(text, view);
    }(this, text, catalogView));
}

QCoro::Task<bool> PosRegisterInputState::submitSearchAsync(QString text, QPointer<QObject> catalogView)
{
    QPointer<PosRegisterInputState> self(this);
    QPointer<PosScanDispatch> dispatch = m_dispatch;
    if (!dispatch)
        co_return false;
    const bool handled = co_await dispatch->handleScannedPayload(text, true);
    // Text the dispatch did not handle stays in the search, and the caller gets false.
    if (!handled || !self || !self->isMounted())
        co_return handled;
    // Also null when the view was destroyed during the wait; the query is then emptied on the
    // controller directly.
    if (catalogView) {
        if (!QMetaObject::invokeMethod(catalogView, "clearSearch"))
            qWarning().noquote() << "[INPUT] the catalog view has no clearSearch():" << catalogView->metaObject()->className();
    } else if (self->m_controller)
        self->m_controller->setSearchQuery(QString());
    co_return true;
}

void PosRegisterInputState::openScanToPrint()
{
    if (m_dispatch)
        runDetached(m_dispatch->openScanToPrintDialog());
}

QCoro::Task<void> PosRegisterInputState::tapItem(MenuItem item)
{
    // The catalog's own tap: the schedule question and the modifier sheet.
    PosCatalogState *catalog = nullptr;
    if (m_searchRoot) {
        // The menu column's state (its view offers clearSearch), else the rail's.
        for (PosCatalogState *candidate : m_searchRoot->findChildren<PosCatalogState *>()) {
            // The first state found is the fallback. If the rail's comes first and the menu
            // column's second, the loop still goes on and settles on the second, whose parent has
            // clearSearch().
            if (!catalog)
                catalog = candidate;
            QObject *view = candidate->parent();
            // indexOfMethod() gives -1 for an unknown method and may give 0 for a known one, hence
            // the comparison with zero.
            if (view && view->metaObject()->indexOfMethod("clearSearch()") >= 0) {
                catalog = candidate;
                break;
            }
        }
    }
    if (catalog) {
        co_await catalog->onItemTap(std::move(item));
        co_return;
    }
    // No catalog on screen: the same tap without its view.
    co_await PosCatalogState::addTappedItem(this, m_controller, std::move(item), confirm);
}

// Starts work that no caller waits for. An exception would otherwise have nobody to catch it, so
// it is caught here: it is logged in each case, and shown to the cashier only while the screen is
// still mounted.
void PosRegisterInputState::runDetached(QCoro::Task<void> task)
{
    // The task is moved in as a parameter so that the coroutine's frame owns it until it has
    // finished, after runDetached() itself has returned.
    [](QPointer<PosRegisterInputState> self, QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            qWarning().noquote() << "[INPUT] operation failed:" << posUserFacingError(std::current_exception());
            if (self && self->isMounted())
                showPosErrorSnackBar(std::current_exception());
        }
    }(this, std::move(task));
}

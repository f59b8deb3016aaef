/*
 * Stands between the register's controller and the catalog's QML. A change in the controller runs
 * follow(), which refreshes the two grid models and then emits changed() for the properties. In
 * the other direction, search, category choices and steppers become controller calls. A tap goes
 * from its row to the item, through the schedule question when the item is not yet on the ticket,
 * and then to the options sheet or straight into the cart. The controller may be absent, so it is
 * checked before use and again after a wait.
 */
#include "screens/register/catalog/pos_catalog_state.h"

#include <QDateTime>
#include <QDebug>

#include "l10n/pos_translation_store.h"
#include "payments/payment_session_manager.h"
#include "providers/pos_catalog_layout_settings.h"
#include "providers/pos_controller.h"
#include "screens/admin/admin_shell_state.h"
#include "screens/admin/menu_import/admin_menu_import_state.h"
#include "screens/cart/modifier_sheet.h"
#include "screens/cart/pos_haptics.h"
#include "utils/media_url.h"
#include "utils/pos_layout.h"
#include "widgets/pos_toast_host.h"

namespace {

// One opener for the whole process. A state copies it when constructed, so an opener installed
// later reaches an older state only through the fallback in addTappedItem(), when the state's own
// copy is empty.
PosCatalogState::ModifierSheetOpener &installedModifierSheet()
{
    static PosCatalogState::ModifierSheetOpener opener;
    return opener;
}

QString languageCode() { return PosTranslationStore::instance().activeCode(); }

// The controller's own address wins over the session's. An address of blanks counts as missing,
// but the one chosen is returned untrimmed.
std::optional<QString> serverAddressOf(const PosController &controller)
{
    if (controller.serverUrl() && !controller.serverUrl()->trimmed().isEmpty())
        return controller.serverUrl();
    if (controller.session() && !controller.session()->serverUrl.trimmed().isEmpty())
        return controller.session()->serverUrl;
    return std::nullopt;
}

} // namespace

PosCatalogState::PosCatalogState(QObject *parent)
    : QObject(parent)
{
    m_debounce.setSingleShot(true);
    // Each edit restarts the wait: edits at 0, 100 and 250 ms lead to one query, at 450 ms.
    m_debounce.setInterval(200);
    m_debounce.setTimerType(Qt::PreciseTimer);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        // An exception must not leave a slot and pass through Qt's event loop, so a failed search
        // is only logged.
        try {
            if (m_controller)
                m_controller->setSearchQuery(m_pendingQuery);
        } catch (const std::exception &error) {
            qWarning().noquote() << "Catalog search failed:" << error.what();
        }
    });
    m_confirm = posConfirmWithDialog;
    m_modifierSheet = installedModifierSheet();
    m_sessionsConnection = connect(&PaymentSessionManager::instance(), &PaymentSessionManager::changed, this,
                                   &PosCatalogState::followSessions);
    // Picks up a payment that was already held before this state connected, for which no signal
    // would come.
    followSessions();
    // Another language renames the items and categories at once, not at the next menu.
    connect(&PosTranslationStore::instance(), &PosTranslationStore::activeCodeChanged, this, [this] {
        // The models come first, so whoever reacts to changed() reads names in the new language.
        syncModels();
        emit changed();
    });
}

PosCatalogState::~PosCatalogState() = default;

void PosCatalogState::installModifierSheetOpener(ModifierSheetOpener opener)
{
    installedModifierSheet() = std::move(opener);
}

QObject *PosCatalogState::controllerObject() const { return m_controller.data(); }

void PosCatalogState::setControllerObject(QObject *controller)
{
    // An object of another type casts to null and so detaches the current controller.
    setController(qobject_cast<PosController *>(controller));
}

void PosCatalogState::setController(PosController *controller)
{
    if (controller == m_controller)
        return;
    // Otherwise the previous controller would go on triggering follow().
    disconnect(m_controllerConnection);
    m_controller = controller;
    // Makes the next syncModels() read the cart even if the new controller's revision happens to
    // equal the old one's.
    m_cartRevision = -1;
    if (controller)
        m_controllerConnection = connect(controller, &PosController::changed, this, &PosCatalogState::follow);
    follow();
}

QObject *PosCatalogState::catalogLayoutObject() const { return m_layout.data(); }

void PosCatalogState::setCatalogLayoutObject(QObject *settings)
{
    auto *layout = qobject_cast<PosCatalogLayoutSettings *>(settings);
    if (layout == m_layout)
        return;
    disconnect(m_layoutConnection);
    m_layout = layout;
    if (layout)
        m_layoutConnection = connect(layout, &PosCatalogLayoutSettings::changed, this, &PosCatalogState::changed);
    emit changed();
}

void PosCatalogState::setListsEnabled(bool enabled)
{
    if (enabled == m_listsEnabled)
        return;
    m_listsEnabled = enabled;
    follow();
}

void PosCatalogState::setWorkspaceMode(bool workspace)
{
    if (workspace == m_workspaceMode)
        return;
    m_workspaceMode = workspace;
    emit changed();
}

void PosCatalogState::follow()
{
    try {
        syncModels();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Catalog could not read the register state:" << error.what();
    }
    // A search ended elsewhere (the rail, a category shortcut) empties the field too.
    const QString search = searchText();
    // True only on the step from some text to none. While the debounce timer runs, the field holds
    // newer text than the controller, so it must not be emptied then.
    const bool ended = !m_lastSearch.isEmpty() && search.isEmpty();
    m_lastSearch = search;
    if (ended && !m_debounce.isActive())
        emit searchFieldCleared();
    emit changed();
}

void PosCatalogState::followSessions()
{
    const std::optional<PaymentSession> held = PaymentSessionManager::instance().newestHeldQr();
    const bool was = m_heldQr.has_value();
    m_heldQr = held;
    // Signals when a payment appears or goes away, and on each update while one is held, since its
    // details may differ. None before and none now stays silent.
    if (was != held.has_value() || held)
        emit changed();
}

void PosCatalogState::syncModels()
{
    // The models keep their cart maps and m_cartRevision stays as it is, so turning the lists on
    // again reads the cart only if it changed in between.
    if (!m_controller || !m_listsEnabled) {
        m_grid.setItems({});
        m_popular.setItems({});
        return;
    }
    const PosController &controller = *m_controller;
    const QString currency = controller.bootstrap() ? controller.bootstrap()->restaurant.defaultCurrency
                                                    : QStringLiteral("USD");
    const QString code = languageCode();
    const std::optional<QString> server = serverAddressOf(controller);
    // Presentation goes before the items, so rows that are reset next read the new currency,
    // server and language at once. USD is used both without a bootstrap and when the restaurant's
    // currency is empty.
    m_grid.setPresentation(currency.isEmpty() ? QStringLiteral("USD") : currency, server, code);
    m_popular.setPresentation(currency.isEmpty() ? QStringLiteral("USD") : currency, server, code);
    m_grid.setItems(controller.itemsToDisplay());
    m_popular.setItems(controller.popularItems());
    // Building the cart maps is skipped while the revision stands still. Items newly listed by a
    // search or category still find their quantities, because the models keep the maps by item id,
    // not by row.
    if (controller.cartRevision() != m_cartRevision) {
        m_cartRevision = controller.cartRevision();
        const QHash<qint64, qint64> quantities = controller.cartQtyByMenuItemId();
        const QHash<qint64, CartLine> simple = controller.simpleCartLineByMenuItemId();
        m_grid.setCart(quantities, simple);
        m_popular.setCart(quantities, simple);
    }
}

QString PosCatalogState::searchText() const { return m_controller ? m_controller->searchQuery() : QString(); }

QString PosCatalogState::resultsHeading() const
{
    return PosTranslationStore::text(QStringLiteral("menuSearchResults"), QStringLiteral("Results for \"{query}\""),
                                     {{QStringLiteral("query"), searchText()}});
}

QString PosCatalogState::categoryTitle() const { return m_controller ? m_controller->activeCategoryTitle() : QString(); }

QString PosCatalogState::categorySubtitle() const
{
    return m_controller ? m_controller->activeCategorySubtitle() : QString();
}

bool PosCatalogState::showPopularStrip() const { return m_controller && m_controller->showPopularStrip(); }

// Without a controller the mode is "empty"; with menu items it is "catalog". "setup" needs a
// loaded bootstrap, no workspace mode, and neither a category with items nor popular items: a
// single category holding one item already turns it into "empty".
QString PosCatalogState::bodyMode() const
{
    if (!m_controller || !m_controller->menuItemsEmpty())
        return m_controller ? QStringLiteral("catalog") : QStringLiteral("empty");
    const std::optional<PosBootstrap> &bootstrap = m_controller->bootstrap();
    if (!bootstrap || m_workspaceMode)
        return QStringLiteral("empty");
    for (const MenuCategory &category : bootstrap->categories) {
        if (!category.items.isEmpty())
            return QStringLiteral("empty");
    }
    return bootstrap->popularItems.isEmpty() ? QStringLiteral("setup") : QStringLiteral("empty");
}

bool PosCatalogState::canAccessAdmin() const
{
    return m_controller && m_controller->staffAdminCapabilities().canAccessAdmin;
}

// Without layout settings, images are shown.
bool PosCatalogState::showImages() const { return !m_layout || m_layout->layout() == PosCatalogLayout::Images; }

// Wider than showImages(): a layout that is neither Images nor ColorCards keeps the category
// pictures but drops the item photos.
bool PosCatalogState::categoryImages() const
{
    return !m_layout || m_layout->layout() != PosCatalogLayout::ColorCards;
}

QVariantList PosCatalogState::categoryRows() const
{
    QVariantList rows;
    // During a search no row is marked as selected, not even "All items".
    const bool searchingNow = searching();
    // -1: "All items" (category ids are never negative).
    const qint64 selected = m_controller ? m_controller->selectedCategoryIdValue() : -1;
    rows << QVariantMap{{QStringLiteral("id"), qint64(-1)},
                        {QStringLiteral("label"),
                         PosTranslationStore::text(QStringLiteral("menuAllItems"), QStringLiteral("All items"))},
                        {QStringLiteral("imageUrl"), QString()},
                        {QStringLiteral("icon"), QStringLiteral("apps")},
                        {QStringLiteral("selected"), !searchingNow && selected < 0}};
    // The "All items" row stands even before a menu is loaded, so the list is never empty.
    if (!m_controller || !m_controller->bootstrap())
        return rows;
    const bool images = categoryImages();
    const std::optional<QString> server = serverAddressOf(*m_controller);
    const QString code = languageCode();
    for (const MenuCategory &category : m_controller->bootstrap()->categories) {
        QString image;
        if (images) {
            const std::optional<QString> url = resolveMediaUrl(category.imageUrl, server);
            // An address that does not resolve to http or https leaves the image empty, so QML is
            // not given a local path to load.
            if (url && (url->startsWith(u"http://") || url->startsWith(u"https://")))
                image = *url;
        }
        rows << QVariantMap{{QStringLiteral("id"), category.id},
                            {QStringLiteral("label"), category.localizedName(code)},
                            {QStringLiteral("imageUrl"), image},
                            {QStringLiteral("icon"), QString()},
                            {QStringLiteral("selected"), !searchingNow && selected >= 0 && selected == category.id}};
    }
    return rows;
}

void PosCatalogState::queryEdited(const QString &text)
{
    // Only the latest text is kept; the controller gets it when the timer runs out.
    m_pendingQuery = text;
    m_debounce.start();
}

void PosCatalogState::clearSearch()
{
    // Stopped first, or text typed just before would be set as the query again up to 200 ms later.
    m_debounce.stop();
    // Cleared before the controller changes: follow(), run by the controller's signal, would
    // otherwise see a search ending and emit searchFieldCleared() a second time.
    m_lastSearch.clear();
    emit searchFieldCleared();
    try {
        if (m_controller)
            m_controller->setSearchQuery(QString());
    } catch (const std::exception &error) {
        qWarning().noquote() << "Catalog search failed:" << error.what();
    }
}

void PosCatalogState::submitSearch(const QString &text)
{
    // Leaves the controller's query alone; what happens on submit is up to the signal's receiver.
    emit searchSubmitted(text);
}

void PosCatalogState::selectCategory(qint64 categoryId)
{
    PosHaptics::selectionTick();
    // Ends the search before the category is set, and with it any pending query that would bring
    // the search back afterwards.
    clearSearch();
    try {
        if (m_controller)
            m_controller->selectCategoryById(categoryId);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Catalog category failed:" << error.what();
    }
}

// The flag tells which of the two models the row belongs to. A row that no longer exists yields no
// item, and the tap does nothing.
void PosCatalogState::tapItem(int row, bool popular)
{
    if (const std::optional<MenuItem> item = modelFor(popular).itemAt(row))
        runTap(*item);
}

// The lambda captures nothing and takes its values as parameters: those live in the coroutine's
// frame, while captures would be destroyed with the temporary lambda at the first suspension.
void PosCatalogState::runTap(const MenuItem &item)
{
    // Started and forgotten: every failure ends here as a toast.
    [](QPointer<PosCatalogState> self, MenuItem tapped) -> QCoro::Task<void> {
        try {
            if (self)
                co_await self->onItemTap(std::move(tapped));
        } catch (...) {
            showPosErrorSnackBar(std::current_exception());
        }
    }(QPointer<PosCatalogState>(this), item);
}

QCoro::Task<void> PosCatalogState::onItemTap(MenuItem item)
{
    if (m_itemTapHandler) {
        // An installed handler replaces the whole flow below, schedule question included. The
        // local copy keeps the function alive while it runs, even if the state goes away
        // meanwhile.
        ModifierSheetOpener handler = m_itemTapHandler;
        co_await handler(std::move(item));
        co_return;
    }
    co_await addTappedItem(this, m_controller, std::move(item), m_confirm, m_modifierSheet);
}

// Works from its parameters alone and reads no member of the state, so the state may be destroyed
// during a wait. Both QPointers turn null when their object goes.
QCoro::Task<void> PosCatalogState::addTappedItem(QPointer<QObject> asker, QPointer<PosController> controller,
                                                 MenuItem item, PosConfirmFunction confirm,
                                                 ModifierSheetOpener modifierSheet)
{
    if (!controller || !asker)
        co_return;
    // Asked only for the first piece: an item already on the ticket is added again without a
    // question.
    if (!controller->cartQtyByMenuItemId().contains(item.id)) {
        const bool go = co_await confirmOutsideScheduleIfNeeded(item, std::move(confirm));
        // The state or the controller can be gone by the time the answer arrives, so both are
        // checked again.
        if (!go || !asker || !controller)
            co_return;
    }
    if (item.hasOptions()) {
        // The sheet adds the line itself.
        ModifierSheetOpener opener = modifierSheet ? std::move(modifierSheet) : installedModifierSheet();
        // The order is the opener passed in, then the one installed for the process, then the
        // built-in ModifierSheet.
        if (opener)
            co_await opener(std::move(item));
        else
            co_await ModifierSheet::showAsync(controller.data(), std::move(item));
        co_return;
    }
    CartLine line;
    line.item = std::move(item);
    line.quantity = 1;
    controller->addToCart(line);
}

void PosCatalogState::incrementItem(int row, bool popular)
{
    // The line is a copy, so it stays intact when the controller's change refreshes the models
    // during the call. Rows without a simple line do nothing.
    const std::optional<CartLine> line = modelFor(popular).simpleLineAt(row);
    if (!line || !m_controller)
        return;
    try {
        m_controller->incrementSimpleCartLine(*line);
    } catch (...) {
        showPosErrorSnackBar(std::current_exception());
    }
}

void PosCatalogState::decrementItem(int row, bool popular)
{
    const std::optional<CartLine> line = modelFor(popular).simpleLineAt(row);
    if (!line || !m_controller)
        return;
    // QML starts this call, and an exception must not pass through its engine, so errors end as a
    // toast.
    try {
        m_controller->decrementSimpleCartLine(*line);
    } catch (...) {
        showPosErrorSnackBar(std::current_exception());
    }
}

void PosCatalogState::runSetupAction(const QString &action)
{
    // Also ensures a controller for the calls below, since canAccessAdmin() is false without one.
    // The import actions share one screen and differ only in the config name; an unknown action
    // does nothing.
    if (!canAccessAdmin())
        return;
    // The menu editor and the import screen come with the back office.
    if (action == u"addItems")
        runPosTaskShowingErrors(openPosAdminMenuSheet(m_controller, publishedPosApi()));
    else if (action == u"importMenu" || action == u"aiSetup" || action == u"importZomato")
        runPosTaskShowingErrors(openMenuImportForSetup(
            m_controller, MenuImportConfig::fromName(action == u"importZomato" ? QStringLiteral("zomato")
                                                     : action == u"aiSetup"    ? QStringLiteral("ai")
                                                                               : QStringLiteral("import")),
            QPointer<QObject>(this)));
}

int PosCatalogState::gridColumns(qreal bodyWidth, bool handheld)
{
    return handheld ? 2 : posMenuGridColumns(bodyWidth);
}

qreal PosCatalogState::gridCellWidth(qreal bodyWidth, bool handheld)
{
    const int columns = gridColumns(bodyWidth, handheld);
    const qreal side = handheld ? 10 : 16;
    // Takes off both side margins and the 14 between columns: a handheld body of 400 gives (400 -
    // 20 - 14) / 2 = 183. A body too narrow for the margins gives 0 instead of a negative width.
    return std::max<qreal>(0, (bodyWidth - 2 * side - (columns - 1) * 14) / columns);
}

qreal PosCatalogState::gridCellHeight(qreal bodyWidth, qreal windowWidth, qreal windowHeight, bool handheld,
                                      bool images, qreal textScale, bool workspace)
{
    if (handheld)
        return handheldMenuCardExtent(bodyWidth, textScale);
    // A window of 1024 x 768 gets the fixed height whatever the body's width; 1024 x 600, or any
    // workspace, goes on to the ratio.
    if (!workspace && windowWidth >= 900 && windowWidth <= 1100 && windowHeight >= 700)
        return 130;
    const qreal ratio = posMenuGridChildAspectRatio(images, bodyWidth);
    // The ratio is width to height: a cell 200 wide at a ratio of 1.25 is 160 high. The check
    // avoids dividing by zero.
    return ratio > 0 ? gridCellWidth(bodyWidth, false) / ratio : 0;
}

/*
 * Turns the controller's menu lists into the maps and strings a QML page binds to, and turns the
 * page's clicks into coroutines on that controller. Reads go from the controller through the
 * memoised search filters into the chip, section, tile and item lists. Actions check rights where
 * they need to, await a form or a confirmation, then call the controller. A host at the end builds
 * one page state at a time over a given controller or one it makes itself. A state loads nothing
 * until start() is called, and must be disposed before it is deleted.
 */
#include "screens/admin/admin_menu_screen_state.h"

#include <QQmlEngine>

#include "l10n/pos_translation_store.h"
#include "screens/admin/admin_kit.h"
#include "screens/admin/admin_modifiers_state.h"
#include "screens/admin/admin_shell_state.h"
#include "providers/pos_admin_controller.h"
#include "providers/pos_controller.h"
#include "screens/admin/admin_menu_edit_form.h"
#include "screens/admin/admin_menu_reorder_state.h"
#include "screens/register/catalog/outside_schedule.h"
#include "utils/formatting.h"
#include "widgets/pos_toast_host.h"

namespace {

QString t(const char *key, const char *english)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english));
}

// QML passes plain ints, so a negative id stands for no id: -1 gives an empty optional, while 0
// and 7 stay as ids.
std::optional<qint64> idOrNone(int id)
{
    return id >= 0 ? std::optional<qint64>(id) : std::nullopt;
}

// Categories without items add nothing, so a menu of two empty categories counts 0, the same as no
// menu at all. The guide in view() relies on that.
qsizetype itemCount(const QList<AdminMenuCategory> &categories)
{
    qsizetype count = 0;
    for (const AdminMenuCategory &category : categories)
        count += category.items.size();
    return count;
}

} // namespace

AdminMenuScreenState::Neighbours AdminMenuScreenState::Neighbours::standard()
{
    Neighbours n;
    n.editCategory = showAdminMenuCategoryEditDialog;
    n.editItem = showAdminMenuItemEditDialog;
    n.confirm = posConfirmWithDialog;
    n.openReorder = openAdminMenuReorder;
    return n;
}

AdminMenuScreenState::AdminMenuScreenState(PosAdminController *controller, QObject *parent)
    : AdminMenuScreenState(controller, Neighbours::standard(), parent)
{
}

// The public two-argument constructor ends up here with the standard dialogs. Passing other
// functions replaces the forms without touching the logic.
AdminMenuScreenState::AdminMenuScreenState(PosAdminController *controller, Neighbours neighbours, QObject *parent)
    : QObject(parent), m_controller(controller), m_neighbours(std::move(neighbours))
{
    // Labels built here ("All", "All day", the summary) follow a language switch too.
    adminRedrawOn(this, controller, nullptr, [this] {
        // A state is deleted with deleteLater, so the controller can still signal between
        // dispose() and the actual deletion. The flag keeps such a late signal from reaching QML.
        if (!m_disposed)
            emit changed();
    });
}

AdminMenuScreenState::~AdminMenuScreenState()
{
    m_disposed = true;
}

// Silences the redraw hook and ends the server watch, but cancels no running coroutine. Those that
// outlive a dialog guard themselves with QPointer.
void AdminMenuScreenState::dispose()
{
    m_disposed = true;
    m_recheck.watch(nullptr);
}

QObject *AdminMenuScreenState::controllerObject() const
{
    return m_controller.data();
}

void AdminMenuScreenState::setHandheld(bool handheld)
{
    // One changed signal serves the properties bound to this object, so an unchanged value is
    // dropped here rather than making QML read everything again.
    if (handheld == m_handheld)
        return;
    m_handheld = handheld;
    emit changed();
}

void AdminMenuScreenState::setSearch(const QString &text)
{
    if (text == m_search)
        return;
    m_search = text;
    emit changed();
}

void AdminMenuScreenState::setCategorySearch(const QString &text)
{
    if (text == m_categorySearch)
        return;
    m_categorySearch = text;
    emit changed();
}

void AdminMenuScreenState::setItemSearch(const QString &text)
{
    if (text == m_itemSearch)
        return;
    m_itemSearch = text;
    emit changed();
}

// ---------------------------------------------------------------- what shows

QString AdminMenuScreenState::view() const
{
    // The order of the tests matters. Spinner and error take the page only while there are no
    // categories, so a reload or a failure over an existing menu leaves the editor up.
    if (!m_controller)
        return QStringLiteral("spinner");
    const bool none = m_controller->categories().isEmpty();
    if (m_controller->loadingMenu() && none)
        return QStringLiteral("spinner");
    if (m_controller->hasError() && none)
        return QStringLiteral("error");
    // Counts items, not categories: three categories with no items still show the guide until it
    // is dismissed. A pending load or an error rules it out, since an empty list then proves
    // nothing about the menu.
    if (!m_controller->loadingMenu() && !m_controller->hasError() && itemCount(m_controller->categories()) == 0
        && !m_guideDismissed)
        return QStringLiteral("guide");
    return QStringLiteral("editor");
}

// The nomatch test goes by m_search in both layouts. The separate category and item searches do
// not take part in it.
QString AdminMenuScreenState::body() const
{
    if (!hasCategories())
        return QStringLiteral("empty");
    if (handheldCategories().isEmpty())
        return QStringLiteral("nomatch");
    return m_handheld ? QStringLiteral("mobile") : QStringLiteral("desktop");
}

// The specific right or the general menu right is enough. Without a controller this and the other
// right checks answer false.
bool AdminMenuScreenState::canEditCategories() const
{
    return m_controller && (m_controller->canManageMenuCategories() || m_controller->canManageMenu());
}

bool AdminMenuScreenState::canManageItems() const
{
    return m_controller && (m_controller->canManageMenuItems() || m_controller->canManageMenu());
}

// Narrower than canManageItems(): the general menu right alone does not open an existing item for
// editing.
bool AdminMenuScreenState::canEditItems() const
{
    return m_controller && m_controller->canManageMenuItems();
}

// The widest of the item rights: someone who may only switch availability passes here and fails
// canManageItems().
bool AdminMenuScreenState::canToggle() const
{
    return m_controller
           && (m_controller->canToggleMenuAvailability() || m_controller->canManageMenuItems()
               || m_controller->canManageMenu());
}

bool AdminMenuScreenState::canOpenReorder() const
{
    return canEditCategories() || canManageItems();
}

bool AdminMenuScreenState::slotsAllowed() const
{
    return m_controller && (m_controller->canManageMenuTimeSlots() || m_controller->canManageMenu());
}

bool AdminMenuScreenState::modifiersAllowed() const
{
    return m_controller && (m_controller->canManageMenuModifiers() || m_controller->canManageMenu());
}

// moveCategory() sends the ids of the visible tiles as the new order. With a filter on, that list
// could lack categories, so both desktop searches must be empty.
bool AdminMenuScreenState::dragEnabled() const
{
    // Untrimmed on purpose: a field holding only blanks already turns dragging off.
    return canEditCategories() && m_categorySearch.isEmpty() && m_itemSearch.isEmpty();
}

bool AdminMenuScreenState::guideHasAction() const
{
    return canEditCategories() || canManageItems();
}

bool AdminMenuScreenState::hasCategories() const
{
    return m_controller && !m_controller->categories().isEmpty();
}

bool AdminMenuScreenState::mutating() const
{
    return m_controller && m_controller->mutating();
}

bool AdminMenuScreenState::loading() const
{
    return m_controller && m_controller->loadingMenu();
}

QString AdminMenuScreenState::error() const
{
    return m_controller ? m_controller->errorText() : QString();
}

QString AdminMenuScreenState::currency() const
{
    return adminMenuCurrency(m_controller);
}

// Runs make only when the menu or the search texts differ from those kept in memo. The returned
// reference points into memo and lasts until the next refill, so callers copy it out.
template <typename Result, typename Make>
const Result &AdminMenuScreenState::filtered(std::optional<Filtered<Result>> &memo,
                                             const QList<AdminMenuCategory> &menu, const QStringList &searches,
                                             Make make)
{
    // Comparing the buffer address and size avoids comparing every category. It is reliable
    // because memo holds a share of the list: the buffer cannot be freed and its address reused,
    // and a write to the controller's list has to detach to a new one. Typing "te" and then "tea"
    // refills once for each text, however often the result is read in between.
    if (!memo || memo->menu.constData() != menu.constData() || memo->menu.size() != menu.size()
        || memo->searches != searches)
        memo = Filtered<Result>{menu, searches, make()};
    return memo->result;
}

QList<AdminMenuCategory> AdminMenuScreenState::handheldCategories() const
{
    if (!m_controller)
        return {};
    const QList<AdminMenuCategory> &menu = m_controller->categories();
    // The lambda captures by reference, which is fine because filtered() calls it, if at all,
    // before returning.
    return filtered(m_handheldFiltered, menu, {m_search}, [&] { return admin_menu::handheldFilter(menu, m_search); });
}

QList<AdminMenuCategory> AdminMenuScreenState::visibleDesktopCategories() const
{
    if (!m_controller)
        return {};
    const QList<AdminMenuCategory> &menu = m_controller->categories();
    return filtered(m_desktopFiltered, menu, {m_categorySearch, m_itemSearch},
                    [&] { return admin_menu::desktopVisible(menu, m_categorySearch, m_itemSearch); });
}

// Resolves the stored selection against the tiles that pass the search. m_selected itself is not
// changed, so the user's choice survives while a search is typed and cleared.
std::optional<AdminMenuCategory> AdminMenuScreenState::desktopSelected() const
{
    const QList<AdminMenuCategory> visible = visibleDesktopCategories();
    const std::optional<qsizetype> at = admin_menu::desktopSelection(visible, m_selected);
    return at ? std::optional<AdminMenuCategory>(visible[*at]) : std::nullopt;
}

QString AdminMenuScreenState::summary() const
{
    // The trimmed text picks the wording, so a search of only blanks is summed up as the whole
    // menu.
    if (!m_controller)
        return {};
    const QList<AdminMenuCategory> &menu = m_controller->categories();
    // Not kept: its words follow the language; the filtering under it is.
    return m_search.trimmed().isEmpty() ? admin_menu::summary(menu, m_search)
                                        : admin_menu::showingSummary(handheldCategories());
}

// A change that involves the whole menu makes each row busy, while savingCategoryIds() marks just
// the category being saved. itemBusy() works the same way.
bool AdminMenuScreenState::categoryBusy(qint64 id) const
{
    return mutating() || (m_controller && m_controller->savingCategoryIds().contains(id));
}

bool AdminMenuScreenState::itemBusy(qint64 id) const
{
    return mutating() || (m_controller && m_controller->savingItemIds().contains(id));
}

// Flattens an item into values QML can show without further rules: the price is already text with
// its currency, a missing type becomes an empty string, and slot ids become a schedule label.
QVariantMap AdminMenuScreenState::itemMap(const AdminMenuItem &item) const
{
    return {{QStringLiteral("id"), item.id},
            {QStringLiteral("name"), item.name},
            {QStringLiteral("price"), admin_menu::listPrice(item, currency())},
            {QStringLiteral("available"), item.isAvailable},
            {QStringLiteral("busy"), itemBusy(item.id)},
            {QStringLiteral("imageUrl"), adminMediaUrl(m_controller, item.imageUrl)},
            {QStringLiteral("itemType"), item.itemType.value_or(QString()).trimmed()},
            {QStringLiteral("schedule"),
             admin_menu::scheduleLabel(item.timeSlotIds, m_controller ? m_controller->timeSlots()
                                                                      : QList<AdminMenuTimeSlot>{})}};
}

// The selected entry is a default that desktopCategories() overwrites. Sections and the desktop
// pane keep it false.
QVariantMap AdminMenuScreenState::categoryMap(const AdminMenuCategory &category) const
{
    return {{QStringLiteral("id"), category.id},
            {QStringLiteral("name"), category.name},
            {QStringLiteral("active"), category.isActive},
            {QStringLiteral("busy"), categoryBusy(category.id)},
            {QStringLiteral("imageUrl"), adminMediaUrl(m_controller, category.imageUrl)},
            {QStringLiteral("itemCount"), category.items.size()},
            {QStringLiteral("selected"), false}};
}

QVariantList AdminMenuScreenState::mobileChips() const
{
    // The leading chip carries -1, the value selectCategory() reads as no selection. It is marked
    // only while nothing is selected. If the search hides the selected category, no chip is
    // marked.
    QVariantList out{QVariantMap{{QStringLiteral("id"), -1},
                                 {QStringLiteral("name"), t("adminMenuAll", "All")},
                                 {QStringLiteral("selected"), !m_selected.has_value()}}};
    for (const AdminMenuCategory &category : handheldCategories())
        out.append(QVariantMap{{QStringLiteral("id"), category.id},
                               {QStringLiteral("name"), category.name},
                               {QStringLiteral("selected"), m_selected == category.id}});
    return out;
}

// Search and selection both narrow the list. With category 7 selected only section 7 can appear,
// and a search that filters 7 out leaves no sections.
QVariantList AdminMenuScreenState::mobileSections() const
{
    QVariantList out;
    for (const AdminMenuCategory &category : handheldCategories()) {
        if (m_selected && category.id != *m_selected)
            continue;
        QVariantMap section = categoryMap(category);
        QVariantList items;
        for (const AdminMenuItem &item : category.items)
            items.append(itemMap(item));
        section.insert(QStringLiteral("items"), items);
        out.append(section);
    }
    return out;
}

QVariantList AdminMenuScreenState::desktopCategories() const
{
    // Resolved once before the loop, since each tile is compared with the same category.
    const std::optional<AdminMenuCategory> selected = desktopSelected();
    QVariantList out;
    for (const AdminMenuCategory &category : visibleDesktopCategories()) {
        QVariantMap tile = categoryMap(category);
        tile.insert(QStringLiteral("selected"), selected && selected->id == category.id);
        out.append(tile);
    }
    return out;
}

QVariantMap AdminMenuScreenState::desktopPane() const
{
    const std::optional<AdminMenuCategory> selected = desktopSelected();
    // An empty map is how QML learns that no category is shown, so callers must not expect an id
    // in it.
    return selected ? categoryMap(*selected) : QVariantMap{};
}

// Works inside the selected category only. The item search has already helped decide which
// categories are visible, and here it picks the rows within one.
QVariantList AdminMenuScreenState::desktopItems() const
{
    const std::optional<AdminMenuCategory> selected = desktopSelected();
    QVariantList out;
    if (!selected)
        return out;
    for (const AdminMenuItem &item : admin_menu::desktopItems(*selected, m_itemSearch))
        out.append(itemMap(item));
    return out;
}

// ---------------------------------------------------------------- actions

void AdminMenuScreenState::run(QCoro::Task<void> task)
{
    // The invokable methods return without waiting for their task. QCoro tasks start at once, so
    // the code up to the first suspension has already run when the call returns.
    runPosTaskShowingErrors(std::move(task));
}

// Later calls do nothing, so a page may call this each time it is shown. Without a controller the
// started flag stays unset.
void AdminMenuScreenState::start()
{
    if (m_started || !m_controller)
        return;
    m_started = true;
    // The watch is in place before the first load, so it already covers a failure of that load.
    m_recheck.watch(m_controller);
    run(m_controller->loadMenu());
}

void AdminMenuScreenState::refresh()
{
    // Asked for: a failure is said, also while the last menu stays on screen.
    if (m_controller)
        run(m_controller->loadMenu(true));
}

void AdminMenuScreenState::clearError()
{
    if (m_controller)
        m_controller->clearError();
}

// The id is stored without looking it up. Readers compare it with the current categories, so an id
// that has disappeared simply matches none.
void AdminMenuScreenState::selectCategory(int id)
{
    m_selected = idOrNone(id);
    emit changed();
}

void AdminMenuScreenState::newCategory()
{
    run(editCategoryAsync(std::nullopt));
}

void AdminMenuScreenState::editCategory(int id)
{
    // A negative id is dropped here. Only an empty optional, as newCategory() passes, opens the
    // form for a new category.
    if (id >= 0)
        run(editCategoryAsync(id));
}

void AdminMenuScreenState::deleteCategory(int id)
{
    run(deleteCategoryAsync(id));
}

void AdminMenuScreenState::toggleCategory(int id)
{
    // The lambda is a coroutine, so the controller and id go in as parameters, which are copied
    // into the coroutine frame. Captures would live in the temporary lambda object and be gone
    // after the first suspension.
    if (m_controller)
        run([](QPointer<PosAdminController> c, qint64 id) -> QCoro::Task<void> {
            co_await c->toggleMenuCategory(id);
        }(m_controller, id));
}

void AdminMenuScreenState::newItem(int categoryId)
{
    // The category is only a preset for the form. With -1 the form opens without one.
    run(editItemAsync(std::nullopt, idOrNone(categoryId)));
}

void AdminMenuScreenState::editItem(int itemId, int categoryId)
{
    if (canEditItems())
        run(editItemAsync(itemId, idOrNone(categoryId)));
}

void AdminMenuScreenState::deleteItem(int itemId)
{
    run(deleteItemAsync(itemId));
}

void AdminMenuScreenState::toggleItem(int itemId)
{
    // Passed as parameters for the same lifetime reason as in toggleCategory().
    if (m_controller)
        run([](QPointer<PosAdminController> c, qint64 id) -> QCoro::Task<void> {
            co_await c->toggleMenuItem(id);
        }(m_controller, itemId));
}

void AdminMenuScreenState::moveCategory(int from, int to)
{
    // Checked again at the drop, because a search or a right may have changed since the drag
    // began. The indexes count the visible tiles, so ids are collected from that same list.
    if (!dragEnabled())
        return;
    QList<qint64> ids;
    for (const AdminMenuCategory &category : visibleDesktopCategories())
        ids.append(category.id);
    run(reorderCategoriesAsync(admin_menu::moved(ids, from, to)));
}

void AdminMenuScreenState::openReorder()
{
    // Calling an empty std::function throws, so the function is tested along with the controller
    // and the rights.
    if (m_controller && m_neighbours.openReorder && canOpenReorder())
        run(m_neighbours.openReorder(m_controller));
}

void AdminMenuScreenState::startGuide()
{
    run(startGuideAsync());
}

// Searches the unfiltered menu, so a category hidden by a search is still found. It returns a
// copy, which stays valid if the menu reloads while a dialog is open.
std::optional<AdminMenuCategory> AdminMenuScreenState::findCategory(qint64 id) const
{
    if (!m_controller)
        return std::nullopt;
    for (const AdminMenuCategory &category : m_controller->categories()) {
        if (category.id == id)
            return category;
    }
    return std::nullopt;
}

// Walks the categories in menu order and returns a copy of the first item with this id.
std::optional<AdminMenuItem> AdminMenuScreenState::findItem(qint64 id) const
{
    if (!m_controller)
        return std::nullopt;
    for (const AdminMenuCategory &category : m_controller->categories()) {
        for (const AdminMenuItem &item : category.items) {
            if (item.id == id)
                return item;
        }
    }
    return std::nullopt;
}

// An empty id opens the form for a new category. An id no longer in the menu ends quietly, so that
// a stale click does not turn into a create.
QCoro::Task<void> AdminMenuScreenState::editCategoryAsync(std::optional<qint64> categoryId)
{
    QPointer<PosAdminController> controller = m_controller;
    if (!controller || !m_neighbours.editCategory)
        co_return;
    std::optional<AdminMenuCategory> category;
    if (categoryId) {
        category = findCategory(*categoryId);
        if (!category)
            co_return;
    }
    // Read once and used for both the form and the submitted body, so the two agree even if the
    // rights change while the form is open.
    const bool withSlots = slotsAllowed();
    const std::optional<qint64> id = category ? std::optional<qint64>(category->id) : std::nullopt;
    // Holds copies and calls a static method, so a save still works if this state is deleted while
    // the form is open.
    AdminMenuCategorySubmit submit = [controller, id, withSlots](AdminMenuCategoryEditResult result) {
        return submitCategory(controller, id, withSlots, std::move(result));
    };
    const std::optional<AdminMenuCategoryEditResult> saved =
        co_await m_neighbours.editCategory(controller, withSlots, category, controller->timeSlots(), std::move(submit));
    // The saving has already happened in the submit step by the time the form closes, so its
    // result needs no further work.
    Q_UNUSED(saved)
}

// Creates or updates depending on whether id is set, and gives the form the text to act on. The
// form may have been open for long, so the controller is tested before use.
QCoro::Task<QString> AdminMenuScreenState::submitCategory(QPointer<PosAdminController> controller,
                                                          std::optional<qint64> id, bool withSlots,
                                                          AdminMenuCategoryEditResult result)
{
    const QString notSaved = t("adminNotSaved", "Not saved. Try again.");
    if (!controller)
        co_return notSaved;
    const PosJsonBody body = admin_menu::categoryBody(result, withSlots);
    bool ok = false;
    if (id)
        ok = co_await controller->updateMenuCategory(*id, body, result.image);
    else
        ok = co_await controller->createMenuCategory(body, result.image);
    // The controller may have been destroyed during the await. The pointer is passed on as a
    // QPointer, which is null in that case.
    co_return adminSaveRefusal(controller, ok, notSaved);
}

// Same path as editCategoryAsync(), with a request that bundles what the item form needs. The
// lists in it are copies, so a reload does not change them under an open form.
QCoro::Task<void> AdminMenuScreenState::editItemAsync(std::optional<qint64> itemId, std::optional<qint64> categoryId)
{
    QPointer<PosAdminController> controller = m_controller;
    if (!controller || !m_neighbours.editItem)
        co_return;
    AdminMenuItemEditRequest request;
    if (itemId) {
        request.item = findItem(*itemId);
        if (!request.item)
            co_return;
    }
    request.modifiersAllowed = modifiersAllowed();
    request.slotsAllowed = slotsAllowed();
    request.categories = controller->categories();
    request.presetCategoryId = categoryId;
    request.modifiers = controller->modifiers();
    request.timeSlots = controller->timeSlots();
    const std::optional<qint64> id = request.item ? std::optional<qint64>(request.item->id) : std::nullopt;
    // Takes the rights from the request, so the body is built with the same ones the form was
    // opened with.
    AdminMenuItemSubmit submit = [controller, id, withSlots = request.slotsAllowed,
                                  withModifiers = request.modifiersAllowed](AdminMenuItemEditResult result) {
        return submitItem(controller, id, withSlots, withModifiers, std::move(result));
    };
    const std::optional<AdminMenuItemEditResult> saved =
        co_await m_neighbours.editItem(controller, request, std::move(submit));
    Q_UNUSED(saved)
}

QCoro::Task<QString> AdminMenuScreenState::submitItem(QPointer<PosAdminController> controller,
                                                      std::optional<qint64> id, bool slotsAllowed,
                                                      bool modifiersAllowed, AdminMenuItemEditResult result)
{
    const QString notSaved = t("adminNotSaved", "Not saved. Try again.");
    // A new item must belong to a category, so a create without one is refused before any request
    // goes out. An existing item may be saved with no category chosen.
    if (!controller || (!id && !result.chosenCategoryId))
        co_return notSaved;
    // The second argument is true for a create, that is, when there is no id.
    const PosJsonBody body = admin_menu::itemBody(result, !id, slotsAllowed, modifiersAllowed);
    bool ok = false;
    if (id)
        ok = co_await controller->updateMenuItem(*id, body, result.image);
    else
        ok = co_await controller->createMenuItem(body, result.image);
    co_return adminSaveRefusal(controller, ok, notSaved);
}

// Existence, right and busy state are checked before the dialog opens. The category is a copy, so
// its name stays valid for the message.
QCoro::Task<void> AdminMenuScreenState::deleteCategoryAsync(qint64 id)
{
    QPointer<AdminMenuScreenState> self(this);
    const std::optional<AdminMenuCategory> category = findCategory(id);
    if (!category || !canEditCategories() || categoryBusy(id))
        co_return;
    PosConfirmRequest request;
    request.title = t("adminDeleteCategory", "Delete category?");
    request.message = category->name;
    request.destructive = true;
    const bool confirmed = co_await m_neighbours.confirm(request);
    // The page can be closed while the question is open. self has to be tested first, because
    // m_controller is a member of the object that may be gone.
    if (self && confirmed && m_controller)
        co_await m_controller->deleteMenuCategory(id);
}

// The general menu right is enough to delete an item, as canManageItems() is asked here.
QCoro::Task<void> AdminMenuScreenState::deleteItemAsync(qint64 id)
{
    QPointer<AdminMenuScreenState> self(this);
    const std::optional<AdminMenuItem> item = findItem(id);
    if (!item || !canManageItems() || itemBusy(id))
        co_return;
    PosConfirmRequest request;
    request.title = t("adminDeleteItem", "Delete item?");
    request.message = item->name;
    request.destructive = true;
    const bool confirmed = co_await m_neighbours.confirm(request);
    // Same order as for a category: self, then the answer, then the controller.
    if (self && confirmed && m_controller)
        co_await m_controller->deleteMenuItem(id);
}

QCoro::Task<void> AdminMenuScreenState::reorderCategoriesAsync(QList<qint64> ids)
{
    QPointer<PosAdminController> controller = m_controller;
    if (!controller)
        co_return;
    // The order is staged before the first suspension, so the controller has it before the request
    // for the same ids is awaited.
    controller->stageCategoryOrder(ids);
    co_await controller->reorderMenuCategories(ids);
}

QCoro::Task<void> AdminMenuScreenState::startGuideAsync()
{
    // Dismissed first, so view() moves on to the editor even when the user has no right to either
    // form or closes it unsaved.
    m_guideDismissed = true;
    emit changed();
    if (!m_controller)
        co_return;
    const QList<AdminMenuCategory> &categories = m_controller->categories();
    // Opens one form, whichever is the next missing step: a category when there is none, otherwise
    // an item preset to the first category. Creating the category does not lead on to the item
    // form.
    if (categories.isEmpty() && canEditCategories())
        co_await editCategoryAsync(std::nullopt);
    else if (!categories.isEmpty() && canManageItems())
        co_await editItemAsync(std::nullopt, categories.first().id);
}

// ---------------------------------------------------------------- host

AdminMenuHost::AdminMenuHost(QObject *parent) : QObject(parent) {}

AdminMenuHost::~AdminMenuHost()
{
    // The state goes before the controller it reads from. A given controller is left alone, as
    // only m_own belongs to the host.
    dropState();
    if (m_own) {
        m_own->dispose();
        m_own->deleteLater();
    }
}

QObject *AdminMenuHost::controllerObject() const
{
    return m_given ? m_given.data() : m_own;
}

void AdminMenuHost::setController(QObject *controller)
{
    // The cast gives null for null or for another type, and the host then falls back to its own
    // controller. Setting the same controller again still builds a fresh state, which starts with
    // empty searches and no selection.
    m_given = qobject_cast<PosAdminController *>(controller);
    rebuild();
}

QObject *AdminMenuHost::registerObject() const
{
    return m_register.data();
}

void AdminMenuHost::setRegister(QObject *posController)
{
    auto *pos = qobject_cast<PosController *>(posController);
    if (pos == m_register)
        return;
    m_register = pos;
    // The old controller belongs to the previous register. The state over it is dropped before it
    // is disposed, and the pointer is cleared in case no new one is made below.
    if (m_own) {
        dropState();
        m_own->dispose();
        m_own->deleteLater();
        m_own = nullptr;
    }
    // Without a register or a published API there is no own controller, and unless one was given,
    // state stays null.
    if (pos && publishedPosApi()) {
        m_own = new PosAdminController(publishedPosApi(), pos);
        // The host deletes this object itself, so the QML engine must not collect it as garbage.
        QQmlEngine::setObjectOwnership(m_own, QQmlEngine::CppOwnership);
    }
    rebuild();
}

void AdminMenuHost::setPage(const QString &page)
{
    if (page == m_page)
        return;
    m_page = page;
    rebuild();
}

// Emits nothing, so callers have to follow up with rebuild() for QML to learn of the change.
// Calling it with no state is harmless.
void AdminMenuHost::dropState()
{
    if (!m_state)
        return;
    // The two page states are held as a plain QObject, so the cast finds the one whose dispose()
    // has to run.
    if (auto *menu = qobject_cast<AdminMenuScreenState *>(m_state))
        menu->dispose();
    if (auto *modifiers = qobject_cast<AdminModifiersState *>(m_state))
        modifiers->dispose();
    // Deferred, because QML bindings or a handler of this very object may still be on the call
    // stack.
    m_state->deleteLater();
    m_state = nullptr;
}

// Replaces the state whenever the controller, register or page changes. A given controller wins
// over the own one, and a page name other than "modifiers" gets the menu editor.
void AdminMenuHost::rebuild()
{
    dropState();
    auto *controller = m_given ? m_given.data() : m_own;
    if (controller) {
        if (m_page == u"modifiers")
            m_state = new AdminModifiersState(controller, this);
        else
            m_state = new AdminMenuScreenState(controller, this);
        QQmlEngine::setObjectOwnership(m_state, QQmlEngine::CppOwnership);
    }
    // Sent even when no state was built, since QML must also learn that the state became null.
    emit stateChanged();
}

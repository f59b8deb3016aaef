/*
 * Lets a person rearrange categories and items on local copies, then sends the new order as a list
 * of ids. Selecting a category fills the item list, a move changes a copy and raises its flag, and
 * a successful save reads the categories back from the controller. Both saves share one saving
 * flag, so they cannot overlap. Tiles, texts and rights are worked out on each read, and the
 * changed signal tells QML to read them again. openAdminMenuReorder creates the state, waits for
 * the page to close, then disposes of it and deletes it.
 */
#include "screens/admin/admin_menu_reorder_state.h"
#include "screens/admin/admin_kit.h"

#include <QQmlEngine>
#include <QUrl>

#include "l10n/pos_translation_store.h"
#include "providers/pos_admin_controller.h"
#include "providers/pos_controller.h"
#include "screens/admin/admin_menu_rules.h"
#include "screens/payment/sheet_await.h"
#include "utils/formatting.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"

namespace {

QString t(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

} // namespace

AdminMenuReorderState::AdminMenuReorderState(PosAdminController *controller, QObject *parent)
    : QObject(parent), m_controller(controller)
{
    // Without a controller the state stays empty: the lists have no entries, and the rights and
    // save checks answer false.
    if (!controller)
        return;
    // The panel titles and hints are built here: they follow a language switch too.
    adminRedrawOn(this, controller, nullptr, [this] {
        if (!m_disposed)
            emit changed();
    });
    m_categories = controller->categories();
    // Starts with the first category open, so its items show at once; with no categories the
    // selection stays empty.
    if (!m_categories.isEmpty())
        select(m_categories.first().id);
}

AdminMenuReorderState::~AdminMenuReorderState()
{
    m_disposed = true;
}

void AdminMenuReorderState::dispose()
{
    m_disposed = true;
}

QObject *AdminMenuReorderState::controllerObject() const
{
    return m_controller.data();
}

bool AdminMenuReorderState::hasCategories() const
{
    // Asks the controller and not the local copy, so this can change before m_categories is read
    // again.
    return m_controller && !m_controller->categories().isEmpty();
}

QString AdminMenuReorderState::currency() const
{
    return adminMenuCurrency(m_controller);
}

QVariantList AdminMenuReorderState::categoryTiles() const
{
    QVariantList out;
    for (qsizetype i = 0; i < m_categories.size(); ++i) {
        const AdminMenuCategory &category = m_categories[i];
        // The prefix keeps keys apart when ids coincide: category 7 is "cat-7" and item 7 is
        // "item-7". The position counts from 1 for display, while the list index counts from 0.
        out.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("cat-%1").arg(category.id)},
                               {QStringLiteral("id"), category.id},
                               {QStringLiteral("position"), i + 1},
                               {QStringLiteral("title"), category.name},
                               {QStringLiteral("subtitle"), admin_kit::countText("adminMenuItemCount", "1 item", "{n} items",
                                                                                  category.items.size())},
                               {QStringLiteral("selected"), m_selected == category.id},
                               {QStringLiteral("muted"), false}});
    }
    return out;
}

QVariantList AdminMenuReorderState::itemTiles() const
{
    QVariantList out;
    const QString code = currency();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const AdminMenuItem &item = m_items[i];
        // Unavailable items are muted but stay in the list, because the order is saved with the
        // ids of all the items.
        out.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("item-%1").arg(item.id)},
                               {QStringLiteral("id"), item.id},
                               {QStringLiteral("position"), i + 1},
                               {QStringLiteral("title"), item.name},
                               {QStringLiteral("subtitle"), formatMoney(code, item.price)},
                               {QStringLiteral("selected"), false},
                               {QStringLiteral("muted"), !item.isAvailable}});
    }
    return out;
}

std::optional<AdminMenuCategory> AdminMenuReorderState::selectedCategory() const
{
    if (!m_selected)
        return std::nullopt;
    // Looks the id up in the current copy, so a selected category that is gone after a reload
    // gives none, and the texts fall back to asking for a selection.
    for (const AdminMenuCategory &category : m_categories) {
        if (category.id == *m_selected)
            return category;
    }
    return std::nullopt;
}

QString AdminMenuReorderState::itemsTitle() const
{
    const std::optional<AdminMenuCategory> category = selectedCategory();
    return category ? t("adminMenuReorderItemsIn", "Items in {name}", {{QStringLiteral("name"), category->name}})
                    : t("adminMenuReorderItems", "Items");
}

QString AdminMenuReorderState::itemsHint() const
{
    return selectedCategory() ? t("adminMenuReorderItemsHint", "Drag items to change their order in this category.")
                              : t("adminMenuReorderSelectCategory", "Select a category to reorder its items.");
}

QString AdminMenuReorderState::itemsBody() const
{
    const std::optional<AdminMenuCategory> category = selectedCategory();
    if (!category)
        return t("adminMenuReorderSelectCategory", "Select a category to reorder its items.");
    return m_items.isEmpty() ? t("adminMenuReorderNoItems", "No items in this category.") : QString();
}

bool AdminMenuReorderState::canReorderCategories() const
{
    // Either right is enough: the one for categories or the general one for the menu. The items
    // have the same pair of checks.
    return m_controller && (m_controller->canManageMenuCategories() || m_controller->canManageMenu());
}

bool AdminMenuReorderState::canReorderItems() const
{
    return m_controller && (m_controller->canManageMenuItems() || m_controller->canManageMenu());
}

bool AdminMenuReorderState::canSaveCategories() const
{
    // Read again on each changed signal, so saving is off while either list is being sent.
    return m_categoriesChanged && canReorderCategories() && !m_saving;
}

bool AdminMenuReorderState::canSaveItems() const
{
    return m_itemsChanged && canReorderItems() && !m_saving;
}

QString AdminMenuReorderState::error() const
{
    return m_controller ? m_controller->errorText() : QString();
}

void AdminMenuReorderState::select(std::optional<qint64> id)
{
    // Must be set first, since selectedCategory() reads it. The items are then copied afresh from
    // the category, which replaces any order not yet saved, and so the flag is cleared. No signal
    // is sent from here; callers emit changed once their own updates are done.
    m_selected = id;
    const std::optional<AdminMenuCategory> category = selectedCategory();
    m_items = category ? category->items : QList<AdminMenuItem>{};
    m_itemsChanged = false;
}

void AdminMenuReorderState::selectCategory(int id)
{
    // QML passes a plain int, so a negative id stands for no selection: -1 clears it and empties
    // the item list.
    select(id >= 0 ? std::optional<qint64>(id) : std::nullopt);
    emit changed();
}

void AdminMenuReorderState::moveCategory(int from, int to)
{
    // The right is checked here too, so a drag changes nothing when the person may not reorder.
    if (!canReorderCategories())
        return;
    m_categories = admin_menu::moved(m_categories, from, to);
    // Raised by each permitted move without comparing orders, so moving a category away and back
    // still counts as a change.
    m_categoriesChanged = true;
    emit changed();
}

void AdminMenuReorderState::moveItem(int from, int to)
{
    if (!canReorderItems())
        return;
    m_items = admin_menu::moved(m_items, from, to);
    m_itemsChanged = true;
    emit changed();
}

void AdminMenuReorderState::saveCategories()
{
    runPosTaskShowingErrors(saveCategoriesAsync());
}

void AdminMenuReorderState::saveItems()
{
    runPosTaskShowingErrors(saveItemsAsync());
}

QCoro::Task<void> AdminMenuReorderState::saveCategoriesAsync()
{
    if (!m_categoriesChanged || m_saving || !m_controller)
        co_return;
    // The page can close during the wait. The guarded pointer notices when this object has been
    // deleted, and the local controller pointer can be tested without touching a member.
    QPointer<AdminMenuReorderState> self(this);
    QPointer<PosAdminController> controller = m_controller;
    QList<qint64> ids;
    for (const AdminMenuCategory &category : m_categories)
        ids.append(category.id);
    // Set before the wait, so a second press or a save of the other list returns at once.
    m_saving = true;
    emit changed();
    const bool ok = co_await controller->reorderMenuCategories(ids);
    // The order of the tests matters: m_disposed is a member and may be read only while the object
    // still exists.
    if (!self || m_disposed)
        co_return;
    m_saving = false;
    // After a false result the flag and the arranged order are kept, so the person can press Save
    // again.
    if (ok && controller) {
        m_categoriesChanged = false;
        m_categories = controller->categories();
        if (m_selected)
            select(m_selected);
    }
    emit changed();
}

QCoro::Task<void> AdminMenuReorderState::saveItemsAsync()
{
    if (!m_itemsChanged || m_saving || !m_selected || !m_controller)
        co_return;
    QPointer<AdminMenuReorderState> self(this);
    QPointer<PosAdminController> controller = m_controller;
    // Copied before the wait because m_selected may change meanwhile; the request and the reload
    // then name the same category.
    const qint64 categoryId = *m_selected;
    QList<qint64> ids;
    for (const AdminMenuItem &item : m_items)
        ids.append(item.id);
    m_saving = true;
    emit changed();
    const bool ok = co_await controller->reorderMenuItems(categoryId, ids);
    if (!self || m_disposed)
        co_return;
    m_saving = false;
    if (ok && controller) {
        m_categories = controller->categories();
        // Takes the items from the reloaded category and clears their changed flag through
        // select().
        select(categoryId);
    }
    emit changed();
}

QCoro::Task<void> openAdminMenuReorder(PosAdminController *controller)
{
    if (!controller)
        co_return;
    auto *state = new AdminMenuReorderState(controller);
    // The state has no parent and is deleted below, so the QML engine must not take ownership and
    // collect it.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    const QVariantMap properties{{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}};
    std::function<void(std::function<void(bool)>)> start = [properties](std::function<void(bool)> deliver) {
        // The page's answer is ignored: closing it in whatever way delivers true, which only ends
        // the wait.
        PosOverlayPresenter::instance()->open(PosOverlayForm::dialog,
                                              QUrl(QStringLiteral("qrc:/screens/admin/AdminMenuReorderScreen.qml")),
                                              properties, 0, true,
                                              [deliver](const std::optional<QVariant> &) { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
    // Deletion waits for the event loop, and until then a save still running finds its guarded
    // pointer set. Disposing first is what makes it stop.
    state->dispose();
    state->deleteLater();
}

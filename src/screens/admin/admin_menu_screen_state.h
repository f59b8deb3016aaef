/*
 * Declares the state behind the admin menu page and the host that hands such a state to QML. The
 * state reads a controller it does not own, keeps only page matters such as searches, selection
 * and the dismissed guide, and announces changes through one shared signal. Its forms and dialogs
 * come in as functions, so they can be replaced. The host picks the controller, builds the state
 * for the current page and replaces it when either changes.
 */
#pragma once

#include "screens/admin/admin_kit.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/admin_models.h"
#include "screens/admin/admin_menu_rules.h"
#include "widgets/pos_standard_dialogs.h"

class PosAdminController;
class PosController;

// What the item form is opened with.
struct AdminMenuItemEditRequest
{
    // Both rights start as false, so a request that nobody filled in grants nothing.
    bool modifiersAllowed = false;
    bool slotsAllowed = false;
    // Copied when the form opens, so the choices stay the same while the menu reloads behind it.
    QList<AdminMenuCategory> categories;
    // Empty when the form should open without a category chosen beforehand.
    std::optional<qint64> presetCategoryId;
    // Empty for a new item.
    std::optional<AdminMenuItem> item;
    QList<AdminMenuModifier> modifiers;
    QList<AdminMenuTimeSlot> timeSlots;
};

// The menu editor over a host's PosAdminController: which body shows, the
// rights, searches, selection and summary, and every create, edit, delete,
// toggle and reorder. QML only lays out.
class AdminMenuScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject CONSTANT)
    Q_PROPERTY(bool handheld READ handheld WRITE setHandheld NOTIFY changed)
    Q_PROPERTY(QString view READ view NOTIFY changed) // spinner, error, guide, editor
    Q_PROPERTY(QString body READ body NOTIFY changed) // empty, nomatch, mobile, desktop
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(QString categorySearch READ categorySearch WRITE setCategorySearch NOTIFY changed)
    Q_PROPERTY(QString itemSearch READ itemSearch WRITE setItemSearch NOTIFY changed)
    Q_PROPERTY(int selectedCategoryId READ selectedCategoryIdOrNone NOTIFY changed) // -1: none
    Q_PROPERTY(bool canEditCategories READ canEditCategories NOTIFY changed)
    Q_PROPERTY(bool canManageItems READ canManageItems NOTIFY changed)
    Q_PROPERTY(bool canEditItems READ canEditItems NOTIFY changed)
    Q_PROPERTY(bool canToggle READ canToggle NOTIFY changed)
    Q_PROPERTY(bool canOpenReorder READ canOpenReorder NOTIFY changed)
    Q_PROPERTY(bool dragEnabled READ dragEnabled NOTIFY changed)
    Q_PROPERTY(bool guideHasAction READ guideHasAction NOTIFY changed)
    Q_PROPERTY(bool hasCategories READ hasCategories NOTIFY changed)
    Q_PROPERTY(bool mutating READ mutating NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList mobileChips READ mobileChips NOTIFY changed)
    Q_PROPERTY(QVariantList mobileSections READ mobileSections NOTIFY changed)
    Q_PROPERTY(QVariantList desktopCategories READ desktopCategories NOTIFY changed)
    Q_PROPERTY(QVariantMap desktopPane READ desktopPane NOTIFY changed) // empty: no category shown
    Q_PROPERTY(QVariantList desktopItems READ desktopItems NOTIFY changed)

public:
    // The dialogs the state depends on. An empty editCategory, editItem or openReorder turns its
    // action into nothing, but confirm is called without such a test and must be set before a
    // delete is asked for.
    struct Neighbours
    {
        // Each shows its form until it is saved through the submit step, or closed.
        std::function<QCoro::Task<std::optional<AdminMenuCategoryEditResult>>(
            PosAdminController *, bool slotsAllowed, std::optional<AdminMenuCategory>, QList<AdminMenuTimeSlot>,
            AdminMenuCategorySubmit)>
            editCategory;
        // Takes the request by value, so the form keeps its own copy however long it stays open.
        std::function<QCoro::Task<std::optional<AdminMenuItemEditResult>>(PosAdminController *, AdminMenuItemEditRequest,
                                                                          AdminMenuItemSubmit)>
            editItem;
        // The delete goes ahead only on true.
        std::function<QCoro::Task<bool>(PosConfirmRequest)> confirm;
        std::function<QCoro::Task<void>(PosAdminController *)> openReorder;

        static Neighbours standard();
    };

    // A null controller is allowed: view() then stays on the spinner, the rights are false and the
    // lists are empty.
    explicit AdminMenuScreenState(PosAdminController *controller = nullptr, QObject *parent = nullptr);
    AdminMenuScreenState(PosAdminController *controller, Neighbours neighbours, QObject *parent = nullptr);
    ~AdminMenuScreenState() override;

    // Call before deleting the state with deleteLater, so that it stops signalling in the
    // meantime.
    void dispose();
    // Takes the unreachable-server word away by itself once the server answers.
    AdminServerRecheck &serverRecheck() { return m_recheck; }

    QObject *controllerObject() const;
    bool handheld() const { return m_handheld; }
    void setHandheld(bool handheld);
    QString view() const;
    QString body() const;
    QString search() const { return m_search; }
    void setSearch(const QString &text);
    QString categorySearch() const { return m_categorySearch; }
    void setCategorySearch(const QString &text);
    QString itemSearch() const { return m_itemSearch; }
    void setItemSearch(const QString &text);
    std::optional<qint64> selectedCategoryId() const { return m_selected; }
    // Narrows the 64-bit id to int for QML, so ids have to fit in an int to survive the trip.
    int selectedCategoryIdOrNone() const { return m_selected ? int(*m_selected) : -1; }
    bool guideDismissed() const { return m_guideDismissed; }

    bool canEditCategories() const;
    bool canManageItems() const;
    bool canEditItems() const;
    bool canToggle() const;
    // True with rights over either categories or items, as one of them is enough to open the
    // reorder page.
    bool canOpenReorder() const;
    bool slotsAllowed() const;
    bool modifiersAllowed() const;
    bool dragEnabled() const;
    bool guideHasAction() const;
    bool hasCategories() const;
    bool mutating() const;
    bool loading() const;
    QString error() const;
    QString currency() const;

    QList<AdminMenuCategory> handheldCategories() const;
    QList<AdminMenuCategory> visibleDesktopCategories() const;
    std::optional<AdminMenuCategory> desktopSelected() const;
    QString summary() const;
    QVariantList mobileChips() const;
    QVariantList mobileSections() const;
    QVariantList desktopCategories() const;
    QVariantMap desktopPane() const;
    QVariantList desktopItems() const;

    // Loads the menu on the first call only; use refresh() to load it again.
    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void clearError();
    Q_INVOKABLE void selectCategory(int id); // -1: none
    Q_INVOKABLE void newCategory();
    Q_INVOKABLE void editCategory(int id);
    Q_INVOKABLE void deleteCategory(int id);
    Q_INVOKABLE void toggleCategory(int id);
    Q_INVOKABLE void newItem(int categoryId = -1);
    Q_INVOKABLE void editItem(int itemId, int categoryId);
    Q_INVOKABLE void deleteItem(int itemId);
    Q_INVOKABLE void toggleItem(int itemId);
    // A desktop drop: the tile at from lands at to (the moved tile counted in place).
    Q_INVOKABLE void moveCategory(int from, int to);
    Q_INVOKABLE void openReorder();
    Q_INVOKABLE void startGuide();

    // These are the awaitable forms behind the invokable actions, for callers that need to know
    // when the work is finished. An empty id means create.
    QCoro::Task<void> editCategoryAsync(std::optional<qint64> categoryId);
    QCoro::Task<void> editItemAsync(std::optional<qint64> itemId, std::optional<qint64> categoryId);
    QCoro::Task<void> deleteCategoryAsync(qint64 id);
    QCoro::Task<void> deleteItemAsync(qint64 id);
    // Expects the ids in their new order, not a from and to position.
    QCoro::Task<void> reorderCategoriesAsync(QList<qint64> ids);
    QCoro::Task<void> startGuideAsync();

signals:
    // Shared by the properties above except the constant controller. One emit makes QML read each
    // bound one again, which is why the filtered menus are kept.
    void changed();

private:
    void run(QCoro::Task<void> task);
    // Static, with all it needs passed in, so a form can still save after this state is gone.
    static QCoro::Task<QString> submitCategory(QPointer<PosAdminController> controller, std::optional<qint64> id,
                                               bool withSlots, AdminMenuCategoryEditResult result);
    static QCoro::Task<QString> submitItem(QPointer<PosAdminController> controller, std::optional<qint64> id,
                                           bool slotsAllowed, bool modifiersAllowed, AdminMenuItemEditResult result);
    // Both finders return copies from the unfiltered menu, or nothing for an unknown id.
    std::optional<AdminMenuCategory> findCategory(qint64 id) const;
    std::optional<AdminMenuItem> findItem(qint64 id) const;
    bool categoryBusy(qint64 id) const;
    bool itemBusy(qint64 id) const;
    QVariantMap itemMap(const AdminMenuItem &item) const;
    QVariantMap categoryMap(const AdminMenuCategory &category) const;

    // Not owned. It turns null when the controller is destroyed, so it is tested before use and
    // again after a dialog.
    QPointer<PosAdminController> m_controller;
    Neighbours m_neighbours;
    bool m_handheld = false;
    // Drives the handheld list, the summary and the nomatch body. The next two drive the desktop
    // lists.
    QString m_search;
    QString m_categorySearch;
    QString m_itemSearch;
    // One filtering per menu and search text: a keystroke's page reads the
    // filtered menu several times. The menu list is held (shared), so a change
    // to it detaches and shows as another list.
    template <typename Result>
    struct Filtered
    {
        // First half of the key. It is compared by buffer address, which works only while this
        // copy is held.
        QList<AdminMenuCategory> menu;
        // Compared in order, so "tea" as category search and "tea" as item search count as
        // different keys.
        QStringList searches;
        Result result;
    };
    // Mutable because the const getters fill them. There is one per layout, so reading one list
    // does not evict the other.
    mutable std::optional<Filtered<QList<AdminMenuCategory>>> m_handheldFiltered;
    mutable std::optional<Filtered<QList<AdminMenuCategory>>> m_desktopFiltered;
    template <typename Result, typename Make>
    static const Result &filtered(std::optional<Filtered<Result>> &memo, const QList<AdminMenuCategory> &menu,
                                  const QStringList &searches, Make make);
    // May name a category that was deleted or is hidden by a search, so look it up before relying
    // on it.
    std::optional<qint64> m_selected;
    // Never reset here, so the guide returns only with a newly built state.
    bool m_guideDismissed = false;
    bool m_started = false;
    // Watches the controller from start() until dispose().
    AdminServerRecheck m_recheck;
    bool m_disposed = false;
};

// Puts a menu page's state over a controller for QML: the given back-office
// controller, or one of its own over the register (the handheld Menu tab).
class AdminMenuHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setController NOTIFY stateChanged)
    Q_PROPERTY(QObject *posController READ registerObject WRITE setRegister NOTIFY stateChanged)
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY stateChanged) // "menu" or "modifiers"
    Q_PROPERTY(QObject *state READ state NOTIFY stateChanged)

public:
    explicit AdminMenuHost(QObject *parent = nullptr);
    ~AdminMenuHost() override;

    QObject *controllerObject() const;
    // Accepts a plain QObject for QML. Null or another type clears the given controller.
    void setController(QObject *controller);
    QObject *registerObject() const;
    void setRegister(QObject *posController);
    QString page() const { return m_page; }
    void setPage(const QString &page);
    QObject *state() const { return m_state; }

signals:
    void stateChanged();

private:
    void rebuild();
    // Disposes the state and schedules its deletion, leaving m_state null.
    void dropState();

    // Not owned, and preferred over m_own while it is alive.
    QPointer<PosAdminController> m_given;
    QPointer<PosController> m_register;
    // Owned by the host, made and replaced only in setRegister() and released in the destructor.
    PosAdminController *m_own = nullptr;
    QString m_page = QStringLiteral("menu");
    // A child of the host, yet released through dropState() so that dispose() runs first.
    QObject *m_state = nullptr;
};

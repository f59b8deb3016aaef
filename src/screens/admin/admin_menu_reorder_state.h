/*
 * Declares the state behind the reorder page, read by QML through properties and driven through
 * its invokable methods. The properties apart from the controller share one changed signal, so a
 * single emit refreshes the whole page. A list is edited locally by moves, marked as changed, and
 * sent only by its own save. The object may outlive its page for a moment, so dispose() marks the
 * end of its use before deletion.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <QCoroTask>

#include <optional>

#include "models/admin_models.h"

class PosAdminController;

// The reorder page: its own copies of the categories and of one category's
// items, each list saved whole with its own Save.
class AdminMenuReorderState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject CONSTANT)
    Q_PROPERTY(bool hasCategories READ hasCategories NOTIFY changed)
    Q_PROPERTY(QVariantList categoryTiles READ categoryTiles NOTIFY changed)
    Q_PROPERTY(QVariantList itemTiles READ itemTiles NOTIFY changed)
    Q_PROPERTY(QString itemsTitle READ itemsTitle NOTIFY changed)
    Q_PROPERTY(QString itemsHint READ itemsHint NOTIFY changed)
    Q_PROPERTY(QString itemsBody READ itemsBody NOTIFY changed) // empty when the list shows
    Q_PROPERTY(bool categoriesChanged READ categoriesChanged NOTIFY changed)
    Q_PROPERTY(bool itemsChanged READ itemsChanged NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool canReorderCategories READ canReorderCategories NOTIFY changed)
    Q_PROPERTY(bool canReorderItems READ canReorderItems NOTIFY changed)
    Q_PROPERTY(bool canSaveCategories READ canSaveCategories NOTIFY changed)
    Q_PROPERTY(bool canSaveItems READ canSaveItems NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit AdminMenuReorderState(PosAdminController *controller = nullptr, QObject *parent = nullptr);
    ~AdminMenuReorderState() override;
    // Call when the page closes: a save still waiting then ends without changing the state or
    // emitting changed.
    void dispose();

    QObject *controllerObject() const;
    bool hasCategories() const;
    // A reference to the local copy in its arranged order, which may differ from the controller's
    // until saved; a reload replaces the contents.
    const QList<AdminMenuCategory> &categories() const { return m_categories; }
    const QList<AdminMenuItem> &items() const { return m_items; }
    std::optional<qint64> selectedId() const { return m_selected; }
    QVariantList categoryTiles() const;
    QVariantList itemTiles() const;
    QString itemsTitle() const;
    QString itemsHint() const;
    QString itemsBody() const;
    bool categoriesChanged() const { return m_categoriesChanged; }
    bool itemsChanged() const { return m_itemsChanged; }
    bool saving() const { return m_saving; }
    bool canReorderCategories() const;
    bool canReorderItems() const;
    bool canSaveCategories() const;
    bool canSaveItems() const;
    QString error() const;

    Q_INVOKABLE void selectCategory(int id);
    Q_INVOKABLE void moveCategory(int from, int to);
    Q_INVOKABLE void moveItem(int from, int to);
    Q_INVOKABLE void saveCategories();
    Q_INVOKABLE void saveItems();

    // The awaitable forms of the two saves. They return without a request when nothing has changed
    // or a save is already running.
    QCoro::Task<void> saveCategoriesAsync();
    QCoro::Task<void> saveItemsAsync();

signals:
    void changed();

private:
    // Fills m_items from the category and clears m_itemsChanged, but leaves emitting changed to
    // the caller.
    void select(std::optional<qint64> id);
    std::optional<AdminMenuCategory> selectedCategory() const;
    QString currency() const;

    // Becomes null by itself when the controller is destroyed, so it is tested before each use.
    QPointer<PosAdminController> m_controller;
    QList<AdminMenuCategory> m_categories;
    // Items of the selected category only; empty when none is selected.
    QList<AdminMenuItem> m_items;
    std::optional<qint64> m_selected;
    bool m_categoriesChanged = false;
    bool m_itemsChanged = false;
    // Shared by both lists: while one is being sent, neither can be saved.
    bool m_saving = false;
    bool m_disposed = false;
};

// Pushes the reorder page over the same controller; completes when it closes.
QCoro::Task<void> openAdminMenuReorder(PosAdminController *controller);

#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <optional>

#include "models/menu.h"
#include "payments/payment_session.h"
#include "screens/register/catalog/outside_schedule.h"
#include "screens/register/catalog/pos_catalog_grid_model.h"

class PosController;
class PosCatalogLayoutSettings;

// The register catalog: search strip, category rail, popular strip, heading
// and item grid, over PosController's lists. Holds the search debounce, the
// item tap (ask before the item's first line, then the options sheet or one
// line) and the grid's sizing rules.
class PosCatalogState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(QObject *catalogLayout READ catalogLayoutObject WRITE setCatalogLayoutObject NOTIFY changed)
    Q_PROPERTY(PosCatalogGridModel *gridModel READ gridModel CONSTANT)
    Q_PROPERTY(PosCatalogGridModel *popularModel READ popularModel CONSTANT)
    // The controller's search text as typed (blanks count).
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(QString resultsHeading READ resultsHeading NOTIFY changed)
    Q_PROPERTY(QString categoryTitle READ categoryTitle NOTIFY changed)
    Q_PROPERTY(QString categorySubtitle READ categorySubtitle NOTIFY changed)
    Q_PROPERTY(bool showPopularStrip READ showPopularStrip NOTIFY changed)
    // "catalog", "setup" (a loaded menu without any item) or "empty".
    Q_PROPERTY(QString bodyMode READ bodyMode NOTIFY changed)
    Q_PROPERTY(bool canAccessAdmin READ canAccessAdmin NOTIFY changed)
    Q_PROPERTY(bool showImages READ showImages NOTIFY changed)
    Q_PROPERTY(bool categoryImages READ categoryImages NOTIFY changed)
    // {id, label, imageUrl, selected}; "All items" first with id -1 and no image.
    Q_PROPERTY(QVariantList categoryRows READ categoryRows NOTIFY changed)
    Q_PROPERTY(bool heldQrPending READ heldQrPending NOTIFY changed)
    // The waiter's register workspace: no empty-menu setup, no fixed 130 px
    // cells, its own popular icon, and taps go to the workspace's handler.
    Q_PROPERTY(bool workspaceMode READ workspaceMode WRITE setWorkspaceMode NOTIFY changed)
    Q_PROPERTY(QString popularIcon READ popularIcon NOTIFY changed)
    // Off for a rail host: the item lists are then left empty.
    Q_PROPERTY(bool listsEnabled READ listsEnabled WRITE setListsEnabled NOTIFY changed)

public:
    using ModifierSheetOpener = std::function<QCoro::Task<void>(MenuItem)>;

    explicit PosCatalogState(QObject *parent = nullptr);
    ~PosCatalogState() override;

    // An options sheet for every new catalog in place of ModifierSheet.
    static void installModifierSheetOpener(ModifierSheetOpener opener);

    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    void setController(PosController *controller);
    QObject *catalogLayoutObject() const;
    void setCatalogLayoutObject(QObject *settings);

    // For tests: the confirmation dialog, the options sheet and the debounce.
    void setConfirm(PosConfirmFunction confirm) { m_confirm = std::move(confirm); }
    void setModifierSheetOpener(ModifierSheetOpener opener) { m_modifierSheet = std::move(opener); }
    void setSearchDebounceMs(int ms) { m_debounce.setInterval(ms); }

    PosCatalogGridModel *gridModel() { return &m_grid; }
    PosCatalogGridModel *popularModel() { return &m_popular; }
    QString searchText() const;
    bool searching() const { return !searchText().isEmpty(); }
    QString resultsHeading() const;
    QString categoryTitle() const;
    QString categorySubtitle() const;
    bool showPopularStrip() const;
    QString bodyMode() const;
    bool canAccessAdmin() const;
    bool showImages() const;
    bool categoryImages() const;
    QVariantList categoryRows() const;
    bool heldQrPending() const { return m_heldQr.has_value(); }
    bool listsEnabled() const { return m_listsEnabled; }
    bool workspaceMode() const { return m_workspaceMode; }
    void setWorkspaceMode(bool workspace);
    QString popularIcon() const
    {
        return m_workspaceMode ? QStringLiteral("trending_up") : QStringLiteral("local_fire_department");
    }
    // When set, a tap runs only this handler (the waiter's own rules).
    void setItemTapHandler(ModifierSheetOpener handler) { m_itemTapHandler = std::move(handler); }
    void setListsEnabled(bool enabled);
    const std::optional<PaymentSession> &heldQrSession() const { return m_heldQr; }

    // Search strip: a change reaches the controller 200 ms after the last
    // key; a clear drops a waiting change and clears at once.
    Q_INVOKABLE void queryEdited(const QString &text);
    Q_INVOKABLE void clearSearch();
    // Enter: handed to the register's scan dispatch through searchSubmitted;
    // when nothing handles it the text simply stays as the filter.
    Q_INVOKABLE void submitSearch(const QString &text);
    // Rail: -1 is "All items". Ends a search first.
    Q_INVOKABLE void selectCategory(qint64 categoryId);

    // Cards, by row of the grid (popular false) or of the popular strip.
    Q_INVOKABLE void tapItem(int row, bool popular);
    Q_INVOKABLE void incrementItem(int row, bool popular);
    Q_INVOKABLE void decrementItem(int row, bool popular);
    // Empty menu setup tiles: "addItems", "importMenu", "aiSetup", "importZomato".
    Q_INVOKABLE void runSetupAction(const QString &action);

    // Also the register's scan path: completes when the tap is handled.
    QCoro::Task<void> onItemTap(MenuItem item);
    // A tap on the given register, also where no catalog is shown: the schedule
    // question for an item not in the cart yet, then its options sheet (the
    // installed one when none is given) or a new line. Stops quietly once the
    // asker is gone.
    static QCoro::Task<void> addTappedItem(QPointer<QObject> asker, QPointer<PosController> controller, MenuItem item,
                                           PosConfirmFunction confirm, ModifierSheetOpener modifierSheet = {});

    // Grid sizing. Columns: the handheld layout always 2.
    Q_INVOKABLE static int gridColumns(qreal bodyWidth, bool handheld);
    // Cell height: handheld → the handheld extent; a 900–1100 px wide window
    // at least 700 px high → 130 px; else the width over the aspect ratio.
    // The workspace never uses the fixed height.
    Q_INVOKABLE static qreal gridCellHeight(qreal bodyWidth, qreal windowWidth, qreal windowHeight, bool handheld,
                                           bool images, qreal textScale = 1.0, bool workspace = false);
    Q_INVOKABLE static qreal gridCellWidth(qreal bodyWidth, bool handheld);
    // The vertical category column: 128 px; handheld 104 px from a 400 px wide window, else 84 px.
    Q_INVOKABLE static qreal railColumnWidth(bool handheld, qreal windowWidth)
    {
        return handheld ? (windowWidth >= 400 ? 104 : 84) : 128;
    }
    // Handheld and narrower than 220 px: a single list of cards.
    Q_INVOKABLE static bool singleList(qreal bodyWidth, bool handheld) { return handheld && bodyWidth < 220; }

signals:
    void changed();
    // The search field should show "" (after a clear or a category change).
    void searchFieldCleared();
    void searchSubmitted(const QString &text);
    void heldQrReopenRequested();

private:
    void follow();
    void followSessions();
    void syncModels();
    void runTap(const MenuItem &item);
    PosCatalogGridModel &modelFor(bool popular) { return popular ? m_popular : m_grid; }

    QPointer<PosController> m_controller;
    QPointer<PosCatalogLayoutSettings> m_layout;
    QMetaObject::Connection m_controllerConnection;
    QMetaObject::Connection m_layoutConnection;
    QMetaObject::Connection m_sessionsConnection;
    PosCatalogGridModel m_grid;
    PosCatalogGridModel m_popular;
    int m_cartRevision = -1;
    bool m_listsEnabled = true;
    bool m_workspaceMode = false;
    ModifierSheetOpener m_itemTapHandler;
    QString m_lastSearch;
    QTimer m_debounce;
    QString m_pendingQuery;
    std::optional<PaymentSession> m_heldQr;
    PosConfirmFunction m_confirm;
    ModifierSheetOpener m_modifierSheet;
};

#pragma once

#include <QVariantList>

#include "screens/waiter/waiter_floor_rules.h"
#include "screens/cart/pos_row_model.h"
#include "screens/waiter/waiter_screen_state.h"

// The Tables tab: filters over the controller's floor, counts, zone sections
// with each table's floor info, and the tap flow through the table actions
// sheet into the controller (seat, open the ticket, bill, status).
class WaiterTablesState : public WaiterScreenState
{
    Q_OBJECT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(QString statusFilter READ statusFilter NOTIFY changed) // a status key or ""
    Q_PROPERTY(QString zoneFilter READ zoneFilter NOTIFY changed)     // an area id's text, "none" or ""
    Q_PROPERTY(bool myTables READ myTablesOn NOTIFY changed)
    Q_PROPERTY(bool filterActive READ filterActive NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList statusChips READ statusChips NOTIFY changed)
    Q_PROPERTY(QVariantList zoneChips READ zoneChips NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sectionList NOTIFY changed)
    // The same sections as rows {section} keyed by title, updated in place, so
    // a refresh keeps the delegates, and tiles keep their places while held.
    Q_PROPERTY(QObject *sectionModel READ sectionModel CONSTANT)
    Q_PROPERTY(QVariantList billRequestedIds READ billRequestedIds NOTIFY changed)
    Q_PROPERTY(QVariantList openTicketIds READ openTicketIds NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // "noTables", "noMatch" or "" (sections shown, also held ones that left).
    Q_PROPERTY(QString emptyKind READ emptyKind NOTIFY shownChanged)

public:
    using ActionsOpener = std::function<QCoro::Task<std::optional<QString>>(QVariantMap)>;
    using OpenTableOpener = std::function<QCoro::Task<std::optional<int>>(QString)>;
    using BillOpener = std::function<QCoro::Task<void>(std::optional<QJsonObject>, qint64, QString)>;

    explicit WaiterTablesState(QObject *parent = nullptr);

    QString search() const { return m_filter.search; }
    void setSearch(const QString &text);
    QString statusFilter() const { return m_filter.status ? waiterTableStatusKey(*m_filter.status) : QString(); }
    QString zoneFilter() const { return m_filter.zone.value_or(QString()); }
    bool myTablesOn() const { return m_filter.mine; }
    bool filterActive() const { return m_filter.active(); }
    const waiter::TablesFilter &filter() const { return m_filter; }

    QString summary() const;
    QVariantList statusChips() const;
    QVariantList zoneChips() const;
    QList<waiter::TableSection> sections() const;
    QVariantList sectionList() const;
    QObject *sectionModel() { return &m_sectionModel; }
    QList<qint64> passingIds() const;
    QVariantList billRequestedIds() const;
    QVariantList openTicketIds() const;
    bool loading() const;
    QString emptyKind() const;

    Q_INVOKABLE void tapAll();
    Q_INVOKABLE void tapMyTables();
    Q_INVOKABLE void tapStatus(const QString &statusKey);
    Q_INVOKABLE void tapZone(const QString &zone); // "" the Zones chip
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE QVariant floorInfoFor(const QVariantMap &table) const;
    // The tile's footer for its status; the table tells whether its ticket is closed.
    Q_INVOKABLE QString statusHintFor(const QString &statusKey, const QVariantMap &table = {}) const;
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void tapTable(const QVariantMap &table);

    QCoro::Task<void> tapTableAsync(QJsonObject table);

    void setActionsOpener(ActionsOpener opener) { m_actionsOpener = std::move(opener); }
    void setOpenTableOpener(OpenTableOpener opener) { m_openTableOpener = std::move(opener); }
    void setBillOpener(BillOpener opener) { m_billOpener = std::move(opener); }

signals:
    // The section model took new rows (after "changed", or as the held list rests).
    void shownChanged();
    void openOrderEntry();
    void searchCleared();

private:
    // What of the table's ticket has not reached the kitchen: the "{items}
    // not sent" text (empty when all of it has) and whether nothing has.
    struct Unsent
    {
        QString label;
        bool nothingSent = false;
    };
    Unsent unsentFor(qint64 tableId, const std::optional<QJsonObject> &order) const;
    QCoro::Task<void> seatGuests(qint64 tableId, QString name);
    QCoro::Task<void> openTicket(qint64 tableId, std::optional<QJsonObject> order);
    QCoro::Task<void> setStatus(QString status, qint64 tableId, QString toast);
    QList<qint64> mine() const;
    void updateSectionModel();
    void holdShownTiles(QList<QVariantMap> &rows, const QHash<QString, qsizetype> &freshAt) const;

    waiter::TablesFilter m_filter;
    PosRowModel m_sectionModel{{QStringLiteral("section")}, PosRowModel::byField(QStringLiteral("key"))};
    ActionsOpener m_actionsOpener;
    OpenTableOpener m_openTableOpener;
    BillOpener m_billOpener;
};

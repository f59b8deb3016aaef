#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "support/fake_pos_server.h"

// The back office of the demo restaurant: the one menu of each branch with
// its time slots and modifier groups, the tables and areas with their writes,
// and the opening hours. The register, the menu import and the export read
// the same menu the editor writes. Reads need any back-office permission of
// the area, writes its manage one.
class DemoAdmin
{
public:
    struct Caller
    {
        qint64 branchId = 0;
        QStringList permissions;
    };
    // A refusal to answer, or nothing with the caller filled in.
    using Authenticate = std::function<std::optional<FakeReply>(const RecordedRequest &, Caller &caller)>;
    struct GuestOrdering
    {
        std::function<bool()> acceptOnlineOrders;
        std::function<void(bool)> setAcceptOnlineOrders;
    };
    // The one status of a table that the waiter's floor also shows and sets.
    struct TableStatuses
    {
        std::function<QString(qint64 branchId, qint64 tableId)> status;
        std::function<void(qint64 branchId, qint64 tableId, const QString &status)> setStatus;
    };

    DemoAdmin(FakePosServer &server, Authenticate authenticate, GuestOrdering guest, TableStatuses tables);

    void installRoutes();
    // The clock the weekly hours and time slots are read against (UTC now
    // when unset); it is turned into the branch's own timezone.
    void setClock(std::function<QDateTime()> now);
    // Whether guests can order from the branch now ("guest_ordering"): the
    // store switch, then the weekly hours in the branch's timezone.
    QJsonObject guestOrdering(qint64 branchId);

    // The menu a branch starts with, in the bootstrap's form (categories with
    // "menu_items"); the sample menu, or two empty categories, when unset.
    void setStartingMenu(std::function<QJsonArray(qint64 branchId)> menu);
    // The branch's menu as the register loads it: its active categories with
    // their "menu_items", each item with the modifier groups it names now.
    QJsonArray registerMenu(qint64 branchId);
    // The branch's menu as the back office edits and exports it:
    // {"categories" (each with its "items"), "modifiers"}.
    QJsonObject adminMenu(qint64 branchId);
    // The branch's tables as the back office keeps them, with the floor's
    // statuses: {"table_areas" (each with its "tables"), "tables_without_area", "tables"}.
    QJsonObject tablesJson(qint64 branchId);
    // Moves with every write to the branch's menu, so registers reload it.
    QString menuRevision(qint64 branchId) const;
    // Publishes reviewed import rows into the branch's menu: categories and
    // items found by name are updated, others created. Gives the counts
    // {"created", "updated", "skipped", "failed"}.
    QJsonObject publishRows(qint64 branchId, const QJsonArray &rows);

    // What the back office changed in each branch (menu, modifier groups, time
    // slots, tables and areas, opening hours), for a restarted server to go on
    // from. restoreState() expects a back office that has answered nothing yet.
    QJsonObject savedState() const;
    void restoreState(const QJsonObject &saved);

private:
    struct Branch
    {
        QList<QJsonObject> areas;  // {"id", "name"}
        QList<QJsonObject> tables; // {"id", "table_area_id", "name", "capacity", "status"}
        QList<QJsonObject> timeSlots;
        QList<QJsonObject> categories; // each with its "items"
        QList<QJsonObject> modifiers;
        bool hoursEnabled = true;
        QString timezone = QStringLiteral("America/New_York");
        QJsonObject schedule;
        QString closedMessage;
        bool ready = false;
    };

    using Handler = FakeReply (DemoAdmin::*)(const RecordedRequest &, const Caller &, Branch &);
    void route(const QByteArray &method, const QByteArray &path, Handler handler, FakePosServer::Match match,
               QStringList allowed);
    Branch &branch(qint64 id);

    FakeReply menu(const RecordedRequest &request, const Caller &caller, Branch &branch);
    FakeReply slotWrite(const RecordedRequest &request, const Caller &caller, Branch &branch);
    FakeReply menuWrite(const RecordedRequest &request, const Caller &caller, Branch &branch);
    FakeReply modifierWrite(const RecordedRequest &request, const Caller &caller, Branch &branch);
    FakeReply tables(const RecordedRequest &request, const Caller &caller, Branch &branch);
    FakeReply tableWrite(const RecordedRequest &request, const Caller &caller, Branch &branch);
    FakeReply areaWrite(const RecordedRequest &request, const Caller &caller, Branch &branch);
    FakeReply hours(const RecordedRequest &request, const Caller &caller, Branch &branch);
    FakeReply saveHours(const RecordedRequest &request, const Caller &caller, Branch &branch);
    QJsonObject hoursJson(qint64 branchId);
    // The modifier groups an item carries, as they are now.
    QJsonArray groupsOf(const QJsonObject &item, const Branch &branch) const;
    // An item as the register sells it: the current groups of its modifier ids.
    QJsonObject registerItem(QJsonObject item, const Branch &branch) const;
    // A table with the status the floor shows for it.
    QJsonObject withStatus(QJsonObject table, qint64 branchId) const;
    // Now, on the clock of the branch's timezone.
    QDateTime localNow(const Branch &branch) const;

    FakePosServer &m_server;
    // Pictures uploaded with items and categories: bytes and type by file name.
    QHash<QString, std::pair<QByteArray, QByteArray>> m_uploads;
    Authenticate m_authenticate;
    GuestOrdering m_guest;
    TableStatuses m_tableStatuses;
    std::function<QDateTime()> m_clock;
    QHash<qint64, Branch> m_branches;
    std::function<QJsonArray(qint64 branchId)> m_startingMenu;
    QHash<qint64, int> m_menuWrites; // by branch
    qint64 m_nextId = 900;
};

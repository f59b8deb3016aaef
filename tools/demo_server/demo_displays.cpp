/*
 * Serves the two customer-facing endpoints of the demo server: the order board and the register
 * cart kept for each terminal. Both are installed as prefix handlers on the shared fake server and
 * split the rest of the path themselves. The board passes the staff session check first, then
 * builds its reply from the branch's orders on each request, so it stores nothing. The cart side
 * checks a token derived from the terminal code instead, and keeps its state in one hash that
 * lives as long as this object.
 */
#include "demo_server/demo_displays.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

const QString displayBase = QStringLiteral("/api/v1/display/");
const QString syncBase = QStringLiteral("/api/v1/displays/sync/");

FakeReply message(int status, const QString &text)
{
    return FakeReply::json(status, QJsonObject{{"message", text}});
}

// Where a token stands on the board: ready once the kitchen (or the
// counter) has marked the order ready, preparing while it is being made,
// and off the board when it was collected, served, held or cancelled.
QString boardColumn(const QJsonObject &order)
{
    const QString status = order.value("status").toString();
    if (status == u"ready")
        return QStringLiteral("ready");
    if (status == u"pending" || status == u"confirmed" || status == u"preparing")
        return QStringLiteral("preparing");
    // A null string means the order has no column; the board skips such an order.
    return QString();
}

} // namespace

DemoDisplays::DemoDisplays(FakePosServer &server, Authenticate authenticate, BranchOrders orders)
    : m_server(server), m_authenticate(std::move(authenticate)), m_orders(std::move(orders))
{
}

QString DemoDisplays::syncTokenFor(const QString &terminalCode)
{
    return QStringLiteral("demo-sync-") + terminalCode.toLower();
}

void DemoDisplays::installRoutes()
{
    // The branch and terminal are part of the path, so only its start can be matched here.
    m_server.setHandler("GET", displayBase.toUtf8(), [this](const RecordedRequest &r) { return board(r); },
                        FakePosServer::Match::Prefix);
    for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST"), QByteArray("DELETE")})
        m_server.setHandler(method, syncBase.toUtf8(), [this](const RecordedRequest &r) { return sync(r); },
                            FakePosServer::Match::Prefix);
}

// GET /api/v1/display/{branch}/{terminal}/bootstrap with the staff session:
// today's orders being made, and those the kitchen has made ready.
FakeReply DemoDisplays::board(const RecordedRequest &request)
{
    // "/api/v1/display/2/T1/bootstrap" leaves "2", "T1" and "bootstrap"; the terminal in the
    // middle is not checked.
    const QStringList parts = request.decodedPath().mid(displayBase.size()).split(u'/');
    if (parts.size() != 3 || parts[2] != u"bootstrap")
        return message(404, QStringLiteral("Not found."));
    qint64 branchId = 0;
    if (const std::optional<FakeReply> refused = m_authenticate(request, branchId))
        return *refused;
    if (parts[0] != QString::number(branchId))
        return message(403, QStringLiteral("This branch is not yours."));
    QJsonArray preparing;
    QJsonArray ready;
    for (const QJsonObject &order : m_orders(branchId)) {
        // The time is turned into local time before its date is compared: at UTC+5:30 an order
        // stamped 20:00Z belongs to the next day.
        const QDateTime created = QDateTime::fromString(order.value("created_at").toString(), Qt::ISODate);
        const QString column = boardColumn(order);
        if (column.isEmpty() || !created.isValid() || created.toLocalTime().date() != QDate::currentDate())
            continue;
        // The tile carries the column, not the order's own status, so a pending or confirmed order
        // goes out as "preparing".
        const QJsonObject tile{{"id", order.value("id")},
                               {"order_number", order.value("order_number")},
                               {"token", order.value("token")},
                               {"status", column}};
        (column == u"ready" ? ready : preparing).append(tile);
    }
    return FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"preparing", preparing}, {"ready", ready}}}});
}

// The register's cart per terminal: POST keeps it, DELETE forgets it, GET
// reads it back; the terminal's own token opens the door.
FakeReply DemoDisplays::sync(const RecordedRequest &request)
{
    const QStringList parts = request.decodedPath().mid(syncBase.size()).split(u'/');
    static const QRegularExpression branch(QStringLiteral("^[0-9]{1,12}$"));
    if (parts.size() != 2 || !branch.match(parts[0]).hasMatch() || parts[1].isEmpty())
        return message(404, QStringLiteral("Not found."));
    // With one case for the code, "t1" and "T1" reach the same cart; syncTokenFor lowers it again
    // for the token.
    const QString terminal = parts[1].toUpper();
    if (QString::fromUtf8(request.header("X-Terminal-Token")).trimmed() != syncTokenFor(terminal))
        return message(401, QStringLiteral("The terminal token is not valid."));
    const QString key = parts[0] + u'/' + terminal;
    if (request.method == "POST") {
        m_carts.insert(key, request.jsonBody());
        return FakeReply::json(200, QJsonObject{{"ok", true}});
    }
    if (request.method == "DELETE") {
        m_carts.remove(key);
        return FakeReply::json(200, QJsonObject{{"ok", true}});
    }
    // An unknown key gives an empty object, so a terminal with no cart answers "active": false,
    // not an error.
    const QJsonObject cart = m_carts.value(key);
    return FakeReply::json(200, QJsonObject{{"active", !cart.isEmpty()},
                                            {"cart", cart},
                                            {"terminal", QJsonObject{{"code", terminal}}}});
}

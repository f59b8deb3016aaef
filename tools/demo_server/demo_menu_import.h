#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <functional>

#include "demo_server/demo_admin.h"
#include "support/fake_pos_server.h"

// The menu import routes of the demo: an upload is read in two status checks
// (its CSV rows, or a sample menu for a picture or PDF), reviewed as a draft,
// and published into the branch's menu in one more check. The branch's menu
// is exported as the back office edits it.
class DemoMenuImport
{
public:
    struct Menu
    {
        // {"categories" (each with its "items"), "modifiers"}
        std::function<QJsonObject(qint64 branchId)> read;
        // Gives {"created", "updated", "skipped", "failed"}.
        std::function<QJsonObject(qint64 branchId, const QJsonArray &rows)> publish;
    };
    DemoMenuImport(FakePosServer &server, DemoAdmin::Authenticate authenticate, Menu menu);
    void installRoutes();

private:
    struct Import
    {
        qint64 id = 0;
        qint64 branchId = 0;
        QString status;
        QString filename;
        int checks = 0;
        QJsonArray rows;
        QJsonObject result;
    };
    using Handler = std::function<FakeReply(const RecordedRequest &, qint64 branchId)>;
    void route(const QByteArray &method, const QByteArray &path, Handler handler,
               FakePosServer::Match match = FakePosServer::Match::Exact);
    FakeReply upload(const RecordedRequest &request, qint64 branchId);
    FakeReply importRoute(const RecordedRequest &request);
    QJsonObject recordOf(const Import &import) const;

    FakePosServer &m_server;
    DemoAdmin::Authenticate m_authenticate;
    Menu m_menu;
    QMap<qint64, Import> m_imports;
    qint64 m_lastId = 40;
};

#pragma once

// The endpoint table: one row per server operation, run against FakePosServer
// by tst_pos_api_endpoints. Rows come from several sources, each a header in
// this folder with one inline function returning its rows:
//   tst_pos_api_endpoints.cpp               coreEndpointRows()          sign-in ... floor
//   pos_api_endpoint_rows_kitchen_admin.h   kitchenAdminEndpointRows()  kitchen and back office
//   pos_api_endpoint_rows_menu_import.h     menuImportEndpointRows()    menu import, export, generation
// The test picks up the two headers when they exist.
//
// A row names the call, the request it must produce (method, raw path, query
// pairs in order, our headers in order, the exact body text) and the reply
// the server gives so the call succeeds. Qt's own headers (Host, Connection,
// Accept-Encoding, Accept-Language, User-Agent, Content-Length and, for a
// multipart form, MIME-Version and the multipart Content-Type) are left out
// of the comparison. A call may check its result by throwing
// EndpointCheckFailure (see expectEqual).

#include <QByteArray>
#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QTest>

#include <functional>
#include <optional>
#include <exception>
#include <stdexcept>
#include <type_traits>

#include "services/pos_api.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"

// What every row runs with. The session's server address ends in two
// slashes on purpose: the bases must not depend on it.
struct PosApiEndpointContext
{
    QString serverUrl; // "http://127.0.0.1:<port>"
    PosSession session;
    QString kitchenToken = QStringLiteral("kitchen-token-7");
};

struct PosApiEndpointRow
{
    QString name;
    std::function<QCoro::Task<void>(PosApi &api, PosApiEndpointContext context)> call;
    QByteArray method;
    QByteArray path;                 // as sent, percent-encoded
    QList<std::pair<QString, QString>> query; // decoded pairs, in order; empty: no query at all
    PosHeaders headers;              // our headers, in order
    std::optional<QByteArray> body;  // exact text; none: no body at all
    FakeReply reply = FakeReply::json(200, QJsonObject());
    int requestCount = 1;            // the row's request is the last one
    bool multipart = false;          // body is a form: leave `body` none and check it in `inspect`
    std::function<void(const RecordedRequest &)> inspect; // further QVERIFY/QCOMPARE checks
};

// Fixed values of the test session and the installed version.
namespace endpoint_fixture {
inline const QByteArray appVersion = "2.3.4";
inline const QByteArray buildNumber = "57";
inline const QByteArray sessionToken = "session-token-9f3";
inline constexpr qint64 restaurantId = 11;
inline constexpr qint64 branchId = 22;
} // namespace endpoint_fixture


struct EndpointCheckFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

template <typename A, typename B>
void expectEqual(const A &actual, const B &expected, const char *what)
{
    if (!(actual == expected))
        throw EndpointCheckFailure(std::string("result check failed: ") + what);
}

// The header sets, written out as the server must see them.
inline PosHeaders endpointJsonHeaders(const std::optional<QByteArray> &token = std::nullopt,
                                      bool withLocation = false)
{
    PosHeaders headers{
        {"Accept", "application/json"},
        {"Content-Type", "application/json"},
        {"X-Pos-Platform", "windows"},
        {"X-Pos-App-Version", endpoint_fixture::appVersion},
    };
    if (token)
        headers.append({"Authorization", "Bearer " + *token});
    if (withLocation) {
        headers.append({"X-Restaurant-Id", QByteArray::number(endpoint_fixture::restaurantId)});
        headers.append({"X-Branch-Id", QByteArray::number(endpoint_fixture::branchId)});
    }
    return headers;
}

inline PosHeaders endpointSessionHeaders()
{
    return endpointJsonHeaders(endpoint_fixture::sessionToken, true);
}

inline PosHeaders endpointUnsignedHeaders()
{
    return endpointJsonHeaders();
}

inline PosHeaders endpointKitchenHeaders(const QByteArray &kitchenToken = "kitchen-token-7")
{
    return endpointJsonHeaders(kitchenToken, true);
}

inline PosHeaders endpointMultipartHeaders()
{
    return PosHeaders{
        {"Accept", "application/json"},
        {"X-Pos-Platform", "windows"},
        {"X-Pos-App-Version", endpoint_fixture::appVersion},
        {"Authorization", "Bearer " + endpoint_fixture::sessionToken},
        {"X-Restaurant-Id", QByteArray::number(endpoint_fixture::restaurantId)},
        {"X-Branch-Id", QByteArray::number(endpoint_fixture::branchId)},
    };
}

inline PosHeaders endpointOwnHeaders(const RecordedRequest &request)
{
    static const QList<QByteArray> qtOwn{"host", "connection", "accept-encoding", "accept-language",
                                         "user-agent", "content-length", "mime-version"};
    PosHeaders own;
    for (const auto &[name, value] : request.headers) {
        const QByteArray lower = name.toLower();
        if (qtOwn.contains(lower))
            continue;
        if (lower == "content-type" && value.startsWith("multipart/form-data"))
            continue;
        own.append({name, value});
    }
    return own;
}

inline PosApiEndpointContext endpointContext(const FakePosServer &server)
{
    PosApiEndpointContext context;
    context.serverUrl = server.url();
    context.session.serverUrl = server.url() + QStringLiteral("//");
    context.session.token = QString::fromLatin1(endpoint_fixture::sessionToken);
    context.session.restaurantId = endpoint_fixture::restaurantId;
    context.session.branchId = endpoint_fixture::branchId;
    context.session.userId = 5;
    context.session.userName = QStringLiteral("Ana");
    return context;
}

// Runs one row against a fresh server and compares. Fails the current test
// function on any difference.
inline void runEndpointRow(const PosApiEndpointRow &row)
{
    FakePosServer server;
    QVERIFY(server.listen());
    server.setDefaultReply(row.reply);
    const PosApiEndpointContext context = endpointContext(server);

    PosApi api;
    QString failure;
    try {
        posWait(row.call(api, context));
    } catch (const PosApiException &error) {
        failure = QStringLiteral("PosApiException: %1 (status %2)")
                      .arg(error.message())
                      .arg(error.statusCode().value_or(0));
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty())
        QFAIL(qPrintable(row.name + QStringLiteral(": ") + failure));

    QCOMPARE(server.requestCount(), row.requestCount);
    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.method, row.method);
    QCOMPARE(request.path, row.path);
    QList<std::pair<QString, QString>> query;
    for (const auto &[key, value] : request.query.queryItems(QUrl::FullyDecoded))
        query.append({key, value});
    QCOMPARE(query, row.query);
    QCOMPARE(request.rawQuery.isEmpty(), row.query.isEmpty());
    QCOMPARE(endpointOwnHeaders(request), row.headers);
    if (row.body) {
        QCOMPARE(request.body, *row.body);
    } else if (!row.multipart) {
        QVERIFY2(request.body.isEmpty(), request.body.constData());
    }
    if (row.inspect)
        row.inspect(request);
}

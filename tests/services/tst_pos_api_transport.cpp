/*
 * Drives the PosApi client and its transport against a scriptable HTTP server on the local machine
 * and checks what comes back: decoded answers, failure texts, status codes, waits and the requests
 * the server recorded. A typical test scripts replies on the server, runs a client task to its end
 * with posWait or apiFailure, then compares the outcome. Rate-limit deadline and time scale belong
 * to the process rather than to a client, so they are reset before and after each test. Most tests
 * shorten or avoid real waiting; a few measure it on purpose.
 */
#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "config/pos_app_info.h"
#include "services/pos_api.h"
#include "services/pos_user_facing_error.h"
#include "support/fake_pos_server.h"
#include "utils/pos_errors.h"

#include "pos_api_endpoint_table.h"

using namespace std::chrono_literals;

namespace {

// A literal that does not parse gives an empty object here rather than an error, so a typo in a
// test's JSON shows up only as a failed comparison later.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Takes the body as bytes instead of a QJsonObject, so a test can send text that is not JSON, such
// as "<html>", under a JSON content type and can fix the order of members.
FakeReply jsonText(int status, const QByteArray &body)
{
    return FakeReply::raw(status, body, "application/json");
}

// Only the key varies between calls, so two sales built with the same key are the same order as
// far as the caller's input goes. The replay tests rely on that.
PosOrderInput saleWithKey(const QString &key)
{
    PosOrderInput order;
    order.items = QJsonArray{QJsonObject{{"menu_item_id", 1}, {"quantity", 1}}};
    order.orderType = QStringLiteral("takeaway");
    order.registerPayment = QJsonObject{{"method", "cash"}};
    order.idempotencyKey = key;
    return order;
}

// The failure a task ends with; fails the test when it succeeds.
template <typename T>
PosApiException apiFailure(QCoro::Task<T> task)
{
    // Only a PosApiException is turned into a return value; an exception outside that type travels
    // on to the calling test. A task that succeeds reaches qFatal, which ends the whole test
    // program, so the tests after it do not run either. qFatal does not return, which is why no
    // value follows it.
    try {
        posWait(std::move(task));
    } catch (const PosApiException &failure) {
        return failure;
    }
    qFatal("expected a PosApiException");
}

// Rounds to the nearest second, so the few milliseconds spent between the reply and this call do
// not matter: 19990 ms left reads as 20. The result is -1 when no deadline stands, which the data
// rows use as "not limited".
qint64 remainingSeconds()
{
    const auto left = PosApi::rateLimitRemaining();
    return left ? qint64(std::llround(double(left->count()) / 1000.0)) : -1;
}

// Places a sale or pays order 77; the order id of the answer.
QCoro::Task<int> placeOrPay(PosApi &api, PosSession session, bool payment)
{
    // The session comes by value because a coroutine can outlive the expression that started it,
    // while the client is held by reference and has to live until the task ends. The id sits
    // directly under "order" in the pay reply although the server sends it inside "data", so
    // payOrder has already removed that envelope.
    if (payment) {
        const QJsonObject cash{{"method", "cash"}};
        const QJsonObject reply = co_await api.payOrder(session, 77, cash);
        co_return reply.value("order").toObject().value("id").toInt();
    }
    const PlacedPosOrder order = co_await api.createOrder(session, saleWithKey("k-1"));
    co_return int(order.id);
}

// One form part as the server received it.
struct ReceivedPart
{
    QByteArray disposition;
    QByteArray contentType;
    QByteArray body;
};

// Cuts the recorded body at the boundary named in the Content-Type header and returns the parts in
// the order they were sent. It is a small reader for well-formed bodies: a boundary text inside a
// file's content would split that part in two.
QList<ReceivedPart> formParts(const RecordedRequest &request)
{
    QList<ReceivedPart> parts;
    const QByteArray type = request.header("Content-Type");
    QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
    // The boundary parameter may be quoted, but the quotes are not part of the delimiter in the
    // body, so searching with them would find nothing.
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = request.body.indexOf(delimiter);
    while (pos >= 0) {
        // The 2 skips the line break after the delimiter. From there the part runs up to the next
        // delimiter, less the line break in front of it, which belongs to the delimiter and not to
        // the content.
        const qsizetype start = pos + delimiter.size() + 2;
        const qsizetype next = request.body.indexOf(delimiter, start);
        // The closing delimiter has no other delimiter behind it, so this is how the loop normally
        // ends.
        if (next < 0)
            break;
        const QByteArray part = request.body.mid(start, next - start - 2);
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        ReceivedPart received;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. The offsets 20 and 13 are the lengths of "content-disposition:" and
        // "content-type:"; names are compared in lower case, while the value keeps its spelling.
        for (const QByteArray &line : part.left(headEnd).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-disposition:"))
                received.disposition = trimmed.mid(20).trimmed();
            else if (trimmed.toLower().startsWith("content-type:"))
                received.contentType = trimmed.mid(13).trimmed();
        }
        // The blank line that ends the part's headers is four bytes, "\r\n\r\n", and the content
        // begins right after it. A part without a content type leaves that field empty, which
        // multipartUpload checks.
        received.body = part.mid(headEnd + 4);
        parts.append(received);
        pos = next;
    }
    return parts;
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// "_data", running it once for each row. init() and cleanup() surround each of those runs, so a
// row never sees the replies, requests or deadline of the row before it.
class TestPosApiTransport : public QObject
{
    Q_OBJECT

private:
    // Made in init() and deleted in cleanup(). The parent covers the case where cleanup() is not
    // reached, since the test object then deletes it.
    FakePosServer *server = nullptr;
    // Built from the current server, so its address changes with each run. Anything that keeps a
    // URL or session from an earlier run would talk to a server that no longer exists.
    PosApiEndpointContext context;

    QUrl at(const char *path) const { return QUrl(context.serverUrl + QLatin1String(path)); }

private slots:
    void initTestCase() { PosAppInfo::setInstalled(QStringLiteral("2.3.4"), QStringLiteral("57")); }

    void init()
    {
        // Nothing in this class sets the time scale back to 1 after a test has changed it, so the
        // tests on real time depend on this reset. It also drops a rate-limit deadline that would
        // otherwise be seen by the next client.
        PosApi::resetProcessStateForTesting();
        server = new FakePosServer(this);
        QVERIFY(server->listen());
        context = endpointContext(*server);
    }

    void cleanup()
    {
        // Qt Test calls cleanup() after a failed test as well, so a test that returns early from a
        // QCOMPARE still leaves no server and no process state behind.
        delete server;
        server = nullptr;
        PosApi::resetProcessStateForTesting();
    }

    // ---------------------------------------------------------------- reply rule

    void replyRule_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // A list is valid JSON, yet a 2xx answer has to be an object. Unreadable answers get the
        // same "Invalid server response" text whatever the status, while a readable object without
        // a usable text gets "Request failed" instead.
        QTest::newRow("2xx list") << 200 << QByteArray("[1,2]") << "Invalid server response (200).";
        QTest::newRow("2xx empty") << 200 << QByteArray() << "Invalid server response (200).";
        QTest::newRow("502 html") << 502 << QByteArray("<html>Bad gateway</html>") << "Invalid server response (502).";
        QTest::newRow("message wins") << 422 << QByteArray(R"({"message":"Name is required.","errors":{"name":["x"]}})")
                                      << "Name is required.";
        // A member counts only when it holds text: the number 7 in "message" is passed over and
        // "error" is used.
        QTest::newRow("error text") << 400 << QByteArray(R"({"error":"Bad input.","message":7})") << "Bad input.";
        // The server's first member, not the first by name.
        QTest::newRow("first errors member") << 422
                                             << QByteArray(R"({"errors":{"zeta":["Zeta is wrong.","Again."],"alpha":["Alpha."]}})")
                                             << "Zeta is wrong.";
        // The first member alone decides. "b" is not a list, so the general text is used and "a"
        // is not tried, although it holds a usable list. The row above needs the order in which
        // the server wrote the members; QJsonObject sorts its keys, so a decoded object would
        // offer "alpha" before "zeta".
        QTest::newRow("first member not a list") << 422 << QByteArray(R"({"errors":{"b":"x","a":["A"]}})")
                                                 << "Request failed (422).";
        QTest::newRow("empty errors") << 422 << QByteArray(R"({"errors":{}})") << "Request failed (422).";
        QTest::newRow("empty object") << 422 << QByteArray("{}") << "Request failed (422).";
        // An empty "message" is still a text that is present, so it is returned as it is and not
        // replaced by "Request failed (409).".
        QTest::newRow("empty message kept") << 409 << QByteArray(R"({"message":""})") << "";
    }

    void replyRule()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Even the JSON bodies are sent as text/plain, so the rows also show that decoding goes by
        // the body and not by the content type.
        server->setDefaultReply(FakeReply::raw(status, body, "text/plain"));
        PosApi api;
        const PosApiException failure = apiFailure(api.transport().getJson(at("/x"), {}));
        QCOMPARE(failure.message(), message);
        QCOMPARE(failure.statusCode(), std::optional<int>(status));
        QVERIFY(!failure.retryAfter());
        QVERIFY(!failure.isNoReply());
        QVERIFY(!PosApi::isRateLimited());
    }

    void replyData()
    {
        // "data" is unwrapped only when it holds an object, and its neighbours such as "b" are
        // then lost. With a list in "data" the whole object comes back unchanged, so callers find
        // the list under its key.
        QCOMPARE(PosApi::unwrapData(object(R"({"data":{"a":1},"b":2})")), object(R"({"a":1})"));
        QCOMPARE(PosApi::unwrapData(object(R"({"data":[1],"b":2})")), object(R"({"data":[1],"b":2})"));
    }

    void retryAfter_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("seconds"); // -1: none
        QTest::newRow("header") << QByteArray("7") << QByteArray(R"({"retry_after":90})") << 7;
        // "0" is a readable number, so the header settles the matter and the body's 90 is not
        // looked at; a wait of zero is then reported as no wait at all.
        QTest::newRow("header zero wins") << QByteArray("0") << QByteArray(R"({"retry_after":90})") << -1;
        // A date is not read as a number of seconds, so the body is asked next. There the wait may
        // be text: "12" gives 12.
        QTest::newRow("date header falls to body") << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT")
                                                   << QByteArray(R"({"retryAfter":"12"})") << 12;
        QTest::newRow("snake first") << QByteArray() << QByteArray(R"({"retry_after":3,"retryAfter":9})") << 3;
        QTest::newRow("negative") << QByteArray() << QByteArray(R"({"retry_after":-4})") << -1;
    }

    void retryAfter()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, body);
        QFETCH(int, seconds);
        // The reply is put together by hand, so this checks the reading of the wait alone, with no
        // request sent and no deadline set.
        PosHttpReply reply;
        reply.status = 429;
        if (!header.isEmpty())
            reply.headers.append({"retry-after", header});
        const auto wait = PosApi::retryAfter(reply, QJsonDocument::fromJson(body).object());
        QCOMPARE(wait ? int(wait->count()) : -1, seconds);
    }

    void printingDisabled_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status"); // 0: none
        QTest::addColumn<bool>("disabled");
        QTest::newRow("no print object") << "No print object for this order." << 422 << true;
        QTest::newRow("no printable content, no status") << "No printable content" << 0 << true;
        // "Nothing to print" alone is not enough: this message also says "disabled" and names KOT.
        // The next two rows each lack one of these, and neither counts.
        QTest::newRow("nothing to print, kot disabled") << "Nothing to print: KOT printing is disabled." << 409 << true;
        QTest::newRow("nothing to print, not disabled") << "Nothing to print for the receipt." << 422 << false;
        QTest::newRow("disabled without kind") << "Nothing to print, printing disabled." << 422 << false;
        // The status can overrule the text. The same words that count with 422 or with no status
        // do not count with 401, 403, 500 or 200.
        QTest::newRow("403") << "No print object" << 403 << false;
        QTest::newRow("401") << "No print object" << 401 << false;
        QTest::newRow("500") << "No print object" << 500 << false;
        QTest::newRow("200") << "No print object" << 200 << false;
    }

    void printingDisabled()
    {
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(bool, disabled);
        // A status of 0 in a row stands for a failure that never had one, and has to become an
        // empty optional, not the number 0.
        const PosApiException failure(message, status ? std::optional<int>(status) : std::nullopt);
        QCOMPARE(failure.isPrintingDisabled(), disabled);
    }

    // ---------------------------------------------------------------- rate limit

    // Deadlines from 429s only ever grow, and every client honours them.
    void rateLimitDeadlineGrowsAndIsShared()
    {
        PosApi first;
        PosApi second;
        // No Retry-After header and an empty body: the deadline then falls back to 20 seconds.
        server->enqueueReply("GET", "/x", FakeReply::json(429, QJsonObject()));
        apiFailure(first.transport().getJson(at("/x"), {}));
        QVERIFY(PosApi::isRateLimited());
        QCOMPARE(remainingSeconds(), 20);

        server->enqueueReply("GET", "/x", FakeReply::json(429, QJsonObject()).withHeader("Retry-After", "5"));
        // The request still reaches the server while the deadline stands, since the failure
        // carries the 5 seconds of this very reply. The transport therefore does not hold requests
        // back by itself; the deadline is information for its callers. The shorter wait is
        // reported on the failure but leaves the 20 seconds as they are.
        const PosApiException shorter = apiFailure(second.transport().getJson(at("/x"), {}));
        QCOMPARE(shorter.retryAfter(), std::optional<std::chrono::seconds>(5s));
        QCOMPARE(remainingSeconds(), 20);

        server->enqueueReply("GET", "/x", FakeReply::json(429, QJsonObject()).withHeader("Retry-After", "60"));
        // 60 seconds end later than the 20 already noted, so this time the deadline moves,
        // although another client set it.
        apiFailure(second.transport().getJson(at("/x"), {}));
        QCOMPARE(remainingSeconds(), 60);

        // A 2xx with few requests left keeps the deadline; 9 left, or no count, clears it.
        server->enqueueReply("GET", "/x", FakeReply::json(200, QJsonObject()).withHeader("X-RateLimit-Remaining", "3"));
        posWait(first.transport().getJson(at("/x"), {}));
        QVERIFY(PosApi::isRateLimited());
        server->enqueueReply("GET", "/x", FakeReply::json(200, QJsonObject()).withHeader("X-RateLimit-Remaining", "9"));
        posWait(first.transport().getJson(at("/x"), {}));
        QVERIFY(!PosApi::isRateLimited());
        QVERIFY(!PosApi::rateLimitRemaining());
    }

    void rateLimitClearedByReplyWithoutCount()
    {
        server->setReply("GET", "/429", FakeReply::json(429, QJsonObject()));
        server->setReply("GET", "/ok", FakeReply::json(200, QJsonObject()));
        PosApi api;
        apiFailure(api.transport().getJson(at("/429"), {}));
        QVERIFY(PosApi::isRateLimited());
        // The reply has no X-RateLimit-Remaining header, and a success without that count ends the
        // deadline at once instead of letting the 20 seconds run out.
        posWait(api.transport().getJson(at("/ok"), {}));
        QVERIFY(!PosApi::isRateLimited());
    }

    void rateLimitFromHeaderAndBody_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("recordBackoff");
        QTest::addColumn<int>("seconds"); // expected remaining; -1: not limited
        // Two steps can set the deadline, and the later one stands. The header step gives 20
        // without a header, the header's seconds if positive, and nothing for zero or less. With
        // recordBackoff the decoded failure is noted too, with its own wait or 20. So "0" gives 20
        // when recorded and no deadline when not.
        QTest::newRow("zero header, decoded") << QByteArray("0") << QByteArray("{}") << true << 20;
        QTest::newRow("zero header, not recorded") << QByteArray("0") << QByteArray("{}") << false << -1;
        // The header step gives 20 and the recorded failure 90, so 90 stands. Without recording,
        // in the next row, the body's wait has no effect and 20 remains.
        QTest::newRow("body asks 90") << QByteArray() << QByteArray(R"({"retry_after":90})") << true << 90;
        QTest::newRow("body asks 90, not recorded") << QByteArray() << QByteArray(R"({"retry_after":90})") << false << 20;
        QTest::newRow("negative header, not recorded") << QByteArray("-5") << QByteArray("{}") << false << -1;
        QTest::newRow("html body") << QByteArray("30") << QByteArray("<html>") << true << 30;
    }

    void rateLimitFromHeaderAndBody()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, body);
        QFETCH(bool, recordBackoff);
        QFETCH(int, seconds);
        FakeReply reply = FakeReply::raw(429, body, "application/json");
        if (!header.isEmpty())
            reply.withHeader("Retry-After", header);
        // The reply serves as the default for any path, and a new server is made for each row, so
        // nothing has to be removed afterwards.
        server->setDefaultReply(reply);
        PosApi api;
        apiFailure(api.transport().requestJson("GET", at("/x"), {}, std::nullopt, std::nullopt, recordBackoff));
        QCOMPARE(remainingSeconds(), seconds);
    }

    void rateLimitExpires()
    {
        // The one rate-limit test on real time: a deadline one second ahead.
        server->setDefaultReply(FakeReply::json(429, QJsonObject()).withHeader("Retry-After", "1"));
        PosApi api;
        apiFailure(api.transport().getJson(at("/x"), {}));
        QVERIFY(PosApi::isRateLimited());
        // Polls until the deadline has passed, with 3 seconds as the bound for a slow machine.
        // After that the remaining time is absent, not zero, which the next line checks.
        QTRY_VERIFY_WITH_TIMEOUT(!PosApi::isRateLimited(), 3000);
        QVERIFY(!PosApi::rateLimitRemaining());
        // A failure with another status sets no deadline even when it carries a wait, here 503
        // with 30 seconds.
        PosApi::noteIfRateLimited(PosApiException(QStringLiteral("x"), 503, 30s));
        QVERIFY(!PosApi::isRateLimited());
    }

    // Logout's reply counts as done whatever it is, and never touches the deadline.
    void logoutIgnoresItsReply()
    {
        server->setReply("GET", "/429", FakeReply::json(429, QJsonObject()));
        PosApi api;
        apiFailure(api.transport().getJson(at("/429"), {}));
        // 200 is the telling case: through getJson a success without a count would clear the
        // deadline, yet after logout the 20 seconds still stand. The body is not JSON, so a logout
        // that decoded its reply would throw out of posWait.
        for (const int status : {200, 401, 500}) {
            server->setReply("POST", "/api/v1/auth/logout", FakeReply::raw(status, "not json"));
            posWait(api.logout(context.session));
            QCOMPARE(remainingSeconds(), 20);
        }
    }

    // ---------------------------------------------------------------- single resend

    void resendDelay_data()
    {
        // A header that is missing or not a number gives 800 ms. A number is taken as seconds and
        // kept between 400 and 2000 ms: "1" gives 1000, "5" would be 5000 and becomes 2000, "0"
        // and "-3" become 400.
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("ms");
        QTest::newRow("none") << QByteArray() << 800;
        QTest::newRow("zero") << QByteArray("0") << 400;
        QTest::newRow("one") << QByteArray("1") << 1000;
        QTest::newRow("five") << QByteArray("5") << 2000;
        QTest::newRow("text") << QByteArray("soon") << 800;
        QTest::newRow("negative") << QByteArray("-3") << 400;
    }

    void resendDelay()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, ms);
        PosHttpReply reply;
        reply.status = 429;
        if (!header.isEmpty())
            reply.headers.append({"retry-after", header});
        QCOMPARE(PosApi::resendDelay(reply), std::chrono::milliseconds(ms));
    }

    // Order placement and payment are sent once more after a 429, with the
    // same request, and never a third time.
    void singleResend_data()
    {
        QTest::addColumn<bool>("payment");
        QTest::newRow("createOrder") << false;
        QTest::newRow("payOrder") << true;
    }

    void singleResend()
    {
        QFETCH(bool, payment);
        // Shortens the pause before the resend: 800 ms become 8. The rate-limit deadline is not
        // scaled, since the end of this test still expects the full 20 seconds.
        PosApi::setTimeScaleForTesting(0.01);
        const QByteArray path = payment ? "/api/v1/pos/orders/77/pay" : "/api/v1/pos/orders";
        PosApi api;
        // A lambda, because a task can be awaited only once; each call starts a new one with the
        // same order key.
        auto send = [&] { return placeOrPay(api, context.session, payment); };

        server->enqueueReply("POST", path, FakeReply::json(429, QJsonObject()));
        server->enqueueReply("POST", path, jsonText(201, R"({"data":{"order":{"id":77}}})"));
        QCOMPARE(posWait(send()), 77);
        const QList<RecordedRequest> sent = server->requests();
        QCOMPARE(sent.size(), 2);
        // Equal headers and body mean that the idempotency key is repeated as well, so a server
        // that had already stored the order can recognise the second attempt.
        QCOMPARE(sent.at(1).headers, sent.at(0).headers);
        QCOMPARE(sent.at(1).body, sent.at(0).body);
        QVERIFY(!PosApi::isRateLimited()); // the 2xx cleared the header-based deadline

        server->clear();
        // "Retry-After: 0" makes the pause as short as it gets, 400 ms before scaling, and by the
        // header rule sets no deadline of its own. The 20 seconds checked at the end therefore
        // come from the second 429, which has no header.
        server->enqueueReply("POST", path, FakeReply::json(429, QJsonObject()).withHeader("Retry-After", "0"));
        server->enqueueReply("POST", path, jsonText(429, R"({"message":"Slow down.","retry_after":90})"));
        // This reply is meant to stay in the queue. A third attempt would take it and succeed, and
        // apiFailure would then stop the program.
        server->enqueueReply("POST", path, jsonText(201, R"({"data":{"order":{"id":78}}})"));
        const PosApiException failure = apiFailure(send());
        QCOMPARE(failure.statusCode(), std::optional<int>(429));
        QCOMPARE(failure.message(), QStringLiteral("Slow down."));
        // The body's 90 seconds reach the caller on the failure, even though they are not added to
        // the shared deadline.
        QCOMPARE(failure.retryAfter(), std::optional<std::chrono::seconds>(90s));
        QCOMPARE(server->requestCount(), 2);
        // The final 429 is not recorded with the body's 90 s: only the header rule's 20 s stands.
        QCOMPARE(remainingSeconds(), 20);
    }

    // The one resend test on real time: "Retry-After: 1" waits a full second.
    void singleResendWaitsForRealTime()
    {
        server->enqueueReply("POST", "/api/v1/pos/orders", FakeReply::json(429, QJsonObject()).withHeader("Retry-After", "1"));
        server->enqueueReply("POST", "/api/v1/pos/orders", jsonText(201, R"({"order":{"id":5}})"));
        PosApi api;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(posWait(api.createOrder(context.session, saleWithKey("k"))).id, qint64(5));
        // The lower bound leaves 10 ms for timer inaccuracy. The upper bound shows that one second
        // was waited once and not twice.
        QVERIFY2(clock.elapsed() >= 990, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(clock.elapsed() < 1900);
    }

    // ---------------------------------------------------------------- order placement

    void orderPlacementReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("orderId");  // 0: fails
        QTest::addColumn<QString>("number");  // or the failure's message
        // With 409 the order in the answer is enough, and the text "Conflict" plays no part. An
        // order with an id then counts as placed although the status is an error.
        QTest::newRow("409 with data.order") << 409 << QByteArray(R"({"message":"Conflict","data":{"order":{"id":77,"order_number":"A1"}}})")
                                             << qint64(77) << "A1";
        // For 400 and 422 the message also has to speak of a repeat, as "Duplicate order" or
        // "already exists" do. The order may lie at the top level or in "data", and without a
        // number of its own it is shown as "#" and its id, here "#5".
        QTest::newRow("422 duplicate, top-level order") << 422 << QByteArray(R"({"message":"Duplicate order","order":{"id":5}})")
                                                        << qint64(5) << "#5";
        // The id may arrive as text, "12", and the number is trimmed, so " N-12 " becomes "N-12".
        QTest::newRow("400 already exists, pos_order") << 400
                                                       << QByteArray(R"({"message":"Order already exists.","data":{"pos_order":{"id":"12","number":" N-12 "}}})")
                                                       << qint64(12) << "N-12";
        QTest::newRow("409 without order") << 409 << QByteArray(R"({"message":"Key reused."})") << qint64(0) << "Key reused.";
        QTest::newRow("422 order without replay words") << 422 << QByteArray(R"({"message":"Bad items","order":{"id":5}})")
                                                        << qint64(0) << "Bad items";
        // After an error status a number alone does not prove a placed order; an id is needed. The
        // 201 row with "order_no" only shows the looser rule for a success.
        QTest::newRow("409 order with number only") << 409 << QByteArray(R"({"order":{"order_no":"X9"}})")
                                                    << qint64(0) << "Request failed (409).";
        // A server fault whose text says "duplicate" is not a placed order.
        QTest::newRow("500 duplicate entry") << 500
                                             << QByteArray(R"({"message":"SQLSTATE[23000]: Duplicate entry","order":{"id":5}})")
                                             << qint64(0) << "SQLSTATE[23000]: Duplicate entry";
        // An id of 0 and a number of blanks both count as absent, so nothing identifies the order
        // and the call fails in spite of the 201.
        QTest::newRow("201 empty order") << 201 << QByteArray(R"({"data":{"id":0,"order_number":"   "}})") << qint64(0)
                                         << "Order response missing order payload.";
        QTest::newRow("201 id as text") << 201 << QByteArray(R"({"data":{"id":"77","total":"9.5"}})") << qint64(77) << "#77";
        QTest::newRow("201 order_no only") << 201 << QByteArray(R"({"data":{"ticket":{"order_no":"T-3"}}})") << qint64(0)
                                           << "T-3";
        QTest::newRow("201 payment beside the order") << 201
                                                      << QByteArray(R"({"data":{"order":{"id":3},"payment":{"gateway":"paytm"}}})")
                                                      << qint64(3) << "#3";
        QTest::newRow("201 unreadable") << 201 << QByteArray("<html>") << qint64(0) << "Invalid server response (201).";
    }

    void orderPlacementReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, orderId);
        QFETCH(QString, number);
        server->setDefaultReply(jsonText(status, body));
        PosApi api;
        // An id of 0 marks a failing row, with one exception: the "T-3" row succeeds on its order
        // number alone and has to be named here. A new row of that kind needs the same treatment,
        // or it would be run as a failure.
        const bool succeeds = orderId > 0 || (status == 201 && number == u"T-3");
        if (succeeds) {
            const PlacedPosOrder order = posWait(api.createOrder(context.session, saleWithKey("k")));
            QCOMPARE(order.id, orderId);
            QCOMPARE(order.orderNumber, number);
            if (body.contains("paytm"))
                QCOMPARE(order.payment->gateway, QStringLiteral("paytm"));
        } else {
            const PosApiException failure = apiFailure(api.createOrder(context.session, saleWithKey("k")));
            QCOMPARE(failure.message(), number);
            QCOMPARE(failure.statusCode(), std::optional<int>(status));
        }
    }

    // The same idempotency key twice yields one order on a server that
    // answers a repeat with the order it holds.
    void replayedOrderIsAccepted_data()
    {
        QTest::addColumn<int>("replayStatus");
        QTest::newRow("200") << 200;
        QTest::newRow("409") << 409;
    }

    void replayedOrderIsAccepted()
    {
        QFETCH(int, replayStatus);
        IdempotentOrderOptions options;
        // The status with which the server answers a key it already knows. With 200 the repeat
        // reads as a plain success; with 409 it goes through the rule that accepts an order inside
        // an error reply.
        options.replayStatus = replayStatus;
        server->serveIdempotentOrders("/api/v1/pos/orders", options);
        PosApi api;
        const PlacedPosOrder first = posWait(api.createOrder(context.session, saleWithKey("same-key")));
        const PlacedPosOrder again = posWait(api.createOrder(context.session, saleWithKey("same-key")));
        QCOMPARE(again.id, first.id);
        // Equal ids alone could come from the client; the server's own count shows that no second
        // order was made.
        QCOMPARE(server->createdOrderCount(), 1);
        // The key travels twice, in the header and in the body, and both have to carry the same
        // value.
        QCOMPARE(server->lastRequest().header("Idempotency-Key"), QByteArray("same-key"));
        QCOMPARE(server->lastRequest().jsonBody().value("idempotency_key").toString(), QStringLiteral("same-key"));
    }

    // ---------------------------------------------------------------- cookie step

    void cookieStep()
    {
        // The replies cover the awkward cases: several headers of the same name, an expiry date
        // with a comma in it, which rules out joining the values and splitting them at commas, and
        // a cookie without "=", which has to be dropped without spoiling the others.
        server->setReply("GET", "/sanctum/csrf-cookie",
                         FakeReply::json(204, QJsonObject())
                             .withHeader("Set-Cookie", "XSRF-TOKEN=ab%3Dcd%20ef; expires=Wed, 01 Jan 2031 00:00:00 GMT; path=/")
                             .withHeader("Set-Cookie", "broken-without-equals; path=/")
                             .withHeader("Set-Cookie", "kovra_session=s%201; path=/; httponly"));
        PosApi api;
        const PosWebRequestContext web =
            posWait(PosApi::webRequestContext(api.transport(), context.session, "Insights could not start."));
        QCOMPARE(web.origin, context.serverUrl);
        const RecordedRequest cookieRequest = server->lastRequest();
        // Of the headers that endpointOwnHeaders returns, the cookie request carries Accept alone;
        // the session's headers come in only with the context built from its answer.
        QCOMPARE(endpointOwnHeaders(cookieRequest), (PosHeaders{{"Accept", "application/json"}}));

        // The same token appears in two forms. The X-XSRF-TOKEN header has it percent-decoded,
        // "ab%3Dcd%20ef" as "ab=cd ef", while the Cookie header returns the values exactly as the
        // server set them. Attributes such as path and expires are left out of the Cookie header.
        QCOMPARE(web.headers, (PosHeaders{
                                  {"Accept", "application/json"},
                                  {"Content-Type", "application/json"},
                                  {"Authorization", "Bearer " + endpoint_fixture::sessionToken},
                                  {"X-XSRF-TOKEN", "ab=cd ef"},
                                  {"X-Requested-With", "XMLHttpRequest"},
                                  {"Origin", context.serverUrl.toUtf8()},
                                  {"Referer", context.serverUrl.toUtf8() + "/"},
                                  {"Cookie", "XSRF-TOKEN=ab%3Dcd%20ef; kovra_session=s%201"},
                              }));

        // The automatic cookie jar stays out of every other request.
        server->setReply("GET", "/next", FakeReply::json(200, QJsonObject()));
        posWait(api.transport().getJson(at("/next"), {}));
        QVERIFY(!server->lastRequest().hasHeader("Cookie"));
    }

    void cookieStepFailures()
    {
        PosApi api;
        server->setReply("GET", "/sanctum/csrf-cookie", FakeReply::json(419, QJsonObject()));
        // The text given by the caller replaces the general "Request failed (419).", so the user
        // reads which action did not start, while the status stays on the failure.
        PosApiException failure =
            apiFailure(PosApi::webRequestContext(api.transport(), context.session, "Image generation could not start."));
        QCOMPARE(failure.message(), QStringLiteral("Image generation could not start."));
        QCOMPARE(failure.statusCode(), std::optional<int>(419));

        // The reply is a success but the token is empty, so the step fails all the same. The
        // failure has no status, because 200 would not describe what went wrong.
        server->setReply("GET", "/sanctum/csrf-cookie",
                         FakeReply::json(200, QJsonObject()).withHeader("Set-Cookie", "XSRF-TOKEN=; path=/"));
        failure = apiFailure(PosApi::webRequestContext(api.transport(), context.session, "Insights could not start."));
        QCOMPARE(failure.message(), QStringLiteral("Insights could not start."));
        QVERIFY(!failure.statusCode());

        // Only the first pair of a Set-Cookie header is the cookie; what follows the semicolon is
        // an attribute. So "XSRF-TOKEN=y" does not count here, and the first pair has no name.
        server->setReply("GET", "/sanctum/csrf-cookie",
                         FakeReply::json(200, QJsonObject()).withHeader("Set-Cookie", " =x; XSRF-TOKEN=y"));
        failure = apiFailure(PosApi::webRequestContext(api.transport(), context.session, "Insights could not start."));
        QVERIFY(!failure.statusCode());
    }

    // ---------------------------------------------------------------- no reply

    void noReplyKinds()
    {
        PosApi api;
        // A closed port refuses the connection.
        FakePosServer closed;
        // Listening first and then closing yields a port that was free a moment ago, so the
        // connection is refused at once. The address is read before the close, while the server
        // still has a port.
        QVERIFY(closed.listen());
        const QString closedUrl = closed.url();
        closed.close();
        PosApiException failure = apiFailure(api.transport().getJson(QUrl(closedUrl + "/x"), {}));
        QCOMPARE(failure.transportError(), PosTransportError::ConnectionRefused);
        QVERIFY(failure.isNoReply());
        QVERIFY(!failure.statusCode());
        QVERIFY(PosApi::isNoReplyFailure(std::make_exception_ptr(failure)));

        // A server that drops the connection without a byte.
        server->setDefaultReply(FakeReply::droppedConnection());
        failure = apiFailure(api.transport().getJson(at("/x"), {}));
        QCOMPARE(failure.transportError(), PosTransportError::ConnectionClosed);
        QVERIFY(!failure.statusCode());

        // TLS spoken to a server that answers in plain text.
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        // The answer is written as soon as a connection comes in, without reading, so the client
        // meets plain text where it expects the TLS handshake. The sockets belong to the
        // QTcpServer and go away with it at the end of the test.
        connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
            while (QTcpSocket *socket = plain.nextPendingConnection())
                socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        });
        failure = apiFailure(api.transport().getJson(QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(plain.serverPort())), {}));
        QCOMPARE(failure.transportError(), PosTransportError::Tls);
        QVERIFY(!failure.statusCode());

        // Not an HTTP address at all: refused before sending.
        QVERIFY_THROWS_EXCEPTION(PosArgumentError, posWait(api.transport().getJson(QUrl("file:///etc/passwd"), {})));

        // A 4xx/5xx reply is a reply, not a failure of the transport.
        server->setDefaultReply(FakeReply::json(503, object(R"({"message":"Maintenance"})")));
        failure = apiFailure(api.transport().getJson(at("/x"), {}));
        // The transport error is None and the failure does not count as "no reply", although it is
        // the same exception type as the ones above. Callers have to tell the two apart by these
        // checks and not by the type.
        QCOMPARE(failure.transportError(), PosTransportError::None);
        QVERIFY(!PosApi::isNoReplyFailure(std::make_exception_ptr(failure)));
    }

    // A server that takes the request and never answers runs into the time
    // limits: order placement per attempt, the PIN check and the default.
    void serverNeverAnswers()
    {
        // 20 seconds of the order's limit become 200 ms. The 5000 ms checked below are only a wide
        // margin for slow machines, still far under the unscaled limit.
        PosApi::setTimeScaleForTesting(0.01);
        server->setDefaultReply(FakeReply::unanswered());
        PosApi api;

        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(PosTimeoutError, posWait(api.createOrder(context.session, saleWithKey("k"))));
        QVERIFY(clock.elapsed() < 5000); // 20 s scaled to 200 ms
        QVERIFY(server->requestCount() <= 1); // a time-out is never sent again
        QVERIFY(PosApi::isNoReplyFailure(std::make_exception_ptr(PosTimeoutError(QStringLiteral("t")))));

        // The PIN check reports a time-out as a PosApiException with the text meant for the user,
        // whereas createOrder lets PosTimeoutError through. Code that handles both has to expect
        // either; isNoReplyFailure accepts PosTimeoutError too.
        const PosApiException pin = apiFailure(api.verifyPosPin(context.session, "1234"));
        QCOMPARE(pin.message(), QStringLiteral("Could not reach the server. Check your connection and try again."));
        QCOMPARE(pin.transportError(), PosTransportError::Timeout);
        QVERIFY(!pin.statusCode());

        // Requests without a limit of their own still end on the inactivity limit.
        QVERIFY_THROWS_EXCEPTION(PosTimeoutError, posWait(api.fetchTables(context.session)));
    }

    // A body that keeps coming is not cut by the inactivity limit, while a
    // total limit holds however busy the transfer is.
    void totalLimitIsNotInactivity()
    {
        PosApi::setTimeScaleForTesting(0.01); // 60 s inactivity -> 600 ms, 20 s total -> 200 ms
        const QByteArray body = "{\"order\":{\"id\":1},\"pad\":\"" + QByteArray(3000, 'x') + "\"}";
        // The body is a little over 3000 bytes, so 100 bytes every 20 ms take about 31 steps. The
        // gaps of 20 ms stay far below the 600 ms of inactivity, while the whole transfer is about
        // three times the order's 200 ms.
        server->setDefaultReply(jsonText(201, body).streamed(100, 20)); // about 600 ms of trickle
        PosApi api;
        QVERIFY_THROWS_EXCEPTION(PosTimeoutError, posWait(api.createOrder(context.session, saleWithKey("k"))));
        // The same slow reply, now without a total limit, arrives complete, which shows that the
        // failure above came from the total limit and not from the server.
        const QJsonObject whole = posWait(api.transport().getJson(at("/x"), {}));
        QCOMPARE(whole.value("pad").toString().size(), 3000);
    }

    void loginWithoutReply()
    {
        FakePosServer closed;
        QVERIFY(closed.listen());
        const QString url = closed.url();
        closed.close();
        PosApi api;
        const PosApiException failure = apiFailure(api.login("a@b.c", "pw", url));
        QCOMPARE(failure.message(), QStringLiteral("Could not reach the server. Check your connection and try again."));
        QVERIFY(!failure.statusCode());
        QCOMPARE(failure.transportError(), PosTransportError::ConnectionRefused);

        // An address nothing can be sent to reads as the network text too.
        for (const QString &unusable : {QStringLiteral(""), QStringLiteral("not a url"), QStringLiteral("ftp://x")}) {
            // The transport itself answers an address it cannot use with PosArgumentError; login
            // turns that into the failure a user can read, marked as having had no reply and
            // without a status.
            const PosApiException bad = apiFailure(api.login("a@b.c", "pw", unusable));
            QCOMPARE(bad.message(), QStringLiteral("Could not reach the server. Check your connection and try again."));
            QVERIFY(bad.isNoReply());
            QVERIFY(!bad.statusCode());
        }
    }

    void networkText_data()
    {
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<bool>("blocked");
        // Qt's text for a connection the system refused (EACCES/EPERM).
        QTest::newRow("qt access error") << "Permission denied" << true;
        QTest::newRow("system text") << "connect: Operation not permitted" << true;
        // The comparison minds upper and lower case: the same words with a small "o" give the
        // general text about reaching the server.
        QTest::newRow("other case") << "operation not permitted" << false;
        QTest::newRow("refused") << "Connection refused" << false;
        QTest::newRow("timeout") << "The request timed out after 5000 ms." << false;
    }
    void networkText()
    {
        QFETCH(QString, errorText);
        QFETCH(bool, blocked);
        QCOMPARE(PosApi::networkErrorMessage(errorText),
                 blocked ? QStringLiteral("Network access blocked. Check permissions and try again.")
                         : QStringLiteral("Could not reach the server. Check your connection and try again."));
    }

    // ---------------------------------------------------------------- redirects

    void redirects()
    {
        FakePosServer elsewhere;
        // Port 0 lets the system pick a free port, so the two servers share a host and differ only
        // in the port.
        QVERIFY(elsewhere.listen(0, QHostAddress::LocalHost));
        elsewhere.setDefaultReply(FakeReply::json(200, object(R"({"data":{"where":"elsewhere"}})")));
        // Same host, another port: another origin.
        server->setReply("GET", "/api/v1/pos/tables",
                         FakeReply::raw(302).withHeader("Location", elsewhere.url().toUtf8() + "/steal"));
        PosApi api;
        const PosApiException failure = apiFailure(api.fetchTables(context.session));
        // The redirect is not followed, and its own status ends up on the failure. The count of 0
        // on the next line shows that the other server was not contacted at all, not even without
        // the session's headers.
        QCOMPARE(failure.statusCode(), std::optional<int>(302));
        QCOMPARE(elsewhere.requestCount(), 0);

        // Within the origin the redirect is followed with the session's headers.
        server->setReply("GET", "/api/v1/pos/tables", FakeReply::raw(302).withHeader("Location", "/api/v1/pos/tables-v2"));
        server->setReply("GET", "/api/v1/pos/tables-v2", FakeReply::json(200, object(R"({"data":{"n":2}})")));
        QCOMPARE(posWait(api.fetchTables(context.session)).value("n").toInt(), 2);
        QCOMPARE(server->lastRequest().header("Authorization"), "Bearer " + endpoint_fixture::sessionToken);

        // Without credentials another origin is fine.
        server->setReply("GET", "/image", FakeReply::raw(302).withHeader("Location", elsewhere.url().toUtf8() + "/img"));
        // No headers are given in the options, so nothing could leak and the redirect is followed.
        // The count of 1 below is this request alone, as the refused one never arrived.
        const PosHttpReply image = posWait(api.transport().download(at("/image"), {}));
        QCOMPARE(image.status, 200);
        QCOMPARE(elsewhere.requestCount(), 1);
    }

    // ---------------------------------------------------------------- multipart and download

    void multipartUpload()
    {
        server->setDefaultReply(FakeReply::json(201, object(R"({"data":{"id":3}})")));
        PosApi api;
        // A content of 70000 control bytes does not survive being treated as short text, and the
        // "end" at its tail would be missing if the upload were cut off.
        const QByteArray file = QByteArray(70000, '\x01') + "end";
        // The second name holds a quotation mark, which would end the quoted name early if it were
        // written as it is; the server has to see it as %22. The last part gives no content type,
        // and none may be invented for it from the file name.
        const QList<PosFormPart> parts{
            PosFormPart::field("ai_assist", "1"),
            PosFormPart::field("na\"me", "x y"),
            PosFormPart::file("file", "menu.csv", file, "text/csv"),
            PosFormPart::file("image", "photo.bin", "raw"),
        };
        const PosHttpReply reply = posWait(api.transport().sendMultipart(
            "PATCH", at("/upload"), PosApi::adminAuthHeaders(context.session), parts, 5s));
        QCOMPARE(PosApi::unwrapData(PosApi::decode(reply)).value("id").toInt(), 3);

        const RecordedRequest request = server->lastRequest();
        QCOMPARE(request.method, QByteArray("PATCH"));
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QCOMPARE(endpointOwnHeaders(request), endpointMultipartHeaders());
        const QList<ReceivedPart> received = formParts(request);
        QCOMPARE(received.size(), 4);
        QCOMPARE(received.at(0).disposition, QByteArray(R"(form-data; name="ai_assist")"));
        QCOMPARE(received.at(0).body, QByteArray("1"));
        QCOMPARE(received.at(1).disposition, QByteArray(R"(form-data; name="na%22me")"));
        QCOMPARE(received.at(2).disposition, QByteArray(R"(form-data; name="file"; filename="menu.csv")"));
        QCOMPARE(received.at(2).contentType, QByteArray("text/csv"));
        QCOMPARE(received.at(2).body, file);
        QVERIFY(received.at(3).contentType.isEmpty());
        QCOMPARE(received.at(3).body, QByteArray("raw"));
    }

    void streamedDownload()
    {
        // The repeating alphabet makes lost or reordered pieces visible in the comparison, which a
        // payload of one repeated byte would hide.
        QByteArray payload;
        for (int i = 0; i < 50000; ++i)
            payload += char('a' + i % 26);
        // 50000 bytes in pieces of 4096 make 13 pieces, 40 ms apart, or about half a second. That
        // is long enough for more than one progress report.
        server->setReply("GET", "/file.bin", FakeReply::raw(200, payload, "application/octet-stream").streamed(4096, 40));
        PosApi api;

        QList<qint64> progress;
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        PosDownloadOptions options;
        options.sink = &sink;
        // A failing QCOMPARE in here leaves only the lambda, not the test: the failure is recorded
        // and the download goes on. The lambda keeps a reference to the local list, so the options
        // must not be used with it after this test.
        options.progress = [&](qint64 received, qint64 total) {
            progress.append(received);
            QCOMPARE(total, qint64(payload.size()));
        };
        options.headers = PosApi::adminHeaders(context.session);
        // Ties the headers to one origin. They go out when the address downloaded from belongs to
        // it and are held back otherwise, as the request to the other server below shows.
        options.headersOrigin = context.serverUrl;
        const PosHttpReply reply = posWait(api.transport().download(at("/file.bin"), options));
        QCOMPARE(reply.status, 200);
        // With a sink the bytes go there and the reply's body stays empty, so a large file is not
        // held twice. The error page below takes the other way: into the body and not into the
        // sink.
        QVERIFY(reply.body.isEmpty());
        QCOMPARE(sink.data(), payload);
        QVERIFY2(progress.size() >= 2, // Qt reports progress at most every 100 ms
                 qPrintable(QString::number(progress.size())));
        QCOMPARE(progress.last(), qint64(payload.size()));
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(server->lastRequest().header("Authorization"), "Bearer " + endpoint_fixture::sessionToken);

        // An error page never lands in the sink.
        server->setReply("GET", "/gone.bin", FakeReply::raw(404, "missing"));
        QBuffer untouched;
        untouched.open(QIODevice::WriteOnly);
        options.sink = &untouched;
        // The first callback compares the total with the size of the payload and would fail on the
        // seven bytes of "missing".
        options.progress = nullptr;
        const PosHttpReply gone = posWait(api.transport().download(at("/gone.bin"), options));
        QCOMPARE(gone.status, 404);
        QCOMPARE(gone.body, QByteArray("missing"));
        QVERIFY(untouched.data().isEmpty());

        // Another origin gets none of the session's headers; the body stays in memory.
        FakePosServer other;
        QVERIFY(other.listen());
        other.setDefaultReply(FakeReply::raw(200, "png-bytes", "image/png"));
        options.sink = nullptr;
        options.progress = nullptr;
        const PosHttpReply image = posWait(api.transport().download(QUrl(other.url() + "/i.png"), options));
        QCOMPARE(image.body, QByteArray("png-bytes"));
        QCOMPARE(image.header("content-type"), QByteArray("image/png"));
        QVERIFY(!other.lastRequest().hasHeader("Authorization"));
        QVERIFY(!other.lastRequest().hasHeader("X-Restaurant-Id"));

        // Over the cap, with or without a declared length.
        options.maxBytes = 10000;
        // The file's 50000 bytes exceed the cap of 10000. The result is an exception and not a
        // shortened body, so a caller never takes part of a file for the whole.
        QVERIFY_THROWS_EXCEPTION(PosApiException, posWait(api.transport().download(at("/file.bin"), options)));
        QVERIFY_THROWS_EXCEPTION(PosArgumentError,
                                 posWait(api.transport().download(QUrl("ftp://127.0.0.1/x"), options)));
    }

    // ---------------------------------------------------------------- lifetime

    // Work in flight finishes when its client is gone, the resend included.
    void clientDestroyedMidFlight()
    {
        // The pause before the resend becomes 40 ms and the tables' answer is delayed as well, so
        // both tasks are still under way when the client is deleted.
        PosApi::setTimeScaleForTesting(0.05);
        server->setReply("GET", "/api/v1/pos/tables", FakeReply::json(200, object(R"({"data":{"n":1}})")).delayed(50));
        server->enqueueReply("POST", "/api/v1/pos/orders", FakeReply::json(429, QJsonObject()));
        server->enqueueReply("POST", "/api/v1/pos/orders", jsonText(201, R"({"order":{"id":9}})"));

        auto *api = new PosApi;
        // A QCoro task starts running when it is created, not when it is awaited, so both calls
        // have begun before the delete below.
        QCoro::Task<QJsonObject> tables = api->fetchTables(context.session);
        QCoro::Task<PlacedPosOrder> order = api->createOrder(context.session, saleWithKey("k"));
        delete api;
        QCOMPARE(posWait(std::move(tables)).value("n").toInt(), 1);
        QCOMPARE(posWait(std::move(order)).id, qint64(9));
        // Two requests show that the resend was sent after the client had gone. The task must
        // therefore own or share what it needs for it and may not reach back into the PosApi
        // object.
        QCOMPARE(server->requestsTo("POST", "/api/v1/pos/orders").size(), 2);
    }

    // A client on a network manager of its own uses it.
    void givenNetworkManager()
    {
        // Declared before the client so that it is destroyed after it; the client works with this
        // manager through a pointer.
        QNetworkAccessManager network;
        PosApi api(&network);
        QCOMPARE(api.network(), &network);
        server->setDefaultReply(FakeReply::json(200, object(R"({"ok":true})")));
        QVERIFY(posWait(api.transport().getJson(at("/x"), {})).value("ok").toBool());
    }
};

QTEST_GUILESS_MAIN(TestPosApiTransport)
#include "tst_pos_api_transport.moc"

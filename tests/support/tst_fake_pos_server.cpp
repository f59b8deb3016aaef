/*
 * Drives the scripted HTTP server over real loopback connections and checks both what a client
 * receives and what the server recorded. Each test scripts replies by method and path, sends
 * requests, then compares the two sides. QNetworkAccessManager plays the ordinary client;
 * RawClient writes hand-made bytes, and parseResponses() cuts what comes back into replies. A
 * script has to be in place before its request is sent, and waiting goes through the event loop,
 * so that sockets and timers keep working meanwhile.
 */
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include "support/fake_pos_server.h"

namespace {

// One reply as read off the wire. Headers stay a list of pairs, so repeated names and their order
// survive.
struct RawResponse
{
    int status = 0;
    FakeHttpHeaders headers;
    QByteArray body;

    // The first value wins when a name is repeated; a missing header gives an empty array, the
    // same as a header with an empty value.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

// Complete responses at the start of `bytes`. A "100 Continue" counts as a response;
// `bodiless` marks the final responses (in order) that answer HEAD.
QList<RawResponse> parseResponses(const QByteArray &bytes, const QList<bool> &bodiless)
{
    // Parsing restarts from the first byte on each call, so the caller can pass a growing buffer
    // and needs to keep no parser state.
    QList<RawResponse> parsed;
    qsizetype pos = 0;
    // Index into `bodiless`. It counts final responses, so a 100 in between does not shift the
    // marks.
    int finalIndex = 0;
    for (;;) {
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n", pos);
        // A head without its blank line has not fully arrived: hand back the complete replies
        // before it and leave the rest for a later call.
        if (headEnd < 0)
            return parsed;
        RawResponse response;
        // Splitting on the line feed alone leaves a carriage return at the end of each line but
        // the last; trimmed() removes it below.
        const QList<QByteArray> lines = bytes.mid(pos, headEnd - pos).split('\n');
        // "HTTP/1.1 204 No Content" gives 204. value(1) is empty when there is no second word,
        // which makes the status 0 instead of an assertion failure.
        response.status = lines.first().split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            // Cut at the first colon, so a value holding colons of its own, such as a URL, stays
            // whole.
            const qsizetype colon = line.indexOf(':');
            response.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        // Stays 0 for a 1xx status and for a reply to HEAD. A missing Content-Length also reads as
        // 0.
        qsizetype length = 0;
        if (response.status >= 200) {
            // A reply to HEAD announces the length of a body it does not carry. Trusting that
            // length would swallow the start of the next reply as its body. Positions past the end
            // of `bodiless` read as false, so callers list marks just up to the last HEAD.
            if (!bodiless.value(finalIndex++))
                length = response.header("Content-Length").toLongLong();
        }
        // The head is here but part of the body is not. The 4 is the blank-line separator,
        // "\r\n\r\n".
        if (bytes.size() < headEnd + 4 + length)
            return parsed;
        response.body = bytes.mid(headEnd + 4, length);
        // The next reply starts right behind this body, which is how pipelined replies in one
        // buffer are told apart.
        pos = headEnd + 4 + length;
        parsed.append(response);
    }
}

// A bare socket for what QNetworkAccessManager will not do: pipelining, odd splits,
// Expect: 100-continue, and watching the connection itself.
struct RawClient
{
    // Connecting merely starts here; send() waits for it to complete.
    explicit RawClient(quint16 port) { socket.connectToHost(QHostAddress::LocalHost, port); }

    // Writes `bytes` in one go, or in pieces of `pieceSize` when that is above 0. False means the
    // connection was not up within 5 seconds. True says the bytes were handed to the socket, not
    // that the server has read them.
    bool send(const QByteArray &bytes, qsizetype pieceSize = 0)
    {
        if (socket.state() != QAbstractSocket::ConnectedState && !socket.waitForConnected(5000))
            return false;
        const qsizetype step = pieceSize > 0 ? pieceSize : bytes.size();
        for (qsizetype from = 0; from < bytes.size(); from += step) {
            socket.write(bytes.mid(from, step));
            // Pushes the piece out now; otherwise several writes could gather in the socket's
            // buffer and leave as one.
            socket.flush();
            if (pieceSize > 0)
                QTest::qWait(1); // let the server see each piece on its own
        }
        return true;
    }

    // Waits up to 5 seconds for `count` replies and returns what has been parsed by then, which
    // can be fewer or more, so callers compare the size first. The count covers the whole
    // connection: after one reply was read, the next call asks for 2.
    QList<RawResponse> responses(int count, const QList<bool> &bodiless = {})
    {
        QDeadlineTimer deadline(5000);
        QList<RawResponse> parsed;
        while (!deadline.hasExpired()) {
            // Bytes taken from the socket are kept here for later calls. bytesAvailable()
            // therefore speaks just of what arrived after the last read.
            received += socket.readAll();
            parsed = parseResponses(received, bodiless);
            if (parsed.size() >= count)
                break;
            QTest::qWait(5); // polled until the replies came or the time is up
        }
        return parsed;
    }

    QTcpSocket socket;
    QByteArray received;
};

// Anything that is not a JSON object, broken JSON included, becomes an empty object, so a
// comparison with the expected fields fails instead of crashing.
QJsonObject jsonOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

class TestFakePosServer : public QObject
{
    Q_OBJECT
private:
    FakePosServer *server = nullptr;
    QNetworkAccessManager *nam = nullptr;

    // The URL is joined as text, so percent escapes in `pathAndQuery` reach QUrl as written. The
    // JSON content type is set even for GET; tests that need other headers or a multipart body
    // build their own request.
    QNetworkRequest request(const QString &pathAndQuery) const
    {
        QNetworkRequest req(QUrl(server->url() + pathAndQuery));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        return req;
    }

    // Waits up to 10 seconds and returns the same reply, finished or not, so that calls can be
    // nested. The manager owns its replies, so they stay valid until cleanup() deletes it.
    static QNetworkReply *finished(QNetworkReply *reply)
    {
        // A reply that is already finished will not emit the signal again, and waiting for it
        // would use up the full 10 seconds.
        if (!reply->isFinished()) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            done.wait(10000);
        }
        return reply;
    }

    // Gives 0 when no status line arrived, as after a dropped connection.
    static int status(QNetworkReply *reply)
    {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

private slots:
    // Runs before each test and each data row, so scripts, records, connection counts and created
    // orders start from nothing.
    void init()
    {
        server = new FakePosServer;
        nam = new QNetworkAccessManager;
        QVERIFY(server->listen());
        QVERIFY(server->url().startsWith("http://127.0.0.1:"));
    }

    void cleanup()
    {
        // The client goes first, taking its replies and kept-alive connections with it while the
        // server still exists.
        delete nam;
        delete server;
    }

    // The rows run against the three GET routes that routing() sets up. Two of them overlap:
    // "/api/v1/pos/orders/A%2FB" starts with both the 12-character and the 19-character prefix,
    // and the longer one has to answer.
    void routing_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<QJsonObject>("expectedBody");

        QTest::newRow("exact beats prefix")
            << QByteArray("GET") << "/api/v1/pos/ping" << 200 << QJsonObject{{"ok", true}};
        QTest::newRow("longest prefix, handler sees raw and decoded parts")
            << QByteArray("GET") << "/api/v1/pos/orders/A%2FB?note=a%20b%26c" << 200
            << QJsonObject{{"path", "/api/v1/pos/orders/A%2FB"},
                           {"decoded", "/api/v1/pos/orders/A/B"},
                           {"note", "a b&c"}};
        QTest::newRow("shorter prefix")
            << QByteArray("GET") << "/api/v1/pos/tables" << 200 << QJsonObject{{"route", "pos"}};
        // The path matches a scripted route, but for GET. The method is part of the match, so the
        // standard 404 comes back, naming the method and path that found nothing.
        QTest::newRow("route of another method")
            << QByteArray("POST") << "/api/v1/pos/ping" << 404
            << QJsonObject{{"message", "No scripted reply for POST /api/v1/pos/ping"}};
        QTest::newRow("unscripted")
            << QByteArray("GET") << "/nothing/here" << 404
            << QJsonObject{{"message", "No scripted reply for GET /nothing/here"}};
    }

    void routing()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(int, expectedStatus);
        QFETCH(QJsonObject, expectedBody);

        // The short prefix is registered first, so a server that took the first match would fail
        // the exact and the longer-prefix rows.
        server->setReply("GET", "/api/v1/pos/", FakeReply::json(200, QJsonObject{{"route", "pos"}}),
                         FakePosServer::Match::Prefix);
        server->setReply("GET", "/api/v1/pos/ping", FakeReply::json(200, QJsonObject{{"ok", true}}));
        server->setHandler(
            "GET", "/api/v1/pos/orders/",
            [](const RecordedRequest &req) {
                // Echoes the request back, so the row can check both views of it: the path keeps
                // "%2F" in its raw form and shows "/" once decoded.
                return FakeReply::json(200, QJsonObject{{"path", QString::fromUtf8(req.path)},
                                                        {"decoded", req.decodedPath()},
                                                        {"note", req.queryValue("note")}});
            },
            FakePosServer::Match::Prefix);

        QNetworkReply *reply = finished(nam->sendCustomRequest(request(target), method));
        QCOMPARE(status(reply), expectedStatus);
        // Checked for each row, so the 404 for an unscripted request has to be JSON too.
        QCOMPARE(reply->rawHeader("content-type"), QByteArray("application/json"));
        QCOMPARE(jsonOf(reply->readAll()), expectedBody);
    }

    // Queued replies are used up in order before the standing one: requests 1 and 2 get 429 and
    // 502, requests 3 and 4 both get the 201, which does not run out.
    void queuedRepliesThenStandingAnswerOnOneConnection()
    {
        const QByteArray path = "/api/v1/pos/orders";
        server->enqueueReply("POST", path,
                             FakeReply::json(429, QJsonObject{{"message", "Too many attempts."}})
                                 .withHeader("Retry-After", "1"));
        server->enqueueReply("POST", path, FakeReply::raw(502, "<html>bad gateway</html>", "text/html"));
        server->setReply("POST", path, FakeReply::json(201, QJsonObject{{"id", 5}}));

        QList<int> statuses;
        QList<QByteArray> bodies;
        for (int i = 0; i < 4; ++i) {
            QNetworkReply *reply = finished(nam->post(request(path), QByteArray("{}")));
            statuses.append(status(reply));
            bodies.append(reply->readAll());
            // Looked at on the first turn, the one reply scripted with this header.
            if (i == 0)
                QCOMPARE(reply->rawHeader("retry-after"), QByteArray("1"));
        }
        QCOMPARE(statuses, (QList<int>{429, 502, 201, 201}));
        QCOMPARE(bodies.at(1), QByteArray("<html>bad gateway</html>"));
        QCOMPARE(jsonOf(bodies.at(3)), (QJsonObject{{"id", 5}}));

        // The client kept one connection alive for all four.
        QCOMPARE(server->connectionCount(), 1);
        QCOMPARE(server->requestsTo("POST", path).size(), 4);
        // The same id on the first and last request ties both to that one connection.
        QCOMPARE(server->requests().first().connectionId, server->lastRequest().connectionId);
    }

    void replyHeadersReachTheClient()
    {
        server->setReply("GET", "/sanctum/csrf-cookie",
                         FakeReply::raw(204)
                             .withHeader("Set-Cookie", "XSRF-TOKEN=abc%3D; Path=/")
                             .withHeader("Set-Cookie", "laravel_session=xyz; Path=/; HttpOnly")
                             .withHeader("X-RateLimit-Remaining", "7"));

        QNetworkReply *reply = finished(nam->get(request("/sanctum/csrf-cookie")));
        QCOMPARE(status(reply), 204);
        const auto cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
        QCOMPARE(cookies.size(), 2);
        QCOMPARE(cookies.at(0).name(), QByteArray("XSRF-TOKEN"));
        // The cookie value stays percent-encoded, neither the server nor the client turning "%3D"
        // into "=".
        QCOMPARE(cookies.at(0).value(), QByteArray("abc%3D"));
        QCOMPARE(cookies.at(1).name(), QByteArray("laravel_session"));
        QCOMPARE(reply->rawHeader("x-ratelimit-remaining"), QByteArray("7"));
        // rawHeader() looks names up without regard to case, so the line above would pass for any
        // spelling. Comparing the listed names byte by byte shows that the case was kept.
        bool spelledAsGiven = false;
        for (const auto &[name, value] : reply->rawHeaderPairs())
            spelledAsGiven = spelledAsGiven || name == "X-RateLimit-Remaining";
        QVERIFY(spelledAsGiven);
    }

    // Sends one request with known headers, query and non-ASCII body, then reads it back through
    // the signal, the accessors and the list of requests.
    void recordsEveryRequest()
    {
        server->setReply("POST", "/api/v1/pos/customers", FakeReply::json(201, QJsonObject{}));
        QSignalSpy arrived(server, &FakePosServer::requestReceived);

        QNetworkRequest req(QUrl(server->url() + "/api/v1/pos/customers?platform=windows&note=a%20b%26c"));
        const QList<QByteArray> sentNames{"Accept", "Content-Type", "X-Pos-Platform", "Authorization",
                                          "X-Branch-Id"};
        req.setRawHeader("Accept", "application/json");
        req.setRawHeader("Content-Type", "application/json");
        req.setRawHeader("X-Pos-Platform", "windows");
        req.setRawHeader("Authorization", "Bearer t0k");
        req.setRawHeader("X-Branch-Id", "7");
        // toUtf8() fixes the bytes on the wire, so the recorded body can be compared exactly
        // before it is read as JSON.
        const QByteArray body = QString(R"({"name":"Ana Ñ","phone":"+1 555"})").toUtf8();
        QCOMPARE(status(finished(nam->post(req, body))), 201);

        QCOMPARE(arrived.size(), 1);
        // The signal carries the whole request as its first argument, so a listener need not ask
        // the server for it.
        const auto recorded = arrived.at(0).at(0).value<RecordedRequest>();
        QCOMPARE(recorded.method, QByteArray("POST"));
        QCOMPARE(recorded.path, QByteArray("/api/v1/pos/customers"));
        // The raw query keeps its escapes. Decoding it before splitting would turn "%26" into a
        // separator and cut the note to "a b"; queryValue() gives "a b&c".
        QCOMPARE(recorded.rawQuery, QByteArray("platform=windows&note=a%20b%26c"));
        QCOMPARE(recorded.queryValue("note"), QString("a b&c"));
        QCOMPARE(recorded.queryValue("platform"), QString("windows"));
        QCOMPARE(recorded.body, body);
        QCOMPARE(recorded.jsonBody().value("name").toString(), QString("Ana Ñ"));
        QCOMPARE(recorded.header("authorization"), QByteArray("Bearer t0k"));
        QCOMPARE(recorded.headerValues("x-pos-platform"), QList<QByteArray>{"windows"});
        QVERIFY(!recorded.hasHeader("X-Restaurant-Id"));

        // The client adds headers of its own, such as Host, so just the names set above are kept.
        // contains() minds the case, so this checks spelling as well as order.
        QList<QByteArray> namesInOrder;
        for (const auto &[name, value] : recorded.headers) {
            if (sentNames.contains(name))
                namesInOrder.append(name);
        }
        QCOMPARE(namesInOrder, sentNames);

        QCOMPARE(server->lastRequest().body, body);
        QCOMPARE(server->requestsTo("POST", "/api/v1/pos/customers").size(), 1);
        QVERIFY(server->requestsTo("GET", "/api/v1/pos/customers").isEmpty());
        // After clear() the count is 0 and lastRequest() gives an empty request, which the missing
        // method shows.
        server->clear();
        QCOMPARE(server->requestCount(), 0);
        QVERIFY(server->lastRequest().method.isEmpty());
    }

    // Uploads a body larger than a single socket read is likely to deliver and compares it with a
    // multipart body built by hand.
    void multipartUploadRecordedByteExact()
    {
        server->setReply("POST", "/api/v1/menu-import/upload", FakeReply::json(200, QJsonObject{}));
        // Binary content with every byte value and text that looks like a part boundary.
        QByteArray file;
        for (int i = 0; i < 300 * 1024; ++i)
            file.append(char(i % 256));
        // Blank lines, a boundary look-alike and a closing "--" inside the file would mislead a
        // server that searched the body for its end instead of counting Content-Length bytes.
        file.insert(1000, "\r\n\r\n--boundary_.oOo.\r\n--\r\n");

        auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart note;
        note.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"note\"");
        note.setBody("first import");
        QHttpPart upload;
        upload.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        upload.setHeader(QNetworkRequest::ContentDispositionHeader,
                         "form-data; name=\"file\"; filename=\"menu.xlsx\"");
        upload.setBody(file);
        multiPart->append(note);
        multiPart->append(upload);

        // Built without request(), whose JSON content type would stay in place. With none set, the
        // client writes the multipart type and its boundary itself.
        QNetworkRequest req(QUrl(server->url() + "/api/v1/menu-import/upload"));
        QNetworkReply *reply = nam->post(req, multiPart);
        // The parts are read while the request is being sent, so they have to live as long as the
        // reply. They are also still needed for boundary() below.
        multiPart->setParent(reply);
        QCOMPARE(status(finished(reply)), 200);

        const QByteArray boundary = multiPart->boundary();
        // Follows the client's layout exactly: each part opens with "--" and the boundary, its
        // headers come in the order sent, and the last boundary ends in "--".
        const QByteArray expected =
            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nfirst import\r\n"
            + "--" + boundary
            + "\r\nContent-Type: application/octet-stream\r\n"
              "Content-Disposition: form-data; name=\"file\"; filename=\"menu.xlsx\"\r\n\r\n"
            + file + "\r\n--" + boundary + "--\r\n";
        const RecordedRequest recorded = server->lastRequest();
        QVERIFY(recorded.body == expected); // QCOMPARE would print 300 KB on failure
        QCOMPARE(recorded.header("Content-Length").toLongLong(), expected.size());
        QVERIFY(recorded.header("Content-Type").startsWith("multipart/form-data; boundary="));
    }

    // The smaller the pieces, the more places a read can end: inside a request line, a header, a
    // chunk size or a line break.
    void pipelinedRequestsAcrossPartialReads_data()
    {
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("one write") << 0;
        QTest::newRow("7-byte pieces") << 7;
        QTest::newRow("1-byte pieces") << 1;
    }

    void pipelinedRequestsAcrossPartialReads()
    {
        QFETCH(int, pieceSize);
        server->setReply("GET", "/file", FakeReply::raw(200, "0123456789", "text/plain"));
        server->setHandler("POST", "/echo",
                           [](const RecordedRequest &req) { return FakeReply::raw(200, req.body); });

        // Four requests back to back. The 6-byte body "a\r\n\r\nb" holds a blank line that must
        // not pass for the end of a head. The chunked one brings 5 bytes, then hexadecimal A, 10
        // more, with a chunk extension and a trailer that must not end up in the body: 15 bytes in
        // all.
        const QByteArray stream =
            "HEAD /file HTTP/1.1\r\nHost: x\r\n\r\n"
            "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 6\r\n\r\na\r\n\r\nb"
            "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
            "5;ext=1\r\nchunk\r\nA\r\n0123456789\r\n0\r\nX-Trailer: t\r\n\r\n"
            "GET /file HTTP/1.1\r\nHost: x\r\n\r\n";
        RawClient client(server->port());
        QVERIFY(client.send(stream, pieceSize));

        // The one mark belongs to the first reply, which answers HEAD. The other three have
        // bodies.
        const auto responses = client.responses(4, {true});
        QCOMPARE(responses.size(), 4);
        QCOMPARE(responses[0].status, 200);
        // HEAD announces the 10 bytes that GET would bring, while its own body stays empty.
        QCOMPARE(responses[0].header("Content-Length"), QByteArray("10"));
        QCOMPARE(responses[0].body, QByteArray());
        QCOMPARE(responses[1].body, QByteArray("a\r\n\r\nb"));
        QCOMPARE(responses[2].body, QByteArray("chunk0123456789"));
        QCOMPARE(responses[3].body, QByteArray("0123456789"));
        QCOMPARE(responses[3].header("Connection"), QByteArray("keep-alive"));

        QTest::qWait(20); // nothing may follow: only time passes
        QCOMPARE(client.socket.bytesAvailable(), 0); // nothing after the fourth reply, e.g. a HEAD body
        const auto recorded = server->requests();
        QCOMPARE(recorded.size(), 4);
        QCOMPARE(recorded[0].method, QByteArray("HEAD"));
        QCOMPARE(recorded[2].body, QByteArray("chunk0123456789"));
        // The recorded body is already joined from its chunks, but the header still tells how it
        // was sent.
        QCOMPARE(recorded[2].header("Transfer-Encoding"), QByteArray("chunked"));
        QCOMPARE(recorded[3].connectionId, recorded[0].connectionId);
        QCOMPARE(server->connectionCount(), 1);
    }

    // The client sends the head alone and holds the body back until the server says to go on.
    void expectContinue()
    {
        server->setHandler("POST", "/echo",
                           [](const RecordedRequest &req) { return FakeReply::raw(200, req.body); });
        RawClient client(server->port());
        QVERIFY(client.send("POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                            "Content-Length: 5\r\n\r\n"));
        auto responses = client.responses(1);
        QCOMPARE(responses.size(), 1);
        QCOMPARE(responses[0].status, 100);
        // The interim reply does not count as a request; it is recorded once its body is complete.
        QCOMPARE(server->requestCount(), 0);

        QVERIFY(client.send("hello"));
        // Asks for 2 because the 100 is still in the client's buffer and is parsed again.
        responses = client.responses(2);
        QCOMPARE(responses.size(), 2);
        QCOMPARE(responses[1].status, 200);
        QCOMPARE(responses[1].body, QByteArray("hello"));
    }

    // The request is recorded on arrival and the reply held back, so a test can look at the client
    // while it waits.
    void delayedReply()
    {
        server->setReply("GET", "/slow", FakeReply::json(200, QJsonObject{{"ok", true}}).delayed(300));
        QElapsedTimer clock;
        // Started before the request is sent, so the measured time covers the full 300 ms delay.
        clock.start();
        QNetworkReply *reply = nam->get(request("/slow"));
        QVERIFY(server->waitForRequests(1));
        QVERIFY(!reply->isFinished());
        QCOMPARE(status(finished(reply)), 200);
        QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(jsonOf(reply->readAll()), (QJsonObject{{"ok", true}}));
    }

    void neverAnswering()
    {
        server->setReply("GET", "/api/v1/pos/sync", FakeReply::unanswered());
        server->setReply("GET", "/ping", FakeReply::raw(200, "pong"));

        // The connection stays open and a request pipelined behind waits too.
        RawClient client(server->port());
        QVERIFY(client.send("GET /api/v1/pos/sync HTTP/1.1\r\nHost: x\r\n\r\n"
                            "GET /ping HTTP/1.1\r\nHost: x\r\n\r\n"));
        QVERIFY(server->waitForRequests(1));
        QTest::qWait(200); // nothing may be answered: only time passes
        QCOMPARE(client.socket.bytesAvailable(), 0);
        QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
        // The count stays 1: the request behind the unanswered one is not even recorded, as
        // replies on one connection have to keep their order.
        QCOMPARE(server->requestCount(), 1);

        QNetworkRequest req = request("/api/v1/pos/sync");
        // The server will not end this wait, so the client's own limit has to; it cancels the
        // request, hence the error expected below.
        req.setTransferTimeout(300);
        QElapsedTimer clock;
        clock.start();
        QNetworkReply *reply = finished(nam->get(req));
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        // The client's time-out is a coarse timer and may fire a little early.
        QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
        // One from the raw client and one from the manager. The time-out ends the client's wait
        // but does not undo the recorded request.
        QCOMPARE(server->requestsTo("GET", "/api/v1/pos/sync").size(), 2);
    }

    // The handler runs and the connection then closes without a byte of reply: the case where an
    // order was paid but the register cannot know it.
    void droppedConnectionAfterApplying()
    {
        const QByteArray path = "/api/v1/pos/orders/9/pay";
        int applied = 0;
        server->setHandler("POST", path, [&](const RecordedRequest &) {
            ++applied;
            return FakeReply::droppedConnection();
        });

        QNetworkReply *reply = finished(nam->post(request(path), QByteArray(R"({"amount":12.5})")));
        QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
        // No status at all, as opposed to an error status: the reply ended before any status line.
        QVERIFY(!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
        // The client sends once more by itself when a connection closes without a reply,
        // so the server may well have applied it twice.
        QVERIFY(applied >= 1);
        const auto recorded = server->requestsTo("POST", path);
        // Each recorded request ran the handler once, however many times the client sent it.
        QCOMPARE(recorded.size(), applied);
        QCOMPARE(recorded.first().body, QByteArray(R"({"amount":12.5})"));

        // The raw client does not repeat itself, so exactly one more run can be expected here.
        RawClient client(server->port());
        QVERIFY(client.send("POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}"));
        QTRY_COMPARE(client.socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(client.socket.readAll(), QByteArray());
        // `recorded` is a copy taken before this request, so its size is the earlier count.
        QCOMPARE(applied, int(recorded.size()) + 1);
    }

    // The server's order route creates one order per key: 201 for a new one, 200 with the stored
    // order for a repeat.
    void idempotentOrders()
    {
        const QByteArray path = "/api/v1/pos/orders";
        server->serveIdempotentOrders(path);
        auto post = [&](const QByteArray &key, const QJsonObject &body) {
            QNetworkRequest req = request(path);
            // An empty key leaves the header out, so the two requests without a key each create an
            // order.
            if (!key.isEmpty())
                req.setRawHeader("Idempotency-Key", key);
            return finished(nam->post(req, QJsonDocument(body).toJson()));
        };
        auto orderOf = [](QNetworkReply *reply) {
            return jsonOf(reply->readAll()).value("data").toObject().value("order").toObject();
        };

        QNetworkReply *first = post("key-a", {{"total", 12.5}});
        QCOMPARE(status(first), 201);
        const QJsonObject order = orderOf(first);
        QCOMPARE(order.value("id").toInt(), 1);
        QCOMPARE(order.value("total").toDouble(), 12.5);
        QVERIFY(!order.value("order_number").toString().isEmpty());

        // The repeated key carries another total on purpose. The answer still shows 12.5, so the
        // stored order is returned and the new body ignored.
        QNetworkReply *again = post("key-a", {{"total", 99}});
        QCOMPARE(status(again), 200);
        QCOMPARE(orderOf(again), order);
        QCOMPARE(status(post("key-b", {{"total", 3}})), 201);
        QCOMPARE(server->createdOrderCount(), 2);
        QCOMPARE(status(post({}, {})), 201);
        QCOMPARE(status(post({}, {})), 201);
        // key-a and key-b made one order each, the two without a key another two.
        QCOMPARE(server->createdOrderCount(), 4);

        // Applied, but the reply is lost; the retry with the same key finds the stored order.
        server->enqueueReply("POST", path, FakeReply::routeAnswer().dropped());
        // A raw socket, because the manager would repeat the request by itself and hide the loss.
        RawClient client(server->port());
        QVERIFY(client.send("POST " + path + " HTTP/1.1\r\nHost: x\r\nIdempotency-Key: key-c\r\n"
                            "Content-Length: 13\r\n\r\n{\"total\":7.5}"));
        QTRY_COMPARE(client.socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(client.socket.readAll(), QByteArray());
        QCOMPARE(server->createdOrderCount(), 5);

        QNetworkReply *retry = post("key-c", {{"total", 7.5}});
        QCOMPARE(status(retry), 200);
        QCOMPARE(orderOf(retry).value("id").toInt(), 5);
        QCOMPARE(server->createdOrderCount(), 5);
        QCOMPARE(server->createdOrders().at(4).value("total").toDouble(), 7.5);
    }

    // Sends 4 MiB as 16 pieces of 256 KiB with 40 ms between them, slow enough for the client to
    // report progress on the way.
    void streamedDownloadReportsProgress()
    {
        QByteArray payload(4 * 1024 * 1024, Qt::Uninitialized);
        // The pattern repeats every 251 bytes, which does not divide the piece size. The first
        // piece starts with 0 and the second with 88, so swapped or repeated pieces would show.
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char((i * 31) % 251);
        server->setReply("GET", "/downloads/update.bin",
                         FakeReply::raw(200, payload, "application/octet-stream")
                             .streamed(256 * 1024, 40));

        QNetworkReply *reply = nam->get(request("/downloads/update.bin"));
        // No event loop has run since get(), so no progress signal is missed.
        QSignalSpy progress(reply, &QNetworkReply::downloadProgress);
        QCOMPARE(status(finished(reply)), 200);
        QVERIFY(reply->readAll() == payload);

        // The client reports progress at most every 100 ms; the body takes about 600 ms.
        qint64 previous = -1;
        int partial = 0;
        for (const QList<QVariant> &step : std::as_const(progress)) {
            QCOMPARE(step.at(1).toLongLong(), payload.size());
            QVERIFY(step.at(0).toLongLong() >= previous);
            previous = step.at(0).toLongLong();
            // Counts reports strictly between nothing and everything; the final one alone would
            // not prove streaming.
            partial += previous > 0 && previous < payload.size() ? 1 : 0;
        }
        QCOMPARE(previous, payload.size());
        // At most about five or six reports fit into 600 ms, so 3 leaves room for a slow machine.
        QVERIFY2(partial >= 3, qPrintable(QString::number(partial)));
    }

    // The unanswered request keeps its connection open, so close() has to end it instead of
    // waiting for a reply.
    void closeEndsOpenConnections()
    {
        server->setReply("GET", "/hang", FakeReply::unanswered());
        RawClient client(server->port());
        QVERIFY(client.send("GET /hang HTTP/1.1\r\nHost: x\r\n\r\n"));
        QVERIFY(server->waitForRequests(1));
        // Saved now because url() is empty once the server is closed; for the same reason the last
        // request is not built with request().
        const QString oldUrl = server->url();

        server->close();
        QTRY_COMPARE(client.socket.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!server->isListening());
        QVERIFY(server->url().isEmpty());
        QNetworkReply *reply = finished(nam->get(QNetworkRequest(QUrl(oldUrl + "/ping"))));
        // Refused, not timed out: the port itself no longer listens.
        QCOMPARE(reply->error(), QNetworkReply::ConnectionRefusedError);
    }
};

// Runs with a QCoreApplication, so the tests have an event loop but need no display.
QTEST_GUILESS_MAIN(TestFakePosServer)
#include "tst_fake_pos_server.moc"

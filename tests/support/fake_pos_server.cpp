/*
 * Runs a scripted HTTP server inside the test's own event loop. The server wraps each accepted
 * socket in a connection object, which buffers bytes, parses them into requests, queues these and
 * asks answer() for one reply at a time. answer() records the request and takes the reply from the
 * route's queue, its handler or the fallback; the connection then sends it whole, in pieces, late
 * or not at all. Nothing moves unless Qt events are processed, so a test must wait through the
 * event loop.
 */
#include "support/fake_pos_server.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Applies while the blank line that ends the head hasn't come: 65536 bytes without it are still
// waited on, one more gets a 431.
constexpr qsizetype maxHeadBytes = 64 * 1024;

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasToken(const QByteArray &list, const QByteArray &token)
{
    // Whole list items are compared, so "keep-alive, Upgrade" contains "upgrade", but "closed"
    // doesn't count as "close".
    const auto items = list.split(',');
    return std::any_of(items.begin(), items.end(),
                       [&](const QByteArray &item) { return sameName(item.trimmed(), token); });
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

FakeReply jsonReply(int status, const QJsonDocument &doc)
{
    FakeReply reply;
    reply.status = status;
    reply.body = doc.toJson(QJsonDocument::Compact);
    reply.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    return reply;
}

} // namespace

// ---------------------------------------------------------------- RecordedRequest

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // The first of several equal headers wins. A missing header and an empty one both give an
    // empty value; hasHeader tells them apart.
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

QList<QByteArray> RecordedRequest::headerValues(const QByteArray &name) const
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            values.append(value);
    }
    return values;
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &pair) { return sameName(pair.first, name); });
}

QString RecordedRequest::queryValue(const QString &key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QString RecordedRequest::decodedPath() const
{
    // Routes are matched against the path as it was sent, so "/a%20b" is scripted in that form and
    // reads "/a b" only here.
    return QUrl::fromPercentEncoding(path);
}

QJsonObject RecordedRequest::jsonBody() const
{
    // A body that is empty, malformed or a JSON array gives an empty object.
    return QJsonDocument::fromJson(body).object();
}

// ---------------------------------------------------------------- FakeReply

FakeReply FakeReply::json(int status, const QJsonObject &body)
{
    return jsonReply(status, QJsonDocument(body));
}

FakeReply FakeReply::json(int status, const QJsonArray &body)
{
    return jsonReply(status, QJsonDocument(body));
}

FakeReply FakeReply::raw(int status, const QByteArray &body, const QByteArray &contentType)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    // An empty content type leaves the header out altogether.
    if (!contentType.isEmpty())
        reply.headers.append({QByteArray("Content-Type"), contentType});
    return reply;
}

FakeReply FakeReply::unanswered()
{
    FakeReply reply;
    reply.delivery = Delivery::Never;
    return reply;
}

FakeReply FakeReply::droppedConnection()
{
    FakeReply reply;
    reply.delivery = Delivery::Drop;
    return reply;
}

FakeReply FakeReply::routeAnswer()
{
    FakeReply reply;
    // Just a marker for the queue: answer() runs the route's handler and puts this reply's
    // delivery on the result. With dropped() added, the handler acts on the request but the client
    // never gets the answer.
    reply.useRouteAnswer = true;
    return reply;
}

FakeReply &FakeReply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

FakeReply &FakeReply::delayed(int ms)
{
    delayMs = ms;
    return *this;
}

FakeReply &FakeReply::streamed(qsizetype bytes, int intervalMs)
{
    // Takes effect only when the body is longer than `bytes`; a shorter one is written in one go.
    chunkBytes = bytes;
    chunkIntervalMs = intervalMs;
    return *this;
}

FakeReply &FakeReply::chunked(qsizetype bytes, int intervalMs)
{
    // Unlike streamed, this frames the body as chunks even when it fits in one piece; with `bytes`
    // at 0 the whole body is a single chunk.
    chunkBytes = bytes;
    chunkIntervalMs = intervalMs;
    chunkedTransfer = true;
    return *this;
}

FakeReply &FakeReply::dropped()
{
    delivery = Delivery::Drop;
    return *this;
}

FakeReply &FakeReply::neverSent()
{
    delivery = Delivery::Never;
    return *this;
}

// ---------------------------------------------------------------- connection

class FakePosConnection : public QObject
{
public:
    FakePosConnection(FakePosServer *server, QTcpSocket *socket, int id)
        : QObject(server), server(server), socket(socket), id(id)
    {
        // The connection takes the socket over from the QTcpServer, so both are deleted together.
        socket->setParent(this);
        // Small pieces go out at once instead of being held back and merged, which streamed
        // replies rely on.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        pumpTimer.setSingleShot(true);
        connect(socket, &QTcpSocket::readyRead, this, &FakePosConnection::readIncoming);
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            // Deletion is deferred, so callbacks can still arrive; they check this flag and do
            // nothing.
            closing = true;
            deleteLater();
        });
        // Goes on once the socket has sent something, but not while the timer runs, or the
        // interval between pieces would be cut short.
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            if (streaming && !pumpTimer.isActive())
                pump();
        });
        connect(&pumpTimer, &QTimer::timeout, this, &FakePosConnection::pump);
        // Bytes may have arrived before readyRead was connected, and no further signal need come
        // for them.
        readIncoming();
    }

    void closeNow()
    {
        // Set before abort, which may emit disconnected straight away. That handler calls
        // deleteLater as well; asking twice does no harm.
        closing = true;
        socket->abort();
        deleteLater();
    }

private:
    struct Pending
    {
        RecordedRequest request;
        bool keepAlive = true;
        // Nonzero for input that couldn't be parsed. It goes through the same queue, so the error
        // is answered after the requests that came before it.
        int badStatus = 0;
    };
    // Incomplete leaves the request in the buffer until more bytes come, Done has removed it, and
    // Bad ends parsing for this connection.
    enum class Parse { Incomplete, Done, Bad };

    void readIncoming()
    {
        if (closing)
            return;
        buffer += socket->readAll();
        // One read may hold several requests, and one request may need several reads.
        while (!closing && !badInput) {
            Pending next;
            const Parse result = parseOne(next);
            if (result == Parse::Incomplete)
                break;
            if (result == Parse::Bad) {
                if (next.badStatus == 0)
                    next.badStatus = 400;
                // After a bad request there is no telling where the next one starts, so nothing
                // more is parsed on this connection.
                badInput = true;
                buffer.clear();
            }
            pending.append(next);
        }
        processNext();
    }

    Parse parseOne(Pending &out)
    {
        // Clients may send stray line breaks between requests.
        while (buffer.startsWith("\r\n"))
            buffer.remove(0, 2);
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffer.size() <= maxHeadBytes)
                return Parse::Incomplete;
            out.badStatus = 431;
            return Parse::Bad;
        }

        QList<QByteArray> lines;
        // Cuts the head into lines without their breaks. For "GET / HTTP/1.1", then "Host: x", the
        // lines end at 14 and 23; 23 is also headEnd, so the next start, 25, stops the loop.
        for (qsizetype from = 0; from <= headEnd;) {
            qsizetype end = buffer.indexOf("\r\n", from);
            if (end < 0 || end > headEnd)
                end = headEnd;
            lines.append(buffer.mid(from, end - from));
            from = end + 2;
        }
        const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
        // The split is on single spaces, so a doubled space makes a fourth part and the request is
        // answered with 400.
        if (requestLine.size() != 3 || requestLine[0].isEmpty() || requestLine[1].isEmpty()
            || !requestLine[2].startsWith("HTTP/1."))
            return Parse::Bad;

        RecordedRequest &request = out.request;
        request.method = requestLine[0];
        request.httpVersion = requestLine[2];
        request.connectionId = id;
        QByteArray target = requestLine[1];
        if (const qsizetype scheme = target.indexOf("://"); scheme > 0) {
            const qsizetype slash = target.indexOf('/', scheme + 3);
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
        // The query is kept apart so that routes match without it: "/a?b=1" gives the path "/a"
        // and the raw query "b=1".
        const qsizetype question = target.indexOf('?');
        request.path = question < 0 ? target : target.left(question);
        if (question >= 0) {
            request.rawQuery = target.mid(question + 1);
            request.query = QUrlQuery(QString::fromUtf8(request.rawQuery));
        }
        for (const QByteArray &line : std::as_const(lines)) {
            // A name must be present and hold no blanks, so "Host : x" is refused, and so is a
            // continuation line that starts with a space.
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || line.left(colon).contains(' ') || line.left(colon).contains('\t'))
                return Parse::Bad;
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }

        const QByteArray connectionHeader = request.header("Connection");
        // HTTP/1.0 closes unless keep-alive was asked for; later versions stay open unless told to
        // close.
        out.keepAlive = request.httpVersion == "HTTP/1.0" ? hasToken(connectionHeader, "keep-alive")
                                                          : !hasToken(connectionHeader, "close");

        // No part of the request leaves the buffer until its body is complete. After an Incomplete
        // the next read parses it again from the request line.
        const qsizetype bodyStart = headEnd + 4;
        qsizetype consumed = bodyStart;
        const bool expectsContinue = sameName(request.header("Expect"), "100-continue");
        if (hasToken(request.header("Transfer-Encoding"), "chunked")) {
            QByteArray body;
            qsizetype pos = bodyStart;
            // Each round takes a hexadecimal size line, that many bytes and a line break; size 0
            // ends the body. "5", "hello", "0" and an empty line give the body "hello".
            for (;;) {
                const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
                if (lineEnd < 0)
                    return incomplete(expectsContinue);
                QByteArray sizeText = buffer.mid(pos, lineEnd - pos);
                // Chunk extensions after a semicolon are ignored: "1a;x=y" counts as 1a, which is
                // 26 bytes.
                if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
                    sizeText.truncate(semicolon);
                bool ok = false;
                const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0)
                    return Parse::Bad;
                pos = lineEnd + 2;
                if (size == 0) {
                    for (;;) { // trailer lines up to the empty one
                        const qsizetype end = buffer.indexOf("\r\n", pos);
                        if (end < 0)
                            return incomplete(expectsContinue);
                        const bool last = end == pos;
                        pos = end + 2;
                        if (last)
                            break;
                    }
                    break;
                }
                if (buffer.size() < pos + size + 2)
                    return incomplete(expectsContinue);
                // The data must end exactly where the size said, or the chunks that follow would
                // be read from the wrong place.
                if (buffer.mid(pos + size, 2) != "\r\n")
                    return Parse::Bad;
                body += buffer.mid(pos, size);
                pos += size + 2;
            }
            request.body = body;
            consumed = pos;
        } else {
            // Repeated lengths are accepted only when their text is identical, so "5" with "05" is
            // refused. Without the header the length is 0 and the body empty.
            const QList<QByteArray> lengths = request.headerValues("Content-Length");
            qlonglong length = 0;
            for (const QByteArray &text : lengths) {
                bool ok = false;
                const qlonglong value = text.toLongLong(&ok);
                if (!ok || value < 0 || (text != lengths.first()))
                    return Parse::Bad;
                length = value;
            }
            if (buffer.size() < bodyStart + length)
                return incomplete(expectsContinue);
            request.body = buffer.mid(bodyStart, length);
            consumed = bodyStart + length;
        }
        buffer.remove(0, consumed);
        // Lets the next request on this connection get its own 100 Continue.
        continueSent = false;
        return Parse::Done;
    }

    Parse incomplete(bool expectsContinue)
    {
        // parseOne comes back here for each partial arrival, so the flag limits the interim answer
        // to one per request. A body that came along with its head gets none.
        if (expectsContinue && !continueSent) {
            continueSent = true;
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        return Parse::Incomplete;
    }

    void processNext()
    {
        // One request at a time, so replies leave in the order the requests came, even when a
        // client sends several without waiting.
        if (busy || closing || pending.isEmpty())
            return;
        const Pending next = pending.takeFirst();
        busy = true;
        if (next.badStatus != 0) {
            // keepAlive is false, so the connection closes after the error has been written.
            writeReply(FakeReply::raw(next.badStatus), false, false);
            return;
        }
        // A handler is test code: it may close the server or run events that delete this
        // connection, so both are checked before any member is used again.
        const QPointer<FakePosConnection> alive(this);
        const FakeReply reply = server->answer(next.request);
        if (!alive || closing)
            return;
        const bool head = next.request.method == "HEAD";
        switch (reply.delivery) {
        case FakeReply::Delivery::Never:
            return; // stays busy: later requests on this connection wait forever too
        case FakeReply::Delivery::Drop:
            // Nothing has been written for this request, so the client sees the connection end
            // without an answer.
            closing = true;
            socket->disconnectFromHost();
            return;
        case FakeReply::Delivery::Send:
            break;
        }
        if (reply.delayMs > 0) {
            // With `this` as context the timer dies with the connection; the flag covers the time
            // between closing and the deferred deletion. The reply is captured by value because
            // the local one is gone by then.
            QTimer::singleShot(reply.delayMs, this, [this, reply, head, keepAlive = next.keepAlive] {
                if (!closing)
                    writeReply(reply, head, keepAlive);
            });
        } else {
            writeReply(reply, head, next.keepAlive);
        }
    }

    void writeReply(const FakeReply &reply, bool head, bool keepAlive)
    {
        // These replies must carry no body bytes, which a client would take for the start of the
        // next response.
        const bool noBody = head || reply.status == 204 || reply.status == 304;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                         + reasonPhrase(reply.status) + "\r\n";
        for (const auto &[name, value] : reply.headers) {
            // A scripted Connection header can turn keep-alive off, never on, and one Connection
            // line is written from the result.
            if (sameName(name, "Connection")) {
                keepAlive = keepAlive && !hasToken(value, "close");
                continue;
            }
            // Framing headers are worked out from the body below, so scripted ones are dropped
            // rather than contradict it.
            if (sameName(name, "Content-Length") || sameName(name, "Transfer-Encoding"))
                continue;
            out += name + ": " + value + "\r\n";
        }
        // Without chunks a Content-Length is sent. For HEAD it is the size of the body that was
        // left out, for 204 and 304 it is 0.
        const bool chunkedWire = reply.chunkedTransfer && !noBody;
        if (chunkedWire)
            out += "Transfer-Encoding: chunked\r\n";
        else
            out += "Content-Length: "
                   + QByteArray::number(reply.status == 204 || reply.status == 304 ? 0 : reply.body.size())
                   + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
        out += "\r\n";
        // Kept in a member because a streamed reply finishes in a later event.
        keepAliveAfter = keepAlive;
        socket->write(out);
        // With pieces of 10 bytes, a body of 10 is written at once and one of 11 is streamed.
        if (chunkedWire || (!noBody && reply.chunkBytes > 0 && reply.body.size() > reply.chunkBytes)) {
            streaming = true;
            chunkFraming = chunkedWire;
            streamBody = reply.body;
            streamPos = 0;
            // Must be at least 1: pump compares the socket's waiting bytes with it, and at 0 no
            // piece would ever be written. An empty chunked body skips the loop and sends just the
            // closing chunk.
            chunkBytes = reply.chunkBytes > 0 ? reply.chunkBytes : std::max<qsizetype>(1, reply.body.size());
            chunkIntervalMs = reply.chunkIntervalMs;
            pump();
            return;
        }
        if (!noBody)
            socket->write(reply.body);
        finishReply();
    }

    // Keeps at most one piece in the socket's buffer so the client sees the body arrive
    // over time rather than in one burst.
    void pump()
    {
        if (!streaming || closing)
            return;
        // A body of 10 bytes in pieces of 4 goes out as 4, 4 and 2. When the socket still holds a
        // full piece the loop stops, and bytesWritten calls pump again.
        while (streamPos < streamBody.size() && socket->bytesToWrite() < chunkBytes) {
            const qsizetype size = std::min(chunkBytes, streamBody.size() - streamPos);
            if (chunkFraming)
                socket->write(QByteArray::number(size, 16) + "\r\n");
            socket->write(streamBody.constData() + streamPos, size);
            if (chunkFraming)
                socket->write("\r\n");
            streamPos += size;
            // No pause after the last piece, so the reply ends as soon as its body has been
            // written.
            if (chunkIntervalMs > 0 && streamPos < streamBody.size()) {
                pumpTimer.start(chunkIntervalMs);
                return;
            }
        }
        if (streamPos >= streamBody.size()) {
            if (chunkFraming)
                socket->write("0\r\n\r\n");
            // The streaming state is cleared before finishReply, which can start the next queued
            // reply and fill the same fields.
            streaming = false;
            chunkFraming = false;
            streamBody.clear();
            finishReply();
        }
    }

    void finishReply()
    {
        busy = false;
        if (!keepAliveAfter) {
            closing = true;
            // Bytes still waiting in the socket are sent before it closes, unlike the abort in
            // closeNow.
            socket->disconnectFromHost();
            return;
        }
        processNext();
    }

    FakePosServer *server;
    QTcpSocket *socket;
    const int id;
    QByteArray buffer;
    // Parsed requests still waiting for their turn, in order of arrival.
    QList<Pending> pending;
    // True from taking a request until its reply has been handed to the socket; a reply that is
    // never sent leaves it true.
    bool busy = false;
    bool closing = false;
    bool badInput = false;
    bool continueSent = false;
    bool keepAliveAfter = true;

    bool streaming = false;
    bool chunkFraming = false;
    QByteArray streamBody;
    // Index of the next byte of streamBody to write.
    qsizetype streamPos = 0;
    qsizetype chunkBytes = 0;
    int chunkIntervalMs = 0;
    QTimer pumpTimer;
};

// ---------------------------------------------------------------- server

FakePosServer::FakePosServer(QObject *parent)
    : QObject(parent), tcpServer(new QTcpServer(this))
{
    connect(tcpServer, &QTcpServer::newConnection, this, &FakePosServer::acceptConnections);
}

FakePosServer::~FakePosServer()
{
    close();
}

bool FakePosServer::listen(quint16 port, const QHostAddress &address)
{
    // Connection ids start again at 1 each time the server listens.
    acceptedConnections = 0;
    return tcpServer->listen(address, port);
}

void FakePosServer::close()
{
    tcpServer->close();
    // The list is emptied first, so nothing that happens while the connections close can change
    // the list being walked. A connection that has already deleted itself shows up as a null
    // pointer.
    const auto open = std::exchange(connections, {});
    for (const QPointer<FakePosConnection> &connection : open) {
        if (connection)
            connection->closeNow();
    }
}

bool FakePosServer::isListening() const
{
    return tcpServer->isListening();
}

quint16 FakePosServer::port() const
{
    // After listening on port 0 this is the port the system chose; it is 0 while the server isn't
    // listening.
    return tcpServer->serverPort();
}

QString FakePosServer::url() const
{
    if (!tcpServer->isListening())
        return {};
    return QStringLiteral("http://%1:%2").arg(tcpServer->serverAddress().toString()).arg(port());
}

void FakePosServer::acceptConnections()
{
    // Finished connections delete themselves and leave null pointers, which are swept out here.
    connections.removeIf([](const QPointer<FakePosConnection> &c) { return c.isNull(); });
    while (tcpServer->hasPendingConnections()) {
        QTcpSocket *socket = tcpServer->nextPendingConnection();
        connections.append(new FakePosConnection(this, socket, ++acceptedConnections));
    }
}

FakePosServer::Route &FakePosServer::route(const QByteArray &method, const QByteArray &path,
                                           Match match)
{
    // The same method, path and match share one route, so setting a reply keeps the replies
    // already queued there. The returned reference holds only until the route list changes.
    for (Route &existing : routes) {
        if (existing.method == method && existing.path == path && existing.match == match)
            return existing;
    }
    routes.append(Route{method, path, match, {}, {}});
    return routes.last();
}

void FakePosServer::setReply(const QByteArray &method, const QByteArray &path,
                             const FakeReply &reply, Match match)
{
    // The reply is copied into the handler and returned for each request, unlike a queued one.
    route(method, path, match).handler = [reply](const RecordedRequest &) { return reply; };
}

void FakePosServer::setHandler(const QByteArray &method, const QByteArray &path, Handler handler,
                               Match match)
{
    route(method, path, match).handler = std::move(handler);
}

void FakePosServer::enqueueReply(const QByteArray &method, const QByteArray &path,
                                 const FakeReply &reply, Match match)
{
    // Queued replies are used once each, oldest first, and come before the route's handler.
    route(method, path, match).queue.append(reply);
}

void FakePosServer::setDefaultReply(const FakeReply &reply)
{
    defaultReply = reply;
}

void FakePosServer::resetRoutes()
{
    // Drops the scripting, queued replies included; recorded requests and created orders stay.
    routes.clear();
    defaultReply.reset();
}

FakePosServer::Route *FakePosServer::findRoute(const QByteArray &method, const QByteArray &path)
{
    // An exact path wins wherever it stands in the list; otherwise the longest prefix does.
    // "/api/orders/7" picks "/api/orders/" over "/api/".
    Route *best = nullptr;
    for (Route &candidate : routes) {
        if (candidate.method != method || !candidate.answers())
            continue;
        if (candidate.match == Match::Exact) {
            if (candidate.path == path)
                return &candidate;
        } else if (path.startsWith(candidate.path)
                   && (!best || candidate.path.size() > best->path.size())) {
            best = &candidate;
        }
    }
    return best;
}

FakeReply FakePosServer::fallbackReply(const RecordedRequest &request) const
{
    if (defaultReply)
        return *defaultReply;
    // The message names the method and path, so a request that a test forgot to script is easy to
    // spot.
    return FakeReply::json(404, QJsonObject{{"message", QString::fromUtf8("No scripted reply for "
                                                                          + request.method + ' '
                                                                          + request.path)}});
}

FakeReply FakePosServer::answer(RecordedRequest request)
{
    // Recorded before the handler runs, so a handler that looks at the recorded requests finds its
    // own among them.
    recorded.append(request);
    FakeReply reply;
    Route *found = findRoute(request.method, request.path);
    // HEAD borrows the GET route when it has none of its own; writeReply then leaves the body out.
    if (!found && request.method == "HEAD")
        found = findRoute("GET", request.path);
    if (!found) {
        reply = fallbackReply(request);
    } else if (!found->queue.isEmpty()) {
        const FakeReply queued = found->queue.takeFirst();
        if (queued.useRouteAnswer) {
            // Copied first: a handler may script further routes and move the list.
            const Handler handler = found->handler;
            reply = handler ? handler(request) : fallbackReply(request);
            // The queued reply decides the delivery, while its delay replaces the handler's only
            // when above 0.
            reply.delivery = queued.delivery;
            if (queued.delayMs > 0)
                reply.delayMs = queued.delayMs;
        } else {
            reply = queued;
        }
    } else {
        // Copied for the same reason as above: the handler may add routes, which would leave
        // `found` pointing at moved storage.
        const Handler handler = found->handler;
        reply = handler(request);
    }
    // Emitted before the connection writes the reply, so a test woken by it can't assume the
    // client has its answer.
    emit requestReceived(request);
    return reply;
}

void FakePosServer::serveIdempotentOrders(const QByteArray &path,
                                          const IdempotentOrderOptions &options)
{
    setHandler("POST", path, [this, options](const RecordedRequest &request) {
        const QByteArray key = request.header("Idempotency-Key");
        // A repeated key returns the order stored the first time and creates nothing. Requests
        // without a key create an order each time.
        if (!key.isEmpty()) {
            if (const auto it = orderIndexByKey.constFind(key); it != orderIndexByKey.cend()) {
                return FakeReply::json(options.replayStatus,
                                       QJsonObject{{"message", "Duplicate request: order already exists."},
                                                   {"data", QJsonObject{{"order", orders.at(*it)}}}});
            }
        }
        QJsonObject order = request.jsonBody();
        // Ids count from 1 while the key map holds list positions: the third order gets id 3 and
        // "SRV-3", and its key maps to 2. An id sent by the client is overwritten.
        const int id = int(orders.size()) + 1;
        order.insert("id", id);
        order.insert("order_number", QStringLiteral("SRV-%1").arg(id));
        orders.append(order);
        if (!key.isEmpty())
            orderIndexByKey.insert(key, int(orders.size()) - 1);
        return FakeReply::json(options.createdStatus,
                               QJsonObject{{"data", QJsonObject{{"order", order}}}});
    });
}

int FakePosServer::createdOrderCount() const
{
    return int(orders.size());
}

QList<QJsonObject> FakePosServer::createdOrders() const
{
    return orders;
}

QList<RecordedRequest> FakePosServer::requests() const
{
    return recorded;
}

int FakePosServer::requestCount() const
{
    return int(recorded.size());
}

RecordedRequest FakePosServer::lastRequest() const
{
    return recorded.isEmpty() ? RecordedRequest{} : recorded.last();
}

QList<RecordedRequest> FakePosServer::requestsTo(const QByteArray &method,
                                                 const QByteArray &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : recorded) {
        // The path is compared whole, as sent and without its query.
        if (request.method == method && request.path == path)
            matching.append(request);
    }
    return matching;
}

void FakePosServer::clear()
{
    // Only the recorded requests go; routes, created orders and the connection count stay.
    recorded.clear();
}

int FakePosServer::connectionCount() const
{
    // Includes connections that have since closed, so it shows whether a client reused one or
    // opened another.
    return acceptedConnections;
}

bool FakePosServer::waitForRequests(int count, int timeoutMs)
{
    // `count` is the total since the last clear(), not the number still to come: with 3 recorded,
    // waiting for 3 returns at once and waiting for one more takes 4.
    if (recorded.size() >= count)
        return true;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &FakePosServer::requestReceived, &loop, [&] {
        if (recorded.size() >= count)
            loop.quit();
    });
    timeout.start(timeoutMs);
    loop.exec();
    // The loop also ends on the timeout, so the count is checked once more.
    return recorded.size() >= count;
}

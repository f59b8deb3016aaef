#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <utility>

class QTcpServer;
class FakePosConnection;

// Header lines in wire order; names keep the spelling they were sent with.
using FakeHttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One request as the server read it off the socket.
struct RecordedRequest
{
    QByteArray method;
    QByteArray path;     // request target before "?", percent-encoded exactly as sent
    QByteArray rawQuery; // after "?", as sent (empty when none)
    QUrlQuery query;
    QByteArray httpVersion; // "HTTP/1.1"
    FakeHttpHeaders headers;
    QByteArray body; // de-chunked when sent chunked
    int connectionId = 0; // requests that shared a connection share this number

    // Case-insensitive; the first value, or empty when absent.
    QByteArray header(const QByteArray &name) const;
    QList<QByteArray> headerValues(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QString queryValue(const QString &key) const; // fully decoded
    QString decodedPath() const;
    QJsonObject jsonBody() const; // empty when the body is not a JSON object
};
Q_DECLARE_METATYPE(RecordedRequest)

// What the server does with a request.
struct FakeReply
{
    enum class Delivery {
        Send,  // write the reply
        Never, // keep the connection open and never answer
        Drop,  // close the connection without writing a byte
    };

    int status = 200;
    FakeHttpHeaders headers; // written as given; Content-Length is always the server's own
    QByteArray body;
    Delivery delivery = Delivery::Send;
    int delayMs = 0;
    // > 0: the body is written progressively in pieces of this size, each after the
    // previous one left the socket and chunkIntervalMs passed. QNetworkAccessManager
    // reports download progress at most every 100 ms, so pace a body to last longer.
    qsizetype chunkBytes = 0;
    int chunkIntervalMs = 0;
    // The body goes out with "Transfer-Encoding: chunked" and no length (one
    // chunk per piece above, else one chunk).
    bool chunkedTransfer = false;
    // Only for queued replies: take status, headers and body from the route's standing
    // answer (which runs, so a handler's effect is applied) and keep this entry's delivery.
    bool useRouteAnswer = false;

    static FakeReply json(int status, const QJsonObject &body);
    static FakeReply json(int status, const QJsonArray &body);
    static FakeReply raw(int status, const QByteArray &body = {},
                         const QByteArray &contentType = {});
    static FakeReply unanswered();
    static FakeReply droppedConnection();
    static FakeReply routeAnswer();

    FakeReply &withHeader(const QByteArray &name, const QByteArray &value);
    FakeReply &delayed(int ms);
    FakeReply &streamed(qsizetype chunkBytes, int intervalMs = 0);
    FakeReply &chunked(qsizetype chunkBytes, int intervalMs = 0); // streamed, with no length announced
    FakeReply &dropped(); // same content, but the connection is closed instead
    FakeReply &neverSent();
};
Q_DECLARE_METATYPE(FakeReply)

struct IdempotentOrderOptions
{
    int createdStatus = 201;
    int replayStatus = 200;
};

// Loopback HTTP/1.1 server with scripted replies and a record of every request.
// Requests on one connection are answered strictly in order; a request is recorded
// (and its handler run) when its turn comes.
class FakePosServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const RecordedRequest &)>;
    enum class Match { Exact, Prefix };

    explicit FakePosServer(QObject *parent = nullptr);
    ~FakePosServer() override;

    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    void close(); // stops listening and closes every open connection
    bool isListening() const;
    quint16 port() const;
    QString url() const; // "http://127.0.0.1:<port>"

    // Routes are keyed by method and path (the raw path, as the client sends it).
    // A request takes the front of its route's queue, else the route's standing answer.
    // Exact routes win over prefix routes, a longer prefix over a shorter one; HEAD
    // falls back to GET routes. Anything else gets the default reply (404 JSON).
    void setReply(const QByteArray &method, const QByteArray &path, const FakeReply &reply,
                  Match match = Match::Exact);
    void setHandler(const QByteArray &method, const QByteArray &path, Handler handler,
                    Match match = Match::Exact);
    void enqueueReply(const QByteArray &method, const QByteArray &path, const FakeReply &reply,
                      Match match = Match::Exact);
    void setDefaultReply(const FakeReply &reply);
    void resetRoutes();

    // POST on path creates an order from the JSON body, once per "Idempotency-Key";
    // a repeated key answers with the order already stored. A request without the
    // key always creates a new order.
    void serveIdempotentOrders(const QByteArray &path, const IdempotentOrderOptions &options = {});
    int createdOrderCount() const;
    QList<QJsonObject> createdOrders() const;

    QList<RecordedRequest> requests() const;
    int requestCount() const;
    RecordedRequest lastRequest() const; // empty record when none arrived
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QByteArray &path) const;
    void clear(); // forgets the recorded requests; routes stay
    int connectionCount() const; // connections accepted since listen()

    // Runs the event loop until at least `count` requests are recorded in total.
    bool waitForRequests(int count, int timeoutMs = 5000);

signals:
    void requestReceived(const RecordedRequest &request);

private:
    struct Route
    {
        QByteArray method;
        QByteArray path;
        Match match = Match::Exact;
        QList<FakeReply> queue;
        Handler handler;
        bool answers() const { return !queue.isEmpty() || handler; }
    };

    friend class FakePosConnection;
    FakeReply answer(RecordedRequest request); // records, runs the route, emits
    Route &route(const QByteArray &method, const QByteArray &path, Match match);
    Route *findRoute(const QByteArray &method, const QByteArray &path);
    FakeReply fallbackReply(const RecordedRequest &request) const;
    void acceptConnections();

    QTcpServer *tcpServer;
    QList<QPointer<FakePosConnection>> connections;
    QList<Route> routes;
    std::optional<FakeReply> defaultReply;
    QList<RecordedRequest> recorded;
    int acceptedConnections = 0;

    QHash<QByteArray, int> orderIndexByKey;
    QList<QJsonObject> orders;
};

#pragma once

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include "models/admin_models.h"
#include "models/kitchen_models.h"
#include "models/bootstrap.h"
#include "models/placed_order.h"
#include "models/session.h"
#include "models/venue.h"

class QIODevice;

// Header lines in the order they are sent.
using PosHeaders = QList<std::pair<QByteArray, QByteArray>>;
// Query parameters in the order they are sent; each key and value is
// percent-encoded on its own ("+" included).
using PosQuery = QList<std::pair<QString, QString>>;

// Why a request got no reply at all. A reply with any HTTP status is never one
// of these: it is a reply, and carries its status.
enum class PosTransportError {
    None, // a reply arrived (or the failure is not about the transport)
    ConnectionRefused,
    HostNotFound,
    ConnectionClosed, // the server closed or reset the connection before answering
    Timeout,          // the transport's own time-out (our time limits raise PosTimeoutError)
    Tls,
    NetworkUnavailable,
    Cancelled,
    Other,
};

// The one failure type of the server client.
class PosApiException : public std::exception
{
public:
    // retryAfter is kept only when it is more than zero seconds.
    explicit PosApiException(QString message, std::optional<int> statusCode = std::nullopt,
                             std::optional<std::chrono::seconds> retryAfter = std::nullopt);
    // A request that got no reply: no status, and the kind of transport failure.
    static PosApiException noReply(QString message, PosTransportError kind);

    const QString &message() const noexcept { return m_message; }
    std::optional<int> statusCode() const noexcept { return m_statusCode; }
    std::optional<std::chrono::seconds> retryAfter() const noexcept { return m_retryAfter; }
    PosTransportError transportError() const noexcept { return m_transportError; }
    // True when no reply arrived (refused, unreachable, TLS, closed, ...).
    bool isNoReply() const noexcept { return m_transportError != PosTransportError::None; }

    // The server refused a print because that printing is switched off.
    bool isPrintingDisabled() const;

    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    std::optional<int> m_statusCode;
    std::optional<std::chrono::seconds> m_retryAfter;
    PosTransportError m_transportError = PosTransportError::None;
    QByteArray m_what;
};

// A reply as the transport read it.
struct PosHttpReply
{
    int status = 0;
    QByteArray body;
    // Names in lower case, one entry per header line: every "set-cookie" line
    // stays its own entry.
    PosHeaders headers;
    QUrl url; // after redirects

    QByteArray header(const QByteArray &lowerName) const; // first value, empty when absent
    QList<QByteArray> headerValues(const QByteArray &lowerName) const;
    bool hasHeader(const QByteArray &lowerName) const;
    bool isSuccess() const { return status >= 200 && status <= 299; }
};

// A JSON object body whose keys are written in the order they were added
// (QJsonObject would sort them). Nested values are written as they are.
class PosJsonBody
{
public:
    PosJsonBody() = default;

    PosJsonBody &add(const QString &key, const QJsonValue &value);
    // A nested object that keeps its own key order on the wire.
    PosJsonBody &add(const QString &key, const PosJsonBody &nested);
    // An array of objects, each keeping its own key order on the wire.
    PosJsonBody &add(const QString &key, const QList<PosJsonBody> &array);
    // Left out when the value is none ("when given").
    PosJsonBody &addIfGiven(const QString &key, const std::optional<QJsonValue> &value);
    PosJsonBody &addIfGiven(const QString &key, const std::optional<qint64> &value);
    PosJsonBody &addIfGiven(const QString &key, const std::optional<double> &value);
    PosJsonBody &addIfGiven(const QString &key, const std::optional<QJsonObject> &value);
    // Left out when empty ("non-empty").
    PosJsonBody &addNonEmpty(const QString &key, const QString &value);
    // The value trimmed, left out when blank.
    PosJsonBody &addTrimmed(const QString &key, const QString &value);

    bool isEmpty() const { return m_entries.isEmpty(); }
    QStringList keys() const;
    QJsonObject toObject() const;
    QByteArray toJson() const; // compact

    static PosJsonBody fromObject(const QJsonObject &object); // keys in QJsonObject order

private:
    QList<std::pair<QString, QJsonValue>> m_entries;
    QHash<QString, QByteArray> m_nestedText; // key -> ordered JSON text of a nested body
};

// One part of a multipart form.
struct PosFormPart
{
    QString name;
    QByteArray value;
    // A file part when set; the file name is sent as given.
    std::optional<QString> fileName;
    QByteArray contentType; // empty: the part gets no Content-Type line

    static PosFormPart field(const QString &name, const QString &value);
    static PosFormPart file(const QString &name, const QString &fileName, const QByteArray &bytes,
                            const QByteArray &contentType = {});
};

// One request of the transport.
struct PosHttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    PosHeaders headers;
    std::optional<QByteArray> body; // none: no body at all
    // Total time limit for sending and reading the whole reply; none: only the
    // transport's inactivity limit applies.
    std::optional<std::chrono::milliseconds> timeout;
};

struct PosDownloadOptions
{
    // Headers are sent only when the address has the same origin as this one
    // (scheme, host and port); another origin gets none.
    PosHeaders headers;
    QString headersOrigin;
    std::optional<std::chrono::milliseconds> timeout;
    qint64 maxBytes = 32 * 1024 * 1024;
    // When set, the body is written here as it arrives and the reply's body stays empty.
    QIODevice *sink = nullptr;
    // (received, total or -1)
    std::function<void(qint64, qint64)> progress;
};

// Everything a request needs, copied out of PosApi before an endpoint's first
// suspension: an endpoint keeps working when its PosApi is destroyed while it
// waits. Endpoints take `const PosApiTransport net = transport();` first and
// then never touch `this` after a co_await.
class PosApiTransport
{
public:
    explicit PosApiTransport(QPointer<QNetworkAccessManager> network) : m_network(std::move(network)) {}

    // Sends one request. Throws PosTimeoutError when its time limit passes,
    // PosApiException::noReply when no reply arrives, PosArgumentError for an
    // address that is not http(s). Any HTTP status is returned as a reply.
    QCoro::Task<PosHttpReply> send(PosHttpRequest request) const;

    // JSON request decoded by the reply rule (not unwrapped). body none: no body.
    QCoro::Task<QJsonObject> requestJson(QByteArray method, QUrl url, PosHeaders headers,
                                         std::optional<PosJsonBody> body = std::nullopt,
                                         std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                                         bool recordBackoff = true) const;
    QCoro::Task<QJsonObject> getJson(QUrl url, PosHeaders headers,
                                     std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

    // Multipart form (POST, PATCH or PUT); the encoder sets Content-Type with its boundary.
    QCoro::Task<PosHttpReply> sendMultipart(QByteArray method, QUrl url, PosHeaders headers,
                                            QList<PosFormPart> parts,
                                            std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

    // GET of a server-given address: http(s) only (else PosArgumentError),
    // at most maxBytes (else PosApiException without a status). A 2xx body
    // is streamed to the sink when one is given; any other status comes back
    // as a reply with its body in memory.
    QCoro::Task<PosHttpReply> download(QUrl url, PosDownloadOptions options) const;

private:
    QPointer<QNetworkAccessManager> m_network;
};

struct StaffLoginResult
{
    PosSession session;
    StaffProfile profile;
};

// Inputs of the order bodies (create, park, sync, send and append to kitchen).
struct PosOrderInput
{
    QJsonArray items;
    QString orderType; // sent as "type"
    std::optional<qint64> terminalId;
    std::optional<qint64> tableId;
    std::optional<qint64> customerId;
    QString customerName;
    QString notes;
    std::optional<QJsonObject> discount;
    QJsonObject registerPayment;
    QString idempotencyKey;
    // A sale queued offline: the token its slips carry, for the server to keep,
    // the cash shift it was taken in, and the closed shift whose count at this
    // register already took in its cash (sent only with a queued sale).
    std::optional<QString> offlineToken;
    std::optional<qint64> shiftId;
    std::optional<qint64> drawerCountedShiftId;
    // Its kitchen ticket was printed at the register that took it: sent as
    // "kot_printed" so no other device prints the ticket a second time.
    bool kitchenTicketPrinted = false;
    // A queued sale's lines as the register sold them (name and price each),
    // sent as "cart_snapshot": a server books a paid sale whose item was
    // deleted since from them.
    QJsonArray soldLines;
};

// The optional parts of paying an open order.
// Where a payment on an existing order was taken: the register's terminal and
// its open cash shift, so the server counts the cash in that drawer.
struct PosPaymentTill
{
    std::optional<qint64> terminalId;
    std::optional<qint64> shiftId;
};

struct PosPayOrderOptions
{
    PosPaymentTill till;
    std::optional<QJsonArray> items;
    QString orderType;
    std::optional<qint64> tableId;
    std::optional<qint64> customerId;
    QString customerName;
    QString notes;
    std::optional<QJsonObject> discount;
};

// The cookie step's result: where the web route goes and with what.
struct PosWebRequestContext
{
    QString origin;
    PosHeaders headers;
};

// The client of the restaurant server's REST interface. The rate-limit
// deadline and the scoped-token cache are shared by every instance.
class PosApi : public QObject
{
    Q_OBJECT

public:
    // Without a network manager the process-wide one is used; a given one is
    // never deleted by PosApi and must outlive the requests sent through it.
    explicit PosApi(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~PosApi() override;

    QNetworkAccessManager *network() const { return m_network; }
    PosApiTransport transport() const { return PosApiTransport(m_network); }

    // --- Process-wide rate limit ---
    static bool isRateLimited();
    static std::optional<std::chrono::milliseconds> rateLimitRemaining();
    static void noteIfRateLimited(const PosApiException &failure);
    static void noteRateHeaders(const PosHttpReply &reply);

    // --- Scoped tokens ---
    QCoro::Task<QString> issueScopedToken(PosSession session, QString ability);
    // Cached per session token, restaurant, branch and ability for the whole run.
    QCoro::Task<QString> cachedScopedToken(PosSession session, QString ability, bool refresh = false);
    QCoro::Task<PosSession> createMenuImportSession(PosSession session, bool refresh = false);

    // --- Sign-in, staff profile, PIN ---
    QCoro::Task<StaffLoginResult> login(QString email, QString password, QString serverUrl,
                                        std::optional<qint64> restaurantId = std::nullopt,
                                        std::optional<qint64> branchId = std::nullopt);
    QCoro::Task<void> logout(PosSession session);
    QCoro::Task<StaffProfile> fetchMe(PosSession session);
    QCoro::Task<StaffProfile> switchRestaurant(PosSession session, qint64 restaurantId);
    QCoro::Task<StaffProfile> switchBranch(PosSession session, qint64 branchId);
    QCoro::Task<void> verifyPosPin(PosSession session, QString pin);
    QCoro::Task<void> setPosPin(PosSession session, QString currentPassword, QString newPin);

    // --- Device pairing (no session) ---
    QCoro::Task<PosPairingStartResult> startPairing(QString serverUrl);
    QCoro::Task<QJsonObject> pollPairing(QString serverUrl, QString deviceId);

    // --- Bootstrap and revision check ---
    QCoro::Task<PosBootstrap> bootstrap(PosSession session);
    QCoro::Task<PosSyncStatus> fetchSync(PosSession session);

    // --- Cash shift ---
    QCoro::Task<PosShift> openShift(PosSession session, QString openingNotes, double openingFloat);
    QCoro::Task<void> closeShift(PosSession session, QString closingNotes, double closingCash);
    QCoro::Task<PosShiftCloseSummary> fetchShiftCloseSummary(PosSession session);

    // --- Customers of the cart ---
    QCoro::Task<QList<QJsonObject>> searchCustomers(PosSession session, QString query);
    QCoro::Task<QJsonObject> createCustomer(PosSession session, QString name);

    // --- Placing, holding and paying orders ---
    QCoro::Task<PlacedPosOrder> createOrder(PosSession session, PosOrderInput order);
    QCoro::Task<QJsonObject> payOrder(PosSession session, qint64 orderId, QJsonObject registerPayment,
                                      PosPayOrderOptions options = {});
    QCoro::Task<PlacedPosOrder> parkOrder(PosSession session, PosOrderInput order);
    QCoro::Task<PlacedPosOrder> syncOpenOrder(PosSession session, qint64 orderId, PosOrderInput order);
    QCoro::Task<PlacedPosOrder> sendToKitchen(PosSession session, PosOrderInput order);
    QCoro::Task<PlacedPosOrder> appendToKitchen(PosSession session, qint64 orderId, PosOrderInput order);

    // --- Reading and changing orders ---
    QCoro::Task<QList<QJsonObject>> fetchOpenOrders(PosSession session);
    QCoro::Task<QJsonObject> fetchRecentOrders(PosSession session, QString filter, int perPage,
                                               int page = 1, QString query = {}, QString status = {},
                                               QString source = {});
    QCoro::Task<QJsonObject> fetchNewOrders(PosSession session, bool baseline = false,
                                            std::optional<qint64> sinceId = std::nullopt);
    QCoro::Task<QJsonObject> fetchOrderForResume(PosSession session, qint64 orderId, bool forAppend = false);
    QCoro::Task<QJsonObject> fetchOrderForView(PosSession session, qint64 orderId);
    QCoro::Task<QJsonObject> updateOrderStatus(PosSession session, qint64 orderId, QString status,
                                               bool refund = false, QString cancelReason = {},
                                               QString cancelNote = {});

    // --- Print payloads ---
    QCoro::Task<QJsonObject> fetchReceipt(PosSession session, qint64 orderId);
    QCoro::Task<QJsonObject> fetchReceiptByOrderNumber(PosSession session, bool handoff, QString orderNumber);
    // With a round above 0, asks for that round's ticket only ("kot_round").
    QCoro::Task<QJsonObject> fetchKotByOrderNumber(PosSession session, QString orderNumber, qint64 kotRound = 0);

    // --- Payments of an order ---
    QCoro::Task<QJsonObject> fetchPaymentStatus(PosSession session, qint64 orderId);
    QCoro::Task<PosOrderPaymentInfo> fetchPaymentQr(PosSession session, qint64 orderId);
    // A part sent again after a lost reply carries the key it was first sent
    // with ("Idempotency-Key" and "idempotency_key"; none when empty).
    QCoro::Task<QJsonObject> addOrderPayment(PosSession session, qint64 orderId, double amount,
                                             QString method, QString note = {},
                                             std::optional<double> cashTendered = std::nullopt,
                                             PosPaymentTill till = {}, QString idempotencyKey = {});
    QCoro::Task<QJsonObject> fetchOrderPayments(PosSession session, qint64 orderId);

    // --- Tables and waiter floor ---
    QCoro::Task<QJsonObject> fetchTables(PosSession session);
    QCoro::Task<QJsonObject> updateTableStatus(PosSession session, qint64 tableId, QString status);
    QCoro::Task<QList<QJsonObject>> fetchFloorOrders(PosSession session);
    QCoro::Task<QJsonObject> markServed(PosSession session, qint64 orderId,
                                        std::optional<qint64> kitchenTicketId = std::nullopt);
    QCoro::Task<QJsonObject> requestBill(PosSession session, qint64 orderId, QString mode,
                                         QString note = {}, QList<qint64> orderItemIds = {},
                                         std::optional<int> parts = std::nullopt);
    QCoro::Task<QJsonObject> clearBillRequest(PosSession session, qint64 orderId);

    // --- Back-office order list ---
    QCoro::Task<AdminOrdersPage> fetchAdminOrders(PosSession session, QString period, QString status,
                                                  int page = 1, QString payment = QStringLiteral("all"),
                                                  QString q = {}, QString source = {});

    // --- Kitchen and back office ---
    // Kitchen routes send the kitchen's scoped token with the session's restaurant and branch.
    QCoro::Task<KitchenBootstrap> fetchKitchenBootstrap(PosSession session, QString kitchenToken);
    QCoro::Task<KitchenOrdersReply> fetchKitchenOrders(PosSession session, QString kitchenToken,
                                                       std::optional<qint64> stationId = std::nullopt);
    QCoro::Task<void> updateKitchenTicketStatus(PosSession session, QString kitchenToken, qint64 ticketId,
                                                QString status);
    QCoro::Task<void> updateKitchenItemStatus(PosSession session, QString kitchenToken, qint64 itemId,
                                              QString status);
    QCoro::Task<void> bumpKitchenPriority(PosSession session, QString kitchenToken, qint64 orderId);

    // Back-office orders; the order key goes into the path as one segment.
    QCoro::Task<QJsonObject> fetchAdminOrder(PosSession session, QString orderKey);
    QCoro::Task<AdminPaymentCheckResult> checkAdminOrderPayment(PosSession session, QString orderKey);
    QCoro::Task<QJsonObject> updateAdminOrderPaymentStatus(PosSession session, QString orderKey,
                                                           QString paymentStatus,
                                                           std::optional<QString> paymentMethod = std::nullopt);
    QCoro::Task<QJsonObject> reopenAdminOrder(PosSession session, QString orderKey);
    // A non-empty reason and note are sent with any status.
    QCoro::Task<QJsonObject> updateAdminOrderStatus(PosSession session, QString orderKey, QString status,
                                                    QString cancelReason = {}, QString cancelNote = {});

    // Back-office menu. A category or item written with a photo goes as a multipart form.
    QCoro::Task<AdminMenuPayload> fetchAdminMenu(PosSession session);
    QCoro::Task<QJsonObject> createAdminMenuCategory(PosSession session, PosJsonBody fields,
                                                     std::optional<PosMemoryFile> photo = std::nullopt);
    QCoro::Task<QJsonObject> updateAdminMenuCategory(PosSession session, qint64 id, PosJsonBody fields,
                                                     std::optional<PosMemoryFile> photo = std::nullopt);
    QCoro::Task<void> deleteAdminMenuCategory(PosSession session, qint64 id);
    QCoro::Task<bool> toggleAdminMenuCategoryActive(PosSession session, qint64 id);
    QCoro::Task<void> reorderAdminMenuCategories(PosSession session, QList<qint64> ids);
    QCoro::Task<QJsonObject> createAdminMenuItem(PosSession session, PosJsonBody fields,
                                                 std::optional<PosMemoryFile> photo = std::nullopt);
    QCoro::Task<QJsonObject> updateAdminMenuItem(PosSession session, qint64 id, PosJsonBody fields,
                                                 std::optional<PosMemoryFile> photo = std::nullopt);
    QCoro::Task<void> deleteAdminMenuItem(PosSession session, qint64 id);
    QCoro::Task<bool> toggleAdminMenuItemAvailable(PosSession session, qint64 id);
    QCoro::Task<void> reorderAdminMenuItems(PosSession session, qint64 categoryId, QList<qint64> itemIds);
    QCoro::Task<QJsonObject> createAdminModifier(PosSession session, PosJsonBody fields);
    QCoro::Task<QJsonObject> updateAdminModifier(PosSession session, qint64 id, PosJsonBody fields);
    QCoro::Task<void> deleteAdminModifier(PosSession session, qint64 id);
    QCoro::Task<QJsonObject> createAdminTimeSlot(PosSession session, PosJsonBody fields);
    QCoro::Task<QJsonObject> updateAdminTimeSlot(PosSession session, qint64 id, PosJsonBody fields);
    QCoro::Task<void> deleteAdminTimeSlot(PosSession session, qint64 id);

    // Back-office tables and table areas.
    QCoro::Task<AdminTablesPayload> fetchAdminTables(PosSession session);
    QCoro::Task<QJsonObject> createAdminTable(PosSession session, PosJsonBody fields);
    QCoro::Task<QJsonObject> updateAdminTable(PosSession session, qint64 id, PosJsonBody fields);
    QCoro::Task<void> deleteAdminTable(PosSession session, qint64 id);
    QCoro::Task<QJsonObject> updateAdminTableStatus(PosSession session, qint64 id, QString status);
    QCoro::Task<QJsonObject> createAdminTableArea(PosSession session, PosJsonBody fields);
    QCoro::Task<QJsonObject> updateAdminTableArea(PosSession session, qint64 id, PosJsonBody fields);
    QCoro::Task<void> deleteAdminTableArea(PosSession session, qint64 id);

    // Opening hours and guest ordering; both answer the opening-hours payload.
    QCoro::Task<PosOpeningHoursPayload> fetchOpeningHours(PosSession session);
    QCoro::Task<PosOpeningHoursPayload> updateOpeningHours(PosSession session, bool acceptOnlineOrders,
                                                           bool enabled, QString timeZone,
                                                           PosOpeningSchedule schedule, QString closedMessage);
    QCoro::Task<PosOpeningHoursPayload> setGuestOrderingOpen(PosSession session, bool open);

    // A menu write's form value: a flag as "1" or "0", a list or map as JSON text.
    static QString multipartFieldValue(const QJsonValue &value);

    // --- Menu import, export and generation ---
    // Menu import routes expect the "admin" scoped session of createMenuImportSession.
    // Without an id: the server's import capabilities.
    QCoro::Task<QJsonObject> menuImportGet(PosSession session, std::optional<qint64> importId = std::nullopt);
    // Without an id: a new import from the file; with one: the photo of that draft row.
    QCoro::Task<QJsonObject> menuImportUpload(PosSession session, PosMemoryFile file, bool aiAssist = true,
                                              std::optional<qint64> id = std::nullopt,
                                              std::optional<int> rowIndex = std::nullopt);
    // The CSV error report, as the server wrote it.
    QCoro::Task<QString> menuImportErrors(PosSession session, qint64 importId);
    // "draft" is a PUT with the edited rows; other actions ("confirm", "cancel") are POSTs.
    QCoro::Task<QJsonObject> menuImportAction(PosSession session, qint64 importId, QString action,
                                              std::optional<QJsonArray> rows = std::nullopt);
    QCoro::Task<QJsonObject> fetchMenuExportData(PosSession session);
    // Web routes, after the cookie step.
    QCoro::Task<QJsonObject> generateSalesInsights(PosSession session, QString timeframe);
    QCoro::Task<PosMemoryFile> generateMenuItemImage(PosSession session, QString name, QString description,
                                                     QString keywords, QString style,
                                                     std::optional<QString> categoryName = std::nullopt,
                                                     std::optional<QString> itemType = std::nullopt);
    // The upload's part type by the file name's extension, else the file's own.
    static QByteArray menuImportContentType(const QString &fileName, const QString &declaredMimeType);

    // --- Building blocks of the endpoints (public for the tests) ---

    // Header sets, in their wire order.
    static PosHeaders jsonHeaders(const std::optional<QString> &token = std::nullopt,
                                  std::optional<qint64> restaurantId = std::nullopt,
                                  std::optional<qint64> branchId = std::nullopt);
    static PosHeaders adminHeaders(const PosSession &session);    // session headers
    static PosHeaders kitchenHeaders(const QString &kitchenToken, const PosSession &session);
    static PosHeaders unsignedHeaders();
    static PosHeaders adminAuthHeaders(const PosSession &session); // multipart headers
    static PosHeaders webJsonHeaders(const PosSession &session, const QString &origin,
                                     const QString &xsrfToken, const QString &cookieHeader);
    static PosHeaders withHeader(PosHeaders headers, const QByteArray &name, const QByteArray &value);

    static PosQuery clientVersionQuery();

    // base + path, with the query encoded; the base is used as it stands.
    static QUrl buildUrl(const QString &base, const QString &path = {}, const PosQuery &query = {});
    static QString adminUrl(const PosSession &session, const QString &path); // ".../api/v1/pos/admin" + path
    static QString origin(const PosSession &session);
    static QString unsignedUrl(const QString &serverUrl, const QString &path); // normalised address + path
    // A caller-given path part (order key, order number) as one percent-encoded
    // segment. Empty, "." and ".." throw PosArgumentError.
    static QString pathSegment(const QString &value);

    // The reply rule.
    static QJsonObject decode(const PosHttpReply &reply, bool recordBackoff = true);
    static QJsonObject decodeJsonBody(const PosHttpReply &reply);
    static PosApiException apiException(const PosHttpReply &reply, const QJsonObject &body,
                                        bool recordBackoff);
    static std::optional<std::chrono::seconds> retryAfter(const PosHttpReply &reply, const QJsonObject &body);
    static QJsonObject unwrapData(const QJsonObject &object);
    // Object entries of a list member, each copied; empty when absent.
    static QList<QJsonObject> objectEntries(const QJsonObject &object, const QString &key);

    // Order placement.
    static QCoro::Task<PosHttpReply> sendThroughRateLimit(PosApiTransport net, PosHttpRequest request);
    static std::chrono::milliseconds resendDelay(const PosHttpReply &reply); // before scaling
    static std::optional<PlacedPosOrder> placedOrderFromBody(const QJsonObject &body);
    static bool isExistingOrderReplay(int status, const QJsonObject &body);

    // The user text for a request that got no reply.
    static QString networkErrorMessage(const QString &errorText);

    // Cookie step of the two web routes: GET origin + "/sanctum/csrf-cookie"
    // (20 s), then the web headers. Fails with startMessage.
    static QCoro::Task<PosWebRequestContext> webRequestContext(PosApiTransport net, PosSession session,
                                                               QString startMessage);
    static std::optional<QString> cookieValue(const PosHttpReply &reply);
    static std::optional<QString> cookieHeader(const PosHttpReply &reply);

    // Date range of the back-office draft search for a period on a local date.
    static std::pair<std::optional<QDate>, std::optional<QDate>> adminOrderDateRange(const QString &period,
                                                                                    const QDate &today);
    static AdminOrdersPage adminOrdersPage(const QJsonObject &reply);

    // True for a failure that got no reply: a time-out, or a PosApiException
    // without a reply. The offline queue keeps such a sale for later.
    static bool isNoReplyFailure(const std::exception_ptr &error);

    // --- Timing, for tests ---
    // Multiplies every time limit and resend wait (1.0 in production).
    static void setTimeScaleForTesting(double scale);
    static std::chrono::milliseconds scaled(std::chrono::milliseconds duration);
    // Clears the rate-limit deadline, the scoped-token cache and the time scale.
    static void resetProcessStateForTesting();

private:
    QCoro::Task<AdminOrdersPage> fetchDraftAdminOrders(PosSession session, QString period, int page,
                                                       QString payment, QString q, QString source);
    static PlacedPosOrder orderFromMember(const QJsonObject &reply, const QString &missingMessage);

    QPointer<QNetworkAccessManager> m_network;
};

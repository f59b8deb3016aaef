// Sign-in, device pairing, PIN, bootstrap, sync, shifts and cart customers.
#include "services/pos_api.h"

#include "config/platform_config.h"
#include "config/pos_app_info.h"
#include "l10n/pos_translation_store.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"

using namespace std::chrono_literals;

namespace {

// Applies to the PIN check alone, where a cashier waits at the till; the other requests built here
// leave the timeout at its default.
constexpr auto pinCheckTimeout = 5s;

// Latin-1 turns each byte into one character, so names passed here must stay plain ASCII; a UTF-8
// letter of two bytes would come out as two characters.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A request that gets no reply fails with the user's network text.
QCoro::Task<PosHttpReply> sendWithNetworkText(PosApiTransport net, PosHttpRequest request)
{
    // Only the send sits inside the try. Callers decode the reply themselves afterwards, so an
    // error the server did answer with is not reworded as a network failure.
    try {
        co_return co_await net.send(std::move(request));
    } catch (const PosApiException &failure) {
        // The text is replaced but the transport error kind is carried over, so callers can still
        // tell one kind of failure from another.
        throw PosApiException::noReply(PosApi::networkErrorMessage(failure.message()), failure.transportError());
    } catch (const PosTimeoutError &failure) {
        // A timeout arrives as its own exception type and is folded into PosApiException here,
        // leaving callers one type to catch for a missing reply.
        throw PosApiException::noReply(PosApi::networkErrorMessage(failure.message()), PosTransportError::Timeout);
    } catch (const PosArgumentError &failure) {
        // An address nothing can be sent to is a server that cannot be reached.
        throw PosApiException::noReply(PosApi::networkErrorMessage(failure.message()), PosTransportError::Other);
    }
}

} // namespace

// Exchanges email and password for a token, then builds the session from that same reply. Nothing
// is stored here: the caller receives session and profile together and decides what to keep.
// Arguments are taken by value because the coroutine outlives the call expression, and references
// could dangle once it suspends.
QCoro::Task<StaffLoginResult> PosApi::login(QString email, QString password, QString serverUrl,
                                            std::optional<qint64> restaurantId, std::optional<qint64> branchId)
{
    const PosApiTransport net = transport();
    // The normalized address serves both this request and the session, so later calls go to the
    // same server that issued the token.
    const QString server = PlatformConfig::normalizeServerUrl(serverUrl);
    const PosJsonBody body = PosJsonBody()
                                 .add(key("email"), email)
                                 .add(key("password"), password)
                                 .add(key("token_ability"), key("pos"))
                                 .add(key("device_name"), key("KOVRA POS (windows)"))
                                 .addIfGiven(key("restaurant_id"), restaurantId)
                                 .addIfGiven(key("branch_id"), branchId);
    // Built by hand instead of through requestJson, so that the send can go through
    // sendWithNetworkText.
    PosHttpRequest request;
    request.method = "POST";
    request.url = buildUrl(server, key("/api/v1/auth/login"));
    // No token exists before sign-in, so the headers cannot come from a session.
    request.headers = unsignedHeaders();
    request.body = body.toJson();

    const PosHttpReply reply = co_await sendWithNetworkText(net, std::move(request));
    const QJsonObject d = unwrapData(decode(reply));
    // A missing key gives an undefined value, so a missing, null, numeric or empty token is
    // refused by the one test below.
    const QJsonValue token = d.value(key("token"));
    if (!token.isString() || token.toString().isEmpty())
        throw PosApiException(PosTranslationStore::text(key("authLoginNoToken"), key("Login did not return a token.")));

    const StaffProfile profile = StaffProfile::fromJson(d);
    // Both ids are dereferenced below and a session cannot be built without them. A profile with
    // restaurant 7 but no branch therefore fails the sign-in even though a token came back.
    if (!profile.currentRestaurantId || !profile.currentBranchId) {
        throw PosApiException(PosTranslationStore::text(key("authNoRestaurantBranch"),
                                                        key("No restaurant or branch assigned to this account.")));
    }
    PosSession session;
    session.serverUrl = server;
    session.token = token.toString();
    session.restaurantId = *profile.currentRestaurantId;
    session.branchId = *profile.currentBranchId;
    session.userId = profile.user.id;
    session.userName = profile.user.name;
    session.userEmail = profile.user.email;
    session.hasPosPin = profile.user.hasPosPin;
    co_return StaffLoginResult{session, profile};
}

// The send is not wrapped, so a request that never reaches the server still throws to the caller,
// with the transport's own text. Code that must clear the local session regardless has to handle
// that.
QCoro::Task<void> PosApi::logout(PosSession session)
{
    const PosApiTransport net = transport();
    PosHttpRequest request;
    request.method = "POST";
    request.url = buildUrl(session.authBaseUrl(), key("/logout"));
    request.headers = adminHeaders(session);
    // Every status counts as done; the reply is not examined.
    co_await net.send(std::move(request));
}

// Reads the profile afresh for an existing token. The session is a copy, so the caller has to
// carry over any changed fields.
QCoro::Task<StaffProfile> PosApi::fetchMe(PosSession session)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.getJson(buildUrl(session.authBaseUrl(), key("/me")), adminHeaders(session));
    co_return StaffProfile::fromJson(unwrapData(reply));
}

// The new restaurant and branch arrive only in the returned profile. The caller's session keeps
// its old ids until it is updated from that profile, and requests built from it before then still
// carry them.
QCoro::Task<StaffProfile> PosApi::switchRestaurant(PosSession session, qint64 restaurantId)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.requestJson(
        "POST", buildUrl(session.authBaseUrl(), key("/switch-restaurant")), adminHeaders(session),
        PosJsonBody().add(key("restaurant_id"), restaurantId));
    co_return StaffProfile::fromJson(unwrapData(reply));
}

// Works like switchRestaurant: the session passed in is not changed, and the profile returned is
// the source for the new branch id.
QCoro::Task<StaffProfile> PosApi::switchBranch(PosSession session, qint64 branchId)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.requestJson(
        "POST", buildUrl(session.authBaseUrl(), key("/switch-branch")), adminHeaders(session),
        PosJsonBody().add(key("branch_id"), branchId));
    co_return StaffProfile::fromJson(unwrapData(reply));
}

// There is no boolean result: returning normally means the PIN was accepted, and any refusal or
// missing reply is an exception.
QCoro::Task<void> PosApi::verifyPosPin(PosSession session, QString pin)
{
    const PosApiTransport net = transport();
    PosHttpRequest request;
    request.method = "POST";
    request.url = buildUrl(session.authBaseUrl(), key("/verify-pos-pin"));
    request.headers = adminHeaders(session);
    request.body = PosJsonBody().add(key("pin"), pin).toJson();
    request.timeout = pinCheckTimeout;

    const PosHttpReply reply = co_await sendWithNetworkText(net, std::move(request));
    // The decoded object is dropped; the call is made so that a reply decode rejects becomes an
    // exception.
    decode(reply);
}

// The current password travels with the new PIN, so the server can check who is asking. The
// reply's content is ignored.
QCoro::Task<void> PosApi::setPosPin(PosSession session, QString currentPassword, QString newPin)
{
    const PosApiTransport net = transport();
    co_await net.requestJson("POST", buildUrl(session.authBaseUrl(), key("/set-pos-pin")), adminHeaders(session),
                             PosJsonBody().add(key("pin"), newPin).add(key("current_password"), currentPassword));
}

// Runs before any session exists, hence the server address as an argument and the unsigned
// headers.
QCoro::Task<PosPairingStartResult> PosApi::startPairing(QString serverUrl)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.requestJson(
        "POST", buildUrl(unsignedUrl(serverUrl, key("/api/v1/pos/pairing/start"))), unsignedHeaders(),
        PosJsonBody().add(key("platform"), key("windows")).add(key("app_version"), PosAppInfo::version()));
    // Read from the whole reply, not from "data".
    co_return PosPairingStartResult::fromJson(reply);
}

// Makes one request per call and returns the whole reply uninterpreted. Repeating the call,
// spacing it out and reading the pairing state are up to the caller.
QCoro::Task<QJsonObject> PosApi::pollPairing(QString serverUrl, QString deviceId)
{
    const PosApiTransport net = transport();
    // Built outside the co_await: GCC 12 rejects an initializer list inside one.
    const QUrl url = buildUrl(unsignedUrl(serverUrl, key("/api/v1/pos/pairing/status")), QString(),
                              PosQuery{{key("device_uuid"), deviceId}});
    co_return co_await net.getJson(url, unsignedHeaders());
}

// Sends the client version in the query, as fetchSync does, so the server sees it on both the
// first load and later syncs.
QCoro::Task<PosBootstrap> PosApi::bootstrap(PosSession session)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.getJson(
        buildUrl(session.apiBaseUrl(), key("/bootstrap"), clientVersionQuery()), adminHeaders(session));
    co_return PosBootstrap::fromJson(unwrapData(reply));
}

QCoro::Task<PosSyncStatus> PosApi::fetchSync(PosSession session)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.getJson(buildUrl(session.apiBaseUrl(), key("/sync"), clientVersionQuery()),
                                                   adminHeaders(session));
    co_return PosSyncStatus::fromJson(unwrapData(reply));
}

QCoro::Task<PosShift> PosApi::openShift(PosSession session, QString openingNotes, double openingFloat)
{
    const PosApiTransport net = transport();
    // The float is sent even when it is 0, since an empty drawer is a real opening amount; only
    // the notes go through addNonEmpty.
    const QJsonObject reply = co_await net.requestJson(
        "POST", buildUrl(session.apiBaseUrl(), key("/shift/open")), adminHeaders(session),
        PosJsonBody().add(key("opening_float"), openingFloat).addNonEmpty(key("notes_opening"), openingNotes));
    // The shift sits one level down, under "shift" inside the data. Missing, null or list values
    // all fail the object test below.
    const QJsonValue shift = unwrapData(reply).value(key("shift"));
    if (!shift.isObject())
        throw PosApiException(key("Shift open did not return shift data."));
    co_return PosShift::fromJson(shift.toObject());
}

// Returns no figures; fetchShiftCloseSummary is the call that reads them.
QCoro::Task<void> PosApi::closeShift(PosSession session, QString closingNotes, double closingCash)
{
    const PosApiTransport net = transport();
    co_await net.requestJson(
        "POST", buildUrl(session.apiBaseUrl(), key("/shift/close")), adminHeaders(session),
        PosJsonBody().add(key("closing_cash"), closingCash).addNonEmpty(key("notes_closing"), closingNotes));
}

// Uses send instead of getJson because it needs the raw bytes as well as the parsed object.
// QJsonObject keeps its keys sorted, so the order the server wrote them in survives only in the
// body text.
QCoro::Task<PosShiftCloseSummary> PosApi::fetchShiftCloseSummary(PosSession session)
{
    const PosApiTransport net = transport();
    PosHttpRequest request;
    request.method = "GET";
    request.url = buildUrl(session.apiBaseUrl(), key("/shift/summary"));
    request.headers = adminHeaders(session);
    const PosHttpReply raw = co_await net.send(std::move(request));
    const QJsonObject reply = PosApi::decode(raw, true);
    const QJsonValue summary = unwrapData(reply).value(key("summary"));
    if (!summary.isObject())
        throw PosApiException(key("Could not load shift close summary."));
    PosShiftCloseSummary result = PosShiftCloseSummary::fromJson(summary.toObject());
    // The server lists the payment methods in its own order.
    const QStringList written = json::objectKeysInOrder(raw.body, key("payment_methods"));
    QStringList ordered;
    // Keeps the server's order, dropping names the parsed summary lacks and repeats. If the body
    // lists cash, card, the parsed object would give card, cash; this loop restores cash, card.
    for (const QString &method : written) {
        if (result.paymentMethods.contains(method) && !ordered.contains(method))
            ordered.append(method);
    }
    // Appends methods the scan of the body did not yield, so none is lost from the order. With an
    // empty scan the parsed order comes through unchanged, apart from repeats.
    for (const QString &method : std::as_const(result.paymentMethodOrder)) {
        if (!ordered.contains(method))
            ordered.append(method);
    }
    // Assigned only now because the loop above still reads the old list.
    result.paymentMethodOrder = ordered;
    co_return result;
}

QCoro::Task<QList<QJsonObject>> PosApi::searchCustomers(PosSession session, QString query)
{
    const PosApiTransport net = transport();
    PosQuery params;
    const QString trimmed = query.trimmed();
    // A query of blanks only is sent without "q" instead of as an empty search term.
    if (!trimmed.isEmpty())
        params.append({key("q"), trimmed});
    const QJsonObject reply = co_await net.getJson(buildUrl(session.apiBaseUrl(), key("/customers/search"), params),
                                                   adminHeaders(session));
    co_return objectEntries(unwrapData(reply), key("customers"));
}

// The name is trimmed but not checked, so a blank one is sent as an empty string and the server
// decides.
QCoro::Task<QJsonObject> PosApi::createCustomer(PosSession session, QString name)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.requestJson("POST", buildUrl(session.apiBaseUrl(), key("/customers")),
                                                       adminHeaders(session),
                                                       PosJsonBody().add(key("name"), name.trimmed()));
    const QJsonValue customer = unwrapData(reply).value(key("customer"));
    // By this point the request has been accepted, so the exception concerns the reply's shape and
    // does not show that no customer was created.
    if (!customer.isObject())
        throw PosApiException(key("Customer was created but the response was empty."));
    co_return customer.toObject();
}

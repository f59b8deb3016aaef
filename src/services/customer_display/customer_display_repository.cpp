/*
 * Loads and stores the display's setup and polls the server for the order board and the cart.
 * readSetup merges saved values with what the session, bootstrap and terminal offer, and saveSetup
 * writes them back, with the token going to the secret store. Both polls send their requests
 * through get, which reports status, body and error without throwing on an HTTP failure, and pass
 * the body to decode, which throws CustomerDisplayException for anything but a JSON object with a
 * 2xx status. pollBoard tries several addresses until one answers usefully; pollCart asks just
 * one.
 */
#include "services/customer_display/customer_display_repository.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#include <QCoroNetworkReply>

#include "config/platform_config.h"
#include "config/pos_app_info.h"
#include "services/pos_preference_values.h"
#include "services/secret_store.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// The coroutine resumes while the reply is still signalling that it finished, so the reply must be
// released through the event loop and not deleted on the spot.
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// What came back: a status with its body, or no answer at all.
struct Answer
{
    // 0 means no HTTP status arrived, as with a refused connection; both polls test for it before
    // they decode.
    int status = 0;
    QByteArray body;
    QString error;
};

// Parameters are taken by value because the coroutine outlives the call expression while it waits:
// references could dangle, and the shared pointer keeps the manager alive until the reply is in.
QCoro::Task<Answer> get(std::shared_ptr<QNetworkAccessManager> network, QUrl url, Headers headers,
                        std::chrono::milliseconds timeout)
{
    QNetworkRequest request(url);
    // Aborts a stalled transfer, so the co_await below ends even when the server goes silent.
    request.setTransferTimeout(int(timeout.count()));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network->get(request));
    co_await reply.get();
    Answer answer;
    // Without an HTTP answer the attribute is an invalid variant, which toInt turns into 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted reply may already be closed, and reading a closed device only produces a warning;
    // the body then stays empty.
    if (reply->isOpen())
        answer.body = reply->readAll();
    answer.error = reply->errorString();
    co_return answer;
}

// The body is checked before the status, so an HTML error page with status 500 reads "Invalid
// server response (500).", while a JSON object with status 422 gives its own "message", or its
// "error" when there is no message.
QJsonObject decode(const Answer &answer)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw CustomerDisplayException(QStringLiteral("Invalid server response (%1).").arg(answer.status));
    const QJsonObject object = document.object();
    if (answer.status >= 200 && answer.status <= 299)
        return object;
    for (const char *key : {"message", "error"}) {
        const std::optional<QString> text = json::textForm(object.value(QLatin1String(key)));
        if (text)
            throw CustomerDisplayException(*text);
    }
    throw CustomerDisplayException(QStringLiteral("Request failed (%1).").arg(answer.status));
}

// The order of the values is their priority. Blank counts as absent, and the winner is returned
// trimmed.
QString firstNonEmpty(std::initializer_list<std::optional<QString>> values)
{
    for (const std::optional<QString> &value : values) {
        if (value && !value->trimmed().isEmpty())
            return value->trimmed();
    }
    return {};
}

// Encodes "/" too, so a code such as "A/1" becomes "A%2F1" and stays one path segment.
QString encodedSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QByteArray appVersion()
{
    return PosAppInfo::version().toUtf8();
}

} // namespace

CustomerDisplayRepository::CustomerDisplayRepository()
    : m_network(std::make_shared<QNetworkAccessManager>())
{
    // get owns each reply through ReplyDeleter and still reads it after it has finished, so the
    // manager must not delete replies by itself.
    m_network->setAutoDeleteReplies(false);
}

// " Joe's Grill! " becomes "joe-s-grill-" and then "joe-s-grill". A text without any of a-z or 0-9
// gives an empty slug. A finished slug passes through unchanged, so pollBoard can apply it again
// to a stored one.
QString CustomerDisplayRepository::slugFrom(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString slug = text.trimmed().toLower().replace(others, QStringLiteral("-"));
    while (slug.startsWith(u'-'))
        slug.remove(0, 1);
    while (slug.endsWith(u'-'))
        slug.chop(1);
    return slug;
}

std::optional<QString> CustomerDisplayRepository::normalizedTerminal(const std::optional<QString> &code)
{
    if (!code || code->trimmed().isEmpty())
        return std::nullopt;
    return code->trimmed();
}

QCoro::Task<CustomerDisplaySetup> CustomerDisplayRepository::readSetup(std::optional<PosBootstrap> bootstrap,
                                                                        std::optional<PosSession> session,
                                                                        std::optional<PosTerminalInfo> terminal)
{
    std::optional<QString> storedSlug;
    std::optional<QString> storedBranch;
    std::optional<QString> storedTerminal;
    std::optional<QString> plainToken;
    // The first read that throws ends the block: values read before it are kept, later ones stay
    // absent and fall back below.
    try {
        storedSlug = pos_preferences::text(slugKey);
        storedBranch = pos_preferences::text(branchIdKey);
        storedTerminal = pos_preferences::text(terminalCodeKey);
        plainToken = pos_preferences::text(syncTokenKey);
    } catch (...) {
    }
    const std::shared_ptr<SecretStore> secrets = SecretStore::shared();
    std::optional<QString> storedToken;
    if (secrets) {
        const SecretStore::ReadResult read = co_await secrets->read(syncTokenKey);
        if (read.ok)
            storedToken = read.value;
    }
    // Earlier installations kept the token in the plain preferences.
    if (plainToken && secrets) {
        // A token already in the secret store wins over the plain one. Either way it is written
        // back first, and the plain copy goes only after that write succeeded; the other order
        // could lose the token.
        if (!storedToken || storedToken->trimmed().isEmpty())
            storedToken = plainToken;
        const bool moved = co_await secrets->write(syncTokenKey, *storedToken);
        if (moved) {
            // A failed removal is ignored: the plain copy is still there on the next readSetup,
            // which then goes through the same steps again.
            try {
                pos_preferences::remove(syncTokenKey);
            } catch (...) {
            }
        }
    }

    CustomerDisplaySetup setup;
    setup.restaurantName = bootstrap ? bootstrap->restaurant.name.trimmed() : QString();
    // A saved slug goes before the one derived from the restaurant's name; with neither, the slug
    // stays empty and the display needs setup.
    setup.restaurantSlug = firstNonEmpty({storedSlug, slugFrom(setup.restaurantName)});
    setup.branchName = bootstrap ? bootstrap->branch.name.trimmed() : QString();
    bool parsed = false;
    // Any saved text that parses as a number wins, even "0". Missing or unreadable text falls to
    // the session's branch, then the bootstrap's, then 0.
    const qint64 stored = storedBranch ? storedBranch->trimmed().toLongLong(&parsed) : 0;
    if (parsed)
        setup.branchId = stored;
    else if (session)
        setup.branchId = session->branchId;
    else if (bootstrap)
        setup.branchId = bootstrap->branch.id;
    setup.terminalCode = firstNonEmpty({storedTerminal, terminal ? std::optional<QString>(terminal->code) : std::nullopt});
    setup.syncToken = firstNonEmpty({storedToken, terminal ? terminal->syncToken : std::nullopt});
    co_return setup;
}

// The three plain values are written before the token, so when this throws over the token they
// have already been changed.
QCoro::Task<void> CustomerDisplayRepository::saveSetup(qint64 branchId, QString restaurantSlug, QString syncToken,
                                                       QString terminalCode)
{
    pos_preferences::write(slugKey, slugFrom(restaurantSlug));
    pos_preferences::write(branchIdKey, QString::number(branchId));
    pos_preferences::write(terminalCodeKey, terminalCode.trimmed());
    const std::shared_ptr<SecretStore> secrets = SecretStore::shared();
    // Without a secret store the write is skipped and counts as failed, so the caller gets the
    // error below instead of a token that was silently dropped.
    const bool stored = secrets && co_await secrets->write(syncTokenKey, syncToken.trimmed());
    if (!stored)
        throw PosStateError(QStringLiteral("The terminal token could not be stored."));
}

// Asks the candidates one after another and returns the first reply that decodes, even if it holds
// no orders. It throws only when all of them have failed.
QCoro::Task<CustomerBoardSnapshot> CustomerDisplayRepository::pollBoard(qint64 branchId, QString restaurantSlug,
                                                                        QString serverUrl,
                                                                        std::optional<PosSession> session,
                                                                        QString terminalCode)
{
    // Taken once before the first wait, so every request in the loop uses the same manager and
    // time limit.
    const std::shared_ptr<QNetworkAccessManager> network = m_network;
    const std::chrono::milliseconds timeout = m_timeout;
    const QString server = PlatformConfig::normalizeServerUrl(serverUrl);
    const QString terminal = encodedSegment(terminalCode);

    Headers sessionHeaders;
    // Without a session these headers stay empty, and the first candidate is asked with none of
    // them.
    if (session) {
        sessionHeaders = {{"Accept", "application/json"},
                          {"Authorization", "Bearer " + session->token.toUtf8()},
                          {"X-Restaurant-Id", QByteArray::number(session->restaurantId)},
                          {"X-Branch-Id", QByteArray::number(session->branchId)},
                          {"X-Pos-Platform", "windows"},
                          {"X-Pos-App-Version", appVersion()}};
    }
    // The order is the preference: the terminal's own display address, the two session addresses
    // when signed in, then the public board. Without a session just the first and last remain.
    QList<std::pair<QString, Headers>> candidates;
    candidates.append({server + QStringLiteral("/api/v1/display/") + QString::number(branchId) + u'/' + terminal
                           + QStringLiteral("/bootstrap"),
                       sessionHeaders});
    if (session) {
        candidates.append({session->v1BaseUrl() + QStringLiteral("/pos/recent-orders"), sessionHeaders});
        candidates.append({session->v1BaseUrl() + QStringLiteral("/board/orders"), sessionHeaders});
    }
    // The public address gets its own header list, so the session's token is not sent to it.
    candidates.append({server + QStringLiteral("/api/v1/public/") + encodedSegment(slugFrom(restaurantSlug))
                           + QStringLiteral("/board/") + QString::number(branchId) + QStringLiteral("/poll"),
                       Headers{{"Accept", "application/json"},
                               {"X-Pos-Platform", "windows"},
                               {"X-Pos-App-Version", appVersion()}}});

    // The last failure worth showing. For the answers 404, 500 with the message "Busy", 404, the
    // guests' screen gets "Busy".
    std::optional<QString> latest;
    for (const auto &[address, headers] : std::as_const(candidates)) {
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) {
            latest = QStringLiteral("Invalid server address.");
            continue;
        }
        const Answer answer = co_await get(network, url, headers, timeout);
        // These statuses mean that this address does not serve this display, so the next is tried
        // and latest is left alone. If every candidate ends here, the waiting text is shown.
        if (answer.status == 401 || answer.status == 403 || answer.status == 404 || answer.status == 405)
            continue;
        // The board faces guests: an outage reads as waiting, never as a socket error.
        if (answer.status == 0) {
            latest = waitingText;
            continue;
        }
        try {
            const QJsonObject object = decode(answer);
            co_return CustomerBoardSnapshot::fromReply(object);
        } catch (const CustomerDisplayException &failure) {
            latest = failure.message();
        }
    }
    throw CustomerDisplayException(latest.value_or(waitingText));
}

// Identifies itself with the terminal token and needs no session. A missing token or an unusable
// reply throws CustomerDisplayException; a bad address or no answer throws PosStateError, so
// callers have to handle both.
QCoro::Task<CustomerCart> CustomerDisplayRepository::pollCart(qint64 branchId, QString serverUrl, QString syncToken,
                                                              QString terminalCode)
{
    const QString token = syncToken.trimmed();
    if (token.isEmpty())
        throw CustomerDisplayException(missingTokenText);
    const std::shared_ptr<QNetworkAccessManager> network = m_network;
    const QUrl url(PlatformConfig::normalizeServerUrl(serverUrl) + QStringLiteral("/api/v1/displays/sync/")
                       + QString::number(branchId) + u'/' + encodedSegment(terminalCode),
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw PosStateError(QStringLiteral("Invalid server address."));
    const Headers headers{{"Accept", "application/json"},
                          {"X-Terminal-Token", token.toUtf8()},
                          {"X-Pos-Platform", "windows"},
                          {"X-Pos-App-Version", appVersion()}};
    const Answer answer = co_await get(network, url, headers, m_timeout);
    // Tested before decode, which would report the empty body as "Invalid server response (0)."
    // and lose the network's own error text.
    if (answer.status == 0)
        throw PosStateError(answer.error);
    co_return CustomerCart::fromReply(decode(answer));
}

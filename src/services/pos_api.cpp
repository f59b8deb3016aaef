/*
 * Sends the register's HTTP requests and turns the answers into JSON objects or exceptions. A
 * transport method checks the address, starts the request and hands the reply to awaitReply, where
 * a ReplyWatch enforces the time, redirect and size limits; an HTTP error status comes back as a
 * normal reply. PosApi::decode then applies the rate-limit headers and either returns the body or
 * throws. The rate-limit deadline, the cached scoped tokens and the test time scale are shared by
 * the whole process through processState(). Web routes need webRequestContext first, which fetches
 * cookies and builds the headers from them.
 */
#include "services/pos_api.h"

#include <QCoreApplication>
#include <QHash>
#include <QHttpMultiPart>
#include <QIODevice>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoroNetworkReply>
#include <QCoroTimer>

#include "config/platform_config.h"
#include "config/pos_app_info.h"
#include "l10n/pos_translation_store.h"
#include "utils/json_number_forms.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// The pause after a 429 answer whose Retry-After is missing or not a whole number.
constexpr auto defaultRateLimitWait = 20s;
// Applies when the caller gives no timeout. It limits the silence between two signs of progress,
// not the whole request.
constexpr auto inactivityLimit = 60s;
// A total limit for the cookie request alone; the web request that follows has its own.
constexpr auto cookieStepTimeout = 20s;

// State shared by every PosApi object of the process. It has no lock, so it must be used from one
// thread.
struct ProcessState
{
    // Empty means no limit is known. The steady clock keeps the wait right when the system time is
    // changed.
    std::optional<Clock::time_point> deadline;
    QHash<QString, QString> scopedTokens;
    // Factor applied by PosApi::scaled; 1.0 is real time.
    double timeScale = 1.0;
};

ProcessState &processState()
{
    static ProcessState state;
    return state;
}

QNetworkAccessManager *sharedNetwork()
{
    // The manager belongs to the application object and dies with it. The QPointer then turns
    // null, and a later call makes a new manager instead of using a dangling one.
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network;
}

// " 12 " gives 12, while an empty or missing header, "1.5" and an HTTP date give nothing, so
// callers fall back to their own default.
std::optional<qint64> wholeNumber(const QByteArray &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Moves the deadline later, not earlier: with 20 s left, a candidate 5 s away is ignored. This
// lets noteRateHeaders and noteIfRateLimited both record the same reply.
void lengthenDeadline(Clock::time_point candidate)
{
    auto &deadline = processState().deadline;
    if (deadline && candidate <= *deadline)
        return;
    deadline = candidate;
}

bool isHttpScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// Lets sameOrigin treat an address with the standard port written out and one without it as equal,
// 443 for https and 80 for anything else.
int defaultPort(const QUrl &url)
{
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// The answer decides how strict ReplyWatch is about redirects. Header names are case-insensitive
// in HTTP, hence the lower-casing; a new header that carries a secret has to be added to this
// list.
bool carriesCredentials(const PosHeaders &headers)
{
    for (const auto &[name, value] : headers) {
        Q_UNUSED(value);
        const QByteArray lower = name.toLower();
        if (lower == "authorization" || lower == "cookie" || lower == "x-xsrf-token")
            return true;
    }
    return false;
}

// Proxy failures count as the matching direct failure. Other also covers NoError, which awaitReply
// passes when a reply ended without an HTTP status.
PosTransportError transportKind(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return PosTransportError::ConnectionRefused;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return PosTransportError::ConnectionClosed;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return PosTransportError::HostNotFound;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return PosTransportError::Timeout;
    case QNetworkReply::OperationCanceledError:
        return PosTransportError::Cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return PosTransportError::Tls;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return PosTransportError::NetworkUnavailable;
    default:
        return PosTransportError::Other;
    }
}

// Errors of the connection itself, as opposed to an HTTP status.
bool isTransportError(QNetworkReply::NetworkError error)
{
    // Qt numbers connection errors below 100 and proxy errors from 101 to 199. Higher values
    // concern content, protocol or server, where a reply with a status may well exist.
    return error != QNetworkReply::NoError && int(error) < 200;
}

QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // Scalars: write them inside a list and take the list's brackets off.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // QJsonDocument holds an object or an array at the top, not a bare value. The number 5 is
    // written as [5], and dropping the first and last byte leaves 5; strings come out quoted and
    // escaped the same way.
    return text.mid(1, text.size() - 2);
}

QByteArray encodeQuery(const PosQuery &query)
{
    QByteArray out;
    for (const auto &[key, value] : query) {
        if (!out.isEmpty())
            out += '&';
        // Encoding key and value separately escapes any & or = inside them: key q with value "a&b"
        // becomes q=a%26b, and a space becomes %20.
        out += QUrl::toPercentEncoding(key);
        out += '=';
        out += QUrl::toPercentEncoding(value);
    }
    return out;
}

// A quote would end the name early and a line break would end the header line, so these three
// characters are percent-encoded. Everything else, % included, stays as it is.
QString quotedFormName(QString text)
{
    text.replace(u'"', QStringLiteral("%22"));
    text.replace(u'\r', QStringLiteral("%0D"));
    text.replace(u'\n', QStringLiteral("%0A"));
    return text;
}

// The first member name of the top-level "errors" object in the order the
// server wrote it (QJsonObject sorts its keys). None when it cannot be found.
std::optional<QString> firstErrorsKey(const QByteArray &text)
{
    // One pass over the raw text that tracks just enough nesting. For
    // {"message":"x","errors":{"b":["1"],"a":["2"]}} the key "errors" at depth 1 sets errorsNext,
    // the next '{' sets inErrors at depth 2, and the first key there, "b", is returned, where
    // QJsonObject would give "a".
    QByteArray stack; // open containers, '{' or '['
    bool expectKey = false;
    bool errorsNext = false; // the value being opened belongs to top-level "errors"
    bool inErrors = false;   // inside that object, at its own level
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = text.at(i);
        // Strings are consumed whole, so braces and commas inside them do not reach the switch. A
        // backslash skips two bytes, which keeps \" from ending the string.
        if (c == '"') {
            qsizetype j = i + 1;
            while (j < n && text.at(j) != '"')
                j += text.at(j) == '\\' ? 2 : 1;
            if (expectKey) {
                // The quoted key is parsed as a one-element list so that QJsonDocument resolves
                // its escapes.
                const QJsonDocument wrapped = QJsonDocument::fromJson("[" + text.mid(i, j - i + 1) + "]");
                const QString key = wrapped.array().first().toString();
                if (inErrors && stack.size() == 2)
                    return key;
                // Depth 1 is the outermost object; an "errors" key deeper down does not count.
                errorsNext = stack.size() == 1 && key == u"errors";
                expectKey = false;
            }
            i = j + 1;
            continue;
        }
        switch (c) {
        case '{':
            stack.append(c);
            expectKey = true;
            // True just for an object opened directly as the value of the top-level "errors".
            inErrors = errorsNext && stack.size() == 2;
            errorsNext = false;
            break;
        case '[':
            stack.append(c);
            expectKey = false;
            errorsNext = false;
            break;
        case '}':
        case ']':
            if (inErrors && stack.size() == 2)
                return std::nullopt; // an empty "errors" object
            if (!stack.isEmpty())
                stack.chop(1);
            break;
        case ',':
            // After a comma an object continues with a key, an array with a value.
            expectKey = !stack.isEmpty() && stack.back() == '{';
            if (stack.size() == 1)
                errorsNext = false;
            break;
        default:
            if (!QChar::isSpace(uchar(c)) && c != ':' && stack.size() == 1)
                errorsNext = false; // a scalar value of "errors"
            break;
        }
        ++i;
    }
    // Reached when "errors" is absent or not an object; apiException then takes the first key in
    // sorted order.
    return std::nullopt;
}

// The "name=value" part of every Set-Cookie line, attributes cut off.
QList<QByteArray> cookiePairs(const PosHttpReply &reply)
{
    QList<QByteArray> pairs;
    const QList<QByteArray> cookies = reply.headerValues("set-cookie");
    for (const QByteArray &cookie : cookies) {
        const qsizetype semicolon = cookie.indexOf(';');
        // "a=1; Path=/; HttpOnly" gives "a=1"; a line without a semicolon is taken whole.
        pairs.append((semicolon < 0 ? cookie : cookie.left(semicolon)).trimmed());
    }
    return pairs;
}

// The manager a request goes through, once its address is usable.
QNetworkAccessManager *networkFor(const QPointer<QNetworkAccessManager> &network, const QUrl &url,
                                  const QString &badAddressMessage)
{
    // A wrong scheme or a missing host is the caller's mistake, so it gets its own exception type
    // and no request is started.
    if (!isHttpScheme(url) || url.host().isEmpty())
        throw PosArgumentError(badAddressMessage);
    // The QPointer is null once its manager has been destroyed, for instance while the application
    // shuts down.
    if (!network)
        throw PosApiException::noReply(QStringLiteral("Request cancelled."), PosTransportError::Cancelled);
    return network;
}

QNetworkRequest makeRequest(const QUrl &url, const PosHeaders &headers)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // The automatic cookie jar stays out: only the web routes send the
    // cookies of their own cookie step, as a plain header.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Under this policy Qt announces a redirect and waits until redirectAllowed is emitted on the
    // reply. ReplyWatch gives that answer, so every request built here needs one, or a redirect
    // would hang until its timeout.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    return request;
}

// Watches one reply: total and inactivity limits, the redirect check, the
// size cap and the streaming sink. Its slots only set flags and abort, so
// nothing can throw out of them.
class ReplyWatch : public QObject
{
public:
    // These flags record why the watch aborted. awaitReply needs them because after abort() the
    // reply itself just says that the operation was cancelled.
    bool timedOut = false;
    bool redirectRefused = false;
    bool tooLarge = false;
    bool sinkFailed = false;

    // The reply is the watch's parent, so the watch lives exactly as long as the reply it points
    // to.
    ReplyWatch(QNetworkReply *reply, const QUrl &requestUrl, bool credentials,
               std::optional<std::chrono::milliseconds> timeout)
        : QObject(reply), reply(reply), requestUrl(requestUrl), credentials(credentials)
    {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, this, [this] {
            // The flag is set before abort(), because abort() may emit finished right away and
            // awaitReply reads the flag after that.
            timedOut = true;
            this->reply->abort();
        });
        // With a caller's timeout the timer is started once and not again, so it limits the whole
        // exchange, redirects and body included.
        if (timeout) {
            limit = PosApi::scaled(*timeout);
        } else {
            // Without one, each upload, download or header signal restarts the timer: a long
            // transfer may go on as long as it keeps moving.
            limit = PosApi::scaled(inactivityLimit);
            auto restart = [this] { timer.start(limit); };
            connect(reply, &QNetworkReply::uploadProgress, this, restart);
            connect(reply, &QNetworkReply::downloadProgress, this, restart);
            connect(reply, &QNetworkReply::metaDataChanged, this, restart);
        }
        // Started in both modes before any signal has arrived, so a connection that never answers
        // is limited too.
        timer.start(limit);
        // Two members share a name here: the private redirectAllowed() decides, and the reply's
        // redirectAllowed signal tells Qt to follow.
        connect(reply, &QNetworkReply::redirected, this, [this](const QUrl &target) {
            if (redirectAllowed(target)) {
                emit this->reply->redirectAllowed();
            } else {
                redirectRefused = true;
                this->reply->abort();
            }
        });
    }

    // Adds the size cap and, when a sink is given, streaming to it. The sink is a plain pointer
    // and must stay valid until the download has ended.
    void enableDownload(qint64 maxBytes, QIODevice *sink, std::function<void(qint64, qint64)> progress)
    {
        this->maxBytes = maxBytes;
        this->sink = sink;
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            // A declared length over the cap ends the download before its body arrives. With a cap
            // of 100, a length of 101 is refused and 100 passes. A reply without a length is
            // caught by the count of received bytes below.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > this->maxBytes)
                refuseSize();
        });
        // Without a sink the body stays in the reply, and collectReply reads it into the result.
        if (sink) {
            connect(reply, &QNetworkReply::readyRead, this, [this] { drain(); });
        }
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this, progress = std::move(progress)](qint64 received, qint64 total) {
                    // Checked before the callback, so a caller is not told of progress beyond the
                    // cap.
                    if (received > this->maxBytes) {
                        refuseSize();
                        return;
                    }
                    if (progress && !tooLarge) {
                        try {
                            progress(received, total);
                        } catch (...) {
                            // A caller's progress callback must not end the process.
                        }
                    }
                });
    }

    // Writes what is left to the sink once the reply has finished.
    void drain()
    {
        // Runs on each readyRead and once more from awaitReply. After a failure it does nothing,
        // so no further bytes reach the sink.
        if (!sink || tooLarge || sinkFailed || !successful())
            return;
        const QByteArray chunk = reply->readAll();
        // A short write counts as a failure: the bytes were already taken out of the reply, so the
        // sink would have a gap.
        if (!chunk.isEmpty() && sink->write(chunk) != chunk.size()) {
            sinkFailed = true;
            reply->abort();
        }
    }

    // Only a 2xx body goes to the sink; an error page stays in the reply.
    bool successful() const
    {
        // A missing status reads as 0 and so is not successful.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return status >= 200 && status <= 299;
    }

private:
    void refuseSize()
    {
        // The declared length and the byte count can both report the excess; the first one wins.
        // The flag is set before abort() because abort() may emit signals at once.
        if (tooLarge)
            return;
        tooLarge = true;
        reply->abort();
    }

    bool redirectAllowed(const QUrl &target) const
    {
        // A redirect to any other scheme, such as file:, is refused.
        if (!isHttpScheme(target))
            return false;
        // Leaving https for http is refused even when no credentials are sent. Targets are
        // compared with the address first requested, not with the previous hop. With credentials
        // even a step from http to https on the same host is refused, since it changes the origin.
        if (requestUrl.scheme().compare(u"https", Qt::CaseInsensitive) == 0
            && target.scheme().compare(u"https", Qt::CaseInsensitive) != 0)
            return false;
        // The token, cookies and XSRF token never travel to another origin.
        return !credentials || sameOrigin(requestUrl, target);
    }

    QNetworkReply *reply;
    QUrl requestUrl;
    bool credentials;
    QTimer timer;
    std::chrono::milliseconds limit{0};
    qint64 maxBytes = -1;
    QIODevice *sink = nullptr;
};

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        // The coroutine may be running inside a signal of this very reply, so it is deleted later
        // from the event loop and not on the spot.
        if (reply)
            reply->deleteLater();
    }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;

PosHttpReply collectReply(QNetworkReply *reply, bool readBody)
{
    PosHttpReply out;
    // 0 when the reply has no HTTP status.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.url = reply->url();
    const auto pairs = reply->rawHeaderPairs();
    for (const auto &[name, value] : pairs) {
        // Names are stored in lower case, which PosHttpReply::header, headerValues and hasHeader
        // rely on for their exact comparison.
        const QByteArray lower = name.toLower();
        if (lower == "set-cookie") {
            // Qt joins repeated Set-Cookie lines with a newline.
            const QList<QByteArray> lines = value.split('\n');
            // Splitting restores one entry per cookie; otherwise cookiePairs would cut everything
            // after the first semicolon and lose the later cookies.
            for (const QByteArray &line : lines)
                out.headers.append({lower, line});
        } else {
            out.headers.append({lower, value});
        }
    }
    if (readBody)
        out.body = reply->readAll();
    return out;
}

// Waits for a started reply and turns it into a reply or a failure.
QCoro::Task<PosHttpReply> awaitReply(QNetworkReply *started, QUrl url, bool credentials,
                                     std::optional<std::chrono::milliseconds> timeout,
                                     std::optional<PosDownloadOptions> download = std::nullopt)
{
    // From here the reply is released on every way out: return, exception, or the coroutine frame
    // being destroyed while it waits.
    ReplyHandle reply(started);
    // Connected before the first wait so that no signal is missed. The reply owns the watch, so it
    // needs no delete.
    auto *watch = new ReplyWatch(reply.get(), url, credentials, timeout);
    if (download)
        watch->enableDownload(download->maxBytes, download->sink, download->progress);

    co_await reply.get();

    // Takes bytes that arrived without a readyRead of their own before the end.
    if (download)
        watch->drain();
    // The watch's own reasons come before the reply's error, which after abort() would look like a
    // plain cancellation.
    if (watch->timedOut) {
        throw PosTimeoutError(QStringLiteral("The request timed out after %1 ms.")
                                  .arg(qint64(PosApi::scaled(timeout.value_or(inactivityLimit)).count())));
    }
    if (watch->tooLarge)
        throw PosApiException(QStringLiteral("The download is larger than allowed."));
    if (watch->sinkFailed)
        throw PosApiException(QStringLiteral("The download could not be written."));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (watch->redirectRefused) {
        // The refused redirect is the answer: a reply with its 3xx status.
        PosHttpReply out = collectReply(reply.get(), false);
        if (out.status <= 0)
            throw PosApiException::noReply(reply->errorString(), PosTransportError::Other);
        co_return out;
    }
    // An HTTP error such as 404 also sets a Qt error, but it has a status, so it is returned as a
    // normal reply and judged by the caller. What throws here is a connection failure or a reply
    // without a status.
    const QNetworkReply::NetworkError error = reply->error();
    if (isTransportError(error) || !status.isValid())
        throw PosApiException::noReply(reply->errorString(), transportKind(error));
    // The body is left out just when it went to the sink. For an error status the sink got
    // nothing, and the error page is in the result's body.
    co_return collectReply(reply.get(), !(download && download->sink && watch->successful()));
}

} // namespace

// ---------------------------------------------------------------- PosApiException

PosApiException::PosApiException(QString message, std::optional<int> statusCode,
                                 std::optional<std::chrono::seconds> retryAfter)
    : m_message(std::move(message)), m_statusCode(statusCode), m_what(m_message.toUtf8())
{
    // Zero and negative waits are dropped, so retryAfter() is either empty or positive.
    if (retryAfter && retryAfter->count() > 0)
        m_retryAfter = retryAfter;
}

PosApiException PosApiException::noReply(QString message, PosTransportError kind)
{
    PosApiException failure(std::move(message));
    // None would contradict a failure without a reply, so it becomes Other.
    failure.m_transportError = kind == PosTransportError::None ? PosTransportError::Other : kind;
    return failure;
}

bool PosApiException::isPrintingDisabled() const
{
    // With a status, the text counts just for 400 to 499 other than 401 and 403, which concern
    // sign-in and permission. A failure without a status goes straight to the text check.
    if (m_statusCode) {
        const int status = *m_statusCode;
        if (status == 401 || status == 403 || status < 400 || status > 499)
            return false;
    }
    const QString text = m_message.toLower();
    if (text.contains(u"no print object") || text.contains(u"no printable content"))
        return true;
    // All three parts must be present: "Nothing to print: KOT is disabled" matches through
    // "nothing to print", "disabled" and "kot", while "Nothing to print" alone does not.
    return text.contains(u"nothing to print") && text.contains(u"disabled")
        && (text.contains(u"receipt") || text.contains(u"kot") || text.contains(u"kitchen"));
}

// ---------------------------------------------------------------- PosHttpReply

QByteArray PosHttpReply::header(const QByteArray &lowerName) const
{
    // The argument must already be lower case. The first match wins; use headerValues for a header
    // that repeats, such as set-cookie.
    for (const auto &[name, value] : headers) {
        if (name == lowerName)
            return value;
    }
    return {};
}

QList<QByteArray> PosHttpReply::headerValues(const QByteArray &lowerName) const
{
    QList<QByteArray> values;
    for (const auto &[name, value] : headers) {
        if (name == lowerName)
            values.append(value);
    }
    return values;
}

bool PosHttpReply::hasHeader(const QByteArray &lowerName) const
{
    // Tells a header that is present but empty from one that is absent; header() gives an empty
    // value for both.
    for (const auto &[name, value] : headers) {
        Q_UNUSED(value);
        if (name == lowerName)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- PosJsonBody

PosJsonBody &PosJsonBody::add(const QString &key, const PosJsonBody &nested)
{
    // The order matters: this add() removes any nested text kept for the key, so the new text has
    // to go in afterwards. The text keeps the nested body's member order, which the QJsonObject
    // copy sorts away.
    add(key, QJsonValue(nested.toObject()));
    m_nestedText.insert(key, nested.toJson());
    return *this;
}

PosJsonBody &PosJsonBody::add(const QString &key, const QList<PosJsonBody> &array)
{
    // The array is built twice side by side: as values for toObject() and as text for toJson(),
    // which keeps each entry's member order. An empty list gives "[]".
    QJsonArray values;
    QByteArray text("[");
    for (const PosJsonBody &entry : array) {
        if (values.size() > 0)
            text += ',';
        values.append(entry.toObject());
        text += entry.toJson();
    }
    text += ']';
    add(key, QJsonValue(values));
    m_nestedText.insert(key, text);
    return *this;
}

PosJsonBody &PosJsonBody::add(const QString &key, const QJsonValue &value)
{
    // Text left from an earlier nested value would otherwise win over the new value in toJson().
    m_nestedText.remove(key);
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            // A repeated key is replaced where it stands: adding a, b and then a again still
            // writes a before b.
            entry.second = value;
            return *this;
        }
    }
    m_entries.append({key, value});
    return *this;
}

PosJsonBody &PosJsonBody::addIfGiven(const QString &key, const std::optional<QJsonValue> &value)
{
    // Null and undefined count as not given, so the member is left out of the body instead of
    // being sent as null.
    if (value && !value->isNull() && !value->isUndefined())
        add(key, *value);
    return *this;
}

PosJsonBody &PosJsonBody::addIfGiven(const QString &key, const std::optional<qint64> &value)
{
    // The test is whether a value was given, not what it is: 0 is still written.
    if (value)
        add(key, *value);
    return *this;
}

PosJsonBody &PosJsonBody::addIfGiven(const QString &key, const std::optional<double> &value)
{
    if (value)
        add(key, *value);
    return *this;
}

PosJsonBody &PosJsonBody::addIfGiven(const QString &key, const std::optional<QJsonObject> &value)
{
    if (value)
        add(key, *value);
    return *this;
}

PosJsonBody &PosJsonBody::addNonEmpty(const QString &key, const QString &value)
{
    // Leaves the member out instead of sending an empty string.
    if (!value.isEmpty())
        add(key, value);
    return *this;
}

PosJsonBody &PosJsonBody::addTrimmed(const QString &key, const QString &value)
{
    // Text made of spaces alone becomes empty and is left out as well.
    return addNonEmpty(key, value.trimmed());
}

QStringList PosJsonBody::keys() const
{
    QStringList out;
    for (const auto &entry : m_entries)
        out.append(entry.first);
    return out;
}

QJsonObject PosJsonBody::toObject() const
{
    // QJsonObject sorts its keys, so the order of adding is lost here; toJson() keeps it.
    QJsonObject object;
    for (const auto &[key, value] : m_entries)
        object.insert(key, value);
    return object;
}

QByteArray PosJsonBody::toJson() const
{
    // Written by hand to keep the order of adding: b = 1 and then a = 2 gives {"b":1,"a":2}, where
    // QJsonDocument would put a first.
    QByteArray out("{");
    bool first = true;
    for (const auto &[key, value] : m_entries) {
        if (!first)
            out += ',';
        first = false;
        out += jsonText(QJsonValue(key));
        out += ':';
        const auto nested = m_nestedText.constFind(key);
        // The stored text of a nested body or list is preferred, because the value beside it has
        // its keys sorted.
        out += nested != m_nestedText.cend() ? *nested : jsonText(value);
    }
    out += '}';
    return out;
}

PosJsonBody PosJsonBody::fromObject(const QJsonObject &object)
{
    PosJsonBody body;
    // The members arrive in QJsonObject's sorted order, and the body keeps that order.
    for (auto it = object.begin(); it != object.end(); ++it)
        body.add(it.key(), it.value());
    return body;
}

// ---------------------------------------------------------------- PosFormPart

PosFormPart PosFormPart::field(const QString &name, const QString &value)
{
    // fileName stays unset, and sendMultipart therefore writes no filename for this part.
    PosFormPart part;
    part.name = name;
    part.value = value.toUtf8();
    return part;
}

PosFormPart PosFormPart::file(const QString &name, const QString &fileName, const QByteArray &bytes,
                              const QByteArray &contentType)
{
    // The bytes are used as given; an empty contentType leaves the part without a Content-Type
    // header.
    PosFormPart part;
    part.name = name;
    part.value = bytes;
    part.fileName = fileName;
    part.contentType = contentType;
    return part;
}

// ---------------------------------------------------------------- PosApiTransport

QCoro::Task<PosHttpReply> PosApiTransport::send(PosHttpRequest request) const
{
    // The request is a by-value parameter, so it lives in the coroutine frame and survives the
    // wait even when the caller's own copy is gone.
    QNetworkAccessManager *network =
        networkFor(m_network, request.url, QStringLiteral("Unsupported server address."));

    const QNetworkRequest qrequest = makeRequest(request.url, request.headers);
    // No body and an empty body are different requests: the first passes a null device, the second
    // an empty byte array.
    QNetworkReply *reply = request.body
        ? network->sendCustomRequest(qrequest, request.method, *request.body)
        : network->sendCustomRequest(qrequest, request.method, static_cast<QIODevice *>(nullptr));
    co_return co_await awaitReply(reply, request.url, carriesCredentials(request.headers), request.timeout);
}

QCoro::Task<QJsonObject> PosApiTransport::requestJson(QByteArray method, QUrl url, PosHeaders headers,
                                                      std::optional<PosJsonBody> body,
                                                      std::optional<std::chrono::milliseconds> timeout,
                                                      bool recordBackoff) const
{
    PosHttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    // toJson() and not toObject(), so the server receives the members in the order they were
    // added.
    if (body)
        request.body = body->toJson();
    request.timeout = timeout;
    const PosHttpReply reply = co_await send(std::move(request));
    // From here a status outside the success range becomes an exception; callers that want to look
    // at the status themselves use send().
    co_return PosApi::decode(reply, recordBackoff);
}

QCoro::Task<QJsonObject> PosApiTransport::getJson(QUrl url, PosHeaders headers,
                                                  std::optional<std::chrono::milliseconds> timeout) const
{
    co_return co_await requestJson("GET", std::move(url), std::move(headers), std::nullopt, timeout);
}

QCoro::Task<PosHttpReply> PosApiTransport::sendMultipart(QByteArray method, QUrl url, PosHeaders headers,
                                                         QList<PosFormPart> parts,
                                                         std::optional<std::chrono::milliseconds> timeout) const
{
    QNetworkAccessManager *network = networkFor(m_network, url, QStringLiteral("Unsupported server address."));

    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const PosFormPart &part : std::as_const(parts)) {
        QHttpPart httpPart;
        QString disposition = QStringLiteral("form-data; name=\"%1\"").arg(quotedFormName(part.name));
        // A filename, even an empty one, is what marks a part as a file.
        if (part.fileName)
            disposition += QStringLiteral("; filename=\"%1\"").arg(quotedFormName(*part.fileName));
        httpPart.setRawHeader("Content-Disposition", disposition.toUtf8());
        if (!part.contentType.isEmpty())
            httpPart.setRawHeader("Content-Type", part.contentType);
        httpPart.setBody(part.value);
        form->append(httpPart);
    }
    const QNetworkRequest qrequest = makeRequest(url, headers);
    QNetworkReply *reply = network->sendCustomRequest(qrequest, method, form);
    // Qt reads the form while it uploads, so the form must live as long as the reply; as its child
    // it is also deleted with it.
    form->setParent(reply);
    co_return co_await awaitReply(reply, url, carriesCredentials(headers), timeout);
}

QCoro::Task<PosHttpReply> PosApiTransport::download(QUrl url, PosDownloadOptions options) const
{
    QNetworkAccessManager *network =
        networkFor(m_network, url, QStringLiteral("Unsupported download address."));

    PosHeaders headers;
    // The caller's headers go along just when the file lies on the origin they belong to. For
    // another host, or an empty headersOrigin, none are sent, and since the request then carries
    // no credentials, its redirects may cross origins.
    if (!options.headersOrigin.isEmpty() && sameOrigin(url, QUrl(options.headersOrigin)))
        headers = options.headers;
    const QNetworkRequest qrequest = makeRequest(url, headers);
    QNetworkReply *reply = network->get(qrequest);
    // The options are copied for the wait, but the sink in them is a pointer: the caller keeps the
    // device alive until the task ends.
    co_return co_await awaitReply(reply, url, carriesCredentials(headers), options.timeout, options);
}

// ---------------------------------------------------------------- PosApi: construction

PosApi::PosApi(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_network(network ? network : sharedNetwork())
{
}

PosApi::~PosApi() = default;

// ---------------------------------------------------------------- rate limit

bool PosApi::isRateLimited()
{
    // A deadline that has passed is cleared by the check itself, so no timer is needed to lift the
    // limit.
    auto &deadline = processState().deadline;
    if (!deadline)
        return false;
    if (Clock::now() < *deadline)
        return true;
    deadline.reset();
    return false;
}

std::optional<std::chrono::milliseconds> PosApi::rateLimitRemaining()
{
    if (!isRateLimited())
        return std::nullopt;
    const auto left = *processState().deadline - Clock::now();
    // Time passes between the two clock readings, so the deadline may have been reached just now.
    if (left < Clock::duration::zero())
        return std::nullopt;
    // Rounded up: 0.2 ms left gives 1 ms, so a caller who waits this long does not wake before the
    // deadline.
    return std::chrono::ceil<std::chrono::milliseconds>(left);
}

void PosApi::noteIfRateLimited(const PosApiException &failure)
{
    // Other statuses, and failures without a status, leave the deadline alone.
    if (failure.statusCode() != 429)
        return;
    // 30 s from the server gives a deadline 30 s from now; without a positive wait it is the
    // default 20 s.
    const auto wait = failure.retryAfter() ? std::chrono::duration_cast<Clock::duration>(*failure.retryAfter())
                                           : std::chrono::duration_cast<Clock::duration>(defaultRateLimitWait);
    lengthenDeadline(Clock::now() + wait);
}

void PosApi::noteRateHeaders(const PosHttpReply &reply)
{
    if (reply.isSuccess()) {
        // A success with more than 8 requests remaining, or with no usable count, lifts the limit.
        // With 8 or fewer left an existing deadline stays, but none is created.
        const auto remaining = wholeNumber(reply.header("x-ratelimit-remaining"));
        if (!remaining || *remaining > 8)
            processState().deadline.reset();
        return;
    }
    if (reply.status == 429) {
        // The header's number is used as it stands, zero and negatives too.
        const auto seconds = wholeNumber(reply.header("retry-after"));
        // Zero or a negative number gives a moment that is already over, so it does not hold
        // requests back. noteIfRateLimited treats the same header as missing and uses the default.
        const auto wait = seconds ? std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(*seconds))
                                  : std::chrono::duration_cast<Clock::duration>(defaultRateLimitWait);
        lengthenDeadline(Clock::now() + wait);
    }
}

// ---------------------------------------------------------------- timing

void PosApi::setTimeScaleForTesting(double scale)
{
    // Zero or a negative scale falls back to real time.
    processState().timeScale = scale > 0 ? scale : 1.0;
}

std::chrono::milliseconds PosApi::scaled(std::chrono::milliseconds duration)
{
    const double scale = processState().timeScale;
    if (scale == 1.0)
        return duration;
    // At a scale of 0.001 the 60 s inactivity limit becomes 60 ms. At least 1 ms is kept, because
    // a zero timer would fire at once. The rate-limit deadline does not pass through here and
    // stays in real time.
    return std::chrono::milliseconds(std::max<qint64>(1, qint64(double(duration.count()) * scale)));
}

void PosApi::resetProcessStateForTesting()
{
    // Clears the deadline, the cached tokens and the time scale together.
    processState() = ProcessState{};
}

// ---------------------------------------------------------------- headers and addresses

PosHeaders PosApi::jsonHeaders(const std::optional<QString> &token, std::optional<qint64> restaurantId,
                               std::optional<qint64> branchId)
{
    // Platform and version go with each request built here; token, restaurant and branch are added
    // just when given, so unsignedHeaders() sends none of them.
    PosHeaders headers{
        {"Accept", "application/json"},
        {"Content-Type", "application/json"},
        {"X-Pos-Platform", "windows"},
        {"X-Pos-App-Version", PosAppInfo::version().toUtf8()},
    };
    if (token)
        headers.append({"Authorization", "Bearer " + token->toUtf8()});
    if (restaurantId)
        headers.append({"X-Restaurant-Id", QByteArray::number(*restaurantId)});
    if (branchId)
        headers.append({"X-Branch-Id", QByteArray::number(*branchId)});
    return headers;
}

PosHeaders PosApi::adminHeaders(const PosSession &session)
{
    return jsonHeaders(session.token, session.restaurantId, session.branchId);
}

PosHeaders PosApi::kitchenHeaders(const QString &kitchenToken, const PosSession &session)
{
    // The kitchen token takes the place of the session's own; restaurant and branch still come
    // from the session.
    return jsonHeaders(kitchenToken, session.restaurantId, session.branchId);
}

PosHeaders PosApi::unsignedHeaders()
{
    return jsonHeaders();
}

PosHeaders PosApi::adminAuthHeaders(const PosSession &session)
{
    // Unlike jsonHeaders there is no Content-Type, which leaves Qt to set the multipart type with
    // its boundary for a form upload.
    return PosHeaders{
        {"Accept", "application/json"},
        {"X-Pos-Platform", "windows"},
        {"X-Pos-App-Version", PosAppInfo::version().toUtf8()},
        {"Authorization", "Bearer " + session.token.toUtf8()},
        {"X-Restaurant-Id", QByteArray::number(session.restaurantId)},
        {"X-Branch-Id", QByteArray::number(session.branchId)},
    };
}

PosHeaders PosApi::webJsonHeaders(const PosSession &session, const QString &origin,
                                  const QString &xsrfToken, const QString &cookieHeader)
{
    // The XSRF token goes out twice: percent-decoded in X-XSRF-TOKEN, and inside Cookie in the
    // form the server sent. The origin has no trailing slash, so Referer adds one.
    return PosHeaders{
        {"Accept", "application/json"},
        {"Content-Type", "application/json"},
        {"Authorization", "Bearer " + session.token.toUtf8()},
        {"X-XSRF-TOKEN", xsrfToken.toUtf8()},
        {"X-Requested-With", "XMLHttpRequest"},
        {"Origin", origin.toUtf8()},
        {"Referer", origin.toUtf8() + "/"},
        {"Cookie", cookieHeader.toUtf8()},
    };
}

PosHeaders PosApi::withHeader(PosHeaders headers, const QByteArray &name, const QByteArray &value)
{
    // The name is matched without regard to case, and a match keeps its old spelling and place.
    // Replacing avoids two headers of one name; the caller's own list is untouched unless it was
    // moved in.
    for (auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return headers;
        }
    }
    headers.append({name, value});
    return headers;
}

PosQuery PosApi::clientVersionQuery()
{
    return PosQuery{
        {QStringLiteral("platform"), QStringLiteral("windows")},
        {QStringLiteral("app_version"), PosAppInfo::version()},
        {QStringLiteral("build_number"), PosAppInfo::buildNumber()},
    };
}

QUrl PosApi::buildUrl(const QString &base, const QString &path, const PosQuery &query)
{
    // Base and path are joined as they are, so the path has to bring its own leading slash.
    QUrl url(base + path, QUrl::TolerantMode);
    // The query is already percent-encoded, and StrictMode takes it without reinterpreting it.
    // With an empty list, a query written in the path stays.
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(encodeQuery(query)), QUrl::StrictMode);
    return url;
}

QString PosApi::origin(const PosSession &session)
{
    QString base = session.serverUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QString PosApi::adminUrl(const PosSession &session, const QString &path)
{
    return session.v1BaseUrl() + QStringLiteral("/pos/admin") + path;
}

QString PosApi::unsignedUrl(const QString &serverUrl, const QString &path)
{
    return PlatformConfig::normalizeServerUrl(serverUrl) + path;
}

QString PosApi::pathSegment(const QString &value)
{
    // An empty part or a dot part would change which path the address names once it is normalized.
    // Everything else is encoded, so "a/b" becomes "a%2Fb" and stays one part.
    if (value.isEmpty() || value == u"." || value == u"..")
        throw PosArgumentError(QStringLiteral("Invalid path part: \"%1\".").arg(value));
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// ---------------------------------------------------------------- reply rule

QJsonObject PosApi::decodeJsonBody(const PosHttpReply &reply)
{
    QJsonParseError error;
    const QJsonDocument document = json::decodeNotingNumberForms(reply.body, &error);
    // A list or a bare value is refused like broken JSON. The exception keeps the status, so an
    // HTML error page from a gateway still shows as its 502.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw PosApiException(QStringLiteral("Invalid server response (%1).").arg(reply.status), reply.status);
    return document.object();
}

std::optional<std::chrono::seconds> PosApi::retryAfter(const PosHttpReply &reply, const QJsonObject &body)
{
    // The header comes first, then retry_after, then retryAfter in the body. A header that is a
    // whole number settles it even when it is 0, and 0 or less then means no wait is known.
    std::optional<qint64> seconds = wholeNumber(reply.header("retry-after"));
    if (!seconds) {
        seconds = parseJsonIntOrNull(body.value(QStringLiteral("retry_after")));
        if (!seconds)
            seconds = parseJsonIntOrNull(body.value(QStringLiteral("retryAfter")));
    }
    if (seconds && *seconds > 0)
        return std::chrono::seconds(*seconds);
    return std::nullopt;
}

PosApiException PosApi::apiException(const PosHttpReply &reply, const QJsonObject &body, bool recordBackoff)
{
    std::optional<QString> message;
    const QJsonValue serverMessage = body.value(QStringLiteral("message"));
    const QJsonValue serverError = body.value(QStringLiteral("error"));
    const QJsonValue errors = body.value(QStringLiteral("errors"));
    // The first usable source wins: "message", then "error", then the first entry of "errors". An
    // empty string in "message" is used as it is.
    if (serverMessage.isString()) {
        message = serverMessage.toString();
    } else if (serverError.isString()) {
        message = serverError.toString();
    } else if (errors.isObject() && !errors.toObject().isEmpty()) {
        const QJsonObject errorMap = errors.toObject();
        // The server's own order decides which field error is shown: for {"phone":["Bad
        // phone"],"email":["Bad email"]} the message is "Bad phone", although email sorts first.
        const QString firstKey = firstErrorsKey(reply.body).value_or(errorMap.begin().key());
        const QJsonValue first = errorMap.value(firstKey);
        if (first.isArray() && !first.toArray().isEmpty())
            message = json::textFormOr(first.toArray().first());
    }
    // Also reached when the first "errors" entry is not a list or is an empty one.
    if (!message)
        message = QStringLiteral("Request failed (%1).").arg(reply.status);
    PosApiException failure(*message, reply.status, retryAfter(reply, body));
    if (recordBackoff)
        noteIfRateLimited(failure);
    return failure;
}

QJsonObject PosApi::decode(const PosHttpReply &reply, bool recordBackoff)
{
    // The headers are applied before the body is parsed, so a 429 with an unreadable body still
    // sets the deadline although decodeJsonBody throws.
    noteRateHeaders(reply);
    const QJsonObject body = decodeJsonBody(reply);
    if (reply.isSuccess())
        return body;
    throw apiException(reply, body, recordBackoff);
}

QJsonObject PosApi::unwrapData(const QJsonObject &object)
{
    // Accepts both {"data":{...}} and a bare object; a "data" that is a list or missing leaves the
    // whole object.
    const QJsonValue data = object.value(QStringLiteral("data"));
    if (data.isObject())
        return data.toObject();
    return object;
}

QList<QJsonObject> PosApi::objectEntries(const QJsonObject &object, const QString &key)
{
    return json::objectElements(object.value(key));
}

// ---------------------------------------------------------------- order placement

std::chrono::milliseconds PosApi::resendDelay(const PosHttpReply &reply)
{
    const auto seconds = wholeNumber(reply.header("retry-after"));
    // "1" gives 1000 ms, "0" is raised to 400, "30" is cut to 2000, and a missing or unreadable
    // header gives 800.
    if (!seconds)
        return 800ms;
    // Limiting the seconds first keeps the multiplication by 1000 from overflowing.
    const qint64 ms = std::clamp<qint64>(*seconds, -1'000'000, 1'000'000) * 1000;
    return std::chrono::milliseconds(std::clamp<qint64>(ms, 400, 2000));
}

QCoro::Task<PosHttpReply> PosApi::sendThroughRateLimit(PosApiTransport net, PosHttpRequest request)
{
    // The request is copied into send(), because the same one may be needed again below. A failure
    // without a reply throws here and is not resent.
    PosHttpReply reply = co_await net.send(request);
    noteRateHeaders(reply);
    if (reply.status != 429)
        co_return reply;
    {
        // Precise: the wait the server asked for is a lower bound.
        QTimer wait;
        wait.setTimerType(Qt::PreciseTimer);
        wait.setSingleShot(true);
        // The wait lasts at most 2 s even when the server asks for more, so the second try may be
        // refused as well.
        wait.start(scaled(resendDelay(reply)));
        co_await &wait;
    }
    reply = co_await net.send(request);
    // send() does not look at the rate headers, so they are noted for both replies. There is one
    // resend; a second 429 goes back to the caller.
    noteRateHeaders(reply);
    co_return reply;
}

std::optional<PlacedPosOrder> PosApi::placedOrderFromBody(const QJsonObject &body)
{
    const QJsonValue dataValue = body.value(QStringLiteral("data"));
    // The order may sit inside "data" or directly in the body; d is whichever applies.
    const QJsonObject d = dataValue.isObject() ? dataValue.toObject() : body;

    QList<QJsonValue> candidates{
        d.value(QStringLiteral("order")),
        d.value(QStringLiteral("pos_order")),
        d.value(QStringLiteral("posOrder")),
        d.value(QStringLiteral("ticket")),
        body.value(QStringLiteral("order")),
    };
    // The enclosing object itself is tried last, so an order nested under a name of its own is
    // preferred.
    if (!json::isAbsent(d.value(QStringLiteral("id"))) || !json::isAbsent(d.value(QStringLiteral("order_number"))))
        candidates.append(d);

    for (const QJsonValue &candidateValue : std::as_const(candidates)) {
        if (!candidateValue.isObject())
            continue;
        QJsonObject candidate = candidateValue.toObject();
        const qint64 id = parseJsonInt(candidate.value(QStringLiteral("id")));
        QString number;
        // The first of these names that is present decides, even if its text is blank after
        // trimming.
        for (const char *key : {"order_number", "order_no", "number"}) {
            const QJsonValue value = candidate.value(QLatin1String(key));
            if (!json::isAbsent(value)) {
                number = json::textFormOr(value).trimmed();
                break;
            }
        }
        // A positive id or a number is enough to identify an order; with neither, the next
        // candidate is tried.
        if (id <= 0 && number.isEmpty())
            continue;
        // A payment beside the order is preferred to one inside it.
        const QJsonValue dataPayment = d.value(QStringLiteral("payment"));
        const QJsonValue payment = json::isAbsent(dataPayment) ? candidate.value(QStringLiteral("payment"))
                                                                : dataPayment;
        // The number is stored under one name whatever the server called it:
        // {"data":{"order":{"id":7,"order_no":"A-12"}}} reaches fromJson with order_number "A-12".
        if (!number.isEmpty())
            candidate.insert(QStringLiteral("order_number"), number);
        if (payment.isObject())
            candidate.insert(QStringLiteral("payment"), payment.toObject());
        return PlacedPosOrder::fromJson(candidate);
    }
    return std::nullopt;
}

bool PosApi::isExistingOrderReplay(int status, const QJsonObject &body)
{
    // A conflict status is enough by itself. For any other status the lower-cased message decides;
    // "idempoten" covers both idempotent and idempotency.
    if (status == 409)
        return true;
    const QString message = json::textFormOr(body.value(QStringLiteral("message"))).toLower();
    return message.contains(u"idempoten") || message.contains(u"already exists")
        || message.contains(u"already been") || message.contains(u"duplicate");
}

QString PosApi::networkErrorMessage(const QString &errorText)
{
    // Qt reports a connection the system refused (EACCES/EPERM, e.g. a
    // firewall rule) with its socket access text, "Permission denied".
    if (errorText.contains(QStringLiteral("Operation not permitted"))
        || errorText.contains(QStringLiteral("Permission denied")))
        return PosTranslationStore::text(QStringLiteral("netBlocked"),
                                         QStringLiteral("Network access blocked. Check permissions and try again."));
    return PosTranslationStore::text(QStringLiteral("errorNetwork"),
                                     QStringLiteral("Could not reach the server. Check your connection and try again."));
}

bool PosApi::isNoReplyFailure(const std::exception_ptr &error)
{
    // The exception is rethrown just to learn its type. A timeout, or a failure without a reply,
    // does not tell whether the server carried the request out; other exceptions give false.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const PosTimeoutError &) {
        return true;
    } catch (const PosApiException &failure) {
        return failure.isNoReply();
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------- scoped tokens

QCoro::Task<QString> PosApi::issueScopedToken(PosSession session, QString ability)
{
    const PosApiTransport net = transport();
    const PosJsonBody body = PosJsonBody()
                                 .add(QStringLiteral("token_ability"), ability)
                                 .add(QStringLiteral("device_name"), QStringLiteral("KOVRA POS (%1)").arg(ability));
    const QJsonObject reply = co_await net.requestJson(
        "POST", buildUrl(session.authBaseUrl(), QStringLiteral("/scoped-token")), adminHeaders(session), body);
    const QJsonValue token = unwrapData(reply).value(QStringLiteral("token"));
    // A success reply without a usable token is still a failure, so an empty token cannot reach
    // the cache.
    if (!token.isString() || token.toString().isEmpty())
        throw PosApiException(QStringLiteral("Scoped token was not returned."));
    co_return token.toString();
}

QCoro::Task<QString> PosApi::cachedScopedToken(PosSession session, QString ability, bool refresh)
{
    // The key holds everything the token was issued for, so a new sign-in or a change of branch
    // does not pick up an older token.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(session.token)
                            .arg(session.restaurantId)
                            .arg(session.branchId)
                            .arg(ability);
    // A refresh skips the lookup but still stores its result, replacing the old entry. Entries
    // have no expiry here, so a caller whose token is rejected has to ask for the refresh.
    if (!refresh) {
        const QString cached = processState().scopedTokens.value(key);
        if (!cached.isEmpty())
            co_return cached;
    }
    const QString token = co_await issueScopedToken(session, ability);
    // Reached after success only: when issuing throws, an earlier entry stays.
    processState().scopedTokens.insert(key, token);
    co_return token;
}

QCoro::Task<PosSession> PosApi::createMenuImportSession(PosSession session, bool refresh)
{
    const QString token = co_await cachedScopedToken(session, QStringLiteral("admin"), refresh);
    // Copies the session through its JSON form with just the token exchanged; the caller's session
    // keeps its own token.
    QJsonObject stored = session.toJson();
    stored.insert(QStringLiteral("token"), token);
    co_return PosSession::fromJson(stored);
}

// ---------------------------------------------------------------- cookie step

std::optional<QString> PosApi::cookieValue(const PosHttpReply &reply)
{
    for (const QByteArray &pair : cookiePairs(reply)) {
        const qsizetype eq = pair.indexOf('=');
        // Skips pairs without "=" or with an empty name.
        if (eq <= 0)
            continue;
        if (pair.left(eq).trimmed() != "XSRF-TOKEN")
            continue;
        // The split is at the first "=", so the value may contain more of them. Percent-decoding
        // turns "abc%3D" into "abc=", the form the X-XSRF-TOKEN header needs.
        return QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1).trimmed()));
    }
    return std::nullopt;
}

std::optional<QString> PosApi::cookieHeader(const PosHttpReply &reply)
{
    QStringList parts;
    for (const QByteArray &pair : cookiePairs(reply)) {
        // All cookies are sent back, not just the XSRF one, and their values stay encoded as
        // received: "a=1" and "b=2" give "a=1; b=2".
        if (pair.contains('='))
            parts.append(QString::fromUtf8(pair));
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral("; "));
}

QCoro::Task<PosWebRequestContext> PosApi::webRequestContext(PosApiTransport net, PosSession session,
                                                            QString startMessage)
{
    // This step comes before the web request it prepares, because both the XSRF header and the
    // Cookie header are taken from its reply.
    const QString webOrigin = origin(session);
    PosHttpRequest request;
    request.url = QUrl(webOrigin + QStringLiteral("/sanctum/csrf-cookie"));
    // The bearer token is not sent here; webJsonHeaders adds it to the request that follows.
    request.headers = PosHeaders{{"Accept", "application/json"}};
    request.timeout = cookieStepTimeout;
    const PosHttpReply reply = co_await net.send(std::move(request));
    // Both failures show the caller's startMessage; this one carries the HTTP status, the missing
    // token below has none.
    if (!reply.isSuccess())
        throw PosApiException(startMessage, reply.status);
    const std::optional<QString> token = cookieValue(reply);
    if (!token || token->isEmpty())
        throw PosApiException(startMessage);
    co_return PosWebRequestContext{webOrigin,
                                   webJsonHeaders(session, webOrigin, *token, cookieHeader(reply).value_or(QString()))};
}

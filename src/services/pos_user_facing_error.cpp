/*
 * Turns a failure into one short sentence that can be shown to the user. The exception overloads
 * reduce what was caught to a message and perhaps a status code, and fromMessage then picks the
 * text by a fixed order of tests: empty, network, status, opaque HTTP failure, clean. Incoming
 * words get through only when isClean accepts them; otherwise a translated fixed text takes their
 * place. The entry points that take an exception or a message catch whatever is thrown on the way
 * and fall back to an English literal.
 */
#include "services/pos_user_facing_error.h"

#include <QRegularExpression>
#include <QStringList>

#include "l10n/pos_translation_store.h"
#include "services/pos_api.h"
#include "utils/pos_errors.h"

namespace {

// Counted in UTF-16 units. A longer message is not cut: at 161 it is replaced as a whole by a
// fixed text.
constexpr qsizetype maxShownLength = 160;

QString fixedText(const char *key, const char *englishDefault)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(englishDefault));
}

QString genericText()
{
    return fixedText("errorGeneric", "Something went wrong. Please try again.");
}

QString networkText()
{
    return fixedText("errorNetwork", "Could not reach the server. Check your connection and try again.");
}

// The comparison is case-sensitive, so the caller passes lower-cased text and every needle has to
// be written in lower case, or it would never match.
bool containsAny(const QString &lower, const QStringList &needles)
{
    for (const QString &needle : needles) {
        if (lower.contains(needle))
            return true;
    }
    return false;
}

// Class names of Qt's transport, which the socket, HTTP and TLS layers put
// into their own diagnostics.
const QStringList &transportTypeNames()
{
    // Used by both the network test and the leak test: fromMessage answers such a text with the
    // network sentence, and isClean on its own would also refuse it.
    static const QStringList names{
        QStringLiteral("qabstractsocket"),
        QStringLiteral("qnetworkreply"),
        QStringLiteral("qsslsocket"),
    };
    return names;
}

QString stripErrorPrefix(const QString &text)
{
    // Anchored and case-sensitive, and only one prefix goes: "Error: Table is closed" becomes
    // "Table is closed". Left in place, "error:" would make looksTechnical refuse the whole
    // message.
    static const QRegularExpression prefix(QStringLiteral("^(Exception|Error|Bad state):\\s*"));
    QString out = text;
    const QRegularExpressionMatch match = prefix.match(out);
    if (match.hasMatch())
        out.remove(0, match.capturedLength());
    return out;
}

bool isClean(const QString &message)
{
    return !pos_user_facing_error::leaksInternalDetails(message)
        && !pos_user_facing_error::looksTechnical(message) && message.size() <= maxShownLength;
}

// The order of the tests decides the answer, since one message can satisfy several of them.
QString fromMessage(const QString &rawMessage, std::optional<int> status)
{
    using namespace pos_user_facing_error;
    const QString message = rawMessage.trimmed();
    if (message.isEmpty())
        return genericText();
    // Comes before the status, so "Request failed (500): timeout" gives the network text and not
    // the server one.
    if (isNetworkFailureMessage(message))
        return networkText();
    // A status handed in by the caller wins; the number inside the text is used only when there is
    // none.
    if (!status)
        status = statusFromMessage(message);
    if (status) {
        const int code = *status;
        // The server's own reason is kept if clean. A bare "Request failed (401)" counts as a leak
        // through the opaque test, so it ends as the sign-in text.
        if (code == 401 || code == 422)
            return isClean(message) ? message : fixedText("authFailed", "Sign-in failed. Check your email and password.");
        if (code == 403)
            return isClean(message) ? message
                                    : fixedText("errorForbidden", "You do not have access to this restaurant on the POS.");
        // Here and from 500 up the message is dropped even when it is clean.
        if (code == 404)
            return fixedText("errorNotFound", "Server endpoint not found. Check the server URL and app version.");
        if (code >= 500)
            return fixedText("errorServer", "The server had a problem. Please try again in a moment.");
    }
    // Reached without a status or with one not handled above, such as 409: "Request failed (409)"
    // gets the bad-response text, while a clean sentence sent with 409 is shown as it is.
    if (isOpaqueHttpFailureMessage(message))
        return fixedText("errorBadResponse",
                         "The server returned an unexpected response. Try again, or check the server URL.");
    if (isClean(message))
        return message;
    return genericText();
}

} // namespace

QString posUnreachableServerText()
{
    return networkText();
}

namespace pos_user_facing_error {

bool isNetworkFailureMessage(const QString &message)
{
    // Matched anywhere in the lower-cased message, so new entries must be lower case and specific
    // enough not to occur in ordinary server sentences, which would then be replaced by the
    // network text.
    static const QStringList needles{
        QStringLiteral("certificate"), QStringLiteral("ssl"), QStringLiteral("tls"),
        QStringLiteral("failed host lookup"), QStringLiteral("connection refused"),
        QStringLiteral("connection reset"), QStringLiteral("network is unreachable"),
        QStringLiteral("network access blocked"), QStringLiteral("operation not permitted"),
        QStringLiteral("timed out"), QStringLiteral("timeout"), QStringLiteral("cannot reach"),
        QStringLiteral("cannot connect"), QStringLiteral("could not reach"), QStringLiteral("could not connect"),
        QStringLiteral("check your network"), QStringLiteral("check your connection"),
        // Qt's own transport texts.
        QStringLiteral("connection closed"), QStringLiteral("remote host closed"),
        QStringLiteral("network unreachable"), QStringLiteral("temporary network failure"),
        QStringLiteral("network session failed"), QStringLiteral("unknown network error"),
        QStringLiteral("proxy connection"),
    };
    // Qt: "Host <name> not found".
    static const QRegularExpression hostNotFound(QStringLiteral("\\bhost\\s+\\S+\\s+not found\\b"));
    const QString lower = message.toLower();
    return containsAny(lower, transportTypeNames()) || containsAny(lower, needles) || hostNotFound.match(lower).hasMatch();
}

std::optional<int> statusFromMessage(const QString &message)
{
    // Exactly three digits are captured, so toInt cannot fail: "Request failed (503)" gives 503.
    // The pattern is not anchored, so text before or after it does no harm.
    static const QRegularExpression re(QStringLiteral("(?:request failed|invalid server response)\\s*\\((\\d{3})\\)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = re.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

bool isOpaqueHttpFailureMessage(const QString &message)
{
    // The same wording as in statusFromMessage, and the two must stay in step: a form known only
    // there would give a status but not count as opaque.
    static const QRegularExpression opaque(
        QStringLiteral("(?:request failed|invalid server response)\\s*\\(\\d{3}\\)"));
    return opaque.match(message.toLower()).hasMatch();
}

bool looksTechnical(const QString &message)
{
    // "error:" and "jsonformaterror" both match the prefix that posUserFacingError puts before a
    // format error's message, which keeps parser details from being shown.
    static const QStringList needles{
        QStringLiteral("exception"), QStringLiteral("error:"), QStringLiteral("null check"),
        // Qt's script type errors, our format error and Qt's missing-method report.
        QStringLiteral("typeerror"), QStringLiteral("referenceerror"), QStringLiteral("jsonformaterror"),
        QStringLiteral("no such method"),
    };
    // Needs a dot inside the word after "at": "at main.qml:12" matches, "Order at table 4" does
    // not.
    static const QRegularExpression stackFrame(QStringLiteral("\\bat\\s+\\S+\\.\\S+"));
    const QString lower = message.toLower();
    return containsAny(lower, needles) || stackFrame.match(lower).hasMatch();
}

bool leaksInternalDetails(const QString &message)
{
    static const QStringList needles{
        QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral("/api/"), QStringLiteral("api/v1"),
        QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("sqlstate"),
        QStringLiteral("stack trace"), QStringLiteral("#0 "), QStringLiteral("posapiexception"),
        // How Qt's QML engine reports its own errors.
        QStringLiteral("qqmlerror"), QStringLiteral("qrc:/"),
    };
    const QString lower = message.toLower();
    if (containsAny(lower, needles) || containsAny(lower, transportTypeNames()))
        return true;
    if (isOpaqueHttpFailureMessage(message))
        return true;
    // Both braces together are taken as a raw JSON body or similar; a single brace passes.
    return lower.contains(u'{') && lower.contains(u'}');
}

} // namespace pos_user_facing_error

QString posUserFacingErrorText(const QString &message, std::optional<int> statusCode)
{
    // The translation lookup runs inside the try as well, so the fallback is a plain literal that
    // does not need the lookup again.
    try {
        return fromMessage(message, statusCode);
    } catch (...) {
        return QStringLiteral("Something went wrong. Please try again.");
    }
}

QString posUserFacingError(const std::exception &error)
{
    try {
        // The first matching type decides. An API failure is the only one that brings a status
        // code along, and its message goes on without prefix stripping.
        if (const auto *api = dynamic_cast<const PosApiException *>(&error)) {
            // No reply at all: the kind of transport failure decides, not its words.
            if (api->isNoReply())
                return networkText();
            return fromMessage(api->message(), api->statusCode());
        }
        // The type alone settles it; the timeout's message is not looked at.
        if (dynamic_cast<const PosTimeoutError *>(&error))
            return networkText();
        // A format error's text form names its type, which reads as technical.
        if (const auto *format = dynamic_cast<const JsonFormatError *>(&error))
            return fromMessage(QStringLiteral("JsonFormatError: ") + format->message(), std::nullopt);
        if (const auto *own = dynamic_cast<const PosError *>(&error))
            return fromMessage(stripErrorPrefix(own->message()), std::nullopt);
        // For other exceptions what() is read as UTF-8 and judged by its text alone.
        return fromMessage(stripErrorPrefix(QString::fromUtf8(error.what())), std::nullopt);
    } catch (...) {
        return QStringLiteral("Something went wrong. Please try again.");
    }
}

QString posUserFacingError(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is caught here; the empty
    // message leads to the generic text.
    if (!error)
        return posUserFacingErrorText(QString());
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return posUserFacingError(caught);
    } catch (...) {
        // A thrown value that is not a std::exception has no text to judge, so it is treated like
        // an empty message.
        return posUserFacingErrorText(QString());
    }
}

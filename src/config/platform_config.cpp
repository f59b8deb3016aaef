#include "config/platform_config.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#ifndef KOVRA_PLATFORM_URL
#define KOVRA_PLATFORM_URL ""
#endif

namespace {

// A plain decimal number of 1..maxDigits digits, in `value`.
bool plainNumber(const QString &text, qsizetype maxDigits, int &value)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    value = text.toInt();
    return true;
}

// Dotted-quad IPv4 literal, each part 0..255 in plain decimal.
bool parseIpv4(const QString &host, int octets[4])
{
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        int value = 0;
        if (!plainNumber(parts.at(i), 3, value) || value > 255)
            return false;
        octets[i] = value;
    }
    return true;
}

QString hostOf(const QString &addressWithoutScheme)
{
    QString rest = addressWithoutScheme;
    const qsizetype at = rest.indexOf(u'@');
    const qsizetype slash = rest.indexOf(u'/');
    if (at >= 0 && (slash < 0 || at < slash))
        rest = rest.mid(at + 1);
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        return close > 0 ? rest.mid(1, close - 1) : QString();
    }
    qsizetype end = rest.size();
    for (const QChar stop : {QChar(u'/'), QChar(u':'), QChar(u'?'), QChar(u'#')}) {
        const qsizetype i = rest.indexOf(stop);
        if (i >= 0 && i < end)
            end = i;
    }
    return rest.left(end);
}

// The hosts that get plain http: the machine itself and the private LAN ranges
// a branch server sits on. A name that merely starts like one does not count.
bool isLocalHost(const QString &host)
{
    const QString lower = host.toLower();
    if (lower == u"localhost" || lower == u"::1")
        return true;
    int o[4];
    if (!parseIpv4(lower, o))
        return false;
    return o[0] == 127 || o[0] == 10 || (o[0] == 192 && o[1] == 168);
}

// The port as written after the host: none, or 1..65535 in plain digits.
bool portAcceptable(const QString &authority)
{
    QString rest = authority.mid(authority.lastIndexOf(u'@') + 1);
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            return false;
        rest = rest.mid(close + 1);
        if (rest.isEmpty())
            return true;
        if (!rest.startsWith(u':'))
            return false;
    } else if (!rest.contains(u':')) {
        return true;
    }
    int port = 0;
    return plainNumber(rest.mid(rest.indexOf(u':') + 1), 5, port) && port >= 1 && port <= 65535;
}

// An http(s) address with a host that QUrl reads without repair.
bool usableServerAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return false;
    const qsizetype start = address.indexOf(u"://") + 3;
    qsizetype end = address.size();
    for (const QChar stop : {QChar(u'/'), QChar(u'?'), QChar(u'#')}) {
        const qsizetype i = address.indexOf(stop, start);
        if (i >= 0 && i < end)
            end = i;
    }
    return portAcceptable(address.mid(start, end - start));
}

} // namespace

QString PlatformConfig::normalizeServerUrl(const QString &input)
{
    static const QRegularExpression blank(QStringLiteral("\\s"));
    static const QRegularExpression schemePrefix(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    QString text = input.trimmed();
    if (text.contains(blank))
        return QString();
    // The scheme is read before trailing slashes go, so "https://" alone
    // stays a scheme without a host rather than a host named "https".
    const bool hasScheme = schemePrefix.match(text).hasMatch();
    while (text.endsWith(u'/'))
        text.chop(1);
    if (text.isEmpty())
        return text;
    QString address;
    if (hasScheme)
        address = text.left(text.indexOf(u':')).toLower() + text.mid(text.indexOf(u':'));
    else if (isLocalHost(hostOf(text)))
        address = QStringLiteral("http://") + text;
    else
        address = QStringLiteral("https://") + text;
    return usableServerAddress(address) ? address : QString();
}

QString PlatformConfig::builtInPlatformUrl()
{
    return QStringLiteral("https://pos.kovra.app");
}

QString PlatformConfig::platformUrl()
{
    const QString configured = QStringLiteral(KOVRA_PLATFORM_URL).trimmed();
    return normalizeServerUrl(configured.isEmpty() ? builtInPlatformUrl() : configured);
}

/*
 * Sends the cart to, or deletes it from, a server address built from the branch and terminal code.
 * Both operations are coroutines that build the address first, end quietly if there is none, and
 * then wait for the reply without evaluating it. The replies belong to the network manager held by
 * the object, so its destructor aborts those still running.
 */
#include "services/customer_display/pos_display_sync.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoroNetworkReply>

#include <memory>

namespace {

QNetworkRequest syncRequest(const QUrl &url, const QString &terminalToken, bool withBody)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(PosDisplaySync::requestTimeout.count()));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-Terminal-Token", terminalToken.toUtf8());
    if (withBody)
        request.setRawHeader("Content-Type", "application/json");
    return request;
}

// Uses deleteLater because the coroutine may resume from within the reply's own finished signal,
// where deleting it at once would be unsafe.
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

PosDisplaySync::PosDisplaySync(QObject *parent)
    : QObject(parent)
{
    // The unique_ptr in each request owns its reply, so the manager must not delete it as well.
    network.setAutoDeleteReplies(false);
}

PosDisplaySync::~PosDisplaySync()
{
    // Finishes the waiting requests (as failures) before their manager goes.
    const auto replies = network.findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
}

// Percent-encoding keeps the code within one path segment: " a/b " becomes "A/B" and then "A%2FB".
QUrl PosDisplaySync::syncUrl(qint64 branchId, const QString &serverUrl, const QString &terminalCode)
{
    QString base = serverUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    const QString code = terminalCode.trimmed().toUpper();
    if (base.isEmpty() || code.isEmpty())
        return {};
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(code));
    const QUrl url(base + QStringLiteral("/api/v1/displays/sync/") + QString::number(branchId) + u'/' + encoded,
                   QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

// The arguments are taken by value because the coroutine can outlast the caller's variables. The
// catch-all keeps failures from reaching whoever awaits it.
QCoro::Task<void> PosDisplaySync::pushCart(qint64 branchId, QJsonObject cart, QString serverUrl,
                                           QString terminalToken, QString terminalCode)
{
    try {
        const QUrl url = syncUrl(branchId, serverUrl, terminalCode);
        if (url.isEmpty())
            co_return;
        const QNetworkRequest request = syncRequest(url, terminalToken, true);
        const QByteArray body = QJsonDocument(cart).toJson(QJsonDocument::Compact);
        std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network.post(request, body));
        // The answer is not read: a refused push is replaced by the next one.
        co_await reply.get();
    } catch (...) {
    }
}

QCoro::Task<void> PosDisplaySync::clearCart(qint64 branchId, QString serverUrl, QString terminalToken,
                                            QString terminalCode)
{
    try {
        const QUrl url = syncUrl(branchId, serverUrl, terminalCode);
        if (url.isEmpty())
            co_return;
        const QNetworkRequest request = syncRequest(url, terminalToken, false);
        std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network.deleteResource(request));
        co_await reply.get();
    } catch (...) {
    }
}

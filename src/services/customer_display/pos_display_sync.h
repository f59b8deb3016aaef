#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

// Mirrors the register's customer-display cart to the server's display-sync
// endpoint, so that displays fed by the server show it too. Best effort:
// the answer is never read and every failure is dropped in silence.
class PosDisplaySync : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds requestTimeout{15000};

    explicit PosDisplaySync(QObject *parent = nullptr);
    ~PosDisplaySync() override;

    // POST of the cart map to the terminal's sync address.
    QCoro::Task<void> pushCart(qint64 branchId, QJsonObject cart, QString serverUrl, QString terminalToken,
                               QString terminalCode);
    // DELETE of the same address.
    QCoro::Task<void> clearCart(qint64 branchId, QString serverUrl, QString terminalToken, QString terminalCode);

    // Server address without trailing "/" + "/api/v1/displays/sync/" + branch
    // + "/" + the code upper-cased, as one encoded segment. Empty when the
    // address or the code is blank.
    static QUrl syncUrl(qint64 branchId, const QString &serverUrl, const QString &terminalCode);

private:
    QNetworkAccessManager network;
};

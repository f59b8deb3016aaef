#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <QCoroTask>

#include <functional>

class CustomerDisplayLanService;

// Everything the QR display pairing page shows and does, read from the
// local-network display server and rebuilt on each of its changes.
class CustomerDisplaySetupPageState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString statusPillText READ statusPillText NOTIFY changed)
    Q_PROPERTY(QColor statusDotColor READ statusDotColor NOTIFY changed)
    Q_PROPERTY(QColor statusPillColor READ statusPillColor NOTIFY changed)
    Q_PROPERTY(QString scanArea READ scanArea NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString pairingData READ pairingData NOTIFY changed)
    Q_PROPERTY(QString connectionTitle READ connectionTitle NOTIFY changed)
    Q_PROPERTY(QString connectionLine READ connectionLine NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString ipAddressText READ ipAddressText NOTIFY changed)
    Q_PROPERTY(QVariantList networkChips READ networkChips NOTIFY changed)
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)
    Q_PROPERTY(QString devicesHeader READ devicesHeader NOTIFY changed)

public:
    static constexpr qreal wideMinWidth = 980;
    static constexpr qreal tallMinHeight = 780;
    static constexpr qreal pillMinWindowWidth = 620;

    explicit CustomerDisplaySetupPageState(CustomerDisplayLanService *server, QObject *parent = nullptr);

    bool connected() const;
    // The one state every part of the page tells: "failed", "starting",
    // "waiting" (for a display) or "connected".
    QString phase() const;
    QString statusPillText() const;
    QColor statusDotColor() const;
    QColor statusPillColor() const;
    // "error", "qr", "paired" or "progress": what the scan card's area shows.
    QString scanArea() const;
    QString errorText() const;
    QString pairingData() const;
    QString connectionTitle() const;
    QString connectionLine() const;
    bool failed() const;
    QString ipAddressText() const;
    // {label, address, selected} per option; empty with one option or none.
    QVariantList networkChips() const;
    // {deviceId, name, detail} per connected display, in the server's order.
    QVariantList devices() const;
    QString devicesHeader() const;

    // "narrow", "wide" or "wideScroll" for the page body's size.
    Q_INVOKABLE static QString layoutFor(qreal width, qreal height);
    Q_INVOKABLE static qreal sideMargin(qreal width);
    Q_INVOKABLE static qreal contentWidth(qreal width);
    // The QR code's size before the wide layouts fit it into their card.
    Q_INVOKABLE static qreal qrSize(qreal width);

    // Not waited for; their outcome arrives through the server's changes.
    Q_INVOKABLE void start();
    Q_INVOKABLE void refreshPairingCode();
    Q_INVOKABLE void selectConnection(const QString &address);
    Q_INVOKABLE void restart();
    Q_INVOKABLE void disconnectDevice(const QString &deviceId);

signals:
    void changed();

private:
    // The value for the phase the page is in.
    template <typename T>
    T byPhase(T connected, T failed, T waiting, T starting) const;

    QPointer<CustomerDisplayLanService> server;
};

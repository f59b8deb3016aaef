#pragma once

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

#include "models/waiter_alert.h"

class PosController;

// What the new-order banner shows of one alert; pure, so the rules are
// tested without a screen.
struct NewOrderAlertBannerFacts
{
    bool marketplace = false;
    QString source; // trimmed, lower-cased
    QColor accent;
    QString title;
    QString description;
    QString number;
    QString body;
    QString metaLine;
    QString typeLabel;
    QString externalId;
    QString token;
    std::optional<QString> totalText;
    // The picture file of a built-in marketplace ("zomato.png"), else empty.
    QString headerImageFile;

    static NewOrderAlertBannerFacts of(const WaiterAlert &alert, const QString &currency, const QDateTime &now,
                                       bool dark);
    static QString typeLabelOf(const std::optional<QString> &orderType);
};

class QQuickItem;

// The state of NewOrderAlertBannerHost: the register controller's banner
// alert of a new order while it shows, its auto-close timer, and the
// dismissal that files it in the inbox and raises the next queued one.
class NewOrderAlertBannerState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString alertId READ alertId NOTIFY changed)
    Q_PROPERTY(bool marketplace READ marketplace NOTIFY changed)
    Q_PROPERTY(qreal dimOpacity READ dimOpacity NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString numberText READ numberText NOTIFY changed)
    Q_PROPERTY(bool numberIsBody READ numberIsBody NOTIFY changed)
    Q_PROPERTY(QString metaLine READ metaLine NOTIFY changed)
    Q_PROPERTY(QString typeLabel READ typeLabel NOTIFY changed)
    Q_PROPERTY(QString externalId READ externalId NOTIFY changed)
    Q_PROPERTY(QString token READ token NOTIFY changed)
    Q_PROPERTY(bool hasTotal READ hasTotal NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(int extraCount READ extraCount NOTIFY changed)
    Q_PROPERTY(QString headerImage READ headerImage NOTIFY changed)
    // Where the marketplace pictures lie; a missing file shows the truck icon.
    Q_PROPERTY(QString imageFolder READ imageFolder WRITE setImageFolder NOTIFY changed)
    // How long a banner stays, in ms; tests shorten them.
    Q_PROPERTY(int newOrderCloseMs READ newOrderCloseMs WRITE setNewOrderCloseMs NOTIFY changed)
    Q_PROPERTY(int marketplaceCloseMs READ marketplaceCloseMs WRITE setMarketplaceCloseMs NOTIFY changed)

public:
    explicit NewOrderAlertBannerState(QObject *parent = nullptr);

    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    // "now" of the ages; empty restores the wall clock.
    void setClock(std::function<QDateTime()> now) { m_clock = std::move(now); }

    bool shown() const { return m_alert.has_value(); }
    QString alertId() const { return m_alert ? m_alert->id : QString(); }
    bool marketplace() const { return m_facts.marketplace; }
    qreal dimOpacity() const { return m_facts.marketplace ? 0.34 : 0.22; }
    QColor accent() const { return m_facts.accent; }
    QString title() const { return m_facts.title; }
    QString description() const { return m_facts.description; }
    QString numberText() const { return m_facts.number.isEmpty() ? m_facts.body : m_facts.number; }
    bool numberIsBody() const { return m_facts.number.isEmpty(); }
    QString metaLine() const { return m_facts.metaLine; }
    QString typeLabel() const { return m_facts.typeLabel; }
    QString externalId() const { return m_facts.externalId; }
    QString token() const { return m_facts.token; }
    bool hasTotal() const { return m_facts.totalText.has_value(); }
    QString totalText() const { return m_facts.totalText.value_or(QString()); }
    int extraCount() const { return m_extraCount; }
    QString headerImage() const
    {
        return m_facts.headerImageFile.isEmpty() ? QString() : m_imageFolder + m_facts.headerImageFile;
    }
    QString imageFolder() const { return m_imageFolder; }
    void setImageFolder(const QString &folder);
    int newOrderCloseMs() const { return m_newOrderCloseMs; }
    void setNewOrderCloseMs(int ms);
    int marketplaceCloseMs() const { return m_marketplaceCloseMs; }
    void setMarketplaceCloseMs(int ms);
    bool autoCloseRunning() const { return m_autoClose.isActive(); }
    int autoCloseMs() const { return m_autoClose.interval(); }

    // The Dismiss button and the dim layer.
    Q_INVOKABLE void dismiss();
    // For pictures without a register: shows the alert (its JSON form) as if
    // it were the controller's banner, with no timer and nothing to dismiss.
    Q_INVOKABLE void showPreview(const QVariantMap &alert, int extraCount, const QString &currency);
    // A press or touch begun before the banner came ends on this layer:
    // lifted, it acts on nothing the banner now covers.
    Q_INVOKABLE void takePointer(QQuickItem *layer);

signals:
    void changed();

private:
    void refresh();
    void onAutoClose();
    QDateTime now() const;

    QPointer<PosController> m_controller;
    QMetaObject::Connection m_connection;
    std::optional<WaiterAlert> m_alert;
    NewOrderAlertBannerFacts m_facts;
    int m_extraCount = 0;
    QString m_currency = QStringLiteral("USD");
    QString m_imageFolder = QStringLiteral("qrc:/assets/images/integrations/");
    int m_newOrderCloseMs = 8000;
    int m_marketplaceCloseMs = 12000;
    QTimer m_autoClose;
    std::function<QDateTime()> m_clock;
};

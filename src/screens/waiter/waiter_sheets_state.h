#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// The table actions sheet: built from its arguments, it names the status,
// shows the table's facts and offers the actions that fit the status and ticket.
class WaiterTableActionsState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString status MEMBER m_status NOTIFY changed)
    Q_PROPERTY(QVariant order MEMBER m_order NOTIFY changed)
    Q_PROPERTY(QVariant capacity MEMBER m_capacity NOTIFY changed)
    Q_PROPERTY(QString currency MEMBER m_currency NOTIFY changed)
    // "{items} not sent" when lines of the ticket are held or not sent yet
    // (the hint then says so); `nothingSent` when none has reached the kitchen.
    Q_PROPERTY(QString unsentLabel MEMBER m_unsentLabel NOTIFY changed)
    Q_PROPERTY(bool nothingSent MEMBER m_nothingSent NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(QVariantMap colors READ colors NOTIFY changed)
    Q_PROPERTY(QString statusHint READ statusHint NOTIFY changed)
    Q_PROPERTY(QVariantList metaChips READ metaChips NOTIFY changed)
    Q_PROPERTY(QVariantMap primary READ primary NOTIFY changed)
    Q_PROPERTY(QVariantList more READ more NOTIFY changed)

public:
    explicit WaiterTableActionsState(QObject *parent = nullptr);
    void setClock(std::function<QDateTime()> now) { m_clock = std::move(now); }

    bool hasTicket() const { return m_order.isValid() && !m_order.isNull() && !m_order.toMap().isEmpty(); }
    QString statusLabel() const;
    QVariantMap colors() const;
    QString statusHint() const;
    QVariantList metaChips() const;
    QVariantMap primary() const;
    QVariantList more() const;

signals:
    void changed();

private:
    QVariantList choices() const;

    QString m_status = QStringLiteral("available");
    QVariant m_order;
    QVariant m_capacity;
    QString m_currency = QStringLiteral("USD");
    QString m_unsentLabel;
    bool m_nothingSent = false;
    std::function<QDateTime()> m_clock;
};

// The open-table dialog's guest count, 1 to 20.
class WaiterOpenTableState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int guests READ guests WRITE setGuests NOTIFY changed)
    Q_PROPERTY(QVariantList quickPicks READ quickPicks CONSTANT)
    Q_PROPERTY(QVariantMap availableColors READ availableColors CONSTANT)

public:
    static constexpr int maxGuests = 20;
    using QObject::QObject;

    int guests() const { return m_guests; }
    void setGuests(int guests);
    QVariantList quickPicks() const;
    QVariantMap availableColors() const;

signals:
    void changed();

private:
    int m_guests = 2;
};

// The KOT-sent confirmation's texts.
class WaiterKotSentState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString orderNumber MEMBER m_orderNumber NOTIFY changed)
    Q_PROPERTY(QString tableLabel MEMBER m_tableLabel NOTIFY changed)
    Q_PROPERTY(QString token MEMBER m_token NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed) // "" none

public:
    using QObject::QObject;
    QString headline() const;
    QString detail() const;
    Q_INVOKABLE static qreal sideMargin(qreal windowWidth) { return windowWidth >= 420 ? 48 : 28; }

signals:
    void changed();

private:
    QString m_orderNumber;
    QString m_tableLabel;
    QString m_token;
};

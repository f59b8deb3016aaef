/*
 * Holds what the payment sheet's view binds to: the mode, whether work is under way, the working
 * order, and one child state each for cash and split. Title and split permission are constant for
 * the sheet's life; the other properties share the single changed signal, so a change to one of
 * them has to emit it. The view's answer passes through resultFor to become a typed result.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "screens/payment/collect_payment_sheet.h"

class CashRegisterSheetState;
class PosController;
class SplitBillSheetState;

// The collect-payment sheet: the full amount through the embedded cash
// register, or split payments against the (once created) server order.
class CollectPaymentSheetState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString mode READ modeName NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool splitAllowed READ splitAllowed CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString bodyKey READ bodyKey NOTIFY changed)
    Q_PROPERTY(QObject *cashState READ cashStateObject NOTIFY changed)
    Q_PROPERTY(QObject *splitState READ splitStateObject NOTIFY changed)
    Q_PROPERTY(bool splitLoadFailed READ splitLoadFailed NOTIFY changed)

public:
    struct Config
    {
        std::optional<QJsonObject> order;
        // Optional, so that no amount given stays distinct from an amount of 0.
        std::optional<double> amountDue;
        CollectPaymentCreateOrder createOrder;
        QString currency = QStringLiteral("USD");
        TipSettings tipSettings;
        QList<PaymentGatewayOption> gateways;
        std::optional<QString> orderLabel;
        QString summary;
        std::optional<CollectPaymentMode> initialMode;
        bool offline = false;
        bool splitAllowed = true;
        std::optional<PaymentSheetChoice> choice;
        std::function<void(PaymentSheetChoice)> chosen;
        // The cart's order, already placed by this Pay request.
        std::optional<QJsonObject> placedOrder;
    };

    CollectPaymentSheetState(Config config, PosController *controller, QObject *parent = nullptr);
    ~CollectPaymentSheetState() override;

    CollectPaymentMode mode() const { return m_mode; }
    QString modeName() const { return m_mode == CollectPaymentMode::split ? QStringLiteral("split") : QStringLiteral("full"); }
    bool busy() const { return m_busy; }
    bool splitAllowed() const { return m_config.splitAllowed; }
    QString title() const;
    QString subtitle() const;
    QString bodyKey() const;
    const std::optional<QJsonObject> &workingOrder() const { return m_workingOrder; }
    double fullAmountDue() const;
    CashRegisterSheetState *cashState() const { return m_cash; }
    SplitBillSheetState *splitState() const { return m_split; }
    // Defined out of line because the child classes are only forward declared here: turning their
    // pointers into QObject pointers needs the full types.
    QObject *cashStateObject() const;
    QObject *splitStateObject() const;
    // Derived, not stored: split mode with no order and no work under way reads as a failed load.
    // Code that switches to split has to set busy before it emits changed, or the view shows a
    // failure while the order is still on its way.
    bool splitLoadFailed() const { return m_mode == CollectPaymentMode::split && !m_busy && !m_workingOrder; }
    int createOrderCalls() const { return m_createCalls; }

    Q_INVOKABLE void setMode(const QString &mode);
    void changeMode(CollectPaymentMode mode);

    // What the sheet closed with, from the answer its view gave.
    CollectPaymentResult resultFor(const QVariant &answer) const;

signals:
    void changed();
    // The sheet is to close with no answer.
    void withdrawn();

private:
    void rebuildViews();
    void makeCashView(std::optional<PaymentSheetChoice> choice);
    void followSplitFigures();

    Config m_config;
    // Turns null when the controller is destroyed, so it needs a check before each use.
    QPointer<PosController> m_controller;
    CollectPaymentMode m_mode = CollectPaymentMode::full;
    std::optional<QJsonObject> m_workingOrder;
    bool m_busy = false;
    bool m_createdOrder = false;
    int m_createCalls = 0;
    // A plain pointer, unlike the controller's: it does not turn null when the child is destroyed,
    // so it has to be reset together with the child.
    CashRegisterSheetState *m_cash = nullptr;
    SplitBillSheetState *m_split = nullptr;
};

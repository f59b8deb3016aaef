#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <tuple>

class CartQuickPaySettings;
class PosController;

// The cart footer: totals rows, the amount to pay, the quick-pay pills and
// the Hold and Pay rules. Pay and quick pay go out as signals; the footer
// awaits nothing itself.
class CartFooterPaneState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(QObject *quickPaySettings READ quickPaySettingsObject WRITE setQuickPaySettingsObject NOTIFY changed)
    Q_PROPERTY(bool hasQuickPay READ hasQuickPay WRITE setHasQuickPay NOTIFY changed)
    Q_PROPERTY(bool hasPark READ hasPark WRITE setHasPark NOTIFY changed)
    Q_PROPERTY(QString primaryActionLabel READ primaryActionLabel WRITE setPrimaryActionLabel NOTIFY changed)

    Q_PROPERTY(QVariantList totalsRows READ totalsRows NOTIFY changed)
    Q_PROPERTY(QString dueLabel READ dueLabel NOTIFY changed)
    Q_PROPERTY(QString dueText READ dueText NOTIFY changed)
    Q_PROPERTY(QString subtotalBoxLabel READ subtotalBoxLabel NOTIFY changed)
    Q_PROPERTY(QString subtotalBoxValue READ subtotalBoxValue NOTIFY changed)
    Q_PROPERTY(bool payEnabled READ payEnabled NOTIFY changed)
    Q_PROPERTY(bool holdEnabled READ holdEnabled NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString effectiveMethod READ effectiveMethod NOTIFY changed)
    Q_PROPERTY(bool showQuickPayRow READ showQuickPayRow NOTIFY changed)
    Q_PROPERTY(QVariantList quickPayPills READ quickPayPills NOTIFY changed)
    Q_PROPERTY(QVariantList handheldButtons READ handheldButtons NOTIFY changed)
    Q_PROPERTY(QString payLabel READ payLabel NOTIFY changed)

public:
    explicit CartFooterPaneState(QObject *parent = nullptr);

    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    void setController(PosController *controller);
    QObject *quickPaySettingsObject() const;
    void setQuickPaySettingsObject(QObject *settings);
    void setQuickPaySettings(CartQuickPaySettings *settings);
    bool hasQuickPay() const { return m_hasQuickPay; }
    void setHasQuickPay(bool has);
    bool hasPark() const { return m_hasPark; }
    void setHasPark(bool has);
    QString primaryActionLabel() const { return m_primaryActionLabel; }
    void setPrimaryActionLabel(const QString &label);

    // label, value, highlight, gap (a small gap before the row).
    QVariantList totalsRows() const;
    QString dueLabel() const;
    QString dueText() const;
    QString subtotalBoxLabel() const;
    QString subtotalBoxValue() const;
    bool payEnabled() const;
    bool holdEnabled() const;
    bool submitting() const;
    bool partlyPaid() const;
    QString effectiveMethod() const;
    bool showQuickPayRow() const { return m_hasQuickPay && m_primaryActionLabel.isEmpty(); }
    // key, label, icon, highlighted.
    QVariantList quickPayPills() const;
    // The handheld action row: key, label, icon, color.
    QVariantList handheldButtons() const;
    QString payLabel() const;

    Q_INVOKABLE static bool narrowRow(qreal width) { return width < 280; }
    Q_INVOKABLE static bool shortcutHints(bool desktop, qreal width) { return desktop && width >= 300; }

    // A pill makes its method the remembered one (and the controller's selected method); it does not pay.
    Q_INVOKABLE void chooseQuickPay(const QString &key);
    // Pay with the effective quick-pay method, or the primary action.
    Q_INVOKABLE void pressPay();
    Q_INVOKABLE void pressHold();
    Q_INVOKABLE void pressQuickPay(const QString &key);

signals:
    void changed();
    void payRequested();
    void quickPayRequested(const QString &method);
    void parkRequested();

private:
    struct Observed
    {
        int revision = -1;
        bool submitting = false;
        double amountDue = 0;
        QString currency;
        double discount = 0;
        QString serviceLabel;
        QString orderType;
        bool hasDiscount = false;
        double discountValue = 0;
        double amountPaid = 0;
        bool operator==(const Observed &) const = default;
    };
    Observed observe() const;
    void onControllerChanged();
    // Keeps the controller's selected method (the pay key's) on what Pay uses.
    void syncSelectedMethod();
    QString currency() const;
    QStringList visibleKeys() const;

    QPointer<PosController> m_controller;
    QPointer<CartQuickPaySettings> m_quickPay;
    QMetaObject::Connection m_controllerConnection;
    QMetaObject::Connection m_quickPayConnection;
    Observed m_seen;
    bool m_hasQuickPay = false;
    bool m_hasPark = false;
    QString m_primaryActionLabel;
    QString m_remembered = QStringLiteral("cash");
};

#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

#include "models/bootstrap.h"
#include "models/payment_submission.h"
#include "models/venue.h"
#include "screens/payment/money_input.h"

// One payment for a known amount: method, tip, and for cash the tendered
// amount with its change. Confirming gives a PaymentSubmission; the sheet
// calls no server.
class CashRegisterSheetState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY changed)
    Q_PROPERTY(QString labelPill READ labelPill CONSTANT)
    Q_PROPERTY(QString grandTotalText READ grandTotalText NOTIFY changed)
    Q_PROPERTY(QString amountWithTipText READ amountWithTipText NOTIFY changed)
    Q_PROPERTY(bool showTipSection READ showTipSection CONSTANT)
    Q_PROPERTY(QString tipHeaderAmount READ tipHeaderAmount NOTIFY changed)
    Q_PROPERTY(QVariantList tipChips READ tipChips NOTIFY changed)
    Q_PROPERTY(bool customTipActive READ customTipActive NOTIFY changed)
    Q_PROPERTY(QString customTipText READ customTipText WRITE setCustomTipText NOTIFY changed)
    Q_PROPERTY(QString customTipNote READ customTipNote NOTIFY changed)
    Q_PROPERTY(QVariantList methods READ methods NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    Q_PROPERTY(bool cashSelected READ cashSelected NOTIFY changed)
    Q_PROPERTY(QVariantList quickAdds READ quickAdds CONSTANT)
    Q_PROPERTY(QString tenderedText READ tenderedText WRITE setTenderedText NOTIFY changed)
    Q_PROPERTY(QString tenderedNote READ tenderedNote NOTIFY changed)
    Q_PROPERTY(bool cashOk READ canSubmitCash NOTIFY changed)
    Q_PROPERTY(QString changeText READ changeText NOTIFY changed)
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY changed)
    Q_PROPERTY(QString detailHelp READ detailHelp NOTIFY changed)
    Q_PROPERTY(QString detailIcon READ detailIcon NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QString primaryIcon READ primaryIcon NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)

public:
    struct Config
    {
        double amountDue = 0;
        QString currency = QStringLiteral("USD");
        TipSettings tipSettings;
        QList<PaymentGatewayOption> gateways;
        bool offline = false;
        std::optional<QString> orderLabel;
        QString summary;
        bool embedded = false;
        bool payLaterAllowed = false;
        // Set again from an earlier sheet: method, tip, and the cash
        // tendered while it still covers the total.
        std::optional<PaymentSheetChoice> choice;
    };

    explicit CashRegisterSheetState(Config config, QObject *parent = nullptr);

    struct Method
    {
        QString id;
        QString label;
        QString subtitle;
        QString icon;
    };
    QList<Method> offeredMethods() const;
    // By the normalised currency: JPY/KRW/VND/IDR, INR, KWD/BHD/OMR, else 5 10 20 50.
    static QList<double> quickAddAmounts(const QString &currency);
    static QString quickAddLabel(const QString &currency, double amount);
    static QString tipChipLabel(double percent);

    bool embedded() const { return m_config.embedded; }
    QString headerTitle() const;
    QString headerSubtitle() const;
    QString labelPill() const;
    double tipAmount() const;
    double grandTotal() const;
    double tendered() const;
    bool canSubmitCash() const;
    // The cash check, and every field the payment takes holds an amount.
    bool canConfirm() const;
    double change() const;
    QString grandTotalText() const;
    QString amountWithTipText() const;
    bool showTipSection() const { return m_config.tipSettings.enabled && m_config.amountDue > 0; }
    QString tipHeaderAmount() const;
    QVariantList tipChips() const;
    bool customTipActive() const { return m_tipMode == u"custom"; }
    QString customTipText() const { return m_customTip.text(); }
    QString customTipNote() const { return customTipActive() ? m_customTip.note() : QString(); }
    QVariantList methods() const;
    QString selectedId() const { return m_selectedId; }
    // The offered method shown as selected: the selected id, else the first offered.
    QString shownMethodId() const;
    bool cashSelected() const { return shownMethodId() == u"cash"; }
    QVariantList quickAdds() const;
    QString tenderedText() const { return m_tendered.text(); }
    QString tenderedNote() const { return cashSelected() ? m_tendered.note() : QString(); }
    QString changeText() const;
    QString detailTitle() const;
    QString detailHelp() const;
    QString detailIcon() const;
    QString primaryLabel() const;
    QString primaryIcon() const;

    Q_INVOKABLE void selectMethod(const QString &id);
    Q_INVOKABLE void chooseTipNone();
    Q_INVOKABLE void chooseTipPreset(int index);
    Q_INVOKABLE void focusCustomTip();
    void setCustomTipText(const QString &text);
    Q_INVOKABLE void setExact();
    Q_INVOKABLE void quickAdd(int index);
    Q_INVOKABLE void clearTendered();
    void setTenderedText(const QString &text);

    // None while cash is short or a field holds no amount.
    std::optional<PaymentSubmission> submit() const;
    // What the cashier has set, for a sheet opened anew.
    PaymentSheetChoice choice() const;

signals:
    void changed();

private:
    void syncCash();
    void restore(const PaymentSheetChoice &choice);
    QString labelAndSummary() const;

    Config m_config;
    QString m_selectedId = QStringLiteral("cash");
    QString m_tipMode = QStringLiteral("none");
    std::optional<double> m_tipPercent;
    PosMoneyText m_customTip;
    PosMoneyText m_tendered;
    // The tendered field holds cash counted in by the cashier, not the exact amount.
    bool m_tenderByHand = false;
};

#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

#include <QCoroTask>

#include "models/bootstrap.h"
#include "models/payment_submission.h"
#include "screens/payment/money_input.h"
#include "screens/payment/order_due_check.h"

class PosApi;
class PosController;

// Records partial payments against a server order until it is paid. A QR
// gateway takes only the whole balance and is handed back to the caller.
class SplitBillSheetState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadErrorText NOTIFY changed)
    Q_PROPERTY(bool hasLoadError READ hasLoadError NOTIFY changed)
    Q_PROPERTY(bool paid READ paid NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(bool showPills READ showPills NOTIFY changed)
    Q_PROPERTY(QString paidSoFarText READ paidSoFarText NOTIFY changed)
    Q_PROPERTY(QString orderTotalText READ orderTotalText NOTIFY changed)
    Q_PROPERTY(QString dueNotice READ dueNotice NOTIFY changed)
    Q_PROPERTY(QVariantList payments READ paymentRows NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
    Q_PROPERTY(QString amountNote READ amountNote NOTIFY changed)
    Q_PROPERTY(QString noteText READ noteText WRITE setNoteText NOTIFY changed)
    Q_PROPERTY(QString tenderedText READ tenderedText WRITE setTenderedText NOTIFY changed)
    Q_PROPERTY(QString tenderedNote READ tenderedNote NOTIFY changed)
    Q_PROPERTY(QString tenderedHint READ tenderedHint NOTIFY changed)
    Q_PROPERTY(bool partial READ isPartial NOTIFY changed)
    Q_PROPERTY(QString selectedChip READ selectedChip NOTIFY changed)
    Q_PROPERTY(QString method READ method NOTIFY changed)
    Q_PROPERTY(QVariantList methods READ methodCards NOTIFY changed)
    Q_PROPERTY(bool cashOk READ canSubmitCash NOTIFY changed)
    Q_PROPERTY(QString changeText READ changeText NOTIFY changed)
    Q_PROPERTY(QString detailLabel READ detailLabel NOTIFY changed)
    Q_PROPERTY(QString detailAmount READ detailAmount NOTIFY changed)
    Q_PROPERTY(QString detailHelp READ detailHelp NOTIFY changed)
    Q_PROPERTY(bool detailQr READ isQrMethod NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QString primaryIcon READ primaryIcon NOTIFY changed)
    Q_PROPERTY(bool primaryEnabled READ primaryEnabled NOTIFY changed)

public:
    static constexpr int noteMaxLength = 80;

    // Loads the order's payment summary; by default the sheet's own server
    // client with the controller's session.
    using FetchPayments = std::function<QCoro::Task<QJsonObject>(qint64 orderId)>;

    SplitBillSheetState(QJsonObject order, QString currency, QList<PaymentGatewayOption> gateways,
                        PosController *controller, QObject *parent = nullptr, FetchPayments fetchPayments = {});
    ~SplitBillSheetState() override;

    bool loading() const { return m_loading; }
    bool submitting() const { return m_submitting; }
    QString loadErrorText() const { return m_loadError.value_or(QString()); }
    bool hasLoadError() const { return m_loadError.has_value(); }
    double remaining() const { return m_remaining; }
    double amountPaid() const { return m_amountPaid; }
    QString paymentStatus() const { return m_paymentStatus; }
    bool paid() const { return m_remaining <= 0.001 || m_paymentStatus == u"paid"; }
    QString remainingText() const;
    bool showPills() const { return m_amountPaid > 0 || !m_payments.isEmpty(); }
    QString paidSoFarText() const;
    QString orderTotalText() const;
    // The order's total as last read (it grows with a round).
    double orderTotal() const;
    // Why nothing was taken: the bill moved since the sheet read it.
    QString dueNotice() const { return m_dueNotice; }
    QVariantList paymentRows() const;
    QString amountText() const { return m_amount.text(); }
    // Why the amount is refused: unreadable, or above the balance.
    QString amountNote() const;
    void setAmountText(const QString &text);
    QString noteText() const { return m_noteText; }
    void setNoteText(const QString &text);
    QString tenderedText() const { return m_tendered.text(); }
    QString tenderedNote() const { return m_method == u"cash" ? m_tendered.note() : QString(); }
    void setTenderedText(const QString &text);
    QString tenderedHint() const;
    double charge() const;
    double tendered() const;
    bool isPartial() const;
    bool exceedsRemaining() const;
    // "full", "half", "third" or "".
    QString selectedChip() const;
    QString method() const { return m_method; }
    bool isQrMethod() const { return isQrMethodId(m_method); }
    bool isQrMethodId(const QString &id) const;
    QString methodLabel(const QString &id) const;
    QStringList methodIds() const;
    bool qrCardEnabled() const;
    QVariantList methodCards() const;
    bool canSubmitCash() const;
    // The amount, and for cash the tendered field, hold amounts (not an unfinished "1,25").
    bool fieldsHoldAmounts() const;
    double change() const;
    QString changeText() const;
    QString detailLabel() const { return methodLabel(m_method); }
    QString detailAmount() const;
    QString detailHelp() const;
    QString primaryLabel() const;
    QString primaryIcon() const;
    bool primaryEnabled() const;

    Q_INVOKABLE void load();
    Q_INVOKABLE void fillRemaining();
    Q_INVOKABLE void fillHalf();
    Q_INVOKABLE void fillThird();
    Q_INVOKABLE void selectMethod(const QString &id);
    Q_INVOKABLE void setExact();
    Q_INVOKABLE void quickAdd(double amount);
    Q_INVOKABLE void clearTendered();
    // Records the payment, or hands a QR gateway back (qrSubmission()).
    Q_INVOKABLE void recordPayment();
    // What "Cancel" closes with: true when paid.
    Q_INVOKABLE bool cancelResult() const { return paid(); }
    std::optional<PaymentSubmission> qrSubmission() const { return m_qrSubmission; }

    // The summary as the sheet applies it (public for the tests of the rule).
    void applySummary(const QJsonObject &summary);
    // The bill moved since the sheet read it: the order as it stands now,
    // its figures shown and why nothing was taken.
    void showDueMoved(const OrderDueMove &move);

signals:
    void changed();
    // The sheet closes with true (order paid), or hands the QR method back.
    void closeWithPaid();
    void closeWithQr();

private:
    void setCharge(double value);

    QJsonObject m_order;
    QString m_currency;
    QList<PaymentGatewayOption> m_gateways;
    QPointer<PosController> m_controller;
    PosApi *m_api = nullptr;
    FetchPayments m_fetchPayments;
    bool m_loading = true;
    bool m_submitting = false;
    std::optional<QString> m_loadError;
    QString m_method = QStringLiteral("cash");
    QList<QJsonObject> m_payments;
    double m_amountPaid = 0;
    double m_remaining = 0;
    QString m_paymentStatus;
    PosMoneyText m_amount;
    QString m_noteText;
    PosMoneyText m_tendered;
    std::optional<PaymentSubmission> m_qrSubmission;
    QString m_dueNotice;
    // The key of the part being recorded, kept until the server answers: a
    // part sent again after a lost reply is booked once.
    std::optional<QString> m_partKey;
};

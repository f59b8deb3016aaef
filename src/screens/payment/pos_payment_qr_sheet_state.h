#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/payment_submission.h"
#include "models/placed_order.h"
#include "models/session.h"
#include "screens/payment/pos_payment_qr_sheet.h"

class ConnectivityService;
class CustomerDisplayBroker;
class PaymentSessionManager;
class PosApi;

// The payment QR sheet: shows the order's UPI QR, counts its lifetime down,
// polls the payment status, mirrors the QR on the customer displays and keeps
// a payment session. It ends once, with one result, one session move and one
// display call; anything that answers after the end is dropped.
class PosPaymentQrSheetState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool printing READ printing NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool showingQr READ showingQr NOTIFY changed)
    Q_PROPERTY(QString errorText READ shownErrorText NOTIFY changed)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY changed)
    Q_PROPERTY(int totalSeconds READ totalSeconds NOTIFY changed)
    Q_PROPERTY(double timerProgress READ timerProgress NOTIFY changed)
    Q_PROPERTY(QString timerLabel READ timerLabel NOTIFY changed)
    Q_PROPERTY(bool hurry READ hurry NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QString orderLabel READ orderLabel CONSTANT)
    Q_PROPERTY(QString gatewayName READ gatewayName NOTIFY changed)
    Q_PROPERTY(QString scanHint READ scanHint NOTIFY changed)
    Q_PROPERTY(QString gatewayLogoUrl READ gatewayLogoUrl NOTIFY changed)
    Q_PROPERTY(QString qrImageUrl READ qrImageUrl NOTIFY changed)
    Q_PROPERTY(QString upiLink READ upiLink NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    // The app's connectivity service (QML hands it over).
    Q_PROPERTY(QObject *connectivity READ connectivityObject WRITE setConnectivity NOTIFY changed)
    // The server does not answer: a payment made now shows only once it does.
    Q_PROPERTY(bool serverUnreachable READ serverUnreachable NOTIFY changed)

public:
    struct Services
    {
        PaymentSessionManager *sessions = nullptr; // default: the process-wide manager
        CustomerDisplayBroker *displays = nullptr; // default: the process-wide broker
        std::function<QDateTime()> clock; // UTC; default: the system clock
        std::chrono::milliseconds countdownInterval{1000};
        std::chrono::milliseconds pollInterval{5000};
        // The slip printer; default: the receipt printer of this build.
        std::function<QCoro::Task<void>(qint64 orderId, QString serverUrl, PosSession session)> printSlip;
        // Asks before cancelling; answers true when confirmed. The question
        // goes, unanswered, when the object `question` does (the sheet ended).
        std::function<void(const QString &gatewayName, QObject *question, std::function<void(bool)> answer)>
            confirmCancel;
    };

    PosPaymentQrSheetState(PosPaymentQrRequest request, Services services, QObject *parent = nullptr);
    ~PosPaymentQrSheetState() override;

    // Starts the countdown and shows, adopts or loads the QR.
    void start();

    bool loading() const { return m_loading; }
    bool printing() const { return m_printing; }
    bool checking() const { return m_checking; }
    bool showingQr() const { return !m_errorText && qrShowable(m_payment); }
    QString shownErrorText() const;
    int secondsLeft() const { return m_secondsLeft; }
    int totalSeconds() const { return m_totalSeconds; }
    double timerProgress() const;
    QString timerLabel() const { return timerLabelFor(m_secondsLeft); }
    bool hurry() const { return m_secondsLeft <= 60; }
    double shownAmount() const;
    QString amountText() const;
    QString orderLabel() const;
    QString gateway() const;
    QString gatewayName() const;
    // What the customer scans with: a UPI app, or the phone's camera for a
    // gateway's pay page.
    QString scanHint() const;
    QString gatewayLogoUrl() const;
    // Only an http(s) address is ever loaded.
    QString qrImageUrl() const;
    QString upiLink() const;
    bool closed() const { return m_closed; }
    QObject *connectivityObject() const;
    void setConnectivity(QObject *service);
    bool serverUnreachable() const;
    const std::optional<PosOrderPaymentInfo> &payment() const { return m_payment; }
    const std::optional<QString> &paymentSessionId() const { return m_paymentSessionId; }
    const std::optional<PosPaymentQrClose> &result() const { return m_result; }

    // What a sheet that saw the order paid queues, before anyone hears of it.
    static void queuePaidPrints(const PosPaymentQrRequest &request, const std::optional<PlacedPosOrder> &paid);
    static QString timerLabelFor(int seconds);
    static bool qrShowable(const std::optional<PosOrderPaymentInfo> &payment);
    static QString logoUrlFor(const QString &gateway, const QString &serverUrl);
    double orderAmount() const;
    std::optional<PosOrderPaymentInfo> paymentFromActiveSession() const;

    Q_INVOKABLE void retry();
    Q_INVOKABLE void cancelPayment();
    Q_INVOKABLE void holdAndNewOrder();
    Q_INVOKABLE void printSlip();
    // The sheet was taken down from outside: timers stop, and the displays
    // hear "cancelled" unless they already heard how it ended.
    void takeDown();

signals:
    void changed();
    // The sheet closed itself; result() holds how.
    void finished();

private:
    bool upiGateway() const;
    QDateTime now() const;
    void showPayment(const PosOrderPaymentInfo &payment);
    void pushHardwareQr(const PosOrderPaymentInfo &payment);
    void persistPaymentSession(const PosOrderPaymentInfo &payment);
    QCoro::Task<void> runPersist(PosOrderPaymentInfo payment, int generation);
    void startPolling();
    void onPollTick();
    void onCountdownTick();
    void loadQr();
    void closeWith(PosPaymentQrClose result);
    void closeWithFailure();
    void releaseDisplay(const QString &how);
    double amountOf(const PosOrderPaymentInfo &payment) const;

    PosPaymentQrRequest m_request;
    Services m_services;
    PosApi *m_api = nullptr;
    std::optional<PosOrderPaymentInfo> m_payment;
    bool m_loading = false;
    bool m_printing = false;
    bool m_checking = false;
    std::optional<QString> m_errorText;
    int m_secondsLeft = 300;
    int m_totalSeconds = 300;
    bool m_displayReleased = false;
    std::optional<QString> m_paymentSessionId;
    int m_writeStarted = 0;
    int m_writeFinished = 0;
    QTimer m_pollTimer;
    QTimer m_countdownTimer;
    bool m_closed = false;
    bool m_ending = false; // an ending is under way; no other may start
    // The open "Cancel payment?" question lives as long as this object.
    QPointer<QObject> m_cancelQuestion;
    std::optional<PosPaymentQrClose> m_result;
    QPointer<ConnectivityService> m_connectivity;
    QMetaObject::Connection m_connectivityWatch;
    // The last request of this sheet got no reply (the server or the way to it is down).
    bool m_noReply = false;

signals:
    void sessionWriteFinished();
};

/*
 * Exposes one order to the view as read-only properties that share a single change signal, so one
 * emit makes each binding read its value again. User actions enter through invokable methods that
 * return nothing, and the actions that must wait have a counterpart returning a QCoro task that
 * other code can await. Printing, dialogs and toasts are reached through the callables in
 * Neighbours, so the panel can run with replacements for them. The flags at the end follow
 * loading, starting and closing.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/admin_models.h"
#include "models/session.h"
#include "services/printing/print_job_coordinator.h"
#include "widgets/pos_cancel_order_dialog_state.h"
#include "widgets/pos_standard_dialogs.h"

// The pointers below need only these names; code that calls into either controller must include
// its header.
class PosAdminController;
class PosController;

// The back office's order detail panel: one order as the controller holds
// it, its workflow, payment card, payment log, status history and items, and
// every action on it. Server work goes through the controller.
class AdminOrderDetailState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool showError READ showError NOTIFY changed)
    Q_PROPERTY(bool showOrder READ showOrder NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString numberTitle READ numberTitle NOTIFY changed)
    Q_PROPERTY(QString tokenLine READ tokenLine NOTIFY changed)
    Q_PROPERTY(QString headerTotal READ headerTotal NOTIFY changed)
    Q_PROPERTY(QVariantList metaRows READ metaRows NOTIFY changed)
    Q_PROPERTY(QVariantMap workflow READ workflow NOTIFY changed)
    Q_PROPERTY(QVariantList statusHistory READ statusHistory NOTIFY changed)
    Q_PROPERTY(bool showPrintRow READ showPrintRow NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(QString paymentValue READ paymentValue NOTIFY changed)
    Q_PROPERTY(int paymentIndex READ paymentIndex NOTIFY changed)
    Q_PROPERTY(QVariantList paymentOptions READ paymentOptions NOTIFY changed)
    Q_PROPERTY(QString paymentStatus READ paymentStatus NOTIFY changed)
    Q_PROPERTY(QString methodLine READ methodLine NOTIFY changed)
    Q_PROPERTY(bool canCheckPayment READ canCheckPayment NOTIFY changed)
    Q_PROPERTY(QVariantMap paymentHistory READ paymentHistory NOTIFY changed)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)

public:
    // What the panel needs from its surroundings, as replaceable functions. An empty std::function
    // throws when called, so test a member first wherever it may be unset.
    struct Neighbours
    {
        std::function<QCoro::Task<void>(QString number, PosSession session)> printKot;
        std::function<QCoro::Task<void>(QString number, PosSession session)> printReceipt;
        std::function<void(PrintJobKind kind, QString number, qint64 orderId)> completeHandPrinted;
        std::function<void(QString message, bool error)> toast;
        // An empty optional means the dialog gave no result, which is not the same as a result
        // with empty fields.
        std::function<QCoro::Task<std::optional<PosCancelOrderResult>>()> cancelDialog;
        std::function<QCoro::Task<bool>(PosConfirmRequest)> confirm;
        // The gateway slugs of the bootstrap; the chosen method or none.
        std::function<QCoro::Task<std::optional<QString>>(QStringList gateways)> markPaidMethod;

        // printJobs: the coordinator that hears of orders printed by hand, or none.
        static Neighbours standard(PrintJobCoordinator *printJobs);
    };

    // Key, summary and neighbours come by value and are held as members, so they do not depend on
    // the caller's variables.
    AdminOrderDetailState(PosAdminController *controller, PosController *posController, QString orderKey,
                          AdminOrderSummary summary, Neighbours neighbours, QObject *parent = nullptr);
    ~AdminOrderDetailState() override;

    // The panel has closed: nothing more is shown or toasted.
    void dispose();
    bool isShown() const { return !m_disposed; }

    // Refers into this object: copy the key before holding it across a wait that the panel may not
    // outlive.
    const QString &orderKey() const { return m_orderKey; }
    PosAdminController *controller() const;
    std::optional<QJsonObject> order() const;
    bool loading() const { return m_loading; }
    bool showError() const;
    bool showOrder() const;
    QString errorText() const;
    QString numberTitle() const;
    QString tokenLine() const;
    QString headerTotal() const;
    QVariantList metaRows() const;
    QVariantMap workflow() const;
    QVariantList statusHistory() const;
    bool showPrintRow() const;
    bool busy() const;
    bool canManage() const;
    QString paymentValue() const;
    int paymentIndex() const;
    QVariantList paymentOptions() const;
    QString paymentStatus() const;
    QString methodLine() const;
    bool canCheckPayment() const;
    QVariantMap paymentHistory() const;
    QVariantList items() const;
    QString totalText() const;
    QString currency() const;

    Q_INVOKABLE bool compactStepper(qreal width) const;
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void printKot();
    Q_INVOKABLE void printReceipt();
    Q_INVOKABLE void setStatus(const QString &status);
    Q_INVOKABLE void cancelOrder();
    Q_INVOKABLE void reopenOrder();
    Q_INVOKABLE void changePaymentStatus(const QString &status);
    Q_INVOKABLE void checkPayment();

    QCoro::Task<void> fetch();
    QCoro::Task<void> print(PrintJobKind kind);
    // Status, reason and note come by value because a coroutine keeps such parameters in its own
    // frame; a reference could dangle once the caller has moved on.
    QCoro::Task<bool> setStatusAsync(QString status, std::optional<QString> reason = std::nullopt,
                                     std::optional<QString> note = std::nullopt);
    QCoro::Task<void> cancelOrderAsync();
    QCoro::Task<void> reopenOrderAsync();
    QCoro::Task<void> changePaymentStatusAsync(QString status);
    QCoro::Task<void> checkPaymentAsync();

signals:
    void changed();

private:
    // Lets readers look up fields directly, without testing the optional of order() first.
    QJsonObject current() const; // the order, or an empty map
    QString orderNumber() const;
    void toast(const QString &message, bool error);
    void runDetached(QCoro::Task<void> task);

    // Both pointers turn null when their controller is destroyed, so test them before use, and
    // again after a co_await.
    QPointer<PosAdminController> m_controller;
    QPointer<PosController> m_pos;
    QString m_orderKey;
    AdminOrderSummary m_summary;
    Neighbours m_neighbours;
    // Starts true, so the view shows loading and not an empty panel before the first fetch.
    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_started = false;
    // Kept apart from destruction: a task that resumes after closing may still find the object
    // alive and must then stay quiet.
    bool m_disposed = false;
};

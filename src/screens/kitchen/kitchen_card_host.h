#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "models/kitchen_models.h"

#include "providers/pos_controller.h"
#include "services/printing/print_job_coordinator.h"
#include "widgets/pos_standard_dialogs.h"

#include "providers/kitchen_controller.h"

Q_DECLARE_METATYPE(KitchenBoardOrder)

// What hosts kitchen ticket cards (the board, the docked panel): it follows
// the kitchen controller, hands each card its ticket, lane and labels, and
// carries the cards' actions to the controller. Subclasses rebuild their
// lists in rebuild(); a 30 s tick rebuilds too, so waiting times move on
// between polls.
class KitchenCardHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(QObject *posController READ posControllerObject WRITE setPosControllerObject NOTIFY changed)
    Q_PROPERTY(QObject *printJobs READ printJobsObject WRITE setPrintJobsObject NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY changed)
    Q_PROPERTY(bool showError READ showError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    // Prints a ticket's KOT; alive() tells whether the card that asked is still shown.
    using PrintKot = std::function<QCoro::Task<void>(KitchenBoardOrder order, std::function<bool()> alive)>;

    explicit KitchenCardHost(QObject *parent = nullptr);
    ~KitchenCardHost() override;

    KitchenController *controller() const { return m_controller; }
    void setController(KitchenController *controller);
    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);

    PosController *posController() const { return m_pos; }
    void setPosController(PosController *controller);
    QObject *posControllerObject() const;
    void setPosControllerObject(QObject *object);
    QObject *printJobsObject() const;
    void setPrintJobsObject(QObject *object);

    // Unset: the saved printer through the register's session (tests put their own).
    void setPrintKot(PrintKot print) { m_printKot = std::move(print); }
    // The question before an unpaid order is handed over; unset: the shared dialog.
    void setConfirm(std::function<QCoro::Task<bool>(PosConfirmRequest)> confirm) { m_confirm = std::move(confirm); }
    QCoro::Task<void> printKot(KitchenBoardOrder order, std::function<bool()> alive);

    bool refreshing() const;
    // Only until the first board arrived.
    bool showSpinner() const;
    // A failure while no ticket is left to show; with tickets they stay on screen.
    bool showError() const;
    QString errorText() const;

    // Tickets opened whole, by ticket key: a card stays open when its ticket
    // changes lane or its card is made anew (a lane that scrolled it away).
    bool isExpanded(qint64 ticketKey) const { return m_expanded.contains(ticketKey); }
    void setExpanded(qint64 ticketKey, bool on);

    static QVariant wrap(const KitchenBoardOrder &order) { return QVariant::fromValue(order); }
    static std::optional<KitchenBoardOrder> unwrap(const QVariant &value);

    // One card's inputs: the ticket, its lane and the lane's labels and targets.
    static QVariantMap entryFor(const KitchenBoardOrder &order, const KitchenLane &lane,
                                const QDateTime &now = QDateTime::currentDateTime());

    // The cards' actions; each runs detached and never throws.
    Q_INVOKABLE virtual void advance(const QVariant &order, const QString &laneKey, const QString &status);
    Q_INVOKABLE virtual void bump(const QVariant &order);
    // An empty status lets the controller toggle the line's readiness.
    Q_INVOKABLE virtual void toggleItem(const QVariant &order, qint64 itemId, const QString &status);
    // The error view's "Refresh": refreshes while running, else starts again.
    Q_INVOKABLE void retry();

signals:
    void changed();

protected:
    virtual void rebuild() = 0;
    void runDetached(QCoro::Task<void> task);
    std::optional<KitchenLane> laneForKey(const QString &key) const;

private:
    void onControllerChanged();
    // The restaurant's currency: the register's bootstrap, else the kitchen's; empty when neither says.
    QString currencyCode() const;
    // Runs handOver once the question before an unpaid order leaves the pass is answered yes.
    QCoro::Task<void> afterHandOver(KitchenBoardOrder order, QString button, std::function<QCoro::Task<void>()> handOver);

    QPointer<KitchenController> m_controller;
    QPointer<PosController> m_pos;
    QPointer<PrintJobCoordinator> m_printJobs;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_refusedConnection;
    QTimer m_tick;
    PrintKot m_printKot;
    std::function<QCoro::Task<bool>(PosConfirmRequest)> m_confirm;
    QSet<qint64> m_expanded;
};

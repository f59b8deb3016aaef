/*
 * Holds the filter, search, paging and refresh state of an orders list and exposes it to QML. The
 * properties, apart from the constant card model, share one notify signal, so a single emission
 * makes bindings re-read them together. Results come from a controller this object does not own;
 * the clock and the detail panel arrive as replaceable functions. Two timers belong to the object,
 * one for delayed searching and one for the repeating refresh, and disposing ends both before the
 * object goes.
 */
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "models/admin_models.h"
#include "screens/cart/pos_row_model.h"

class PosAdminController;
class PosController;

// Both values are typed durations, so a caller can pass seconds and have them converted to
// milliseconds without loss.
struct AdminOrdersTimings
{
    std::chrono::milliseconds debounce{400};
    std::chrono::milliseconds refresh{10000};
};

// The back office's orders list: filters, search, the summary line, the
// pager and the silent refresh, over the shell's controller. The page itself
// is the controller's.
class AdminOrdersState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(QVariantList periodChips READ periodChips NOTIFY changed)
    Q_PROPERTY(QVariantList paymentChips READ paymentChips NOTIFY changed)
    Q_PROPERTY(QVariantList statusChips READ statusChips NOTIFY changed)
    Q_PROPERTY(QVariantList partnerChips READ partnerChips NOTIFY changed)
    Q_PROPERTY(bool hasPage READ hasPage NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString autoRefreshText READ autoRefreshText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY changed)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    // The cards as rows updated in place: the list keeps its scroll over the 10 s refresh.
    Q_PROPERTY(QObject *cardModel READ cardModel CONSTANT)
    Q_PROPERTY(bool showPager READ showPager NOTIFY changed)
    Q_PROPERTY(QString pageLabel READ pageLabel NOTIFY changed)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY changed)
    Q_PROPERTY(bool canNext READ canNext NOTIFY changed)
    Q_PROPERTY(bool detailOpen READ detailOpen NOTIFY changed)

public:
    // An empty std::function throws std::bad_function_call when it is invoked, so whoever fills
    // this struct by hand must set both members.
    struct Neighbours
    {
        // Shows the detail panel over the list; completes when it has closed.
        std::function<QCoro::Task<void>(PosAdminController *, qint64 orderId, AdminOrderSummary)> openDetail;
        std::function<QDateTime()> now;

        static Neighbours standard();
    };

    static const QStringList &statusKeys();
    static QString periodLabel(const QString &period);
    static QString paymentLabel(const QString &payment);

    AdminOrdersState(PosAdminController *controller, PosController *posController, Neighbours neighbours,
                     AdminOrdersTimings timings = {}, QObject *parent = nullptr);
    AdminOrdersState(PosAdminController *controller, PosController *posController, QObject *parent = nullptr);
    ~AdminOrdersState() override;

    // Stops the timers; nothing is redrawn after it.
    void dispose();

    QString searchText() const { return m_searchText; }
    QString period() const { return m_period; }
    QString payment() const { return m_payment; }
    // An empty optional is a different value from an engaged empty string, so compare it with
    // nullopt rather than testing the text.
    std::optional<QString> statusFilter() const { return m_status; }
    std::optional<QString> partnerFilter() const { return m_partner; }
    QVariantList periodChips() const;
    QVariantList paymentChips() const;
    QVariantList statusChips() const;
    QVariantList partnerChips() const;
    bool hasPage() const;
    QString summary() const;
    QString autoRefreshText() const;
    QString error() const;
    bool loading() const;
    bool showSpinner() const;
    bool showEmpty() const;
    QVariantList cards() const;
    // Points at a member, so the address stays the same for the life of this object and ends with
    // it; a receiver must not delete it.
    QObject *cardModel() { return &m_cardModel; }
    bool showPager() const;
    QString pageLabel() const;
    bool canPrevious() const;
    bool canNext() const;
    bool detailOpen() const { return m_detailOpen; }
    // True from the moment the debounce timer is started until it fires or is stopped.
    bool searchPending() const { return m_debounce.isActive(); }
    // The const reference lets a caller read the interval and whether the timer runs, but not
    // start or stop it.
    const QTimer &autoRefreshTimer() const { return m_autoRefresh; }
    const QTimer &debounceTimer() const { return m_debounce; }

    // The first load and the 10 s refresh.
    Q_INVOKABLE void start();
    Q_INVOKABLE void setSearchText(const QString &text);
    Q_INVOKABLE void submitSearch();
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void choosePeriod(const QString &key);
    Q_INVOKABLE void choosePayment(const QString &key);
    // "" for All.
    Q_INVOKABLE void chooseStatus(const QString &key);
    Q_INVOKABLE void togglePartner(const QString &provider);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void openOrder(qint64 orderId);
    Q_INVOKABLE void clearError();
    // One turn of the 10 s refresh.
    void autoRefreshTick();

    // Called bare it asks for page 1 with silent off. It returns a task, which C++ callers can
    // await, while the invokables for QML return void.
    QCoro::Task<void> reload(int page = 1, bool silent = false);
    QCoro::Task<void> openDetailAsync(qint64 orderId);

signals:
    void changed();

private:
    QString currency() const;
    int heldPage() const;
    void runDetached(QCoro::Task<void> task);

    // Neither controller is owned. A QPointer turns null when its object is destroyed, so test it
    // before use, and again after a co_await.
    QPointer<PosAdminController> m_controller;
    QPointer<PosController> m_pos;
    Neighbours m_neighbours;
    QString m_searchText;
    std::optional<QString> m_status;
    std::optional<QString> m_partner;
    // Holds the key, not the text shown; periodLabel() and paymentLabel() take such keys and
    // return strings.
    QString m_period = QStringLiteral("today");
    QString m_payment = QStringLiteral("all");
    QTimer m_debounce;
    QTimer m_autoRefresh;
    bool m_detailOpen = false;
    // The filters and page the cards show: another list starts over rather
    // than updating in place.
    QString m_shownList;
    // Empty at construction, so readers must handle the time before any refresh has been recorded.
    std::optional<QDateTime> m_lastRefreshed;
    bool m_disposed = false;
    // Each row wraps its card under "row", and the nested id, as text, is the row's key: {"row":
    // {"id": 42}} gives "42". A card without an id gives an empty key, so two such cards could not
    // be told apart.
    PosRowModel m_cardModel{{QStringLiteral("row")}, [](const QVariantMap &row) {
                                return row.value(QStringLiteral("row")).toMap().value(QStringLiteral("id")).toString();
                            }};
};

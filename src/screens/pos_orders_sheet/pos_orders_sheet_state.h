#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include "models/admin_models.h"
#include "models/payment_submission.h"
#include "screens/payment/cash_register_sheet.h"
#include "screens/payment/collect_payment_sheet.h"
#include "screens/payment/order_due_check.h"
#include "screens/payment/pos_payment_qr_sheet.h"
#include "screens/cart/pos_row_model.h"
#include "widgets/pos_standard_dialogs.h"

class PosController;
class PrintJobCoordinator;

// How the sheet is opened.
struct PosOrdersSheetOptions
{
    QString initialTab = QStringLiteral("held"); // "held", "orders" or "cancelled"
    bool deliveryOnly = false;
    QString initialFilter = QStringLiteral("today");
    bool preferSidePanel = false;
    bool embedded = false;
};

// The dialogs and sheets the actions open, and the printer calls. standard()
// wires the real ones; a test puts scripted answers in their place.
struct PosOrdersSheetNeighbours
{
    std::function<QCoro::Task<bool>(PosConfirmRequest)> confirm;
    std::function<QCoro::Task<std::optional<PosCancelOrderResult>>(bool paid, std::optional<QString> amountLabel)>
        cancelOrder;
    std::function<QCoro::Task<std::optional<PaymentSubmission>>(CashRegisterRequest)> cashRegister;
    std::function<QCoro::Task<CollectPaymentResult>(PosController *, CollectPaymentOrderRequest)> collectPayment;
    std::function<QCoro::Task<std::optional<PosPaymentQrClose>>(PosPaymentQrRequest)> paymentQr;
    // The back office's order detail panel: the latest order map, or none.
    std::function<QCoro::Task<std::optional<QJsonObject>>(QJsonObject order, qint64 id, AdminOrderSummary summary)>
        orderDetail;

    static PosOrdersSheetNeighbours standard();
};

struct PosOrdersSheetTimings
{
    std::chrono::milliseconds refresh{10000};
    // Waited when the server named no rest, plus the pad after any rest.
    std::chrono::milliseconds retryFallback{700};
    std::chrono::milliseconds retryPad{250};
};

// The register's list of held, recent and cancelled orders: loading, client
// filters, paging, the silent reload, and every action on one order. QML
// (PosOrdersSheet.qml) only lays it out. Orders stay the server's JSON maps.
class PosOrdersSheetState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString tab READ tab NOTIFY changed)
    Q_PROPERTY(bool heldTab READ isHeldTab NOTIFY changed)
    Q_PROPERTY(bool cancelledTab READ isCancelledTab NOTIFY changed)
    Q_PROPERTY(QString filter READ filter NOTIFY changed)
    Q_PROPERTY(bool onlineOnly READ onlineOnly NOTIFY changed)
    Q_PROPERTY(QString selectedPill READ selectedPill NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rowsVariant NOTIFY changed)
    Q_PROPERTY(QObject *rowModel READ rowModel CONSTANT)
    // Bumps on every change, so that bindings calling the per-order functions
    // below (on the cart, resuming) can depend on it.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(int heldCount READ heldCount NOTIFY changed)
    Q_PROPERTY(QString resumingKey READ resumingKey NOTIFY changed)
    Q_PROPERTY(bool deliveryOnly READ deliveryOnly CONSTANT)
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
    Q_PROPERTY(bool preferSidePanel READ preferSidePanel CONSTANT)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(QVariantList pills READ pills NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString headerIcon READ headerIcon NOTIFY changed)
    Q_PROPERTY(QColor headerColor READ headerColor NOTIFY changed)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY changed)
    Q_PROPERTY(QColor emptyAccent READ emptyAccent NOTIFY changed)
    Q_PROPERTY(bool showPaging READ showPaging NOTIFY changed)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY changed)
    Q_PROPERTY(bool canNext READ canNext NOTIFY changed)

public:
    static inline const QString heldTabId = QStringLiteral("held");
    static inline const QString ordersTabId = QStringLiteral("orders");
    static inline const QString cancelledTabId = QStringLiteral("cancelled");

    PosOrdersSheetState(PosController *controller, PrintJobCoordinator *printJobs, PosOrdersSheetOptions options,
                        PosOrdersSheetNeighbours neighbours = PosOrdersSheetNeighbours::standard(),
                        PosOrdersSheetTimings timings = {}, QObject *parent = nullptr);
    ~PosOrdersSheetState() override;

    // The first steps: tab, filter, cached held rows, first load, refresh timer.
    void start();
    // The first steps without loading: a fixed list for pictures of the sheet.
    void showSnapshot(const QList<QJsonObject> &rows, const QJsonObject &meta, std::optional<QString> error = {});
    // The sheet is no longer shown: timers stop and every late answer is dropped.
    void dispose();
    bool isShown() const { return m_shown; }

    // Hidden and suspended count as the background; a return reloads once.
    void onApplicationStateChanged(Qt::ApplicationState state);

    // page none: the current page.
    QCoro::Task<void> load(std::optional<int> page = std::nullopt, bool silent = false);

    // --- Derived values and texts (shared with the card) ---
    static std::optional<QString> nextAdvanceOf(const QJsonObject &order);
    static QString advanceLabelOf(const QString &status);
    static QString orderLabelOf(const QJsonObject &order);
    static std::optional<QString> orderDetailOf(const QJsonObject &order);
    static bool isLocalTicket(const QJsonObject &order);
    static bool isOnlineChannelOrder(const QJsonObject &order);
    static bool isMarketplaceDeliveryOrder(const QJsonObject &order, const QList<MarketplacePlatformInfo> &platforms);
    // The rest the rate-limit retry waits: the server's rest (or the
    // fallback) plus the pad.
    static std::chrono::milliseconds retryDelay(std::optional<std::chrono::milliseconds> rest,
                                                const PosOrdersSheetTimings &timings = {});
    // Payment map of a submission: method, cash tendered when given, tip above 0.
    static QJsonObject paymentMap(const PaymentSubmission &submission);

    QString tab() const { return m_tab; }
    bool isHeldTab() const { return m_tab == heldTabId; }
    bool isCancelledTab() const { return m_tab == cancelledTabId; }
    int pageSize() const;
    QString filter() const { return m_filter; }
    bool onlineOnly() const { return m_onlineOnly; }
    std::optional<QString> platformSource() const { return m_platformSource; }
    QString selectedPill() const { return m_onlineOnly ? QStringLiteral("online") : m_filter; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    int page() const { return m_page; }
    const QList<QJsonObject> &rows() const { return m_rows; }
    QVariantList rowsVariant() const;
    QObject *rowModel() { return &m_rowModel; }
    int revision() const { return m_revision; }
    const QJsonObject &meta() const { return m_meta; }
    int heldCount() const { return m_heldCount; }
    QString resumingKey() const { return m_resumingKey.value_or(QString()); }
    bool deliveryOnly() const { return m_options.deliveryOnly; }
    bool embedded() const { return m_options.embedded; }
    bool preferSidePanel() const { return m_options.preferSidePanel; }
    QString currency() const;
    int loadsInFlight() const { return m_loadsInFlight; }
    bool retryArmed() const { return m_retryTimer.isActive(); }

    QVariantList tabs() const;
    QVariantList pills() const;
    QString title() const;
    QString subtitle() const;
    QString headerIcon() const;
    QColor headerColor() const;
    QString emptyIcon() const;
    QString emptyTitle() const;
    QString emptySubtitle() const;
    QColor emptyAccent() const;
    bool showPaging() const;
    QString rangeText() const;
    QString pageText() const;
    bool canPrevious() const { return !m_loading && m_page > 1; }
    bool canNext() const;

    // --- User changes ---
    Q_INVOKABLE void selectTab(const QString &id);
    Q_INVOKABLE void selectPill(const QString &id);
    Q_INVOKABLE void submitSearch();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void close();

    // --- Per order, for the cards ---
    Q_INVOKABLE QString nextAdvance(const QVariantMap &order, int revision = 0) const;
    Q_INVOKABLE QString advanceLabel(const QString &status) const { return advanceLabelOf(status); }
    Q_INVOKABLE QString orderLabel(const QVariantMap &order) const;
    Q_INVOKABLE QString money(const QVariant &value) const;
    // The second argument is only there to carry a binding's dependency on revision.
    Q_INVOKABLE bool isOnCart(const QVariantMap &order, int revision = 0) const;
    Q_INVOKABLE bool isResuming(const QVariantMap &order, int revision = 0) const;

    // --- Actions (Q_INVOKABLE forms start the task and catch everything) ---
    Q_INVOKABLE void setStatus(const QVariantMap &order, const QString &status);
    Q_INVOKABLE void confirmCancel(const QVariantMap &order);
    Q_INVOKABLE void printKot(const QVariantMap &order);
    Q_INVOKABLE void printOrder(const QVariantMap &order);
    Q_INVOKABLE void collectPayment(const QVariantMap &order);
    Q_INVOKABLE void resume(const QVariantMap &order);
    Q_INVOKABLE void confirmClearHeld(const QVariantMap &order);
    Q_INVOKABLE void openOrderDetails(const QVariantMap &order);

    QCoro::Task<void> setStatusTask(QJsonObject order, QString status, bool refund = false,
                                    QString cancelReason = {}, QString cancelNote = {});
    QCoro::Task<void> confirmCancelTask(QJsonObject order);
    QCoro::Task<void> printKotTask(QJsonObject order);
    QCoro::Task<void> printOrderTask(QJsonObject order);
    void syncHeldCount();
    QCoro::Task<void> collectPaymentTask(QJsonObject order);
    // One turn of the collect-payment sheet: the payment to take, or none
    // when the sheet settled the order itself or closed.
    QCoro::Task<std::optional<PaymentSubmission>> collectOnSheet(CollectPaymentOrderRequest request, qint64 orderId,
                                                                 bool heldTicket, QString label);
    // Pays the order with it; true when its bill moved and the sheet is to open again.
    QCoro::Task<bool> payCollected(PaymentSubmission taken, qint64 orderId, bool heldTicket, QString label,
                                   CollectPaymentOrderRequest &request, std::optional<PaymentSheetChoice> chosen);
    // The bill moved while the sheet stood open: true to take payment at the new figures.
    QCoro::Task<bool> tellDueMoved(OrderDueMove move, QString label);
    // The sheet opened again at the order as it stands now, as the cashier left it.
    void reopenAt(CollectPaymentOrderRequest &request, const QJsonObject &order,
                  std::optional<PaymentSheetChoice> choice) const;
    QCoro::Task<void> resumeTask(QJsonObject order);
    QCoro::Task<void> confirmClearHeldTask(QJsonObject order);
    QCoro::Task<std::optional<QJsonObject>> openOrderDetailsTask(QJsonObject order);

    // The running action keys ("<action>:<order>"), for the tests.
    const QSet<QString> &runningActions() const { return m_running; }

signals:
    void changed();
    // The overlay closes (or, embedded, the host goes back to the register).
    void closeRequested();
    void resumed();

private:
    enum class PrintKind { kot, receipt };
    class ActionRun;

    // Tab, filter and the cached held rows from the options; true when cached rows are shown.
    bool applyOptions();
    bool isCurrent(int generation) const { return m_shown && generation == m_generation; }
    void scheduleRetry(int page);
    void onRefreshTick();
    bool inForeground() const;
    QList<QJsonObject> clientFiltered(QList<QJsonObject> rows) const;
    // Keeps the page's rows that the list shows and counts the others.
    void takeServerPage(QList<QJsonObject> rows, int page);
    void startDetached(QCoro::Task<void> task);
    QCoro::Task<void> printTask(QJsonObject order, PrintKind kind);
    // A QR paid in its sheet prints as any payment taken here.
    QCoro::Task<void> followQrPayment(PlacedPosOrder placed, QString rowLabel, bool heldTicket);
    void replaceRows(const QJsonObject &updated);
    static QString actionKey(const QString &action, const QJsonObject &order);
    QList<MarketplacePlatformInfo> platforms() const;
    std::optional<MarketplacePlatformInfo> filteredPlatform() const;

    QPointer<PosController> m_controller;
    QPointer<PrintJobCoordinator> m_printJobs;
    PosOrdersSheetOptions m_options;
    PosOrdersSheetNeighbours m_neighbours;
    PosOrdersSheetTimings m_timings;

    bool m_shown = true;
    QString m_tab = heldTabId;
    QString m_filter = QStringLiteral("today");
    std::optional<QString> m_platformSource;
    bool m_onlineOnly = false;
    QString m_searchText;
    QTimer m_retryTimer;
    QTimer m_refreshTimer;
    int m_retryPage = 1;
    int m_loadsInFlight = 0;
    int m_generation = 0;
    bool m_loading = true;
    std::optional<QString> m_error;
    int m_page = 1;
    QList<QJsonObject> m_rows;
    QJsonObject m_meta;
    // Rows a page delivered that the list does not show (cancelled orders on
    // the Orders tab, other channels), per page of the query they came from:
    // the range counts what the list shows.
    QMap<int, int> m_hiddenOnPage;
    QString m_hiddenQuery;
    // Which list m_rows is (the held tickets, or a query's page) and which the
    // row model shows: another list starts over rather than updating in place.
    QString m_rowsList;
    QString m_shownList;
    std::optional<QString> m_resumingKey;
    int m_heldCount = 0;
    std::optional<Qt::ApplicationState> m_appState;
    QSet<QString> m_running;
    // Keyed by order, so a card's buttons only ever reach the order it shows.
    PosRowModel m_rowModel{{QStringLiteral("order")}, PosRowModel::byField(QStringLiteral("key"))};
    int m_revision = 0;
};

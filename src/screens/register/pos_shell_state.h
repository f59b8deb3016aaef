#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QVariantList>

#include <QCoroTask>

#include <optional>

#include "models/payment_submission.h"
#include "payments/payment_session.h"
#include "providers/pos_category_bar_settings.h"
#include "providers/kitchen_controller.h"
#include "providers/pos_controller.h"
#include "screens/payment/order_due_check.h"
#include "screens/register/pos_shell_neighbours.h"
#include "services/printing/print_job_coordinator.h"
#include "utils/pos_layout.h"

struct PosBootstrap;
struct PendingOrder;

// The register's main screen: which layout the window gets, the handheld
// tabs, the kitchen dock and the mobile cart sheet, the chores at the start
// of a session (printer setup, PIN prompt, bill banner, payment notice) and
// the road from Pay and Hold to a placed, paid and printed order.
// PosShell.qml lays it out; every rule is here.
class PosShellState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(PrintJobCoordinator *printJobs READ printJobs WRITE setPrintJobs NOTIFY changed)
    Q_PROPERTY(KitchenController *kitchen READ kitchen WRITE setKitchen NOTIFY changed)
    Q_PROPERTY(PosCategoryBarSettings *categoryBar READ categoryBar WRITE setCategoryBar NOTIFY changed)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY changed)
    Q_PROPERTY(QString layout READ layoutName NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    // The open-shift card covers the sale; the handheld's other tabs stay usable, as the desktop's header does.
    Q_PROPERTY(bool shiftCardShown READ shiftCardShown NOTIFY changed)
    // The card's way back to the mode the register was switched from; "" when there is none.
    Q_PROPERTY(QString shiftCardBackLabel READ shiftCardBackLabel NOTIFY changed)
    Q_PROPERTY(bool railOnLeft READ railOnLeft NOTIFY changed)
    Q_PROPERTY(bool canUseKitchen READ canUseKitchen NOTIFY changed)
    Q_PROPERTY(qreal kitchenDockWidth READ kitchenDockWidth NOTIFY changed)
    Q_PROPERTY(qreal cartWidth READ cartWidth NOTIFY changed)
    Q_PROPERTY(bool compactCart READ compactCart NOTIFY changed)
    Q_PROPERTY(bool split READ split NOTIFY changed)
    Q_PROPERTY(bool kotDockOpen READ kotDockOpen NOTIFY changed)
    Q_PROPERTY(bool kotPopupOpen READ kotPopupOpen NOTIFY changed)
    Q_PROPERTY(bool cartSheetOpen READ cartSheetOpen NOTIFY changed)
    Q_PROPERTY(int mobileTab READ mobileTab NOTIFY changed)
    Q_PROPERTY(int shownMobileTab READ shownMobileTab NOTIFY changed)
    Q_PROPERTY(int aiMenuResetCount READ aiMenuResetCount NOTIFY changed)
    Q_PROPERTY(QVariantList navEntries READ navEntries NOTIFY changed)
    Q_PROPERTY(QVariantList presentTabs READ presentTabs NOTIFY changed)
    Q_PROPERTY(qint64 cartItemCount READ cartItemCount NOTIFY changed)
    Q_PROPERTY(QString cartBadge READ cartBadge NOTIFY changed)
    Q_PROPERTY(bool showViewCartPill READ showViewCartPill NOTIFY changed)
    Q_PROPERTY(bool showFloatingCart READ showFloatingCart NOTIFY changed)
    Q_PROPERTY(bool setPinOpen READ setPinOpen NOTIFY changed)
    Q_PROPERTY(QString menuTabText READ menuTabText NOTIFY changed)
    Q_PROPERTY(int orderCount READ orderCount NOTIFY changed)
    Q_PROPERTY(int kitchenActiveCount READ kitchenActiveCount NOTIFY changed)

public:
    enum class Layout { handheld, desktop, phone };
    static constexpr int tabCount = 6;

    explicit PosShellState(QObject *parent = nullptr);
    ~PosShellState() override;

    // The standard neighbours are used until a test sets its own.
    void setNeighbours(PosShellNeighbours neighbours);
    const PosShellNeighbours &neighbours() const { return m_neighbours; }

    PosController *controller() const { return m_controller; }
    void setController(PosController *controller);
    PrintJobCoordinator *printJobs() const { return m_printJobs; }
    void setPrintJobs(PrintJobCoordinator *printJobs);
    KitchenController *kitchen() const { return m_kitchen; }
    void setKitchen(KitchenController *kitchen);
    PosCategoryBarSettings *categoryBar() const { return m_categoryBar; }
    void setCategoryBar(PosCategoryBarSettings *settings);
    qreal windowWidth() const { return m_window.width(); }
    qreal windowHeight() const { return m_window.height(); }
    void setWindowWidth(qreal width);
    void setWindowHeight(qreal height);

    static Layout layoutFor(const QSizeF &window);
    static QString layoutNameOf(Layout layout);
    Layout layout() const { return layoutFor(m_window); }
    QString layoutName() const { return layoutNameOf(layout()); }

    bool blocked() const;
    bool shiftCardShown() const;
    QString shiftCardBackLabel() const;
    bool railOnLeft() const;
    bool canUseKitchen() const;
    PosDesktopPanelLayout panelLayout() const;
    qreal kitchenDockWidth() const { return panelLayout().kitchenDockWidth; }
    qreal cartWidth() const { return panelLayout().cartWidth; }
    bool compactCart() const { return panelLayout().compactCart; }
    bool split() const { return panelLayout().split; }

    bool kotDockOpen() const { return m_kotDockOpen; }
    bool kotPopupOpen() const { return m_kotPopupOpen; }
    bool cartSheetOpen() const { return m_cartSheetOpen; }
    bool setPinOpen() const { return m_setPinOpen; }

    // Handheld tabs.
    static QString tabKey(int index);
    int mobileTab() const { return m_mobileTab; }
    // The selected tab while its key is allowed, else the POS tab.
    int shownMobileTab() const;
    int aiMenuResetCount() const { return m_aiMenuResetCount; }
    const QSet<int> &visitedMobileTabs() const { return m_visitedMobileTabs; }
    Q_INVOKABLE bool tabPresent(int index) const;
    // tabPresent of every tab, in order.
    QVariantList presentTabs() const;
    // Bottom-bar entries: {index, key, label} of tabs 0..4 whose keys are allowed.
    QVariantList navEntries() const;
    QString menuTabText() const;
    int orderCount() const;
    // Active tickets of the shared kitchen board.
    int kitchenActiveCount() const { return m_kitchen ? int(m_kitchen->totalActive()) : 0; }

    qint64 cartItemCount() const;
    // The floating button's badge: the count, "99+" from 100 on.
    QString cartBadge() const;
    bool showViewCartPill() const;
    bool showFloatingCart() const;

    bool isMounted() const { return m_mounted && !m_disposed; }
    // Whether a neighbour's view is built into this program (a "qrc:/" URL).
    Q_INVOKABLE static bool viewExists(const QString &url);

    // --- Lifecycle, called by the screen ---
    // After the first frame: counters, printer setup check, dock, kitchen, menu warm-up.
    Q_INVOKABLE void start();
    Q_INVOKABLE void dispose();

    // --- Entries of the screen; each catches its failures ---
    Q_INVOKABLE void selectMobileTab(int index);
    Q_INVOKABLE void toggleKotDock();
    Q_INVOKABLE void openCart();
    Q_INVOKABLE void closeCart();
    Q_INVOKABLE void pay(const QString &method);
    Q_INVOKABLE void park();
    // The held-QR chip beside Scan: the newest held QR payment is shown again.
    Q_INVOKABLE void reopenHeldQr();
    Q_INVOKABLE void openOrders();
    Q_INVOKABLE void openPartnerOrders(const QString &platform);
    Q_INVOKABLE void openDeliveryOrders();
    Q_INVOKABLE void openNotifications();
    Q_INVOKABLE void openReports();
    // Leaves the blocked register for the mode it was switched from.
    Q_INVOKABLE void leaveBlockedRegister();
    Q_INVOKABLE void openSetPin();
    Q_INVOKABLE void setPinClosed(bool saved);
    // The cart sheet reports that it is gone.
    Q_INVOKABLE void cartSheetGone();

    // --- Operations, awaitable for tests ---
    QCoro::Task<void> maybePromptSetPosPin();
    void maybeShowRegisterBillBanner();
    void maybeShowPaymentNotice();
    void maybeShowSyncNotice();
    QCoro::Task<void> loadKotDockState();
    QCoro::Task<void> toggleKotDockAsync();
    QCoro::Task<void> bootKitchenIfNeeded();

    QCoro::Task<void> onPay(QString method);
    QCoro::Task<void> payCartDirect(QString method);
    // The payment sheet at the cart's amount due, set as the cashier left an earlier one.
    // placed: the ticket this Pay request already put on the server (its bill moved).
    QCoro::Task<void> openPaySheet(std::optional<PaymentSheetChoice> carried,
                                   std::optional<QJsonObject> placed = std::nullopt);
    // What a payment sheet showed when it gave its payment back.
    struct PaySheetShown
    {
        double amountDue = 0;
        std::optional<PaymentSheetChoice> choice;
    };
    // sheet: the payment comes from a sheet that may have stood open through a menu change.
    QCoro::Task<void> submitCartPayment(PaymentSubmission submission,
                                        std::optional<QJsonObject> splitTicket = std::nullopt,
                                        std::optional<PaySheetShown> sheet = std::nullopt);
    QCoro::Task<void> settleOpenTicketPayment(qint64 orderId, QString label, PaymentSubmission submission);
    QCoro::Task<void> reopenHeldPaymentQr(PaymentSession session);
    QCoro::Task<void> reopenNewestHeldQr();
    QCoro::Task<void> onPark();
    // Reads the menu afresh and reprices the ticket; false when a line cannot
    // be sold or the cashier, told which prices moved, goes back to the ticket.
    QCoro::Task<bool> ticketPricesHold();
    // Names the lines of a resumed held ticket that the menu prices otherwise now.
    QCoro::Task<void> tellResumedTicketPrices();
    // True when the receipt printed now; one that did not waits in the print queue.
    QCoro::Task<bool> printOfflineReceipt(PosBootstrap bootstrap, PendingOrder sale);
    // A queued sale's kitchen ticket printed here (or kept in the print queue
    // when the printer fails), and the sale marked as printed here.
    QCoro::Task<void> printOfflineKitchenTicket(PosBootstrap bootstrap, PendingOrder sale);
    // With the automatic-ticket switch off: says the ticket has not gone to
    // the kitchen and prints it when the cashier asks.
    QCoro::Task<void> offerOfflineKitchenTicket(PosBootstrap bootstrap, PendingOrder sale);
    bool isQrMethod(const QString &method) const;
    // Reads a split ticket's "id": integers as they are, numbers truncated, texts parsed.
    static std::optional<qint64> splitTicketId(const QJsonObject &ticket);
    // Remaining seconds of a held QR: whole seconds to the expiry, 1..900.
    static int heldQrSeconds(const QDateTime &expiresAt, const QDateTime &now);
    // A text of the key table with its English default.
    static QString text(const char *key, const char *english, const QMap<QString, QString> &params = {});

signals:
    void changed();
    // "selection", "medium", "heavy": the platform plays it where it can.
    void haptic(const QString &kind);

private:
    struct PayRequest;

    void onControllerChanged();
    void openOrdersSheet(bool deliveryOnly, const QString &filter);
    void checkPrinterSetupAfterLogin();
    QCoro::Task<void> openPrinterSetupAfterLogin();
    bool inRegisterReady() const;
    QString currencyCode() const;
    QCoro::Task<QJsonObject> createSplitTicket(std::shared_ptr<PayRequest> request);
    // The sheet closed without the ticket paid: its open order stays in front
    // of the cashier as unpaid, its kitchen ticket queued once.
    void keepUnpaidTicket(const QJsonObject &ticket);
    QCoro::Task<void> runQrStep(std::optional<PosOrderPaymentInfo> payment, PlacedPosOrder order,
                                std::optional<QString> settledLabel);
    static QCoro::Task<QJsonObject> createSplitTicketFor(QPointer<PosShellState> self,
                                                         std::shared_ptr<PayRequest> request);
    // The cash drawer (cashDrawer), KOT, then (withReceipt) the receipt: the
    // paid receipt, or (paid false, Pay later) the amount-due bill, which opens
    // a drawer that stayed shut; failures are toasts, never a failed sale.
    QCoro::Task<void> printCheckout(qint64 orderId, QString orderNumber, bool withReceipt, bool cashDrawer,
                                    bool paid = true);
    void queueCheckoutPrints(qint64 orderId, const QString &orderNumber, bool cashDrawer = false, bool paid = true);
    void queueKitchenTicket(qint64 orderId, const QString &orderNumber);
    // The number a split ticket's prints are fetched by.
    QString printNumberOf(qint64 orderId, const QString &label) const;
    void clearResumedTicket(qint64 orderId);
    // The bill of a placed ticket moved before it was paid: told, then the
    // sheet again at the new figures, or the ticket left open.
    QCoro::Task<void> payAfterDueMoved(OrderDueMove move, QString label, QJsonObject ticket,
                                       std::optional<PaymentSheetChoice> choice);
    // Says so when the server charged another amount than the one shown, with the change from it.
    void tellChargedAmount(const PlacedPosOrder &order, double shownDue, const PaymentSubmission &submission);
    void showError(const std::exception_ptr &error);
    // Runs a started operation to its end, turning any escaped failure into an error toast.
    void runDetached(QCoro::Task<void> task);

    PosShellNeighbours m_neighbours;
    QPointer<PrintJobCoordinator> m_printJobs;
    QPointer<KitchenController> m_kitchen;
    QMetaObject::Connection m_kitchenConnection;
    QPointer<PosController> m_controller;
    QPointer<PosCategoryBarSettings> m_categoryBar;
    QMetaObject::Connection m_controllerConnection;
    QMetaObject::Connection m_repricedConnection;
    QSizeF m_window{1280, 800};
    // What the cashier had set on a sheet given up at a price notice, and the
    // cart it was set for.
    std::optional<PaymentSheetChoice> m_keptChoice;
    int m_keptChoiceRevision = -1;
    bool m_mounted = false;
    bool m_disposed = false;
    bool m_started = false;

    bool m_cartSheetOpen = false;
    bool m_kotDockOpen = false;
    bool m_kotPopupOpen = false;
    bool m_setPinOpen = false;
    int m_mobileTab = 0;
    QSet<int> m_visitedMobileTabs{0};
    int m_aiMenuResetCount = 0;

    bool m_printerSetupCheckStarted = false;
    bool m_billBannerScheduled = false;
    bool m_paymentNoticeScheduled = false;
    bool m_syncNoticeScheduled = false;
};

/*
 * Declares the object a QML page binds to for mirroring a cart. Two notify signals divide the
 * refreshes: changed() covers the cart and the full-screen flag, clockChanged() only time and
 * date, so a tick does not re-evaluate the cart bindings. The expected order is construction,
 * start(), setTarget() as needed, then close(). Leaving takes two steps: closeRequested() asks the
 * page to go, and close() does the teardown.
 */
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "services/customer_display/customer_display_controller.h"

class CustomerVoiceService;

// The cart mirror's state: one register's cart read back from the server,
// its figures, the clock, full screen and the confirmed exit.
class CartMirrorPageState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString restaurantName READ restaurantName NOTIFY changed)
    Q_PROPERTY(QString placeLine READ placeLine NOTIFY changed)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString subtotalText READ subtotalText NOTIFY changed)
    Q_PROPERTY(QString grandTotalText READ grandTotalText NOTIFY changed)
    Q_PROPERTY(QString closingLine READ closingLine NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY changed)
    Q_PROPERTY(QString fullScreenLabel READ fullScreenLabel NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY clockChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY clockChanged)

public:
    // The bound itself is not compact: a width of 759 is, 760 is not.
    static constexpr qreal compactBelow = 760;
    using Confirm = std::function<QCoro::Task<bool>()>;

    // The voice service is not owned and may be null.
    CartMirrorPageState(CustomerDisplayController::Inputs inputs, CustomerVoiceService *voice,
                        std::optional<qint64> branchId, std::optional<QString> terminalCode,
                        QObject *parent = nullptr);
    ~CartMirrorPageState() override;

    // The reference is valid only as long as this state lives.
    CustomerDisplayController &controller() { return *m_controller; }

    QString restaurantName() const;
    // Branch, " · ", terminal (the separator stands even without a branch).
    QString placeLine() const;
    // {quantity, name, amount} per line, in the cart's order.
    QVariantList lines() const;
    QString countText() const;
    QString subtotalText() const;
    QString grandTotalText() const;
    QString closingLine() const;
    QString errorMessage() const;
    bool loading() const;
    bool fullScreen() const { return m_fullScreen; }
    QString fullScreenLabel() const;
    QString timeText() const;
    QString dateText() const;

    // Raw figures behind the formatted texts; both fall back to the sum of the lines when the cart
    // gives no positive value.
    double grandTotal() const;
    double subtotal() const;
    static double lineAmount(const CustomerCartItem &item);

    Q_INVOKABLE static bool isCompact(qreal width) { return width < compactBelow; }

    Q_INVOKABLE void start();
    // A change of the page's branch or terminal polls with the new values.
    void setTarget(std::optional<qint64> branchId, std::optional<QString> terminalCode);
    Q_INVOKABLE void toggleFullScreen();
    // Asks first; closeRequested() only on confirmation.
    Q_INVOKABLE void requestExit();
    // May be called repeatedly; there is no reopening, since m_closed is never reset.
    Q_INVOKABLE void close();

    // The function must be callable, as requestExit() invokes it without a check.
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    // Replaces the system time for this page and its controller alike.
    void setClock(std::function<QDateTime()> clock);

signals:
    void changed();
    void clockChanged();
    void closeRequested();

private:
    QCoro::Task<void> exitAfterConfirm();

    // Owned here, so it goes with the page; close() disposes it earlier.
    std::unique_ptr<CustomerDisplayController> m_controller;
    // Clears itself if the service is destroyed first, hence the null checks before each use.
    QPointer<CustomerVoiceService> m_voice;
    std::optional<qint64> m_branchId;
    std::optional<QString> m_terminalCode;
    QTimer m_clockTimer;
    // Empty until setClock(); the timer then reads the system time.
    std::function<QDateTime()> m_clock;
    Confirm m_confirm;
    // The last tick's moment, kept so that time and date come from the same instant.
    QDateTime m_now;
    // Starts true because start() switches the display mode on.
    bool m_fullScreen = true;
    bool m_closed = false;
};

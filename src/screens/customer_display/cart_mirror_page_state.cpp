/*
 * Turns the cart held by an owned CustomerDisplayController into the texts and figures of the
 * mirror page. The getters work them out from the controller's current state on each read, so a
 * changed() signal is enough to refresh the page. start() defers the call that shows the cart to
 * the event loop, and setTarget() goes through it again for another branch or terminal. A
 * one-second timer renews m_now, which time and date share. close() ends the timer, the
 * controller's work and the voice, and takes effect once.
 */
#include "screens/customer_display/cart_mirror_page_state.h"

#include <QLocale>

#include "app/pos_display_mode.h"
#include "screens/payment/sheet_await.h"
#include "services/customer_display/customer_voice_service.h"
#include "services/customer_display/display_tasks.h"
#include "utils/formatting.h"
#include "utils/totals.h"
#include "widgets/pos_standard_dialogs.h"

CartMirrorPageState::CartMirrorPageState(CustomerDisplayController::Inputs inputs, CustomerVoiceService *voice,
                                         std::optional<qint64> branchId, std::optional<QString> terminalCode,
                                         QObject *parent)
    : QObject(parent),
      m_controller(std::make_unique<CustomerDisplayController>(std::move(inputs), voice)),
      m_voice(voice),
      m_branchId(branchId),
      m_terminalCode(std::move(terminalCode))
{
    connect(m_controller.get(), &CustomerDisplayController::changed, this, &CartMirrorPageState::changed);
    // No customer screen is marked active here: the mirror never announces.
    if (m_voice)
        display_tasks::detach(m_voice->loadSettings());
    // The default question, replaceable through setConfirm(). The lambda captures nothing, so its
    // coroutine needs nothing from m_confirm once suspended, and the request is carried by value
    // inside start.
    m_confirm = []() -> QCoro::Task<bool> {
        PosConfirmRequest request;
        request.title = QStringLiteral("Exit customer display?");
        request.message = QStringLiteral("Return to the POS screen?");
        request.confirmLabel = QStringLiteral("Go to POS");
        std::function<void(std::function<void(bool)>)> start = [request](std::function<void(bool)> deliver) {
            showPosConfirmDialog(request, std::move(deliver));
        };
        const bool confirmed = co_await awaitSheetAnswer<bool>(std::move(start));
        co_return confirmed;
    };
    m_now = QDateTime::currentDateTime();
    m_clockTimer.setInterval(1000);
    connect(&m_clockTimer, &QTimer::timeout, this, [this]() {
        m_now = m_clock ? m_clock() : QDateTime::currentDateTime();
        emit clockChanged();
    });
    m_clockTimer.start();
}

CartMirrorPageState::~CartMirrorPageState()
{
    // Covers a state destroyed without its page having closed it; after an earlier close() this
    // does nothing.
    close();
}

void CartMirrorPageState::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    m_controller->setClock(m_clock);
    // The clock must be callable, because it is invoked at once rather than at the next tick; an
    // empty function would throw here.
    m_now = m_clock();
    emit clockChanged();
}

QString CartMirrorPageState::restaurantName() const
{
    return m_controller->state().restaurantName;
}

QString CartMirrorPageState::placeLine() const
{
    const CustomerDisplayState &state = m_controller->state();
    return state.branchName + QStringLiteral(" · ") + state.terminalCode;
}

double CartMirrorPageState::lineAmount(const CustomerCartItem &item)
{
    // A line total that is present wins, even when it is zero. Without one, 3 at 2.50 gives 7.50.
    return item.lineTotal ? *item.lineTotal : roundMoney(item.unitPrice * item.quantity);
}

double CartMirrorPageState::grandTotal() const
{
    const CustomerCart &cart = m_controller->state().cart;
    // A total of zero or less counts as not given, and the lines are summed instead, rounded after
    // each addition so that floating-point error does not build up. Lines of 7.50 and 4.25 give
    // 11.75 when the total is 0, but a total of 11.00 is returned as it stands.
    if (cart.total > 0)
        return cart.total;
    double sum = 0;
    for (const CustomerCartItem &item : cart.items)
        sum = roundMoney(sum + lineAmount(item));
    return sum;
}

double CartMirrorPageState::subtotal() const
{
    const CustomerCart &cart = m_controller->state().cart;
    // Without a positive subtotal both figures come from grandTotal() and so agree.
    return cart.subtotal > 0 ? cart.subtotal : grandTotal();
}

QVariantList CartMirrorPageState::lines() const
{
    const CustomerCart &cart = m_controller->state().cart;
    QVariantList out;
    for (const CustomerCartItem &item : cart.items) {
        out.append(QVariantMap{{QStringLiteral("quantity"), item.quantity},
                               {QStringLiteral("name"), item.name},
                               {QStringLiteral("options"), item.options.join(QStringLiteral(", "))},
                               {QStringLiteral("amount"), formatMoney(cart.currency, lineAmount(item))}});
    }
    return out;
}

QString CartMirrorPageState::countText() const
{
    const qsizetype n = m_controller->state().cart.items.size();
    // Counts lines, not pieces: one line with quantity 3 reads "1 item", and an empty cart reads
    // "0 items".
    return QString::number(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString CartMirrorPageState::subtotalText() const
{
    return formatMoney(m_controller->state().cart.currency, subtotal());
}

QString CartMirrorPageState::grandTotalText() const
{
    return formatMoney(m_controller->state().cart.currency, grandTotal());
}

QString CartMirrorPageState::closingLine() const
{
    return m_controller->state().cart.items.isEmpty()
               ? QStringLiteral("Your order will appear here once items are added.")
               : QStringLiteral("Please proceed to payment to finalize your order.");
}

QString CartMirrorPageState::errorMessage() const
{
    return m_controller->state().errorMessage.value_or(QString());
}

bool CartMirrorPageState::loading() const
{
    return m_controller->state().isLoading;
}

QString CartMirrorPageState::fullScreenLabel() const
{
    return m_fullScreen ? QStringLiteral("Exit fullscreen") : QStringLiteral("Fullscreen");
}

QString CartMirrorPageState::timeText() const
{
    return m_now.toString(QStringLiteral("HH:mm"));
}

QString CartMirrorPageState::dateText() const
{
    // Day and month names stay English whatever the system's locale, in line with the page's other
    // texts.
    return QLocale(QLocale::English).toString(m_now.date(), QStringLiteral("dddd d MMMM"));
}

void CartMirrorPageState::start()
{
    PosDisplayMode::setEnabled(true);
    QPointer<CartMirrorPageState> self(this);
    // The call runs on the next pass of the event loop and reads branch and terminal only then, so
    // a setTarget() made in between is honoured. A page closed in the meantime starts nothing.
    QTimer::singleShot(0, this, [self]() {
        if (self && !self->m_closed)
            display_tasks::detach(self->m_controller->showCartDisplay(self->m_branchId, self->m_terminalCode));
    });
}

void CartMirrorPageState::setTarget(std::optional<qint64> branchId, std::optional<QString> terminalCode)
{
    // An unchanged target returns early, so repeated calls with the same values cause no new
    // request.
    if (branchId == m_branchId && terminalCode == m_terminalCode)
        return;
    m_branchId = branchId;
    m_terminalCode = std::move(terminalCode);
    start();
}

void CartMirrorPageState::toggleFullScreen()
{
    m_fullScreen = !m_fullScreen;
    emit changed();
    PosDisplayMode::toggle();
}

QCoro::Task<void> CartMirrorPageState::exitAfterConfirm()
{
    // The page can be closed or destroyed while the question is open, so nothing of this object is
    // touched after the wait until the guard has been checked.
    QPointer<CartMirrorPageState> self(this);
    const bool confirmed = co_await m_confirm();
    if (self && confirmed && !self->m_closed)
        emit self->closeRequested();
}

void CartMirrorPageState::requestExit()
{
    display_tasks::detach(exitAfterConfirm());
}

void CartMirrorPageState::close()
{
    if (m_closed)
        return;
    // Set before the teardown, so that a queued start or a late exit answer finds the page closed
    // and does nothing.
    m_closed = true;
    m_clockTimer.stop();
    m_controller->dispose();
    if (m_voice)
        m_voice->setCustomerScreenActive(false); // empties its queue
}

/*
 * Opens the customer-facing pages as overlays and makes each open() a coroutine that completes
 * when its page is closed. The two guest pages build a state from the register's inputs and pass
 * through showGuestPage(), which tells the controller a guest page is open, lists the state for
 * closeGuestPages(), waits, and finally runs leaveGuestPage(). The advertisement page uses
 * showPage() alone, so it neither touches the register's lock nor appears in that list. The
 * controller is held through QPointer across waits, since it may be destroyed meanwhile.
 */
#include "screens/customer_display/customer_display_pages.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <vector>

#include "providers/pos_controller.h"
#include "screens/customer_display/cart_mirror_page_state.h"
#include "screens/customer_display/dqr222_advertisement_page_state.h"
#include "screens/customer_display/order_board_page_state.h"
#include "screens/payment/sheet_await.h"
#include "services/customer_display/customer_voice_service.h"
#include "widgets/pos_overlay_presenter.h"

namespace {

// Shows `page` with `state` until it is closed; the state goes with it.
template <typename State>
QCoro::Task<void> showPage(State *state, const QString &page, std::function<void()> started)
{
    // The overlay's close callback delivers the answer that ends the wait below. The state must be
    // heap-allocated: the callback closes it first, then leaves its deletion to the event loop,
    // and only then lets the waiting coroutine go on.
    std::function<void(std::function<void(bool)>)> start = [state, page, started](std::function<void(bool)> deliver) {
        PosOverlayPresenter::instance()->open(
            PosOverlayForm::dialog, QUrl(QStringLiteral("qrc:/screens/customer_display/") + page + ".qml"),
            {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
            [state, deliver](const std::optional<QVariant> &) {
                state->close();
                state->deleteLater();
                deliver(true);
            });
        // Runs after the overlay was asked to open, so the state's work begins with its page
        // already requested.
        if (started)
            started();
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

// The guest pages on screen now, each with its state's way to leave.
std::vector<QPointer<QObject>> &openGuestStates()
{
    // One list for the whole process, holding weak pointers only; the states are deleted by
    // showPage().
    static std::vector<QPointer<QObject>> states;
    return states;
}

// A guest may be the one in front of the screen while a customer page shows: with a PIN set the
// page counts as locked, and the register behind it opens only through the lock screen.
// A page left for the kitchen display goes there before the lock, so the PIN
// opens the kitchen display rather than the register.
template <typename State>
QCoro::Task<void> showGuestPage(PosController *controller, State *state, const QString &page,
                                std::shared_ptr<bool> toKitchen = {})
{
    QPointer<PosController> register_(controller);
    // Comes before the page is shown, so the register already counts as having a guest page when a
    // guest first sees it.
    if (register_)
        register_->openGuestPage();
    openGuestStates().push_back(QPointer<QObject>(state));
    co_await showPage(state, page, [state]() { state->start(); });
    // Drops only entries whose state is already destroyed. One still awaiting its deferred
    // deletion stays until a later page's sweep.
    std::erase_if(openGuestStates(), [](const QPointer<QObject> &open) { return open.isNull(); });
    // The flag is read only now because the page may set it at any time while showing. A page that
    // passes no flag, such as the cart mirror, counts as false.
    QCoro::Task<void> leaving = leaveGuestPage(register_, toKitchen && *toKitchen);
    co_await std::move(leaving);
}

// Its own frame holds what it needs: the page may go while the check runs.
QCoro::Task<QString> checkStaffPin(QPointer<PosController> controller, QString pin)
{
    // The check may be called after the controller has gone, since the page holds only a weak
    // pointer to it; the user then gets a message instead of a crash.
    if (!controller)
        co_return QStringLiteral("Sign in again to change the display setup.");
    QCoro::Task<QString> checking = controller->checkPosPin(std::move(pin));
    const QString refusal = co_await std::move(checking);
    co_return refusal;
}

} // namespace

QCoro::Task<void> leaveGuestPage(QPointer<PosController> controller, bool toKitchen)
{
    // The switch happens only if the controller allows that staff action; otherwise the register
    // just closes the guest page in its current mode.
    if (controller && toKitchen && controller->canOpenStaffAction(QStringLiteral("kitchen_display"))) {
        try {
            QCoro::Task<void> switching = controller->switchWorkMode(PosWorkMode::kitchen);
            co_await std::move(switching);
        } catch (const std::exception &error) {
            // A failed switch is logged and not passed on, so that closeGuestPage() below still
            // runs and the guest page does not stay marked as open.
            qWarning().noquote() << "Token display: the kitchen display could not be opened:" << error.what();
        }
    }
    // Checked again because the controller may have been destroyed during the switch.
    if (controller)
        controller->closeGuestPage();
}

void closeGuestPages()
{
    for (const QPointer<QObject> &state : openGuestStates()) {
        // The states have different types, so the signal is reached by name; every listed state
        // must therefore have a closeRequested() without arguments.
        if (state)
            QMetaObject::invokeMethod(state, "closeRequested");
    }
}

CustomerDisplayController::Inputs customerDisplayInputs(const PosController *controller)
{
    CustomerDisplayController::Inputs inputs;
    // Without a controller the page still opens, with default inputs.
    if (!controller)
        return inputs;
    inputs.serverUrl = controller->serverUrl().value_or(QString());
    inputs.session = controller->session();
    inputs.bootstrap = controller->bootstrap();
    inputs.terminal = controller->selectedTerminal();
    // The bootstrap's copy of the terminal carries its sync token.
    if (inputs.terminal && !inputs.terminal->syncToken && inputs.bootstrap) {
        // A token the terminal already has is kept. Otherwise it is taken from the entry with the
        // same code: a selected "T2" without a token gets that of "T2" in the bootstrap, and
        // without a match it stays unset.
        for (const PosTerminalInfo &terminal : inputs.bootstrap->posTerminals) {
            if (terminal.code == inputs.terminal->code)
                inputs.terminal->syncToken = terminal.syncToken;
        }
    }
    return inputs;
}

QCoro::Task<void> CustomerDisplayPage::open(PosController *controller)
{
    auto *state = new OrderBoardPageState(customerDisplayInputs(controller), &CustomerVoiceService::instance());
    if (controller && controller->session()) {
        const PosSession session = *controller->session();
        // The session's branch always comes first and is not repeated: with session branch 7 and a
        // restaurant listing 5, 7 and 9, the result is 7, 5, 9. Without a matching profile entry
        // it stands alone.
        QList<qint64> branches{session.branchId};
        if (controller->staffProfile()) {
            if (const auto restaurant = controller->staffProfile()->restaurantOption(session.restaurantId)) {
                for (const StaffBranchOption &branch : restaurant->branches) {
                    if (!branches.contains(branch.id))
                        branches.append(branch.id);
                }
            }
        }
        state->setKnownBranches(branches);
    }
    // Whether a PIN is asked for is settled when the page opens; the check is installed only if
    // one is set at that moment.
    if (controller && controller->hasPosPin()) {
        QPointer<PosController> register_(controller);
        state->setPinCheck([register_](QString pin) { return checkStaffPin(register_, std::move(pin)); });
    }
    // Shared between the signal handler and the waiting coroutine, so the answer outlives the
    // state that gave it.
    auto toKitchen = std::make_shared<bool>(false);
    QObject::connect(state, &OrderBoardPageState::kitchenRequested, [toKitchen] { *toKitchen = true; });
    co_await showGuestPage(controller, state, QStringLiteral("CustomerDisplayPage"), toKitchen);
}

QCoro::Task<void> CustomerCartDisplayPage::open(PosController *controller, std::optional<qint64> branchId,
                                                std::optional<QString> terminalCode)
{
    auto *state = new CartMirrorPageState(customerDisplayInputs(controller), &CustomerVoiceService::instance(),
                                          branchId, terminalCode);
    co_await showGuestPage(controller, state, QStringLiteral("CustomerCartDisplayPage"));
}

QCoro::Task<void> Dqr222AdvertisementPage::open()
{
    auto *state = new Dqr222AdvertisementPageState();
    // This state is set going with refresh(), and as no guest page was opened, closing it leaves
    // the register as it was.
    co_await showPage(state, QStringLiteral("Dqr222AdvertisementPage"), [state]() { state->refresh(); });
}

#include "screens/customer_display/customer_display_pages.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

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
    std::function<void(std::function<void(bool)>)> start = [state, page, started](std::function<void(bool)> deliver) {
        PosOverlayPresenter::instance()->open(
            PosOverlayForm::dialog, QUrl(QStringLiteral("qrc:/screens/customer_display/") + page + ".qml"),
            {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
            [state, deliver](const std::optional<QVariant> &) {
                state->close();
                state->deleteLater();
                deliver(true);
            });
        if (started)
            started();
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

// A guest may be the one in front of the screen when a customer page closes: with a PIN set, the
// register behind it opens only through the lock screen.
void lockAfterGuestPage(const QPointer<PosController> &controller)
{
    if (controller)
        controller->lockSession();
}

} // namespace

CustomerDisplayController::Inputs customerDisplayInputs(const PosController *controller)
{
    CustomerDisplayController::Inputs inputs;
    if (!controller)
        return inputs;
    inputs.serverUrl = controller->serverUrl().value_or(QString());
    inputs.session = controller->session();
    inputs.bootstrap = controller->bootstrap();
    inputs.terminal = controller->selectedTerminal();
    // The bootstrap's copy of the terminal carries its sync token.
    if (inputs.terminal && !inputs.terminal->syncToken && inputs.bootstrap) {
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
    QPointer<PosController> register_(controller);
    co_await showPage(state, QStringLiteral("CustomerDisplayPage"), [state]() { state->start(); });
    lockAfterGuestPage(register_);
}

QCoro::Task<void> CustomerCartDisplayPage::open(PosController *controller, std::optional<qint64> branchId,
                                                std::optional<QString> terminalCode)
{
    auto *state = new CartMirrorPageState(customerDisplayInputs(controller), &CustomerVoiceService::instance(),
                                          branchId, terminalCode);
    QPointer<PosController> register_(controller);
    co_await showPage(state, QStringLiteral("CustomerCartDisplayPage"), [state]() { state->start(); });
    lockAfterGuestPage(register_);
}

QCoro::Task<void> Dqr222AdvertisementPage::open()
{
    auto *state = new Dqr222AdvertisementPageState();
    co_await showPage(state, QStringLiteral("Dqr222AdvertisementPage"), [state]() { state->refresh(); });
}

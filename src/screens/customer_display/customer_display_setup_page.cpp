/*
 * Shows the pairing page as an overlay and makes its closing the end of a coroutine. A new state
 * object backs the QML page, and the overlay's close callback both schedules that object for
 * deletion and resumes the waiting caller. The overload without a server uses the shared service
 * instance.
 */
#include "screens/customer_display/customer_display_setup_page.h"

#include <QTimer>
#include <QUrl>

#include "screens/customer_display/customer_display_setup_page_state.h"
#include "screens/payment/sheet_await.h"
#include "services/customer_display/customer_display_lan_service.h"
#include "widgets/pos_overlay_presenter.h"

QCoro::Task<void> CustomerDisplaySetupPage::open(CustomerDisplayLanService *server)
{
    auto *state = new CustomerDisplaySetupPageState(server);
    std::function<void(std::function<void(bool)>)> start = [state](std::function<void(bool)> deliver) {
        PosOverlayPresenter::instance()->open(
            PosOverlayForm::dialog, QUrl(QStringLiteral("qrc:/screens/customer_display/CustomerDisplaySetupPage.qml")),
            {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
            [state, deliver](const std::optional<QVariant> &) {
                state->deleteLater();
                deliver(true);
            });
        // Right after the page is up, not awaited: a running server is left alone.
        QTimer::singleShot(0, state, &CustomerDisplaySetupPageState::start);
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

QCoro::Task<void> CustomerDisplaySetupPage::open()
{
    return open(&CustomerDisplayLanService::instance());
}

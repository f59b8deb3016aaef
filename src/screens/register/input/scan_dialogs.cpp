/*
 * Shows the notice that an order's receipt was already printed, by opening a QML dialog through
 * the overlay presenter and wrapping its close callback in an awaitable task.
 */
#include "screens/register/input/scan_dialogs.h"

#include <QUrl>
#include <QVariantMap>

#include "screens/payment/sheet_await.h"
#include "widgets/pos_overlay_presenter.h"

namespace {

const QUrl alreadyPrintedUrl(QStringLiteral("qrc:/screens/register/input/PosReceiptAlreadyPrintedDialog.qml"));

} // namespace

QString receiptAlreadyPrintedBody(const QString &orderNumber)
{
    // Read by the cashier at the register: the way to another copy is theirs.
    return QStringLiteral("This receipt has already been printed (") + orderNumber +
           QStringLiteral("). For another copy, open Orders and tap the print button on this order.");
}

QCoro::Task<void> showReceiptAlreadyPrintedDialog(QString orderNumber)
{
    std::function<void(std::function<void(bool)>)> start = [orderNumber](std::function<void(bool)> done) {
        PosOverlayPresenter *presenter = PosOverlayPresenter::instance();
        // With no host to show the dialog, done() is called at once so that the waiting coroutine
        // is not left hanging.
        if (!presenter || !presenter->hostAttached()) {
            done(false);
            return;
        }
        const QVariantMap properties{{QStringLiteral("message"), receiptAlreadyPrintedBody(orderNumber)}};
        presenter->open(PosOverlayForm::dialog, alreadyPrintedUrl, properties, 0, true,
                        [done](const std::optional<QVariant> &) { done(true); });
    };
    // The answer is discarded, so the caller cannot tell a closed dialog from one that could not
    // be shown.
    co_await awaitSheetAnswer<bool>(std::move(start));
}

#include "screens/register/input/scan_dialogs.h"

#include <QUrl>
#include <QVariantMap>

#include "screens/payment/sheet_await.h"
#include "widgets/pos_overlay_presenter.h"

namespace {

const QUrl alreadyPrintedUrl(QStringLiteral("qrc:/screens/register/input/PosReceiptAlreadyPrintedDialog.qml"));
const QUrl scanToPrintUrl(QStringLiteral("qrc:/screens/register/input/PosScanToPrintDialog.qml"));

} // namespace

QString receiptAlreadyPrintedBody(const QString &orderNumber)
{
    return QStringLiteral("This receipt has already been printed (") + orderNumber +
           QStringLiteral("). If you need another copy, please ask the cashier.");
}

QCoro::Task<void> showReceiptAlreadyPrintedDialog(QString orderNumber)
{
    std::function<void(std::function<void(bool)>)> start = [orderNumber](std::function<void(bool)> done) {
        PosOverlayPresenter *presenter = PosOverlayPresenter::instance();
        if (!presenter || !presenter->hostAttached()) {
            done(false);
            return;
        }
        const QVariantMap properties{{QStringLiteral("message"), receiptAlreadyPrintedBody(orderNumber)}};
        presenter->open(PosOverlayForm::dialog, alreadyPrintedUrl, properties, 0, true,
                        [done](const std::optional<QVariant> &) { done(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

QCoro::Task<std::optional<QString>> showPosScanToPrintDialog()
{
    using Answer = std::optional<QString>;
    std::function<void(std::function<void(Answer)>)> start = [](std::function<void(Answer)> done) {
        PosOverlayPresenter *presenter = PosOverlayPresenter::instance();
        if (!presenter || !presenter->hostAttached()) {
            done(std::nullopt);
            return;
        }
        presenter->open(PosOverlayForm::dialog, scanToPrintUrl, QVariantMap(), 0, true,
                        [done](const std::optional<QVariant> &result) {
                            if (!result || result->typeId() != QMetaType::QString) {
                                done(std::nullopt);
                                return;
                            }
                            done(PosScanToPrintDialogState::submission(result->toString()));
                        });
    };
    const Answer answer = co_await awaitSheetAnswer<Answer>(std::move(start));
    co_return answer;
}

PosScanToPrintDialogState::PosScanToPrintDialogState(QObject *parent)
    : QObject(parent)
{
}

void PosScanToPrintDialogState::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit changed();
}

std::optional<QString> PosScanToPrintDialogState::submission(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(prefix, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return trimmed;
}

QVariant PosScanToPrintDialogState::submitValue() const
{
    const std::optional<QString> value = submission(m_text);
    return value ? QVariant(*value) : QVariant();
}

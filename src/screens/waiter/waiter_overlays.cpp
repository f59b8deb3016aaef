/*
 * Shows the waiter's sheets and dialogs and lets a coroutine wait for their answer. The named
 * functions choose a form, a QML file and its properties, then go through open(), which turns the
 * presenter's callback into an awaitable. They read the raw answer themselves, turning a dismissal
 * or an unusable value into nothing where a result is expected.
 */
#include "screens/waiter/waiter_overlays.h"

#include <QGuiApplication>
#include <QWindow>

#include "screens/cart/pos_haptics.h"
#include "screens/payment/sheet_await.h"

namespace waiter_overlays {

namespace {

QUrl qml(const char *file)
{
    return QUrl(QStringLiteral("qrc:/screens/waiter/") + QString::fromLatin1(file));
}

// Without a focused window the first top-level window is measured, and 1280 is assumed when there
// is none at all.
qreal windowWidth()
{
    const QWindow *w = QGuiApplication::focusWindow();
    if (!w && !QGuiApplication::topLevelWindows().isEmpty())
        w = QGuiApplication::topLevelWindows().first();
    return w ? w->width() : 1280;
}

} // namespace

QCoro::Task<std::optional<QVariant>> open(PosOverlayForm form, QUrl url, QVariantMap properties, qreal panelWidth,
                                          PosOverlayBarrier barrier)
{
    // The arguments are captured by value, so the starter does not depend on the lifetime of the
    // caller's variables.
    std::function<void(std::function<void(std::optional<QVariant>)>)> start =
        [form, url, properties, panelWidth, barrier](std::function<void(std::optional<QVariant>)> deliver) {
            PosOverlayPresenter::instance()->open(form, url, properties, panelWidth, true,
                                                  [deliver](const std::optional<QVariant> &v) { deliver(v); }, barrier);
        };
    std::optional<QVariant> answer = co_await awaitSheetAnswer<std::optional<QVariant>>(std::move(start));
    co_return answer;
}

QCoro::Task<std::optional<QString>> tableActions(QVariantMap properties)
{
    // Any form other than a side panel becomes a bottom sheet. The result is also passed to the
    // QML as a flag, so layout and container agree even if the window is resized later.
    const PosOverlayForm form = PosOverlayPresenter::formFor(windowWidth()) == PosOverlayForm::sidePanel
                                    ? PosOverlayForm::sidePanel
                                    : PosOverlayForm::bottomSheet;
    properties.insert(QStringLiteral("sidePanel"), form == PosOverlayForm::sidePanel);
    const std::optional<QVariant> answer = co_await open(form, qml("TableActionsSheet.qml"), properties);
    // An empty text counts as a dismissal.
    if (!answer || answer->toString().isEmpty())
        co_return std::nullopt;
    co_return answer->toString();
}

QCoro::Task<std::optional<int>> openTable(QString tableName)
{
    QVariantMap props{{QStringLiteral("tableName"), tableName}};
    const std::optional<QVariant> answer = co_await open(PosOverlayForm::dialog, qml("OpenTableDialog.qml"), props);
    // toInt gives 0 for text that is not a number, so this test drops that along with 0 and
    // negative counts.
    if (!answer || !answer->isValid() || answer->toInt() < 1)
        co_return std::nullopt;
    co_return answer->toInt();
}

QCoro::Task<void> billPreview(std::optional<QJsonObject> order, qint64 tableId, QString tableName)
{
    // Without an order the property is an invalid variant, not an empty map.
    QVariantMap props{{QStringLiteral("order"), order ? QVariant(order->toVariantMap()) : QVariant()},
                      {QStringLiteral("tableId"), tableId},
                      {QStringLiteral("tableName"), tableName}};
    co_await open(PosOverlayForm::dialog, qml("BillPreviewDialog.qml"), props);
}

QCoro::Task<void> kotSent(QString orderNumber, QString tableLabel, QString token)
{
    PosHaptics::mediumImpact();
    QVariantMap props{{QStringLiteral("orderNumber"), orderNumber},
                      {QStringLiteral("tableLabel"), tableLabel},
                      {QStringLiteral("token"), token}};
    PosOverlayBarrier barrier;
    barrier.opacity = 0.55;
    // The width repeats the default only because the barrier argument comes after it.
    QCoro::Task<std::optional<QVariant>> shown = open(PosOverlayForm::dialog, qml("KotSentDialog.qml"), props, 420, barrier);
    co_await std::move(shown);
}

} // namespace waiter_overlays

/*
 * Opens a QML dialog on the layout settings and lets a coroutine wait until it closes; the dialog
 * works on the settings object itself, so no choice is returned.
 */
#include "screens/register/catalog/pos_catalog_layout_picker.h"

#include <QUrl>
#include <QVariantMap>

#include "providers/pos_catalog_layout_settings.h"
#include "screens/payment/sheet_await.h"
#include "widgets/pos_overlay_presenter.h"

QCoro::Task<void> showPosCatalogLayoutPicker(PosCatalogLayoutSettings *settings)
{
    std::function<void(std::function<void(bool)>)> start = [settings](std::function<void(bool)> closed) {
        const QVariantMap properties{{QStringLiteral("catalogLayout"), QVariant::fromValue<QObject *>(settings)}};
        // Whatever the dialog closes with is ignored; true only wakes the waiting coroutine.
        PosOverlayPresenter::instance()->open(
            PosOverlayForm::dialog, QUrl(QStringLiteral("qrc:/screens/register/catalog/PosCatalogLayoutPicker.qml")),
            properties, 0, true, [closed](const std::optional<QVariant> &) { closed(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

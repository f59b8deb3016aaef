/*
 * Registers the alert widgets' state objects with QML on the first call; the static flag turns
 * later calls into no-ops.
 */
#include "widgets/staff_alert_qml_types.h"

#include <QQmlEngine>

#include "widgets/new_order_alert_banner.h"
#include "widgets/staff_notifications_panel.h"

void registerStaffAlertQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Kovra.Alerts";
    qmlRegisterType<NewOrderAlertBannerState>(uri, 1, 0, "NewOrderAlertBannerState");
    qmlRegisterType<StaffNotificationsPanelState>(uri, 1, 0, "StaffNotificationsPanelState");
}

/*
 * Prepares a QML engine for the settings widgets, in two steps of different scope. The logo image
 * cache goes onto each engine passed in, while the type registrations hold for the whole process
 * and run on the first call only.
 */
#include "widgets/settings_widget_qml_types.h"

#include <QQmlEngine>

#include "widgets/pos_appearance_pickers.h"
#include "widgets/pos_brand_logos.h"
#include "widgets/pos_shortcuts_help.h"
#include "widgets/pos_sound_settings.h"
#include "widgets/pos_offline_status.h"
#include "widgets/pos_system_status.h"
#include "widgets/pos_update_dialogs.h"

void registerSettingsWidgetQmlTypes(QQmlEngine &engine)
{
    // Stands before the early return because it belongs to the engine: behind the flag, a second
    // engine would have the types but no logo cache.
    PosLogoImageCache::install(engine);
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Kovra.SettingsKit";
    qmlRegisterType<PosAppearancePickerState>(uri, 1, 0, "PosAppearancePickerState");
    qmlRegisterType<PosLanguagePickerState>(uri, 1, 0, "PosLanguagePickerState");
    qmlRegisterType<PosAppBarThemeButtonState>(uri, 1, 0, "PosAppBarThemeButtonState");
    qmlRegisterType<PosShortcutsHelpState>(uri, 1, 0, "PosShortcutsHelpState");
    qmlRegisterType<PosSoundSettingsState>(uri, 1, 0, "PosSoundSettingsState");
    qmlRegisterType<PosNetworkLogoState>(uri, 1, 0, "PosNetworkLogoState");
    qmlRegisterType<PosBrandingLook>(uri, 1, 0, "PosBrandingLook");
    qmlRegisterType<PosBrandingSource>(uri, 1, 0, "PosBrandingSource");
    qmlRegisterType<PosUpdateCheckState>(uri, 1, 0, "PosUpdateCheckState");
    qmlRegisterType<PosOptionalUpdateBannerState>(uri, 1, 0, "PosOptionalUpdateBannerState");
    qmlRegisterType<PosSystemStatusDialogState>(uri, 1, 0, "PosSystemStatusDialogState");
    qmlRegisterType<PosSystemStatusButtonState>(uri, 1, 0, "PosSystemStatusButtonState");
    qmlRegisterType<PosOfflineStatusState>(uri, 1, 0, "PosOfflineStatusState");
    // An instance reaches QML from C++ only; QML may read its properties and call its invokables,
    // but declaring one there fails with this text.
    qmlRegisterUncreatableType<PosUpdateDownloadState>(uri, 1, 0, "PosUpdateDownloadState",
                                                       QStringLiteral("Made by startPosUpdateInstall"));
}

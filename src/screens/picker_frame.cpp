/*
 * Gathers the branding, server address and user name shown around the pickers, with a fallback for
 * data not loaded yet. The controller overload only collects inputs and passes them to the
 * four-argument one, which holds the rules and needs no controller.
 */
#include "screens/picker_frame.h"

#include "providers/pos_controller.h"
#include "utils/media_url.h"

PickerFrame PickerFrame::of(const std::optional<PosBootstrap> &bootstrap,
                            const std::optional<PosSession> &session,
                            const std::optional<QString> &controllerServerUrl,
                            const QString &restaurantName)
{
    PickerFrame frame;
    const QString platformName = bootstrap ? bootstrap->platform.name.trimmed() : QString();
    frame.platformName = platformName;
    // Names are trimmed before the test, so a restaurant name of only spaces falls through to the
    // platform name.
    frame.brandName = !restaurantName.trimmed().isEmpty() ? restaurantName.trimmed()
                    : !platformName.isEmpty()             ? platformName
                                                          : QStringLiteral("KOVRA POS");
    // Falls back to the session only when the controller has no value; an empty string counts as a
    // value. Must precede the logo, which is resolved against this address.
    frame.serverUrl = controllerServerUrl.value_or(session ? session->serverUrl : QString());
    if (bootstrap) {
        frame.restaurantLogoUrl = resolveMediaUrl(bootstrap->restaurant.logoUrl, frame.serverUrl).value_or(QString());
        const QString branch = bootstrap->branch.name.trimmed();
        frame.heroSubtitle = !branch.isEmpty() ? branch : bootstrap->restaurant.name.trimmed();
    }
    if (session)
        frame.signedInName = session->userName.value_or(QString()).trimmed();
    if (!frame.signedInName.isEmpty())
        frame.statusLetter = frame.signedInName.left(1);
    return frame;
}

PickerFrame PickerFrame::of(const PosController *controller)
{
    // With no controller, only the brand name is filled, from its fixed default.
    if (!controller)
        return of(std::nullopt, std::nullopt, std::nullopt, QString());
    const auto &bootstrap = controller->bootstrap();
    return of(bootstrap, controller->session(), controller->serverUrl(),
              bootstrap ? bootstrap->restaurant.name : QString());
}

QString pickerModeLabel(PosWorkMode mode)
{
    switch (mode) {
    case PosWorkMode::register_: return QStringLiteral("Register POS");
    case PosWorkMode::waiter: return QStringLiteral("Waiter / Captain");
    case PosWorkMode::kitchen: return QStringLiteral("Kitchen Display");
    }
    return {};
}

#pragma once

#include <QString>

#include <optional>

#include "models/bootstrap.h"
#include "models/session.h"

class PosController;

// What the three pickers hand to the sign-in frame; the same rules for each.
struct PickerFrame
{
    QString brandName;      // restaurant, else platform branding, else "KOVRA POS"
    QString platformName;   // trimmed platform branding name
    QString serverUrl;      // controller's, else the session's
    QString restaurantLogoUrl;
    QString heroSubtitle;   // branch, else restaurant (trimmed); empty for none
    QString signedInName;   // trimmed session user name
    QString statusLetter;

    static PickerFrame of(const std::optional<PosBootstrap> &bootstrap,
                          const std::optional<PosSession> &session,
                          const std::optional<QString> &controllerServerUrl,
                          const QString &restaurantName);
    static PickerFrame of(const PosController *controller);
};

// "Register POS", "Waiter / Captain", "Kitchen Display": fixed English.
QString pickerModeLabel(PosWorkMode mode);

#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "support/fake_pos_server.h"

namespace demo {

// The platform branding of the demo bootstrap: a wide admin logo and a
// powered-by line with a tall logo, all served below "/media/demo/brand/".
QJsonObject platformBranding();
// The restaurant's own logo (nearly square), for the register header.
QString restaurantLogoPath();
// A brand logo by its file name ("admin.png", ...); 404 for any other name.
FakeReply brandLogo(const QString &name);

} // namespace demo

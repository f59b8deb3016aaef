#pragma once

#include <memory>

#include "providers/pos_controller_fixture.h"

// A signed-in register whose server grants the back office's scoped token,
// which every menu import call asks for first.
inline std::unique_ptr<ctl_fixture::Rig> menuImportRig()
{
    auto rig = std::make_unique<ctl_fixture::Rig>();
    rig->startSignedIn();
    rig->server.setReply("POST", "/api/v1/auth/scoped-token",
                         FakeReply::json(200, ctl_fixture::wrapped(QJsonObject{{"token", "admin"}})));
    return rig;
}

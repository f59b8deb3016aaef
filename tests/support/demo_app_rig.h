#pragma once

#include <QTemporaryDir>

#include <memory>

#include "app/brevano_pos_app.h"
#include "demo_server/demo_branch.h"
#include "providers/pos_controller.h"
#include "screens/login_form_state.h"
#include "services/offline/pos_database.h"
#include "services/pos_api.h"
#include "support/display_lan_rig.h"
#include "support/in_memory_secret_store.h"
#include "support/pos_wait.h"

// The whole application object against the demo restaurant, on a database
// and secrets of the test's own (preferences stay the test's sandbox).
// Members end in reverse: the app before the server and the database.
struct DemoAppRig
{
    QTemporaryDir dir;
    std::unique_ptr<PosDatabase> database;
    DemoBranch demo;
    InstalledLoopbackDisplays displays; // never the machine's port 8081
    std::unique_ptr<BrevanoPosApp> root;
    LoginFormState login;

    DemoAppRig() = default;
    explicit DemoAppRig(const DemoBranch::Options &options) : demo(options) {}

    // False when no folder or port could be had.
    [[nodiscard]] bool start()
    {
        PosApi::resetProcessStateForTesting();
        if (!dir.isValid())
            return false;
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
        database = std::make_unique<PosDatabase>(dir.filePath(QStringLiteral("pos.db")));
        PosDatabase::setInstance(database.get());
        if (!demo.listen(0))
            return false;
        root = std::make_unique<BrevanoPosApp>();
        root->start();
        return true;
    }

    PosController &controller() { return *root->posController(); }

    // From sign-in to the register on the branch's first terminal, as the cashier.
    void enterRegister()
    {
        PosController &c = controller();
        saveDemoServer();
        posWait(login.signIn(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
        posWait(c.selectWorkMode(PosWorkMode::register_));
        QTRY_COMPARE(c.phase(), PosAppPhase::terminalPicker);
        posWait(c.selectTerminal(c.bootstrap()->posTerminals.first()));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);
    }

    // From sign-in to the register on the first branch's first terminal, as the manager.
    void enterRegisterAsManager()
    {
        PosController &c = controller();
        saveDemoServer();
        posWait(login.signIn(QStringLiteral("manager@kovra-demo.test"), QStringLiteral("demo1234")));
        posWait(c.selectWorkMode(PosWorkMode::register_));
        QTRY_COMPARE(c.phase(), PosAppPhase::contextPicker);
        posWait(c.selectBranch(1));
        QTRY_COMPARE(c.phase(), PosAppPhase::terminalPicker);
        posWait(c.selectTerminal(c.bootstrap()->posTerminals.first()));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);
    }

    // The app gone and its writes drained; the requests no route answered.
    QStringList stopAndListUnscripted()
    {
        root.reset();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        PosDatabase::setInstance(nullptr);
        SecretStore::setShared(nullptr);
        return demo.unscriptedRequests();
    }

    // A new device opens on the sign-in screen; the demo's address is saved there.
    void saveDemoServer()
    {
        PosController &c = controller();
        QTRY_VERIFY(c.phase() == PosAppPhase::login || c.phase() == PosAppPhase::error);
        login.setController(&c);
        posWait(login.saveServer(login.normalizedAddress(demo.url())));
    }
};

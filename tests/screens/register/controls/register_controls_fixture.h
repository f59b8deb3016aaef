/*
 * Builds the setup for testing register actions without opening real dialogs or printing. A test
 * signs in first, which creates the controller in the rig, and then makes the actions, which get
 * that controller and a set of recording callbacks. The callbacks write to one shared recorder,
 * whose fields also steer their answers. A second sign-in route goes through a live server instead
 * of canned answers.
 */
#pragma once

#include <QtTest>

#include <memory>

#include "screens/mode_picker_state.h"
#include "screens/register/more/pos_register_actions.h"
#include "services/pos_work_mode_storage.h"
#include "../pos_shell_fixture.h"

// A signed-in register and the register's actions with every neighbour
// replaced by a recording double.
namespace controls_fixture {

using namespace shell_fixture;

struct Opened
{
    QString name;
    QVariantMap args;
};

struct Recorder
{
    QList<Opened> opened;
    QList<PosConfirmRequest> confirms;
    // Confirmations are declined unless a test sets this to true.
    bool confirmAnswer = false;
    bool fullscreen = false;
    QStringList reports; // "from to type"
    std::exception_ptr reportFailure;
    // While unset, the callback asks the real platform function instead.
    std::optional<CustomerDisplayStatus> status;
    std::exception_ptr statusFailure;
    QDate today{2025, 3, 7};

    QStringList names() const
    {
        QStringList list;
        for (const Opened &o : opened)
            list << o.name;
        return list;
    }
};

// Each callback holds its own shared pointer to the recorder, so a test can change answers or
// failures after the openers are installed. In the coroutine lambdas r lives in the closure, not
// in the coroutine frame, so read it before any suspension unless the openers outlive the call.
inline PosRegisterOpeners recording(std::shared_ptr<Recorder> r)
{
    PosRegisterOpeners o;
    o.open = [r](QString name, QVariantMap args) -> QCoro::Task<void> {
        r->opened.append(Opened{name, args});
        co_return;
    };
    o.confirm = [r](PosConfirmRequest request) -> QCoro::Task<bool> {
        r->confirms.append(request);
        co_return r->confirmAnswer;
    };
    o.toggleFullscreen = [r]() {
        r->fullscreen = !r->fullscreen;
        return r->fullscreen;
    };
    o.printThermalReport = [r](QString from, QString to, QString, PosSession, QString type) -> QCoro::Task<void> {
        // Recorded before the failure is thrown, so a failing report still shows up in the list.
        // The third string and the session are ignored.
        r->reports << QStringLiteral("%1 %2 %3").arg(from, to, type);
        if (r->reportFailure)
            std::rethrow_exception(r->reportFailure);
        co_return;
    };
    o.customerDisplayStatus = [r]() -> QCoro::Task<CustomerDisplayStatus> {
        if (r->statusFailure)
            std::rethrow_exception(r->statusFailure);
        if (!r->status)
            co_return co_await getWindowsCustomerDisplayStatus();
        co_return *r->status;
    };
    o.today = [r]() { return r->today; };
    return o;
}

// The stored session resumed into the ready register with these rights and
// bootstrap fields; the work mode is stored as register so no picker shows.
inline void signIn(Rig &rig, const QStringList &permissions, const QJsonObject &bootExtra = {}, bool hasPin = false,
                   int branches = 1)
{
    rig.storeServer(rig.server.url());
    // The same 42 and hasPin go into the profile answer below, so session and profile agree.
    rig.storeSession(rig.session(42, hasPin));
    PosWorkModeStorage::write(9, PosWorkMode::register_);
    rig.answerMe(profileJson(permissions, hasPin, 42, branches));
    QJsonObject boot = menuBootstrap(permissions);
    // insert() replaces existing keys, so bootExtra wins over the default bootstrap.
    for (auto it = bootExtra.begin(); it != bootExtra.end(); ++it)
        boot.insert(it.key(), it.value());
    rig.answerBootstrap(boot);
    // A controller made earlier by the test is kept, along with its own timings.
    if (!rig.controller)
        rig.make(saleTimings());
    posWait(rig.controller->initialize());
    // A failed QVERIFY returns from this helper only; the calling test carries on.
    QVERIFY(rig.controller->isSignedIn());
    QVERIFY(rig.controller->bootstrap());
}

// Signs in at a running demo server (scripts/demo's restaurant) and walks
// the pickers in the order the sign-in asks for them, to the ready register.
inline void signInAtDemo(const QString &serverUrl, Rig &rig, const QString &email)
{
    rig.storeServer(serverUrl);
    PosController &c = rig.make(saleTimings());
    posWait(c.initialize());
    posWait(rig.connectivity->checkConnectivity());
    posWait(c.login(email, QStringLiteral("demo1234")));
    // Each pass answers at most one picker, and the limit of four keeps a returning picker from
    // looping forever.
    for (int step = 0; step < 4 && c.phase() != PosAppPhase::ready; ++step) {
        if (c.phase() == PosAppPhase::contextPicker) {
            posWait(c.selectBranch(1));
        } else if (c.phase() == PosAppPhase::modePicker) {
            ModePickerState mode;
            mode.start(ModePickerState::forController(&c));
            posWait(mode.select(PosWorkMode::register_));
        } else if (c.phase() == PosAppPhase::terminalPicker) {
            posWait(c.skipTerminalSelection());
        }
    }
    // Keeps processing events while waiting, so a phase change that arrives late still counts.
    QTRY_COMPARE(c.phase(), PosAppPhase::ready);
}

struct ActionsRig
{
    Rig rig;
    ToastRecorder toasts;
    std::shared_ptr<Recorder> r = std::make_shared<Recorder>();
    // Declared last and so destroyed first, before the rig whose controller it was given as a raw
    // pointer.
    std::unique_ptr<PosRegisterActions> actions;

    PosRegisterActions &make()
    {
        // Needs a signed-in rig, since the controller is null before that. A second call replaces
        // the actions but keeps the recorder, so earlier records remain.
        actions = std::make_unique<PosRegisterActions>();
        actions->setOpeners(recording(r));
        actions->setController(rig.controller.get());
        return *actions;
    }
    PosController &c() { return *rig.controller; }
};

} // namespace controls_fixture

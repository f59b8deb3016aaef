// A new device walked from an empty store to the ready register against the
// demo restaurant server, through the sign-in screen states wired to the real
// controller. A new device opens on the login screen with the built-in address,
// so the demo address goes in through Change server or the setup screen.
#include <QtTest>

#include "demo_server/demo_branch.h"
#include "providers/pos_controller_fixture.h"
#include "screens/context_picker_state.h"
#include "screens/login_form_state.h"
#include "screens/mode_picker_state.h"
#include "screens/setup_screen_state.h"
#include "screens/terminal_picker_state.h"
#include "services/pos_terminal_storage.h"

using namespace ctl_fixture;

// Each row of the data function is one full run of the test slot, which starts over with its own
// server, rig and stored state objects. The screen states hold a pointer or callbacks into one
// controller, and the controller's phase is the shared thread: a state acts, the phase moves on,
// and the next state is built only once its phase has been reached. A failed check leaves the slot
// at once, so later steps never run against a wrong phase.
class TestSigninWalkthrough : public QObject
{
    Q_OBJECT

private slots:
    // The two rows differ in account, branch step and address route together, so between them both
    // routes and both branch cases are walked once.
    void newDeviceReachesRegister_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("picksBranch");
        QTest::addColumn<bool>("viaSetupScreen");
        QTest::newRow("manager of two branches, change server")
            << QStringLiteral("manager@kovra-demo.test") << true << false;
        QTest::newRow("cashier of one branch, setup screen")
            << QStringLiteral("cashier@kovra-demo.test") << false << true;
    }

    void newDeviceReachesRegister()
    {
        QFETCH(QString, email);
        QFETCH(bool, picksBranch);
        QFETCH(bool, viaSetupScreen);

        // The server and the rig are declared before the screen states, so C++ destroys the states
        // first and the objects they point to last.
        DemoBranch demo;
        QVERIFY(demo.listen(0));
        Rig rig;
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::login);

        // The login state exists in both rows, even when the setup screen saves the address. The
        // later check of its server address then proves that it follows the controller and not
        // just its own input.
        LoginFormState login;
        login.setController(&controller);
        if (viaSetupScreen) {
            SetupScreenState setup;
            setup.setController(&controller);
            setup.setAddress(demo.url());
            posWait(setup.submitAddress());
            QVERIFY2(setup.errorText().isEmpty(), qPrintable(setup.errorText()));
        } else {
            posWait(login.saveServer(login.normalizedAddress(demo.url())));
        }
        QCOMPARE(controller.serverUrl().value_or(QString()), demo.url());
        QCOMPARE(login.serverAddress(), demo.url());
        QCOMPARE(controller.phase(), PosAppPhase::login);
        // Awaited here so that sign-in starts after a finished connectivity check against the
        // address that was just saved.
        posWait(rig.connectivity->checkConnectivity());

        posWait(login.signIn(email, QStringLiteral("demo1234")));
        // The error is an optional, so the check asks that none is set; the fallback to an empty
        // string only serves the failure text.
        QVERIFY2(!controller.errorMessage(), qPrintable(controller.errorMessage().value_or(QString())));
        QCOMPARE(login.failureCount(), 0);

        // The work mode comes first; a staff member of several branches then picks one.
        QCOMPARE(controller.phase(), PosAppPhase::modePicker);
        ModePickerState mode;
        mode.start(ModePickerState::forController(&controller));
        QVERIFY(mode.showRegister());
        posWait(mode.select(PosWorkMode::register_));
        QVERIFY2(mode.errorMessage().isEmpty(), qPrintable(mode.errorMessage()));

        // Declared ahead of both pickers because their error callbacks write to it by reference.
        // It stays empty to the end of a good run.
        QStringList toasts;
        if (picksBranch) {
            QTRY_COMPARE(controller.phase(), PosAppPhase::contextPicker);
            ContextPickerState context;
            auto backend = ContextPickerState::forController(&controller);
            backend.showError = [&toasts](const QString &message) { toasts << message; };
            context.start(backend);
            // Starting the picker may leave it busy for a while, so the rows are counted only
            // after it has settled.
            QTRY_VERIFY(!context.busy());
            QCOMPARE(context.branchRows().size(), 2);
            context.chooseBranch(1);
            QCOMPARE(context.selectedBranchId(), std::optional<qint64>(1));
            posWait(context.continueSelection());
            QVERIFY2(toasts.isEmpty(), qPrintable(toasts.join('\n')));
        }
        QTRY_COMPARE(controller.phase(), PosAppPhase::terminalPicker);
        QVERIFY(controller.session());
        // Both rows must arrive here with branch 1, whether it was picked or given by the account.
        // The stored terminal code is read under the same id at the end.
        QCOMPARE(controller.session()->branchId, qint64(1));

        TerminalPickerState terminals;
        auto terminalBackend = TerminalPickerState::forController(&controller);
        terminalBackend.showError = [&toasts](const QString &message) { toasts << message; };
        terminals.start(terminalBackend);
        QCOMPARE(terminals.branchName(), QStringLiteral("Main Street"));
        const QVariantList rows = terminals.terminalRows();
        // The picker takes a row position, not a code, so the position is searched for. It stays
        // -1 when no row carries the code, and the check after the loop then stops the test before
        // a tap.
        int index = -1;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).toMap().value(QStringLiteral("code")).toString() == QStringLiteral("POS-11"))
                index = i;
        }
        QVERIFY(index >= 0);
        terminals.chooseTerminal(index);
        // Choosing a terminal hands back nothing to await, so the phase is polled until the
        // selection has gone through.
        QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
        QVERIFY2(toasts.isEmpty(), qPrintable(toasts.join('\n')));
        QCOMPARE(controller.terminalCodeText(), QStringLiteral("POS-11"));
        // Read from storage and not from the controller, which shows that the choice was written
        // down for the branch.
        QCOMPARE(PosTerminalStorage::readTerminalCode(1), std::optional<QString>(QStringLiteral("POS-11")));
    }
};

// The states are driven directly with no window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestSigninWalkthrough)
#include "tst_signin_walkthrough.moc"

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "models/venue.h"
#include "providers/kitchen_controller.h"
#include "providers/pos_controller.h"



// What the router reads of the register controller.
struct PosRouterInput
{
    PosAppPhase phase = PosAppPhase::loading;
    std::optional<QString> errorMessage;
    std::optional<PosWorkMode> workMode;
    bool canUseRegister = false;
    bool canUseCaptain = false;
    bool canUseKitchen = false;

    static PosRouterInput of(const PosController &controller);
};

// The one top-level screen for each state of the register controller.
enum class PosRootScreen {
    bootstrap,
    setup,
    pairDevice,
    login,
    contextPicker,
    modePicker,
    terminalPicker,
    registerShell,
    waiterShell,
    kitchenShell,
    connectionError,
};

// The router behind the application shell: follows the register controller,
// names the screen of its phase, and stops the kitchen board when the user
// leaves the signed-in phases. The screen is a pure function of the input.
class PosRootRouter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString screen READ screenName NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY changed)

public:
    explicit PosRootRouter(QObject *parent = nullptr);
    ~PosRootRouter() override;

    // Follows the controller from now on; the kitchen controller is stopped
    // on the way out of the signed-in phases.
    void attach(PosController *controller, KitchenController *kitchen);
    // Sets the input directly (tests, gallery); an attached controller
    // overrides it on its next change.
    void setInput(const PosRouterInput &input);
    void setKitchenController(KitchenController *kitchen) { m_kitchen = kitchen; }
    const PosRouterInput &input() const { return m_input; }

    static PosRootScreen screenFor(const PosRouterInput &input);
    // The screen's type name: "PosBootstrapScreen", "LoginScreen", "PosShell", ...
    static QString nameOf(PosRootScreen screen);

    PosRootScreen screen() const { return screenFor(m_input); }
    QString screenName() const { return nameOf(screen()); }
    bool signedIn() const;
    bool locked() const { return m_input.phase == PosAppPhase::locked; }
    bool loading() const { return m_input.phase == PosAppPhase::loading; }
    QString errorMessageText() const { return m_input.errorMessage.value_or(QString()); }
    bool hasErrorMessage() const { return m_input.errorMessage.has_value(); }

    // The error card's two actions; never throw.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void changeServer();

signals:
    void changed();
    void retryRequested();
    void changeServerRequested();

private:
    void follow();
    void apply(const PosRouterInput &input);

    QPointer<PosController> m_controller;
    QPointer<KitchenController> m_kitchen;
    QMetaObject::Connection m_connection;
    PosRouterInput m_input;
    bool m_wasSignedIn = false;
};

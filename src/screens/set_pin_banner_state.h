#pragma once

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>

#include "providers/pos_controller.h"

// The register's invitation to set a POS PIN. Shows while the user has no
// PIN and has not dismissed it; the dismissal is kept per user.
class PinBannerState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    using IsDismissed = std::function<QCoro::Task<bool>(qint64)>;
    using Dismiss = std::function<QCoro::Task<void>(qint64)>;

    explicit PinBannerState(QObject *parent = nullptr);

    PosController *controller() const { return m_controller; }
    // The first controller also starts the one-time load.
    void setController(PosController *controller);
    // The per-user dismissal store; the preferences by default.
    void setPromptStore(IsDismissed isDismissed, Dismiss dismiss);

    bool loading() const { return m_loading; }
    bool shown() const;

    QCoro::Task<void> load();
    // "Not now" and the close button.
    Q_INVOKABLE void dismiss();
    QCoro::Task<void> dismissForUser();
    // The set-PIN page reported a save.
    Q_INVOKABLE void pinSaved();

signals:
    void changed();

private:
    qint64 userId() const;

    QPointer<PosController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    IsDismissed m_isDismissed;
    Dismiss m_dismiss;
    bool m_loadStarted = false;
    bool m_loading = true;
    bool m_visible = false;
};

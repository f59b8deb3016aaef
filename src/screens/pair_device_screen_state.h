#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "providers/pos_controller.h"

// The pairing screen keeps nothing of its own: it shows the controller's
// code ("------" until one arrives) and error, and forwards the two buttons.
class PairDeviceScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QString codeText READ codeText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)

public:
    static inline const QString noCodeText = QStringLiteral("------");

    explicit PairDeviceScreenState(QObject *parent = nullptr);

    PosController *controller() const { return m_controller; }
    void setController(PosController *controller);

    QString codeText() const;
    QString errorText() const;
    bool hasError() const { return !errorText().isEmpty(); }

    Q_INVOKABLE void generateNewCode();
    Q_INVOKABLE void skipToLogin();

signals:
    void changed();

private:
    QPointer<PosController> m_controller;
};

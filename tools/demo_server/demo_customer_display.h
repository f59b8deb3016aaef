#pragma once

#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

class ScriptedDqr222;

// The demo's DQR-222 customer display: a pseudo-terminal that answers as the
// display does and writes every command it gets, with its time, to a log file.
class DemoCustomerDisplay : public QObject
{
public:
    explicit DemoCustomerDisplay(const QString &logPath, QObject *parent = nullptr);
    ~DemoCustomerDisplay() override;

    bool isValid() const;
    // The port to hand to the app in "KOVRA_DQR222_PORT".
    QString port() const;

private:
    std::unique_ptr<ScriptedDqr222> m_display;
    QFile m_log;
};

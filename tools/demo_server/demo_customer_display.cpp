/*
 * Runs a scripted customer display and writes the commands it receives to a text log, one
 * timestamped line each. The display is filled first, then the log opened, and only then is the
 * signal connected.
 */
#include "demo_server/demo_customer_display.h"

#include <QDateTime>

#include "support/pty_display.h"

DemoCustomerDisplay::DemoCustomerDisplay(const QString &logPath, QObject *parent)
    : QObject(parent), m_display(std::make_unique<ScriptedDqr222>()), m_log(logPath)
{
    // What a display fresh from its box holds: two slides and its welcome sound.
    m_display->images = {{QStringLiteral("1.jpeg"), QByteArray(41250, '\xff')},
                         {QStringLiteral("2.jpeg"), QByteArray(38911, '\xff')}};
    m_display->sounds = {{QStringLiteral("welcome.mp3"), QByteArray(18432, '\xff')}};
    // Truncate drops the log of an earlier run. On failure the display stays but nothing is
    // recorded, and isValid() returns false.
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    // A command of 300 characters is logged whole; one of 301 is cut to its first 120 plus the
    // full length.
    connect(m_display.get(), &ScriptedDqr222::commandReceived, this, [this](const QString &command) {
        // A cart picture's Base64 is long; its size says enough.
        const QString shown = command.size() > 300 ? command.left(120) + QStringLiteral("… (%1 characters)").arg(command.size())
                                                   : command;
        m_log.write((QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + u' ' + shown + u'\n').toUtf8());
        // Flushed per command so the log can be followed while the program runs.
        m_log.flush();
    });
}

DemoCustomerDisplay::~DemoCustomerDisplay() = default;

bool DemoCustomerDisplay::isValid() const
{
    return m_display->isValid() && m_log.isOpen();
}

QString DemoCustomerDisplay::port() const
{
    return m_display->port();
}

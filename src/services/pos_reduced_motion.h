#pragma once

#include <QObject>
#include <QString>

#include <optional>

class PosPortalSettingsWatch;

// Whether the desktop asks for animations to be turned off. On Linux the
// answer is the desktop's "enable-animations" setting, read through the
// settings portal and followed while the app runs; where no portal answers,
// animations stay on. Tests inject the answer.
class PosReducedMotion : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool reduced READ reduced NOTIFY reducedChanged)

public:
    explicit PosReducedMotion(QObject *parent = nullptr);
    ~PosReducedMotion() override;

    // The process-wide source; asks the desktop on first use.
    static PosReducedMotion *instance();

    bool reduced() const { return m_enableAnimations.has_value() && !*m_enableAnimations; }

    // The desktop's "enable-animations" value, or none when nothing answered.
    void setDesktopAnswer(std::optional<bool> enableAnimations);
    std::optional<bool> desktopAnswer() const { return m_enableAnimations; }

    // Asks the settings portal on the named D-Bus connection (empty: the
    // session bus) and follows its changes. Without a bus or portal nothing
    // changes.
    void watchDesktop(const QString &connectionName = QString());

signals:
    void reducedChanged();
    // The portal's first answer arrived, or its absence was reported.
    void desktopAsked();

private:
    std::optional<bool> m_enableAnimations;
    PosPortalSettingsWatch *m_watch = nullptr;
};

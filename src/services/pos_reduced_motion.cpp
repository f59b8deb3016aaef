/*
 * Follows the desktop's animation setting through the settings portal on the session bus. The
 * watch subscribes to changes and sends one asynchronous read; both results reach the owner
 * through setDesktopAnswer, which signals only when the outcome of reduced() differs. Without a
 * bus connection no watch is made, and a later watchDesktop call can try again.
 */
#include "services/pos_reduced_motion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The portal wraps the value in one or two variants depending on its version.
std::optional<bool> boolOf(QVariant value)
{
    // The bound ends the unwrapping after three layers; a value nested deeper then fails the type
    // test below.
    for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    // The type is tested strictly, since toBool would also turn numbers and strings into an
    // answer.
    if (value.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return value.toBool();
}
} // namespace

// The D-Bus side, kept out of the header so that only this file needs QtDBus.
class PosPortalSettingsWatch : public QObject
{
    Q_OBJECT
public:
    PosPortalSettingsWatch(PosReducedMotion *owner, QDBusConnection bus) : QObject(owner), m_owner(owner), m_bus(bus)
    {
        // Subscribed before the read is sent, so a change made while the read is under way is not
        // missed.
        m_bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                      SLOT(settingChanged(QDBusMessage)));
        QDBusMessage read =
            QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
        read << interfaceGroup << animationsKey;
        // Asked without waiting: animations stay on until (and unless) it answers.
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            // The deletion waits for the event loop, so the reply can still be taken from w below.
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                if (const std::optional<bool> value = boolOf(reply.arguments().constFirst()))
                    m_owner->setDesktopAnswer(value);
            }
            // Sent after an error or an unusable reply as well: it tells that the question is
            // closed, not that an answer came.
            emit m_owner->desktopAsked();
        });
    }

public slots:
    void settingChanged(const QDBusMessage &message)
    {
        const QList<QVariant> args = message.arguments();
        // The portal sends this signal for other settings too, with group, key and value as its
        // arguments.
        if (args.size() < 3 || args.at(0).toString() != interfaceGroup || args.at(1).toString() != animationsKey)
            return;
        if (const std::optional<bool> value = boolOf(args.at(2)))
            m_owner->setDesktopAnswer(value);
    }

private:
    PosReducedMotion *m_owner;
    QDBusConnection m_bus;
};

PosReducedMotion::PosReducedMotion(QObject *parent) : QObject(parent) {}

PosReducedMotion::~PosReducedMotion() = default;

PosReducedMotion *PosReducedMotion::instance()
{
    // The initialiser runs once, so the desktop is already being watched when the first caller
    // gets the pointer.
    static PosReducedMotion *source = [] {
        auto *s = new PosReducedMotion();
        s->watchDesktop();
        return s;
    }();
    return source;
}

void PosReducedMotion::setDesktopAnswer(std::optional<bool> enableAnimations)
{
    // The old outcome has to be taken before the assignment, or there is nothing left to compare
    // with.
    const bool was = reduced();
    m_enableAnimations = enableAnimations;
    if (was != reduced())
        emit reducedChanged();
}

void PosReducedMotion::watchDesktop(const QString &connectionName)
{
    // One watch per object; a second would subscribe and report twice.
    if (m_watch)
        return;
    const QDBusConnection bus = connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName);
    if (!bus.isConnected())
        return;
    m_watch = new PosPortalSettingsWatch(this, bus);
}

#include "pos_reduced_motion.moc"

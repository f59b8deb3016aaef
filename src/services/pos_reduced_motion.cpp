#include "services/pos_reduced_motion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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
    for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    if (value.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return value.toBool();
}
} // namespace

PosReducedMotion::PosReducedMotion(QObject *parent)
    : QObject(parent)
{
}

PosReducedMotion *PosReducedMotion::instance()
{
    static PosReducedMotion *source = [] {
        auto *s = new PosReducedMotion();
        s->watchDesktop();
        return s;
    }();
    return source;
}

void PosReducedMotion::setDesktopAnswer(std::optional<bool> enableAnimations)
{
    const bool was = reduced();
    m_enableAnimations = enableAnimations;
    if (was != reduced())
        emit reducedChanged();
}

void PosReducedMotion::watchDesktop(QDBusConnection bus)
{
    if (m_watching)
        return;
    if (!bus.isConnected())
        return;
    m_watching = true;
    bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings,
                                                       QStringLiteral("Read"));
    read << interfaceGroup << animationsKey;
    // Asked without waiting: animations stay on until (and unless) it answers.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            if (const std::optional<bool> value = boolOf(reply.arguments().constFirst()))
                setDesktopAnswer(value);
        }
        emit desktopAsked();
    });
}

void PosReducedMotion::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group != interfaceGroup || key != animationsKey)
        return;
    if (const std::optional<bool> v = boolOf(value.variant()))
        setDesktopAnswer(v);
}

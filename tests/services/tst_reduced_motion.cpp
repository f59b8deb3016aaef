// The reduced-motion source against a real settings portal on a private
// session bus of the test's own.
#include <QtTest>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>

#include "services/pos_reduced_motion.h"

namespace {
// Answers Read like the desktop portal: the value in a variant in a variant.
class FakePortalSettings : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Read looks at this on each call, so a test may set it at any time before the question
    // arrives.
    bool enableAnimations = true;

public slots:
    // The returned QDBusVariant is the outer variant and the QVariant inside it holds a second
    // one, so a caller has to unwrap twice before it reaches the bool.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        // Another group or key gets an empty string in the same double wrapping, not a D-Bus
        // error.
        if (group != u"org.gnome.desktop.interface" || key != u"enable-animations")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(enableAnimations)));
    }
};
} // namespace

class TestReducedMotion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void injectedAnswer_data();
    void injectedAnswer();
    void followsThePortal();
    void withoutPortalAnimationsStayOn();

private:
    // Runs from initTestCase to cleanupTestCase; the portal tests share this one bus.
    QProcess daemon;
    QString address;
};

void TestReducedMotion::initTestCase()
{
    // Without forking, the bus stays our direct child, so kill() in cleanupTestCase ends it. The
    // address goes to descriptor 1, standard output, where it is read below.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(10000))
        QSKIP("dbus-daemon is not installed");
    // readLine() hands over whatever has arrived so far, so wait for a complete line or the
    // address could be cut short.
    QTRY_VERIFY_WITH_TIMEOUT(daemon.canReadLine(), 10000);
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    QVERIFY(!address.isEmpty());
}

void TestReducedMotion::cleanupTestCase()
{
    daemon.kill();
    daemon.waitForFinished();
}

void TestReducedMotion::injectedAnswer_data()
{
    QTest::addColumn<std::optional<bool>>("answer");
    QTest::addColumn<bool>("reduced");
    // An absent answer counts like "animations on": neither reduces motion.
    QTest::newRow("no answer") << std::optional<bool>() << false;
    QTest::newRow("animations on") << std::optional<bool>(true) << false;
    QTest::newRow("animations off") << std::optional<bool>(false) << true;
}

void TestReducedMotion::injectedAnswer()
{
    QFETCH(std::optional<bool>, answer);
    QFETCH(bool, reduced);
    PosReducedMotion source;
    QSignalSpy changed(&source, &PosReducedMotion::reducedChanged);
    source.setDesktopAnswer(answer);
    QCOMPARE(source.reduced(), reduced);
    // A fresh source is not reduced, so an empty or true answer changes nothing and emits nothing;
    // false flips it and emits once.
    QCOMPARE(changed.count(), reduced ? 1 : 0);
}

void TestReducedMotion::followsThePortal()
{
    QDBusConnection portalSide = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
    QDBusConnection appSide = QDBusConnection::connectToBus(address, QStringLiteral("app"));
    QVERIFY(portalSide.isConnected() && appSide.isConnected());
    FakePortalSettings portal;
    portal.enableAnimations = false;
    // The object is exported before the service name is claimed, so whoever sees the name can
    // already call Read.
    QVERIFY(portalSide.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(portalSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    PosReducedMotion source;
    QVERIFY(!source.reduced());
    // The source takes the name of a connection, so "app" must be open by now. Both ends live in
    // this thread, and the reply needs the event loop that QTRY_VERIFY runs.
    source.watchDesktop(QStringLiteral("app"));
    QTRY_VERIFY(source.reduced());

    // The desktop turns animations back on while the app runs.
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    // The signal carries its value in a single variant, unlike Read. The fake's enableAnimations
    // stays false, so a source that merely asked again would stay reduced; the new value has to
    // come from the signal.
    signal << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations")
           << QVariant::fromValue(QDBusVariant(true));
    QVERIFY(portalSide.send(signal));
    QTRY_VERIFY(!source.reduced());

    portalSide.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
}

void TestReducedMotion::withoutPortalAnimationsStayOn()
{
    QDBusConnection appSide = QDBusConnection::connectToBus(address, QStringLiteral("lonely"));
    QVERIFY(appSide.isConnected());
    PosReducedMotion source;
    // The spy is set before the question, so a quick failure cannot slip past it.
    QSignalSpy asked(&source, &PosReducedMotion::desktopAsked);
    source.watchDesktop(QStringLiteral("lonely"));
    QVERIFY(asked.wait(10000));
    QVERIFY(!source.reduced());
    // reduced() is false for "animations on" as well; the empty answer shows that nobody replied.
    QVERIFY(!source.desktopAnswer().has_value());
    QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));
}

QTEST_MAIN(TestReducedMotion)
#include "tst_reduced_motion.moc"

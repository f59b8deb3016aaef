/*
 * Checks how serial ports are ranked and picked for the display, mostly on port records built by
 * hand. Data tables fix what score() gives a single record, and then what choosePort() makes of a
 * whole list of such records. A pseudo-terminal next plays the preferred port, first present and
 * then gone. The last test runs the real enumeration, so its result depends on the machine it runs
 * on.
 */
#include <QtTest>

#include "services/customer_display/dq11_driver.h"
#include "services/customer_display/dqr222_port_discovery.h"
#include "support/pty_display.h"

namespace discovery = dqr222_port_discovery;

namespace {

// An id of std::nullopt or {} means the port has no USB id at all, which differs from an id of 0.
// The texts default to empty, so a case spells out only what it is about.
SerialPortRecord record(const char *port, std::optional<quint16> vid, std::optional<quint16> pid,
                        const char *description = "", const char *manufacturer = "")
{
    SerialPortRecord r;
    r.port = QString::fromLatin1(port);
    r.vendorId = vid;
    r.productId = pid;
    r.description = QString::fromLatin1(description);
    r.manufacturer = QString::fromLatin1(manufacturer);
    return r;
}

} // namespace

// addColumn() and QFETCH carry the record in Qt's meta-type system, which needs this declaration
// at global scope, before the tables below use the type.
Q_DECLARE_METATYPE(SerialPortRecord)

class TestDqr222PortDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void scores_data()
    {
        QTest::addColumn<SerialPortRecord>("port");
        QTest::addColumn<int>("score");
        QTest::newRow("own USB id") << record("COM5", 0x303A, 0x1001) << 100;
        // Case and the separator do not matter for the name: "dqr 222 display" here, "DQR-222" and
        // "DQR222" below all give 90.
        QTest::newRow("name") << record("COM5", 0x10C4, 0xEA60, "dqr 222 display") << 90;
        QTest::newRow("name with hyphen") << record("COM5", std::nullopt, std::nullopt, "USB DQR-222") << 90;
        QTest::newRow("maker") << record("COM5", 0x10C4, 0xEA60, "USB serial", "BONRIX systems") << 80;
        QTest::newRow("second maker") << record("COM5", 0x10C4, 0xEA60, "", "Embedded Innovations") << 80;
        QTest::newRow("CH340 bridge") << record("COM5", 0x1A86, 0x7523, "USB-SERIAL CH340") << 70;
        // Scores do not add up. The bridge id alone gives 70 and the name 90, and the result is
        // the higher one, 90.
        QTest::newRow("CH340 with the name") << record("COM5", 0x1A86, 0x7523, "DQR222") << 90;
        // An id of the other driver vetoes the port: the name would give 90, yet the result is 0.
        QTest::newRow("DQ11 id named DQR-222") << record("COM5", 0x0483, 0x5740, "DQR-222") << 0;
        QTest::newRow("other DQ11 id") << record("COM5", 0x0525, 0xA4A7, "Bonrix") << 0;
        QTest::newRow("anything else") << record("COM1", std::nullopt, std::nullopt, "Communications Port") << 0;
    }

    void scores()
    {
        QFETCH(SerialPortRecord, port);
        QFETCH(int, score);
        QCOMPARE(discovery::score(port), score);
    }

    void choice_data()
    {
        QTest::addColumn<QList<SerialPortRecord>>("ports");
        QTest::addColumn<QString>("chosen");
        const auto bridge3 = record("COM3", 0x1A86, 0x7523);
        const auto bridge4 = record("COM4", 0x1A86, 0x7523);
        QTest::newRow("one bridge") << QList<SerialPortRecord>{bridge3, record("COM1", {}, {})} << "COM3";
        // A tie is not settled by list order. Both ports score 70, so no port is chosen; with one
        // bridge and a port scoring 0, the bridge is taken.
        QTest::newRow("two bridges") << QList<SerialPortRecord>{bridge3, bridge4} << "";
        QTest::newRow("name beats bridges") << QList<SerialPortRecord>{bridge3, bridge4, record("COM9", {}, {}, "DQR-222")}
                                            << "COM9";
        QTest::newRow("best score wins") << QList<SerialPortRecord>{record("COM2", {}, {}, "", "Bonrix"),
                                                                    record("COM7", 0x303A, 0x1001)}
                                         << "COM7";
        QTest::newRow("only a DQ11") << QList<SerialPortRecord>{record("COM6", 0x0483, 0x5740, "DQR-222")} << "";
        QTest::newRow("nothing") << QList<SerialPortRecord>{} << "";
    }

    void choice()
    {
        QFETCH(QList<SerialPortRecord>, ports);
        QFETCH(QString, chosen);
        // The table holds plain strings, so an expected "" stands for "no port chosen".
        QCOMPARE(discovery::choosePort(ports, QString()).value_or(QString()), chosen);
    }

    void thePreferredPortMustBeAllowedAndPresent()
    {
        PtyDisplay pty;
        QVERIFY(pty.isValid());
        // This port would win any scoring with 100, so getting the pseudo-terminal back proves
        // that the preference went first.
        const QList<SerialPortRecord> ports{record("/dev/ttyUSB7", 0x303A, 0x1001)};
        // Blanks around it are dropped; no scoring then.
        QCOMPARE(discovery::choosePort(ports, " " + pty.slavePath() + " "), pty.slavePath());
        // Refused: scoring decides.
        for (const QString &preferred : {QStringLiteral("/dev/../etc/passwd"), QStringLiteral("/etc/passwd"),
                                         QStringLiteral("/dev/pts/999999"), QStringLiteral("/dev/ttyUSB7/../../etc")})
            QCOMPARE(discovery::choosePort(ports, preferred), std::optional<QString>("/dev/ttyUSB7"));
        // A port that went away is no longer a pseudo-terminal on disk.
        const QString gone = pty.slavePath();
        // The path is read before the unplugging. With an empty list there is nothing to fall back
        // on, so a refused preference must end in no port.
        pty.unplug();
        QCOMPARE(discovery::choosePort({}, gone), std::optional<QString>());
    }

    // The real enumeration: this machine has no customer display attached.
    void theSystemListHasNoDisplayHere()
    {
        // Removed for the whole process, so that a value from the caller's environment cannot
        // steer the discovery below.
        qunsetenv("KOVRA_DQR222_PORT");
        const QList<SerialPortRecord> ports = serial_port_rule::listPorts();
        for (const SerialPortRecord &port : ports)
            QVERIFY2(discovery::score(port) == 0, qPrintable(port.port));
        QCOMPARE(discovery::discover(), std::optional<QString>());
        QCOMPARE(Dq11Driver::discoverPort(), std::optional<QString>());
    }
};

QTEST_GUILESS_MAIN(TestDqr222PortDiscovery)
#include "tst_dqr222_port_discovery.moc"

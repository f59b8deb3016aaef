/*
 * Picks the display's serial port by giving each listed port a score from its USB ids and
 * descriptive texts. `discover` feeds the system's ports and the environment setting into
 * `choosePort`, which tries the preferred port first, then the ranking, and gives no port rather
 * than guess between equal bridges.
 */
#include "services/customer_display/dqr222_port_discovery.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace dqr222_port_discovery {

namespace {

bool isDq11Folder(const QString &folder)
{
    return folder.startsWith(QLatin1String("VID_0525&PID_A4A7")) || folder.startsWith(QLatin1String("VID_0483&PID_5740"));
}

} // namespace

int score(const SerialPortRecord &record)
{
    const QString folder = record.hardwareFolder();
    // Tested first, so a DQ11 stays at 0 even if its texts match a rule below.
    if (isDq11Folder(folder))
        return 0;
    const QString identity = QStringList{folder, record.serialNumber, record.description, record.manufacturer}.join(u' ');
    static const QRegularExpression name(QStringLiteral("DQR[ -]?222"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression maker(QStringLiteral("Bonrix|Embedded Innovations"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (folder.startsWith(QLatin1String("VID_303A&PID_1001")))
        return 100;
    if (name.match(identity).hasMatch())
        return 90;
    if (maker.match(identity).hasMatch())
        return 80;
    // Comes after the text rules, so a bridge whose description names the display scores 90 and
    // not 70.
    if (folder.startsWith(QLatin1String("VID_1A86&PID_7523")))
        return 70;
    return 0;
}

std::optional<QString> choosePort(const QList<SerialPortRecord> &records, const QString &preferred)
{
    const QString wanted = serial_port_rule::normalized(preferred);
    if (!wanted.isEmpty()) {
        const bool listed = std::any_of(records.begin(), records.end(),
                                        [&](const SerialPortRecord &r) { return r.port == wanted; });
        const bool pseudoTerminal = wanted.startsWith(QLatin1String("/dev/pts/"));
        if (!serial_port_rule::isAllowedPort(wanted))
            qDebug().noquote() << "[DQR222][SERIAL] preferred port ignored: Invalid COM port";
        else if (listed || pseudoTerminal)
            return wanted;
    }
    // A port listed more than once keeps its highest score; ports scoring 0 are left out.
    QHash<QString, int> best;
    for (const SerialPortRecord &record : records) {
        const int points = score(record);
        if (points > 0 && points > best.value(record.port, 0))
            best.insert(record.port, points);
    }
    QList<QPair<QString, int>> ranked;
    for (auto it = best.cbegin(); it != best.cend(); ++it)
        ranked.append({it.key(), it.value()});
    // Equal scores are ordered by port name as text, so the choice is stable between runs: "COM10"
    // comes before "COM3".
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (!ranked.isEmpty() && ranked.first().second >= 80)
        return ranked.first().first;
    // Nothing reached 80, so all ranked entries are bridges at 70 and the first is the only one
    // when the count is 1.
    const auto bridges = std::count_if(ranked.begin(), ranked.end(), [](const auto &p) { return p.second == 70; });
    if (bridges == 1)
        return ranked.first().first;
    return std::nullopt;
}

std::optional<QString> discover()
{
    return choosePort(serial_port_rule::listPorts(), qEnvironmentVariable(preferredPortVariable.toLatin1().constData()));
}

} // namespace dqr222_port_discovery

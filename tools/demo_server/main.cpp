// kovra-demo-server: a restaurant server with a sample branch on this machine,
// so that KOVRA POS can be tried without a real server (see scripts/demo).
//   kovra-demo-server [--port N] [--pairing-polls N] [--require-shift] [--sessions FILE]
//                     [--state FILE] [--printer-port N] [--printer-jobs DIR] [--menu-items N]
//                     [--dqr222-log FILE] [--announce-update] [--verbose]
//   kovra-demo-server --printer-only [--printer-port N] [--printer-jobs DIR]
// The printer alone runs as a process of its own, so that it keeps printing
// while the server is stopped for an outage (scripts/demo runs it so).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>
#include <memory>

#include "demo_server/demo_branch.h"
#include "demo_server/demo_printer.h"
#include "demo_server/demo_customer_display.h"
#include "demo_server/demo_sample_data.h"

namespace {

// The server keeps no history: the request record is only for the tests.
constexpr int keptRequests = 200;

// The sessions of an earlier run; a missing or damaged file gives none.
void loadSessions(DemoBranch &branch, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (document.isObject())
        branch.restoreSessions(document.object());
}

// Readable by the owner only (bearer tokens, customers' names), written whole.
bool saveBytes(const QByteArray &content, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        QTextStream(stderr) << "kovra-demo-server: cannot write " << path << Qt::endl;
        return false;
    }
    file.write(content);
    if (!file.commit()) {
        QTextStream(stderr) << "kovra-demo-server: cannot write " << path << Qt::endl;
        return false;
    }
    return true;
}

void saveJson(const QJsonObject &content, const QString &path)
{
    saveBytes(QJsonDocument(content).toJson(QJsonDocument::Compact), path);
}

// The orders and counters of an earlier run; a missing or damaged file gives none.
void loadState(DemoBranch &branch, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (document.isObject())
        branch.restoreState(document.object());
}

} // namespace

int main(int argc, char *argv[])
{
    // The brand logos it serves are drawn with text, which needs the GUI
    // application; the server shows no window, wherever it runs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kovra-demo-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo restaurant server for KOVRA POS."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (default 8080; 0 takes a free one)."),
                                        QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption pairingOption(QStringLiteral("pairing-polls"),
                                           QStringLiteral("Status polls before a device pairing is approved (default 3)."),
                                           QStringLiteral("count"), QStringLiteral("3"));
    const QCommandLineOption shiftOption(QStringLiteral("require-shift"),
                                         QStringLiteral("Block the register until a shift is opened."));
    const QCommandLineOption updateOption(QStringLiteral("announce-update"),
                                          QStringLiteral("Announce a newer build with a small verified package."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"), QStringLiteral("Print every request."));
    const QCommandLineOption sessionsOption(
        QStringLiteral("sessions"),
        QStringLiteral("Keep the signed-in sessions in this file, so that the app stays signed in across restarts."),
        QStringLiteral("file"));
    const QCommandLineOption stateOption(
        QStringLiteral("state"),
        QStringLiteral("Keep the orders, held tickets, kitchen progress, table statuses, what the back office changed "
                       "(menu, modifiers, time slots, tables, opening hours) and counters in this file, so "
                       "that they go on across restarts."),
        QStringLiteral("file"));
    const QCommandLineOption printerPortOption(
        QStringLiteral("printer-port"),
        QStringLiteral("Port on 127.0.0.1 of the demo receipt printer (default 9100; 0: no printer, or a free "
                       "port with --printer-only)."),
        QStringLiteral("port"), QStringLiteral("9100"));
    const QCommandLineOption printerJobsOption(
        QStringLiteral("printer-jobs"), QStringLiteral("Folder where the demo printer saves each job."),
        QStringLiteral("dir"), QDir::temp().filePath(QStringLiteral("kovra-demo-printer")));
    const QCommandLineOption dqr222LogOption(
        QStringLiteral("dqr222-log"),
        QStringLiteral("Play a DQR-222 customer display on a pseudo-terminal and log its commands to this file."),
        QStringLiteral("file"));
    const QCommandLineOption menuItemsOption(
        QStringLiteral("menu-items"),
        QStringLiteral("Grow the sample menu to this many items, in generated categories of 100 (default: the sample)."),
        QStringLiteral("count"), QStringLiteral("0"));
    const QCommandLineOption printerOnlyOption(
        QStringLiteral("printer-only"), QStringLiteral("Run only the demo receipt printer (and with --dqr222-log the customer display), "
                                                    "without the server."));
    parser.addOptions({portOption, pairingOption, shiftOption, sessionsOption, stateOption, printerPortOption,
                       printerJobsOption, printerOnlyOption, menuItemsOption, dqr222LogOption, updateOption,
                       verboseOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    bool pollsOk = false;
    const int polls = parser.value(pairingOption).toInt(&pollsOk);
    bool printerPortOk = false;
    const uint printerPort = parser.value(printerPortOption).toUInt(&printerPortOk);
    bool menuItemsOk = false;
    const int menuItems = parser.value(menuItemsOption).toInt(&menuItemsOk);
    if (!portOk || port > 65535 || !pollsOk || polls < 0 || !printerPortOk || printerPort > 65535 || !menuItemsOk
        || menuItems < 0 || menuItems > 1000000) {
        err << "kovra-demo-server: bad --port, --pairing-polls, --printer-port or --menu-items value\n";
        return 2;
    }

    quint16 printerListening = 0;
    const QString jobsFolder = QDir(parser.value(printerJobsOption)).absolutePath();
    const auto printerLine = [&] {
        out << "Receipt printer: LAN printer 127.0.0.1:" << printerListening << ", jobs saved in " << jobsFolder << '\n';
    };
    std::unique_ptr<DemoCustomerDisplay> customerDisplay;
    const auto startCustomerDisplay = [&] {
        if (!parser.isSet(dqr222LogOption))
            return;
        customerDisplay = std::make_unique<DemoCustomerDisplay>(parser.value(dqr222LogOption));
        if (customerDisplay->isValid()) {
            out << "Customer display: DQR-222 on " << customerDisplay->port() << ", commands logged to "
                << QFileInfo(parser.value(dqr222LogOption)).absoluteFilePath() << '\n';
        } else {
            err << "kovra-demo-server: no demo customer display (no pseudo-terminal or log file)" << Qt::endl;
        }
    };
    if (parser.isSet(printerOnlyOption)) {
        // The devices a restaurant plugs in: they stay while the server has an outage.
        // A busy printer port still leaves the display.
        QObject owner;
        const bool printing = demo::startDemoPrinter(&owner, quint16(printerPort), jobsFolder, &printerListening);
        if (printing)
            printerLine();
        startCustomerDisplay();
        out.flush();
        if (!printing && !(customerDisplay && customerDisplay->isValid()))
            return 1;
        return app.exec();
    }

    DemoBranch::Options options;
    options.pairingApprovalPolls = polls;
    options.requireShiftForPos = parser.isSet(shiftOption);
    options.menuItems = menuItems;
    options.announceUpdate = parser.isSet(updateOption);
    DemoBranch branch(options);
    const QString sessionsPath = parser.value(sessionsOption);
    if (!sessionsPath.isEmpty()) {
        loadSessions(branch, sessionsPath);
        QObject::connect(&branch, &DemoBranch::sessionsChanged, &branch,
                         [&branch, sessionsPath] { saveJson(branch.sessions(), sessionsPath); });
    }
    const QString statePath = parser.value(stateOption);
    if (!statePath.isEmpty()) {
        loadState(branch, statePath);
        // Every answer that changed the state is followed by a save, whatever
        // its method (a QR payment completes on a status GET), so a server
        // stopped at any moment keeps what it had answered.
        auto written = std::make_shared<QByteArray>(QJsonDocument(branch.savedState()).toJson(QJsonDocument::Compact));
        QObject::connect(&branch.server(), &FakePosServer::requestReceived, &branch,
                         [&branch, statePath, written](const RecordedRequest &) {
                             QByteArray now = QJsonDocument(branch.savedState()).toJson(QJsonDocument::Compact);
                             if (now != *written && saveBytes(now, statePath))
                                 *written = std::move(now);
                         });
    }
    if (!branch.listen(quint16(port))) {
        err << "kovra-demo-server: cannot listen on 127.0.0.1:" << port << '\n';
        return 1;
    }

    const bool verbose = parser.isSet(verboseOption);
    FakePosServer &server = branch.server();
    QObject::connect(&server, &FakePosServer::requestReceived, &server, [&server, verbose](const RecordedRequest &r) {
        if (verbose) {
            QTextStream log(stdout);
            log << r.method << ' ' << r.path << (r.rawQuery.isEmpty() ? QByteArray() : "?" + r.rawQuery) << Qt::endl;
        }
        if (server.requestCount() > keptRequests)
            server.clear();
    });

    // A gap in the demo shows in its log at once.
    QObject::connect(&branch, &DemoBranch::unscriptedRequest, &branch, [](const QString &request) {
        QTextStream log(stderr);
        log << "demo server: no scripted reply for " << request << Qt::endl;
    });

    // A busy printer port leaves the demo without its printer, not without its server.
    const bool printing =
        printerPort > 0 && demo::startDemoPrinter(&branch, quint16(printerPort), jobsFolder, &printerListening);

    out << "KOVRA POS demo server\n";
    out << "Listening on " << branch.url() << '\n';
    out << "Restaurant: " << demo::restaurantName() << '\n';
    if (printing)
        printerLine();
    startCustomerDisplay();
    out << "Staff sign-in (e-mail / password / POS PIN):\n";
    QStringList withoutPin;
    for (const demo::StaffMember &member : demo::staffMembers()) {
        const QString who = "  " + member.name + " (" + member.role + "): " + member.email + " / " + member.password;
        if (member.pin.isEmpty())
            withoutPin << who;
        else
            out << who << " / PIN " << member.pin << '\n';
    }
    // An empty PIN column reads as a PIN of nothing: these sign in with the password alone.
    if (!withoutPin.isEmpty())
        out << "Without a POS PIN yet (the app offers to set one after sign-in):\n" << withoutPin.join(u'\n') << '\n';
    out.flush();
    std::fflush(stdout);
    return app.exec();
}

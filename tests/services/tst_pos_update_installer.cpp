/*
 * Drives the update installer through whole runs and checks the reported phases, the cashier's
 * messages, the files left on disk and the state of the window-close guard. In a typical run a
 * test sets a reply on the fake server, builds a manifest with notice() whose digest matches the
 * body or deliberately does not, and hands it to install(), which gathers the progress reports and
 * returns the final one. init() and cleanup() rebuild the fixture around every test and data row,
 * so nothing carries over between them. The table tests for manifests, file names, sizes and
 * browser links call free functions directly and need no download.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include "app/window_close_guard.h"
#include "services/pos_update_installer.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"

namespace {

// Gives 64 lower-case hex characters, the form the manifest check accepts; its upper-case row
// passes as well.
QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Builds a repeating a to z pattern, so equal sizes give equal bytes and a shorter package is a
// prefix of a longer one. Two packages of different size therefore differ in length and digest,
// not in how they begin.
QByteArray package(int size)
{
    // The buffer may start uninitialized because the loop writes every index; index 27, for
    // example, gets 'b'.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// An empty digest leaves sha256 unset instead of storing an empty string, which is how the rows
// without a checksum are made. The platform is left at its default for the caller to fill in.
PosAppUpdate notice(const QString &url, const QString &digest, const QString &version = QStringLiteral("2.5.0"))
{
    PosAppUpdate update;
    update.status = QStringLiteral("optional");
    update.latestVersion = version;
    update.downloadUrl = url;
    if (!digest.isEmpty())
        update.sha256 = digest;
    return update;
}

} // namespace

// The installer against the loopback server, into a temporary update folder;
// packages are opened by a recorded opener or started as real child processes.
class TestPosUpdateInstaller : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<FakePosServer> server;
    // Holds the reports of the latest install() call only, in the order they arrived.
    QList<PosUpdateInstallProgress> reports;
    QStringList opened;
    // Unset means the opener succeeded. Any set value is a failure, even a null string.
    std::optional<QString> openerFailure;
    // The values handed to the guard callback, in order: {true} means a program was started and
    // has not been seen to end, {true, false} is a finished cycle.
    QList<bool> guardCalls;
    // Declared last and so destroyed first, because its callbacks write to the members above.
    std::unique_ptr<PosUpdateInstaller> installer;

    // Only names the folder; no test creates it. Where it does not exist, folderFiles() returns an
    // empty list, so "no files" also covers a run that never got as far as creating it.
    QString folder() const { return dir->filePath(QStringLiteral("updates")); }
    QString url(const QString &path) const { return server->url() + path; }
    QStringList folderFiles() const { return QDir(folder()).entryList(QDir::Files); }

    // Starts the download and blocks in posWait() until the task yields its final report. The
    // optional second callback sees the same reports as they come, which lets a test act in the
    // middle of a run, for example to cancel.
    PosUpdateInstallProgress install(const PosAppUpdate &update,
                                     std::function<void(const PosUpdateInstallProgress &)> also = {})
    {
        reports.clear();
        // The report is stored before the extra callback runs, so a report that triggers a cancel
        // is still on record.
        auto record = [this, also](const PosUpdateInstallProgress &report) {
            reports.append(report);
            if (also)
                also(report);
        };
        return posWait(installer->install(update, record));
    }

private slots:
    // Qt Test calls this before every test function and again for every data row, so each row
    // starts with a new folder, server and installer.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        server = std::make_unique<FakePosServer>();
        QVERIFY(server->listen());
        opened.clear();
        openerFailure.reset();
        guardCalls.clear();
        PosUpdateInstaller::Options options;
        options.updateFolder = folder();
        // Reads openerFailure when a package is opened, not when the installer is built, so a test
        // can still set the outcome after init().
        options.openFile = [this](const QString &path) {
            opened << path;
            return openerFailure;
        };
        // Records the call and also passes it on to the real guard, because the guard tests check
        // how a window behaves as well as the list of calls.
        options.allowWindowClose = [this](bool allow) {
            guardCalls << allow;
            WindowCloseGuard::allowWindowCloseForUpdate(allow);
        };
        installer = std::make_unique<PosUpdateInstaller>(options);
    }

    void cleanup()
    {
        // An installer program left waiting by a failed check ends now.
        if (guardCalls == QList<bool>{true}) {
            // The script of the installer test loops until this file exists. Creating it lets the
            // child end, and the wait for a second guard call makes sure its end is reported while
            // the installer object is still alive.
            QFile go(dir->filePath("go"));
            go.open(QIODevice::WriteOnly);
            go.close();
            QTRY_COMPARE_WITH_TIMEOUT(guardCalls.size(), 2, 20000);
        }
        installer.reset();
        server.reset();
        // The guard flag is static and outlives the fixture; left at true it would let windows
        // close unasked in the next test.
        WindowCloseGuard::allowWindowCloseForUpdate(false);
    }

    // An empty platform cell means the field stays unset, and an empty complaint means the
    // manifest is accepted.
    void manifestCheck_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("trustedHost");
        QTest::addColumn<QString>("complaint");
        const QString digest(64, u'a');
        const QString untrusted = "The update download URL is not a trusted HTTPS URL.";
        const QString wrongPlatform = "This update package is not intended for this device.";
        const QString wrongPackage = "This device requires an .exe or .zip update package.";
        const QString badDigest = "The update manifest does not contain a valid SHA-256 checksum.";
        // A link on the configured host, over https and under this path, is accepted without a
        // digest. The last rows break one of those conditions at a time, and each then falls back
        // to the checksum complaint.
        const QString trustedPath = "/media/app-downloads/pos/windows/setup.exe";
        QTest::newRow("https with digest") << "https://cdn.example/a/setup.exe" << "" << digest << "" << "";
        QTest::newRow("upper-case digest") << "https://cdn.example/a/setup.zip" << "" << digest.toUpper() << "" << "";
        // Plain http is accepted for loopback names only: this LAN address is refused, while
        // localhost and ::1 in the next two rows pass.
        QTest::newRow("http to a LAN host") << "http://192.168.1.5/setup.exe" << "" << digest << "" << untrusted;
        QTest::newRow("http to localhost") << "http://localhost/setup.exe" << "" << digest << "" << "";
        QTest::newRow("http to ::1") << "http://[::1]:8/setup.exe" << "" << digest << "" << "";
        QTest::newRow("file address") << "file:///tmp/setup.exe" << "" << digest << "" << untrusted;
        QTest::newRow("ftp") << "ftp://cdn.example/setup.exe" << "" << digest << "" << untrusted;
        QTest::newRow("platform any") << "https://cdn.example/setup.exe" << "any" << digest << "" << "";
        QTest::newRow("platform win64") << "https://cdn.example/setup.exe" << "win64" << digest << "" << "";
        QTest::newRow("platform apk") << "https://cdn.example/setup.exe" << "apk" << digest << "" << wrongPlatform;
        QTest::newRow(".msi") << "https://cdn.example/setup.msi" << "" << digest << "" << wrongPackage;
        QTest::newRow("no extension") << "https://cdn.example/setup" << "" << digest << "" << wrongPackage;
        // One character short of the 64 required; the next row has the right length but a letter
        // outside the hex range.
        QTest::newRow("short digest") << "https://cdn.example/setup.exe" << "" << digest.left(63) << "" << badDigest;
        QTest::newRow("digest not hex") << "https://cdn.example/setup.exe" << "" << QString(64, u'g') << "" << badDigest;
        // The configured host differs from the one in the link by letter case only, so this row
        // also shows that hosts are compared without regard to case.
        QTest::newRow("trusted location, no digest")
            << "https://dl.kovra.example" + trustedPath << "" << "" << "DL.kovra.example" << "";
        QTest::newRow("trusted path, other host")
            << "https://cdn.example" + trustedPath << "" << "" << "dl.kovra.example" << badDigest;
        QTest::newRow("trusted path, plain http")
            << "http://localhost" + trustedPath << "" << "" << "localhost" << badDigest;
        QTest::newRow("trusted path, other platform")
            << "https://dl.kovra.example/media/app-downloads/pos/linux/setup.exe" << "" << "" << "dl.kovra.example"
            << badDigest;
        QTest::newRow("no trusted host set") << "https://dl.kovra.example" + trustedPath << "" << "" << "" << badDigest;
    }

    void manifestCheck()
    {
        QFETCH(QString, link);
        QFETCH(QString, platform);
        QFETCH(QString, digest);
        QFETCH(QString, trustedHost);
        QFETCH(QString, complaint);
        PosAppUpdate update = notice(link, digest);
        if (!platform.isEmpty())
            update.platform = platform;
        // No complaint is an unset optional; value_or() turns it into an empty string so that it
        // can be compared with the empty cell.
        QCOMPARE(updateManifestComplaint(update, trustedHost).value_or(QString()), complaint);
    }

    // The name comes from the last part of the link's path. If that part is not acceptable, the
    // name is built from the version, keeping the extension that was served.
    void fileNames_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "https://x.example/a/setup.exe" << "2.5.0" << "setup.exe";
        QTest::newRow("build prefix cut") << "https://x.example/a/build_setup.exe" << "2.5.0" << "setup.exe";
        QTest::newRow("query dropped") << "https://x.example/a/setup.exe?sig=1" << "2.5.0" << "setup.exe";
        QTest::newRow("zip keeps its case") << "https://x.example/a/Pos-2.5.ZIP" << "2.5.0" << "Pos-2.5.ZIP";
        // Decodes to "../../evil.exe". The name is cut at the last separator after decoding, so
        // the file cannot land outside the update folder.
        QTest::newRow("encoded separator") << "https://x.example/a/..%2F..%2Fevil.exe" << "2.5.0" << "evil.exe";
        // Decodes to "C:evil.exe", which Windows would read as a path on a drive, so the whole
        // name is replaced by the fallback.
        QTest::newRow("encoded colon") << "https://x.example/a/C%3Aevil.exe" << "2.5.0" << "pos-2.5.0.exe";
        QTest::newRow("encoded space") << "https://x.example/a/my%20setup.exe" << "2.5.0" << "pos-2.5.0.exe";
        QTest::newRow("dot dot") << "https://x.example/a/..exe" << "2.5.0" << "pos-2.5.0.exe";
        QTest::newRow("zip served, zip kept") << "https://x.example/a/C%3A.zip" << "2.5.0" << "pos-2.5.0.zip";
        // Link and version are both unusable as they stand. The version loses its slashes and
        // leading dots, so "../../2.5/x" becomes "2.5x".
        QTest::newRow("unsafe version") << "https://x.example/a/%2E%2E.exe" << "../../2.5/x" << "pos-2.5x.exe";
        QTest::newRow("no version") << "https://x.example/a/b%3Ac.exe" << "" << "pos-update.exe";
    }

    void fileNames()
    {
        QFETCH(QString, link);
        QFETCH(QString, version);
        QFETCH(QString, name);
        // An empty cell stands for a manifest without a version, which must give "pos-update" and
        // not "pos-" with nothing after it.
        const std::optional<QString> latest = version.isEmpty() ? std::nullopt : std::optional<QString>(version);
        QCOMPARE(updatePackageFileName(QUrl(link), latest), name);
    }

    // The unit is chosen before rounding: 1048575 is still below the megabyte limit, so it is
    // shown as 1023.999 KB rounded to "1024 KB". Megabytes keep one decimal, as 1572864 / 1048576
    // = 1.5 shows.
    void byteFormat_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1 KB";
        QTest::newRow("1048575") << qint64(1048575) << "1024 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("1.5 MB") << qint64(1572864) << "1.5 MB";
    }

    void byteFormat()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatUpdateBytes(bytes), text);
    }

    // One report per piece with the share, then opening with the package's
    // final name, and no ".part" left.
    void aStreamedZipIsVerifiedAndOpened()
    {
        const QByteArray body = package(40000);
        // Sent as four pieces of 10000 bytes with pauses between them, so that progress can be
        // seen part way. The "build_" prefix is cut from the saved name.
        server->setReply("GET", "/pkg/build_pos.zip", FakeReply::raw(200, body).streamed(10000, 20));
        const PosUpdateInstallProgress last = install(notice(url("/pkg/build_pos.zip"), sha(body)));
        QCOMPARE(last.phase, PosUpdateInstallPhase::done);
        QCOMPARE(last.message, std::optional<QString>("Finish the installer wizard, then reopen this POS app."));
        const QString path = QDir(folder()).filePath("pos.zip");
        QCOMPARE(opened, QStringList{path});
        QCOMPARE(folderFiles(), QStringList{"pos.zip"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
        QVERIFY(guardCalls.isEmpty()); // only an installer program releases the guard

        QCOMPARE(reports.first().phase, PosUpdateInstallPhase::preparing);
        QCOMPARE(reports.first().message, std::optional<QString>("Preparing download…"));
        QList<PosUpdateInstallProgress> downloading;
        for (const auto &report : reports) {
            if (report.phase == PosUpdateInstallPhase::downloading)
                downloading << report;
        }
        // Two reports are enough here, because the network may deliver several pieces in one read.
        QVERIFY2(downloading.size() >= 2, qPrintable(QString::number(downloading.size())));
        qint64 previous = 0;
        for (const auto &report : downloading) {
            // Starting from 0, this demands that every report brings new bytes: no empty first
            // report and no repeats.
            QVERIFY(report.receivedBytes > previous);
            previous = report.receivedBytes;
            QCOMPARE(report.totalBytes, std::optional<qint64>(40000));
            // The optional is compared with plain ==, without the tolerance QCOMPARE gives to bare
            // doubles, so the expected value uses the same division. At 10000 bytes it is 0.25.
            QCOMPARE(report.progress, std::optional<double>(double(report.receivedBytes) / 40000.0));
            // Integer division drops the fraction: 10000 of 40000 gives 25%, and 13333 bytes would
            // give 33%.
            QCOMPARE(report.message,
                     std::optional<QString>(QString("Downloading… %1%").arg(report.receivedBytes * 100 / 40000)));
        }
        QCOMPARE(previous, qint64(40000));
        // The final report is done, so opening must be the one just before it.
        const PosUpdateInstallProgress opening = reports.at(reports.size() - 2);
        QCOMPARE(opening.phase, PosUpdateInstallPhase::opening);
        QCOMPARE(opening.filePath, std::optional<QString>(path));
        QCOMPARE(opening.totalBytes, std::optional<qint64>(40000));
        QCOMPARE(reports.last().phase, PosUpdateInstallPhase::done);
    }

    // A chunked reply carries no length, so share and total stay unset while bytes arrive. Once
    // the download is complete the total is known from what was received, and the opening report
    // carries it.
    void withoutALengthTheShareIsUnknown()
    {
        const QByteArray body = package(30000);
        server->setReply("GET", "/pkg/pos.zip", FakeReply::raw(200, body).chunked(10000, 20));
        const PosUpdateInstallProgress last = install(notice(url("/pkg/pos.zip"), sha(body)));
        QCOMPARE(last.phase, PosUpdateInstallPhase::done);
        int downloading = 0;
        for (const auto &report : reports) {
            if (report.phase != PosUpdateInstallPhase::downloading)
                continue;
            ++downloading;
            QCOMPARE(report.progress, std::optional<double>());
            QCOMPARE(report.totalBytes, std::optional<qint64>());
            QCOMPARE(report.message, std::optional<QString>("Downloading update"));
        }
        QVERIFY(downloading >= 1);
        const PosUpdateInstallProgress opening = reports.at(reports.size() - 2);
        QCOMPARE(opening.phase, PosUpdateInstallPhase::opening);
        QCOMPARE(opening.totalBytes, std::optional<qint64>(30000));
        QCOMPARE(opening.receivedBytes, qint64(30000));
    }

    // No unverified file ever bears the package's name, and the package
    // downloaded before stays untouched until a verified one replaces it.
    void failuresKeepTheEarlierPackage_data()
    {
        QTest::addColumn<int>("status"); // 0: nobody listens
        QTest::addColumn<bool>("rightDigest");
        QTest::addColumn<QString>("message");
        // A failed download points at the package that is still there.
        const QString kept = " The package downloaded earlier is still at %1.";
        const QString unreachable = "The update server could not be reached. Check the connection and try again.";
        QTest::newRow("404") << 404 << true << "Download failed (404)." + kept;
        QTest::newRow("500") << 500 << true << "Download failed (500)." + kept;
        QTest::newRow("digest mismatch") << 200 << false << "Downloaded update failed the SHA-256 checksum check." + kept;
        QTest::newRow("refused") << 0 << true << unreachable + kept;
    }

    // Runs two installs: the first leaves a verified 300-byte pos.zip, the second fails in the way
    // the row describes. The old file must then still be there with its old bytes.
    void failuresKeepTheEarlierPackage()
    {
        QFETCH(int, status);
        QFETCH(bool, rightDigest);
        QFETCH(QString, message);
        const QByteArray first = package(300);
        server->setReply("GET", "/pkg/pos.zip", FakeReply::raw(200, first));
        QCOMPARE(install(notice(url("/pkg/pos.zip"), sha(first))).phase, PosUpdateInstallPhase::done);
        // The table cannot know the temporary folder, so the path replaces %1 here, written with
        // the platform's separators as the message shows it.
        const QString packagePath = QDir::toNativeSeparators(QDir(folder()).filePath("pos.zip"));
        if (message.contains("%1"))
            message = message.arg(packagePath);
        // Taken before the server may be closed, since url() asks the server for its address.
        const QString link = url("/pkg/pos.zip");
        const QByteArray body = package(20000);
        if (status == 0)
            server->close();
        else
            server->setReply("GET", "/pkg/pos.zip", FakeReply::raw(status, body).streamed(5000, 10));
        // Forgets the first, successful opening, so that the check at the end speaks of the failed
        // run alone.
        opened.clear();
        // The wrong digest is still a well-formed SHA-256, so it passes the manifest check and
        // fails only after the download.
        const PosUpdateInstallProgress last = install(notice(link, rightDigest ? sha(body) : sha("something else")));
        QCOMPARE(last.phase, PosUpdateInstallPhase::failed);
        QCOMPARE(last.message, std::optional<QString>(message));
        // The flag speaks of the package from this run. The earlier file being there does not set
        // it.
        QVERIFY(!last.packageKept);
        QCOMPARE(folderFiles(), QStringList{"pos.zip"});
        QFile kept(QDir(folder()).filePath("pos.zip"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), first);
        QVERIFY(opened.isEmpty());
    }

    void cancelEndsTheDownloadAtOnce_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("before the request") << "preparing";
        QTest::newRow("server silent") << "silent";
        QTest::newRow("mid-stream") << "downloading";
    }

    void cancelEndsTheDownloadAtOnce()
    {
        QFETCH(QString, when);
        const QByteArray body = package(200000);
        if (when == u"silent")
            server->setReply("GET", "/pkg/pos.zip", FakeReply::unanswered());
        else
            server->setReply("GET", "/pkg/pos.zip", FakeReply::raw(200, body).streamed(1000, 50));
        if (when == u"silent") {
            // Cancelled once the server holds the request and sends nothing.
            connect(server.get(), &FakePosServer::requestReceived, installer.get(),
                    [this]() { QTimer::singleShot(0, installer.get(), [this]() { installer->cancel(); }); });
        }
        QElapsedTimer clock;
        clock.start();
        // In the other two rows the cancel comes from inside the report callback, so cancel() has
        // to work while the installer is in the middle of reporting.
        const PosUpdateInstallProgress last = install(notice(url("/pkg/pos.zip"), sha(body)),
                                                      [this, when](const PosUpdateInstallProgress &report) {
                                                          if ((when == u"preparing"
                                                               && report.phase == PosUpdateInstallPhase::preparing)
                                                              || (when == u"downloading"
                                                                  && report.phase == PosUpdateInstallPhase::downloading))
                                                              installer->cancel();
                                                      });
        QCOMPARE(last.phase, PosUpdateInstallPhase::cancelled);
        QCOMPARE(last.message, std::optional<QString>("Download cancelled."));
        QCOMPARE(folderFiles(), QStringList());
        QVERIFY(opened.isEmpty());
        // A cancel during preparing must stop the run before any request leaves.
        if (when == u"preparing")
            QCOMPARE(server->requestCount(), 0);
        // The stream would take 10 s; an aborted request ends long before.
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    }

    // A redirect target is held to the same rule as the link in the manifest: the loopback mirror
    // is followed, the plain http LAN address ends the run. The first run leaves pos.zip behind,
    // which is why the second message names it.
    void redirectsMustStayTrusted()
    {
        const QByteArray body = package(5000);
        server->setReply("GET", "/pkg/pos.zip",
                         FakeReply::raw(302).withHeader("Location", url("/mirror/pos.zip").toUtf8()));
        server->setReply("GET", "/mirror/pos.zip", FakeReply::raw(200, body));
        QCOMPARE(install(notice(url("/pkg/pos.zip"), sha(body))).phase, PosUpdateInstallPhase::done);

        server->setReply("GET", "/pkg/pos.zip",
                         FakeReply::raw(302).withHeader("Location", "http://192.168.1.5/pos.zip"));
        const PosUpdateInstallProgress last = install(notice(url("/pkg/pos.zip"), sha(body)));
        QCOMPARE(last.phase, PosUpdateInstallPhase::failed);
        QCOMPARE(last.message, std::optional<QString>("The update download URL is not a trusted HTTPS URL. "
                                                      "The package downloaded earlier is still at "
                                                      + QDir::toNativeSeparators(QDir(folder()).filePath("pos.zip"))
                                                      + "."));
        QCOMPARE(folderFiles(), QStringList{"pos.zip"}); // the package verified before stays
    }

    // The cashier reads what to do, never the opener's own words.
    void anOpenerFailureSaysWhereTheFileIs()
    {
        const QByteArray body = package(100);
        server->setReply("GET", "/pkg/pos.zip", FakeReply::raw(200, body));
        const QString path = QDir(folder()).filePath("pos.zip");
        const std::optional<QString> readable = QStringLiteral(
            "The update was downloaded and verified, but no program here opens it. Open %1 to install it.")
            .arg(QDir::toNativeSeparators(path));
        // Tries an opener that gives a reason and one that fails with a null string; the message
        // must be the same. The second round downloads over the file from the first and must still
        // leave a single pos.zip.
        for (const QString &said : {QStringLiteral("there are some errors when open ") + path, QString()}) {
            openerFailure = said;
            const PosUpdateInstallProgress last = install(notice(url("/pkg/pos.zip"), sha(body)));
            QCOMPARE(last.phase, PosUpdateInstallPhase::failed);
            QCOMPARE(last.message, readable);
            QCOMPARE(last.filePath, std::optional<QString>(path));
            // Here the flag is set, because this run's own package was verified and stays on disk
            // for the user to open by hand.
            QVERIFY(last.packageKept);
            QCOMPARE(folderFiles(), QStringList{"pos.zip"});
        }
    }

    // A download never grows past its ceiling, whether the server announces
    // a larger length or sends on without one.
    void aDownloadStopsPastItsCeiling_data()
    {
        QTest::addColumn<bool>("lengthSent");
        QTest::newRow("announced larger") << true;
        QTest::newRow("no length, sent larger") << false;
    }
    void aDownloadStopsPastItsCeiling()
    {
        QFETCH(bool, lengthSent);
        // The ceiling is passed in through the options at construction, so the installer from
        // init() is replaced. No guard callback is needed, since a .zip starts no program.
        PosUpdateInstaller::Options options;
        options.updateFolder = folder();
        options.maxDownloadBytes = 10000;
        options.openFile = [this](const QString &path) {
            opened << path;
            return openerFailure;
        };
        installer = std::make_unique<PosUpdateInstaller>(options);
        // Six times the ceiling. With a length sent, the excess can be known from the header;
        // without one it shows only once more than 10000 bytes have come in.
        const QByteArray body = package(60000);
        server->setReply("GET", "/pkg/pos.zip",
                         lengthSent ? FakeReply::raw(200, body).streamed(5000, 10) : FakeReply::raw(200, body).chunked(5000, 10));
        const PosUpdateInstallProgress last = install(notice(url("/pkg/pos.zip"), sha(body)));
        QCOMPARE(last.phase, PosUpdateInstallPhase::failed);
        QCOMPARE(last.message, std::optional<QString>("The download was larger than expected, so it was stopped."));
        // No report may show more than the ceiling, even for the piece that crosses it.
        for (const auto &report : reports)
            QVERIFY(report.receivedBytes <= 10000);
        QCOMPARE(folderFiles(), QStringList());
        QVERIFY(opened.isEmpty());
    }

    // An installer destroyed mid-download (the app closing) leaves no ".part" file.
    void destroyedMidDownloadLeavesNoPart()
    {
        const QByteArray body = package(200000);
        server->setReply("GET", "/pkg/pos.zip", FakeReply::raw(200, body).streamed(1000, 50));
        // The task starts running without being awaited, and holding it in a local keeps it alive
        // while the test goes on. The body takes 200 pieces at 50 ms, about 10 s, which leaves
        // ample time to catch the ".part" file.
        QCoro::Task<PosUpdateInstallProgress> running =
            installer->install(notice(url("/pkg/pos.zip"), sha(body)), [](const PosUpdateInstallProgress &) {});
        QTRY_VERIFY(QFile::exists(QDir(folder()).filePath("pos.zip.part")));
        installer.reset();
        QTest::qWait(50); // the dropped download leaves nothing behind
        QCOMPARE(folderFiles(), QStringList());
    }

    // A real child process gets exactly the three flags; the window closes
    // without a question while it runs and asks again once it has ended.
    void anInstallerProgramRunsWithTheGuardReleased()
    {
        QWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int asked = 0;
        // Counts the questions and always refuses, so a closed window means the guard did not ask.
        WindowCloseGuard guard([&asked](std::function<void(bool)> answer) {
            ++asked;
            answer(false);
        });
        guard.install(&window);

        const QString argsFile = dir->filePath("args.txt");
        const QString goFile = dir->filePath("go");
        // The script writes its arguments one per line, then waits for the go file. That keeps the
        // child running for as long as the test needs to look at the released guard.
        const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile.toUtf8() + "'\nwhile [ ! -e '"
                                  + goFile.toUtf8() + "' ]; do sleep 0.05; done\n";
        server->setReply("GET", "/pkg/build_setup.exe", FakeReply::raw(200, script));
        const PosUpdateInstallProgress last = install(notice(url("/pkg/build_setup.exe"), sha(script)));
        // Done is reported once the program has started, not when it ends: the script is still
        // waiting for the go file here.
        QCOMPARE(last.phase, PosUpdateInstallPhase::done);
        QCOMPARE(last.filePath, std::optional<QString>(QDir(folder()).filePath("setup.exe")));
        QCOMPARE(guardCalls, QList<bool>{true});
        const auto argsSeen = [&argsFile]() {
            QFile args(argsFile);
            return args.open(QIODevice::ReadOnly) ? QString::fromUtf8(args.readAll()) : QString();
        };
        // The shell creates the file before it has written to it, so the test waits for all three
        // line ends and not merely for the file to exist.
        QTRY_VERIFY_WITH_TIMEOUT(argsSeen().count(u'\n') == 3, 20000);
        QCOMPARE(argsSeen().split(u'\n', Qt::SkipEmptyParts), PosUpdateInstaller::installerArguments());
        // The check above only shows that the child received whatever installerArguments()
        // returns; this one fixes the list itself.
        QCOMPARE(PosUpdateInstaller::installerArguments(),
                 QStringList({"/CLOSEAPPLICATIONS", "/RESTARTAPPLICATIONS", "/SUPPRESSMSGBOXES"}));

        QVERIFY(window.close()); // no question while the installer runs
        QCOMPARE(asked, 0);
        // Shown again so that there is an open window for the second close attempt.
        window.show();
        QFile go(goFile);
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        // The second call comes once the child has ended; only after it must the guard ask again.
        QTRY_COMPARE_WITH_TIMEOUT(guardCalls, (QList<bool>{true, false}), 20000);
        QVERIFY(!window.close());
        QCOMPARE(asked, 1);
    }

    void anInstallerThatCannotStartArmsTheGuardAgain()
    {
        // The digest matches these bytes, so the package passes verification and the failure comes
        // from starting it.
        const QByteArray notAProgram = "\x7f" "garbage that no system can run";
        server->setReply("GET", "/pkg/setup.exe", FakeReply::raw(200, notAProgram));
        const PosUpdateInstallProgress last = install(notice(url("/pkg/setup.exe"), sha(notAProgram)));
        QCOMPARE(last.phase, PosUpdateInstallPhase::failed);
        // Only the opening words are fixed; the reason that follows is not compared.
        QVERIFY2(last.message->startsWith("Update failed: "), qPrintable(*last.message));
        // The guard is released before the start is attempted, so a failed start has to take that
        // back, or windows would go on closing without a question.
        QCOMPARE(guardCalls, (QList<bool>{true, false}));
        QVERIFY(!WindowCloseGuard::windowCloseAllowedForUpdate());
    }

    void openInBrowserTakesOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://cdn.example/setup.exe" << true;
        QTest::newRow("http") << "http://cdn.example/setup.exe" << true;
        QTest::newRow("file") << "file:///usr/bin/xterm" << false;
        QTest::newRow("custom scheme") << "ms-settings:windowsupdate" << false;
        QTest::newRow("no host") << "https:///setup.exe" << false;
        QTest::newRow("empty") << "" << false;
    }

    void openInBrowserTakesOnlyWebAddresses()
    {
        QFETCH(QString, link);
        // Hides the member list of the same name; this test records its calls in seen.
        QFETCH(bool, opened);
        QList<QUrl> seen;
        // The opener always reports success, so a false result can only come from the address
        // check, and an empty list shows the opener was not reached. No digest is set, and the web
        // links are still opened.
        const bool result = openPosAppUpdateUrl(notice(link, QString()), [&seen](const QUrl &url) {
            seen << url;
            return true;
        });
        QCOMPARE(result, opened);
        QCOMPARE(seen.size(), opened ? 1 : 0);
    }

    // With nothing downloaded before, the message must not point to an earlier package and no file
    // path is given.
    void anUnreachableServerWithoutAnEarlierPackage()
    {
        const QString link = url("/pkg/pos.zip");
        server->close();
        const PosUpdateInstallProgress last = install(notice(link, sha("x")));
        QCOMPARE(last.phase, PosUpdateInstallPhase::failed);
        QCOMPARE(last.message,
                 std::optional<QString>("The update server could not be reached. Check the connection and try again."));
        QCOMPARE(last.filePath, std::nullopt);
        QVERIFY(folderFiles().isEmpty());
    }

    void noLinkFailsAtOnce()
    {
        // Two blanks count as no link at all. The digest is well formed, so the missing link alone
        // decides, and no request is sent.
        const PosUpdateInstallProgress last = install(notice(QStringLiteral("  "), sha("x")));
        QCOMPARE(last.phase, PosUpdateInstallPhase::failed);
        QCOMPARE(last.message, std::optional<QString>("No download link is available for this device."));
        QCOMPARE(server->requestCount(), 0);
    }
};

// Creates the application object the event loop and the QWindow test depend on. The .moc include
// below is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPosUpdateInstaller)
#include "tst_pos_update_installer.moc"

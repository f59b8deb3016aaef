/*
 * Checks an update manifest, downloads its package, verifies it and starts or opens it, reporting
 * each phase through a callback. The download goes to a ".part" file that takes the package's
 * final name only after the checks, so an earlier package survives a failed download. The
 * callbacks in run() record why a transfer stopped in local variables, and the code after the wait
 * turns those into one final report. A shared alive flag tells the coroutine when the installer
 * was destroyed while it waited; from then on it may use only its own locals.
 */
#include "services/pos_update_installer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <QCoroSignal>

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "l10n/pos_translation_store.h"
#include "services/pos_time_limit.h"

namespace {

QString text(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

// Looks at the path alone, so a query does not matter: "/a/Setup.EXE?x=1" gives ".exe". Empty
// means neither supported type.
QString packageExtension(const QUrl &url)
{
    const QString path = url.path().toLower();
    if (path.endsWith(QLatin1String(".exe")))
        return QStringLiteral(".exe");
    if (path.endsWith(QLatin1String(".zip")))
        return QStringLiteral(".zip");
    return {};
}

bool isHexDigest(const QString &value)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return hex.match(value).hasMatch();
}

// Letters, digits, ".", "-" and "_" only; never "..".
QString safeNamePart(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
            || c == u'-' || c == u'_')
            out += c;
    }
    // Repeated because one pass can leave a new pair: "...." becomes ".." and then ".".
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("."));
    return out;
}

PosUpdateInstallProgress finalReport(PosUpdateInstallPhase phase, const QString &message)
{
    PosUpdateInstallProgress report;
    report.phase = phase;
    report.message = message;
    return report;
}

QString cancelledText()
{
    return text("updateDownloadCancelled", "Download cancelled.");
}

// Failures where no answer came from the update server at all.
bool updateServerUnreachable(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    // HTTP errors, TLS failures and aborted replies end here; run() words those separately.
    default:
        return false;
    }
}

} // namespace

// Accepts https on any host, and plain http only for the loopback names. run() applies the same
// test to every redirect target.
bool isTrustedUpdateUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    const QString host = url.host().toLower();
    return scheme == u"http" && (host == u"localhost" || host == u"127.0.0.1" || host == u"::1");
}

// Returns the text to show when the manifest is refused, or none when the download may start. The
// order decides which text wins: address, platform, package type, then checksum.
std::optional<QString> updateManifestComplaint(const PosAppUpdate &update, const QString &trustedDownloadHost)
{
    const QUrl url(update.downloadUrl.value_or(QString()).trimmed(), QUrl::StrictMode);
    if (!isTrustedUpdateUrl(url))
        return text("updateUntrustedUrl", "The update download URL is not a trusted HTTPS URL.");
    // A platform that normalises to none counts as windows.
    const QString platform = normalizeUpdatePlatform(update.platform).value_or(QStringLiteral("windows"));
    if (platform != u"windows")
        return text("updateWrongPlatform", "This update package is not intended for this device.");
    if (packageExtension(url).isEmpty())
        return text("updateWrongPackageWin", "This device requires an .exe or .zip update package.");
    const QString digest = update.sha256.value_or(QString()).trimmed();
    // A digest that is present must be well formed, wherever the package is hosted. Only a missing
    // digest leads on to the location test below.
    if (!digest.isEmpty()) {
        if (!isHexDigest(digest))
            return text("updateBadChecksum", "The update manifest does not contain a valid SHA-256 checksum.");
        return std::nullopt;
    }
    // Without a digest the package must come over https from the configured host, under
    // "/media/app-downloads/pos/windows/". An empty configured host never matches, so a digest is
    // then required.
    const bool trustedLocation = url.scheme().toLower() == u"https" && !trustedDownloadHost.isEmpty()
                                 && url.host().compare(trustedDownloadHost, Qt::CaseInsensitive) == 0
                                 && url.path().toLower().startsWith(QStringLiteral("/media/app-downloads/pos/")
                                                                    + platform + u'/');
    if (!trustedLocation)
        return text("updateBadChecksum", "The update manifest does not contain a valid SHA-256 checksum.");
    return std::nullopt;
}

// Takes the name from the address when it is usable as it stands, otherwise builds one from the
// version. "ab12_pos-2.1.exe" gives "pos-2.1.exe"; "my setup.exe" contains a space, so with
// version 2.1 the result is "pos-2.1.exe" too.
QString updatePackageFileName(const QUrl &url, const std::optional<QString> &latestVersion)
{
    QString extension = packageExtension(url);
    if (extension.isEmpty())
        extension = QStringLiteral(".exe");
    QString segment = url.fileName(QUrl::FullyDecoded);
    // The name is fully decoded, so an encoded question mark can appear in it.
    const qsizetype query = segment.indexOf(u'?');
    if (query >= 0)
        segment = segment.left(query);
    segment = segment.trimmed();
    if (segment.contains(u'.') && segment.size() > 3) {
        // Everything up to the first underscore is dropped.
        const qsizetype underscore = segment.indexOf(u'_');
        if (underscore >= 0)
            segment = segment.mid(underscore + 1);
        const QString safe = safeNamePart(segment);
        // Filtering must have changed nothing, or the name is given up rather than used in altered
        // form. It also needs something before the extension and no leading dot.
        if (safe == segment && safe.toLower().endsWith(extension) && safe.size() > extension.size()
            && !safe.startsWith(u'.'))
            return safe;
    }
    QString version = safeNamePart(latestVersion.value_or(QString()).trimmed());
    // A version of ".." is filtered to "." and emptied here, which ends in "pos-update.exe" for an
    // .exe package.
    while (version.startsWith(u'.'))
        version.remove(0, 1);
    if (version.isEmpty())
        version = QStringLiteral("update");
    return QStringLiteral("pos-") + version + extension;
}

// Megabytes get one decimal, kilobytes are rounded half up: 1536 bytes is 1.5 KB and shows as "2
// KB", 1572864 shows as "1.5 MB". Just under a megabyte, 1048575 shows as "1024 KB".
QString formatUpdateBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(std::floor(double(bytes) / 1024.0 + 0.5), 'f', 0) + QStringLiteral(" KB");
}

// Returns lower-case hex, or empty text on any failure. run() compares it with a non-empty digest,
// so an unreadable file is refused just like a wrong one.
QString posFileSha256Hex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // OpenSSL's digest uses the processor's SHA instructions: a 256 MiB package
    // is verified well inside the time a cashier waits.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return {};
    // Reading in 1 MiB pieces keeps memory use independent of the package size.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read < 0)
            return {};
        if (read == 0)
            break;
        if (EVP_DigestUpdate(context.get(), buffer.constData(), size_t(read)) != 1)
            return {};
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

// Fills in the folder and the opener when the options leave them out, so run() can call openFile
// without testing it.
PosUpdateInstaller::PosUpdateInstaller(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_network(std::make_unique<QNetworkAccessManager>())
{
    if (m_options.updateFolder.isEmpty())
        m_options.updateFolder = defaultUpdateFolder();
    if (!m_options.openFile)
        m_options.openFile = openWithSystem;
}

// The flag is cleared before the abort because abort() emits finished, which can wake run(); it
// must then already see that the installer is going away.
PosUpdateInstaller::~PosUpdateInstaller()
{
    *m_alive = false;
    if (m_reply)
        m_reply->abort();
    // A download cut short leaves no half file behind.
    if (!m_partPath.isEmpty())
        QFile::remove(m_partPath);
}

QString PosUpdateInstaller::defaultUpdateFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/updates");
}

// None means opened. The empty text still counts as a failure, since callers test for presence and
// not for content.
std::optional<QString> PosUpdateInstaller::openWithSystem(const QString &path)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return std::nullopt;
    return QString();
}

QStringList PosUpdateInstaller::installerArguments()
{
    return {QStringLiteral("/CLOSEAPPLICATIONS"), QStringLiteral("/RESTARTAPPLICATIONS"),
            QStringLiteral("/SUPPRESSMSGBOXES")};
}

// The flag is set before the abort so that run() finds the reason when the reply finishes. Before
// a request exists the flag alone stops the run. Once the download has been evaluated it is no
// longer looked at, so a cancel during opening has no effect.
void PosUpdateInstaller::cancel()
{
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

// Turns standard exceptions from run(), such as the one for a folder that cannot be created, into
// a failed report, so the caller gets a result in the same form as for other failures.
QCoro::Task<PosUpdateInstallProgress> PosUpdateInstaller::install(
    PosAppUpdate update, std::function<void(const PosUpdateInstallProgress &)> report)
{
    try {
        PosUpdateInstallProgress last = co_await run(std::move(update), report);
        co_return last;
    } catch (const std::exception &error) {
        PosUpdateInstallProgress failed = finalReport(
            PosUpdateInstallPhase::failed,
            text("updateFailed", "Update failed") + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        if (report)
            report(failed);
        co_return failed;
    }
}

QCoro::Task<PosUpdateInstallProgress> PosUpdateInstaller::run(
    PosAppUpdate update, std::function<void(const PosUpdateInstallProgress &)> report)
{
    // A copy of the shared flag, still readable after the installer is destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    // Hands the progress back, so that a co_return can send and return the same final value in one
    // step.
    auto emitReport = [&report](const PosUpdateInstallProgress &progress) {
        if (report)
            report(progress);
        return progress;
    };
    // A cancel from an earlier run must not stop this one.
    m_cancelled = false;
    const QString link = update.downloadUrl.value_or(QString()).trimmed();
    if (link.isEmpty())
        co_return emitReport(finalReport(PosUpdateInstallPhase::failed,
                                         text("updateNoLinkDevice", "No download link is available for this device.")));
    if (const std::optional<QString> complaint = updateManifestComplaint(update, m_options.trustedDownloadHost))
        co_return emitReport(finalReport(PosUpdateInstallPhase::failed, *complaint));
    emitReport(finalReport(PosUpdateInstallPhase::preparing, text("updatePreparing", "Preparing download…")));
    // The report callback runs caller code, which may have destroyed the installer; members are
    // off limits until this is checked.
    if (!*alive)
        co_return finalReport(PosUpdateInstallPhase::cancelled, cancelledText());

    const QUrl url(link);
    if (!QDir().mkpath(m_options.updateFolder))
        throw std::runtime_error(("cannot create " + m_options.updateFolder).toStdString());
    const QString path = QDir(m_options.updateFolder).filePath(updatePackageFileName(url, update.latestVersion));
    const QString partPath = path + QStringLiteral(".part");
    // A package already downloaded and verified stays until a newer verified
    // one replaces it: a failed download must not leave the register with none.
    QFile::remove(partPath);
    // From here the destructor removes the partial file if the installer goes away during the
    // download.
    m_partPath = partPath;
    if (m_cancelled)
        co_return emitReport(finalReport(PosUpdateInstallPhase::cancelled, cancelledText()));

    QNetworkRequest request(url);
    // Every hop must pass the same trust test as the link itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    const QPointer<QNetworkReply> replyGuard = reply;
    // Serves as context object for the reply's connections. The callbacks refer to locals of this
    // coroutine, and they are disconnected when this object is destroyed along with them.
    auto done = std::make_shared<PosTimeLimitSignal>();
    PosTimeLimitSignal *doneRaw = done.get();
    QFile part(partPath);
    qint64 received = 0;
    std::optional<qint64> announced;
    std::optional<int> badStatus;
    std::optional<QString> failure;
    bool untrustedRedirect = false;
    bool tooLarge = false;
    // Never more than the server announced; without a length a ceiling keeps the disk.
    const qint64 ceiling = m_options.maxDownloadBytes.value_or(defaultMaxDownloadBytes);
    // With 4000 bytes announced and a ceiling of 10000 the limit is 4000; with nothing announced
    // it is 10000.
    auto sizeLimit = [&]() { return std::min(announced.value_or(ceiling), ceiling); };

    // Status 0 means no HTTP status is known and is left to the reply's network error.
    auto statusOk = [&]() {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 0 && (status < 200 || status >= 300)) {
            badStatus = status;
            return false;
        }
        return true;
    };
    // Runs on each readyRead and once more after the end. A recorded stop reason makes later calls
    // return at once, so nothing is written after an abort.
    auto take = [&]() {
        if (badStatus || failure || tooLarge || m_cancelled)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) { // a redirect being followed
            // The body of a redirect answer is thrown away so that it does not end up in the
            // package.
            reply->readAll();
            return;
        }
        if (!statusOk()) {
            reply->abort();
            return;
        }
        // Opened only once a good status is in, so error pages never reach the disk.
        if (!part.isOpen()) {
            if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                failure = part.errorString();
                reply->abort();
                return;
            }
            const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            // A missing length reads as 0 and leaves the total unknown; progress then carries no
            // share.
            if (length > 0)
                announced = length;
            if (announced && *announced > sizeLimit()) {
                // The reason is recorded before abort(), because abort() emits finished and run()
                // may go on from there.
                tooLarge = true;
                reply->abort();
                return;
            }
        }
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        // Checked before writing, so the file never grows past the limit.
        if (received + chunk.size() > sizeLimit()) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (part.write(chunk) != chunk.size()) {
            failure = part.errorString();
            reply->abort();
            return;
        }
        received += chunk.size();
        PosUpdateInstallProgress progress;
        progress.phase = PosUpdateInstallPhase::downloading;
        progress.receivedBytes = received;
        progress.totalBytes = announced;
        if (announced) {
            // Rounded down for display: 999 of 1000 bytes shows 99%, and 100% appears only when
            // all bytes are in.
            const double share = std::clamp(double(received) / double(*announced), 0.0, 1.0);
            progress.progress = share;
            progress.message = text("updateDownloadingPct", "Downloading… {pct}%",
                                    {{QStringLiteral("pct"), QString::number(qint64(std::floor(share * 100.0)))}});
        } else {
            progress.message = text("updateDownloading", "Downloading update");
        }
        emitReport(progress);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, doneRaw, take);
    // Under this redirect policy the reply waits for redirectAllowed before it follows the new
    // address, so the decision is made for each hop.
    QObject::connect(reply, &QNetworkReply::redirected, doneRaw, [&, reply](const QUrl &target) {
        if (isTrustedUpdateUrl(target)) {
            emit reply->redirectAllowed();
        } else {
            untrustedRedirect = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, doneRaw, [doneRaw]() { doneRaw->settle(); });
    // A reply that has already finished might not signal again, so waiting for it could last
    // forever.
    if (!reply->isFinished())
        co_await qCoro(doneRaw, &PosTimeLimitSignal::finished);
    if (!*alive) {
        // The installer's network went with it, and the reply with the network.
        if (replyGuard)
            replyGuard->deleteLater();
        if (part.isOpen())
            part.close();
        QFile::remove(partPath);
        co_return finalReport(PosUpdateInstallPhase::cancelled, cancelledText());
    }
    // Cleared so that a later cancel() or the destructor does not abort a finished reply.
    m_reply = nullptr;
    if (!m_cancelled && !badStatus && !failure && !tooLarge && !untrustedRedirect &&
        reply->error() == QNetworkReply::NoError)
        take(); // whatever arrived with the end
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    // An error answer without a body never passes through take(), so its status is picked up here;
    // a 404 then reads "Download failed (404)."
    if (!badStatus && !untrustedRedirect && !m_cancelled && !failure && !tooLarge)
        statusOk();
    reply->deleteLater();

    auto discard = [&]() {
        if (part.isOpen())
            part.close();
        QFile::remove(partPath);
        m_partPath.clear();
    };
    // A download that failed says so, and points at the verified package of
    // an earlier download when one is still there to install by hand.
    auto failedWithEarlier = [&](const QString &message) {
        PosUpdateInstallProgress failed = finalReport(PosUpdateInstallPhase::failed, message);
        if (QFileInfo::exists(path)) {
            failed.message = message + QLatin1Char(' ')
                             + text("updateEarlierPackageKept", "The package downloaded earlier is still at {file}.",
                                    {{QStringLiteral("file"), QDir::toNativeSeparators(path)}});
            failed.filePath = path;
        }
        return emitReport(failed);
    };
    auto downloadFailed = [&](const QString &message) {
        discard();
        return failedWithEarlier(message);
    };
    // The recorded reasons are tested before the network error, because an aborted reply carries
    // only a general cancel error that would hide the real cause.
    if (m_cancelled) {
        discard();
        co_return emitReport(finalReport(PosUpdateInstallPhase::cancelled, cancelledText()));
    }
    if (untrustedRedirect)
        co_return downloadFailed(text("updateUntrustedUrl", "The update download URL is not a trusted HTTPS URL."));
    if (tooLarge)
        co_return downloadFailed(text("updateTooLarge", "The download was larger than expected, so it was stopped."));
    if (badStatus)
        co_return downloadFailed(text("updateDownloadFailed", "Download failed ({code}).",
                                      {{QStringLiteral("code"), QString::number(*badStatus)}}));
    if (!failure && updateServerUnreachable(error))
        co_return downloadFailed(text("updateCheckFailedBody",
                                      "The update server could not be reached. Check the connection and try again."));
    if (failure || error != QNetworkReply::NoError)
        co_return downloadFailed(text("updateFailed", "Update failed") + QStringLiteral(": ")
                                 + failure.value_or(errorText));
    if (!part.isOpen() && !part.open(QIODevice::WriteOnly | QIODevice::Truncate)) { // an empty body
        discard();
        co_return emitReport(finalReport(PosUpdateInstallPhase::failed,
                                         text("updateFailed", "Update failed") + QStringLiteral(": ") + partPath));
    }
    // Writes are buffered, so a full disk may show only here. It must be caught before the file is
    // hashed and renamed.
    if (!part.flush()) {
        discard();
        co_return emitReport(finalReport(PosUpdateInstallPhase::failed, text("updateFailed", "Update failed")
                                                                             + QStringLiteral(": ")
                                                                             + part.errorString()));
    }
    part.close();

    // Verified from what is on disk, before the file takes the package's name.
    const QString expected = update.sha256.value_or(QString()).trimmed().toLower();
    // The destructor no longer looks after the partial file; the steps below remove or rename it
    // themselves without waiting in between.
    m_partPath.clear();
    // Without a digest this step is skipped; updateManifestComplaint() has then already required
    // the configured location.
    if (!expected.isEmpty() && posFileSha256Hex(partPath) != expected) {
        QFile::remove(partPath);
        co_return failedWithEarlier(text("updateChecksumMismatch", "Downloaded update failed the SHA-256 checksum check."));
    }
    // QFile::rename does not overwrite, so the earlier package has to go first. This happens only
    // after the new one has passed.
    QFile::remove(path);
    if (!QFile::rename(partPath, path)) {
        QFile::remove(partPath);
        co_return emitReport(finalReport(PosUpdateInstallPhase::failed,
                                         text("updateFailed", "Update failed") + QStringLiteral(": ") + path));
    }

    PosUpdateInstallProgress opening;
    opening.phase = PosUpdateInstallPhase::opening;
    opening.progress = 1.0;
    opening.receivedBytes = received;
    opening.totalBytes = announced.value_or(received);
    opening.filePath = path;
    opening.message = text("updateOpeningWin", "Opening the Windows installer…");
    emitReport(opening);

    std::optional<QString> openFailure;
    bool kept = false;
    // An .exe is started as a process that can be followed; a .zip is handed to the opener.
    if (path.toLower().endsWith(QLatin1String(".exe"))) {
        openFailure = co_await startInstaller(path);
        if (openFailure)
            openFailure = text("updateFailed", "Update failed") + QStringLiteral(": ") + *openFailure;
    } else {
        // The opener's own words are not for the cashier.
        if (m_options.openFile(path)) {
            // Marks a package that is complete but could not be opened, so the caller can tell it
            // from a failed download.
            kept = true;
            openFailure = text("updateOpenFailed",
                               "The update was downloaded and verified, but no program here opens it. Open {file} to install it.",
                               {{QStringLiteral("file"), QDir::toNativeSeparators(path)}});
        }
    }
    // Starts from the opening report, so path and byte counts stay in the final one even when
    // opening failed.
    PosUpdateInstallProgress last = opening;
    if (openFailure) {
        last.phase = PosUpdateInstallPhase::failed;
        last.message = *openFailure;
        last.packageKept = kept;
    } else {
        last.phase = PosUpdateInstallPhase::done;
        last.message = text("updateDoneWin", "Finish the installer wizard, then reopen this POS app.");
    }
    // Starting the installer waits, and the receiver of reports may have gone with this object;
    // the result is still returned.
    if (*alive)
        emitReport(last);
    co_return last;
}

// Returns none once the process has started, otherwise a text that is never empty. After the wait
// only locals are used, since this object may be destroyed by then.
QCoro::Task<std::optional<QString>> PosUpdateInstaller::startInstaller(QString path)
{
    // On Linux a downloaded file has no execute bit; the verified one gets its owner's.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    // Copied because the process callbacks can run after this object and its options are gone.
    const std::function<void(bool)> allowClose = m_options.allowWindowClose;
    if (allowClose)
        allowClose(true);
    // Outlives this installer and its dialog (the guard is armed again when it
    // ends), and has no parent: the installer closes this app, whose exit must
    // not end the installer with it.
    auto *process = new QProcess();
    // The output is discarded, so it does not pile up in this app while the installer runs.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto started = std::make_shared<PosTimeLimitSignal>();
    PosTimeLimitSignal *startedRaw = started.get();
    QObject::connect(process, &QProcess::started, startedRaw, [startedRaw]() { startedRaw->settle(); });
    // A program that cannot be started emits neither started nor finished, so without this the
    // wait would not end.
    QObject::connect(process, &QProcess::errorOccurred, startedRaw, [startedRaw](QProcess::ProcessError) {
        startedRaw->settle();
    });
    // The process is its own context, so this cleanup does not depend on the installer object.
    QObject::connect(process, &QProcess::finished, process, [process, allowClose]() {
        if (allowClose)
            allowClose(false);
        process->deleteLater();
    });
    process->start(path, installerArguments());
    // The start may succeed or fail inside start() itself, before anyone waits.
    if (!startedRaw->settled)
        co_await qCoro(startedRaw, &PosTimeLimitSignal::finished);
    // An installer that started and has already ended is also not running; only the FailedToStart
    // error makes it a failure.
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart) {
        const QString reason = process->errorString();
        // The cleanup is done by hand here, and disconnecting makes sure it is not done twice.
        QObject::disconnect(process, &QProcess::finished, nullptr, nullptr);
        process->deleteLater();
        if (allowClose)
            allowClose(false);
        co_return reason.isEmpty() ? path : reason;
    }
    co_return std::nullopt;
}

// Hands the download address to the given opener, or to the system when none is given. Unlike
// install() it accepts plain http from any host, because it only opens the address. False means
// the address was refused or the opener failed.
bool openPosAppUpdateUrl(const PosAppUpdate &update, const std::function<bool(const QUrl &)> &open)
{
    const QString link = update.downloadUrl.value_or(QString()).trimmed();
    if (link.isEmpty())
        return false;
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A file: or custom-scheme address would start a local program.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return false;
    return open ? open(url) : QDesktopServices::openUrl(url);
}

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "models/pos_app_update.h"

class QNetworkAccessManager;
class QNetworkReply;

enum class PosUpdateInstallPhase { preparing, downloading, opening, done, failed, cancelled };

// One report of the installer.
struct PosUpdateInstallProgress
{
    PosUpdateInstallPhase phase = PosUpdateInstallPhase::preparing;
    std::optional<double> progress; // 0.0 to 1.0; none while it cannot be known
    qint64 receivedBytes = 0;
    std::optional<qint64> totalBytes;
    std::optional<QString> filePath;
    std::optional<QString> message;
    // Downloaded and verified, but nothing here could open it: the package
    // stays at filePath for the user to install by hand.
    bool packageKept = false;

    bool isFinal() const
    {
        return phase == PosUpdateInstallPhase::done || phase == PosUpdateInstallPhase::failed
               || phase == PosUpdateInstallPhase::cancelled;
    }
    bool isBusy() const { return !isFinal(); }
};

// http(s) with a host, and plain http only to this machine.
bool isTrustedUpdateUrl(const QUrl &url);
// The first complaint about the notice and its link, or none.
std::optional<QString> updateManifestComplaint(const PosAppUpdate &update, const QString &trustedDownloadHost);
// A file name safe to put in the update folder: letters, digits, ".", "-" and
// "_" only, ending with the package's extension (".exe" or ".zip").
QString updatePackageFileName(const QUrl &url, const std::optional<QString> &latestVersion);
// "1023 B", "1 KB", "1.0 MB".
QString formatUpdateBytes(qint64 bytes);
// Lower-case hex SHA-256 of a file, read in pieces; empty when it cannot be read.
QString posFileSha256Hex(const QString &path);

// Downloads the published package into the update folder, verifies its
// digest and hands it to the system. A download is written to "<name>.part"
// and takes the package's name only once its digest matched, so no
// unverified file is ever started.
class PosUpdateInstaller : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // The per-user application data folder + "/updates" when empty.
        QString updateFolder;
        // Packages below "/media/app-downloads/pos/windows/" on this host (https)
        // may come without a digest; empty: every package needs one.
        QString trustedDownloadHost;
        // Releases (true) or arms again (false) the window-close guard.
        std::function<void(bool)> allowWindowClose;
        // A download stops past its Content-Length, and past this whatever it
        // announced (none: defaultMaxDownloadBytes).
        std::optional<qint64> maxDownloadBytes;
        // Opens a package with its associated program: none on success, else
        // the system's failure text (may be empty; never shown as it is).
        std::function<std::optional<QString>(const QString &path)> openFile;
    };

    static constexpr qint64 defaultMaxDownloadBytes = qint64(1) << 30;

    explicit PosUpdateInstaller(Options options = {}, QObject *parent = nullptr);
    ~PosUpdateInstaller() override;

    // Never throws; the answer is always final.
    QCoro::Task<PosUpdateInstallProgress> install(PosAppUpdate update,
                                                  std::function<void(const PosUpdateInstallProgress &)> report);
    // Ends a running download at once (also before the response and while the
    // server sends nothing); no effect once the package is being opened.
    void cancel();

    static QString defaultUpdateFolder();
    // The system's opener (xdg-open on Linux); a failure has no text of its own.
    static std::optional<QString> openWithSystem(const QString &path);

    // The three flags an installer program is started with.
    static QStringList installerArguments();

private:
    QCoro::Task<PosUpdateInstallProgress> run(PosAppUpdate update,
                                              std::function<void(const PosUpdateInstallProgress &)> report);
    QCoro::Task<std::optional<QString>> startInstaller(QString path);

    Options m_options;
    // The "<name>.part" being written, removed when the installer goes first.
    QString m_partPath;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    bool m_cancelled = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Opens the notice's link in the browser: only http and https with a host.
bool openPosAppUpdateUrl(const PosAppUpdate &update, const std::function<bool(const QUrl &)> &open = {});

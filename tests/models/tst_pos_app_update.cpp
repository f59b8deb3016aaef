/*
 * Checks how an update notice is read from a server reply and judged against the installed app.
 * Version comparison and platform names are tested alone first; then notices are built with
 * PosAppUpdate::fromJson, which accepts several key names, platform packages and checksum
 * spellings. The resulting status depends on the installed version held by PosAppInfo, which is
 * shared by the whole process and is set again before each test.
 */
#include <QJsonDocument>
#include <QtTest>

#include "support/json_fixture.h"

#include "config/pos_app_info.h"
#include "models/pos_app_update.h"

Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Rows here are written as real JSON, so no quotes are exchanged.
QJsonObject obj(const QByteArray &text) { return jsonObject(text); }

// A digest of 64 lower-case hex digits, the form in which checksums are expected to come out.
const QString digest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
} // namespace

class TestPosAppUpdate : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before every test and every table row, so a test that changes the
    // installed version does not affect the next one. The expectations below count on version
    // 1.4.2 with build 57.
    void init() { PosAppInfo::setInstalled(QStringLiteral("1.4.2"), QStringLiteral("57")); }

    // The result is -1 when the installed app is older than the candidate, 1 when it is newer and
    // 0 when they are equal. Builds count only after the versions tie.
    void compareVersions_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<qint64>("installedBuild");
        QTest::addColumn<std::optional<qint64>>("candidateBuild");
        QTest::addColumn<int>("expected");
        const std::optional<qint64> none;
        // A blank candidate compares as equal, so a notice without a version cannot look like an
        // update.
        QTest::newRow("empty candidate") << "" << "  " << qint64(0) << none << 0;
        QTest::newRow("older") << "1.4.2" << "1.5" << qint64(57) << none << -1;
        // Pieces compare as numbers: 10 is above 9, though as text "10" would sort first.
        QTest::newRow("newer") << "1.10.0" << "1.9.9" << qint64(0) << none << 1;
        // A pre-release suffix is ignored, so a beta counts as equal to its final version.
        QTest::newRow("pre-release core") << "1.4.2-beta" << "1.4.2" << qint64(57) << none << 0;
        QTest::newRow("suffixes stripped") << "1.2.3-beta+7" << "v1.2.3" << qint64(0) << none << 0;
        // The digits at the start of "10rc3" count as 10, and the missing third piece counts as 0.
        QTest::newRow("digits inside piece") << "2.10rc3" << "2.10.0" << qint64(0) << none << 0;
        QTest::newRow("empty installed is 0.0.0") << "" << "0.0.1" << qint64(0) << none << -1;
        // The versions tie, so the build after the plus decides: 57 is below 58.
        QTest::newRow("plus build wins tie") << "1.4.2" << "1.4.2+58" << qint64(57) << none << -1;
        // The text after the last plus is the build, so 57 is compared with 56 and not with 1.
        QTest::newRow("last plus counts") << "1.4.2" << "1.4.2+1+56" << qint64(57) << none << 1;
        QTest::newRow("unparsable plus build") << "1.4.2" << "1.4.2+abc" << qint64(57) << none << 0;
        // A fourth piece is read as the build number: 57 is below 60.
        QTest::newRow("fourth piece") << "1.4.2" << "1.4.2.60" << qint64(57) << none << -1;
        // The build passed as an argument replaces the one in the suffix: 57 is above 50, while 99
        // would have given -1.
        QTest::newRow("given build beats suffix") << "1.4.2" << "1.4.2+99" << qint64(57)
                                                  << std::optional<qint64>(50) << 1;
        // The fourth piece counts on the candidate's side only. The installed build comes from its
        // argument, 57, and not from the 99.
        QTest::newRow("installed fourth piece ignored") << "1.4.2.99" << "1.4.2.60" << qint64(57) << none << -1;
        // This piece does not fit in 64 bits. It must still count as very large; wrapping round or
        // reading as 0 would hide the update.
        QTest::newRow("absurd piece saturates")
            << "1.0.0" << "1.99999999999999999999999.0" << qint64(0) << none << -1;
    }
    void compareVersions()
    {
        QFETCH(QString, installed);
        QFETCH(QString, candidate);
        QFETCH(qint64, installedBuild);
        QFETCH(std::optional<qint64>, candidateBuild);
        QFETCH(int, expected);
        QCOMPARE(compareAppVersions(installed, candidate, installedBuild, candidateBuild), expected);
    }

    // Names for "every platform" become absent, which means no restriction; the other names are
    // mapped to one lower-case spelling.
    void platformNames_data()
    {
        QTest::addColumn<std::optional<QString>>("given");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> any;
        QTest::newRow("absent") << any << any;
        QTest::newRow("blank") << std::optional<QString>("  ") << any;
        QTest::newRow("Universal") << std::optional<QString>(" Universal ") << any;
        QTest::newRow("multi-platform") << std::optional<QString>("multi-platform") << any;
        QTest::newRow("APK") << std::optional<QString>("APK") << std::optional<QString>("android");
        QTest::newRow("win64") << std::optional<QString>("win64") << std::optional<QString>("windows");
        QTest::newRow("Darwin") << std::optional<QString>("Darwin") << std::optional<QString>("macos");
        QTest::newRow("Linux") << std::optional<QString>("Linux") << std::optional<QString>("linux");
    }
    void platformNames()
    {
        QFETCH(std::optional<QString>, given);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(normalizeUpdatePlatform(given), expected);
    }

    void mergedBlock()
    {
        // A version at the top level is not a notice by itself; without an app_update object
        // nothing is merged.
        QCOMPARE(mergedPosAppUpdateJson(obj(R"({"latest_version": "2.0.0"})")), std::nullopt);
        QCOMPARE(mergedPosAppUpdateJson(obj(R"({"latest_version": "2.0.0", "app_update": [1]})")), std::nullopt);
        // The check is made on the notice read from the merged block, which must equal a default
        // one, so the 2.0.0 at the top level does not leak in.
        QCOMPARE(PosAppUpdate::fromJson(mergedPosAppUpdateJson(obj(R"({"latest_version": "2.0.0", "app_update": "x"})"))),
                 PosAppUpdate());

        // The top-level latest_version fills a gap in the block, but the top-level "version" is
        // not copied, although it is an accepted alias inside a notice.
        const auto merged = mergedPosAppUpdateJson(obj(R"({"latest_version": "2.0.0", "version": "9.9",
            "app_update": {"download_url": "u"}})"));
        QCOMPARE(*merged, obj(R"({"latest_version": "2.0.0", "download_url": "u"})"));
        // The block's own 2.1.0 wins, while the build it lacks comes from the top level.
        const auto overlaid = mergedPosAppUpdateJson(obj(R"({"latest_version": "2.0.0", "latest_build": 3,
            "app_update": {"latest_version": "2.1.0"}})"));
        QCOMPARE(*overlaid, obj(R"({"latest_version": "2.1.0", "latest_build": 3})"));
    }

    void noUpdateValue()
    {
        const PosAppUpdate none = PosAppUpdate::fromJson(std::nullopt);
        QCOMPARE(none.status, QStringLiteral("none"));
        // The default notice has an empty current version, not the installed 1.4.2.
        QCOMPARE(none.currentVersion, QString());
        QVERIFY(none.isNone());
        QVERIFY(!none.hasDownload());
        QVERIFY(!none.installsNewerBuild());
        QCOMPARE(PosAppUpdate::fromJson(QJsonObject()), none);
    }

    void fieldsAndAliases()
    {
        // A blank or null value does not stop the search through the aliases: latest_version is
        // blank, so "version" is used, and notes is null, so "changelog" is used.
        const PosAppUpdate update = PosAppUpdate::fromJson(obj(R"({
            "update_status": " Optional ", "latest_version": "  ", "version": " 3.1.0 ",
            "required_version": "1.0", "build_number": "42", "changelog": "Fixes",
            "installer_url": "https", "download_label": "", "rsa_signature": "sig",
            "target_platform": "WIN", "notes": null})"));
        // The status is trimmed and lower-cased. It stays optional because 3.1.0 is above the
        // installed 1.4.2 and the required 1.0 is below it.
        QCOMPARE(update.status, QStringLiteral("optional"));
        // The reply gives no current version, so the installed one is filled in.
        QCOMPARE(update.currentVersion, QStringLiteral("1.4.2"));
        QCOMPARE(update.latestVersion, std::optional<QString>("3.1.0"));
        QCOMPARE(update.minimumVersion, std::optional<QString>("1.0"));
        QCOMPARE(update.latestBuild, std::optional<qint64>(42));
        QCOMPARE(update.releaseNotes, std::optional<QString>("Fixes"));
        QCOMPARE(update.downloadUrl, std::optional<QString>("https"));
        QCOMPARE(update.downloadLabel, std::nullopt);
        QCOMPARE(update.signature, std::optional<QString>("sig"));
        QCOMPARE(update.platform, std::optional<QString>("windows"));
        QVERIFY(update.hasDownload());

        QCOMPARE(PosAppUpdate::fromJson(obj(R"({"latest_build": 42})")).latestBuild, std::optional<qint64>(42));
        // "42b" is not read as 42, and 1e30 in the next check is too large for qint64; both leave
        // the build absent.
        QCOMPARE(PosAppUpdate::fromJson(obj(R"({"latest_build": "42b"})")).latestBuild, std::nullopt);
        QCOMPARE(PosAppUpdate::fromJson(obj(R"({"latest_build": 1e30})")).latestBuild, std::nullopt);
        // Odd kinds are read by their text form and never fail.
        const PosAppUpdate odd = PosAppUpdate::fromJson(obj(R"({"latest_version": 2, "status": true, "url": {"a": 1}})"));
        QCOMPARE(odd.latestVersion, std::optional<QString>("2"));
        // Only its presence is checked, as the exact text made from an object is not fixed here.
        QVERIFY(odd.downloadUrl.has_value());
    }

    // The search for a windows package goes from the top-level key to the platforms table and then
    // to packages. A package that is found overrides the base values.
    void platformOverride_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QString>>("platform");
        const std::optional<QString> windows("windows");
        QTest::newRow("top level beats table")
            << QByteArray(R"({"url": "base", "windows": {"url": "top"}, "platforms": {"windows": {"url": "table"}}})")
            << "top" << windows;
        // Using the windows package also changes the platform to windows, although the reply named
        // android.
        QTest::newRow("platforms table")
            << QByteArray(R"({"url": "base", "platform": "android", "platforms": {"windows": {"url": "table"}}})")
            << "table" << windows;
        QTest::newRow("packages when no platforms")
            << QByteArray(R"({"url": "base", "packages": {"windows": {"url": "pkg"}}})") << "pkg" << windows;
        // Even an empty platforms table hides the packages table, so the base address stays and
        // the platform is absent.
        QTest::newRow("platforms present wins over packages")
            << QByteArray(R"({"url": "base", "platforms": {}, "packages": {"windows": {"url": "pkg"}}})")
            << "base" << std::optional<QString>();
        // The text "x" under the windows key ends the search, so the usable entry in the table is
        // not reached and the reply's own platform is kept.
        QTest::newRow("non-object windows stops the search")
            << QByteArray(R"({"url": "base", "platform": "mac", "windows": "x", "platforms": {"windows": {"url": "t"}}})")
            << "base" << std::optional<QString>("macos");
    }
    void platformOverride()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, url);
        QFETCH(std::optional<QString>, platform);
        const PosAppUpdate update = PosAppUpdate::fromJson(obj(json));
        QCOMPARE(update.downloadUrl, std::optional<QString>(url));
        QCOMPARE(update.platform, platform);
    }

    // These rows fix which key names may carry a checksum and how the digits are taken out of
    // their value.
    void checksum_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> found(digest);
        // Without the white space these are exactly 64 digits. The doubled backslash leaves \n in
        // the JSON text, which becomes a line break when parsed.
        const QByteArray spacedUpper = "0123 4567 89AB CDEF 0123456789ABCDEF 0123456789abcdef\\n0123456789abcdef";
        QTest::newRow("SHA-256 spaced upper case") << "{\"SHA-256\": \"" + spacedUpper + "\"}" << found;
        QTest::newRow("file_sha256") << "{\"file_sha256\": \"" + digest.toUtf8() + "\"}" << found;
        // The prefix "sha256:" contains hex digits of its own, which must not end up in the
        // digest.
        QTest::newRow("fileHash") << "{\"fileHash\": \"sha256:" + digest.toUtf8() + "\"}" << found;
        QTest::newRow("sha256_checksum as written") << "{\"sha256_checksum\": \"" + digest.toUtf8() + "\"}" << found;
        // An underscore in this key is accepted, as in the row above, but a hyphen is not.
        QTest::newRow("sha256-checksum does not qualify")
            << "{\"sha256-checksum\": \"" + digest.toUtf8() + "\"}" << std::optional<QString>();
        QTest::newRow("checksums does not qualify") << "{\"checksums\": \"" + digest.toUtf8() + "\"}"
                                                    << std::optional<QString>();
        // In an object the digest is found under "value", and the algorithm name beside it is
        // passed over.
        QTest::newRow("object value") << "{\"checksum\": {\"algorithm\": \"sha256\", \"value\": \"" + digest.toUtf8() + "\"}}"
                                      << found;
        // Of 128 digits only the first 64 are kept, so the added f digits are dropped; with 63, as
        // below, there is no digest at all.
        QTest::newRow("128 digits give the first 64")
            << "{\"sha256\": \"" + digest.toUtf8() + QByteArray(64, 'f') + "\"}" << found;
        QTest::newRow("63 digits") << "{\"sha256\": \"" + digest.toUtf8().left(63) + "\"}" << std::optional<QString>();
        // "none" holds no digest, so the search goes on to the next key.
        QTest::newRow("first qualifying key with a digest")
            << "{\"checksum\": \"none\", \"sha256\": \"" + digest.toUtf8() + "\"}" << found;
        QTest::newRow("inside the windows package")
            << "{\"windows\": {\"sha256\": \"" + digest.toUtf8() + "\"}}" << found;
    }
    void checksum()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(PosAppUpdate::fromJson(obj(json)).sha256, expected);
    }

    // The status sent by the server is a hint: the versions can raise it to required or lower it
    // to none. The second result says whether there is really something newer to install.
    void resolution_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("installsNewer");
        QTest::newRow("same version newer build")
            << QByteArray(R"({"latest_version": "1.4.2", "latest_build": 58})") << "optional" << true;
        QTest::newRow("newer build, server requires")
            << QByteArray(R"({"status": "required", "latest_version": "1.4.2", "latest_build": 58})") << "required" << true;
        // The server offers an update, but the version ties and no build is given, so the notice
        // is dropped.
        QTest::newRow("same version no build")
            << QByteArray(R"({"status": "optional", "latest_version": "1.4.2"})") << "none" << false;
        QTest::newRow("build in plus suffix")
            << QByteArray(R"({"latest_version": "1.4.2+58"})") << "optional" << true;
        // An older version is not forced on the user, even when the server marks it as required.
        QTest::newRow("older latest though required")
            << QByteArray(R"({"status": "required", "latest_version": "1.4.1"})") << "none" << false;
        // The installed 1.4.2 is below the minimum 1.5, which raises optional to required.
        QTest::newRow("below minimum")
            << QByteArray(R"({"status": "optional", "latest_version": "1.6", "min_version": "1.5"})") << "required" << true;
        // The app must be updated, yet the notice names no version to install. A caller must
        // therefore not take required to mean that an install is possible.
        QTest::newRow("minimum alone requires, nothing to install")
            << QByteArray(R"({"status": "none", "minimum_version": "1.5"})") << "required" << false;
        QTest::newRow("minimum equal")
            << QByteArray(R"({"min_version": "1.4.2"})") << "none" << false;
        // The minimum's fourth piece is a build, and 57 is below 60. The latest version has no
        // build, so it ties and nothing newer is on offer.
        QTest::newRow("minimum fourth piece")
            << QByteArray(R"({"min_version": "1.4.2.60", "latest_version": "1.4.2"})") << "required" << false;
        // An unknown status word is not taken as required; the versions decide, and 2 is above
        // 1.4.2.
        QTest::newRow("unknown status word below latest")
            << QByteArray(R"({"status": "critical", "latest_version": "2"})") << "optional" << true;
    }
    void resolution()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, status);
        QFETCH(bool, installsNewer);
        const PosAppUpdate update = PosAppUpdate::fromJson(obj(json));
        QCOMPARE(update.status, status);
        QCOMPARE(update.installsNewerBuild(), installsNewer);
        QCOMPARE(update.isRequired(), status == u"required");
        QCOMPARE(update.isOptional(), status == u"optional");
        // Resolving a notice again with the same installed version must change nothing, so callers
        // may repeat it freely.
        QCOMPARE(update.resolvedAgainstInstalled(), update);
    }

    // A stored notice can outlive an update of the app, so its status has to be worked out again
    // without reading the reply once more.
    void resolutionFollowsInstalledVersion()
    {
        const PosAppUpdate update = PosAppUpdate::fromJson(obj(R"({"latest_version": "2.0.0"})"));
        QVERIFY(update.isOptional());
        // The build "x" is not a number, but the notice gives no build either, so the equal
        // versions settle the result.
        PosAppInfo::setInstalled(QStringLiteral("2.0.0"), QStringLiteral("x"));
        const PosAppUpdate after = update.resolvedAgainstInstalled();
        QVERIFY(after.isNone());
        QCOMPARE(after.currentVersion, QStringLiteral("2.0.0"));

        // installsNewerBuild uses the notice's own current version, else the installed one.
        PosAppUpdate manual;
        manual.status = QStringLiteral("optional");
        manual.latestVersion = QStringLiteral("2.0.0");
        // The current version is still empty here, so the comparison uses the installed 2.0.0 set
        // above and finds nothing newer. With 1.9 filled in below, the same notice becomes an
        // update.
        QVERIFY(!manual.installsNewerBuild());
        manual.currentVersion = QStringLiteral("1.9");
        QVERIFY(manual.installsNewerBuild());
    }
};

// Qt Test supplies main here and runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestPosAppUpdate)
#include "tst_pos_app_update.moc"

/*
 * Checks how errors become the short texts shown to a user. The main table feeds exceptions to
 * posUserFacingError and compares the result with fixed English sentences or with the original
 * message where that may be shown. A second table provokes real transport failures against local
 * servers and checks that Qt's wording for them reads as a network problem. The last test swaps in
 * a German catalog. API process settings and the translation store are global, so the helper and
 * cleanup() reset them.
 */
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <stdexcept>

#include "l10n/pos_translation_store.h"
#include "services/pos_api.h"
#include "services/pos_user_facing_error.h"
#include "support/fake_pos_server.h"
#include "utils/pos_errors.h"

#include "pos_api_endpoint_table.h"

namespace {

// The expected sentences are spelled out here, so a changed wording in the code or its default
// texts fails the tests.
const QString generic = QStringLiteral("Something went wrong. Please try again.");
const QString network = QStringLiteral("Could not reach the server. Check your connection and try again.");
const QString badResponse =
    QStringLiteral("The server returned an unexpected response. Try again, or check the server URL.");
const QString authFailed = QStringLiteral("Sign-in failed. Check your email and password.");
const QString forbidden = QStringLiteral("You do not have access to this restaurant on the POS.");
const QString notFound = QStringLiteral("Server endpoint not found. Check the server URL and app version.");
const QString serverFault = QStringLiteral("The server had a problem. Please try again in a moment.");

using ErrorFactory = std::function<std::exception_ptr()>;

// Gives back a factory, not an exception: a row stores it and the test calls it when it needs the
// error. Without a status the exception carries only its message.
ErrorFactory api(const QString &message, std::optional<int> status = std::nullopt)
{
    return [=] { return std::make_exception_ptr(PosApiException(message, status)); };
}

// An ordinary exception with UTF-8 text, with neither a status nor a type of the application's
// own.
ErrorFactory plain(const QString &text)
{
    return [=] { return std::make_exception_ptr(std::runtime_error(text.toStdString())); };
}

// For the application's own error types that can be built from a message alone.
template <typename E>
ErrorFactory own(const QString &message)
{
    return [=] { return std::make_exception_ptr(E(message)); };
}

// The Qt text of a transport failure, as a request really produced it.
QString transportText(const std::function<QUrl(FakePosServer &)> &prepare)
{
    FakePosServer server;
    // An empty text stands for "no failure obtained"; the test that uses it rejects empty texts,
    // so this cannot pass unnoticed.
    if (!server.listen())
        return {};
    // Set before the request, so that its time limit is scaled: a limit of 20000 ms would shrink
    // to 20 ms, and the server that never answers does not hold up the run.
    PosApi::setTimeScaleForTesting(0.001);
    PosApi api;
    // The server is already listening, so prepare can read its address, choose its reply or close
    // it again.
    const QUrl url = prepare(server);
    QString text;
    try {
        // A request that succeeds leaves text empty, and the caller rejects that as well.
        posWait(api.transport().getJson(url, {}));
    } catch (const PosApiException &failure) {
        text = failure.message();
    } catch (const PosTimeoutError &failure) {
        text = failure.message();
    }
    // The time scale applies to the whole process and would otherwise carry over to later tests.
    PosApi::resetProcessStateForTesting();
    return text;
}

} // namespace

Q_DECLARE_METATYPE(ErrorFactory)

class TestUserFacingError : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each row too, so the German catalog of the last test cannot reach another one.
    void cleanup() { PosTranslationStore::instance().resetForTest(); }

    void table_data()
    {
        QTest::addColumn<ErrorFactory>("error");
        QTest::addColumn<QString>("shown");

        QTest::newRow("empty") << plain("") << generic;
        QTest::newRow("blank") << plain("   \n") << generic;
        // A null exception_ptr must be noticed before any rethrow, since rethrowing it is
        // undefined behaviour.
        QTest::newRow("no error at all") << ErrorFactory([] { return std::exception_ptr(); }) << generic;
        // An int has no what(), so there is no message to read.
        QTest::newRow("unknown type") << ErrorFactory([] { return std::make_exception_ptr(42); }) << generic;

        // The capitals show that the match ignores case.
        QTest::newRow("host lookup") << plain("SocketException: FAILED HOST LOOKUP: 'pos.example'") << network;
        QTest::newRow("time-out error") << own<PosTimeoutError>("The request timed out after 20000 ms.") << network;
        QTest::newRow("net blocked text") << api("Network access blocked. Check permissions and try again.") << network;
        // The words give no hint of a network problem; the exception's no-reply kind decides.
        QTest::newRow("no reply, any words") << ErrorFactory([] {
            return std::make_exception_ptr(PosApiException::noReply("Unexpected thing", PosTransportError::Other));
        }) << network;
        // Network wording is judged before the status, otherwise 500 would give the server text as
        // in the next row.
        QTest::newRow("network beats status") << api("Connection reset by peer", 500) << network;

        // For 5xx and 404 the fixed text wins even when the server's message is perfectly
        // readable.
        QTest::newRow("500 plain") << api("Out of stock.", 500) << serverFault;
        QTest::newRow("502") << api("Bad gateway", 502) << serverFault;
        QTest::newRow("503") << api("Down for maintenance.", 503) << serverFault;
        QTest::newRow("404") << api("Order not found.", 404) << notFound;

        QTest::newRow("422 short") << api("The name field is required.", 422) << "The name field is required.";
        // Other 4xx messages are shown when short and plain. 200 characters are too many, so the
        // fixed text for the status takes over; for 422 that is the sign-in text.
        QTest::newRow("422 long") << api(QString(200, u'a'), 422) << authFailed;
        QTest::newRow("401 technical") << api("Unauthenticated exception", 401) << authFailed;
        QTest::newRow("403 plain") << api("Forbidden", 403) << "Forbidden";
        // The message holds an address, so it is replaced by the text for 403.
        QTest::newRow("403 leaking") << api("Denied at https://pos.example/api/v1/x", 403) << forbidden;
        QTest::newRow("429 plain") << api("Too many attempts.", 429) << "Too many attempts.";
        // Such a message repeats the number and explains nothing, so it is not shown as it stands.
        QTest::newRow("409 opaque") << api("Request failed (409).", 409) << badResponse;

        // With no status given, the number in brackets serves as one: 503 gives the server text
        // and 401 the sign-in text, while 200 and 429 end as an unexpected response.
        QTest::newRow("opaque 503 without status") << api("Request failed (503).") << serverFault;
        QTest::newRow("invalid 200 without status") << api("Invalid server response (200).") << badResponse;
        QTest::newRow("opaque 429 without status") << api("Request failed (429).") << badResponse;
        QTest::newRow("opaque 401 in plain text") << plain("request failed (401).") << authFailed;

        // The technical prefix is removed and the rest is shown.
        QTest::newRow("bad state prefix") << plain("Bad state: Cart is empty.") << "Cart is empty.";
        QTest::newRow("state error") << own<PosStateError>("Not signed in.") << "Not signed in.";
        QTest::newRow("exception prefix, timeout") << plain("Exception: timeout") << network;
        // One prefix is taken off, leaving "Error: oops", which still looks technical and so
        // becomes the generic text.
        QTest::newRow("prefix only once") << plain("Error: Error: oops") << generic;

        // 160 characters is the longest plain text shown; one more gives the generic sentence.
        QTest::newRow("160") << plain(QString(160, u'b')) << QString(160, u'b');
        QTest::newRow("161") << plain(QString(161, u'b')) << generic;
        // From here on the texts are well under 160 characters, so it is not their length that
        // hides them.
        QTest::newRow("json fragment") << plain(R"(Unexpected {"a":1})") << generic;
        QTest::newRow("api path") << plain("Failed on /api/orders") << generic;
        QTest::newRow("stack frame 0") << plain("Crash\n#0 main") << generic;
        QTest::newRow("error colon") << plain("Parse ERROR: bad token") << generic;
        QTest::newRow("type error") << plain("TypeError: x is undefined") << generic;
        QTest::newRow("stack line") << plain("Failed at Foo.bar (x)") << generic;
        // The words are short and carry none of the markers from the rows around them, yet this
        // error type still ends in the generic text.
        QTest::newRow("format error") << own<JsonFormatError>("Expected text for name") << generic;
        QTest::newRow("qml error") << plain("qrc:/screens/Pay.qml:12: Cannot read property") << generic;
        QTest::newRow("sql") << plain("SQLSTATE[42S02]: table missing") << generic;
    }

    void table()
    {
        QFETCH(ErrorFactory, error);
        QFETCH(QString, shown);
        QCOMPARE(posUserFacingError(error()), shown);
    }

    // Qt's own words for failures without a reply read as network failures,
    // also when they reach a screen as plain text.
    void qtTransportTexts_data()
    {
        QTest::addColumn<QString>("text");
        // The address is taken while the server listens, then the port is closed, so the
        // connection is refused.
        const QString refused = transportText([](FakePosServer &server) {
            const QUrl url(server.url() + "/x");
            server.close();
            return url;
        });
        const QString closed = transportText([](FakePosServer &server) {
            server.setDefaultReply(FakeReply::droppedConnection());
            return QUrl(server.url() + "/x");
        });
        const QString silent = transportText([](FakePosServer &server) {
            server.setDefaultReply(FakeReply::unanswered());
            return QUrl(server.url() + "/x");
        });
        // A server that speaks plain HTTP to a client expecting TLS, which makes the handshake
        // fail. Without a port argument the system picks a free one.
        QTcpServer plainServer;
        plainServer.listen(QHostAddress::LocalHost);
        connect(&plainServer, &QTcpServer::newConnection, &plainServer, [&plainServer] {
            // One signal may stand for several waiting connections, so the loop empties the queue.
            while (QTcpSocket *socket = plainServer.nextPendingConnection())
                socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        });
        const QString tls = transportText([&](FakePosServer &) {
            return QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(plainServer.serverPort()));
        });
        QTest::newRow("refused") << refused;
        QTest::newRow("closed") << closed;
        QTest::newRow("time limit") << silent;
        QTest::newRow("tls") << tls;
        // The first four texts come from real failures and follow the installed Qt; these last
        // three are fixed strings.
        QTest::newRow("host not found") << QStringLiteral("Host pos.nowhere.invalid not found");
        QTest::newRow("network unreachable") << QStringLiteral("Network unreachable");
        QTest::newRow("temporary failure") << QStringLiteral("Temporary network failure.");
    }

    void qtTransportTexts()
    {
        QFETCH(QString, text);
        // Catches a helper run in which the server could not start or the request did not fail.
        QVERIFY(!text.isEmpty());
        // Both entry points must agree, whether the text arrives inside an exception or as a bare
        // string.
        QCOMPARE(posUserFacingError(std::make_exception_ptr(std::runtime_error(text.toStdString()))), network);
        QCOMPARE(posUserFacingErrorText(text), network);
    }

    // The fixed texts come from the translation store.
    void translatedFixedText()
    {
        PosTranslationStore &store = PosTranslationStore::instance();
        // Catalogs are keyed by locale and then by text key. The network entry is nothing but
        // spaces, for the fallback check below.
        store.replaceCatalogs({{QStringLiteral("de"), {{QStringLiteral("errorServer"), QStringLiteral("Serverfehler.")},
                                                       {QStringLiteral("errorNetwork"), QStringLiteral("   ")}}}});
        store.setActiveLocale(QStringLiteral("de"));
        // Status 500 selects errorServer, so the German sentence replaces the English one.
        QCOMPARE(posUserFacingError(api("x", 500)()), QStringLiteral("Serverfehler."));
        QCOMPARE(posUserFacingError(api("timeout")()), network); // a blank translation falls back
    }
};

// No window is needed, but the sockets need an event loop, which a core application provides.
QTEST_GUILESS_MAIN(TestUserFacingError)
#include "tst_user_facing_error.moc"

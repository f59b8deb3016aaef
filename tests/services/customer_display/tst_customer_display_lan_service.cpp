/*
 * Runs the customer display service on the loopback address through a test rig and plays the
 * display's side by hand, with a websocket client or raw HTTP requests. A display connects, then
 * either pairs with the one-time token from the QR payload or answers a challenge with a proof
 * made from its stored secret; after that it is sent the message in force. The tests follow this
 * path, its refusals, the blocking of an address, the timers, the stored credentials and the
 * message texts. Each test builds its own rig, and long time limits are reached by moving the
 * rig's clock.
 */
#include <QtTest>


#include <functional>
#include <memory>

#include "services/customer_display/customer_display_lan_service.h"
#include "services/customer_display/customer_display_security_store.h"
#include "support/display_lan_rig.h"
#include "support/display_test_client.h"
#include "support/in_memory_secret_store.h"
#include "support/pos_wait.h"

namespace {

// The filler is ASCII, so the number of characters equals the number of bytes in UTF-8 and the
// result can be used for limits of either kind.
QString pad(int bytes)
{
    return QString(bytes, QLatin1Char('x'));
}

} // namespace

// Qt Test runs the slots in the order declared here. A slot ending in _data is not a test of its
// own: it fills the table for the slot of the same name, which then runs once for each row and
// reads it with QFETCH.
class TestCustomerDisplayLanService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pairsReconnectsAndGetsTheMessageInForce();
    void refusedConnections_data();
    void refusedConnections();
    void aClosedDisplayLeavesNoGhost_data();
    void aClosedDisplayLeavesNoGhost();
    void stampsAreFreshToTheMicrosecond_data();
    void stampsAreFreshToTheMicrosecond();
    void headRefusalsAndBlocking();
    void oversizedMessagesAreRefusedAndCounted();
    void blockLastsItsTimeWhateverFailsDuringIt();
    void thirdDisplayGetsServiceUnavailable();
    void silentConnectionGivesWayToItsOwnDisplay();
    void timersWithMovedClock();
    void ninthPairingDisplacesTheOldestUnconnected();
    void oneTokenTwoRequestsAtOnce();
    void twoStartsMakeOneCertificateAndOneBind();
    void storeFailures();
    void pairingOutlivesAuthTimerAndLeavesNothingWhenDropped();
    void disconnectKeepsCredential();
    void displayMessages();
    void oversizedTextsAreShortenedNotSent();
    void startFailsWithoutPrivateAddress();
};

void TestCustomerDisplayLanService::initTestCase()
{
    // Points QStandardPaths at separate test directories, so that a run does not touch the user's
    // own files.
    QStandardPaths::setTestModeEnabled(true);
    // Asked for once up front, so that missing certificate material shows here and not as a
    // puzzling failed start in a later test.
    QVERIFY(!sharedMaterial().certificateFingerprint.isEmpty());
}

void TestCustomerDisplayLanService::pairsReconnectsAndGetsTheMessageInForce()
{
    QStringList logged;
    // qInstallMessageHandler takes a plain function pointer, which a capturing lambda cannot
    // become. The static pointer lets the handler reach the local list without a capture.
    static QStringList *sink = nullptr;
    sink = &logged;
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        sink->append(text);
    });

    DisplayLanRig rig;
    QVERIFY(rig.start());
    const QString pairingData = *rig.service->pairingData();
    QVERIFY(pairingData.startsWith(QLatin1String("{\"type\":\"KOVRA_CUSTOMER_DISPLAY\",\"version\":2,\"host\":\"127.0.0.1\",\"port\":")));
    const QJsonObject payload = rig.pairing();
    QCOMPARE(payload.value(QStringLiteral("port")).toInt(), int(rig.port()));
    QCOMPARE(payload.value(QStringLiteral("transport")).toString(), QStringLiteral("wifi"));
    QCOMPARE(payload.value(QStringLiteral("certificateFingerprint")).toString(), sharedMaterial().certificateFingerprint);
    // 43 characters is what 32 random bytes give in Base64 without padding: 256 bits at 6 bits a
    // character, rounded up. The device secret below has the same length.
    QCOMPARE(rig.token().size(), 43);

    DisplayTestClient first;
    QVERIFY(first.connectTo(pairingData));
    QVERIFY(!first.pinMismatch);
    // Created after the client has connected, so it counts only the changes from the pairing
    // onward.
    QSignalSpy changes(rig.service.get(), &CustomerDisplayLanService::changed);
    // The device id is sent with spaces around it and comes back trimmed in the PAIR_ACCEPT. The
    // trimmed form is also the key under which the device is stored and later authenticates.
    const auto secret = first.pair(rig.token(), QStringLiteral("  ") + displayDeviceId(1) + QStringLiteral(" "));
    QVERIFY(secret);
    QCOMPARE(secret->size(), 43);
    const QJsonObject accept = first.received.last();
    QCOMPARE(accept.value(QStringLiteral("deviceId")).toString(), displayDeviceId(1));
    QCOMPARE(accept.value(QStringLiteral("server")).toString(), QSysInfo::machineHostName());
    QVERIFY(!rig.service->pairingData()); // the token is used up
    QVERIFY(changes.count() >= 1);
    QCOMPARE(rig.service->devices().size(), 1);
    QCOMPARE(rig.service->devices().first().deviceName, QStringLiteral("Counter phone"));
    // Pairing must have reached the secret store by the time the display is accepted; a credential
    // held only in memory would be lost with the process.
    QVERIFY(rig.store->entries.value(CustomerDisplaySecurityStore::pairedDevicesKey).contains(displayDeviceId(1)));

    rig.service->showQr(125.5, QStringLiteral("Spice Route"), QStringLiteral(" A-17 "), QStringLiteral("A-17"),
                        QStringLiteral("upi://pay?pa=spice@upi&am=125.50"), std::nullopt, QStringLiteral("Spice Route"),
                        300);
    const auto live = first.waitFor(QStringLiteral("SHOW_QR"));
    QVERIFY(live);
    // Kept from the first copy, to compare with the copy the reconnected display gets.
    const QString expiresAt = live->value(QStringLiteral("expiresAt")).toString();

    QTest::qWait(20); // a later "serverNow" than the first copy's
    DisplayTestClient second;
    QVERIFY(second.connectTo(pairingData));
    // Same device id on a second connection: the newcomer wins and the first connection is closed
    // with 1008 "Reconnected". The client needs only its id and secret for this, as the pairing
    // token is already used up.
    QVERIFY(second.authenticate(displayDeviceId(1), *secret));
    QVERIFY(first.waitClosed());
    QCOMPARE(first.closeCode, 1008);
    QCOMPARE(first.closeReason, QStringLiteral("Reconnected"));
    const auto late = second.waitFor(QStringLiteral("SHOW_QR"));
    QVERIFY(late);
    // The message in force follows directly after AUTH_OK, without a new showQr() call. A display
    // that reconnects in the middle of a payment therefore shows the QR again.
    QCOMPARE(second.types().mid(0, 3),
             (QStringList{QStringLiteral("AUTH_CHALLENGE"), QStringLiteral("AUTH_OK"), QStringLiteral("SHOW_QR")}));
    // The expiry belongs to the payment and stays the same in both copies, while "serverNow" is
    // set anew for each sending. A display can work out the remaining time from the two even if
    // its own clock is wrong.
    QCOMPARE(late->value(QStringLiteral("expiresAt")).toString(), expiresAt);
    // Comparing text works because the stamps have a fixed width and run from year down to
    // fraction, so alphabetical order is order in time.
    QVERIFY(late->value(QStringLiteral("serverNow")).toString() > live->value(QStringLiteral("serverNow")).toString());
    QCOMPARE(late->value(QStringLiteral("amount")).toDouble(), 125.5);
    QCOMPARE(rig.service->devices().size(), 1); // the replaced connection removed nothing

    // Only the two ids are passed. The amount and the restaurant name in the outcome are carried
    // over from the QR of the same session.
    rig.service->paymentSuccess(QStringLiteral(" A-17 "), QStringLiteral("A-17"));
    const auto outcome = second.waitFor(QStringLiteral("PAYMENT_SUCCESS"));
    QVERIFY(outcome);
    QCOMPARE(outcome->value(QStringLiteral("amount")).toDouble(), 125.5);
    QCOMPARE(outcome->value(QStringLiteral("restaurantName")).toString(), QStringLiteral("Spice Route"));
    qint64 last = 0;
    for (const QJsonObject &message : second.received) {
        // Numbers must start above 0 and rise with each message on the connection. A message
        // without a sequence reads as 0 here and fails too.
        QVERIFY(message.value(QStringLiteral("sequence")).toInteger() > last);
        last = message.value(QStringLiteral("sequence")).toInteger();
    }

    // `sink` points at a list local to this function, so the earlier handler has to be back before
    // the function returns.
    qInstallMessageHandler(previous);
    // Neither the device secret nor the pairing token may appear in a log line, since either one
    // is enough to get a display accepted.
    for (const QString &line : logged)
        QVERIFY2(!line.contains(*secret) && !line.contains(payload.value(QStringLiteral("pairingToken")).toString()),
                 qPrintable(line));
}

// The rows fall in two groups. Failures of the authentication or pairing exchange send an
// AUTH_ERROR before the close; faults in the frame, JSON, sequence, time stamp or state before
// authentication only close the connection.
void TestCustomerDisplayLanService::refusedConnections_data()
{
    // What the display does after connecting (1 = paired as device 1 first).
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("authError");
    QTest::newRow("unpaired device") << 0 << "Unknown paired display" << true;
    QTest::newRow("replayed sequence") << 1 << "Invalid or replayed sequence." << false;
    QTest::newRow("proof with one character changed") << 2 << "Authentication proof rejected" << true;
    QTest::newRow("response replayed on a new connection") << 3 << "Invalid authentication challenge" << true;
    QTest::newRow("old timestamp") << 4 << "Expired timestamp." << false;
    QTest::newRow("pong before authentication") << 5 << "Authentication required" << false;
    QTest::newRow("binary frame") << 6 << "Invalid message size" << false;
    QTest::newRow("16,385 bytes") << 7 << "Invalid message size" << false;
    QTest::newRow("json array") << 8 << "Malformed message" << false;
    QTest::newRow("null") << 9 << "Malformed message" << false;
    QTest::newRow("second hello") << 10 << "Invalid authentication state" << true;
    QTest::newRow("device id of 19 characters") << 11 << "Invalid device identity" << true;
    QTest::newRow("name of 81 characters") << 12 << "Invalid device identity" << true;
    QTest::newRow("wrong pairing token") << 13 << "Invalid pairing credential" << true;
    QTest::newRow("pairing on an authenticated connection") << 14 << "Pairing code expired or used" << true;
    QTest::newRow("client nonce not an identifier") << 15 << "Unknown paired display" << true;
    QTest::newRow("client nonce of 19 letters and a line break") << 16 << "Unknown paired display" << true;
}

// Device 1 is paired on a connection of its own, then a second connection, `client`, commits the
// fault chosen by `step`. The checks after the switch are shared, so each case has to end with the
// server closing `client`, not one of the helper connections.
void TestCustomerDisplayLanService::refusedConnections()
{
    QFETCH(int, step);
    QFETCH(QString, reason);
    QFETCH(bool, authError);
    DisplayLanRig rig;
    QVERIFY(rig.start());
    QString secret;
    auto pairedClient = rig.paired(1, &secret);
    QVERIFY(pairedClient);
    const QString nonce = QStringLiteral("client-nonce-0000000001");
    // Returns the challenge, so a case can go on from a properly opened exchange. The fixed client
    // nonce is reused in response(), because the proof covers it.
    auto hello = [&](DisplayTestClient &c) {
        c.send(QStringLiteral("AUTH_HELLO"), {{QStringLiteral("deviceId"), displayDeviceId(1)}, {QStringLiteral("clientNonce"), nonce}});
        return c.waitFor(QStringLiteral("AUTH_CHALLENGE"));
    };
    // Echoes the nonce and time stamp of the challenge unchanged; only the proof is left to the
    // caller, so a case can send a wrong one in an otherwise correct answer.
    auto response = [&](const QJsonObject &challenge, const QString &proof) -> OrderedJson {
        return {{QStringLiteral("deviceId"), displayDeviceId(1)},
                {QStringLiteral("clientNonce"), nonce},
                {QStringLiteral("serverNonce"), challenge.value(QStringLiteral("serverNonce"))},
                {QStringLiteral("challengeTimestamp"), challenge.value(QStringLiteral("challengeTimestamp"))},
                {QStringLiteral("proof"), proof}};
    };

    auto client = rig.connect();
    QVERIFY(client);
    switch (step) {
    case 0:
        client->send(QStringLiteral("AUTH_HELLO"), {{QStringLiteral("deviceId"), displayDeviceId(2)}, {QStringLiteral("clientNonce"), nonce}});
        break;
    case 1:
        QVERIFY(hello(*client));
        // The client's current number is used again instead of the next one. The time stamp is
        // fresh, so the sequence is the only thing to object to.
        client->sendWith(QStringLiteral("PONG"), {}, client->sequence, protocolTimestamp(QDateTime::currentDateTimeUtc()));
        break;
    case 2: {
        const auto challenge = hello(*client);
        QVERIFY(challenge);
        QString proof = createDeviceAuthProof(challenge->value(QStringLiteral("challengeTimestamp")).toString(), nonce,
                                              displayDeviceId(1), secret, challenge->value(QStringLiteral("serverNonce")).toString());
        // Swaps one character for another that is sure to differ: an A becomes B, anything else
        // becomes A. Length and alphabet stay valid, so only the comparison of the proof can fail.
        proof[20] = proof[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        client->send(QStringLiteral("AUTH_RESPONSE"), response(*challenge, proof));
        break;
    }
    case 3: {
        // The answer is correct and is accepted on the connection that received the challenge.
        // Sent again on `client`, it fails because that connection was issued no challenge: a
        // recorded answer is worth nothing elsewhere.
        auto earlier = rig.connect();
        const auto challenge = hello(*earlier);
        QVERIFY(challenge);
        const QString proof = createDeviceAuthProof(challenge->value(QStringLiteral("challengeTimestamp")).toString(), nonce,
                                                    displayDeviceId(1), secret, challenge->value(QStringLiteral("serverNonce")).toString());
        earlier->send(QStringLiteral("AUTH_RESPONSE"), response(*challenge, proof));
        QVERIFY(earlier->waitFor(QStringLiteral("AUTH_OK")));
        client->send(QStringLiteral("AUTH_RESPONSE"), response(*challenge, proof));
        break;
    }
    case 4:
        // The fields are left empty, yet the reason is the expired stamp and not an unknown
        // display. The stamp is therefore checked before the content of the message.
        client->sendWith(QStringLiteral("AUTH_HELLO"), {}, 1,
                         protocolTimestamp(QDateTime::currentDateTimeUtc().addSecs(-200)));
        break;
    case 5:
        client->send(QStringLiteral("PONG"), {});
        break;
    case 6:
        client->sendBinary(QByteArray("{}"));
        break;
    case 7: {
        // Exactly at the limit passes (an unpaired display is refused for that,
        // not for its size); one byte more is too large. "é" counts two bytes.
        auto atLimit = rig.connect();
        const QByteArray head = "{\"version\":2,\"type\":\"AUTH_HELLO\",\"sequence\":1,\"timestamp\":\""
            + protocolTimestamp(QDateTime::currentDateTimeUtc()).toUtf8() + "\",\"pad\":\"";
        // Subtracts two bytes for "é" and two for the closing quote and brace. With a head of 100
        // bytes, room is 16,280, and 100 + 16,280 + 2 + 2 makes exactly 16,384.
        const int room = 16384 - int(head.size()) - 2 - 2;
        atLimit->sendText(QString::fromUtf8(head) + pad(room) + QStringLiteral("é\"}"));
        QVERIFY(atLimit->waitClosed());
        QCOMPARE(atLimit->closeReason, QStringLiteral("Unknown paired display"));
        client->sendText(QString::fromUtf8(head) + pad(room + 1) + QStringLiteral("é\"}"));
        break;
    }
    case 8:
        // This text and the "null" of the next case are valid JSON, so parsing succeeds; they are
        // refused because a message must be an object.
        client->sendText(QStringLiteral("[1,2]"));
        break;
    case 9:
        client->sendText(QStringLiteral("null"));
        break;
    case 10:
        QVERIFY(hello(*client));
        client->send(QStringLiteral("AUTH_HELLO"), {{QStringLiteral("deviceId"), displayDeviceId(1)}, {QStringLiteral("clientNonce"), nonce}});
        break;
    case 11:
    case 12:
    case 13:
        // The pairing of device 1 used up the first token, so a new one is needed. Without it
        // these rows would not get as far as the check they are about.
        posWait(rig.service->refreshPairingCode());
        // Each step spoils one field and leaves the others usable. Step 11 cuts a 20-character id
        // to 19, step 12 sends a name of 81 characters where the others send 80, and step 13
        // replaces the last character of the token.
        client->send(QStringLiteral("PAIR_REQUEST"),
                     {{QStringLiteral("pairingToken"), step == 13 ? rig.token().chopped(1) + QLatin1Char('x') : rig.token()},
                      {QStringLiteral("deviceId"), step == 11 ? QStringLiteral("display-device-00001") .left(19) : displayDeviceId(3)},
                      {QStringLiteral("deviceName"), step == 12 ? pad(81) : pad(80)}});
        break;
    case 14: {
        posWait(rig.service->refreshPairingCode());
        // Once a connection is authenticated it may not pair a further device, here number 4. The
        // answer has the same wording as for a used token.
        QVERIFY(client->authenticate(displayDeviceId(1), secret));
        client->send(QStringLiteral("PAIR_REQUEST"), {{QStringLiteral("pairingToken"), rig.token()},
                                                      {QStringLiteral("deviceId"), displayDeviceId(4)},
                                                      {QStringLiteral("deviceName"), QStringLiteral("Phone")}});
        break;
    }
    case 15:
    case 16:
        // Step 16 sends 19 letters and a line break, 20 characters in all. A pattern ending in "$"
        // would match before that final line break, so the check must cover the whole text.
        client->send(QStringLiteral("AUTH_HELLO"),
                     {{QStringLiteral("deviceId"), displayDeviceId(1)},
                      {QStringLiteral("clientNonce"), step == 15 ? QStringLiteral("short") : pad(19) + QLatin1Char('\n')}});
        break;
    }
    QVERIFY(client->waitClosed());
    QCOMPARE(client->closeCode, 1008);
    QCOMPARE(client->closeReason, reason);
    const bool sawError = client->types().contains(QStringLiteral("AUTH_ERROR"));
    QCOMPARE(sawError, authError);
    if (sawError) {
        // The message sent to the display says only that authentication failed; the exact cause is
        // found in the close reason.
        const QJsonObject error = *client->waitFor(QStringLiteral("AUTH_ERROR"));
        QCOMPARE(error.value(QStringLiteral("message")).toString(), QStringLiteral("Authentication failed."));
    }
}

void TestCustomerDisplayLanService::aClosedDisplayLeavesNoGhost_data()
{
    // Each road closes the display's only authenticated connection (or, for
    // the wrong proof, a second connection of the same display, after which
    // the first one leaves): the list empties and a fresh pairing token is issued.
    QTest::addColumn<QString>("road");
    // 1008 closes a connection for something the display did. 1009 is used in the row where the
    // server's own outgoing message is too big.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    QTest::newRow("second hello") << "hello" << 1008 << "Invalid authentication state";
    QTest::newRow("wrong proof for a paired device") << "proof" << 1008 << "Authentication proof rejected";
    QTest::newRow("repeated response") << "response" << 1008 << "Invalid authentication challenge";
    QTest::newRow("pairing again") << "pair" << 1008 << "Pairing code expired or used";
    QTest::newRow("message too large") << "large" << 1009 << "Message too large";
    QTest::newRow("replayed sequence") << "sequence" << 1008 << "Invalid or replayed sequence.";
}

// After the close, the service must list no device and offer a new token, yet keep the credential.
// The display can then return with its old secret, without pairing again.
void TestCustomerDisplayLanService::aClosedDisplayLeavesNoGhost()
{
    QFETCH(QString, road);
    QFETCH(int, code);
    QFETCH(QString, reason);
    DisplayLanRig rig;
    QVERIFY(rig.start());
    // Read before pairing, because the service offers no pairing data while the display is
    // connected. It serves the "pair" road and the later check that the new token is a different
    // one.
    const QString usedToken = rig.token();
    QString secret;
    auto pairedOnly = rig.paired(1, &secret);
    QVERIFY(pairedOnly);
    // Authenticated by challenge on a second connection; the first is replaced.
    auto display = rig.connect();
    QVERIFY(display && display->authenticate(displayDeviceId(1), secret));
    QVERIFY(pairedOnly->waitClosed());
    QCOMPARE(rig.service->devices().size(), 1);
    QVERIFY(!rig.service->pairingData());
    // This challenge was already answered during authenticate(); it is picked from the messages
    // received so that the "response" road can answer it a second time.
    const QJsonObject challenge = *display->waitFor(QStringLiteral("AUTH_CHALLENGE"));
    const auto response = [&](const QJsonObject &c, const QString &proof) -> OrderedJson {
        return {{QStringLiteral("deviceId"), displayDeviceId(1)},
                {QStringLiteral("clientNonce"), c.value(QStringLiteral("clientNonce"))},
                {QStringLiteral("serverNonce"), c.value(QStringLiteral("serverNonce"))},
                {QStringLiteral("challengeTimestamp"), c.value(QStringLiteral("challengeTimestamp"))},
                {QStringLiteral("proof"), proof}};
    };

    // Names the connection expected to close. That is the display itself on each road but "proof",
    // where the second connection fails and the authenticated one must be left alone.
    DisplayTestClient *closing = display.get();
    std::unique_ptr<DisplayTestClient> intruder;
    if (road == QLatin1String("hello")) {
        display->send(QStringLiteral("AUTH_HELLO"), {{QStringLiteral("deviceId"), displayDeviceId(1)},
                                                     {QStringLiteral("clientNonce"), QStringLiteral("client-nonce-0000000002")}});
    } else if (road == QLatin1String("proof")) {
        // Knowing a device id is not enough to push out its owner: the existing connection is
        // replaced only after a correct proof, not at the hello.
        intruder = rig.connect();
        intruder->send(QStringLiteral("AUTH_HELLO"), {{QStringLiteral("deviceId"), displayDeviceId(1)},
                                                      {QStringLiteral("clientNonce"), QStringLiteral("client-nonce-0000000003")}});
        const auto second = intruder->waitFor(QStringLiteral("AUTH_CHALLENGE"));
        QVERIFY(second);
        intruder->send(QStringLiteral("AUTH_RESPONSE"), response(*second, QStringLiteral("not-the-proof")));
        closing = intruder.get();
    } else if (road == QLatin1String("response")) {
        // The proof is the right one, computed from the same values as before. It is refused
        // because a challenge can be answered only once.
        const QString proof = createDeviceAuthProof(challenge.value(QStringLiteral("challengeTimestamp")).toString(),
                                                    challenge.value(QStringLiteral("clientNonce")).toString(),
                                                    displayDeviceId(1), secret,
                                                    challenge.value(QStringLiteral("serverNonce")).toString());
        display->send(QStringLiteral("AUTH_RESPONSE"), response(challenge, proof));
    } else if (road == QLatin1String("pair")) {
        display->send(QStringLiteral("PAIR_REQUEST"), {{QStringLiteral("pairingToken"), usedToken},
                                                       {QStringLiteral("deviceId"), displayDeviceId(1)},
                                                       {QStringLiteral("deviceName"), QStringLiteral("Phone")}});
    } else if (road == QLatin1String("large")) {
        // The QR data cannot be shortened without breaking the payment, so a message with 17,000
        // characters of it closes the display's connection. The message would also meet the
        // display on its return, which is why clear() comes before the reconnect below.
        rig.service->showQr(10, std::nullopt, QStringLiteral("A-1"), QStringLiteral("A-1"), pad(17000), std::nullopt,
                            std::nullopt, 60);
    } else {
        display->sendWith(QStringLiteral("PONG"), {}, display->sequence,
                          protocolTimestamp(QDateTime::currentDateTimeUtc()));
    }
    QVERIFY(closing->waitClosed());
    QCOMPARE(closing->closeCode, code);
    QCOMPARE(closing->closeReason, reason);
    if (intruder) {
        // The display's own connection still owns it; its leaving removes it.
        QCOMPARE(rig.service->devices().size(), 1);
        QVERIFY(!rig.service->pairingData());
        display->abort();
    }
    // The service learns of a closed or aborted connection through the event loop, so the list may
    // empty a moment after the client sees the close.
    QTRY_VERIFY(rig.service->devices().isEmpty());
    QVERIFY(rig.service->pairingData());
    QVERIFY(rig.token() != usedToken);
    // The device id is free again: the display comes back as itself.
    rig.service->clear(QStringLiteral("idle"));
    auto again = rig.connect();
    QVERIFY(again->authenticate(displayDeviceId(1), secret));
    QCOMPARE(rig.service->devices().size(), 1);
}

// The limit is 120 s in both directions and belongs to the allowed range. The rows lie on the
// limit and one microsecond beyond it; a negative age is a stamp ahead of the server.
void TestCustomerDisplayLanService::stampsAreFreshToTheMicrosecond_data()
{
    QTest::addColumn<qint64>("ageMicros"); // how much older than the server's clock the stamp is
    QTest::addColumn<bool>("fresh");
    QTest::newRow("120 s old") << qint64(120000000) << true;
    QTest::newRow("120 s and 1 µs old") << qint64(120000001) << false;
    QTest::newRow("120 s ahead") << qint64(-120000000) << true;
    QTest::newRow("120 s and 1 µs ahead") << qint64(-120000001) << false;
}

void TestCustomerDisplayLanService::stampsAreFreshToTheMicrosecond()
{
    QFETCH(qint64, ageMicros);
    QFETCH(bool, fresh);
    DisplayLanRig rig;
    QVERIFY(rig.start());
    // A clock standing 999 µs past a whole millisecond: reading it in whole
    // milliseconds would shift the limit by almost a millisecond.
    const qint64 now = (protocolNowMicros() / 1000) * 1000 + 999;
    rig.fixedMicros = now;
    const qint64 stamp = now - ageMicros;
    const QDateTime second = QDateTime::fromSecsSinceEpoch(stamp / 1000000, Qt::UTC);
    // QDateTime holds only milliseconds, so the six digits of the fraction are appended by hand. A
    // remainder of 999 µs becomes ".000999Z"; without the zero padding it would read as 0.999 s.
    const QString text = second.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) + QStringLiteral("%1Z").arg(stamp % 1000000, 6, 10, QLatin1Char('0'));
    // Checks the text built here before it is used, so that a wrong stamp is not mistaken for a
    // wrong limit in the service.
    QCOMPARE(parseProtocolTimestampMicros(text), std::optional<qint64>(stamp));
    auto client = rig.connect();
    QVERIFY(client);
    // Device 9 is not paired, so the connection closes in both cases and the reason tells how far
    // the message got.
    client->sendWith(QStringLiteral("AUTH_HELLO"), {{QStringLiteral("deviceId"), displayDeviceId(9)},
                                                    {QStringLiteral("clientNonce"), QStringLiteral("client-nonce-0000000001")}},
                     1, text);
    QVERIFY(client->waitClosed());
    // A fresh stamp reaches the hello, which knows no such display.
    QCOMPARE(client->closeReason, fresh ? QStringLiteral("Unknown paired display") : QStringLiteral("Expired timestamp."));
}

// Bad requests are answered in plain HTTP before any websocket exists, and each counts as a
// failure of the address. Five of them block it, after which even a correct request gets 429.
void TestCustomerDisplayLanService::headRefusalsAndBlocking()
{
    DisplayLanRig rig;
    QVERIFY(rig.start());
    const QByteArray plainGet = "GET /customer-display HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // The path has to match exactly: an empty query, with nothing after the question mark, is
    // refused like a real one. The plain GET has the right path but asks for no upgrade.
    const QList<QByteArray> refused{displayUpgradeRequest("/other"), displayUpgradeRequest("/customer-display?"),
                                    displayUpgradeRequest("/customer-display?x=1"), plainGet};
    for (const QByteArray &request : refused) {
        const RawDisplayAnswer answer = rawDisplayRequest(rig.port(), request);
        QCOMPARE(answer.status, 403);
        QCOMPARE(answer.body, QByteArray("Secure customer display connection rejected."));
    }
    // A head without an end, beyond 8 KiB, is refused too: the fifth failure.
    QCOMPARE(rawDisplayRequest(rig.port(), "GET /customer-display HTTP/1.1\r\nX-Long: " + QByteArray(9000, 'a')).status, 403);
    const RawDisplayAnswer blocked = rawDisplayRequest(rig.port(), displayUpgradeRequest("/customer-display"));
    QCOMPARE(blocked.status, 429);
    QCOMPARE(blocked.body, QByteArray("Secure customer display connection rejected."));
    // The moves add up: at 299 s the address is still blocked, at 301 s a client gets in, so the
    // block lasts 300 s.
    rig.moveClock(299);
    QCOMPARE(rawDisplayRequest(rig.port(), displayUpgradeRequest("/customer-display")).status, 429);
    rig.moveClock(2);
    QVERIFY(rig.connect());
}

void TestCustomerDisplayLanService::blockLastsItsTimeWhateverFailsDuringIt()
{
    DisplayLanRig rig;
    QVERIFY(rig.start());
    // Both connections are opened before the block, because none can be opened during it. They are
    // the means of causing further failures from the same address while it is blocked.
    auto early = rig.connect();
    auto later = rig.connect();
    QVERIFY(early && later);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rawDisplayRequest(rig.port(), displayUpgradeRequest("/x")).status, 403);
    QCOMPARE(rawDisplayRequest(rig.port(), displayUpgradeRequest("/customer-display")).status, 429);
    // Inside the first failure's window a failure stretches the block to 300 s from it.
    rig.moveClock(200);
    // A binary frame is refused as an invalid message, which counts as a failure. It happens at
    // 200 s, so the block now ends at 500 s instead of 300 s.
    early->sendBinary("x");
    QVERIFY(early->waitClosed());
    // After the window, still blocked: a failure neither starts a new window nor lifts the block.
    rig.moveClock(150);
    // This failure comes at 350 s. Had it stretched the block too, the address would stay shut
    // until 650 s and the last connect would fail.
    later->sendBinary("x");
    QVERIFY(later->waitClosed());
    QCOMPARE(rawDisplayRequest(rig.port(), displayUpgradeRequest("/customer-display")).status, 429);
    // Now at 499 s and still blocked; two more seconds make 501 s, past the end set by the failure
    // at 200 s.
    rig.moveClock(149);
    QCOMPARE(rawDisplayRequest(rig.port(), displayUpgradeRequest("/customer-display")).status, 429);
    rig.moveClock(2);
    QVERIFY(rig.connect());
}

void TestCustomerDisplayLanService::thirdDisplayGetsServiceUnavailable()
{
    DisplayLanRig rig;
    QVERIFY(rig.start());
    auto one = rig.paired(1);
    auto two = rig.paired(2);
    QVERIFY(one && two);
    // One more request than the five failures that block an address. If a full server counted as a
    // failure, the sixth answer would be 429 and not 503.
    for (int i = 0; i < 6; ++i) {
        const RawDisplayAnswer answer = rawDisplayRequest(rig.port(), displayUpgradeRequest("/customer-display"));
        QCOMPARE(answer.status, 503);
        QCOMPARE(answer.body, QByteArray("Secure customer display connection rejected."));
    }
    // Not counted: once a place is free the same address gets in.
    rig.service->disconnect(displayDeviceId(2));
    QVERIFY(two->waitClosed());
    QCOMPARE(two->closeCode, 1000);
    // A disconnect asked for by the service closes normally with 1000, unlike the refusals, which
    // use 1008.
    QCOMPARE(two->closeReason, QStringLiteral("Disconnected"));
    QVERIFY(rig.connect());

    // Three connections still unauthenticated fill it as well.
    DisplayLanRig other;
    QVERIFY(other.start());
    auto a = other.connect();
    auto b = other.connect();
    auto c = other.connect();
    QVERIFY(a && b && c);
    // Two authenticated displays fill the service, but connections that have not authenticated yet
    // are allowed up to three. The fourth is turned away.
    QCOMPARE(rawDisplayRequest(other.port(), displayUpgradeRequest("/customer-display")).status, 503);
}

// With two displays connected a third connection would normally get 503. A display whose old
// connection died unnoticed could then not return, so a connection that has been silent long
// enough does not hold its place against a newcomer.
void TestCustomerDisplayLanService::silentConnectionGivesWayToItsOwnDisplay()
{
    DisplayLanRig rig;
    QVERIFY(rig.start());
    QString secret;
    auto dead = rig.paired(1, &secret);
    auto alive = rig.paired(2);
    QVERIFY(dead && alive);
    rig.moveClock(60);
    // The client has to stamp its messages by the moved clock. The PONG then counts as a sign of
    // life at 60 s, while `dead` was last heard before the move.
    alive->clockShiftSeconds = rig.shift;
    alive->send(QStringLiteral("PONG"), {});
    QTest::qWait(50); // the service takes in the PONG meanwhile
    auto back = rig.connect();
    QVERIFY(back);
    // The silent connection is closed only when its own device authenticates again, as the reason
    // "Reconnected" shows. Device 2 keeps its place, so two remain.
    QVERIFY(back->authenticate(displayDeviceId(1), secret));
    QVERIFY(dead->waitClosed());
    QCOMPARE(dead->closeReason, QStringLiteral("Reconnected"));
    QCOMPARE(rig.service->devices().size(), 2);
}

void TestCustomerDisplayLanService::timersWithMovedClock()
{
    DisplayLanRig rig;
    // Real, short intervals for the parts that run on actual timers; the later limits of 20 s and
    // 600 s are reached by moving the clock.
    rig.setTiming([](auto &t) {
        t.authTimeout = std::chrono::milliseconds(100);
        t.maintenanceInterval = std::chrono::milliseconds(20);
        t.pairingRenewal = std::chrono::milliseconds(150);
    });
    QVERIFY(rig.start());
    // The token is renewed while nobody uses it.
    const QString firstToken = rig.token();
    // The second condition keeps a moment without any token from passing as a renewal.
    QTRY_VERIFY(rig.token() != firstToken && !rig.token().isEmpty());

    auto slow = rig.connect();
    // This client sends nothing after connecting, so it runs into the authentication limit.
    QVERIFY(slow);
    QVERIFY(slow->waitClosed());
    QCOMPARE(slow->closeReason, QStringLiteral("Authentication timeout"));

    // Pairing itself at ease: no renewal or time limit racing it.
    rig.setTiming([](auto &t) { t.maintenanceInterval = std::chrono::milliseconds(20); });
    posWait(rig.service->refreshPairingCode());
    auto display = rig.paired(1);
    QVERIFY(display);
    QTest::qWait(100); // no PING may come early: only time passes
    QVERIFY(!display->types().contains(QStringLiteral("PING"))); // not before 20 s
    // The maintenance run, due about each 20 ms, compares the moved clock with the last activity
    // and sends the PING.
    rig.moveClock(20);
    QVERIFY(display->waitFor(QStringLiteral("PING")));
    // The clock now stands still, so further maintenance runs find nothing due. A changed count
    // would mean that a PING went out at each run instead of once in 20 s.
    const int pings = display->types().count(QStringLiteral("PING"));
    QTest::qWait(100); // no second PING may come: only time passes
    QCOMPARE(display->types().count(QStringLiteral("PING")), pings); // the next one 20 s later
    // 20 + 581 gives 601 s. The client does not answer the PING here, so its last valid message is
    // still the one from the pairing.
    rig.moveClock(581); // 601 s after its last valid message
    QVERIFY(display->waitClosed());
    QCOMPARE(display->closeReason, QStringLiteral("Idle timeout"));
    QTRY_VERIFY(rig.service->devices().isEmpty());
    QVERIFY(rig.service->pairingData()); // the last display gone: a QR again
}

void TestCustomerDisplayLanService::ninthPairingDisplacesTheOldestUnconnected()
{
    DisplayLanRig rig;
    QJsonObject stored;
    for (int n = 1; n <= 8; ++n) {
        // The eight credentials are dated one day apart, device 1 being the oldest, so the order
        // in which they would be displaced is fixed.
        PairedDisplayCredential credential{displayDeviceId(n), QStringLiteral("Phone %1").arg(n), secureRandomBase64Url(32),
                                           QDateTime(QDate(2026, 1, n), QTime(9, 0), Qt::UTC)};
        stored.insert(credential.deviceId, credential.toJson());
    }
    // Put into the store before start(), which reads the paired displays from there.
    rig.store->entries.insert(CustomerDisplaySecurityStore::pairedDevicesKey,
                              QString::fromUtf8(QJsonDocument(stored).toJson()));
    QVERIFY(rig.start());
    // The oldest (device 1) is connected, so device 2 gives way.
    const QString secretOne = stored.value(displayDeviceId(1)).toObject().value(QStringLiteral("secret")).toString();
    // Connecting device 1 protects it: age alone would make it the first to go.
    auto one = rig.connect();
    QVERIFY(one->authenticate(displayDeviceId(1), secretOne));
    auto ninth = rig.paired(9);
    QVERIFY(ninth);
    QStringList ids;
    for (const auto &credential : rig.service->pairedDisplays())
        ids.append(credential.deviceId);
    QVERIFY(ids.contains(displayDeviceId(1)) && ids.contains(displayDeviceId(9)) && !ids.contains(displayDeviceId(2)));
    QCOMPARE(ids.size(), 8);
    // The displaced credential has to leave the store as well, or device 2 would be paired again
    // after the next start.
    QVERIFY(!rig.store->entries.value(CustomerDisplaySecurityStore::pairedDevicesKey).contains(displayDeviceId(2)));
}

void TestCustomerDisplayLanService::oneTokenTwoRequestsAtOnce()
{
    DisplayLanRig rig;
    QVERIFY(rig.start());
    // Set after start(), so only the writing of the credential is slow. The second request then
    // arrives while the first is still being stored, which works only if the token is claimed
    // before the write and not after it.
    rig.store->delay = std::chrono::milliseconds(300);
    auto a = rig.connect();
    auto b = rig.connect();
    QVERIFY(a && b);
    const QString token = rig.token();
    a->send(QStringLiteral("PAIR_REQUEST"), {{QStringLiteral("pairingToken"), token},
                                            {QStringLiteral("deviceId"), displayDeviceId(1)},
                                            {QStringLiteral("deviceName"), QStringLiteral("A")}});
    b->send(QStringLiteral("PAIR_REQUEST"), {{QStringLiteral("pairingToken"), token},
                                            {QStringLiteral("deviceId"), displayDeviceId(2)},
                                            {QStringLiteral("deviceName"), QStringLiteral("B")}});
    // Waits until each client has either been accepted or closed, as it is not fixed which of the
    // two the server reads first.
    QTRY_VERIFY_WITH_TIMEOUT((a->types().contains(QStringLiteral("PAIR_ACCEPT")) || a->closed)
                                 && (b->types().contains(QStringLiteral("PAIR_ACCEPT")) || b->closed),
                             20000);
    const int accepted = int(a->types().contains(QStringLiteral("PAIR_ACCEPT")))
        + int(b->types().contains(QStringLiteral("PAIR_ACCEPT")));
    QCOMPARE(accepted, 1);
    DisplayTestClient *loser = a->closed ? a.get() : b.get();
    QCOMPARE(loser->closeReason, QStringLiteral("Pairing code expired or used"));
    QCOMPARE(rig.service->pairedDisplays().size(), 1);
}

void TestCustomerDisplayLanService::twoStartsMakeOneCertificateAndOneBind()
{
    DisplayLanRig rig(false);
    // Gives the start something to forget: paired displays have pinned the old certificate's
    // fingerprint, so making a new certificate drops their credentials. The single removal counted
    // below is this entry.
    rig.store->entries.insert(CustomerDisplaySecurityStore::pairedDevicesKey, QStringLiteral("{}"));
    // Both starts are under way before either is awaited, so the second one meets a start in
    // progress and has to join it. Two independent starts would write two certificates and count
    // four writes.
    auto first = rig.service->start();
    auto second = rig.service->start();
    posWait(std::move(first));
    posWait(std::move(second));
    QVERIFY(rig.service->isRunning());
    QCOMPARE(rig.store->writeCalls, 2); // the certificate and the key, once
    QCOMPARE(rig.store->removeCalls, 1); // the paired displays, forgotten once
    const QString certificate = rig.store->entries.value(CustomerDisplaySecurityStore::certificateKey);
    // The fingerprint in the QR must belong to the certificate in the store. If the two differed,
    // displays would refuse the server after its next start.
    QCOMPARE(rig.pairing().value(QStringLiteral("certificateFingerprint")).toString(),
             customerDisplayCertificateFingerprint(certificate));
    posWait(rig.service->start()); // running: nothing happens
    QCOMPARE(rig.store->writeCalls, 2);
}

void TestCustomerDisplayLanService::storeFailures()
{
    {
        DisplayLanRig rig;
        const QString pairedEntry = QStringLiteral("{\"x\":{\"deviceId\":\"x\",\"secret\":\"s\"}}");
        rig.store->entries.insert(CustomerDisplaySecurityStore::pairedDevicesKey, pairedEntry);
        // A read that fails must be told apart from an entry that is missing. Taken as missing, it
        // would lead to a new certificate and the loss of the paired displays.
        rig.store->failReads = true;
        QSignalSpy changes(rig.service.get(), &CustomerDisplayLanService::changed);
        QVERIFY(!rig.start());
        QVERIFY(rig.service->lastError()->startsWith(QLatin1String("Could not start secure customer display server: ")));
        QCOMPARE(changes.count(), 1);
        // Never taken as "missing": nothing was replaced or forgotten.
        QCOMPARE(rig.store->writeCalls + rig.store->removeCalls, 0);
        QCOMPARE(rig.store->entries.value(CustomerDisplaySecurityStore::pairedDevicesKey), pairedEntry);
        rig.store->failReads = false;
        // The failed attempt leaves the service startable, and a successful start clears the old
        // error.
        QVERIFY(rig.start());
        QVERIFY(!rig.service->lastError());
    }
    {
        DisplayLanRig rig; // a keychain that never answers in time
        // The store gives up after 50 ms while the answer takes 400 ms. A timeout has to count as
        // a failed read, with nothing written or removed.
        rig.store->setTimeout(std::chrono::milliseconds(50));
        rig.store->delay = std::chrono::milliseconds(400);
        QVERIFY(!rig.start());
        QVERIFY(rig.service->lastError());
        QCOMPARE(rig.store->writeCalls + rig.store->removeCalls, 0);
    }
    {
        DisplayLanRig rig;
        QVERIFY(rig.start());
        const QString token = rig.token();
        // Switched on only after the start, so the credential is the one write that fails.
        rig.store->failWrites = true;
        auto client = rig.connect();
        client->send(QStringLiteral("PAIR_REQUEST"), {{QStringLiteral("pairingToken"), token},
                                                      {QStringLiteral("deviceId"), displayDeviceId(1)},
                                                      {QStringLiteral("deviceName"), QStringLiteral("A")}});
        QVERIFY(client->waitClosed());
        QCOMPARE(client->closeReason, QStringLiteral("Could not secure device credential"));
        QVERIFY(rig.service->pairedDisplays().isEmpty());
        // The token was claimed when the request came in. As no device was paired with it, the
        // same token becomes valid again and the QR on the screen need not change.
        QCOMPARE(rig.token(), token); // given back: the QR still pairs
    }
}

void TestCustomerDisplayLanService::pairingOutlivesAuthTimerAndLeavesNothingWhenDropped()
{
    DisplayLanRig rig;
    // The time limit passes while the credential is written.
    rig.setTiming([](auto &t) { t.authTimeout = std::chrono::milliseconds(1000); });
    QVERIFY(rig.start());
    rig.store->delay = std::chrono::milliseconds(3000);
    auto client = rig.connect();
    QVERIFY(client->pair(rig.token(), displayDeviceId(1)));
    QVERIFY(!client->closed);
    QCOMPARE(rig.service->devices().size(), 1);

    posWait(rig.service->refreshPairingCode());
    const QString token = rig.token();
    auto gone = rig.connect();
    gone->send(QStringLiteral("PAIR_REQUEST"), {{QStringLiteral("pairingToken"), token},
                                               {QStringLiteral("deviceId"), displayDeviceId(2)},
                                               {QStringLiteral("deviceName"), QStringLiteral("B")}});
    // The first write was for device 1; the second shows that the credential of device 2 is on its
    // way. Aborting now drops the client inside the 3 s of that write.
    QTRY_COMPARE(rig.store->writeCalls, 2);
    gone->abort();
    // The write cannot be called back, so it is allowed to finish and a third write stores the
    // list without device 2. Otherwise a credential would remain whose secret no display received.
    QTRY_COMPARE(rig.store->writeCalls, 3); // the credential written, then taken back
    QTRY_VERIFY(!rig.store->entries.value(CustomerDisplaySecurityStore::pairedDevicesKey).contains(displayDeviceId(2)));
    QCOMPARE(rig.service->pairedDisplays().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.token(), token, 20000); // given back once the store has answered
}

void TestCustomerDisplayLanService::disconnectKeepsCredential()
{
    DisplayLanRig rig;
    QVERIFY(rig.start());
    QString secret;
    auto client = rig.paired(1, &secret);
    QVERIFY(client);
    // Ends the connection only. The pairing stays in memory and in the store, so the display may
    // come back with the secret it has.
    rig.service->disconnect(displayDeviceId(1));
    QVERIFY(client->waitClosed());
    QCOMPARE(client->closeCode, 1000);
    QVERIFY(rig.service->devices().isEmpty());
    auto again = rig.connect();
    QVERIFY(again->authenticate(displayDeviceId(1), secret)); // still paired
    QCOMPARE(rig.service->devices().size(), 1);
}

void TestCustomerDisplayLanService::displayMessages()
{
    DisplayLanRig rig; // no server needed: the message in force is kept regardless
    CustomerDisplayLanService &lan = *rig.service;
    // Compares the whole text, so the order of the keys is checked along with their values. With
    // no message in force it yields "{}".
    auto current = [&lan] { return QString::fromUtf8(orderedJsonText(lan.currentDisplay().value_or(OrderedJson{}))); };
    QSignalSpy changes(&lan, &CustomerDisplayLanService::changed);

    lan.clear(QStringLiteral("idle"));
    QCOMPARE(current(), QStringLiteral("{\"type\":\"CLEAR\",\"reason\":\"idle\"}"));
    // A clear that names a session takes effect only if that session is active or on the screen,
    // so a late cancellation cannot wipe another payment. It also sends no changed() signal.
    lan.clear(QStringLiteral("cancelled"), QStringLiteral("nobody")); // neither active nor shown
    QCOMPARE(current(), QStringLiteral("{\"type\":\"CLEAR\",\"reason\":\"idle\"}"));
    QCOMPARE(changes.count(), 1);

    // The timeout is kept between 1 and 900 s: 0 becomes 1 here, and 3600 becomes 900 in the later
    // call.
    lan.showQr(40, std::nullopt, QStringLiteral("A-1"), QStringLiteral("A-1"), QStringLiteral("upi://a"),
               QStringLiteral("https://x/logo.png"), QStringLiteral("Spice"), 0);
    // Compared only up to "expiresAt", whose value depends on the time of the run.
    QVERIFY(current().startsWith(QLatin1String(
        "{\"type\":\"SHOW_QR\",\"paymentSessionId\":\"A-1\",\"orderId\":\"A-1\",\"amount\":40,\"qrData\":\"upi://a\","
        "\"restaurantName\":\"Spice\",\"restaurantLogoUrl\":\"https://x/logo.png\",\"timeoutSeconds\":1,\"expiresAt\":\"")));
    QCOMPARE(changes.count(), 1); // a QR notifies nobody
    // The outcome of session B-2 does not touch the QR of A-1, which stays in force.
    lan.paymentFailed(QStringLiteral("B-2"), QStringLiteral("B-2"));
    QVERIFY(current().contains(QLatin1String("SHOW_QR")));
    // The outcome keeps the amount, name and logo but drops the QR data and the expiry.
    lan.paymentSuccess(QStringLiteral("A-1"), QStringLiteral("A-1"));
    QCOMPARE(current(), QStringLiteral("{\"type\":\"PAYMENT_SUCCESS\",\"paymentSessionId\":\"A-1\",\"orderId\":\"A-1\",\"amount\":40,"
                                       "\"restaurantName\":\"Spice\",\"restaurantLogoUrl\":\"https://x/logo.png\"}"));
    lan.clear(QStringLiteral("idle")); // a success leaves the session active
    QCOMPARE(current(), QStringLiteral("{\"type\":\"CLEAR\",\"paymentSessionId\":\"A-1\",\"reason\":\"idle\","
                                       "\"restaurantName\":\"Spice\",\"restaurantLogoUrl\":\"https://x/logo.png\"}"));
    // Clearing without naming a session releases the active one, though its id was still put into
    // the CLEAR message above.
    QVERIFY(!lan.activePaymentSessionId());

    lan.showQr(55.25, QStringLiteral("Payee"), QStringLiteral("C-3"), QStringLiteral("C-3"), QStringLiteral("upi://c"),
               std::nullopt, std::nullopt, 3600);
    QVERIFY(current().contains(QLatin1String("\"qrData\":\"upi://c\",\"timeoutSeconds\":900,\"expiresAt\":\"")));
    QVERIFY(current().endsWith(QLatin1String("\",\"merchant\":\"Payee\"}")));
    // An expiry releases the session at once, unlike a success. The success that follows therefore
    // finds no session C-3 and leaves the expired message in place.
    lan.paymentExpired(QStringLiteral("C-3"), QStringLiteral("C-3"));
    lan.paymentSuccess(QStringLiteral("C-3"), QStringLiteral("C-3")); // released: ignored
    QCOMPARE(current(), QStringLiteral("{\"type\":\"PAYMENT_EXPIRED\",\"paymentSessionId\":\"C-3\",\"orderId\":\"C-3\",\"amount\":55.25}"));
}

void TestCustomerDisplayLanService::oversizedTextsAreShortenedNotSent()
{
    DisplayLanRig rig;
    QVERIFY(rig.start());
    auto client = rig.paired(1);
    QVERIFY(client);
    // Sent as given, these texts would exceed the message size and close the display, as an
    // oversized QR does. The names are cut to 80 characters; the logo address is left out
    // altogether, since half an address leads nowhere.
    rig.service->showQr(10, pad(9000), QStringLiteral("A-1"), QStringLiteral("A-1"), QStringLiteral("upi://a"),
                        QStringLiteral("https://x/") + pad(17000), pad(9000), 120);
    const auto qr = client->waitFor(QStringLiteral("SHOW_QR"));
    QVERIFY(qr);
    QVERIFY(!qr->contains(QStringLiteral("restaurantLogoUrl")));
    QCOMPARE(qr->value(QStringLiteral("restaurantName")).toString().size(), 80);
    QCOMPARE(qr->value(QStringLiteral("merchant")).toString().size(), 80);
    // The connection must survive, since the message was made to fit before sending.
    QVERIFY(!client->closed);
}

void TestCustomerDisplayLanService::startFailsWithoutPrivateAddress()
{
    DisplayLanRig rig;
    // With no address to offer, start() must fail without listening anywhere, and there is no QR
    // that would send a display to a dead address.
    rig.network->options.clear();
    QVERIFY(!rig.start());
    QCOMPARE(*rig.service->lastError(), QStringLiteral("Could not start secure customer display server: No private LAN, "
                                                       "Wi-Fi, or USB tethering address found."));
    QVERIFY(!rig.service->pairingData());
    QVERIFY(rig.service->listenAddress() == std::nullopt);
}

// Well past the limit, not only one byte past it: the server's own refusal
// (1008, its reason), counted toward blocking the address like any other.
void TestCustomerDisplayLanService::oversizedMessagesAreRefusedAndCounted()
{
    DisplayLanRig rig;
    QVERIFY(rig.start());
    // Five sizes for the five failures that block an address. Each refusal closes the connection,
    // so each round needs a new one, and the last of them must still be let in.
    for (const int size : {17409, 20000, 200000, 17409, 20000}) {
        auto client = rig.connect();
        QVERIFY(client);
        client->sendText(QStringLiteral("{\"pad\":\"") + QString(size, QLatin1Char('a')) + QStringLiteral("\"}"));
        QVERIFY(client->waitClosed());
        QCOMPARE(client->closeCode, 1008);
        QCOMPARE(client->closeReason, QStringLiteral("Invalid message size"));
    }
    // Shows that the failures were counted: a correct request is now answered with 429.
    QCOMPARE(rawDisplayRequest(rig.port(), displayUpgradeRequest("/customer-display")).status, 429);
}

QTEST_GUILESS_MAIN(TestCustomerDisplayLanService)
#include "tst_customer_display_lan_service.moc"

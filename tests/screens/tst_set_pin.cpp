/*
 * Tests the state objects behind the set-PIN page and the PIN banner, with no QML loaded. The page
 * runs first against Page, whose fake save records what it was sent, and later against a real
 * controller that talks to the fixture's server. The banner keeps dismissals in an in-memory
 * PromptStore, or in its default storage when no store is attached. posWait drives a submitted
 * coroutine to its end, while the QTRY checks wait for work that setController leaves running.
 * Replies are put in place before the call that will read them.
 */
#include <QtTest>

#include "providers/pos_controller_fixture.h"
#include "screens/set_pin_banner_state.h"
#include "screens/set_pin_screen_state.h"
#include "services/pos_local_pin_storage.h"
#include "services/pos_pin_prompt_storage.h"
#include "support/toast_recorder.h"

using namespace ctl_fixture;

namespace {

// A set-PIN page whose save records its arguments and answers as told.
struct Page
{
    // Must stay ahead of the spies: members are built in declaration order, and each spy connects
    // to this object as it is constructed.
    SetPinScreenState state;
    // Shared with the save function, so the test reads the same list that the coroutine appends
    // to.
    std::shared_ptr<QStringList> calls = std::make_shared<QStringList>();
    std::shared_ptr<bool> answer = std::make_shared<bool>(true);
    QSignalSpy focus{&state, &SetPinScreenState::focusRequested};
    QSignalSpy saved{&state, &SetPinScreenState::saved};

    Page()
    {
        // The lambda captures copies of the shared pointers instead of `this`, so the stored save
        // function never refers back to the page.
        auto calls = this->calls;
        auto answer = this->answer;
        state.setSavePin([calls, answer](QString password, QString pin) -> QCoro::Task<bool> {
            // One string holds both arguments in order: a password of a single blank with PIN
            // 123456 is recorded as " |123456".
            calls->append(password + QLatin1Char('|') + pin);
            co_return *answer;
        });
    }

    // The field named by the latest focus request, or an empty string when none was made, since
    // last() may not be called on an empty list.
    QString lastFocus() const { return focus.isEmpty() ? QString() : focus.last().first().toString(); }
};

// Dismissals kept in memory, one flag per user.
struct PromptStore
{
    std::shared_ptr<QSet<qint64>> dismissed = std::make_shared<QSet<qint64>>();
    // Looked at on each dismissal, so a test can switch failures on and off after attach().
    std::shared_ptr<bool> failing = std::make_shared<bool>(false);

    void attach(PinBannerState &banner)
    {
        auto set = dismissed;
        auto fail = failing;
        // The first function answers whether a user has dismissed the banner, the second records
        // that they have.
        banner.setPromptStore([set](qint64 id) -> QCoro::Task<bool> { co_return set->contains(id); },
                              [set, fail](qint64 id) -> QCoro::Task<void> {
                                  // Throws ahead of the insert, so a failed dismissal leaves the
                                  // set as it was.
                                  if (*fail)
                                      throw std::runtime_error("disk full");
                                  set->insert(id);
                                  co_return;
                              });
    }
};

}

class TestSetPin : public QObject
{
    Q_OBJECT

    ToastRecorder toasts;

private slots:
    void initTestCase()
    {
        // Set once before the first test function, so it holds for the whole run.
        PosLocalPinStorage::setIterationsForTesting(1000);
    }

    // Each row breaks at least one rule; rows that break several show the order of the checks by
    // the one message they expect.
    void validation_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("focus");
        QTest::newRow("five digits") << "12345" << "12345" << "pw" << SetPinScreenState::mustBeSixText << "newPin";
        QTest::newRow("letters") << "12a456" << "12a456" << "pw" << SetPinScreenState::mustBeSixText << "newPin";
        // Format goes before match and password.
        QTest::newRow("bad pin, no password") << "1" << "2" << "" << SetPinScreenState::mustBeSixText << "newPin";
        // The password is missing here as well, so this row shows that the mismatch is reported
        // ahead of it.
        QTest::newRow("mismatch") << "123456" << "123457" << "" << SetPinScreenState::mismatchText << "confirmPin";
        // The blanks around the confirmation must not count: " 123456 " matches "123456", which
        // leaves only the password to complain about.
        QTest::newRow("no password") << "123456" << " 123456 " << "" << SetPinScreenState::needPasswordText
                                     << "password";
    }

    void validation()
    {
        QFETCH(QString, pin);
        QFETCH(QString, confirmation);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QFETCH(QString, focus);
        Page page;
        page.state.setNewPin(pin);
        page.state.setConfirmPin(confirmation);
        page.state.setPassword(password);
        posWait(page.state.submitPin());
        QCOMPARE(page.state.errorText(), error);
        QCOMPARE(page.lastFocus(), focus);
        // An entry refused by the page's own checks must not reach the save function.
        QVERIFY(page.calls->isEmpty());
        QVERIFY(!page.state.busy());
    }

    // The mismatch message survives the emptying of the confirmation and
    // goes with the next edit of either entry.
    void mismatchMessageLifetime()
    {
        Page page;
        page.state.setNewPin("123456");
        page.state.setConfirmPin("654321");
        posWait(page.state.submitPin());
        QCOMPARE(page.state.confirmPin(), QString());
        QCOMPARE(page.state.errorText(), SetPinScreenState::mismatchText);
        page.state.setConfirmPin("1");
        QCOMPARE(page.state.errorText(), QString());

        // Fails again, 123456 against 1, so that there is a fresh message for the edit of the
        // other entry to clear.
        posWait(page.state.submitPin());
        QVERIFY(!page.state.errorText().isEmpty());
        page.state.setNewPin("12345");
        QCOMPARE(page.state.errorText(), QString());
    }

    // Focus moves at the sixth digit and not before: five digits request nothing, six in the new
    // PIN request confirmPin, six in the confirmation request password.
    void completionMovesFocus()
    {
        Page page;
        page.state.setNewPin("12345");
        QVERIFY(page.focus.isEmpty());
        page.state.setNewPin("123456");
        QCOMPARE(page.lastFocus(), QString("confirmPin"));
        page.state.setConfirmPin("123456");
        QCOMPARE(page.lastFocus(), QString("password"));
    }

    // Only the PIN is trimmed. A password may consist of blanks, so a single blank passes the
    // check for a missing password and is sent unchanged.
    void saveSendsTrimmedPinAndPasswordAsTyped()
    {
        Page page;
        page.state.setNewPin(" 123456");
        page.state.setConfirmPin("123456 ");
        page.state.setPassword(" ");
        posWait(page.state.submitPin());
        QCOMPARE(*page.calls, QStringList{" |123456"});
        QCOMPARE(page.saved.count(), 1);
        QCOMPARE(toasts.last(), SetPinScreenState::savedText);
        QVERIFY(!page.state.busy());
    }

    // A save that answers false, without throwing, brings no text of its own, so the page falls
    // back on its general message and emits no saved signal.
    void refusalWithoutMessage()
    {
        Page page;
        *page.answer = false;
        page.state.setNewPin("123456");
        page.state.setConfirmPin("123456");
        page.state.setPassword("pw");
        posWait(page.state.submitPin());
        QCOMPARE(page.state.errorText(), SetPinScreenState::saveFailedText);
        QCOMPARE(page.saved.count(), 0);
        QCOMPARE(page.state.newPin(), QString("123456")); // entries stay as typed
        QVERIFY(!page.state.busy());
    }

    // Through the real controller: the server's refusal is the message, a
    // save switches the page and the banner to the PIN-holder's view.
    void withController()
    {
        Rig rig;
        rig.startSignedIn({"access_pos"}, false);
        // A failed check inside a helper returns only from that helper, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        SetPinScreenState page;
        page.setController(rig.controller.get());
        QCOMPARE(page.title(), QString("Set POS PIN"));
        QCOMPARE(page.saveText(), QString("Save PIN"));
        PinBannerState banner;
        PromptStore store;
        store.attach(banner);
        banner.setController(rig.controller.get());
        QTRY_VERIFY(banner.shown());

        rig.server.setReply("POST", setPinPath,
                            FakeReply::json(422, QJsonObject{{"message", "The current password is incorrect."}}));
        page.setNewPin("123456");
        page.setConfirmPin("123456");
        page.setPassword("bad");
        posWait(page.submitPin());
        QCOMPARE(page.errorText(), QString("The current password is incorrect."));

        rig.server.setReply("POST", setPinPath, FakeReply::json(200, QJsonObject{{"message", "ok"}}));
        // The profile reply changes before the save, so that a profile read after it reports a
        // PIN.
        rig.answerMe(profileJson({"access_pos"}, true));
        // Only the password is typed again: the refused attempt left both PIN entries in place,
        // and this submit relies on them.
        page.setPassword("good");
        posWait(page.submitPin());
        QCOMPARE(page.errorText(), QString());
        QVERIFY(page.changeMode());
        QCOMPARE(page.title(), QString("Change POS PIN"));
        QCOMPARE(page.saveText(), QString("Update PIN"));
        QVERIFY(!banner.shown());
    }

    void bannerDismissalIsPerUser()
    {
        Rig rig;
        rig.startSignedIn({"access_pos"}, false);
        if (QTest::currentTestFailed())
            return;
        PromptStore store;
        {
            // The inner scope destroys this banner before the next one is made, so the dismissal
            // can reach the second banner only through the store.
            PinBannerState banner;
            store.attach(banner);
            banner.setController(rig.controller.get());
            QTRY_VERIFY(banner.shown());
            *store.failing = true;
            posWait(banner.dismissForUser());
            QVERIFY(banner.shown()); // not stored, so still offered
            *store.failing = false;
            posWait(banner.dismissForUser());
            QVERIFY(!banner.shown());
            QCOMPARE(*store.dismissed, QSet<qint64>{42});
        }
        PinBannerState next;
        store.attach(next);
        next.setController(rig.controller.get());
        // Waiting for the load to end first makes the check below speak of the stored answer, not
        // of a read still under way.
        QTRY_VERIFY(!next.loading());
        QVERIFY(!next.shown());
    }

    // "Not now" lands in the store the sign-in prompt reads too.
    void bannerDefaultsToThePromptStore()
    {
        Rig rig;
        rig.startSignedIn({"access_pos"}, false);
        if (QTest::currentTestFailed())
            return;
        // Checked up front, because a flag already set would make the last check pass without any
        // dismissal.
        QVERIFY(!PosPinPromptStorage::isDismissed(42));
        PinBannerState banner;
        banner.setController(rig.controller.get());
        QTRY_VERIFY(banner.shown());
        posWait(banner.dismissForUser());
        QVERIFY(!banner.shown());
        QVERIFY(PosPinPromptStorage::isDismissed(42));
    }

    // Each row takes away one condition for the banner: the first user has a PIN already, the
    // second profile carries the id 0.
    void bannerHiddenWithPinOrWithoutUser_data()
    {
        QTest::addColumn<bool>("hasPin");
        QTest::addColumn<qint64>("userId");
        QTest::newRow("has pin") << true << qint64(42);
        QTest::newRow("no user id") << false << qint64(0);
    }

    void bannerHiddenWithPinOrWithoutUser()
    {
        QFETCH(bool, hasPin);
        QFETCH(qint64, userId);
        Rig rig;
        rig.storeServer(rig.server.url());
        // The rig is set up by hand because the profile's id has to differ from the session's: in
        // the second row the session says 42 and the profile 0.
        rig.storeSession(rig.session(42, hasPin));
        rig.answerMe(profileJson({"access_pos"}, hasPin, userId));
        rig.answerBootstrap(bootstrapJson({"access_pos"}));
        rig.make();
        posWait(rig.controller->initialize());
        PinBannerState banner;
        PromptStore store;
        store.attach(banner);
        banner.setController(rig.controller.get());
        QTRY_VERIFY(!banner.loading());
        QVERIFY(!banner.shown());
    }
};

QTEST_GUILESS_MAIN(TestSetPin)
#include "tst_set_pin.moc"

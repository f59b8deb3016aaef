/*
 * Drives the login form's state object and the hero panel's text helpers without a window,
 * checking lock-outs, busy handling, server addresses and the texts shown. Most lock-out cases go
 * through Form, which hands queued outcomes to LoginFormState and moves its clock by hand, so a
 * countdown can be checked to the second. Cases that depend on a stored server, a device binding
 * or an HTTP reply build a Rig instead; they store that data first, then make and initialize the
 * controller, then attach it to the state. Messages come back through one ToastRecorder that is
 * emptied before each test.
 */
#include <QtTest>

#include <QCoroSignal>

#include "providers/pos_controller_fixture.h"
#include "screens/auth_hero_model.h"
#include "screens/login_form_state.h"
#include "services/pos_device_binding_storage.h"
#include "utils/pos_errors.h"
#include "support/toast_recorder.h"

using namespace ctl_fixture;
using namespace std::chrono_literals;

namespace {

// A login form on a hand-moved clock whose sign-in answers with the queued
// outcomes in turn.
struct Form
{
    // Clock, queue and counter are shared pointers because the lambdas given to the state hold
    // them too: what the test changes here is what the form reads at its next call.
    std::shared_ptr<QDateTime> clock =
        std::make_shared<QDateTime>(QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC));
    std::shared_ptr<QList<LoginOutcome>> answers = std::make_shared<QList<LoginOutcome>>();
    std::shared_ptr<int> attempts = std::make_shared<int>(0);
    LoginFormState state;

    // The local copies shadow the members on purpose of capture: the lambdas then hold the shared
    // pointers themselves and not a pointer to this Form.
    Form()
    {
        auto clock = this->clock;
        state.setClock([clock] { return *clock; });
        auto answers = this->answers;
        auto attempts = this->attempts;
        state.setAttempt([answers, attempts](QString, QString) -> QCoro::Task<LoginOutcome> {
            // Counted when the attempt really runs, so a sign-in stopped by a lock-out leaves the
            // number unchanged.
            ++*attempts;
            // takeFirst() must not be called on an empty list, so an empty queue answers with a
            // default LoginOutcome, the value the tests use for a successful sign-in.
            co_return answers->isEmpty() ? LoginOutcome{} : answers->takeFirst();
        });
    }

    // The outcome has to be queued before the sign-in starts, since the attempt takes it while
    // running. During a lock-out nothing would take it, and it would be left over for the next
    // attempt.
    void signIn(const LoginOutcome &outcome)
    {
        answers->append(outcome);
        posWait(state.signIn(QStringLiteral("a@b.test"), QStringLiteral("pw")));
    }
    // An ordinary failure, the kind that adds one to the count: status 401, no retry time, and a
    // message without "too many".
    void wrongPassword() { signIn(LoginOutcome{QStringLiteral("Invalid credentials."), 401, std::nullopt}); }
    // Moves the time but does not notify the form; the countdown tests follow it with tick().
    void advance(std::chrono::milliseconds by) { *clock = clock->addMSecs(by.count()); }
};

} // namespace

class TestLoginForm : public QObject
{
    Q_OBJECT

    ToastRecorder toasts;

private slots:
    // QtTest runs this before every test function and every data row, so last() cannot return a
    // toast from an earlier case.
    void init() { toasts.toasts.clear(); }

    void fiveFailuresLockForThirtySeconds()
    {
        Form form;
        for (int i = 0; i < 4; ++i)
            form.wrongPassword();
        // Four failures are one short of the limit: still counted, still open, and the server's
        // own message is shown.
        QCOMPARE(form.state.failureCount(), 4);
        QVERIFY(!form.state.loginBlocked());
        QCOMPARE(toasts.last(), QStringLiteral("Invalid credentials."));

        form.wrongPassword();
        // The fifth failure turns the count into a lock-out and sets it back to 0, so the next
        // lock-out needs five new failures. The clock has not moved, which is why exactly 30
        // seconds remain.
        QCOMPARE(form.state.failureCount(), 0);
        QVERIFY(form.state.loginBlocked());
        QCOMPARE(form.state.loginCooldownSeconds(), 30);
        QCOMPARE(form.state.lockoutText(), QStringLiteral("Too many login attempts. Try again in 30 seconds."));
        QCOMPARE(form.state.lockoutButtonText(), QStringLiteral("Try again in 30 s"));
        QVERIFY(form.state.lockoutTimerActive());

        // A sign-in during the lock-out sends nothing and says why.
        const int sent = *form.attempts;
        // Called on the state directly, because Form::signIn() would queue an outcome that a
        // blocked sign-in never takes.
        posWait(form.state.signIn(QStringLiteral("a@b.test"), QStringLiteral("pw")));
        QCOMPARE(*form.attempts, sent);
        QVERIFY(toasts.lastIsError());
        QCOMPARE(toasts.last(), form.state.lockoutText());

        // The countdown moves with the ticks and ends itself.
        form.advance(1s);
        form.state.tick();
        QCOMPARE(form.state.loginCooldownSeconds(), 29);
        // 1 s + 28.9 s = 29.9 s have passed. The remaining 0.1 s is rounded up to 1, so the form
        // never shows 0 while it is still blocked.
        form.advance(28s + 900ms);
        form.state.tick();
        QCOMPARE(form.state.loginCooldownSeconds(), 1);
        QVERIFY(form.state.loginBlocked());
        // Exactly 30 s have passed now: the lock-out ends at its end time, not one tick later, and
        // the timer stops with it.
        form.advance(100ms);
        form.state.tick();
        QVERIFY(!form.state.loginBlocked());
        QCOMPARE(form.state.loginCooldownSeconds(), 0);
        QVERIFY(!form.state.lockoutTimerActive());
    }

    // Seven failures in all, but split 3 and 4 by a success. Without the reset the second failure
    // after it would be the fifth and would lock the form.
    void successResetsCount()
    {
        Form form;
        for (int i = 0; i < 3; ++i)
            form.wrongPassword();
        form.signIn(LoginOutcome{});
        QCOMPARE(form.state.failureCount(), 0);
        for (int i = 0; i < 4; ++i)
            form.wrongPassword();
        QVERIFY(!form.state.loginBlocked());
    }

    void rateLimitLocksForRetryAfter_data()
    {
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<int>>("retryAfter");
        QTest::addColumn<int>("seconds");
        // Each cell must have exactly its column's type, hence the spelled-out optionals. A status
        // of 429, or "too many" in any letter case, marks a rate limit; without a retry time the
        // lock-out lasts 61 seconds.
        QTest::newRow("429 with retry-after") << std::optional<int>(429) << QStringLiteral("Slow down") << std::optional<int>(45) << 45;
        QTest::newRow("429 without retry-after") << std::optional<int>(429) << QStringLiteral("Slow down") << std::optional<int>() << 61;
        QTest::newRow("too many, other status") << std::optional<int>(400) << QStringLiteral("TOO MANY attempts") << std::optional<int>() << 61;
        QTest::newRow("too many, no status") << std::optional<int>() << QStringLiteral("Too many requests") << std::optional<int>(5) << 5;
    }

    void rateLimitLocksForRetryAfter()
    {
        QFETCH(std::optional<int>, status);
        QFETCH(QString, message);
        QFETCH(std::optional<int>, retryAfter);
        QFETCH(int, seconds);
        Form form;
        // Starting at four makes a wrongly counted rate limit visible: it would be the fifth
        // failure and reset the count to 0.
        for (int i = 0; i < 4; ++i)
            form.wrongPassword();
        LoginOutcome limited{message, status, std::nullopt};
        if (retryAfter)
            limited.retryAfter = std::chrono::seconds(*retryAfter);
        form.signIn(limited);
        QCOMPARE(form.state.loginCooldownSeconds(), seconds);
        // The rate-limited failure is not counted: one more ordinary failure
        // after the lock-out makes the fifth.
        QCOMPARE(form.state.failureCount(), 4);
        form.advance(std::chrono::seconds(seconds));
        form.state.tick();
        QVERIFY(!form.state.loginBlocked());
        // 4 + 1 = 5, so this ordinary failure starts the 30 second lock-out and not the length the
        // server asked for.
        form.wrongPassword();
        QCOMPARE(form.state.loginCooldownSeconds(), 30);
    }

    void secondSubmitWhileBusySendsNothing()
    {
        LoginFormState state;
        int attempts = 0;
        auto release = std::make_shared<QTimer>();
        release->setSingleShot(true);
        state.setAttempt([&attempts, release](QString, QString) -> QCoro::Task<LoginOutcome> {
            ++attempts;
            // The timeout is delivered by the event loop, so it cannot fire between start() and
            // the co_await. Until then the attempt stays suspended and the form stays busy for
            // about 50 ms.
            release->start(50);
            co_await qCoro(release.get(), &QTimer::timeout);
            co_return LoginOutcome{QStringLiteral("Invalid credentials."), 401, std::nullopt};
        });
        // submit() returns at the attempt's first suspension, so busy() must already be true here
        // without any event being processed.
        state.submit(QStringLiteral("a@b.test"), QStringLiteral("pw"));
        QVERIFY(state.busy());
        // Enter in the password field again while the first one runs.
        state.submit(QStringLiteral("a@b.test"), QStringLiteral("pw"));
        QTRY_VERIFY(!state.busy());
        // One attempt and one counted failure: the second submit was dropped, not put off until
        // the first had ended.
        QCOMPARE(attempts, 1);
        QCOMPARE(state.failureCount(), 1);
    }

    void newLockoutReplacesRunningOne()
    {
        Form form;
        form.state.startLoginCooldown(61s);
        form.advance(10s);
        // 51 of the 61 seconds are left at this point. The new lock-out wins although it is
        // shorter; the longer one is not kept.
        form.state.startLoginCooldown(5s);
        QCOMPARE(form.state.loginCooldownSeconds(), 5);
    }

    // The whole path: a 429 reply with a Retry-After header passes through the controller's login
    // and arrives in the form as a rate-limited outcome.
    void controllerOutcomeDrivesLockout()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        QJsonObject body{{"message", "Too many login attempts."}};
        FakeReply reply = FakeReply::json(429, body);
        reply.headers.append({QByteArrayLiteral("Retry-After"), QByteArrayLiteral("45")});
        rig.server.setReply("POST", loginPath, reply);
        PosController &controller = rig.make();
        posWait(controller.initialize());
        rig.goOnline();

        LoginFormState state;
        state.setController(&controller);
        posWait(state.signIn(QStringLiteral("asha@example.test"), QStringLiteral("secret")));
        QVERIFY(state.loginBlocked());
        // This state runs on the real clock, so a second may turn over between the reply and the
        // check: 44 is as good as 45.
        QVERIFY(state.loginCooldownSeconds() >= 44 && state.loginCooldownSeconds() <= 45);
        QCOMPARE(state.failureCount(), 0);
        QVERIFY(!state.busy());
    }

    void screenValuesFollowBindingAndBootstrap()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        PosController &controller = rig.make();
        posWait(controller.initialize());
        LoginFormState state;
        state.setController(&controller);
        // No binding was saved, so the brand and its monogram fall back to the built-in name,
        // while the server address is already known.
        QVERIFY(!state.hasBinding());
        QCOMPARE(state.brandName(), QStringLiteral("KOVRA POS"));
        QCOMPARE(state.monogram(), QStringLiteral("K"));
        QCOMPARE(state.serverAddress(), rig.server.url());
        QVERIFY(state.restaurantLogoUrl().isEmpty());
    }

    void pairedLine_data()
    {
        QTest::addColumn<std::optional<QString>>("terminalName");
        QTest::addColumn<std::optional<QString>>("branchName");
        QTest::addColumn<QString>("line");
        // The terminal's name goes before its code, which is T1 in all rows. Without a branch the
        // separator is left out too.
        QTest::newRow("name and branch") << std::optional<QString>("Front") << std::optional<QString>("Harbour") << "Front · Harbour";
        QTest::newRow("code without name") << std::optional<QString>() << std::optional<QString>("Harbour") << "T1 · Harbour";
        QTest::newRow("no branch") << std::optional<QString>("Front") << std::optional<QString>() << "Front";
    }

    void pairedLine()
    {
        QFETCH(std::optional<QString>, terminalName);
        QFETCH(std::optional<QString>, branchName);
        QFETCH(QString, line);
        Rig rig;
        rig.storeServer(rig.server.url());
        PosDeviceBinding binding;
        binding.restaurantId = 3;
        binding.branchId = 9;
        binding.terminalCode = QStringLiteral("T1");
        binding.terminalName = terminalName;
        binding.branchName = branchName;
        binding.restaurantName = QStringLiteral("  spice Route ");
        // Saved before the controller is made and initialized, so that it starts up already
        // paired.
        PosDeviceBindingStorage::save(binding);
        PosController &controller = rig.make();
        posWait(controller.initialize());
        LoginFormState state;
        state.setController(&controller);
        QVERIFY(state.hasBinding());
        QCOMPARE(state.pairedLine(), line);
        // The restaurant name loses its outer spaces but keeps its letter case; only the monogram
        // is raised to a capital.
        QCOMPARE(state.brandName(), QStringLiteral("spice Route"));
        QCOMPARE(state.monogram(), QStringLiteral("S"));
    }

    void changeServerSavesTrimmedAndReports()
    {
        LoginFormState state;
        auto saved = std::make_shared<QStringList>();
        state.setSaveAddress([saved](QString address) -> QCoro::Task<void> {
            saved->append(address);
            co_return;
        });
        QCOMPARE(state.normalizedAddress(QStringLiteral("   ")), QString());
        QCOMPARE(state.normalizedAddress(QStringLiteral(" pos.example.test/ ")), QStringLiteral("https://pos.example.test"));
        // An address of spaces normalizes to nothing, and then nothing is saved.
        posWait(state.saveServer(QStringLiteral("  ")));
        QVERIFY(saved->isEmpty());
        posWait(state.saveServer(QStringLiteral(" https://pos.example.test ")));
        QCOMPARE(*saved, QStringList{QStringLiteral("https://pos.example.test")});
        QCOMPARE(toasts.last(), QStringLiteral("Server set to https://pos.example.test"));
        QVERIFY(!toasts.lastIsError());
    }

    void registrationUrl_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("url");
        // A bare server gets the /register path, while an address that has a path keeps it. The
        // old query is replaced in both cases, not extended.
        QTest::newRow("plain") << "https://pos.example.test" << "https://pos.example.test/register?source=pos";
        QTest::newRow("query dropped") << "https://pos.example.test/app?x=1" << "https://pos.example.test/app?source=pos";
    }

    void registrationUrl()
    {
        QFETCH(QString, server);
        QFETCH(QString, url);
        QCOMPARE(LoginFormState::posRegistrationUrl(server).toString(), url);
    }

    void createAccountOpensPageOrSaysItCannot()
    {
        LoginFormState state;
        auto opened = std::make_shared<QList<QUrl>>();
        // Answers false, as a desktop that cannot open the page would, so the failure toast has to
        // follow.
        state.setOpenUrl([opened](const QUrl &url) {
            opened->append(url);
            return false;
        });
        state.createAccount();
        QCOMPARE(opened->size(), 1);
        QVERIFY(opened->first().toString().endsWith(QStringLiteral("/register?source=pos")));
        QCOMPARE(toasts.last(), LoginFormState::registrationFailedText);
        QVERIFY(toasts.lastIsError());
    }

    void heroTexts_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<bool>("afternoon");
        // Hours run from 1 to 12 with the AM/PM marker kept apart: 21:05 reads 9:05 PM, 0:30 reads
        // 12:30 AM, and noon already counts as PM.
        QTest::newRow("evening") << QTime(21, 5) << "9:05" << true;
        QTest::newRow("midnight") << QTime(0, 30) << "12:30" << false;
        QTest::newRow("noon") << QTime(12, 0) << "12:00" << true;
    }

    void heroTexts()
    {
        QFETCH(QTime, time);
        QFETCH(QString, clock);
        QFETCH(bool, afternoon);
        // Day and month names depend on the default locale, so it is fixed here; the setting holds
        // for the rest of the process.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QDateTime at(QDate(2026, 12, 14), time);
        QCOMPARE(AuthHeroModel::clockTextOf(at), clock);
        QCOMPARE(AuthHeroModel::markerTextOf(at), afternoon ? QStringLiteral("PM") : QStringLiteral("AM"));
        QCOMPARE(AuthHeroModel::dateTextOf(at), QStringLiteral("Monday · Dec 14"));
    }

    void heroFallbacks()
    {
        QCOMPARE(AuthHeroModel::statusInitialOf(QStringLiteral("remember me"), QString()), QStringLiteral("R"));
        // A given initial wins over the first letter of the status text, and both come out as
        // capitals. With neither, the result is empty.
        QCOMPARE(AuthHeroModel::statusInitialOf(QStringLiteral("remember me"), QStringLiteral("p")), QStringLiteral("P"));
        QCOMPARE(AuthHeroModel::statusInitialOf(QString(), QString()), QString());
        // A name, brand or logo made of spaces counts as missing, so the fallback applies.
        QCOMPARE(AuthHeroModel::appNameOf(QStringLiteral("   ")), QStringLiteral("KOVRA POS"));
        QCOMPARE(AuthHeroModel::monogramOf(QStringLiteral(" "), QStringLiteral("kovra")), QStringLiteral("K"));

        AuthHeroModel model;
        model.setLogoUrl(QStringLiteral("  "));
        QVERIFY(!model.hasLogo());
        model.setLogoUrl(QStringLiteral("https://cdn.example.test/logo.png"));
        QVERIFY(model.hasLogo());
        // Without a time the clock reads the moment it is asked.
        QVERIFY(!model.clockText().isEmpty());
    }
};

// Needs an event loop for timers and replies but no display, so it runs on a core application.
QTEST_GUILESS_MAIN(TestLoginForm)
#include "tst_login_form.moc"

// The settings overview over the real controller: its categories from the
// page's sections, the hidden entries of this device and their saves, the
// customizing mode and the entry taps.
#include <QtTest>

#include <QCoroSignal>

#include <QWindow>

#include "app/pos_display_mode.h"
#include "register_controls_fixture.h"
#include "screens/register/more/pos_mobile_settings_page_state.h"
#include "screens/register/more/pos_settings_overview_state.h"
#include "services/pos_storage.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "utils/pos_errors.h"

using namespace controls_fixture;

namespace {

// Category titles shown, in order.
QStringList titles(const PosSettingsOverviewState &overview)
{
    QStringList list;
    for (const QVariant &c : overview.categories())
        list << c.toMap().value("title").toString();
    return list;
}

// Gives the first category with that title, or an empty map when none is listed. An absent
// category therefore reads as one without entries, and contains() on its ids is simply false;
// first() on them still needs a category that is there.
QVariantMap category(const PosSettingsOverviewState &overview, const QString &title)
{
    for (const QVariant &c : overview.categories())
        if (c.toMap().value("title") == title)
            return c.toMap();
    return {};
}

QStringList entryIds(const QVariantMap &category)
{
    QStringList list;
    for (const QVariant &e : category.value("entries").toList())
        list << e.toMap().value("id").toString();
    return list;
}

// Searches only the categories listed at the moment, so an entry hidden outside customizing is not
// found. The empty map returned then reads "shown" as false, just like a hidden entry; check the
// ids first where the difference matters.
QVariantMap entry(const PosSettingsOverviewState &overview, const QString &id)
{
    for (const QVariant &c : overview.categories())
        for (const QVariant &e : c.toMap().value("entries").toList())
            if (e.toMap().value("id") == id)
                return e.toMap();
    return {};
}

// A store whose writes finish only when released, in any order asked for.
struct SlowStore : QObject
{
    // What the loader hands out, and the set left by the last finished write.
    QSet<QString> stored;
    // The finished writes in the order they landed, each a whole set of ids, so a test can compare
    // the full sequence and not only the end.
    QList<QSet<QString>> written;
    // Writes that have started but not yet landed: raised before the wait on release, lowered
    // after the set is stored.
    int pending = 0;
    bool failRead = false;
    PosTimeLimitSignal release;

    PosSettingsOverviewState::Loader loader()
    {
        // The co_return makes this lambda a coroutine, so the exception is kept in the task and
        // reaches whoever awaits it, as a failed read would.
        return [this]() -> QCoro::Task<QSet<QString>> {
            if (failRead)
                throw PosStateError(QStringLiteral("unreadable"));
            co_return stored;
        };
    }
    PosSettingsOverviewState::Saver saver()
    {
        // The ids are taken by value: the coroutine keeps its own copy while it is suspended,
        // whatever the caller changes meanwhile.
        return [this](QSet<QString> ids) -> QCoro::Task<void> {
            ++pending;
            // Awaiting a signal needs an emission still to come. Once release has settled a later
            // write must skip the wait, or it would hang.
            if (!release.settled)
                co_await qCoro(&release, &PosTimeLimitSignal::finished);
            written << ids;
            stored = ids;
            --pending;
        };
    }
};

} // namespace

class TestSettingsOverview : public QObject
{
    Q_OBJECT
    PreferenceSandbox prefs;

private slots:
    // Runs before each test function. The preferences are renewed before the process cache is
    // dropped, so ids saved by one test are not read by the next.
    void init()
    {
        QVERIFY(prefs.renew());
        PosStorage::resetProcessCache();
    }

    // The page's sections paired with the categories: an empty section keeps
    // its place, so every category shows its own entries.
    void categoriesFromThePageSections()
    {
        Rig rig;
        // These rights lack manage_settings, so the Store section stays empty, which is the case
        // this test is about.
        signIn(rig, {"access_pos", "view_orders", "manage_shifts"});
        PosMobileSettingsPageState page;
        page.setController(rig.controller.get());
        PosSettingsOverviewState overview;
        overview.setSections(page.pageSections());
        // No setStore() was called, so the hidden ids are read from the sandboxed preferences.
        overview.start();
        QTRY_VERIFY(overview.loaded());

        // Seven titles for eight sections: Store is left out, and the titles after it must not
        // move up onto its entries.
        QCOMPARE(titles(overview), (QStringList{"Quick Actions", "Register", "Display", "Security", "Device",
                                                "Support", "Account"}));
        for (const QVariant &c : overview.categories())
            QVERIFY(!c.toMap().value("expanded").toBool());
        const QStringList register_ = entryIds(category(overview, "Register"));
        QCOMPARE(register_.first(), QStringLiteral("status"));
        QVERIFY(register_.contains("refresh"));
        QVERIFY(!register_.contains("reports"));
        // A title list and a section list out of step by one would show another section's entries
        // here, although the titles alone would still look right.
        QCOMPARE(entryIds(category(overview, "Support")), (QStringList{"help", "shortcuts"}));
        QVERIFY(entryIds(category(overview, "Account")).contains("about"));
        QCOMPARE(category(overview, "Display").value("subtitle").toString(),
                 QStringLiteral("Screen, themes and display options"));
    }

    // With the settings right the Store category stands in its place.
    void storeCategoryWithTheSettingsRight()
    {
        Rig manager;
        signIn(manager, {"access_pos", "view_orders", "manage_settings"});
        PosMobileSettingsPageState page;
        page.setController(manager.controller.get());
        PosSettingsOverviewState overview;
        // start() is not called: the categories are built from the sections alone, before any
        // hidden ids are loaded.
        overview.setSections(page.pageSections());
        QCOMPARE(titles(overview).mid(0, 3), (QStringList{"Quick Actions", "Store", "Register"}));
        QCOMPARE(entryIds(category(overview, "Store")).first(), QStringLiteral("store_toggle"));
        QVERIFY(!entry(overview, "store_toggle").value("subtitle").toString().isEmpty());
    }

    // No bootstrap: delivery allowed and no shift open by default, the store
    // "Open", no marketplace entries and no "Change register".
    void defaultsWithoutABootstrap()
    {
        // A null controller is accepted and yields the defaults instead of failing.
        PosMoreMenuInputs in = PosMoreMenuInputs::from(nullptr);
        QCOMPARE(in.storeStateText, QStringLiteral("Open"));
        QVERIFY(in.storeAcceptsGuestOrders);
        QVERIFY(in.marketplacePlatforms.isEmpty());
        QCOMPARE(in.registerCount, 0);
    }

    // Follows one set of hidden ids through its life: loaded from the store, applied to the
    // categories, changed by a tap while customizing and written back.
    void hiddenEntriesAndCustomizing()
    {
        Rig rig;
        signIn(rig, {"access_pos", "view_orders"});
        PosMobileSettingsPageState page;
        page.setController(rig.controller.get());
        SlowStore store;
        store.stored = {"help", "shortcuts"};
        // Settled in advance, so the writes of this test finish without being held.
        store.release.settle();
        PosSettingsOverviewState overview;
        overview.setStore(store.loader(), store.saver());
        overview.setSections(page.pageSections());
        // "Customize" waits for the hidden ids.
        overview.toggleCustomizing();
        // The early call is dropped, not remembered: after the load customizing is still off and
        // takes a second call to turn on.
        QVERIFY(!overview.customizing());
        overview.start();
        QTRY_VERIFY(overview.loaded());

        // Hiding every entry of a category removes it until customizing.
        QVERIFY(!titles(overview).contains("Support"));
        overview.toggleCustomizing();
        QVERIFY(overview.customizing());
        const QVariantMap support = category(overview, "Support");
        // Customizing brings the fully hidden category back, already expanded, with its entries
        // listed but marked as not shown.
        QVERIFY(support.value("expanded").toBool());
        QCOMPARE(entryIds(support), (QStringList{"help", "shortcuts"}));
        QVERIFY(!entry(overview, "help").value("shown").toBool());
        QVERIFY(entry(overview, "status").value("shown").toBool());

        // A tap while customizing flips the box instead of choosing.
        QSignalSpy selected(&overview, &PosSettingsOverviewState::selected);
        overview.tapEntry("status");
        QVERIFY(selected.isEmpty());
        QVERIFY(overview.hiddenIds().contains("status"));
        overview.toggleCustomizing();
        // Leaving customizing applies the new choice at once; it does not wait for the save.
        QVERIFY(!entryIds(category(overview, "Register")).contains("status"));
        // The save runs asynchronously, so the store may be compared only after it has settled.
        posWait(overview.savesSettled());
        // A save writes the whole set: the two ids loaded at the start are kept beside the new
        // one.
        QCOMPARE(store.stored, (QSet<QString>{"help", "shortcuts", "status"}));
    }

    // Rapid toggles: the writes run one after another in the order of the
    // changes, so the stored value ends as what is shown.
    void savesKeepTheOrderOfTheToggles()
    {
        // The store is not released yet, so the first write stays open while the later toggles
        // arrive.
        Rig rig;
        signIn(rig, {"access_pos"});
        PosMobileSettingsPageState page;
        page.setController(rig.controller.get());
        SlowStore store;
        PosSettingsOverviewState overview;
        overview.setStore(store.loader(), store.saver());
        overview.setSections(page.pageSections());
        overview.start();
        QTRY_VERIFY(overview.loaded());
        overview.toggleCustomizing();
        overview.toggleItem("about");
        overview.toggleItem("help");
        overview.toggleItem("about");
        // What is shown follows the toggles at once: "about" went in and out again, "help" stayed,
        // with no write finished yet.
        QCOMPARE(overview.hiddenIds(), QSet<QString>{"help"});
        // Only the first write has started; the others wait behind it.
        QTRY_COMPARE(store.pending, 1);
        // One release is enough for all three: the first write is woken by the signal, the
        // following ones find it settled and do not wait.
        store.release.settle();
        posWait(overview.savesSettled());
        // Each write carries the set as it was after its own toggle: about in, help in, about out.
        QCOMPARE(store.written, (QList<QSet<QString>>{{"about"}, {"about", "help"}, {"help"}}));
        QCOMPARE(store.stored, overview.hiddenIds());
    }

    // The real preferences: saved, then read back by a new overview.
    void hiddenIdsSurviveInThePreferences()
    {
        // Without setStore() the overview uses the real preferences. No sections are set either:
        // toggleItem() works on the id alone.
        PosSettingsOverviewState first;
        first.start();
        QTRY_VERIFY(first.loaded());
        first.toggleItem("language");
        posWait(first.savesSettled());
        // Dropping the cache makes the next read come from what was saved, not from memory.
        PosStorage::resetProcessCache();
        QCOMPARE(PosStorage().getMoreMenuHiddenIds(), QSet<QString>{"language"});
        // The second toggle takes the id out again, so an empty set must be saved too and replace
        // the earlier one.
        first.toggleItem("language");
        posWait(first.savesSettled());
        PosStorage::resetProcessCache();
        QVERIFY(PosStorage().getMoreMenuHiddenIds().isEmpty());
    }

    void unreadableStoreLeavesCustomizeOff()
    {
        SlowStore store;
        store.failRead = true;
        PosSettingsOverviewState overview;
        overview.setStore(store.loader(), store.saver());
        PosMoreMenuSection support;
        support.items << PosMoreMenuItem{"help", "menu_book", "Help & guide", {}, true, false, {}};
        // Sections go by position: Support is the seventh of eight and Account the last. The empty
        // ones give no category but must be passed to keep the places.
        overview.setSections({{}, {}, {}, {}, {}, {}, support, {}});
        overview.start();
        QTest::qWait(20); // nothing may load: only time passes
        QVERIFY(!overview.loaded());
        overview.toggleCustomizing();
        QVERIFY(!overview.customizing());
        // A failed read costs only customizing; the category is still listed, with nothing hidden.
        QCOMPARE(titles(overview), QStringList{"Support"});
    }

    // The page rebuilds when the window changes its state, whoever changed it.
    void pageFollowsTheWindowState()
    {
        QWindow window;
        window.resize(400, 300);
        window.show();
        PosDisplayMode::setWindow(&window);
        PosMobileSettingsPageState page;
        QSignalSpy rebuilt(&page, &PosMobileSettingsPageState::changed);
        // The state is set on the window itself, not through PosDisplayMode, so the page has to
        // notice a change it did not ask for.
        window.setWindowStates(Qt::WindowFullScreen);
        QTRY_VERIFY(!rebuilt.isEmpty());
        // The window is a local of this test, so PosDisplayMode is reset before it is destroyed.
        PosDisplayMode::reset();
    }

    void tapsAndHeader()
    {
        PosMoreMenuSection account;
        // The two items differ in their fifth value, false here and true for "about"; that is what
        // makes this one inert when tapped.
        PosMoreMenuItem checking{"updates", "system_update", "Checking for updates…", {}, false, false, {}};
        account.items << checking << PosMoreMenuItem{"about", "info_outline", "About", {}, true, false, {}};
        PosSettingsOverviewState overview;
        SlowStore store;
        store.release.settle();
        overview.setStore(store.loader(), store.saver());
        overview.setSections({{}, {}, {}, {}, {}, {}, {}, account});
        QSignalSpy selected(&overview, &PosSettingsOverviewState::selected);

        // Listed but inert while the check runs.
        QCOMPARE(entry(overview, "updates").value("label").toString(), QStringLiteral("Checking for updates…"));
        overview.tapEntry("updates");
        overview.tapEntry("about");
        overview.signOut();
        // Three actions, two signals: the tap on "updates" gives none, and signOut() reports
        // through the same signal with the id "logout".
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.at(0).first().toString(), QStringLiteral("about"));
        QCOMPARE(selected.at(1).first().toString(), QStringLiteral("logout"));

        // The index is the section's place among the eight, not its place on screen: Account is
        // the only category listed here, yet it is 7.
        overview.toggleCategory(7);
        QVERIFY(overview.isExpanded(7));
        overview.toggleCategory(7);
        QVERIFY(!overview.isExpanded(7));

        overview.setWindowWidth(479);
        QVERIFY(overview.compactHeader());
        // The limit itself is no longer compact: 479 is, 480 is not.
        overview.setWindowWidth(480);
        QVERIFY(!overview.compactHeader());
    }
};

// The test needs this macro's GUI application for its QWindow and for the event loop the waiting
// checks spin. The moc include below is required because the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(TestSettingsOverview)
#include "tst_settings_overview.moc"

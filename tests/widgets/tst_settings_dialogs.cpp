// The settings dialogs and pages offscreen: appearance and language pickers
// with the theme button, the sound settings over the real sound-cue engine
// and a recording output, the shortcuts list, the help guide and the about
// and legal sheets. Each loads without a QML warning in both themes.
#include <QtTest>

#include <QCoroSignal>
#include <QGlyphRun>
#include <QTextLayout>

#include "l10n/pos_translation_store.h"
#include "models/bootstrap.h"
#include "providers/pos_category_bar_settings.h"
#include "providers/pos_locale_controller.h"
#include "providers/pos_theme_controller.h"
#include "screens/help/help_qml_types.h"
#include "screens/help/pos_about_sheets.h"
#include "screens/help/pos_help_page_state.h"
#include "screens/help/pos_legal_texts.h"
#include "services/customer_display/customer_voice_service.h"
#include "services/pos_storage.h"
#include "services/pos_time_limit.h"
#include "services/sound/pos_cart_sound.h"
#include "services/sound/pos_sound_output.h"
#include "support/in_memory_secret_store.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/qml_screen_harness.h"
#include "screens/kitchen/kitchen_shell_state.h"
#include "widgets/pos_appearance_pickers.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_shortcuts_help.h"
#include "widgets/pos_sound_settings.h"
#include "widgets/pos_time_picker.h"
#include "widgets/pos_toast_host.h"
#include "widgets/settings_widget_qml_types.h"

namespace {

// Records the tones played; a play waits for the gate while it is closed.
struct GatedOutput final : PosSoundOutput
{
    // plays counts tones started and finished those that have ended, so plays 1 with finished 0
    // means a tone is still held at the gate.
    int plays = 0;
    int finished = 0;
    // Read only after the gate opens, so changing it while a tone is held changes the result of
    // that tone as well.
    bool answer = true;
    // While this is null, a play ends without waiting.
    std::shared_ptr<PosTimeLimitSignal> gate;

    // Files and bytes share one counter and their arguments are dropped, so a test learns that
    // something played but not which tone or how loud.
    QCoro::Task<bool> playFile(QString, double) override { return play(); }
    QCoro::Task<bool> playBytes(QByteArray, double) override { return play(); }
    // Leaves the counters alone: a system sound would not show up in plays.
    void playSystemSound(SystemSound) override {}

    QCoro::Task<bool> play()
    {
        ++plays;
        // The local copy ties each play to the gate that was set when it started. A test can put a
        // new gate in place while this play still waits on the old one, and the copy keeps the old
        // signal alive until then.
        std::shared_ptr<PosTimeLimitSignal> wait = gate;
        // An emission that came before the await would be missed and the play would hang, hence
        // the check of settled first.
        if (wait && !wait->settled)
            co_await qCoro(wait.get(), &PosTimeLimitSignal::finished);
        ++finished;
        co_return answer;
    }
};

// A cue that lasts until the gate opens.
QCoro::Task<void> waitFor(std::shared_ptr<PosTimeLimitSignal> gate)
{
    // The pointer is taken by value, so the coroutine keeps the signal alive while it waits. A
    // gate that is already open is passed straight through, as its signal would not be seen again.
    if (!gate->settled)
        co_await qCoro(gate.get(), &PosTimeLimitSignal::finished);
}

// Leaving the name out gives an option with an empty name, which is how the tests reach the
// picker's fallback names.
PosLanguageOption language(const QString &code, const QString &name = {})
{
    PosLanguageOption option;
    option.code = code;
    option.name = name;
    return option;
}

// A row without a name gives an empty string and is not skipped, so the result has as many entries
// as there are rows.
QStringList rowNames(const QVariantList &rows)
{
    QStringList names;
    for (const QVariant &row : rows)
        names << row.toMap().value("name").toString();
    return names;
}

// Keeps the order of the visible articles, so comparing with a list checks both the matches and
// their order.
QStringList topicIds(const PosHelpPageState &help)
{
    QStringList ids;
    for (const PosHelpArticle &article : help.visible())
        ids << article.id;
    return ids;
}

} // namespace

// The QML engine is started once and shared by the tests, while init() builds new controllers
// before each test or data row and points the engine at them. Process-wide singletons, such as the
// sound engine and the translation store, keep their state between tests and therefore have to be
// reset by hand.
class TestSettingsDialogs : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    PreferenceSandbox prefs;
    // Held as a member because QTemporaryDir deletes its folder when destroyed, and the tone cache
    // points into it for the whole test.
    std::unique_ptr<QTemporaryDir> soundDir;
    // Shared with the sound engine: the engine plays through it while the test reads the counters
    // and swaps the gate.
    std::shared_ptr<GatedOutput> out;
    // These controllers are owned here. The QML context and the dialogs are handed plain pointers
    // to them, so they have to outlive what is on screen.
    std::unique_ptr<PosThemeController> theme;
    std::unique_ptr<PosCategoryBarSettings> bar;
    std::unique_ptr<PosLocaleController> locale;

    PosCartSound &sound() { return PosCartSound::instance(); }

    // Goes through a whole bootstrap, the same way in for both the list and the switcher flag, so
    // a second call in a test replaces what the first one offered.
    void offerLanguages(const QList<PosLanguageOption> &languages, bool switcher)
    {
        PosBootstrap boot;
        boot.restaurant.id = 7;
        boot.languages = languages;
        boot.showLanguageSwitcher = switcher;
        locale->syncFromBootstrap(&boot);
    }

    // Puts the body beside an overlay host. Tests that open a dialog through one of the show
    // functions load this scene first, with the empty default body when they need nothing else.
    // The window is 1024 by 800, which the sheet test relies on.
    QQuickItem *loadWithHost(const QByteArray &body = "Item {}")
    {
        return load("Item { " + body + " PosOverlayHost {} }", QSize(1024, 800));
    }

private slots:
    void initTestCase()
    {
        // Has to come first, since the engine is dereferenced two lines below; on failure QVERIFY
        // leaves the function before that.
        QVERIFY(startQml(this));
        registerHelpQmlTypes();
        registerSettingsWidgetQmlTypes(*engine);
    }

    void cleanupTestCase() { stopQml(); }

    void init()
    {
        // Renewed before the controllers below call load(), so that they do not pick up choices
        // saved by the previous test.
        QVERIFY(prefs.renew());
        resetScreens();
        // The shortcuts test leaves Spanish active in this singleton. Without the reset, later
        // tests that compare English text would depend on the order in which they run.
        PosTranslationStore::instance().resetForTest();
        soundDir = std::make_unique<QTemporaryDir>();
        out = std::make_shared<GatedOutput>();
        // The reset comes before the output and the folder are set, so that it cannot undo them.
        sound().resetForTesting();
        sound().setOutputForTesting(out);
        sound().setCacheFolderForTesting(soundDir->filePath(QStringLiteral("tones")));
        // Assigning a new controller destroys the previous one, which is why cleanup() has to have
        // closed everything that used it.
        theme = std::make_unique<PosThemeController>();
        theme->load();
        bar = std::make_unique<PosCategoryBarSettings>();
        bar->load();
        // The store lives in memory and is new for each test, so a language chosen in one test is
        // not remembered in the next.
        locale = std::make_unique<PosLocaleController>(std::make_shared<PosStorage>(std::make_shared<InMemorySecretStore>()));
        QQmlContext *context = engine->rootContext();
        // Set again for each test because the context holds plain pointers, and the objects from
        // the previous test have just been destroyed. The locale controller is not published here;
        // the language picker receives it as an argument.
        context->setContextProperty(QStringLiteral("PosThemeController"), theme.get());
        context->setContextProperty(QStringLiteral("PosCategoryBarSettings"), bar.get());
    }

    void cleanup()
    {
        // Surfaces left open would outlive this function's controllers.
        PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
        // Runs from the last row down, so that removing a row does not shift the ones still to be
        // visited.
        for (int row = overlays->count() - 1; row >= 0; --row)
            overlays->dismiss(overlays->data(overlays->index(row), PosOverlayPresenter::SurfaceIdRole).toInt());
        // A dismissed surface may leave the list only after the event loop has run, so the count
        // is waited for and not read once.
        QTRY_COMPARE(overlays->count(), 0);
        // The loaded screen goes as well while the controllers it binds to still exist; the next
        // init() replaces them.
        resetScreens();
    }

    void loadsWithoutWarnings_data()
    {
        // The line break ends the import statement, so the type name that is appended starts on a
        // line of its own.
        const QByteArray help = "import \"qrc:/screens/help\"\n";
        // The sizes pick the layouts: the help page shows two panes at 1280 and one at 390, as the
        // limit is 920. The legal sheet at 899 is one pixel below the width at which it stops
        // filling the window.
        addCleanLoadRows({
            {"PosAppearancePickerDialog { theme: PosThemeController }", QSize(800, 900)},
            {"PosLanguagePickerDialog {}", QSize(800, 600)},
            {"PosAppBarThemeButton {}", QSize(100, 60)},
            {"PosSoundSettingsDialog {}", QSize(900, 900)},
            {"PosSoundSettingsDialog { kitchen: true }", QSize(900, 800)},
            {"PosShortcutsDialog {}", QSize(800, 900)},
            {"PosKeyBadge { label: \"F2\" }", QSize(100, 60)},
            {help + "PosHelpPage {}", QSize(1280, 800)},
            {help + "PosHelpPage {}", QSize(390, 844)},
            {help + "PosAboutSheet {}", QSize(1280, 800)},
            {help + "PosLegalSheet { document: \"privacy\" }", QSize(899, 800)},
        });
    }

    void loadsWithoutWarnings() { runCleanLoadRow(); }

    // --- Appearance ---------------------------------------------------------

    // A mode is applied after the dialog closes, and only while its caller
    // is still there; a placement at once, and Cancel keeps it.
    void appearancePickerAppliesByItsRules()
    {
        // A known starting mode, so that the mark on the system row and the unchanged mode after
        // Cancel mean something.
        theme->setMode(PosThemeController::Mode::System);
        QVERIFY(loadWithHost());
        QObject caller;
        // Starts the picker without waiting for it. The task ends only when the dialog closes, so
        // waiting here would block the taps that follow.
        runPosTaskShowingErrors(showPosAppearancePicker(&caller, theme.get(), bar.get()));
        QTRY_VERIFY(find("themeRow_dark"));
        QVERIFY(find("themeRow_system")->property("current").toBool());
        tap(find("placementRow_top"));
        QCOMPARE(bar->placement(), PosCategoryBarPlacement::Top);
        QTRY_VERIFY(find("placementRow_top")->property("current").toBool());
        tap(find("pickerCancel"));
        QTRY_VERIFY(!find("appearancePicker"));
        QCOMPARE(theme->mode(), PosThemeController::Mode::System);
        QCOMPARE(bar->placement(), PosCategoryBarPlacement::Top);

        runPosTaskShowingErrors(showPosAppearancePicker(&caller, theme.get(), bar.get()));
        QTRY_VERIFY(find("themeRow_dark"));
        tap(find("themeRow_dark"));
        // Waited for, because the mode changes only once the dialog has closed and the task has
        // resumed.
        QTRY_COMPARE(theme->mode(), PosThemeController::Mode::Dark);
        QTRY_VERIFY(!find("appearancePicker"));

        // The caller goes away while the dialog is open: the choice is dropped.
        auto *gone = new QObject;
        runPosTaskShowingErrors(showPosAppearancePicker(gone, theme.get(), bar.get()));
        QTRY_VERIFY(find("themeRow_light"));
        // Deleted before the tap, so the caller is already gone when the choice comes back from
        // the dialog.
        delete gone;
        tap(find("themeRow_light"));
        QTRY_VERIFY(!find("appearancePicker"));
        // Gives a late change of mode the chance to happen. Without it the next check could pass
        // merely because the task had not resumed yet.
        QCoreApplication::processEvents();
        QCOMPARE(theme->mode(), PosThemeController::Mode::Dark);
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // The theme button and the kitchen display's menu hand the dialog the
    // device's category bar setting: its rows are marked and move it.
    void appearanceFromEveryOpenerMovesTheCategoryBar_data()
    {
        // One column is enough: it selects the opener, and the checks after opening are the same
        // for both rows.
        QTest::addColumn<bool>("kitchen");
        QTest::newRow("app-bar theme button") << false;
        QTest::newRow("kitchen display menu") << true;
    }

    void appearanceFromEveryOpenerMovesTheCategoryBar()
    {
        QFETCH(bool, kitchen);
        // Starts on the left so that the tap on the top row is a real change and the mark has to
        // move from one row to the other.
        bar->setPlacement(PosCategoryBarPlacement::Left);
        QVERIFY(loadWithHost("PosAppBarThemeButton { objectName: \"button\" }"));
        // Built for both rows but opened only for the kitchen one. It gets the theme and the
        // category bar through setters, while the button finds them without being handed anything
        // by the test.
        KitchenShellState board;
        board.setThemeObject(theme.get());
        board.setCategoryBar(bar.get());
        if (kitchen)
            board.openAppearance();
        else
            tap(find("button"));
        QTRY_VERIFY(find("placementRow_left"));
        QVERIFY(find("placementRow_left")->property("current").toBool());
        tap(find("placementRow_top"));
        QCOMPARE(bar->placement(), PosCategoryBarPlacement::Top);
        QTRY_VERIFY(find("placementRow_top")->property("current").toBool());
        QVERIFY(!find("placementRow_left")->property("current").toBool());
        tap(find("pickerCancel"));
        QTRY_VERIFY(!find("appearancePicker"));
    }

    // The button publishes its icon and tooltip through a buttonState object, and the test reads
    // that object instead of the drawn picture.
    void themeButtonFollowsTheMode()
    {
        theme->setMode(PosThemeController::Mode::System);
        QVERIFY(loadWithHost("PosAppBarThemeButton { objectName: \"button\" }"));
        QQuickItem *button = find("button");
        QObject *state = button->property("buttonState").value<QObject *>();
        QCOMPARE(state->property("icon").toString(), QStringLiteral("brightness_auto"));
        QCOMPARE(state->property("tooltip").toString(), QStringLiteral("Appearance: System"));
        // The state is known here only as a QObject, so the signal is named by string and not by a
        // member pointer.
        QSignalSpy rebuilt(state, SIGNAL(changed()));
        bar->setPlacement(PosCategoryBarPlacement::Top);
        theme->load(); // notifies without a change of mode
        // Neither moving the category bar nor reloading the same mode may rebuild the button; only
        // a changed mode should.
        QCOMPARE(rebuilt.size(), 0);
        tap(button);
        QTRY_VERIFY(find("themeRow_dark"));
        tap(find("themeRow_dark"));
        QTRY_COMPARE(state->property("icon").toString(), QStringLiteral("dark_mode"));
        QCOMPARE(state->property("tooltip").toString(), QStringLiteral("Appearance: Dark"));
    }

    // --- Language -----------------------------------------------------------

    void languageRowsAndWhenOffered()
    {
        // Shows the three sources of a name: "en" uses the one it was given, "hi" has none and
        // gets the language's own name, and the unknown "xx" falls back to English.
        offerLanguages({language("en", "English"), language("hi"), language("xx")}, true);
        QCOMPARE(rowNames(PosLanguagePickerState::rowsOf(*locale)),
                 (QStringList{"English", QStringLiteral("हिन्दी"), "English"}));
        // The switcher flag in the bootstrap is on, so the languages are offered although the
        // second argument is false.
        QVERIFY(PosLanguagePickerState::offered(*locale, false));

        // Two entries with one code count once: a single language is never offered.
        offerLanguages({language("en"), language("en", " English ")}, true);
        QCOMPARE(PosLanguagePickerState::rowsOf(*locale).size(), 1);
        // Even with both the switcher flag and the second argument true, one remaining language is
        // not enough.
        QVERIFY(!PosLanguagePickerState::offered(*locale, true));

        offerLanguages({language("en"), language("es", "  Español ")}, false);
        // The reverse of the first case: the switcher flag is off, and the second argument alone
        // is enough once there are two languages.
        QVERIFY(PosLanguagePickerState::offered(*locale, true));
        // The server's name is trimmed before it is shown: "  Español " becomes "Español".
        QCOMPARE(rowNames(PosLanguagePickerState::rowsOf(*locale)).last(), QStringLiteral("Español"));
    }

    // A language's own name in Devanagari is drawn from the shipped face, not as empty boxes.
    void devanagariNamesHaveGlyphs()
    {
        QVERIFY(loadWithHost());
        QVERIFY(QFont::substitutes(QStringLiteral("Inter")).contains(QStringLiteral("Lohit Devanagari"), Qt::CaseInsensitive));
        // Laying the text out by hand gives access to the glyphs chosen for it, without painting
        // or comparing pixels.
        QTextLayout layout(QStringLiteral("हिन्दी"), QGuiApplication::font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        for (const QGlyphRun &run : runs) {
            // An empty run would also contain no zero, so it has to be ruled out before the next
            // check can prove anything.
            QVERIFY(!run.glyphIndexes().isEmpty());
            // Glyph index 0 is the missing-glyph box in a font. On failure the message names the
            // face that was actually used.
            QVERIFY2(!run.glyphIndexes().contains(0), qPrintable(run.rawFont().familyName()));
        }
    }

    void languagePickerAppliesTheChosenLocale()
    {
        offerLanguages({language("en", "English"), language("es", "Español")}, true);
        QVERIFY(loadWithHost());
        QObject caller;
        runPosTaskShowingErrors(showPosLanguagePicker(&caller, locale.get()));
        QTRY_VERIFY(find("languageRow_es"));
        // No locale has been chosen yet, so the mark is on English and the tap that follows is a
        // real change.
        QVERIFY(find("languageRow_en")->property("current").toBool());
        tap(find("languageRow_es"));
        QTRY_COMPARE(locale->currentLocale(), QStringLiteral("es"));
        QTRY_VERIFY(!find("languagePicker"));

        // Not offered: completes at once and shows nothing.
        offerLanguages({language("en")}, true);
        // Waiting for the whole task is possible here because no dialog opens. If one did, nobody
        // would tap it and the wait would not end normally.
        posWait(showPosLanguagePicker(&caller, locale.get(), true));
        QVERIFY(atRest()); // a picker would be coming in
        QVERIFY(!find("languagePicker"));
    }

    // --- Sound --------------------------------------------------------------

    void soundDefaultsOnAFreshDevice()
    {
        PosSoundSettingsState register_;
        // load() is asynchronous, so the defaults are read only after it has finished.
        posWait(register_.load());
        QVERIFY(register_.paneEnabled());
        QCOMPARE(register_.paneSwitchTitle(), QStringLiteral("Play new-order chime"));
        const QVariantMap first = register_.rows().first().toMap();
        QCOMPARE(first.value("label").toString(), QStringLiteral("Kitchen Bell (Default)"));
        QVERIFY(first.value("chosen").toBool());
        // The rows follow the open tab: tab 0 lists the order tones and tab 1 the click tones,
        // each with its own default marked.
        register_.setTab(1);
        QCOMPARE(register_.rows().first().toMap().value("label").toString(), QStringLiteral("Crisp Click (Default)"));
        QVERIFY(register_.rows().first().toMap().value("chosen").toBool());
        QVERIFY(register_.customerVoiceEnabled());

        // The kitchen pane has a setting of its own. It starts switched off where the register's
        // starts on, and lists 7 tones.
        PosSoundSettingsState kitchen;
        kitchen.setKitchen(true);
        posWait(kitchen.load());
        QVERIFY(!kitchen.paneEnabled());
        QCOMPARE(kitchen.rows().size(), 7);
        // Switched off, the rows are inert: a tap saves and plays nothing.
        kitchen.pickTone(QStringLiteral("marimba"));
        QTest::qWait(20); // nothing may play: only time passes
        // The tone is still the default, so the tap on the disabled row saved nothing.
        QCOMPARE(sound().kitchenTone(), QStringLiteral("new_order"));
        QCOMPARE(out->plays, 0);
    }

    // A tap saves its pane's tone, then previews it: the register's mark
    // stays 350 ms past the end, the kitchen's goes when playback ends.
    void pickSavesThenPreviews()
    {
        PosSoundSettingsState state;
        // With a hold of an hour the mark cannot run out during the test, so a mark that is still
        // there after playback shows that the end of the tone did not clear it.
        state.setPreviewHoldForTesting(std::chrono::hours(1));
        state.setTab(1);
        // The gate has to be in place before the pick, because a play takes its copy of the gate
        // when it starts.
        out->gate = std::make_shared<PosTimeLimitSignal>();
        state.pickTone(QStringLiteral("bell"));
        QTRY_COMPARE(out->plays, 1);
        QCOMPARE(sound().clickTone(), QStringLiteral("bell"));
        // Each pane shows its own setting.
        QCOMPARE(sound().orderTone(), QStringLiteral("new_order"));
        QCOMPARE(state.previewing(), QStringLiteral("bell"));
        out->gate->settle();
        QTRY_COMPARE(out->finished, 1);
        // finished only tells that the output is done. The state's own coroutine may resume later,
        // so events are run before the mark is checked.
        QCoreApplication::processEvents();
        QCOMPARE(state.previewing(), QStringLiteral("bell"));

        PosSoundSettingsState kitchen;
        kitchen.setKitchen(true);
        kitchen.setPaneEnabled(true);
        // The switch is stored asynchronously. Picking before it has taken effect would be
        // ignored, as on a pane that is off.
        QTRY_VERIFY(sound().kitchenAlertEnabled());
        out->gate = std::make_shared<PosTimeLimitSignal>();
        out->answer = false; // a failed preview ends like a played one
        kitchen.pickTone(QStringLiteral("ready"));
        // The counter runs through the whole test: one play came from the register above, and this
        // is the second.
        QTRY_COMPARE(out->plays, 2);
        QCOMPARE(kitchen.previewing(), QStringLiteral("ready"));
        QCOMPARE(sound().kitchenTone(), QStringLiteral("ready"));
        out->gate->settle();
        QTRY_VERIFY(kitchen.previewing().isEmpty());

        // The end of an earlier preview clears the mark of a later pick too.
        QTRY_COMPARE(out->finished, out->plays);
        out->answer = true;
        // Counting from here keeps the next checks independent of how many tones were played
        // above.
        const int played = out->plays;
        // Kept under its own name because out->gate is replaced before the second pick. The first
        // preview then waits on this gate and the second on the new one, so the two can be ended
        // separately.
        const std::shared_ptr<PosTimeLimitSignal> earlier = std::make_shared<PosTimeLimitSignal>();
        out->gate = earlier;
        kitchen.pickTone(QStringLiteral("marimba"));
        QTRY_COMPARE(out->plays, played + 1);
        out->gate = std::make_shared<PosTimeLimitSignal>();
        kitchen.pickTone(QStringLiteral("bell"));
        QTRY_COMPARE(out->plays, played + 2);
        QCOMPARE(kitchen.previewing(), QStringLiteral("bell"));
        earlier->settle();
        // Only the first preview has ended at this point and the second is still held, yet the
        // mark of the second is gone.
        QTRY_VERIFY(kitchen.previewing().isEmpty());
        // Lets the second preview finish too, so that no play is left waiting when the test ends.
        out->gate->settle();
        QTRY_COMPARE(out->finished, played + 2);

        // The real hold: the register's mark clears by itself.
        PosSoundSettingsState quick;
        // Without a gate the tone ends at once, so the time spent below is the hold itself.
        out->gate.reset();
        // pick() can be waited for, whereas pickTone() only starts the work. The wait covers both
        // the tone and the hold after it.
        posWait(quick.pick(QStringLiteral("marimba")));
        QVERIFY(quick.previewing().isEmpty());
        QCOMPARE(sound().orderTone(), QStringLiteral("marimba"));
    }

    // Closing during a preview: the tone plays to its end and nothing else happens.
    void closingDuringAPreview()
    {
        // Held by a pointer so that it can be destroyed in the middle of a preview, as when the
        // dialog closes.
        auto state = std::make_unique<PosSoundSettingsState>();
        out->gate = std::make_shared<PosTimeLimitSignal>();
        state->pickTone(QStringLiteral("accept"));
        QTRY_COMPARE(out->plays, 1);
        state.reset();
        // The output is owned by the test and outlives the state, so the held play resumes after
        // the state is gone.
        out->gate->settle();
        QTRY_COMPARE(out->finished, 1);
        // Longer than the 350 ms hold, so a delayed clearing of the mark would fall within the
        // wait.
        QTest::qWait(400); // nothing else may happen after the closed dialog: only time passes
    }

    void switchOffMakesRowsInertInTheDialog()
    {
        QVERIFY(loadWithHost());
        runPosTaskShowingErrors(showPosSoundSettingsDialog());
        QTRY_VERIFY(find("tone_new_order"));
        QQuickItem *dialog = find("soundSettings");
        QObject *state = dialog->property("soundState").value<QObject *>();
        // Called by name through the meta-object, as the dialog exposes its state only as a
        // QObject.
        state->metaObject()->invokeMethod(state, "setPaneEnabled", Q_ARG(bool, false));
        // The tap has to wait until the switch is stored; before that the row would still be
        // active and play.
        QTRY_VERIFY(!sound().orderAlertEnabled());
        tap(find("tone_marimba"));
        QTest::qWait(20); // nothing may play: only time passes
        QCOMPARE(out->plays, 0);
        QCOMPARE(sound().orderTone(), QStringLiteral("new_order"));
        // The open tab's chip is raised (its shadow shows); the other lies flat.
        const auto raised = [this](const char *tab) {
            return find(QLatin1String(tab))->findChild<QQuickItem *>(QStringLiteral("soundTabShadow"))->isVisible();
        };
        QVERIFY(raised("soundTab0") && !raised("soundTab1"));
        tap(find("soundTab1"));
        QTRY_VERIFY(find("tone_soft_tap"));
        QVERIFY(!raised("soundTab0") && raised("soundTab1"));
        // The switch that was turned off belongs to the order tab. The click tab keeps its own,
        // still on, so this tap both saves and plays.
        tap(find("tone_soft_tap"));
        QTRY_COMPARE(sound().clickTone(), QStringLiteral("soft_tap"));
        // Exactly one play in the whole test: the tap on the disabled row added none.
        QTRY_COMPARE(out->plays, 1);
        tap(find("footerConfirm"));
        QTRY_VERIFY(!find("soundSettings"));
    }

    // Turning the customer display sound off drops the announcements waiting.
    void customerDisplaySoundSwitch()
    {
        CustomerVoiceService &voice = CustomerVoiceService::instance();
        // This service is not reset in init(), so the test clears it at both ends.
        voice.resetForTesting();
        auto gate = std::make_shared<PosTimeLimitSignal>();
        // Replaces the real cue with one that lasts until the test opens the gate. The
        // announcement in progress cannot end, so the tokens after it have to queue.
        voice.setCueForTesting([gate]() { return waitFor(gate); });
        voice.setCustomerScreenActive(true);
        voice.announceReadyToken(QStringLiteral("A1"));
        voice.announceReadyToken(QStringLiteral("A2"));
        voice.announceReadyToken(QStringLiteral("A3"));
        // Confirms that something is really waiting; otherwise the empty list after switching off
        // would prove nothing.
        QTRY_VERIFY(!voice.waitingTokens().isEmpty());

        PosSoundSettingsState state;
        QVERIFY(state.customerVoiceEnabled());
        state.setCustomerVoiceEnabled(false);
        QTRY_VERIFY(!voice.announcementsEnabled());
        QVERIFY(voice.waitingTokens().isEmpty());
        QVERIFY(!state.customerVoiceEnabled());
        state.setCustomerVoiceEnabled(true);
        QTRY_VERIFY(state.customerVoiceEnabled());
        // Opened only after the checks, so that the queue was emptied by the switch and not by the
        // announcements being played out.
        gate->settle();
        QCoreApplication::processEvents();
        voice.resetForTesting();
    }

    // --- Shortcuts ----------------------------------------------------------

    void shortcutRows()
    {
        const QList<PosShortcutRow> rows = posShortcutRows();
        QCOMPARE(rows.size(), 9);
        QCOMPARE(rows.last().badges(), QStringList{"F11"});
        // A row keeps its keys in one text, and badges() splits it at " / " into one badge per
        // key.
        QCOMPARE(rows[4].badges(), (QStringList{"F4", "F5"}));
        // Both modifiers, on every platform.
        QCOMPARE(rows[6].badges(), (QStringList{QStringLiteral("⌘ L"), "Ctrl L"}));
        QCOMPARE(rows[7].badges(), (QStringList{QStringLiteral("⇧ Delete"), QStringLiteral("⇧ ⌫")}));
        // Rows 2 and 3 are two ways to the same action, as are rows 5 and 6, so they share a
        // title.
        QCOMPARE(rows[2].title, rows[3].title);
        QCOMPARE(rows[5].title, rows[6].title);
        // Each part is trimmed after the split: "  A  /  B " gives "A" and "B" without the spaces.
        QCOMPARE((PosShortcutRow{QStringLiteral("  A  /  B "), {}, {}}.badges()), (QStringList{"A", "B"}));

        // A server translation without " / " gives one badge.
        PosTranslationStore &store = PosTranslationStore::instance();
        // The catalog holds just the two keys checked below, one for a key text and one for a
        // title.
        store.replaceCatalogs({{"es", {{"shortcutsLockAlt", QStringLiteral("Ctrl+L")},
                                       {"shortcutsPay", QStringLiteral("Cobrar")}}}});
        store.setActiveLocale(QStringLiteral("es"));
        // The texts are looked up when the list is built, so it has to be fetched again after the
        // change of locale.
        const QList<PosShortcutRow> translated = posShortcutRows();
        QCOMPARE(translated[6].badges(), QStringList{"Ctrl+L"});
        QCOMPARE(translated[3].title, QStringLiteral("Cobrar"));
    }

    void shortcutsDialogShowsEveryRow()
    {
        QVERIFY(loadWithHost());
        runPosTaskShowingErrors(showPosShortcutsDialog());
        // Rows are named from 0, so the nine rows end at 8 and a row 9 must not exist.
        QTRY_VERIFY(find("shortcutRow8"));
        QVERIFY(!find("shortcutRow9"));
        QVERIFY(find("shortcutRow0"));
        tap(find("shortcutsGotIt"));
        QTRY_VERIFY(!find("shortcutsDialog"));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // --- Time picker --------------------------------------------------------

    // Each wheel turns by the mouse wheel, the arrow keys and a tap on a value, not only by a drag.
    void timeWheelsTurnByWheelKeysAndTaps()
    {
        QVERIFY(loadWithHost());
        std::optional<QTime> answer;
        // Opening at 7:30 puts the hour wheel on index 7 and the minute wheel on index 30. The
        // numbers checked below count from there.
        showPosTimePicker(QTime(7, 30), QStringLiteral("Start"), [&answer](std::optional<QTime> time) { answer = time; });
        QTRY_VERIFY(find("minuteTumbler"));
        QQuickItem *hours = find("hourTumbler");
        QQuickItem *minutes = find("minuteTumbler");
        // The key presses go to whichever wheel has the focus, so the test first waits until the
        // hours have it.
        QTRY_VERIFY(hours->hasActiveFocus());
        const auto index = [](QQuickItem *wheel) { return wheel->property("currentIndex").toInt(); };

        // The event is sent to the window and not to the wheel, so the position in scene
        // coordinates decides which wheel receives it.
        const QPointF middle = hours->mapToScene(QPointF(hours->width() / 2, hours->height() / 2));
        // An angle delta of 120 is one standard notch, and the minus sign turns it towards the
        // user: the hour goes from 7 to 8.
        QWheelEvent notch(middle, window->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &notch);
        QTRY_COMPARE(index(hours), 8);

        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(index(hours), 9);
        // Moves the focus from the hours to the minutes, so the next key turns the other wheel.
        QTest::keyClick(window, Qt::Key_Right);
        QTRY_VERIFY(minutes->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Up);
        // One step up from 30. The index changes with the key press itself, although the wheel may
        // still be moving towards it.
        QCOMPARE(index(minutes), 29);

        // Five values show: the one two rows below the middle is 31.
        // The wheel settles on its value: the current entry in the middle.
        const auto settled = [minutes] {
            // The current item can be null for a moment, which counts as not settled and lets the
            // wait go on.
            auto *current = minutes->property("currentItem").value<QQuickItem *>();
            return current
                && qAbs(current->mapToItem(minutes, QPointF(0, current->height() / 2)).y() - minutes->height() / 2) < 0.5;
        };
        // The tap below is aimed at a place and not at a value. On a wheel that is still turning,
        // another minute could be under it.
        QTRY_VERIFY(settled());
        // Five rows share the height. With 29 in the middle, 30 lies one row below and 31 two rows
        // below, which is where the tap goes.
        const qreal row = minutes->height() / 5;
        const QPointF below = minutes->mapToScene(QPointF(minutes->width() / 2, minutes->height() / 2 + 2 * row));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, below.toPoint());
        QTRY_COMPARE(index(minutes), 31);
    }

    // --- Help ---------------------------------------------------------------

    void helpSearchAndSelection()
    {
        // The state keeps the selected topic apart from the one shown. A search can change what is
        // shown without touching the selection.
        PosHelpPageState help;
        QCOMPARE(help.visible().size(), 6);
        QCOMPARE(help.shownId(), QStringLiteral("register"));

        // The query is trimmed and compared without regard to case.
        help.setQuery(QStringLiteral("  PRINTER "));
        QCOMPARE(topicIds(help), QStringList{"printing"});
        // The selected topic is not among the matches, so the match is shown in its place. The
        // selection stays on the register, and clearing the query brings it back.
        QCOMPARE(help.shownId(), QStringLiteral("printing"));
        QCOMPARE(help.selectedId(), QStringLiteral("register"));
        help.clear();
        QCOMPARE(help.shownId(), QStringLiteral("register"));

        help.setQuery(QStringLiteral("zomato"));
        QCOMPARE(topicIds(help), QStringList{"kitchen"});
        help.setQuery(QStringLiteral("Test print"));
        QCOMPARE(topicIds(help), QStringList{"printing"});
        // Words found only in the paragraphs find nothing; nor do split words.
        help.setQuery(QStringLiteral("paper roll"));
        QVERIFY(topicIds(help).isEmpty());
        QVERIFY(help.shown().isEmpty());
        // The query is matched as one phrase; its words are not looked up separately.
        help.setQuery(QStringLiteral("cash pay"));
        QVERIFY(topicIds(help).isEmpty());
        // Nothing but spaces counts as no query, so the six topics are back.
        help.setQuery(QStringLiteral("   "));
        QCOMPARE(help.visible().size(), 6);

        // The same rule with a topic chosen by hand: the search shows another one for a while, and
        // clearing returns to the choice.
        help.select(QStringLiteral("displays"));
        help.setQuery(QStringLiteral("kot"));
        QCOMPARE(help.shownId(), QStringLiteral("printing"));
        help.clear();
        QCOMPARE(help.shownId(), QStringLiteral("displays"));

        // The limit is inclusive: 919 gives one pane and 920 gives two.
        help.setWidth(919);
        QVERIFY(!help.twoPanes());
        help.setWidth(920);
        QVERIFY(help.twoPanes());
    }

    // Pins the topics and the number of paragraphs in each section, so that lost text is noticed.
    // An intended change to the guide has to be entered here too. The counts run on over the
    // article boundaries, so moving a whole section to the end of the article before it would not
    // show.
    void helpArticlesAreWrittenOut()
    {
        const QList<PosHelpArticle> &articles = posHelpArticles();
        QStringList ids;
        QList<int> paragraphs;
        for (const PosHelpArticle &a : articles) {
            ids << a.id;
            for (const PosHelpSection &s : a.sections)
                paragraphs << int(s.paragraphs.size());
        }
        QCOMPARE(ids, (QStringList{"register", "payments", "printing", "displays", "kitchen", "register-care"}));
        QCOMPARE(paragraphs, (QList<int>{3, 3, 3, 2, 2, 3, 3, 4, 6, 4, 4, 3, 2, 2, 6, 3}));
    }

    void helpPageNoMatchInBothLayouts()
    {
        QQuickItem *page = load("import \"qrc:/screens/help\"\nPosHelpPage {}", QSize(1280, 800));
        QVERIFY(page);
        // The state is reached through the page, so the test drives the same object that the
        // screen is bound to.
        QObject *help = page->property("helpState").value<QObject *>();
        QVERIFY(help->property("twoPanes").toBool());
        QVERIFY(find("helpArticle"));
        // Chosen to match no topic, which brings up the message together with its clear button.
        help->setProperty("query", QStringLiteral("no such thing"));
        QTRY_VERIFY(find("helpNoMatch"));
        QVERIFY(find("helpClear"));
        tap(find("helpClear"));
        // The topic list comes back only once the query has been cleared, so its return shows that
        // the button worked.
        QTRY_VERIFY(find("helpTopic_payments"));
        tap(find("helpTopic_payments"));
        QCOMPARE(help->property("shownId").toString(), QStringLiteral("payments"));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // --- About and legal ----------------------------------------------------

    void legalTexts()
    {
        QCOMPARE(posTermsAndConditions().sections.size(), 16);
        QCOMPARE(posPrivacyPolicy().sections.size(), 15);
        // A leading number with its dot and the spaces after it is cut off; a heading without one
        // stays as it is.
        QCOMPARE(posLegalHeading(QStringLiteral("12. Contact")), QStringLiteral("Contact"));
        QCOMPARE(posLegalHeading(QStringLiteral("3.   Orders")), QStringLiteral("Orders"));
        QCOMPARE(posLegalHeading(QStringLiteral("Contact")), QStringLiteral("Contact"));
        // Only the first number goes, even with no space behind its dot: "1.2. Twice" loses "1."
        // and keeps "2. Twice".
        QCOMPARE(posLegalHeading(QStringLiteral("1.2. Twice")), QStringLiteral("2. Twice"));

        // Three paragraphs in one section: a bullet with a space, a bullet without one and plain
        // text.
        const QVariantList cards = posLegalCards({{QStringLiteral("Untitled"),
                                                   {QStringLiteral("• listed"), QStringLiteral("•glued"),
                                                    QStringLiteral("plain")}}});
        const QVariantMap card = cards.first().toMap();
        // Positions start at 1, so the first section in the list is card 1.
        QCOMPARE(card.value("position").toInt(), 1);
        QCOMPARE(card.value("heading").toString(), QStringLiteral("Untitled"));
        const QVariantList paragraphs = card.value("paragraphs").toList();
        QVERIFY(paragraphs[0].toMap().value("bullet").toBool());
        QCOMPARE(paragraphs[0].toMap().value("text").toString(), QStringLiteral("listed"));
        // Only a bullet followed by a space makes a list entry. Without the space the paragraph
        // keeps its sign and is treated as plain text.
        QVERIFY(!paragraphs[1].toMap().value("bullet").toBool());
        QCOMPARE(paragraphs[1].toMap().value("text").toString(), QStringLiteral("•glued"));
    }

    void sheetFrameAndEmblem()
    {
        // Checks both sides of the limit: at 899 the frame fills the window and has no border, and
        // at 900 it is 720 wide with a border of 1.
        QQuickItem *narrow = load("import \"qrc:/screens/help\"\nPosLegalSheet {}", QSize(899, 800));
        QVERIFY(narrow);
        QQuickItem *frame = find("sheetFrame");
        QCOMPARE(frame->width(), 899.0);
        QCOMPARE(frame->property("border").value<QObject *>()->property("width").toInt(), 0);
        // Removes the first sheet, so that find() cannot return its frame in place of the new one.
        resetScreens();
        QVERIFY(load("import \"qrc:/screens/help\"\nPosLegalSheet {}", QSize(900, 800)));
        frame = find("sheetFrame");
        QCOMPARE(frame->width(), 720.0);
        QCOMPARE(frame->property("border").value<QObject *>()->property("width").toInt(), 1);
        resetScreens();

        // The image does not exist, so loading it fails and the fallback has to take its place.
        // The failure may be reported late, hence the wait below.
        QVERIFY(load("import \"qrc:/screens/help\"\nPosAboutSheet { emblemSource: \"qrc:/missing.png\" }",
                     QSize(900, 800)));
        QTRY_VERIFY(find("aboutEmblemFallback"));
        QVERIFY(!find("aboutEmblem"));
        resetScreens();
        QVERIFY(load("import \"qrc:/screens/help\"\nPosAboutSheet {}", QSize(900, 800)));
        QTRY_VERIFY(find("aboutEmblem"));
        QVERIFY(!find("aboutEmblemFallback"));
    }

    void legalSheetOverTheAboutSheet()
    {
        QVERIFY(loadWithHost());
        PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
        // Bottom sheets, 720 wide on this 1024 px window, risen to the bottom edge.
        const auto risen = [this](const char *name) {
            // Returns false while the sheet or its frame does not exist yet, so the check can be
            // repeated from the moment of opening.
            QQuickItem *sheet = find(QLatin1String(name));
            QQuickItem *frame = sheet ? sheet->findChild<QQuickItem *>(QStringLiteral("sheetFrame")) : nullptr;
            // The width is right from early on, while the sheet may still be sliding in. Only the
            // position of its lower edge, to within half a pixel, tells that it has arrived.
            return frame && frame->width() == 720.0
                && qAbs(frame->mapToScene(QPointF(0, frame->height())).y() - window->height()) < 0.5;
        };
        runPosTaskShowingErrors(showPosAboutSheet());
        QTRY_VERIFY(risen("aboutSheet"));
        QCOMPARE(overlays->data(overlays->index(0), PosOverlayPresenter::FormRole).toString(), QStringLiteral("sheet"));
        // Tapped only after the sheet has come to rest, since a tap on a moving sheet could miss
        // the link.
        tap(find("aboutTerms"));
        QTRY_VERIFY(risen("legalSheet"));
        // The terms have 16 sections, so the last card proves that the whole document was built.
        QTRY_VERIFY(find("legalCard16"));
        // The legal sheet is stacked on top as row 1, and the about sheet stays open below it as
        // row 0.
        QCOMPARE(overlays->count(), 2);
        QCOMPARE(overlays->data(overlays->index(1), PosOverlayPresenter::FormRole).toString(), QStringLiteral("sheet"));
        // The search starts at the legal sheet, so it cannot pick a close button that belongs to
        // the sheet underneath.
        tap(find("legalSheet")->findChild<QQuickItem *>("sheetClose"));
        QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 1);
        QVERIFY(find("aboutSheet"));
    }
};

// Provides main() with an application object and runs the private slots as tests. The moc file is
// included afterwards because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestSettingsDialogs)
#include "tst_settings_dialogs.moc"

// Loads every QML component of the kit offscreen, in both themes, and fails on
// any QML warning; drives the standard dialogs, the toast layer and the
// keyboard-dismiss guard through real input.
#include <QtTest>

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include "support/qml_warning_capture.h"
#include "support/quick_items.h"
#include "theme/pos_qml_setup.h"
#include "theme/pos_theme.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_standard_dialogs.h"
#include "widgets/pos_system_status.h"
#include "widgets/pos_toast_host.h"
#include "widgets/staff_alert_qml_types.h"

namespace {


const char *const header =
    "import QtQuick\nimport QtQuick.Controls\nimport Kovra.Kit\nimport \"qrc:/widgets\"\nimport \"qrc:/theme\"\n";

// One snippet per component: each is placed in a window-sized root item.
struct Snippet
{
    // Names the test row, and up to a "(" the file it covers: "PosDialogShell(fullScreen)" counts
    // for PosDialogShell.qml. A name with other words added, such as "PosDialogButton text with
    // icon", covers no file and needs a plain entry beside it.
    const char *component;
    // Goes into the body of an Item that fills the window, so "parent" in it is that Item, and
    // properties declared at its top level become the Item's own.
    const char *qml;
};

// A new .qml file in the widgets directory needs an entry here, or everyComponentHasASnippet
// fails. Required properties must be given values, since a snippet has no other source for them;
// several pass controller: null for that reason.
const Snippet snippets[] = {
    {"PosText", "PosText { text: '<b>plain</b>' }"},
    {"PosFieldNote", "PosFieldNote { width: 200; text: '\"1,25\" is not an amount yet' }"},
    {"PosSpinner", "PosSpinner {}"},
    {"PosNewAbovePill", "Item { width: 180; height: 200\n ListView { id: list; anchors.fill: parent }\n"
                        " PosNewAbovePill { view: list; hold: QtObject { property int newAbove: 12 } } }"},
    {"PosTimePickerDialog", "PosTimePickerDialog { hour: 7; minute: 30; title: 'Start' }"},
    {"PosTimeWheel", "Row {\n PosTimeWheel { id: h; model: 24; value: 23; next: m }\n PosTimeWheel { id: m; model: 60; value: 5; previous: h } }"},
    {"StatusChangeChip", "StatusChangeChip { label: 'Confirmed'; icon: 'devices'; strong: true }"},
    {"StatusChangeTimeline", "StatusChangeTimeline { width: 360; rows: [{ from: 'Pending', to: 'Confirmed', note: 'ok',"
                             " actor: 'By Asha', channel: 'POS', date: 'Mar 5 · 2:07 PM', last: false },"
                             " { from: '—', to: 'Ready', note: '', actor: 'System', channel: '', date: '—', last: true }] }"},
    {"PosPrimaryButton",
     "Column { spacing: 8; width: 300\n"
     "  PosPrimaryButton { width: 300; text: 'Charge'; icon: 'payments'; badge: 'F9'; shadow: true; action: function() {} }\n"
     "  PosPrimaryButton { width: 60; text: 'Pay'; icon: 'payments'; action: function() {} }\n"
     "  PosPrimaryButton { width: 300; text: 'Busy'; busy: true; action: function() {} }\n"
     "  PosPrimaryButton { width: 300; text: 'Disabled' } }"},
    {"PosSurfaceCard", "PosSurfaceCard { padding: 16; highlighted: true; PosText { text: 'Card' } }"},
    {"PosSelectTile",
     "Column { width: 360\n"
     "  PosSelectTile { width: 360; title: 'Register'; subtitle: 'Billing'; selected: true }\n"
     "  PosSelectTile { width: 360; title: 'Kitchen'; trailing: 'chevron'; leading: Component { PosIcon { name: 'inbox'; width: 24; height: 24 } } } }"},
    {"PosEmptyState",
     "Row { PosEmptyState { title: 'No orders'; message: 'Nothing yet'; action: Component { PosPrimaryButton { width: 160; text: 'Retry'; action: function() {} } } }\n"
     "  PosEmptyState { availableHeight: 130; width: 300; height: 130; title: 'Small' } }"},
    {"PosChoiceChip", "Row { PosChoiceChip { text: 'Cash'; selected: true } PosChoiceChip { text: 'Card' } }"},
    {"PosDialogButton", "PosDialogButton { width: 200; text: 'Keep'; kind: 'outlined' }"},
    {"PosDialogButton text with icon", "PosDialogButton { text: 'Sign out'; kind: 'text'; icon: 'logout'; enabled: false }"},
    {"PosAppMark", "Column { PosAppMark {} PosAppMark { tileOnly: true; markSize: 88 } }"},
    {"PosPlatformLogo", "PosPlatformLogo { logoHeight: 60; maxWidth: 200 }"},
    {"PosPoweredBy", "Column { PosPoweredBy {} PosPoweredBy { compact: true; branding: ({ powered_by_text: 'Run by us' }) } }"},
    {"PosNetworkLogo", "PosNetworkLogo { url: 'file:///not/a/logo.png' }"},
    {"PosOpacityMask", "Item { width: 120; height: 80\n"
                       "  Rectangle { id: corners; anchors.fill: parent; radius: 12; visible: false }\n"
                       "  Rectangle { anchors.fill: parent; color: 'orange'; layer.enabled: true\n"
                       "    layer.effect: PosOpacityMask { maskSource: corners } } }"},
    {"PosPickerRow", "Column { width: 300; PosPickerRow { title: 'Dark'; hint: 'Always dark'; icon: 'dark_mode'; current: true } }"},
    {"PosAppBarThemeButton", "PosAppBarThemeButton {}"},
    {"PosAppearancePickerDialog", "PosAppearancePickerDialog { anchors.fill: parent }"},
    {"PosLanguagePickerDialog", "PosLanguagePickerDialog { anchors.fill: parent }"},
    {"PosSoundSettingsDialog", "PosSoundSettingsDialog { anchors.fill: parent }"},
    {"PosSoundSettingsDialogSwitchRow",
     "Column { width: 360; PosSoundSettingsDialogSwitchRow { switchName: 'demoSwitch'; title: 'Sound'; hint: 'On this register'; checked: true } }"},
    {"PosShortcutsDialog", "PosShortcutsDialog { anchors.fill: parent }"},
    {"PosUpdateCheckDialog", "PosUpdateCheckDialog { anchors.fill: parent }"},
    {"PosUpdateDownloadDialog", "PosUpdateDownloadDialog { anchors.fill: parent }"},
    {"PosOptionalUpdateBanner", "PosOptionalUpdateBanner { width: parent.width }"},
    {"PosSystemStatusDialog", "PosSystemStatusDialog { anchors.fill: parent }"},
    {"OfflineBanner", "OfflineBanner { width: parent.width }"},
    {"PosKeyBadge", "Row { PosKeyBadge { label: 'F2' } PosKeyBadge { label: '⇧ Enter' } }"},
    {"PosToolTip", "Item { PosToolTip { text: 'Tip'; hovered: true } }"},
    {"PosComboItem", "Column { width: 200; PosComboItem { text: '<b>Paid</b>' } }"},
    {"PosModalDim", "Popup { visible: true; modal: true; width: 100; height: 100; Overlay.modal: PosModalDim {} }"},
    {"PosIconButton", "PosIconButton { icon: 'close'; tooltip: 'Close' }"},
    {"PosDialogShell",
     "PosDialogShell { anchors.fill: parent; title: 'Title'; subtitle: 'Sub'; icon: 'info_outline'; closeAction: function() {}\n"
     "  PosText { width: parent.width; text: 'Body' }\n"
     "  footer: PosDialogActionFooter {} }"},
    {"PosDialogShell(fullScreen)",
     "PosDialogShell { anchors.fill: parent; fullScreen: true; title: 'Title'; subtitle: 'Sub'; closeAction: function() {}\n"
     "  PosText { width: parent.width; text: 'Body' }\n"
     "  footer: PosDialogActionFooter {} }"},
    {"PosDialogActionFooter", "Item { width: 380; PosDialogActionFooter { destructive: true } }"},
    {"PosConfirmDialog", "PosConfirmDialog { anchors.fill: parent; title: 'Exit POS?'; message: 'Sure?'; destructive: true }"},
    {"PosCancelOrderDialog", "PosCancelOrderDialog { anchors.fill: parent }"},
    {"PosMarkPaidMethodDialog", "PosMarkPaidMethodDialog { anchors.fill: parent }"},
    {"PosKeyboardSheetHost", "PosKeyboardSheetHost { width: 400; height: 300; Rectangle { anchors.fill: parent } }"},
    {"PosSheetGrabber", "PosSheetGrabber { width: 300 }"},
    {"PosBottomSheetShell", "PosBottomSheetShell { width: 400; height: 300; PosText { text: 'Sheet' } }"},
    {"PosMobileSheetFrame", "PosMobileSheetFrame { anchors.fill: parent; factor: 0.9; PosText { text: 'Sheet' } }"},
    {"PosSidePanelShell", "PosSidePanelShell { width: 400; height: 500; PosText { text: 'Panel' } }"},
    {"PosOverlayHost", "PosOverlayHost {}"},
    {"PosOverlaySurface",
     "PosOverlaySurface { surfaceId: 0; form: 'dialog'; content: 'qrc:/widgets/PosConfirmDialog.qml';\n"
     "  properties: ({ title: 'T', message: 'M' }); panelWidth: 0; useSafeArea: true; closing: false;\n"
     "  barrierOpacity: 0.5; barrierDismissible: true; barrierModal: true }"},
    {"PosToastLayer", "PosToastLayer { anchors.fill: parent }"},
    {"PosKeyboardDismiss", "PosKeyboardDismiss { anchors.fill: parent; TextField { } }"},
    {"PosSlideFade", "PosSlideFade { delay: 80; PosText { text: 'In' } }"},
    {"PosPressScale", "PosPressScale { action: function() {}; Rectangle { width: 40; height: 40 } }"},
    {"PosSearchField",
     "PosSearchField { width: 600; text: 'tea'; heldQrEnabled: true; heldQrLabel: 'Table 4'; scanEnabled: true; voiceEnabled: true }"},
    {"PosAuthScaffold",
     "Column { PosAuthScaffold { width: 1280; height: 400; restaurantLogoUrl: 'logo.png'; fallbackText: 'K'; PosSurfaceCard { padding: 24; PosText { text: 'Sign in' } } }\n"
     "  PosAuthScaffold { width: 900; height: 400; restaurantLogoUrl: ''; PosSurfaceCard { padding: 24; PosText { text: 'Sign in' } } } }"},
    {"KotPrintFailureHost", "KotPrintFailureHost { anchors.fill: parent }"},
    {"KotPrintFailureDialog", "KotPrintFailureDialog { width: 420 }"},
    {"PosPrinterWarningButton", "Row { PosPrinterWarningButton {} }"},
    {"PosScanToPrintDialog", "PosScanToPrintDialog { anchors.fill: parent }"},
    {"NewOrderAlertBannerHost", "NewOrderAlertBannerHost { anchors.fill: parent; controller: null }"},
    {"NewOrderAlertBanner",
     "NewOrderAlertBannerHost { id: h; anchors.fill: parent; controller: null\n"
     "  Component.onCompleted: h.bannerState.showPreview({ id: 'a', type: 'marketplaceOrder', title: 'Priority',\n"
     "    orderNumber: 'Z-1', source: 'zomato', orderType: 'delivery', externalId: 'E-1', token: '7', total: 0 }, 2, 'USD') }"},
    {"PosTextAction", "PosTextAction { text: 'Clear'; color: 'red' }"},
    {"StaffNotificationSection", "Column { width: 300; StaffNotificationSection { text: 'Today'; topGap: 8 } }"},
    {"StaffNotificationCard",
     "StaffNotificationCard { width: 400; modelData: ({ id: 'a', title: 'New order', body: 'Order A-1', timeText: 'Just now',\n"
     "  isRead: false, color: '#2563EB', icon: 'notifications_active', priority: true, tableName: 'T4' }) }"},
    {"StaffNotificationsPanel",
     "StaffNotificationsPanel { width: 440; height: 600; embedded: true; controller: null\n"
     "  preview: [{ id: 'a', type: 'marketplaceOrder', title: 'Priority', body: 'B', isRead: false }] }"},
    {"StaffNotificationsBody", "StaffNotificationsPanel { anchors.fill: parent; controller: null; preview: [] }"},
};

} // namespace

// One engine and one window serve the whole run. Warnings reach capturedWarnings through the
// message handler and the engine's signal, and each test that loads QML ends by checking that the
// list is empty. Overlays, toasts and the theme are process-wide, so a test has to leave no
// surface open for the next one.
class TestQmlLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void everyComponentHasASnippet();
    void componentLoadsWithoutWarnings_data();
    void componentLoadsWithoutWarnings();
    void confirmDialogAnswers_data();
    void confirmDialogAnswers();
    void barrierOptions_data();
    void barrierOptions();
    void closingSurfaceLetsTheNextTapThrough_data();
    void closingSurfaceLetsTheNextTapThrough();
    void cancelOrderDialogGivesItsResult();
    void markPaidDialogAnswersTheSelection();
    void toastLayerShowsOnlyTheLatestToast();
    void keyboardDismissUnfocusesAndStillPresses();
    void searchFieldFollowsTextAndVoice();
    void inactiveControlsIgnoreTaps();
    void toolTipLeavesWhatItsControlOpened();
    void primaryButtonSizedByItsContentShowsItsLabel();
    void inputsAndSwitchesWearTheTheme();
    void popupTextsReadOnTheirPopup_data();
    void popupTextsReadOnTheirPopup();
    void dropDownListStandsOffAndMarksItsValue_data();
    void dropDownListStandsOffAndMarksItsValue();
    void toolTipStandsOffAndKeepsInTheWindow();

private:
    QQuickItem *load(const QByteArray &body);
    QPoint centerOf(QQuickItem *item) const;
    QQuickItem *find(const QString &objectName) const;

    // A child of this object, so it outlives the window and the loaded items, which
    // cleanupTestCase() deletes by hand.
    QQmlEngine *engine = nullptr;
    QQuickWindow *window = nullptr;
    // The roots created by load(), owned here. They are deleted before the next test or data row,
    // so no item pointer may be kept beyond one.
    QList<QObject *> made;
};

void TestQmlLoad::initTestCase()
{
    // The style has to be chosen before anything imports Qt Quick Controls; once they are loaded
    // it can no longer be changed.
    posUseMaterialStyle();
    // Installed before the engine exists, so that messages from setting it up are caught as well.
    // cleanupTestCase() puts the old handler back.
    previousHandler = qInstallMessageHandler(captureHandler);
    engine = new QQmlEngine(this);
    installPosQml(*engine);
    registerStaffAlertQmlTypes();
    // The status dialog probes no real display here.
    PosSystemStatusHooks::setStandard([]() {
        // A default status is answered at once, so PosSystemStatusDialog loads the same way on any
        // machine.
        PosSystemStatusHooks hooks;
        hooks.hardwareStatus = []() -> QCoro::Task<CustomerDisplayStatus> { co_return CustomerDisplayStatus(); };
        return hooks;
    });
    // Binding and script errors come by this signal. One may be listed a second time by way of the
    // message handler, which does no harm because the tests only ask whether the list is empty.
    connect(engine, &QQmlEngine::warnings, this, [](const QList<QQmlError> &errors) {
        for (const QQmlError &e : errors)
            capturedWarnings << e.toString();
    });
    window = new QQuickWindow();
    // Fixed points in the tests, such as (600, 600) for a pointer out of the way, rely on this
    // size.
    window->resize(1024, 760);
    window->show();
    // An unexposed window draws no frames, and the waits for animations need them.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestQmlLoad::cleanupTestCase()
{
    // Items go before the window they are shown in, and the handler is restored last so that
    // messages from their destruction still go to the capture.
    qDeleteAll(made);
    made.clear();
    delete window;
    qInstallMessageHandler(previousHandler);
}

// Runs before each data row too, not only before each test function.
void TestQmlLoad::init()
{
    qDeleteAll(made);
    made.clear();
    // Some tests end in the dark theme; the next one has to start in light.
    PosTheme::setBrightness(PosBrightness::light);
    // Events still pending from the deleted items are handled first and the list is cleared after
    // that, so their warnings are not counted against the coming test.
    QCoreApplication::processEvents();
    capturedWarnings.clear();
}

// Wraps a snippet in an Item that fills the window, creates it and shows it. Answers that Item,
// not the component inside, or null with the errors added to capturedWarnings. The result belongs
// to made.
QQuickItem *TestQmlLoad::load(const QByteArray &body)
{
    QQmlComponent component(engine);
    component.setData(QByteArray(header) + "Item { anchors.fill: parent\n" + body + "\n}\n", QUrl("qrc:/test/Snippet.qml"));
    if (component.isError()) {
        // Recorded so that a caller can print them when its check for null fails.
        for (const QQmlError &e : component.errors())
            capturedWarnings << e.toString();
        return nullptr;
    }
    // Creation is split in two so that the item has its parent before completion. "anchors.fill:
    // parent" then resolves against the window, and Component.onCompleted handlers run on an item
    // that is already in the scene.
    QObject *object = component.beginCreate(engine->rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    if (item)
        item->setParentItem(window->contentItem());
    component.completeCreate();
    // Also appended when creation gave null, which qDeleteAll accepts.
    made << object;
    return item;
}

// The item must not be null, and must have come to rest: a point taken while a dialog still moves
// or scales in can miss its target by the time of the click.
QPoint TestQmlLoad::centerOf(QQuickItem *item) const
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Searches breadth first, so of two items with one name the one nearer the root is found. Hidden
// items are found as well, so a test of visibility has to ask isVisible(). Popups and other
// objects that are not items are not reached.
QQuickItem *TestQmlLoad::find(const QString &objectName) const
{
    // Visual tree: items made by createObject or reparented have other QObject parents.
    QList<QQuickItem *> queue{window->contentItem()};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (item->objectName() == objectName)
            return item;
        queue << item->childItems();
    }
    return nullptr;
}

// Compares in one direction: a file without a snippet fails, while a snippet without a file is
// left to fail when it is loaded.
void TestQmlLoad::everyComponentHasASnippet()
{
    QSet<QString> covered;
    // section('(', 0, 0) keeps what stands before the first bracket, so variants of one component
    // count for the same file.
    for (const Snippet &s : snippets)
        covered << QString::fromLatin1(s.component).section('(', 0, 0);
    const QStringList files = QDir(QStringLiteral(":/widgets")).entryList({QStringLiteral("*.qml")});
    // Without this an empty or renamed resource directory would let the loop below pass with
    // nothing checked.
    QVERIFY(!files.isEmpty());
    // chopped(4) takes ".qml" off: "PosText.qml" becomes "PosText".
    for (const QString &file : files)
        QVERIFY2(covered.contains(file.chopped(4)), qPrintable(file + " has no load snippet"));
}

void TestQmlLoad::componentLoadsWithoutWarnings_data()
{
    // One row per snippet, so a failure names its component and the others still run.
    QTest::addColumn<QByteArray>("qml");
    for (const Snippet &s : snippets)
        QTest::newRow(s.component) << QByteArray(s.qml);
}

void TestQmlLoad::componentLoadsWithoutWarnings()
{
    QFETCH(QByteArray, qml);
    QQuickItem *item = load(qml);
    // When the snippet does not compile, the text shown is the list of errors that load()
    // collected.
    QVERIFY2(item, qPrintable(capturedWarnings.join('\n')));
    // Draw it in both themes so that paint code and bindings run.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Entrance animations end before the theme changes, so each theme is seen in a settled state.
    QVERIFY(atRest(window->contentItem()));
    PosTheme::setBrightness(PosBrightness::dark);
    QVERIFY(atRest(window->contentItem()));
    // The way back to light runs the same bindings in the other direction.
    PosTheme::setBrightness(PosBrightness::light);
    QVERIFY(atRest(window->contentItem()));
    // Deleted here and not left to init(), because init() clears the warnings, and one raised by a
    // binding during destruction would be lost.
    qDeleteAll(made);
    made.clear();
    QVERIFY(nextFrame(window)); // a warning of what was deleted
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestQmlLoad::confirmDialogAnswers_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("expected");
    QTest::newRow("confirm") << "footerConfirm" << true;
    QTest::newRow("cancel") << "footerCancel" << false;
    // An empty name stands for a click beside the dialog, which has to answer the same as Cancel.
    QTest::newRow("barrier") << "" << false;
}

void TestQmlLoad::confirmDialogAnswers()
{
    QFETCH(QString, press);
    QFETCH(bool, expected);
    QVERIFY(load("PosOverlayHost {}"));
    // Empty until the callback runs, which keeps "not answered yet" apart from an answer of false.
    std::optional<bool> answer;
    PosConfirmRequest request;
    request.title = QStringLiteral("Exit POS?");
    request.message = QStringLiteral("Are you sure you want to close the POS app?");
    PosStandardDialogs::instance()->confirm(request, [&](bool ok) { answer = ok; });
    QTRY_VERIFY(find(QStringLiteral("footerConfirm")));
    // The button exists from the start of the entrance, but its place is final only after it.
    QVERIFY(atRest(window->contentItem())); // the dialog's entrance
    // (5, 5) lies in the window's corner, away from the centred dialog, so the click lands on the
    // barrier.
    if (press.isEmpty())
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
    else
        QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(find(press)));
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, expected);
    // The presenter is shared by all tests. The surface stays in its model until the exit has
    // ended, so the wait keeps it out of the next row.
    QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestQmlLoad::barrierOptions_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<qreal>("opacity"); // asked; below 0 the form's own
    QTest::addColumn<bool>("dismissible");
    QTest::addColumn<qreal>("shown");
    QTest::newRow("dialog default") << int(PosOverlayForm::dialog) << -1.0 << true << 0.5;
    // A side panel has a lighter shade of its own, 0.45, which is nine tenths of the 0.5 of the
    // other two forms.
    QTest::newRow("panel default") << int(PosOverlayForm::sidePanel) << -1.0 << true << 0.45;
    QTest::newRow("sheet default") << int(PosOverlayForm::bottomSheet) << -1.0 << true << 0.5;
    QTest::newRow("dialog at 55 %, tap-proof") << int(PosOverlayForm::dialog) << 0.55 << false << 0.55;
    // An opacity that is asked for is shown as it is: 0.5 on a panel stays 0.5 and is not reduced
    // to 0.45.
    QTest::newRow("panel at 50 %, tap-proof") << int(PosOverlayForm::sidePanel) << 0.5 << false << 0.5;
}

void TestQmlLoad::barrierOptions()
{
    QFETCH(int, form);
    QFETCH(qreal, opacity);
    QFETCH(bool, dismissible);
    QFETCH(qreal, shown);
    QVERIFY(load("PosOverlayHost {}"));
    // The outer optional tells whether the callback ran, the inner one whether it brought a
    // result. A dismissal sets the outer and leaves the inner empty.
    std::optional<std::optional<QVariant>> answer;
    PosOverlayPresenter::instance()->open(
        PosOverlayForm(form), QStringLiteral("qrc:/widgets/PosConfirmDialog.qml"),
        {{QStringLiteral("title"), QStringLiteral("T")}, {QStringLiteral("message"), QStringLiteral("M")}}, 400, true,
        [&](const std::optional<QVariant> &r) { answer = r; }, PosOverlayBarrier{opacity, dismissible});
    QQuickItem *barrier = nullptr;
    // The assignment inside the macro repeats find() on each try until the barrier exists; the
    // second pair of brackets marks it as intended.
    QTRY_VERIFY((barrier = find(QStringLiteral("overlayBarrier"))));
    // The barrier fades in, so its final opacity is waited for.
    QTRY_COMPARE(barrier->opacity(), shown);
    // A tap at the top-left corner lies beside every form.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(3, 3));
    // Escape follows the tap in both cases. A dismissible surface is already closing by then and
    // must answer just once with nothing; a tap-proof one has to withstand both.
    QTest::keyClick(window, Qt::Key_Escape);
    if (dismissible) {
        QTRY_VERIFY(answer.has_value());
        // Dismissed means called without a value.
        QVERIFY(!answer->has_value());
    } else {
        QVERIFY(atRest(window->contentItem())); // a closing dialog would be on its way out
        QVERIFY(!answer.has_value());
        QCOMPARE(PosOverlayPresenter::instance()->count(), 1);
        // It would not close by itself, so it is dismissed through the id held in row 0 of the
        // model, and the count can reach 0 below.
        PosOverlayPresenter::instance()->dismiss(
            PosOverlayPresenter::instance()->index(0).data(PosOverlayPresenter::SurfaceIdRole).toInt());
    }
    QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestQmlLoad::closingSurfaceLetsTheNextTapThrough_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QPointF>("where"); // share of the window's width and height
    // In the 1024 by 760 window this is (512, 684), inside a sheet 300 high that starts at 460.
    // The panel's point is (921, 380), within 400 of the right edge, and the dialog's is the
    // centre.
    QTest::newRow("bottom sheet") << int(PosOverlayForm::bottomSheet) << QPointF(0.5, 0.9);
    QTest::newRow("side panel") << int(PosOverlayForm::sidePanel) << QPointF(0.9, 0.5);
    QTest::newRow("dialog") << int(PosOverlayForm::dialog) << QPointF(0.5, 0.5);
}

// The tap right after a close, while the surface still slides or fades out,
// reaches the screen beneath through the window's own event path.
void TestQmlLoad::closingSurfaceLetsTheNextTapThrough()
{
    QFETCH(int, form);
    QFETCH(QPointF, where);
    // taps and content become properties of the root Item. The surface's own MouseArea swallows
    // taps while it is open, and the full-size one beneath counts those that get past it.
    QQuickItem *root = load("property int taps: 0\n"
                            "property Component content: Rectangle { implicitHeight: 300; color: \"red\"\n"
                            "  MouseArea { anchors.fill: parent } }\n"
                            "MouseArea { anchors.fill: parent; onClicked: parent.taps++ }\n"
                            "PosOverlayHost {}");
    QVERIFY(root);
    PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
    overlays->open(PosOverlayForm(form), root->property("content"), {}, 400, true, {});
    QQuickItem *barrier = nullptr;
    QTRY_VERIFY((barrier = find(QStringLiteral("overlayBarrier"))));
    // 0.5 for a sheet or dialog, 0.5 * 0.9 = 0.45 for a panel. Reaching it shows that the fade-in
    // is over before the first tap.
    QTRY_COMPARE(barrier->opacity(), 0.5 * (form == int(PosOverlayForm::sidePanel) ? 0.9 : 1.0));
    const QPoint point(int(window->width() * where.x()), int(window->height() * where.y()));
    // Open, the surface takes the tap.
    QTest::mouseClick(window, Qt::LeftButton, {}, point);
    // Clicks are delivered before mouseClick() returns, so no wait is needed here or after the
    // second tap.
    QCOMPARE(root->property("taps").toInt(), 0);
    overlays->close(overlays->index(0).data(PosOverlayPresenter::SurfaceIdRole).toInt(), true);
    // The row stays in the model while the exit runs. A count of 1 here shows that the next tap
    // really comes during the exit and not after it.
    QCOMPARE(overlays->count(), 1);
    QTest::mouseClick(window, Qt::LeftButton, {}, point);
    QCOMPARE(root->property("taps").toInt(), 1);
    // Only now, with the exit over, is the row removed.
    QTRY_COMPARE(overlays->count(), 0);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestQmlLoad::cancelOrderDialogGivesItsResult()
{
    QVERIFY(load("PosOverlayHost {}"));
    // Nested as in barrierOptions: the outer optional for the call, the inner for a result.
    std::optional<std::optional<PosCancelOrderResult>> answer;
    PosStandardDialogs::instance()->cancelOrder(true, QStringLiteral(" $12.00 "),
                                                [&](std::optional<PosCancelOrderResult> r) { answer = r; });
    QTRY_VERIFY(find(QStringLiteral("cancelAndRefund")));
    QVERIFY(atRest(window->contentItem())); // the dialog's entrance
    // The item's name is "reason_" and the code, and the code alone comes back as reasonCode.
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(find(QStringLiteral("reason_wrong_order"))));
    QQuickItem *note = find(QStringLiteral("cancelNote"));
    QVERIFY(note);
    // Typed with spaces at both ends; the result below holds "guest left".
    note->setProperty("text", QStringLiteral("  guest left  "));
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(find(QStringLiteral("cancelAndRefund"))));
    QTRY_VERIFY(answer.has_value());
    QVERIFY(answer->has_value());
    // Both levels were checked just above, so the double dereference has a value to read.
    const PosCancelOrderResult r = **answer;
    QCOMPARE(r.choice, PosCancelOrderChoice::cancelAndRefund);
    QCOMPARE(r.reasonCode, std::optional<QString>(QStringLiteral("wrong_order")));
    QCOMPARE(r.note, std::optional<QString>(QStringLiteral("guest left")));
    QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestQmlLoad::markPaidDialogAnswersTheSelection()
{
    QVERIFY(load("PosOverlayHost {}"));
    std::optional<std::optional<QString>> answer;
    // The code " PayTM " is trimmed and lowered, so its item is named method_paytm. A method that
    // is not listed, here phonepe, is not offered.
    PosStandardDialogs::instance()->markPaidMethod({QStringLiteral("upi"), QStringLiteral(" PayTM ")},
                                                   [&](std::optional<QString> code) { answer = code; });
    QTRY_VERIFY(find(QStringLiteral("method_paytm")));
    QVERIFY(!find(QStringLiteral("method_phonepe")));
    QVERIFY(atRest(window->contentItem())); // the dialog's entrance
    // card is offered although the list does not name it. The tap only selects it; the answer
    // comes with the second tap on markPaid.
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(find(QStringLiteral("method_card"))));
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(find(QStringLiteral("markPaid"))));
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, std::optional<QString>(QStringLiteral("card")));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestQmlLoad::toastLayerShowsOnlyTheLatestToast()
{
    QVERIFY(load("PosOverlayHost {}"));
    // Replaced at once by the next toast, so the layer must not queue it or show it afterwards.
    PosToastHost::instance()->show(QStringLiteral("First"));
    // Long enough to outlast a loaded machine's looks; dismissed below.
    PosToastHost::instance()->show(QStringLiteral("Second"), 600000, true);
    QQuickItem *message = nullptr;
    // Found once and kept: the same item shows the later toasts too, as the checks on it below
    // rely on.
    QTRY_VERIFY((message = find(QStringLiteral("toastMessage"))));
    QTRY_COMPARE(message->property("text").toString(), QStringLiteral("Second"));
    QQuickItem *toast = find(QStringLiteral("toast"));
    QTRY_VERIFY(toast->isVisible());
    QTRY_COMPARE(toast->opacity(), 1.0);
    // A 10-line message is cut to 8 lines: room for a refusal naming a few
    // ticket lines, never a toast over half the window.
    PosToastHost::instance()->show(QStringLiteral("line\n").repeated(10), 600000);
    QTRY_VERIFY(message->property("truncated").toBool());
    // Ten repeats of "line" with a line break ask for more than the eight lines allowed.
    QCOMPARE(message->property("lineCount").toInt(), 8);
    // Shown for 600000 ms, ten minutes, the toast cannot run out during the test, so its
    // disappearance is due to this call. dismiss() takes the serial of the toast meant.
    PosToastHost::instance()->dismiss(PosToastHost::instance()->serial());
    QTRY_VERIFY(!toast->isVisible());
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestQmlLoad::keyboardDismissUnfocusesAndStillPresses()
{
    // The handler writes parent.parent.presses because the children sit in an inner item of
    // PosKeyboardDismiss, one level below the property.
    QQuickItem *root = load(
        "PosKeyboardDismiss { anchors.fill: parent\n"
        "  property int presses: 0\n"
        "  TextField { objectName: 'field'; x: 20; y: 20; width: 200 }\n"
        "  Button { objectName: 'button'; x: 20; y: 200; width: 120; text: 'Go'; onClicked: parent.parent.presses++ } }");
    QVERIFY(root);
    // load() answers the wrapping Item; the component is its first child.
    QQuickItem *dismiss = root->childItems().value(0);
    QVERIFY(dismiss);
    QQuickItem *field = find(QStringLiteral("field"));
    QQuickItem *button = find(QStringLiteral("button"));
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(field));
    QTRY_VERIFY(field->hasActiveFocus());
    // A press inside the focused field keeps its focus.
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(field) + QPoint(10, 0));
    QVERIFY(field->hasActiveFocus());
    // A single click has to do both: take the focus from the field and still press the button.
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(button));
    QTRY_VERIFY(!field->hasActiveFocus());
    QCOMPARE(dismiss->property("presses").toInt(), 1);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestQmlLoad::searchFieldFollowsTextAndVoice()
{
    // windowWidth is given by hand, so the layout for 700 px is tested in a window of 1024.
    // reported keeps the last text passed to the edited signal.
    QQuickItem *root = load(
        "PosSearchField { objectName: 'field'; width: 520; windowWidth: 700; scanEnabled: true\n"
        "  property string reported: ''\n"
        "  onEdited: function(text) { reported = text } }");
    QVERIFY(root);
    QQuickItem *field = find(QStringLiteral("field"));
    QQuickItem *clear = find(QStringLiteral("searchClear"));
    QVERIFY(field && clear);
    // A 700 px window shows the scan chip without its word.
    QVERIFY(find(QStringLiteral("scanChip"))->isVisible());
    QVERIFY(!find(QStringLiteral("scanLabel"))->isVisible());
    QVERIFY(!clear->isVisible());
    // The clear button's visibility is bound to the text and follows at once, without a wait.
    field->setProperty("text", QStringLiteral("t"));
    QVERIFY(clear->isVisible());
    field->setProperty("text", QString());
    QVERIFY(!clear->isVisible());

    // Parameters of a QML function without types are QVariants to C++, so the argument has to be
    // wrapped as one or the call is not matched.
    QMetaObject::invokeMethod(field, "voiceFinalMatch", Q_ARG(QVariant, QStringLiteral("masala tea")));
    QCOMPARE(field->property("text").toString(), QStringLiteral("masala tea"));
    // "masala tea" has 10 characters, so the cursor stands at the end, ready for more typing.
    QCOMPARE(find(QStringLiteral("searchInput"))->property("cursorPosition").toInt(), 10);
    // Text that comes by voice is reported through the same signal as an edit.
    QCOMPARE(field->property("reported").toString(), QStringLiteral("masala tea"));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestQmlLoad::inactiveControlsIgnoreTaps()
{
    // The inactive controls would add 1 and the live one adds 10, so the total tells who acted: 10
    // means the live button alone.
    QQuickItem *root = load(
        "Column { objectName: 'col'; property int taps: 0\n"
        "  PosPrimaryButton { objectName: 'busy'; width: 200; text: 'Pay'; busy: true; action: function() { parent.taps++ } }\n"
        "  PosSelectTile { objectName: 'tile'; width: 300; title: 'Off'; enabled: false; onTapped: parent.taps++ }\n"
        "  PosPressScale { objectName: 'press'; width: 60; height: 60; Rectangle { anchors.fill: parent } }\n"
        "  PosPrimaryButton { objectName: 'live'; width: 200; text: 'Pay'; action: function() { parent.taps += 10 } } }");
    QVERIFY(root);
    QQuickItem *col = find(QStringLiteral("col"));
    for (const char *name : {"busy", "tile", "press"}) {
        QQuickItem *item = find(QLatin1String(name));
        // The button is held down during the wait, because shrinking is a reaction to the press
        // and would be undone by the release.
        QTest::mousePress(window, Qt::LeftButton, {}, centerOf(item));
        QVERIFY(atRest(window->contentItem())); // a press that acts would have shrunk it by now
        if (QLatin1String(name) == QLatin1String("press"))
            QCOMPARE(item->childItems().first()->scale(), 1.0); // no action: never shrinks
        QTest::mouseRelease(window, Qt::LeftButton, {}, centerOf(item));
    }
    // Checked before the live button is tapped, so a stray tap is not hidden in the later total.
    QCOMPARE(col->property("taps").toInt(), 0);
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(find(QStringLiteral("live"))));
    QCOMPARE(col->property("taps").toInt(), 10);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestQmlLoad::toolTipLeavesWhatItsControlOpened()
{
    QVERIFY(load("PosIconButton { objectName: 'tipButton'; x: 100; y: 100; icon: 'receipt'; tooltip: 'Orders' }\n"
                 "PosOverlayHost {}"));
    QQuickItem *button = find(QStringLiteral("tipButton"));
    QVERIFY(button);
    QObject *tip = nullptr;
    // A tooltip is a popup and no item, so find() cannot reach it. It is looked up among the
    // QObject children by class name, as its C++ class is not part of Qt's public headers.
    for (QObject *child : button->findChildren<QObject *>()) {
        if (child->inherits("QQuickToolTip"))
            tip = child;
    }
    QVERIFY(tip);
    const auto shown = [tip] { return tip->property("visible").toBool(); };
    const QPoint over = centerOf(button);
    // Inside the window and far from the button at (100, 100).
    const QPoint away(600, 600);

    QTest::mouseMove(window, over);
    QTRY_VERIFY(shown());

    // An overlay opens (here by a key, not by this button): the tooltip goes
    // and stays away while the pointer rests where it was.
    std::optional<bool> answer;
    PosConfirmRequest request;
    request.title = QStringLiteral("Clear ticket?");
    request.message = QStringLiteral("Remove all items.");
    PosStandardDialogs::instance()->confirm(request, [&](bool ok) { answer = ok; });
    // The pointer has not moved since the tooltip appeared; the overlay alone makes it go.
    QTRY_VERIFY(!shown());
    QTRY_VERIFY(find(QStringLiteral("footerCancel")));
    QTest::qWait(700); // past the tooltip's delay, it must not come back: only time passes
    QVERIFY(!shown());
    QVERIFY(atRest(window->contentItem())); // the dialog's entrance
    // This click also takes the pointer off the button, to the dialog's Cancel.
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(find(QStringLiteral("footerCancel"))));
    QTRY_VERIFY(answer.has_value());
    QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);

    // Leaving and coming back shows it again; pressing the control closes it.
    QTest::mouseMove(window, away);
    QTRY_VERIFY(!shown());
    QTest::mouseMove(window, over);
    QTRY_VERIFY(shown());
    QTest::mousePress(window, Qt::LeftButton, {}, over);
    QTRY_VERIFY(!shown());
    // The pointer still rests on the button after the release, so the wait below checks that
    // hovering on does not bring the tooltip back.
    QTest::mouseRelease(window, Qt::LeftButton, {}, over);
    QTest::qWait(700); // past the tooltip's delay, it must not come back: only time passes
    QVERIFY(!shown());
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// A button in a row, with no width of its own, once settled on its icon alone.
void TestQmlLoad::primaryButtonSizedByItsContentShowsItsLabel()
{
    QVERIFY(load("Row { PosPrimaryButton { objectName: 'save'; text: 'Save to display'; icon: 'cloud_upload'; action: function() {} } }"));
    QQuickItem *button = find(QStringLiteral("save"));
    QVERIFY(button);
    QQuickItem *label = nullptr;
    // The label has no object name to search by, so the walk compares class and text instead.
    QList<QQuickItem *> queue{button};
    while (!queue.isEmpty() && !label) {
        QQuickItem *item = queue.takeFirst();
        if (item->inherits("QQuickText") && item->property("text").toString() == QLatin1String("Save to display"))
            label = item;
        queue << item->childItems();
    }
    QVERIFY(label);
    QTRY_VERIFY(label->isVisible());
    // At its implicit width or more the label is shown in full and not elided.
    QVERIFY(label->width() >= label->implicitWidth());
    // Busy: the spinner alone, or, where the label says what runs, the label
    // with a small spinner in the icon's place.
    button->setProperty("busy", true);
    // Visibility is bound to busy and follows at once.
    QVERIFY(!label->isVisible());
    button->setProperty("busyKeepsLabel", true);
    QVERIFY(label->isVisible());
    QQuickItem *spinner = button->findChild<QQuickItem *>(QStringLiteral("labelSpinner"));
    QVERIFY(spinner && spinner->isVisible());
    button->setProperty("busy", false);
    QVERIFY(!spinner->isVisible());
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestQmlLoad::inputsAndSwitchesWearTheTheme()
{
    QVERIFY(load("Column {\n"
                 "  TextField { objectName: 'field'; width: 240; text: 'Paneer' }\n"
                 "  TextArea { objectName: 'area'; width: 240; text: 'Less spicy' }\n"
                 "  Switch { objectName: 'on'; checked: true }\n"
                 "  Switch { objectName: 'off' }\n"
                 "  Switch { objectName: 'onDisabled'; checked: true; enabled: false }\n"
                 "  Switch { objectName: 'offDisabled'; enabled: false } }"));
    // Read once before the loop, so both themes are held to the same brand colour.
    const QColor brand = PosTheme::brand();
    // Answers null when the control or its part is missing.
    const auto child = [this](const char *control, const char *part) {
        QQuickItem *item = find(QString::fromLatin1(control));
        return item ? item->findChild<QQuickItem *>(QString::fromLatin1(part)) : nullptr;
    };
    // QQmlProperty is needed for grouped names such as "border.color", which QObject::property()
    // does not resolve. A null item gives an invalid colour, so a missing part fails the
    // comparison.
    const auto colorOf = [](QObject *item, const char *property = "color") {
        return item ? QQmlProperty::read(item, QString::fromLatin1(property)).value<QColor>() : QColor();
    };
    for (const bool dark : {false, true}) {
        // PosTheme::border() and its like answer for the brightness set here, while build() gives
        // the theme data for the switch colours. Both have to be of the same brightness.
        PosTheme::setBrightness(dark ? PosBrightness::dark : PosBrightness::light);
        const PosThemeData theme = PosTheme::build(dark ? PosBrightness::dark : PosBrightness::light);
        for (const char *name : {"field", "area"}) {
            QQuickItem *input = find(QString::fromLatin1(name));
            QVERIFY(input);
            auto *frame = input->property("background").value<QQuickItem *>();
            QVERIFY(frame);
            // Filled and outlined, 16 px in and 14 px down, not Material's underline.
            QCOMPARE(colorOf(frame), PosTheme::surfaceMuted());
            QCOMPARE(frame->property("radius").toReal(), 16.0);
            QCOMPARE(QQmlProperty::read(frame, "border.width").toReal(), 1.0);
            QCOMPARE(colorOf(frame, "border.color"), PosTheme::border());
            QCOMPARE(input->property("leftPadding").toReal(), 16.0);
            QCOMPARE(input->property("topPadding").toReal(), 14.0);
            // The frame takes the whole height of the control, paddings included.
            QCOMPARE(frame->height(), input->height());
            input->forceActiveFocus();
            // The outline grows from 1 to 2 px with the focus. Its width is waited for, and the
            // colour is then compared directly.
            QTRY_COMPARE(QQmlProperty::read(frame, "border.width").toReal(), 2.0);
            QCOMPARE(colorOf(frame, "border.color"), brand);
            // The focus is given up again, so the next input and the next theme start from the
            // unfocused outline.
            input->setFocus(false);
            QTRY_COMPARE(QQmlProperty::read(frame, "border.width").toReal(), 1.0);
        }
        // A white thumb on the brand track when on, slate when off, and the
        // disabled shades; no track outline.
        QCOMPARE(colorOf(child("on", "switchTrack")), brand);
        QCOMPARE(colorOf(child("on", "switchThumb")), QColor(Qt::white));
        QCOMPARE(colorOf(child("off", "switchTrack")), theme.switchTrackOff);
        QCOMPARE(colorOf(child("off", "switchThumb")), QColor(Qt::white));
        QCOMPARE(colorOf(child("onDisabled", "switchTrack")), theme.switchTrackSelectedDisabled);
        QCOMPARE(colorOf(child("offDisabled", "switchTrack")), theme.switchTrackDisabled);
        QCOMPARE(colorOf(child("offDisabled", "switchThumb")), theme.switchThumbDisabled);
        QCOMPARE(QQmlProperty::read(child("off", "switchTrack"), "border.width").toReal(), 0.0);
        // The thumb sits at the end the switch points to.
        QVERIFY(child("on", "switchThumb")->x() > child("off", "switchThumb")->x());
    }
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestQmlLoad::popupTextsReadOnTheirPopup_data()
{
    QTest::addColumn<QByteArray>("qml");
    QTest::addColumn<bool>("dark");
    // One popup belongs to a control and the other is a popup by itself, two cases that the test
    // has to open differently. Each has a marked entry, the row most likely to have a background
    // of its own.
    const QByteArray combo = "ComboBox { objectName: 'owner'; model: ['Pending', 'Paid', 'Refunded']; currentIndex: 1 }";
    const QByteArray menu = "Menu { objectName: 'owner'; MenuItem { text: 'Edit' } MenuItem { text: 'occupied'; checkable: true; checked: true } }";
    for (bool dark : {false, true}) {
        const char *theme = dark ? " dark" : " light";
        // The joined name is a temporary that lives to the end of the statement, and newRow()
        // copies it.
        QTest::newRow(QByteArray("drop-down" + QByteArray(theme)).constData()) << combo << dark;
        QTest::newRow(QByteArray("menu" + QByteArray(theme)).constData()) << menu << dark;
    }
}

// A popup lies on the window's overlay: every text of its list must read on
// the popup's own background in the theme of the window.
void TestQmlLoad::popupTextsReadOnTheirPopup()
{
    QFETCH(QByteArray, qml);
    QFETCH(bool, dark);
    // Set before loading, so the popup is built in the theme under test.
    PosTheme::setBrightness(dark ? PosBrightness::dark : PosBrightness::light);
    QQuickItem *root = load("PosWindowMaterial {}\n" + qml);
    QVERIFY2(root, qPrintable(capturedWarnings.join('\n')));
    QObject *owner = nullptr;
    // A Menu is not an item, so the owner is sought among the QObject children and not with
    // find().
    for (QObject *child : root->findChildren<QObject *>())
        if (child->objectName() == QLatin1String("owner"))
            owner = child;
    QVERIFY(owner);
    // A Menu is the popup itself; a ComboBox holds its popup in a property.
    QObject *popup = owner->inherits("QQuickPopup") ? owner : owner->property("popup").value<QObject *>();
    QVERIFY(popup);
    QMetaObject::invokeMethod(popup, "open");
    // opened turns true only when the enter transition has ended, so the colours and opacities
    // read below are final.
    QTRY_VERIFY(popup->property("opened").toBool());

    const auto *background = popup->property("background").value<QQuickItem *>();
    QVERIFY(background);
    const QColor surface = background->property("color").value<QColor>();
    QVERIFY(surface.isValid());
    // It follows the theme: a light list in the dark theme is the fault too.
    QCOMPARE(posRelativeLuminance(surface) < 0.2, dark);
    // Starts at the popup's content, so the texts of the closed control are not counted.
    QList<QQuickItem *> queue{popup->property("contentItem").value<QQuickItem *>()};
    int texts = 0;
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        // A hidden item is dropped along with its children, which cannot be seen either.
        if (!item || !item->isVisible())
            continue;
        queue << item->childItems();
        if (!item->inherits("QQuickText") || item->property("text").toString().isEmpty())
            continue;
        ++texts;
        // The row under the text: its highlight, if it has one, over the popup.
        QColor under = surface;
        // Climbs from the text to the nearest ancestor that has a background and stops there,
        // whether or not that background is visible.
        for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
            const auto *rowBackground = up->property("background").value<QQuickItem *>();
            if (!rowBackground)
                continue;
            const QColor tint = rowBackground->property("color").value<QColor>();
            // Colour alpha and item opacity multiply: alpha 0.2 at opacity 0.5 tints the popup by
            // 0.1.
            if (rowBackground->isVisible() && tint.isValid())
                under = posBlend(under, QColor(tint.red(), tint.green(), tint.blue()), tint.alphaF() * rowBackground->opacity());
            break;
        }
        const QColor ink = item->property("color").value<QColor>();
        // Translucent ink is mixed with what lies under it first, because contrast is measured on
        // the colour that is seen.
        const QColor seen = posBlend(under, QColor(ink.red(), ink.green(), ink.blue()), ink.alphaF());
        // 4.5 is the least contrast that WCAG AA asks of normal text.
        QVERIFY2(posContrast(seen, under) >= 4.5,
                 qPrintable(QStringLiteral("%1: %2 on %3").arg(item->property("text").toString(), seen.name(), under.name())));
    }
    // The menu has two entries and the drop-down three. Fewer than two means the walk missed the
    // list and the loop proved nothing.
    QVERIFY(texts >= 2);
    QMetaObject::invokeMethod(popup, "close");
    // The exit has to finish before the warnings are read, so that those it raises are counted.
    QTRY_VERIFY(!popup->property("visible").toBool());
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestQmlLoad::dropDownListStandsOffAndMarksItsValue_data()
{
    QTest::addColumn<QByteArray>("qml");
    QTest::addColumn<bool>("dark");
    // The style's own choices, and a screen's that names them for tests.
    const QByteArray plain = "ComboBox { id: drop; objectName: 'owner'; width: 240; model: ['Pending', 'Paid', 'Refunded']; currentIndex: 1 }";
    // The middle name carries markup and is the current value, so the row that is marked is also
    // the one that must show its tags as plain text.
    const QByteArray named = "ComboBox { id: drop; objectName: 'owner'; width: 240; textRole: 'name'; currentIndex: 1\n"
                             "  model: [{ name: 'Patio' }, { name: '<i>Hall</i>' }, { name: 'Roof' }]\n"
                             "  delegate: PosComboItem { required property var modelData; required property int index\n"
                             "    box: drop; choice: index; text: modelData.name } }";
    for (bool dark : {false, true}) {
        const char *theme = dark ? " dark" : " light";
        QTest::newRow(QByteArray("style's choices" + QByteArray(theme)).constData()) << plain << dark;
        QTest::newRow(QByteArray("screen's choices" + QByteArray(theme)).constData()) << named << dark;
    }
}

// A drop-down's list has an edge in the line colour and, in dark, a fill
// raised above the sheets it opens on; its current value alone is marked,
// the same way whoever made the choices.
void TestQmlLoad::dropDownListStandsOffAndMarksItsValue()
{
    QFETCH(QByteArray, qml);
    QFETCH(bool, dark);
    PosTheme::setBrightness(dark ? PosBrightness::dark : PosBrightness::light);
    QQuickItem *root = load("PosWindowMaterial {}\n" + qml);
    QVERIFY2(root, qPrintable(capturedWarnings.join('\n')));
    QObject *box = find(QStringLiteral("owner"));
    QVERIFY(box);
    // Closed, it is outlined and filled as the text inputs are.
    auto *field = box->property("background").value<QQuickItem *>();
    QVERIFY(field);
    // The same fill and outline that inputsAndSwitchesWearTheTheme expects of an unfocused
    // TextField.
    QCOMPARE(field->property("color").value<QColor>(), PosTheme::surfaceMuted());
    QCOMPARE(QQmlProperty::read(field, "border.color").value<QColor>(), PosTheme::border());
    auto *popup = box->property("popup").value<QObject *>();
    QVERIFY(popup);
    QMetaObject::invokeMethod(popup, "open");
    QTRY_VERIFY(popup->property("opened").toBool());

    auto *edge = popup->property("background").value<QQuickItem *>();
    QVERIFY(edge);
    QCOMPARE(QQmlProperty::read(edge, "border.width").toReal(), 1.0);
    QCOMPARE(QQmlProperty::read(edge, "border.color").value<QColor>(), PosTheme::border());
    // In light the list has the plain surface colour; in dark it takes the muted one, the same as
    // the closed field.
    QCOMPARE(edge->property("color").value<QColor>(), dark ? PosTheme::surfaceMuted() : PosTheme::surface());

    auto *list = popup->property("contentItem").value<QQuickItem *>();
    QVERIFY(list);
    // The list makes its rows after it opens, so the count is waited for before any row is asked
    // for.
    QTRY_COMPARE(list->property("count").toInt(), 3);
    for (int i = 0; i < 3; ++i) {
        QQuickItem *row = nullptr;
        // itemAtIndex() answers null for a row that is not created. Three short rows fit in the
        // list together, so each has to be there.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
        QVERIFY(row);
        // The name comes from the kit's own delegate. Finding it under the plain ComboBox shows
        // that the style uses that delegate without being told to.
        auto *label = row->findChild<QQuickItem *>(QStringLiteral("comboItemText"));
        QVERIFY2(label, "a kit choice");
        QCOMPARE(label->property("textFormat").toInt(), 0); // Text.PlainText
        // Both models start at currentIndex 1, so the middle row is marked and rows 0 and 2 are
        // not.
        const bool current = i == 1;
        QCOMPARE(row->property("current").toBool(), current);
        QCOMPARE(label->property("color").value<QColor>(), current ? PosTheme::primaryInk() : PosTheme::ink());
        // Compares two truths, so it fails for a bold row that is not current as well as for a
        // current one that is not bold.
        QCOMPARE(QQmlProperty::read(label, "font.weight").toInt() == QFont::Bold, current);
    }
    QMetaObject::invokeMethod(popup, "close");
    QTRY_VERIFY(!popup->property("visible").toBool());
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// A tooltip is the opposite of the theme (a dark bubble would melt into dark
// bars), and a control at the window's top shows it below, not pushed over
// the control and its neighbours.
void TestQmlLoad::toolTipStandsOffAndKeepsInTheWindow()
{
    PosTheme::setBrightness(PosBrightness::dark);
    // At y 4 there is no room above the first button, while the second at y 300 has plenty. A
    // delay of 0 shows the tooltips without a wait.
    QVERIFY(load("PosIconButton { objectName: 'topButton'; x: 300; y: 4; icon: 'close'; tooltip: 'Close'; tooltipDelay: 0 }\n"
                 "PosIconButton { objectName: 'lowButton'; x: 300; y: 300; icon: 'close'; tooltip: 'Close'; tooltipDelay: 0 }"));
    for (const char *name : {"topButton", "lowButton"}) {
        QQuickItem *button = find(QString::fromLatin1(name));
        QVERIFY(button);
        QObject *tip = nullptr;
        for (QObject *child : button->findChildren<QObject *>())
            if (child->inherits("QQuickToolTip"))
                tip = child;
        QVERIFY(tip);
        // The pointer leaves first, so that the second move enters the button and starts a new
        // hover.
        QTest::mouseMove(window, QPoint(600, 600));
        QTest::mouseMove(window, centerOf(button));
        // Waits for the end of the enter transition, since the rectangles below are compared at
        // their final places.
        QTRY_VERIFY2(tip->property("opened").toBool(), name);
        auto *bubble = tip->property("background").value<QQuickItem *>();
        QVERIFY(bubble);
        // Measured against the muted surface of the dark theme, the kind of ground the bubble has
        // to stand out from.
        QVERIFY(posContrast(bubble->property("color").value<QColor>(), PosTheme::surfaceMuted()) >= 4.5);
        // The bubble and the button have different parents, so both rectangles are brought into
        // scene coordinates first.
        const QRectF area = bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height()));
        const QRectF control = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        QVERIFY2(!area.intersects(control), name);
        // Below the control for topButton, and for lowButton not below it; as the two do not
        // overlap, that one stands above or beside.
        QCOMPARE(area.top() > control.bottom(), QByteArray(name) == "topButton");
    }
    // Takes the pointer off the button, so that no hover is left for what runs next.
    QTest::mouseMove(window, QPoint(600, 600));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

QTEST_MAIN(TestQmlLoad)
#include "tst_qml_load.moc"

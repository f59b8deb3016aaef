// The second engine that opens a screen takes it from Qt's QML disk cache.
// Qt 6.4 refuses the cached unit of a file that declares an inline component
// ("Checksum mismatch for cached version") and compiles it from source on
// every start of the app.
#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>

#include "app/brevano_pos_app.h"
#include "app/pos_root_router.h"
#include "theme/pos_qml_setup.h"
#include "widgets/settings_widget_qml_types.h"

namespace {

// Refusals seen since the last clear(). They sit at namespace scope because a message handler is a
// plain function and cannot carry state of its own.
QStringList cacheRefusals;
QtMessageHandler nextHandler = nullptr;

void diskCacheHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Messages of the disk cache category stop here whether or not they are kept, so the debug
    // output switched on in initTestCase() does not flood the test log. All other messages go on
    // to the handler that was installed before.
    if (context.category && qstrcmp(context.category, "qt.qml.diskcache") == 0) {
        if (message.contains(QLatin1String("Checksum mismatch")))
            cacheRefusals << message;
        return;
    }
    nextHandler(type, context, message);
}

} // namespace

class TestQmlDiskCache : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir cacheDir;
    PosRootRouter *router = nullptr;

    // Builds a fresh engine on each call and destroys it on return, so a second call cannot reuse
    // types held in the first engine's memory and has to go to the disk cache. A failed QVERIFY2
    // leaves only this function, so callers must check QTest::currentTestFailed().
    void compile(const QUrl &url)
    {
        QQmlEngine engine;
        installPosQml(engine);
        BrevanoPosApp::publishShell(engine, router);
        registerSettingsWidgetQmlTypes(engine);
        QQmlComponent component(&engine, url);
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(cacheDir.isValid());
        // Read once per process, at the first cached load.
        qputenv("QML_DISK_CACHE_PATH", QFile::encodeName(cacheDir.path()));
        // Refusals are logged at debug level. Without this rule they would not reach the handler,
        // and the list would stay empty whatever the cache did.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.diskcache.debug=true"));
        nextHandler = qInstallMessageHandler(diskCacheHandler);
        // One router serves every engine; as a child of the test object it outlives them all.
        router = new PosRootRouter(this);
    }

    void cleanupTestCase() { qInstallMessageHandler(nextHandler); }

    void secondEngineTakesTheScreenFromTheCache_data()
    {
        QTest::addColumn<QString>("url");
        // The path doubles as the row name, so a failure names its screen.
        for (const char *file : {"screens/SetPinScreen.qml", "screens/admin/menu_import/AdminMenuImportScreen.qml",
                                 "screens/cart/DiscountDialog.qml", "screens/customer_display/CustomerDisplayPage.qml",
                                 "screens/customer_display/CustomerDisplaySetupPage.qml",
                                 "screens/customer_display/Dqr222AdvertisementPage.qml", "screens/help/PosAboutSheet.qml",
                                 "screens/help/PosHelpPage.qml", "screens/shift/ShiftSummaryCard.qml",
                                 "screens/waiter/BillPreviewDialog.qml", "screens/waiter/TableActionsSheet.qml",
                                 "widgets/PosSoundSettingsDialog.qml", "screens/ModePickerScreen.qml",
                                 "screens/kitchen/KitchenOrderCard.qml", "screens/kitchen/KitchenKotFilterChips.qml",
                                 "screens/register/more/PosSettingsOverview.qml",
                                 "screens/register/catalog/PosCategoryRailHost.qml",
                                 "screens/register/catalog/PosMenuItemCard.qml",
                                 "screens/register/workspace/PosRegisterWorkspace.qml"})
            QTest::newRow(file) << QStringLiteral("qrc:/") + QLatin1String(file);
    }

    void secondEngineTakesTheScreenFromTheCache()
    {
        QFETCH(QString, url);
        // Earlier rows must not lend their refusals to this one.
        cacheRefusals.clear();
        compile(QUrl(url));
        if (QTest::currentTestFailed())
            return;
        // With nothing written to disk, the second engine would have nothing to refuse and the
        // last check would prove nothing.
        QVERIFY(!QDir(cacheDir.path()).entryList({QStringLiteral("*.qmlc")}).isEmpty());
        compile(QUrl(url));
        QVERIFY2(cacheRefusals.isEmpty(), qPrintable(cacheRefusals.join('\n')));
    }

    // Every file the app carries, so a new inline component is caught where it is written.
    void noAppFileDeclaresAnInlineComponent()
    {
        // MultilineOption lets ^ match at every line start. "    component Tile: Item {" matches;
        // "Component {" does not, since the keyword is lower case and needs a capitalised name and
        // a colon after it.
        static const QRegularExpression declaration(QStringLiteral(R"(^\s*component\s+[A-Z]\w*\s*:)"),
                                                    QRegularExpression::MultilineOption);
        QStringList offenders;
        int files = 0;
        QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Resources under these two prefixes are not counted or searched.
            if (path.startsWith(QLatin1String(":/qt-project.org")) || path.startsWith(QLatin1String(":/gallery")))
                continue;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            ++files;
            if (declaration.match(QString::fromUtf8(file.readAll())).hasMatch())
                offenders << path;
        }
        // An empty or nearly empty resource tree would otherwise pass, having no offenders.
        QVERIFY2(files > 100, "the app's QML resources are not linked into the test");
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestQmlDiskCache)
#include "tst_qml_disk_cache.moc"

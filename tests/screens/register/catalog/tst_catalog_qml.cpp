/*
 * Loads the catalog's QML scenes into a window and checks them by their items, by taps and keys,
 * and by the requests a fake server receives. A scene is a short QML text put together in the
 * test; the objects it needs are handed over as context properties of the shared engine, so they
 * have to outlive the scene. Tests of the view start a controller on the fixture's menu, while the
 * photo tests mostly feed one card an address and change the server's answers under it. Many tests
 * end by checking that no warning was captured.
 */
#include <QBuffer>
#include <QImage>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include "catalog_fixture.h"
#include "providers/pos_catalog_layout_settings.h"
#include "app/brevano_pos_app.h"
#include "screens/register/catalog/pos_catalog_state.h"
#include "screens/register/catalog/pos_picture_retry.h"
#include "support/fake_pos_server.h"
#include "support/held_port.h"
#include "support/info_log_recorder.h"
#include "support/preference_sandbox.h"
#include "support/qml_screen_harness.h"

using namespace catalog_fixture;

namespace {

// Goes in front of every scene text. The line break at its end matters: the root item follows
// directly on the next line.
const QByteArray kImport = "import \"qrc:/screens/register/catalog\"\n";

// One flat colour is enough here: photoCornersAreRounded looks for this same #F97316 in the
// grabbed window to tell photo from background.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(QColor("#F97316"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A photo's address on the server, new to every run: the disk cache may
// keep photos of earlier runs, and a port comes round again.
QByteArray photoAddress(const FakePosServer &server)
{
    // The braces of a UUID are not allowed in a URL path as they stand; without them the path the
    // test registers and the path requested are spelled alike.
    return (server.url() + "/media/items/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png").toUtf8();
}

// A card of the given size and form with that photo.
QByteArray photoCard(const QByteArray &form, const QByteArray &url)
{
    // The form is pasted in as QML properties and the separator is added here, so it comes without
    // a closing semicolon: "width: 170; height: 200" becomes "PosMenuItemCard { width: 170;
    // height: 200; name: ...".
    return kImport + "PosMenuItemCard { " + form + "; name: \"Tomato Bruschetta\"; initials: \"TB\"; "
           "priceAmount: \"$6.50\"; photoUrl: \"" + url + "\" }";
}

// Failed photos' servers are asked every 40 ms while the guard lives.
auto quickPictureRetry()
{
    // The retry object is one instance shared by the tests, so the old interval is read first and
    // put back by the guard. The caller must keep the guard in a named variable: a discarded one
    // would restore the interval at once.
    const auto interval = PosPictureRetry::instance()->interval();
    PosPictureRetry::instance()->setInterval(std::chrono::milliseconds(40));
    return qScopeGuard([interval] { PosPictureRetry::instance()->setInterval(interval); });
}

// Cards in every presentation and state, without a photo.
QByteArray cardsScene()
{
    // The cards differ in size as well as in flags, because a handheld row (300 x 84), a handheld
    // tile (180 x 210) and a desktop tile (170 x 200) are laid out differently. No card has a
    // photoUrl, so the scene loads without a server.
    return kImport + R"(
Flow {
    spacing: 12
    PosMenuItemCard { width: 170; height: 200; name: "Paneer Tikka"; priceAmount: "₹120.00"; itemType: "veg"; initials: "PT" }
    PosMenuItemCard { width: 170; height: 200; name: "Masala Dosa"; hasVariants: true; variantNames: "Small · Large"
                      pricePrefix: "FROM"; priceAmount: "₹80.00"; cartQuantity: 2; initials: "MD"; pastel: "#F8D5E4" }
    PosMenuItemCard { width: 170; height: 200; name: "Lassi"; outsideSchedule: true; cartQuantity: 1; showStepper: true
                      priceAmount: "₹60.00"; initials: "LA"; itemType: "drink" }
    PosMenuItemCard { width: 170; height: 200; name: "Soup"; unavailable: true; priceAmount: "₹90.00"; showImages: false }
    PosMenuItemCard { width: 300; height: 84; handheld: true; name: "Burger"; hasOptions: true; priceAmount: "₹150.00" }
    PosMenuItemCard { width: 300; height: 84; handheld: true; name: "Tea"; cartQuantity: 3; showStepper: true; priceAmount: "₹20.00" }
    PosMenuItemCard { width: 180; height: 210; handheld: true; handheldGrid: true; name: "Idli"; priceAmount: "₹40.00" }
    PosMenuItemCard { width: 180; height: 210; handheld: true; handheldGrid: true; name: "Vada"; outsideSchedule: true
                      cartQuantity: 1; showStepper: true; priceAmount: "₹30.00" }
})";
}

} // namespace

// Every QML file of the catalog loads without a warning, light and dark; the
// view is clicked through on the real controller; photos come from the fake server.
// The app's reachability as the cards see it.
class FakeConnectivity : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool online READ online NOTIFY statusChanged)

public:
    bool online() const { return m_online; }
    void setOnline(bool online)
    {
        // The signal goes out on each call, also when the value stays the same. The value is
        // stored first, since a binding reads online again as soon as it hears the signal.
        m_online = online;
        emit statusChanged();
    }

signals:
    void statusChanged();

private:
    // Starts offline, so a card loaded with this object sees the change to online only when the
    // test calls setOnline(true).
    bool m_online = false;
};

// The harness base brings the engine, the window and the list of made items that the tests use
// directly. QObject has to stay the first base, as moc requires. Engine and window are shared by
// the tests, so what one test puts into the root context is still set for the next until it is
// replaced.
class TestCatalogQml : public QObject, private QmlScreenHarness
{
    Q_OBJECT

    PreferenceSandbox preferences;

    // The catalog view in colour cards over the controller, at 1280 x 800.
    QQuickItem *loadColorCards(PosController &controller, PosCatalogLayoutSettings &layout)
    {
        // The layout is chosen before the view loads, so the first cards are already colour cards.
        // The engine does not take ownership of the two context objects: both belong to the caller
        // and must outlive the view that is returned.
        layout.setLayout(PosCatalogLayout::ColorCards);
        engine->rootContext()->setContextProperty("testController", &controller);
        engine->rootContext()->setContextProperty("testLayout", &layout);
        return load(kImport + "PosCatalogView { controller: testController; catalogLayout: testLayout }",
                    QSize(1280, 800));
    }

private slots:
    void initTestCase()
    {
        // A failed QVERIFY leaves the function, so publishShell, which takes the engine by
        // reference, runs only after startQml succeeded.
        QVERIFY(startQml(this));
        // The register's QML modules and the photo network factory, as the app has them.
        BrevanoPosApp::publishShell(*engine, nullptr);
    }
    void cleanupTestCase() { stopQml(); }
    void init()
    {
        // Qt Test calls init() before each data row, not just before each test function, so every
        // row begins with the screens reset and the preferences renewed.
        // layoutPickerStoresTheTappedRow relies on this: it expects the first row to be the chosen
        // one.
        resetScreens();
        QVERIFY(preferences.renew());
    }

    void loadsCleanly_data()
    {
        // Seven scenes in two themes make 14 rows. The theme is not a column of its own:
        // loadsCleanly() reads it from the end of the row's tag, so a new row must keep the theme
        // as its last word.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QSize>("size");
        // Besides the plain types this row has the awkward ones: mixed case with a hyphen, a type
        // of nothing but spaces, a badge with an empty type and one with a text far longer than a
        // usual type.
        const QByteArray marks = kImport
                                 + "Row { spacing: 4\n"
                                   "  PosItemTypeMark { itemType: \"veg\"; size: 14 }\n"
                                   "  PosItemTypeMark { itemType: \"Non-Veg\"; size: 14 }\n"
                                   "  PosItemTypeMark { itemType: \"vegan\"; size: 12 }\n"
                                   "  PosItemTypeMark { itemType: \"egg\"; size: 12 }\n"
                                   "  PosItemTypeMark { itemType: \"drink\"; size: 13 }\n"
                                   "  PosItemTypeMark { itemType: \"jain\"; size: 13 }\n"
                                   "  PosItemTypeMark { itemType: \"  \"; size: 13 }\n"
                                   "  PosItemTypeBadge { itemType: \"veg\" }\n"
                                   "  PosItemTypeBadge { itemType: \"a very long custom type\" }\n"
                                   "  PosItemTypeBadge { itemType: \"\" }\n"
                                   "}";
        const QByteArray layout = kImport + "PosCatalogLayoutPicker { catalogLayout: testLayout }";
        // The setup screen is loaded on both sides of a change of form: 419 is the last narrow
        // width, 420 the first medium one, and 680 the first with three tiles in a row (see
        // setupTilesFollowTheWidth). Only the two wider rows have the actions enabled.
        const QByteArray setup = kImport + "PosEmptyMenuSetup { }";
        const QByteArray setupAdmin = kImport + "PosEmptyMenuSetup { actionsEnabled: true }";
        const QByteArray picture = kImport + "MenuSetupPicture { }";
        for (const char *theme : {"light", "dark"}) {
            QTest::addRow("type marks %s", theme) << marks << QSize(400, 40);
            QTest::addRow("cards %s", theme) << cardsScene() << QSize(1000, 700);
            QTest::addRow("layout picker %s", theme) << layout << QSize(800, 600);
            QTest::addRow("setup 419 %s", theme) << setup << QSize(419, 800);
            QTest::addRow("setup 420 %s", theme) << setupAdmin << QSize(420, 800);
            QTest::addRow("setup 680 %s", theme) << setupAdmin << QSize(680, 700);
            QTest::addRow("picture %s", theme) << picture << QSize(170, 160);
        }
    }

    void loadsCleanly()
    {
        QFETCH(QByteArray, body);
        QFETCH(QSize, size);
        PosCatalogLayoutSettings layout;
        // The property is set for every row, though only the layout picker's scene reads it.
        engine->rootContext()->setContextProperty("testLayout", &layout);
        // "cards dark" gives true and "cards light" false. The tag is the only place that holds
        // the theme.
        expectCleanLoad(body, size, QByteArray(QTest::currentDataTag()).endsWith("dark"));
    }

    void viewLoadsCleanly_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QSize>("size");
        // The desktop and both handheld rows use this same text, so the window's size alone
        // decides which form the view takes. Only the rail position and the stand-alone rail hosts
        // need a text of their own.
        const QByteArray view = kImport + "PosCatalogView { controller: testController; catalogLayout: testLayout }";
        const QByteArray top = kImport
                               + "PosCatalogView { controller: testController; catalogLayout: testLayout; "
                                 "categoriesOnTop: true }";
        const QByteArray rail = kImport + "PosCategoryRailHost { controller: testController; catalogLayout: testLayout }";
        const QByteArray chips = kImport
                                 + "PosCategoryRailHost { vertical: false; controller: testController; "
                                   "catalogLayout: testLayout }";
        for (const char *theme : {"light", "dark"}) {
            QTest::addRow("desktop %s", theme) << view << QSize(1000, 800);
            QTest::addRow("rail on top %s", theme) << top << QSize(1000, 800);
            QTest::addRow("handheld %s", theme) << view << QSize(390, 844);
            // 210 px is far below the handheld row before it and checks that the list still lays
            // out without a warning when there is hardly room for a card.
            QTest::addRow("narrow handheld list %s", theme) << view << QSize(210, 600);
            QTest::addRow("rail %s", theme) << rail << QSize(128, 700);
            QTest::addRow("chips %s", theme) << chips << QSize(900, 132);
        }
    }

    void viewLoadsCleanly()
    {
        QFETCH(QByteArray, body);
        QFETCH(QSize, size);
        ctl_fixture::Rig rig;
        // One popular item is passed in, since the fixture's bootstrap has none by default and the
        // popular strip would then stay out of the check.
        PosController &controller = start(rig, bootstrap(categories(), QJsonArray{item(1, "Paneer Tikka", 120)}));
        PosCatalogLayoutSettings layout;
        engine->rootContext()->setContextProperty("testController", &controller);
        engine->rootContext()->setContextProperty("testLayout", &layout);
        expectCleanLoad(body, size, QByteArray(QTest::currentDataTag()).endsWith("dark"));
        // The scene goes before the layout and the rig, which are locals of this function and are
        // still bound to the items. Clearing the list afterwards matters as much: it would
        // otherwise keep pointers to deleted items.
        qDeleteAll(made);
        made.clear();
    }

    void tapAddsALineAndShowsTheStepper()
    {
        ctl_fixture::Rig rig;
        PosController &controller = start(rig);
        PosCatalogLayoutSettings layout;
        // The layout is declared after the rig and the view is deleted by hand at the end, so the
        // order of teardown is view, layout, rig.
        QQuickItem *view = loadColorCards(controller, layout);
        QVERIFY(view);
        auto *state = view->property("catalogState").value<PosCatalogState *>();
        QVERIFY(state);
        // The cards come from a view that builds its delegates, so the button is waited for. The
        // check after it needs no wait: with an empty cart there is no stepper to be found.
        QTRY_VERIFY(find("cardAddButton"));
        QVERIFY(!find("cardStepper"));

        QVERIFY(atRest()); // the grid laid out before the press
        tap(find("cardAddButton")); // the first card: Paneer Tikka, a simple item
        // The count is read from the controller, not from the card, so this shows that the tap
        // reached the cart. Paneer Tikka has no variants and no options, so one tap is one line.
        QTRY_COMPARE(controller.cartQtyForMenuItem(1), 1);
        QTRY_VERIFY(find("cardStepper"));
        // The stepper has only just appeared. The tap goes to a place on the screen, so the card
        // must have stopped moving before its plus button is aimed at.
        QVERIFY(atRest());
        tap(find("cardStepperPlus"));
        QTRY_COMPARE(controller.cartQtyForMenuItem(1), 2);
        // The second unit came from the plus button, and the card has to show the cart's new
        // count: 1 from the tap, 2 after the plus.
        QCOMPARE(find("cardStepperQuantity")->property("text").toString(), QStringLiteral("2"));
        qDeleteAll(made);
        made.clear();
    }

    // A menu reloaded while a finger is on a card (the refresh after a sale,
    // an opened shift or the menu editor) updates the cards in place: the
    // tap still lands, and the card shows the new name.
    void tapAcrossAMenuReload()
    {
        ctl_fixture::Rig rig;
        PosController &controller = start(rig);
        PosCatalogLayoutSettings layout;
        // Declared after the rig and the layout, so it runs before they are destroyed, also when a
        // failed check leaves the test early.
        const auto dropView = qScopeGuard([this] {
            qDeleteAll(made);
            made.clear();
        });
        QVERIFY(loadColorCards(controller, layout));
        QTRY_VERIFY(find("cardAddButton"));
        QVERIFY(atRest());
        QQuickItem *add = find("cardAddButton"); // Paneer Tikka
        // The place is worked out once, before the reload, and kept as a point in the scene. Press
        // and release then hit the same spot whatever the reload does to the items, and the
        // pointer to the button is not needed any more.
        const QPoint at = add->mapToScene(QPointF(add->width() / 2, add->height() / 2)).toPoint();

        // QJson values are copies, so a change deep inside has to be written back level by level:
        // the item into items, items into mains, mains into cats. Leaving out one step would serve
        // the old name again.
        QJsonArray cats = categories();
        QJsonObject mains = cats[0].toObject();
        QJsonArray items = mains["items"].toArray();
        QJsonObject first = items[0].toObject();
        first["name"] = "Paneer Tikka Roll";
        items[0] = first;
        mains["items"] = items;
        cats[0] = mains;
        QJsonObject again = bootstrap(cats);
        // start() sets the permissions for its own answer only. This second answer does not pass
        // through it, so the same list is put in by hand and the reload changes nothing but the
        // name.
        again.insert("permissions", QJsonArray{"access_pos"});
        rig.answerBootstrap(again);

        // Press and release are sent apart, with the complete reload between them; tap() would
        // leave no room for it. The processEvents call lets queued work of the reload reach the
        // cards while the button is still down.
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        posWait(controller.refreshBootstrap());
        QCoreApplication::processEvents();
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        // A count of 1 means that the release still belonged to the press. Had the reload replaced
        // the card under the finger, the new one would have seen a release without a press and the
        // count would stay 0.
        QTRY_COMPARE(controller.cartQtyForMenuItem(1), 1);
        // Walks the visual tree breadth first from the window's root. childItems() is used and not
        // findChildren(), because the QObject parent of a delegate need not be the item it is
        // shown in.
        const auto shown = [this](const QString &name) {
            QList<QQuickItem *> queue{window->contentItem()};
            while (!queue.isEmpty()) {
                QQuickItem *item = queue.takeFirst();
                if (item->objectName() == u"cardName" && item->property("text").toString() == name)
                    return true;
                queue << item->childItems();
            }
            return false;
        };
        // Checked after the tap, so the test proves both halves: the card kept the press and also
        // took the new data.
        QTRY_VERIFY(shown(QStringLiteral("Paneer Tikka Roll")));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The cells of a 1024 x 700 and an 860 x 700 window: every part inside
    // its card, the price whole and clear of the status strip and the stepper.
    void cardsKeepTheirPartsInside_data()
    {
        // Each row is a run of QML properties. The shared beginnings end in "; " so that the row's
        // own properties can follow directly.
        QTest::addColumn<QByteArray>("props");
        const QByteArray cell1024 = "width: 125.5; height: 130; ";
        // The photo is an icon from the application's resources, so the photo form is laid out
        // without a server and without waiting for a download.
        const QByteArray photo860 = "width: 117.3; height: 154.5; photoUrl: \"qrc:/widgets/icons/restaurant_menu.svg\"; ";
        const QByteArray colour860 = "width: 117.3; height: 105.6; showImages: false; ";
        QTest::newRow("1024, long name and FROM") << cell1024 + "name: \"Margherita Pizza Napoletana\"; hasVariants: true; "
                                                                "variantNames: \"10 inch · 14 inch\"; pricePrefix: \"FROM\"; "
                                                                "priceAmount: \"$12.00\"; itemType: \"veg\"";
        QTest::newRow("1024, stepper") << cell1024 + "name: \"Double Espresso\"; cartQuantity: 1; showStepper: true; "
                                                     "priceAmount: \"$4.40\"; itemType: \"drink\"";
        QTest::newRow("1024, not available with stepper") << cell1024 + "name: \"Soup of the Day\"; unavailable: true; "
                                                                        "cartQuantity: 1; showStepper: true; priceAmount: \"$6.00\"";
        QTest::newRow("860 photo, stepper") << photo860 + "name: \"Espresso\"; cartQuantity: 3; showStepper: true; "
                                                          "priceAmount: \"$3.20\"";
        // The longest amount of the set in the narrowest cell, next to its FROM prefix: the row
        // most likely to cut the price.
        QTest::newRow("860 photo, FROM with a long amount") << photo860 + "name: \"Thali\"; hasVariants: true; "
                                                                          "pricePrefix: \"FROM\"; priceAmount: \"₹1,250.00\"";
        QTest::newRow("860 colour, FROM") << colour860 + "name: \"Margherita Pizza\"; hasVariants: true; "
                                                         "pricePrefix: \"FROM\"; priceAmount: \"$12.00\"; cartQuantity: 2";
    }

    void cardsKeepTheirPartsInside()
    {
        QFETCH(QByteArray, props);
        QQuickItem *card = load(kImport + "PosMenuItemCard { x: 20; y: 20; " + props + " }", QSize(400, 400));
        QVERIFY(card);
        QVERIFY(atRest());
        // Card and parts are compared in scene coordinates, because the parts sit at different
        // depths and their own x and y refer to different parents.
        const auto rectOf = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        // Half a pixel of slack on each side allows for rounding of fractional sizes such as
        // 125.5: a part 0.4 px outside passes, one 0.6 px outside fails.
        const QRectF bounds = rectOf(card).adjusted(-0.5, -0.5, 0.5, 0.5);
        QHash<QString, QRectF> parts;
        QList<QQuickItem *> queue{card};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            // Skipping here also skips the children, which are not seen either when their parent
            // is hidden or fully transparent. Parts of another presentation that are merely hidden
            // therefore do not count.
            if (!item->isVisible() || item->opacity() == 0)
                continue;
            const QString name = item->objectName();
            // Parts are known by the object name prefix "card". A part without an area is left
            // out, since it shows nothing and could lie anywhere. If two visible parts share a
            // name, the later one found stays in the map.
            if (name.startsWith(u"card") && item->width() > 0 && item->height() > 0) {
                parts.insert(name, rectOf(item));
                QVERIFY2(bounds.contains(rectOf(item)), qPrintable(name + " lies outside its card"));
            }
            queue << item->childItems();
        }
        QVERIFY(parts.contains("cardPrice"));
        QVERIFY(parts.contains("cardName"));
        // Looked up again as an item, since the map holds only rectangles and the next check needs
        // the text's implicit width.
        QQuickItem *price = nullptr;
        for (QQuickItem *item : card->findChildren<QQuickItem *>()) {
            if (item->objectName() == u"cardPrice" && item->isVisible())
                price = item;
        }
        QVERIFY(price);
        // The implicit width is what the text would take with no limit. A smaller width would mean
        // an amount that is elided, wrapped or clipped.
        QCOMPARE(price->width(), price->property("implicitWidth").toReal()); // never cut
        const QRectF priceRect = parts.value("cardPrice");
        // Not every row has every part, so absent ones are passed over. Rectangles that only touch
        // along an edge do not intersect, so a price directly above the status strip is accepted.
        for (const char *other : {"cardStatusStrip", "cardStepper", "cardAddButton", "cardQuantityBadge", "cardName"}) {
            if (parts.contains(other))
                QVERIFY2(!priceRect.intersects(parts.value(other)), other);
        }
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // Amounts of one length take one width in every presentation, so prices
    // line up from card to card and a count that changes keeps its place.
    void figuresTakeOneWidth_data()
    {
        // The second column names the item to measure: the price in the first four rows, the
        // stepper's quantity in the last.
        QTest::addColumn<QByteArray>("props");
        QTest::addColumn<QString>("part");
        const QByteArray stepper = "showStepper: true; ";
        QTest::newRow("photo tile") << QByteArray("width: 170; height: 200; photoUrl: \"qrc:/widgets/icons/restaurant_menu.svg\"; ")
                                    << "cardPrice";
        QTest::newRow("colour tile") << QByteArray("width: 170; height: 200; showImages: false; ") << "cardPrice";
        QTest::newRow("handheld row") << QByteArray("width: 300; height: 84; handheld: true; ") << "cardPrice";
        QTest::newRow("handheld tile") << QByteArray("width: 180; height: 210; handheld: true; handheldGrid: true; ")
                                       << "cardPrice";
        QTest::newRow("stepper") << QByteArray("width: 170; height: 200; showImages: false; ") + stepper
                                 << "cardStepperQuantity";
    }

    void figuresTakeOneWidth()
    {
        QFETCH(QByteArray, props);
        QFETCH(QString, part);
        // In most proportional fonts a 1 is narrower than an 8, so "11" against "88" and "$111.11"
        // against "$888.88" show at once whether the digits have one width. The stepper row varies
        // the quantity and keeps the price fixed; the others do the reverse.
        const bool count = part == u"cardStepperQuantity";
        QQuickItem *narrow = load(kImport + "PosMenuItemCard { name: \"Tea\"; " + props
                                      + (count ? "priceAmount: \"$1.00\"; cartQuantity: 11 }" : "priceAmount: \"$111.11\" }"),
                                  QSize(400, 400));
        QVERIFY(narrow);
        QQuickItem *wide = load(kImport + "PosMenuItemCard { name: \"Tea\"; " + props
                                    + (count ? "priceAmount: \"$1.00\"; cartQuantity: 88 }" : "priceAmount: \"$888.88\" }"),
                                QSize(400, 400));
        QVERIFY(wide);
        // Both cards are loaded by now and have parts of the same names, so each search is limited
        // to its own card. A search of the window could return the same part twice and compare it
        // with itself.
        QQuickItem *narrowPart = find(part, narrow);
        QQuickItem *widePart = find(part, wide);
        QVERIFY(narrowPart && widePart);
        // Makes sure that the measured item is the one showing the figure. Together with the check
        // for a width above zero it keeps two empty texts from passing as equal.
        QCOMPARE(narrowPart->property("text").toString(), count ? QStringLiteral("11") : QStringLiteral("$111.11"));
        QVERIFY(narrowPart->implicitWidth() > 0);
        QCOMPARE(narrowPart->implicitWidth(), widePart->implicitWidth());
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    void typedSearchFiltersAndTheRailEndsIt()
    {
        ctl_fixture::Rig rig;
        PosController &controller = start(rig);
        PosCatalogLayoutSettings layout;
        engine->rootContext()->setContextProperty("testController", &controller);
        engine->rootContext()->setContextProperty("testLayout", &layout);
        // The categories are put on top because the second half of the test taps a category chip.
        QQuickItem *view = load(kImport
                                    + "PosCatalogView { controller: testController; catalogLayout: testLayout; "
                                      "categoriesOnTop: true }",
                                QSize(1280, 800));
        QVERIFY(view);
        QVERIFY(atRest());
        auto *field = view->property("searchField").value<QQuickItem *>();
        QVERIFY(field);
        auto *input = field->property("input").value<QQuickItem *>();
        // The keys are sent to the window, which passes them to the item with the focus; without
        // this line the typed text would reach no field.
        input->forceActiveFocus();
        for (const char key : QByteArray("dosa"))
            QTest::keyClick(window, key);
        // The query is waited for, so the test does not depend on how soon typing is handed to the
        // controller.
        QTRY_COMPARE(controller.searchQuery(), QStringLiteral("dosa"));
        QTRY_VERIFY(find("catalogResultsHeading"));
        QCOMPARE(find("catalogResultsHeading")->property("text").toString(), QStringLiteral("Results for \"dosa\""));
        // Of the fixture's six items only Masala Dosa matches, and it does so although the text
        // was typed in lower case.
        QCOMPARE(find("catalogGrid")->property("count").toInt(), 1);
        QVERIFY(!find("catalogCategoryHeading"));

        // Enter keeps the text as the filter until the scan dispatch handles it.
        QSignalSpy submitted(view, SIGNAL(searchSubmitted(QString)));
        // The signal is declared in QML, so the spy names it by its text signature. Enter must
        // send it exactly once, and the field keeps its text because the view leaves the clearing
        // to whoever handles the signal.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(submitted.size(), 1);
        QCOMPARE(field->property("text").toString(), QStringLiteral("dosa"));
        // The register's dispatch, once it handled a text, empties the search.
        QVERIFY(QMetaObject::invokeMethod(view, "clearSearch"));
        // Read without waiting: clearSearch has to empty the field and the controller's query
        // before it returns.
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(controller.searchQuery(), QString());
        // Typed again without setting the focus, so this also checks that clearing the search
        // leaves the cursor in the field.
        for (const char key : QByteArray("dosa"))
            QTest::keyClick(window, key);
        QTRY_COMPARE(controller.searchQuery(), QStringLiteral("dosa"));

        // A chip ends the search: the field empties and the category shows.
        QQuickItem *chips = find("categoryChips");
        QVERIFY(chips);
        QList<QQuickItem *> entries;
        // The chips are collected by a walk over child items, since find() gives back one item and
        // the test needs all of them to pick by place.
        QList<QQuickItem *> queue{chips};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == QLatin1String("categoryChip"))
                entries << item;
            queue << item->childItems();
        }
        // One chip more than the menu has categories, so the second category, Drinks, is the third
        // chip.
        QCOMPARE(entries.size(), 3);
        // The order of child items is not promised to be the order on the screen, so the chips are
        // sorted by x before one is picked by its place.
        std::sort(entries.begin(), entries.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
        tap(entries.at(2)); // Drinks
        // 12 is the fixture's id for Drinks. The cast is needed because QCOMPARE wants the same
        // type on both sides.
        QTRY_COMPARE(controller.selectedCategoryIdValue(), qint64(12));
        QCOMPARE(controller.searchQuery(), QString());
        QTRY_COMPARE(field->property("text").toString(), QString());
        // Drinks holds only Tea, so the count is 1, the same as for the search before. The count
        // alone would not show that the search ended; the category heading below, absent during a
        // search, does.
        QTRY_COMPARE(find("catalogGrid")->property("count").toInt(), 1);
        QTRY_VERIFY(find("catalogCategoryHeading"));
        qDeleteAll(made);
        made.clear();
    }

    // After a restart the screen is up before the menu is read: the popular
    // strip that comes with it shows at the top of "All items".
    void popularStripThatArrivesAfterTheScreenIsInView()
    {
        // start() is not used here because it initializes the controller before it returns. This
        // test needs the pause between make() and initialize() to load the view on a controller
        // that has no menu yet.
        ctl_fixture::Rig rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session(42, true));
        rig.answerMe(ctl_fixture::profileJson({"access_pos"}, true));
        QJsonObject boot = bootstrap(categories(), QJsonArray{item(2, "Masala Dosa", 100), item(6, "Tea", 20)});
        boot.insert("permissions", QJsonArray{"access_pos"});
        rig.answerBootstrap(boot);
        PosController &controller = rig.make();
        PosCatalogLayoutSettings layout;
        // The view goes before the controller and the layout, also on a failure.
        const auto dropView = qScopeGuard([this] {
            qDeleteAll(made);
            made.clear();
        });
        engine->rootContext()->setContextProperty("testController", &controller);
        engine->rootContext()->setContextProperty("testLayout", &layout);
        QVERIFY(load(kImport + "PosCatalogView { controller: testController; catalogLayout: testLayout }",
                     QSize(1024, 700)));
        QVERIFY(atRest());
        // Confirms the starting point: if the strip were already there, the rest of the test would
        // say nothing about a late arrival.
        QVERIFY(!find("catalogPopularStrip"));

        posWait(controller.initialize());
        QTRY_VERIFY(find("catalogPopularStrip"));
        QQuickItem *grid = find("catalogGrid");
        QQuickItem *strip = find("catalogPopularStrip");
        QVERIFY(atRest());
        // The strip must lie completely within the visible part of the grid, with no slack. A grid
        // that kept its old scroll position when the strip was added on top would show the items
        // and leave the strip above its upper edge.
        const QRectF shown = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height()));
        const QRectF placed = strip->mapRectToScene(QRectF(0, 0, strip->width(), strip->height()));
        QVERIFY2(shown.contains(placed), qPrintable(QStringLiteral("strip %1..%2, grid %3..%4")
                                                        .arg(placed.top()).arg(placed.bottom())
                                                        .arg(shown.top()).arg(shown.bottom())));
        // The two popular items given to the bootstrap, Masala Dosa and Tea.
        QCOMPARE(find("catalogPopularList")->property("count").toInt(), 2);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    void photosComeFromTheServerWithoutSessionHeaders()
    {
        ctl_fixture::Rig rig;
        // The server is asked under /media/ for both spellings used below: the image_url
        // "items/ok.png" arrives as /media/items/ok.png, and "/storage/items/missing.png" as
        // /media/items/missing.png.
        rig.server.setReply("GET", "/media/items/ok.png", FakeReply::raw(200, pngBytes(), "image/png"));
        rig.server.setReply("GET", "/media/items/missing.png", FakeReply::raw(404, "{}", "application/json"));
        // A name with image markup must stay text: no request for its picture.
        const QString markup = QStringLiteral("<img src=\"%1/markup.png\"> Tag test").arg(rig.server.url());
        const QJsonArray cats{QJsonObject{
            {"id", 11},
            {"name", "Mains"},
            {"items", QJsonArray{item(1, "Photo dish", 10, {{"image_url", "items/ok.png"}}),
                                 item(2, "Lost photo", 10, {{"image_url", "/storage/items/missing.png"}}),
                                 item(3, markup, 10)}}}};
        PosController &controller = start(rig, bootstrap(cats));
        PosCatalogLayoutSettings layout;
        engine->rootContext()->setContextProperty("testController", &controller);
        engine->rootContext()->setContextProperty("testLayout", &layout);
        QQuickItem *view = load(kImport + "PosCatalogView { controller: testController; catalogLayout: testLayout }",
                                QSize(1280, 800));
        QVERIFY(view);

        // The popular strip and the grid ask at their own sizes.
        QTRY_VERIFY(!rig.server.requestsTo("GET", "/media/items/ok.png").isEmpty());
        QTRY_VERIFY(!rig.server.requestsTo("GET", "/media/items/missing.png").isEmpty());
        // The photo shows; the 404 falls back to the colour tile.
        QTRY_VERIFY(find("photoTile"));
        // Both tiles must be found in the same view, so one missing photo does not turn the other
        // cards to colour.
        QTRY_VERIFY(find("colorTile"));
        QQuickItem *photo = find("cardPhoto");
        QVERIFY(photo);
        QTRY_COMPARE(photo->property("status").toInt(), 1); // Image.Ready
        // Only photo requests are looked at. The controller's own calls go to the same server and
        // are not what this rule is about.
        for (const RecordedRequest &request : rig.server.requests()) {
            if (!request.path.startsWith("/media/"))
                continue;
            QVERIFY2(!request.hasHeader("Authorization"), request.path.constData());
            QVERIFY(!request.hasHeader("X-Restaurant-Id"));
        }
        QVERIFY(atRest()); // every image the cards ask for is asked by now
        QCOMPARE(rig.server.requestsTo("GET", "/markup.png").size(), 0);
        // Image reports the 404 it was given; nothing else may be said.
        capturedWarnings.removeIf([](const QString &w) { return w.contains(QLatin1String("missing.png")); });
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
        qDeleteAll(made);
        made.clear();
    }

    // Once the item is in the ticket a long name stays whole in a 1024 x 700
    // cell (the stepper gives way to the quantity badge where both do not
    // fit), in English and Spanish; the photo runs flush to the frame.
    void namesStayWholeInTheTicket_data()
    {
        QTest::addColumn<QByteArray>("props");
        QTest::addColumn<bool>("photo");
        const QByteArray cell = "width: 125.5; height: 130; cartQuantity: 1; showStepper: true; priceAmount: \"$8.50\"; ";
        const QByteArray photo = "photoUrl: \"qrc:/widgets/icons/restaurant_menu.svg\"; ";
        // Two names in two forms give four rows. The second column tells the test whether there is
        // an image area to measure.
        for (const char *name : {"Tomato Bruschetta", "Bruschetta de tomate"}) {
            const QByteArray named = cell + "name: \"" + name + "\"; ";
            QTest::addRow("photo, %s", name) << named + photo << true;
            QTest::addRow("colour, %s", name) << named + "showImages: false" << false;
        }
    }
    void namesStayWholeInTheTicket()
    {
        QFETCH(QByteArray, props);
        QFETCH(bool, photo);
        QQuickItem *card = load(kImport + "PosMenuItemCard { " + props + " }", QSize(300, 300));
        QVERIFY(card);
        QVERIFY(atRest());
        QQuickItem *name = find("cardName");
        QVERIFY(name);
        // Text sets this property when it had to elide, so it catches a shortened name that the
        // text property, which keeps the full string, would hide.
        QVERIFY2(!name->property("truncated").toBool(), qPrintable(name->property("text").toString()));
        if (photo) {
            QQuickItem *area = find("cardImageArea");
            QVERIFY(area);
            // The photo may be inset by no more than the border of a selected card. The width
            // check then asks for the same inset on the right: with an x of 1.5 in a card 125.5
            // wide, the area must be 122.5.
            QVERIFY(area->x() <= 1.5 && area->y() <= 1.5);
            QCOMPARE(area->width(), card->width() - 2 * area->x());
            QCOMPARE(area->property("cornerRadius").toReal(), 18.5); // selected: 1.5 px border
        }
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // Under a GPU renderer the photo's top corners follow the frame's rounding:
    // the mask's shader must load and read the mask (a broken one draws the
    // photo square, or not at all).
    void photoCornersAreRounded()
    {
        if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            QSKIP("the software renderer clips photos square");
        // The directory and its file are deleted when this object goes, so it stays in scope until
        // the last check.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("photo.png"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pngBytes()) > 0);
        // Closing writes out what is still buffered. Without it the image could read an incomplete
        // file.
        file.close();
        QQuickItem *card = load(kImport + "PosMenuItemCard { width: 170; height: 200; name: \"Thali\"; "
                                          "priceAmount: \"$9.00\"; photoUrl: \""
                                    + QUrl::fromLocalFile(file.fileName()).toEncoded() + "\" }",
                                QSize(300, 300));
        QVERIFY(card);
        QTRY_VERIFY(find("cardPhoto") && find("cardPhoto")->property("status").toInt() == 1); // Image.Ready
        QQuickItem *area = find("cardImageArea");
        QVERIFY(area);
        const QColor photo("#F97316");
        // Grabs the window anew on each call, so the waiting check below looks at the current
        // frame every time and not at the first one.
        const auto pixel = [&](qreal x, qreal y) {
            return window->grabWindow().pixelColor(area->mapToScene(QPointF(x, y)).toPoint());
        };
        // Adds up the differences of the three channels, which allows for slight changes by
        // scaling and blending. Against #F97316 (249, 115, 22), a colour 7 off in each channel
        // gives 21 and passes; 8 off gives 24 and does not.
        const auto near = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 24;
        };
        // The centre comes first and must show the photo's colour. Otherwise a photo that was not
        // drawn at all would pass the corner check below.
        QTRY_VERIFY2(near(pixel(area->width() / 2, area->height() / 2), photo),
                     qPrintable(pixel(area->width() / 2, area->height() / 2).name()));
        // One pixel in from the top left and the top right corner of the image area, where the
        // rounding has to have cut the photo away. The bottom corners are not looked at.
        for (const QPointF corner : {QPointF(1, 1), QPointF(area->width() - 2, 1)})
            QVERIFY2(!near(pixel(corner.x(), corner.y()), photo), qPrintable(pixel(corner.x(), corner.y()).name()));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // A register started offline shows initials; its photos come once the
    // server is back, without a new menu.
    void photoComesBackWithTheServer()
    {
        ctl_fixture::Rig rig;
        // Made before the card is loaded, so that the line about the failed picture is logged
        // while the recorder exists.
        const InfoLogRecorder log;
        rig.server.setReply("GET", "/media/items/late.png", FakeReply::raw(503, "{}", "application/json"));
        // The object is local but the engine is not, so the context property is set back to null
        // at the end of the test.
        FakeConnectivity connectivity;
        engine->rootContext()->setContextProperty("ConnectivityService", &connectivity);
        const QByteArray url = (rig.server.url() + "/media/items/late.png").toUtf8();
        QQuickItem *card = load(kImport + "PosMenuItemCard { width: 170; height: 200; name: \"Late dish\"; "
                                          "initials: \"LD\"; priceAmount: \"$9.00\"; photoUrl: \"" + url + "\" }",
                                QSize(300, 300));
        QVERIFY(card);
        QTRY_VERIFY(card->property("imageFailed").toBool());
        // The server is mended while the register still counts as offline. The answer has to be in
        // place before setOnline(true), because that signal is what makes the card ask again.
        rig.server.setReply("GET", "/media/items/late.png", FakeReply::raw(200, pngBytes(), "image/png"));
        // The log names the picture that failed, whatever the image itself says.
        QTRY_VERIFY2(log.anyStartsWith(QStringLiteral("Picture %1 not loaded: ").arg(QString::fromUtf8(url))),
                     qPrintable(InfoLogRecorder::lines().join('\n')));
        connectivity.setOnline(true);
        // The failed flag goes first and the status follows when the picture has loaded, so both
        // are waited for separately.
        QTRY_VERIFY(!card->property("imageFailed").toBool());
        QTRY_VERIFY(find("cardPhoto") && find("cardPhoto")->property("status").toInt() == 1); // Image.Ready
        capturedWarnings.removeIf([](const QString &w) { return w.contains(QLatin1String("late.png")); });
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
        // The card is deleted before the property becomes null, so no binding is left that would
        // read online from nothing.
        qDeleteAll(made);
        made.clear();
        engine->rootContext()->setContextProperty("ConnectivityService", nullptr);
    }

    // A photo the card showed stays while its server is away, whatever draws
    // the card again: a tap that selects it keeps the loaded picture, a new
    // size takes the copy kept on disk.
    void photoStaysThroughAnOutage_data()
    {
        // The row names a card property and the value to give it. The last column says whether
        // that change makes the image load again: a new quantity does not, a new width does.
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("selected by a tap") << QByteArray("cartQuantity") << QVariant(1) << false;
        QTest::newRow("drawn at a new width") << QByteArray("width") << QVariant(230) << true;
    }
    void photoStaysThroughAnOutage()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(bool, reloads);
        // A server of its own and no register: the card gets a plain address, and the test is free
        // to close the server under it.
        FakePosServer server;
        QVERIFY(server.listen());
        const QByteArray url = photoAddress(server);
        server.setReply("GET", QUrl(url).path().toUtf8(), FakeReply::raw(200, pngBytes(), "image/png"));
        QQuickItem *card = load(photoCard("width: 170; height: 200", url), QSize(300, 300));
        QVERIFY(card);
        QTRY_VERIFY(find("cardPhoto") && find("cardPhoto")->property("status").toInt() == 1); // Image.Ready
        // The spy is attached only after the photo is ready, so it holds nothing but changes
        // caused by the step below.
        QSignalSpy statuses(find("cardPhoto"), SIGNAL(statusChanged(QQuickImageBase::Status)));

        // The port is read while the server is still listening, and the server is closed before
        // held_port takes the port over. The guard gives it back however the test ends.
        const quint16 port = server.port();
        server.close();
        QVERIFY(held_port::hold(port));
        const auto releasePort = qScopeGuard([port] { held_port::release(port); });
        // Set by name from C++, as the row asks: the width goes from 170 to 230, or the quantity
        // from its default to 1.
        card->setProperty(property.constData(), value);
        // Only a reload gives something to wait for. In the other row the scene is left to settle,
        // and the comparison below then proves that the image's status did not change at all.
        if (reloads)
            QTRY_VERIFY(!statuses.isEmpty());
        QVERIFY(atRest());
        QCOMPARE(!statuses.isEmpty(), reloads);
        // With the server closed, a card that went back to the network would fail here and fall
        // back to its initials.
        QVERIFY(!card->property("imageFailed").toBool());
        QVERIFY(find("photoTile"));
        QTRY_COMPARE(find("cardPhoto")->property("status").toInt(), 1);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A card whose photo could not be fetched shows it once its server answers
    // again, though the register never saw itself offline.
    void failedPhotoComesWhenTheServerAnswers_data()
    {
        // The second column tells the two kinds of failure apart: true is a server that answers
        // with 503, false is one where nothing listens. Both must lead to a later retry, unlike
        // the 404 in refusedPhotoIsNotAskedAgain.
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<bool>("answers");
        const QByteArray photoTile = "width: 170; height: 200";
        QTest::newRow("photo tile, no answer") << photoTile << false;
        QTest::newRow("photo tile, server error") << photoTile << true;
        QTest::newRow("handheld row, no answer") << QByteArray("handheld: true; width: 300; height: 84") << false;
        QTest::newRow("handheld tile, no answer")
            << QByteArray("handheld: true; handheldGrid: true; width: 180; height: 210") << false;
    }
    void failedPhotoComesWhenTheServerAnswers()
    {
        QFETCH(QByteArray, card);
        QFETCH(bool, answers);
        // Keeps the short retry interval until the test ends; with the normal one the waits below
        // could be too short to see a retry.
        const auto restore = quickPictureRetry();
        FakePosServer server;
        QVERIFY(server.listen());
        // The address contains the port, so both are taken while the server listens. The card
        // keeps this address through the whole outage.
        const quint16 port = server.port();
        const QByteArray url = photoAddress(server);
        const QByteArray path = QUrl(url).path().toUtf8();
        if (answers) {
            server.setReply("GET", path, FakeReply::raw(503, "{}", "application/json"));
        } else {
            server.close();
            QVERIFY(held_port::hold(port));
        }
        QQuickItem *shown = load(photoCard(card, url), QSize(320, 320));
        QVERIFY(shown);
        QTRY_VERIFY(shown->property("imageFailed").toBool());
        // The server is asked again meanwhile and is still away: the card must
        // not change, so only time can pass here (several retry intervals).
        QTest::qWait(200);
        // At 40 ms an interval, the 200 ms leave room for about five retries, and none of them may
        // clear the flag while the server is still failing.
        QVERIFY(shown->property("imageFailed").toBool());

        if (!answers) {
            // The server has to come back on the same port, since the card's address names it, and
            // listening there is possible only once the hold is released.
            held_port::release(port);
            QVERIFY(server.listen(port));
        }
        server.setReply("GET", path, FakeReply::raw(200, pngBytes(), "image/png"));
        QTRY_VERIFY(find("cardPhoto") && find("cardPhoto")->property("status").toInt() == 1); // Image.Ready
        // The card must leave its fallback by itself: nothing in the test touches it after the
        // server is back.
        QVERIFY(!shown->property("imageFailed").toBool());
        // The image's own warning names the failed photo, or only the reason.
        capturedWarnings.removeIf([&](const QString &w) {
            // When nothing listens, the image may print only the reason, without an address. That
            // second form is matched by its full ending, so other warnings of the same component
            // still fail the test.
            return w.contains(QString::fromUtf8(url)) || w.endsWith(QLatin1String("QML PosMenuItemPhoto: Connection refused"));
        });
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A photo the server refused is not waited for: nobody asks for it again,
    // and a second card is answered from memory, naming the photo.
    void refusedPhotoIsNotAskedAgain()
    {
        // With a retry every 40 ms, a wrong second request would come within the wait below and
        // not after the test is over.
        const auto restore = quickPictureRetry();
        FakePosServer server;
        QVERIFY(server.listen());
        const QByteArray url = photoAddress(server);
        const QByteArray path = QUrl(url).path().toUtf8();
        server.setReply("GET", path, FakeReply::raw(404, "{}", "application/json"));
        QQuickItem *card = load(photoCard("width: 170; height: 200", url), QSize(300, 300));
        QVERIFY(card);
        QTRY_VERIFY(card->property("imageFailed").toBool());
        // Same address, other size. This card has to fail as well, and the count of one GET below
        // shows that it did so without a request of its own.
        QQuickItem *again = load(photoCard("width: 150; height: 180", url), QSize(300, 300));
        QVERIFY(again);
        QTRY_VERIFY(again->property("imageFailed").toBool());
        // Nothing may ask for the refused photo again: only time can pass here
        // (several retry intervals).
        QTest::qWait(300);
        QVERIFY(card->property("imageFailed").toBool());
        // The single GET is the first card's. HEAD is counted too, so a retry that merely probes
        // the address would also be noticed; 300 ms are time for seven intervals of 40 ms.
        QCOMPARE(server.requestsTo("GET", path).size(), 1);
        QCOMPARE(server.requestsTo("HEAD", path).size(), 0);
        capturedWarnings.removeIf([&](const QString &w) { return w.contains(QString::fromUtf8(url)); });
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    void layoutPickerStoresTheTappedRow()
    {
        PosCatalogLayoutSettings layout;
        engine->rootContext()->setContextProperty("testLayout", &layout);
        // Attached before the first tap, so the spy counts every change the picker makes.
        QSignalSpy changes(&layout, &PosCatalogLayoutSettings::changed);
        QQuickItem *picker = load(kImport + "PosCatalogLayoutPicker { catalogLayout: testLayout }", QSize(800, 600));
        QVERIFY(picker);
        QVERIFY(atRest());
        QList<QQuickItem *> rows;
        QList<QQuickItem *> queue{picker};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == QLatin1String("layoutRow"))
                rows << item;
            queue << item->childItems();
        }
        // Three layouts, with the first chosen as long as nothing else was stored. The rows are
        // used in the order in which the walk finds them.
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows.at(0)->property("chosen").toBool());
        tap(rows.at(1));
        QCOMPARE(layout.layout(), PosCatalogLayout::ColorCards);
        // The mark follows the settings object through a binding, so it is waited for; once it has
        // moved, the old row must have lost it.
        QTRY_VERIFY(rows.at(1)->property("chosen").toBool());
        QVERIFY(!rows.at(0)->property("chosen").toBool());
        tap(rows.at(1)); // the current one again: nothing changes
        // Two taps but one signal: choosing the layout that is already set must not be reported as
        // a change.
        QCOMPARE(changes.size(), 1);
    }

    void setupTilesFollowTheWidth_data()
    {
        // The widths lie on both sides of each limit. At 420 the form becomes medium and the
        // features appear, at 650 it becomes wide but keeps two tiles in a row, and only at 680
        // does it get three.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("perRow");
        QTest::addColumn<bool>("features");
        QTest::newRow("419") << 419 << "narrow" << 1 << false;
        QTest::newRow("420") << 420 << "medium" << 2 << true;
        QTest::newRow("649") << 649 << "medium" << 2 << true;
        QTest::newRow("650") << 650 << "wide" << 2 << true;
        QTest::newRow("680") << 680 << "wide" << 3 << true;
    }

    void setupTilesFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, form);
        QFETCH(int, perRow);
        QFETCH(bool, features);
        QQuickItem *setup = load(kImport + "PosEmptyMenuSetup { }", QSize(width, 800));
        QVERIFY(setup);
        // The screen publishes what it derived from its width as a map, so the rules are checked
        // first and the placed tiles are counted against them further down.
        const QVariantMap rules = setup->property("rules").toMap();
        QCOMPARE(rules.value("form").toString(), form);
        QCOMPARE(rules.value("tilesPerRow").toInt(), perRow);
        QCOMPARE(rules.value("showFeatures").toBool(), features);
        // The tiles of the first row share its y; the next row starts lower.
        QList<QQuickItem *> tiles;
        QList<QQuickItem *> queue{setup};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == QLatin1String("setupTile"))
                tiles << item;
            queue << item->childItems();
        }
        // There are four tiles at every width: one per row at 419, two and two from 420, and three
        // with one below at 680.
        QCOMPARE(tiles.size(), 4);
        int firstRow = 0;
        // qFuzzyCompare works relative to the size of its values and is of no use near zero, where
        // the first row may lie. Adding 1 to both sides avoids that. The first tile is compared
        // with itself, so the count starts from one.
        for (QQuickItem *tile : tiles)
            firstRow += qFuzzyCompare(tile->y() + 1, tiles.first()->y() + 1) ? 1 : 0;
        QCOMPARE(firstRow, perRow);
        // Without back-office access: the note, and tiles that do nothing.
        QVERIFY(find("setupAskManager"));
        // actionsEnabled is left unset in this scene, so the tap on a tile must not send the
        // signal.
        QSignalSpy triggered(setup, SIGNAL(actionTriggered(QString)));
        tap(tiles.first());
        QCOMPARE(triggered.size(), 0);
    }
};

// With the test runner's macros in force this registers the class with the shared main() and asks
// for the full application object. The moc output is included below because the Q_OBJECT classes
// are declared in this source file and not in a header.
QTEST_MAIN(TestCatalogQml)
#include "tst_catalog_qml.moc"

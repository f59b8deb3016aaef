/*
 * Checks the catalog part of a register screen, from its pure rules up to its behaviour over a
 * running controller. The first half feeds tables of sizes, names, prices and schedules to static
 * functions and to the card rules object, with no register behind them. The second half turns
 * fixture JSON into a ready controller, puts a catalog state over it, acts on either one and reads
 * the outcome from the grid model, the cart and the recorded questions. Coroutines are run to
 * their end with posWait before results are compared. The translation store, the payment sessions
 * and the toast host are process-wide, so what one test leaves there is visible to the next.
 */
#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include "catalog_fixture.h"
#include "l10n/pos_translation_store.h"
#include "payments/payment_session_manager.h"
#include "providers/pos_catalog_layout_settings.h"
#include "screens/register/catalog/outside_schedule.h"
#include "screens/register/catalog/pos_catalog_state.h"
#include "screens/register/catalog/pos_menu_item_card_rules.h"
#include "utils/formatting.h"
#include "widgets/pos_toast_host.h"

using namespace catalog_fixture;

namespace {

// The confirmation dialog's double: records each question, answers as told.
struct RecordingConfirm
{
    // Shared with the function handed out, so a test can still read the questions here after the
    // function was copied or moved into a state object.
    std::shared_ptr<QList<PosConfirmRequest>> asked = std::make_shared<QList<PosConfirmRequest>>();
    // Read once, when function() is called. Set it before that call, because a later change does
    // not reach a function already handed out.
    bool answer = true;

    // Copies the list pointer and the reply into the lambda instead of capturing this, so the
    // returned function does not depend on this struct staying alive.
    PosConfirmFunction function() const
    {
        auto seen = asked;
        const bool reply = answer;
        // A coroutine lambda keeps its captures in the closure, not in the coroutine frame. This
        // body never suspends, so both captures are used before the call returns.
        return [seen, reply](PosConfirmRequest request) -> QCoro::Task<bool> {
            seen->append(request);
            co_return reply;
        };
    }
};

// The tables carry items as QJsonObject, a type Qt's meta-type system already knows, and the items
// are parsed here when a test needs them.
MenuItem itemFrom(const QJsonObject &json) { return MenuItem::fromJson(json); }

// Returns a copy of the first item with this id, or nullopt when the menu has none. Several
// callers dereference the result unchecked, so the ids they pass must exist in the fixture menu.
std::optional<MenuItem> findItem(const PosController &controller, qint64 id)
{
    for (const MenuItem &item : controller.flatItems()) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

// The ready register with a catalog state over it.
struct CatalogRig
{
    // The order of these members matters. The controller reference is bound by starting rig, so
    // rig must be built first, and on destruction state goes before rig, so the catalog never
    // outlives the register under it.
    ctl_fixture::Rig rig;
    PosController &controller;
    PosCatalogState state;

    // With no arguments this gives the fixture's standard menu and a user holding just access_pos.
    // Tests replace the menu or the permissions when those are what they examine.
    explicit CatalogRig(const QJsonObject &boot = bootstrap(), const QStringList &permissions = {"access_pos"})
        : controller(start(rig, boot, permissions))
    {
        state.setController(&controller);
    }
};

} // namespace

// Qt Test runs the private slots as test functions and pairs a slot with its table by name:
// gridColumns() runs once for each row that gridColumns_data() adds. Renaming one without the
// other breaks the pair.
class TestCatalogState : public QObject
{
    Q_OBJECT

private slots:
    // --- Grid sizing ---

    void gridColumns_data()
    {
        // The rows sit in pairs on both sides of a step, and the lower bound belongs to the larger
        // count: 1040 gives 6 columns and 1039 gives 5, with further steps at 860, 540 and 380.
        // Handheld gives 2 at both 599 and 220, although 599 would give 4 on a register.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("handheld");
        QTest::addColumn<int>("columns");
        QTest::newRow("1040") << 1040.0 << false << 6;
        QTest::newRow("1039") << 1039.0 << false << 5;
        QTest::newRow("860") << 860.0 << false << 5;
        QTest::newRow("859") << 859.0 << false << 4;
        QTest::newRow("540") << 540.0 << false << 4;
        QTest::newRow("539") << 539.0 << false << 3;
        QTest::newRow("380") << 380.0 << false << 3;
        QTest::newRow("379") << 379.0 << false << 2;
        QTest::newRow("handheld wide") << 599.0 << true << 2;
        QTest::newRow("handheld narrow") << 220.0 << true << 2;
    }

    void gridColumns()
    {
        QFETCH(qreal, width);
        QFETCH(bool, handheld);
        QFETCH(int, columns);
        QCOMPARE(PosCatalogState::gridColumns(width, handheld), columns);
    }

    void gridCellHeight_data()
    {
        QTest::addColumn<qreal>("body");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("handheld");
        QTest::addColumn<bool>("images");
        QTest::addColumn<qreal>("height");
        // Fixed 130 px: a 900..1100 px wide window at least 700 px high.
        QTest::newRow("1000x800 images") << 600.0 << QSizeF(1000, 800) << false << true << 130.0;
        // The same window and body as the row before but without images. The fixed height applies
        // to both card styles, so the 0.9 ratio of colour cards must not show here.
        QTest::newRow("1000x800 colour") << 600.0 << QSizeF(1000, 800) << false << false << 130.0;
        QTest::newRow("900x700") << 500.0 << QSizeF(900, 700) << false << true << 130.0;
        QTest::newRow("1100x700") << 500.0 << QSizeF(1100, 700) << false << true << 130.0;
        // Otherwise the aspect ratio: 700 px body, 4 columns, cell 156.5 px.
        QTest::newRow("1101 wide") << 700.0 << QSizeF(1101, 800) << false << true << 156.5 / 0.8567;
        // One pixel short of the fixed range. A 700 px body falls in the 540 to 859 step, so it
        // has 4 columns; 4 cells of 156.5 px take 626 px and leave 74 px for spacing. Divided by
        // 0.8567, the width gives a height of about 182.68 px.
        QTest::newRow("899 wide") << 700.0 << QSizeF(899, 800) << false << true << 156.5 / 0.8567;
        QTest::newRow("699 high") << 700.0 << QSizeF(1000, 699) << false << true << 156.5 / 0.8567;
        // Colour cards use a factor of the width rather than the photo ratio: 0.9 * 156.5 = 140.85
        // px.
        QTest::newRow("colour 0.9 of width") << 700.0 << QSizeF(1280, 800) << false << false << 0.9 * 156.5;
        // Handheld: the handheld card extent, whatever the window.
        QTest::newRow("handheld 220") << 220.0 << QSizeF(220, 700) << true << true << 164.6;
        // The 1000 x 800 window would give a register cell the fixed 130 px, so this row shows
        // that the handheld rule is chosen ahead of the window rule.
        QTest::newRow("handheld 390") << 390.0 << QSizeF(1000, 800) << true << true << 203.236;
    }

    void gridCellHeight()
    {
        QFETCH(qreal, body);
        QFETCH(QSizeF, window);
        QFETCH(bool, handheld);
        QFETCH(bool, images);
        QFETCH(qreal, height);
        const qreal got = PosCatalogState::gridCellHeight(body, window.width(), window.height(), handheld, images);
        // Compared with a tolerance because expected heights such as 203.236 are rounded, while
        // QCOMPARE on qreal allows just a tiny relative difference. The message prints both
        // numbers, which a bare QVERIFY would not.
        QVERIFY2(qAbs(got - height) < 0.01, qPrintable(QStringLiteral("%1 != %2").arg(got).arg(height)));
    }

    void railColumnWidth()
    {
        // On a handheld the rail drops from 104 to 84 px below a width of 400, and 400 itself
        // still gets the wider one.
        QCOMPARE(PosCatalogState::railColumnWidth(false, 1280), 128.0);
        QCOMPARE(PosCatalogState::railColumnWidth(true, 400), 104.0);
        QCOMPARE(PosCatalogState::railColumnWidth(true, 399), 84.0);
    }

    void singleList()
    {
        // The single list starts strictly below 220 px and is for handhelds alone: at exactly 220
        // the two-column grid remains, and a register keeps its grid even at 100 px.
        QVERIFY(PosCatalogState::singleList(219, true));
        QVERIFY(!PosCatalogState::singleList(220, true));
        QVERIFY(!PosCatalogState::singleList(100, false));
    }

    // --- Card rules ---

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // A name without letters still needs something to draw, so blank and empty names both give
        // a question mark.
        QTest::newRow("blanks") << "   " << "?";
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("one word") << "Paneer" << "PA";
        QTest::newRow("one letter") << "P" << "P";
        // Several words give the first letters of the first and the last word, not of the first
        // two: "masala  dosa special" is MS, where the first two would give MD. The double space
        // must not count as an empty word.
        QTest::newRow("words") << "masala  dosa special" << "MS";
        QTest::newRow("tabs and padding") << "\t chai \n latte " << "CL";
    }

    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(PosMenuCard::initials(name), initials);
    }

    void pastel_data()
    {
        // Ids 3, 8 and 13 share a fill, so the palette repeats every 5 ids. The colour depends on
        // nothing but the id, so an item keeps it when the menu is reordered.
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("fill");
        QTest::newRow("0") << qint64(0) << "#d4f1fa";
        QTest::newRow("7") << qint64(7) << "#f8dcc8";
        // A negative id takes the colour of its absolute value: 7 % 5 = 2, and -7 must land on 2
        // as well. In C++ -7 % 5 is -2, which is no valid list index, and wrapping it upwards
        // would give 3, the green of id 3.
        QTest::newRow("-7") << qint64(-7) << "#f8dcc8";
        QTest::newRow("3") << qint64(3) << "#d4f0dc";
        QTest::newRow("8") << qint64(8) << "#d4f0dc";
        QTest::newRow("13") << qint64(13) << "#d4f0dc";
        QTest::newRow("4") << qint64(4) << "#fbf3c2";
    }

    void pastel()
    {
        QFETCH(qint64, id);
        QFETCH(QString, fill);
        QCOMPARE(PosMenuCard::pastelFill(id).name(), fill);
    }

    void priceText_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<double>("amount");
        QTest::newRow("plain") << item(1, "A", 100) << "" << 100.0;
        // The shown amount is the lowest of the item's own price and its variants' prices: 80 out
        // of 100, 80 and 120.
        QTest::newRow("variants below and above") << item(1, "A", 100, {{"variants", variants({80, 120})}})
                                                  << "FROM" << 80.0;
        // A price of 0 is a real price here and not a missing one, so it wins over 120 and 150 and
        // the card reads from zero.
        QTest::newRow("own price 0 is lowest") << item(1, "A", 0, {{"variants", variants({120, 150})}}) << "FROM"
                                               << 0.0;
        // Modifiers alone do not make the price a range, so there is no prefix and the item's own
        // 70 is shown.
        QTest::newRow("options only") << item(1, "A", 70, {{"modifiers", modifiers()}}) << "" << 70.0;
    }

    void priceText()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, prefix);
        QFETCH(double, amount);
        const PosMenuCard::PriceText text = PosMenuCard::priceText(itemFrom(json), QStringLiteral("INR"));
        QCOMPARE(text.prefix, prefix);
        // The expected text goes through formatMoney as well, so the test fixes which amount is
        // chosen and not how the currency is written.
        QCOMPARE(text.amount, formatMoney(QStringLiteral("INR"), amount));
        QCOMPARE(text.full(), prefix.isEmpty() ? text.amount : prefix + u' ' + text.amount);
    }

    void presentation_data()
    {
        // Handheld is decided first and then splits into grid or list. On a register the photo
        // tile needs both images switched on and a card that does not use a monogram; otherwise
        // the colour tile is drawn.
        QTest::addColumn<bool>("handheld");
        QTest::addColumn<bool>("handheldGrid");
        QTest::addColumn<bool>("showImages");
        QTest::addColumn<bool>("useMonogram");
        QTest::addColumn<QString>("name");
        QTest::newRow("photo") << false << false << true << false << "photoTile";
        QTest::newRow("no photo") << false << false << true << true << "colorTile";
        QTest::newRow("colour layout") << false << false << false << false << "colorTile";
        QTest::newRow("handheld grid") << true << true << true << false << "handheldTile";
        // Images are off and the monogram is on, a pair that means a colour tile on a register. On
        // a handheld list the answer is still the row.
        QTest::newRow("handheld list") << true << false << false << true << "handheldRow";
    }

    void presentation()
    {
        QFETCH(bool, handheld);
        QFETCH(bool, handheldGrid);
        QFETCH(bool, showImages);
        QFETCH(bool, useMonogram);
        QFETCH(QString, name);
        QCOMPARE(PosMenuCardRules::instance()->presentation(handheld, handheldGrid, showImages, useMonogram), name);
    }

    // A price is never cut: a tight row stacks "FROM", a tighter one gives the price its own line.
    void priceFit_data()
    {
        // The parts are summed against the row. With 30 + 45 + 28 = 103 against 97 the prefix has
        // to go above, because 45 + 28 = 73 still fits. Against 61 even 73 is too wide, so the
        // price takes its own line. Without a prefix, 73 against 70 goes straight to its own line.
        QTest::addColumn<qreal>("row");
        QTest::addColumn<qreal>("prefix");
        QTest::addColumn<qreal>("amount");
        QTest::addColumn<qreal>("trailing");
        QTest::addColumn<QString>("fit");
        QTest::newRow("room to spare") << 100.0 << 0.0 << 45.0 << 28.0 << "inline";
        QTest::newRow("FROM in a 1024 px cell") << 97.0 << 30.0 << 45.0 << 28.0 << "prefixAbove";
        QTest::newRow("FROM in an 860 px cell") << 61.0 << 30.0 << 45.0 << 28.0 << "ownLine";
        QTest::newRow("no prefix, no room") << 70.0 << 0.0 << 45.0 << 28.0 << "ownLine";
    }

    void priceFit()
    {
        QFETCH(qreal, row);
        QFETCH(qreal, prefix);
        QFETCH(qreal, amount);
        QFETCH(qreal, trailing);
        QFETCH(QString, fit);
        QCOMPARE(PosMenuCardRules::instance()->priceFit(row, prefix, amount, trailing), fit);
    }

    // What a tile of bounded height keeps: name, price and the mark's row
    // always, then a second name line, the stepper, the variant line, the monogram.
    void tilePlans_data()
    {
        // The inputs are the tile kind, the inner height, the height the price row needs and
        // whether a stepper or a variant line is wanted. The plan says what is left after the
        // space has been shared out by rank.
        QTest::addColumn<bool>("photoTile");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("priceRow");
        QTest::addColumn<bool>("stepper");
        QTest::addColumn<bool>("variants");
        QTest::addColumn<QVariantMap>("plan"); // only the keys compared
        // The 130 px cell of a 1024 x 700 window: 114 px inside the colour tile.
        QTest::newRow("colour, long name") << false << 114.0 << 34.0 << false << false
                                           << QVariantMap{{"mark", true}, {"nameLines", 2}, {"monogram", 0.0}};
        // In the ticket the long name stays whole; the quantity badge stands in for the stepper.
        QTest::newRow("colour, in the ticket") << false << 114.0 << 34.0 << true << false
                                               << QVariantMap{{"stepper", false}, {"nameLines", 2}};
        // With 38 px more than the row before, the stepper fits beside two name lines, so nothing
        // has to give way.
        QTest::newRow("colour, room for both") << false << 152.0 << 34.0 << true << false
                                               << QVariantMap{{"stepper", true}, {"nameLines", 2}};
        // At 89 px the second name line still outranks the stepper, and mark is expected to be off
        // as well.
        QTest::newRow("colour, strip leaves no stepper") << false << 89.0 << 34.0 << true << false
                                                         << QVariantMap{{"stepper", false}, {"nameLines", 2}, {"mark", false}};
        // A price on its own line raises the price row from 34 to 56 px. The variant line gives
        // way, while both name lines and mark stay.
        QTest::newRow("colour, price on its own line") << false << 114.0 << 56.0 << false << true
                                                       << QVariantMap{{"nameLines", 2}, {"variants", false}, {"mark", true}};
        // The monogram ranks last. It gets 0 px in the 114 px tile and 60 px here, where the
        // height is 152 px and no stepper takes the room.
        QTest::newRow("colour, popular strip") << false << 152.0 << 34.0 << false << false
                                               << QVariantMap{{"mark", true}, {"nameLines", 2}, {"monogram", 60.0}};
        QTest::newRow("photo, 130 px in the ticket") << true << 130.0 << 28.6 << true << false
                                                     << QVariantMap{{"stepper", true}, {"nameLines", 2}};
        // Ten pixels less than the row before costs the stepper but not the second name line, so
        // the limit for the stepper lies between 120 and 130 px.
        QTest::newRow("photo, 120 px in the ticket") << true << 120.0 << 28.6 << true << false
                                                     << QVariantMap{{"stepper", false}, {"nameLines", 2}};
        QTest::newRow("photo, 1280 px window with stepper") << true << 179.0 << 28.6 << true << false
                                                            << QVariantMap{{"stepper", true}};
        // The same height that holds a stepper does not hold the variant line, which ranks below
        // it.
        QTest::newRow("photo, 130 px with variants") << true << 130.0 << 28.6 << false << true
                                                     << QVariantMap{{"nameLines", 2}, {"variants", false}};
    }

    void tilePlans()
    {
        QFETCH(bool, photoTile);
        QFETCH(qreal, height);
        QFETCH(qreal, priceRow);
        QFETCH(bool, stepper);
        QFETCH(bool, variants);
        QFETCH(QVariantMap, plan);
        PosMenuCardRules *rules = PosMenuCardRules::instance();
        const QVariantMap got = photoTile ? rules->photoTile(height, priceRow, stepper, variants, true)
                                          : rules->colorTile(height, priceRow, stepper, variants, true);
        // Walks the expected map, so a row states just the keys it cares about. A key absent from
        // the result reads as an invalid QVariant, which equals neither false nor 0, so a misspelt
        // key fails instead of passing.
        for (auto it = plan.cbegin(); it != plan.cend(); ++it)
            QVERIFY2(got.value(it.key()) == it.value(), qPrintable(it.key() + " = " + got.value(it.key()).toString()));
    }

    void photoUrl_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("url"); // empty: none
        // The leading storage/ is replaced by /media/ on the server: storage/items/1.jpg becomes
        // /media/items/1.jpg.
        QTest::newRow("relative") << "storage/items/1.jpg" << "http://pos.test" << "http://pos.test/media/items/1.jpg";
        // An https path is already complete and is used as it is, so it works without a known
        // server.
        QTest::newRow("https") << "https://cdn.test/a.png" << "" << "https://cdn.test/a.png";
        QTest::newRow("blank") << "  " << "http://pos.test" << "";
        QTest::newRow("no server") << "items/1.jpg" << "" << "";
        // The server address must itself be a web address. With a file address as base there is no
        // photo at all.
        QTest::newRow("file server") << "items/1.jpg" << "file:///srv" << "";
        // A path with a scheme other than the web ones is treated as a plain name below /media/,
        // so the request goes to the server and no local file is opened.
        QTest::newRow("other scheme stays on the server") << "file:///etc/passwd" << "https://pos.test"
                                                          << "https://pos.test/media/file:///etc/passwd";
    }

    void photoUrl()
    {
        QFETCH(QString, path);
        QFETCH(QString, server);
        QFETCH(QString, url);
        MenuItem menuItem;
        menuItem.imageUrl = path;
        const std::optional<QString> got =
            PosMenuCard::photoUrl(menuItem, server.isEmpty() ? std::nullopt : std::optional<QString>(server));
        QCOMPARE(got.value_or(QString()), url);
    }

    // --- Outside-schedule confirmation ---

    void confirmOutsideSchedule_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("title"); // empty: no dialog
        QTest::addColumn<QString>("icon");
        const auto schedule = [](const QJsonObject &s) { return QJsonObject{{"schedule", s}}; };
        // Both reasons hold at once, and the switched-off one decides the wording. The schedule
        // question would suggest that the item comes back by itself at another time.
        QTest::newRow("off and hidden by schedule")
            << item(1, "Soup", 1, {{"is_available", false}, {"schedule", QJsonObject{{"hidden_reason", "schedule"}}}})
            << "Not available?" << "block";
        // The item carries no is_available flag here. A hidden_reason of off is enough to be
        // treated as switched off.
        QTest::newRow("available but hidden off") << item(1, "Soup", 1, schedule({{"hidden_reason", "off"}}))
                                                  << "Not available?" << "block";
        // The mode always does not overrule a hidden_reason of schedule, so the question is still
        // asked.
        QTest::newRow("always but hidden by schedule")
            << item(1, "Soup", 1, schedule({{"mode", "always"}, {"hidden_reason", "schedule"}})) << "Outside schedule?"
            << "schedule";
        QTest::newRow("scheduled and live") << item(1, "Soup", 1, schedule({{"mode", "scheduled"}, {"is_live_now", true}}))
                                            << "" << "";
        // The flag arrives as the string "false" and must be read as false. Taking any non-empty
        // string for true would skip the question.
        QTest::newRow("scheduled, not live") << item(1, "Soup", 1, schedule({{"mode", "scheduled"}, {"is_live_now", "false"}}))
                                             << "Outside schedule?" << "schedule";
        QTest::newRow("no schedule, no flag") << item(1, "Soup", 1) << "" << "";
    }

    void confirmOutsideSchedule()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, title);
        QFETCH(QString, icon);
        // Runs both answers for each row. Where no question is due, the result must be true even
        // with a dialog set to refuse, which shows that the dialog was not consulted.
        for (const bool answer : {true, false}) {
            RecordingConfirm confirm;
            confirm.answer = answer;
            const bool go = posWait(confirmOutsideScheduleIfNeeded(itemFrom(json), confirm.function()));
            QCOMPARE(confirm.asked->size(), title.isEmpty() ? 0 : 1);
            QCOMPARE(go, title.isEmpty() ? true : answer);
            if (!title.isEmpty()) {
                const PosConfirmRequest &asked = confirm.asked->first();
                QCOMPARE(asked.title, title);
                QCOMPARE(asked.icon.value_or(QString()), icon);
                QCOMPARE(asked.confirmLabel.value_or(QString()), QStringLiteral("Add anyway"));
                // The button must not be styled as destructive, since confirming just adds an item
                // to the ticket.
                QVERIFY(!asked.destructive);
            }
        }
    }

    void confirmNamesTheBaseName()
    {
        // The item carries a Hindi name next to its base name, and the message must still be built
        // from the base name.
        const QJsonObject json = item(1, "Soup", 1, {{"is_available", false},
                                                     {"translations", QJsonObject{{"hi", QJsonObject{{"name", "Shorba"}}}}}});
        const std::optional<PosConfirmRequest> request = outsideScheduleConfirmation(itemFrom(json));
        QVERIFY(request);
        QCOMPARE(request->message, QStringLiteral("Soup is marked not available. Add it to this ticket anyway?"));
    }

    // --- Item tap ---

    void itemTap_data()
    {
        // The ids belong to the fixture menu: 1 is plain, 2 has variants, 3 is outside its slot, 4
        // is switched off and 5 has options. The last three columns together show which road the
        // tap took.
        QTest::addColumn<qint64>("itemId");
        QTest::addColumn<bool>("alreadyOnTicket"); // a line with notes, so not merged
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("sheetsOpened");
        QTest::addColumn<qint64>("addedQuantity");

        QTest::newRow("plain item adds one") << qint64(1) << false << true << 0 << 0 << qint64(1);
        QTest::newRow("off slot, confirmed") << qint64(3) << false << true << 1 << 0 << qint64(1);
        QTest::newRow("off slot, cancelled") << qint64(3) << false << false << 1 << 0 << qint64(0);
        // The answer is set to refuse, yet one is added with no question asked. An item already on
        // the ticket was accepted once and is not asked about again.
        QTest::newRow("off slot, already on ticket") << qint64(3) << true << false << 0 << 0 << qint64(1);
        QTest::newRow("switched off, cancelled") << qint64(4) << false << false << 1 << 0 << qint64(0);
        QTest::newRow("switched off, already on ticket") << qint64(4) << true << false << 0 << 0 << qint64(1);
        // Nothing is added by the tap itself. The sheet is responsible for adding, and the opener
        // used in this test just records that it was called.
        QTest::newRow("variants open the sheet") << qint64(2) << false << true << 0 << 1 << qint64(0);
        QTest::newRow("options open the sheet") << qint64(5) << false << true << 0 << 1 << qint64(0);
    }

    void itemTap()
    {
        QFETCH(qint64, itemId);
        QFETCH(bool, alreadyOnTicket);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(int, sheetsOpened);
        QFETCH(qint64, addedQuantity);

        ctl_fixture::Rig rig;
        PosController &controller = start(rig);
        const std::optional<MenuItem> menuItem = findItem(controller, itemId);
        QVERIFY(menuItem);
        if (alreadyOnTicket) {
            CartLine noted;
            noted.item = *menuItem;
            noted.notes = QStringLiteral("no ice");
            controller.addToCart(noted);
        }
        // Taken after the noted line was added, so the difference below counts the tap alone: with
        // item 3 already on the ticket it goes from 1 to 2, which is 1 added.
        const qint64 before = controller.cartQtyForMenuItem(itemId);

        PosCatalogState state;
        state.setController(&controller);
        RecordingConfirm confirm;
        confirm.answer = answer;
        state.setConfirm(confirm.function());
        auto sheets = std::make_shared<QList<qint64>>();
        // Must be set before the tap. It records the id and finishes at once, so posWait below
        // does not wait for a real sheet.
        state.setModifierSheetOpener([sheets](MenuItem opened) -> QCoro::Task<void> {
            sheets->append(opened.id);
            co_return;
        });

        // Asking, opening the sheet and adding happen inside this coroutine, so the counts mean
        // something once it has finished.
        posWait(state.onItemTap(*menuItem));
        QCOMPARE(confirm.asked->size(), questions);
        QCOMPARE(sheets->size(), sheetsOpened);
        QCOMPARE(controller.cartQtyForMenuItem(itemId) - before, addedQuantity);
    }

    // A menu that reached the register with a price below zero never sells it:
    // the tap says why, and no other road puts such a line on the ticket.
    void aPriceBelowZeroIsNeverSold()
    {
        // A bare QObject serves as the toast layer, so the message can be read from the host
        // without any window.
        QObject layer;
        PosToastHost::instance()->attachLayer(&layer);
        ctl_fixture::Rig rig;
        PosController &controller = start(rig);
        // Built straight from JSON instead of being looked up in the controller's menu, so the
        // test does not depend on what the menu does with such an item.
        const MenuItem caesar = itemFrom(item(90, "Caesar Salad", -5));
        PosCatalogState state;
        state.setController(&controller);
        RecordingConfirm confirm;
        state.setConfirm(confirm.function());
        posWait(state.onItemTap(caesar));
        QCOMPARE(controller.cartQtyForMenuItem(90), qint64(0));
        // The refusal comes without a dialog. A question here would suggest that the user could
        // choose to sell the item anyway.
        QCOMPARE(confirm.asked->size(), 0);
        QCOMPARE(PosToastHost::instance()->message(),
                 QStringLiteral("Caesar Salad is priced below zero and cannot be sold. Correct its price in the menu."));
        // From here on the catalog state is bypassed. The controller has to refuse the line
        // itself, because other callers reach addToCart without a tap.
        CartLine line;
        line.item = caesar;
        controller.addToCart(line);
        // The item's own price of 9 is fine and the variant's -1 is not, so the check has to look
        // at the variant's price too.
        line.item = itemFrom(item(91, "Calamari", 9));
        // The optional must hold a value before the next line writes through it; writing through
        // an empty optional is undefined behaviour.
        line.variant = MenuVariant{};
        line.variant->price = -1;
        controller.addToCart(line);
        QVERIFY(controller.cart().isEmpty());
    }

    void tapAfterTheScreenWentAddsNothing()
    {
        ctl_fixture::Rig rig;
        PosController &controller = start(rig);
        // On the heap so that it can be deleted while its own coroutine is still suspended in the
        // dialog.
        auto *state = new PosCatalogState();
        state->setController(&controller);
        // The dialog is answered only after the catalog is gone.
        auto release = std::make_shared<QTimer>();
        // The timer is held by shared pointer from the test as well as from the lambda. Deleting
        // the state may drop the lambda's copy, and the test's copy then keeps the timer alive
        // until it has fired.
        release->setSingleShot(true);
        state->setConfirm([release](PosConfirmRequest) -> QCoro::Task<bool> {
            // The timer must be running before the wait begins, because QCoro does not suspend on
            // an inactive timer. The dialog would then answer before the state is deleted and the
            // test would prove nothing.
            release->start(10);
            co_await qCoro(release.get()).waitForTimeout();
            co_return true;
        });
        // QCoro tasks start at once, so this call returns with the tap suspended in the dialog.
        // Item 3 is outside its slot, which is what makes the tap ask in the first place.
        QCoro::Task<void> tap = state->onItemTap(*findItem(controller, 3));
        delete state;
        // A task can be moved but not copied. The dialog answers yes during this wait, and the
        // resumed tap has to notice that its state is gone before it touches any member.
        posWait(std::move(tap));
        QCOMPARE(controller.cartLineCount(), 0);
    }

    // --- Grid model over the controller ---

    void cartChangeSignalsOnlyTouchedRows()
    {
        CatalogRig rig{};
        PosController &controller = rig.controller;
        PosCatalogState &state = rig.state;
        PosCatalogGridModel *grid = state.gridModel();
        QCOMPARE(grid->rowCount(), 6);

        // Attached after the state was connected, so the first filling of the model is not
        // counted.
        QSignalSpy resets(grid, &QAbstractItemModel::modelReset);
        QSignalSpy changes(grid, &QAbstractItemModel::dataChanged);
        CartLine line;
        // Item 6 is the last of the six, in row 5, so a signal that wrongly covered the whole list
        // would show a first row of 0.
        line.item = *findItem(controller, 6);
        controller.addToCart(line);

        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().at(0).toModelIndex().row(), 5);
        QCOMPARE(changes.first().at(1).toModelIndex().row(), 5);
        // Qt reads an empty role list as everything changed. Requiring the quantity role to be
        // named, and the name role to be absent, keeps a cart change from refreshing whole cards.
        const QList<int> roles = changes.first().at(2).value<QList<int>>();
        QVERIFY(roles.contains(PosCatalogGridModel::CartQuantityRole));
        QVERIFY(!roles.contains(PosCatalogGridModel::NameRole));
        QCOMPARE(grid->data(grid->index(5), PosCatalogGridModel::CartQuantityRole).toLongLong(), 1);
        QVERIFY(grid->data(grid->index(5), PosCatalogGridModel::ShowStepperRole).toBool());

        // A change that is not the cart's touches no row.
        changes.clear();
        // The controller changes but the cart does not, so the grid must compare quantities
        // instead of refreshing on any change.
        controller.setOrderType(QStringLiteral("takeaway"));
        QCOMPARE(changes.size(), 0);
        QCOMPARE(resets.size(), 0);
    }

    void categoryAndSearchRebuildTheList()
    {
        CatalogRig rig{};
        PosController &controller = rig.controller;
        PosCatalogState &state = rig.state;
        // A pause of 1 ms keeps the test quick. The text still arrives through a timer, which is
        // why the query is awaited below and not compared directly.
        state.setSearchDebounceMs(1);
        PosCatalogGridModel *grid = state.gridModel();
        QSignalSpy resets(grid, &QAbstractItemModel::modelReset);

        // Changing the category replaces the whole list, so one reset is right here, in contrast
        // to a cart change, which must not cause any.
        state.selectCategory(12);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(state.categoryTitle(), QStringLiteral("Drinks"));

        // A search lists matches from every category, whatever is selected.
        state.queryEdited(QStringLiteral("a"));
        QTRY_COMPARE(controller.searchQuery(), QStringLiteral("a"));
        QVERIFY(state.searching());
        QCOMPARE(state.resultsHeading(), QStringLiteral("Results for \"a\""));
        QStringList names;
        for (int row = 0; row < grid->rowCount(); ++row)
            names << grid->data(grid->index(row), PosCatalogGridModel::NameRole).toString();
        // The grid showed one drink before. The search reaches past the selected category, and the
        // matches keep the order of the menu.
        QCOMPARE(names, (QStringList{"Paneer Tikka", "Masala Dosa", "Lassi", "Tea"}));
        // While searching, no rail entry is selected.
        for (const QVariant &row : state.categoryRows())
            QVERIFY(!row.toMap().value("selected").toBool());

        // Choosing a category ends the search and clears the field.
        QSignalSpy cleared(&state, &PosCatalogState::searchFieldCleared);
        // The id -1 stands for the first rail entry, the one for all items. The query is empty as
        // soon as this returns, with no debounce pause in between.
        state.selectCategory(-1);
        // The text field belongs to the view, so the state has to announce the clearing; otherwise
        // the old text would stay in the field with the search already over.
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(controller.searchQuery(), QString());
        QCOMPARE(grid->rowCount(), 6);
        QVERIFY(state.categoryRows().first().toMap().value("selected").toBool());
    }

    // A language switch renames the menu's items and categories at once.
    void languageSwitchRenamesTheMenuAtOnce()
    {
        const QJsonObject es{{"es", QJsonObject{{"name", "Té"}}}};
        const QJsonArray cats{QJsonObject{{"id", 11}, {"name", "Drinks"},
                                          {"translations", QJsonObject{{"es", QJsonObject{{"name", "Bebidas"}}}}},
                                          {"items", QJsonArray{item(1, "Tea", 2, {{"translations", es}})}}}};
        CatalogRig rig{bootstrap(cats)};
        // The store is shared by the whole process. The guard restores English even when a failed
        // QCOMPARE returns early, so later tests do not run in Spanish.
        const auto english = qScopeGuard([] { PosTranslationStore::instance().setActiveLocale(QStringLiteral("en")); });
        PosCatalogGridModel *grid = rig.state.gridModel();
        // Reads the model and the rail afresh on each call, so the same lambda gives the names
        // before and after the switch.
        const auto names = [&rig, grid] {
            QStringList seen{grid->data(grid->index(0), PosCatalogGridModel::NameRole).toString()};
            for (const QVariant &row : rig.state.categoryRows())
                seen << row.toMap().value("label").toString();
            return seen;
        };
        QCOMPARE(names(), (QStringList{"Tea", "All items", "Drinks"}));
        QSignalSpy changed(&rig.state, &PosCatalogState::changed);
        PosTranslationStore::instance().setActiveLocale(QStringLiteral("es"));
        // Checked without waiting, so the signal must be sent during setActiveLocale itself. The
        // comparison after it expects the item and its category in Spanish, while the entry for
        // all items keeps its label.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(names(), (QStringList{QString::fromUtf8("Té"), "All items", "Bebidas"}));
    }

    void blankSearchKeepsTheCategoryItems()
    {
        CatalogRig rig{};
        PosController &controller = rig.controller;
        PosCatalogState &state = rig.state;
        controller.selectCategory(12);
        controller.setSearchQuery(QStringLiteral("  "));
        // A query of two blanks counts as searching because it is not empty, but it filters
        // nothing: the heading changes and the selected category's single item stays.
        QVERIFY(state.searching());
        QCOMPARE(state.resultsHeading(), QStringLiteral("Results for \"  \""));
        QCOMPARE(state.gridModel()->rowCount(), 1);
        QCOMPARE(state.bodyMode(), QStringLiteral("catalog"));
    }

    void stepperFollowsTheSimpleLine()
    {
        CatalogRig rig{};
        PosController &controller = rig.controller;
        PosCatalogState &state = rig.state;
        PosCatalogGridModel *grid = state.gridModel();
        const MenuItem tikka = *findItem(controller, 1);
        CartLine simple;
        simple.item = tikka;
        simple.quantity = 2;
        controller.addToCart(simple);
        // A copy that differs in its notes and quantity. The notes keep it a separate line, so row
        // 0 now stands for two lines: 2 simple + 1 noted = 3.
        CartLine noted = simple;
        noted.quantity = 1;
        noted.notes = QStringLiteral("extra spicy");
        controller.addToCart(noted);

        const auto quantity = [grid] { return grid->data(grid->index(0), PosCatalogGridModel::CartQuantityRole).toLongLong(); };
        const auto stepper = [grid] { return grid->data(grid->index(0), PosCatalogGridModel::ShowStepperRole).toBool(); };
        QCOMPARE(quantity(), 3);
        QVERIFY(stepper());
        // The stepper works on the line without notes and leaves the noted one alone. Two steps
        // take that line from 2 to 0, so the card's total goes from 3 to 2 to 1.
        state.decrementItem(0, false);
        QCOMPARE(quantity(), 2);
        QVERIFY(stepper());
        state.decrementItem(0, false);
        QCOMPARE(quantity(), 1);
        QVERIFY(!stepper()); // only the noted line is left: the badge shows ×1
        state.incrementItem(0, false); // no simple line: nothing
        QCOMPARE(quantity(), 1);
    }

    // --- Search debounce (real timing) ---

    void searchWaitsForThePause()
    {
        CatalogRig rig{};
        PosController &controller = rig.controller;
        PosCatalogState &state = rig.state;
        QStringList sent;
        qint64 arrivedAfterMs = -1;
        QElapsedTimer sinceLastKey;
        // The controller's changed signal does not say what changed. Remembering the last query
        // lets the handler record real query changes and ignore the rest.
        QString last = controller.searchQuery();
        connect(&controller, &PosController::changed, &state, [&] {
            if (controller.searchQuery() == last)
                return;
            sent << (last = controller.searchQuery());
            // Times the first arrival alone; the later clear must not overwrite it.
            if (arrivedAfterMs < 0)
                arrivedAfterMs = sinceLastKey.elapsed();
        });
        state.queryEdited(QStringLiteral("p"));
        state.queryEdited(QStringLiteral("pa"));
        state.queryEdited(QStringLiteral("pan"));
        // Started after the last key, so the measured time can be slightly shorter than the real
        // pause but never longer because of the typing.
        sinceLastKey.start();
        // Exactly one entry is expected. Had "p" or "pa" been sent on its own, the list would
        // never equal this one and the wait would run out.
        QTRY_COMPARE_WITH_TIMEOUT(sent, QStringList{QStringLiteral("pan")}, 2000);
        QVERIFY2(arrivedAfterMs >= 195, qPrintable(QString::number(arrivedAfterMs)));

        // A clear within the pause drops the waiting text.
        state.queryEdited(QStringLiteral("pane"));
        state.clearSearch();
        QTest::qWait(300); // past the pause nothing may be sent: only time passes
        // The clear itself is sent as an empty query. "pane" must be missing, because a late
        // arrival would bring the search back after the user had ended it.
        QCOMPARE(sent, (QStringList{QStringLiteral("pan"), QString()}));
    }

    // --- Held QR chip ---

    void heldQrChipOpensTheNewestHeldSession()
    {
        CatalogRig rig{};
        PosCatalogState &state = rig.state;
        // One manager serves the whole process, so the first check below also relies on no earlier
        // test having left a held session behind.
        PaymentSessionManager &sessions = PaymentSessionManager::instance();
        QVERIFY(!state.heldQrPending());
        const PaymentSession older = sessions.createPersisted(501, "A-501", {}, "upi://pay?a=1", 300, 10);
        const PaymentSession newer = sessions.createPersisted(502, "A-502", {}, "upi://pay?a=2", 300, 20);
        // Created last and never held. A chip that simply took the latest session would show 503
        // instead of 502.
        const PaymentSession notHeld = sessions.createPersisted(503, "A-503", {}, "upi://pay?a=3", 300, 30);
        QVERIFY(!state.heldQrPending()); // none is held for a new order yet
        posWait(sessions.markHeldForNewOrder(older.paymentSessionId));
        posWait(sessions.markHeldForNewOrder(newer.paymentSessionId));
        QTRY_VERIFY(state.heldQrPending());
        QCOMPARE(state.heldQrSession()->orderId, 502);
        // A paid session no longer needs its chip, which then falls back to the next held one,
        // 501. Awaited with QTRY because the state may hear of the change a little later.
        posWait(sessions.transition(newer.paymentSessionId, PaymentSessionStatus::paid));
        QTRY_COMPARE(state.heldQrSession()->orderId, 501);
        posWait(sessions.transition(older.paymentSessionId, PaymentSessionStatus::cancelled));
        QTRY_VERIFY(!state.heldQrPending());
        // Ends the remaining session so that none created here stays open in the shared manager.
        posWait(sessions.transition(notHeld.paymentSessionId, PaymentSessionStatus::cancelled));
    }

    // --- Body: catalog, setup or "No items found" ---

    void bodyMode_data()
    {
        QTest::addColumn<QJsonObject>("boot");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("mode");
        // A category without items counts as no menu at all, the same as having no categories.
        const QJsonArray emptyCats{QJsonObject{{"id", 11}, {"name", "Mains"}, {"items", QJsonArray()}}};
        QTest::newRow("menu") << bootstrap() << "" << "catalog";
        QTest::newRow("search misses") << bootstrap() << "zzz" << "empty";
        QTest::newRow("no items at all") << bootstrap(emptyCats) << "" << "setup";
        // Setup wins over the empty search result: with nothing in the menu, saying that no items
        // were found would mislead.
        QTest::newRow("no items, search misses") << bootstrap(emptyCats) << "zzz" << "setup";
        QTest::newRow("no categories") << bootstrap(QJsonArray()) << "" << "setup";
    }

    void bodyMode()
    {
        QFETCH(QJsonObject, boot);
        QFETCH(QString, search);
        QFETCH(QString, mode);
        CatalogRig rig{boot};
        PosController &controller = rig.controller;
        PosCatalogState &state = rig.state;
        // Set on the controller directly, which skips the debounce, so the mode can be read at
        // once.
        controller.setSearchQuery(search);
        QCOMPARE(state.bodyMode(), mode);
    }

    void setupActionsNeedBackOfficeAccess_data()
    {
        // Access to the register alone does not open the back office; adding view_menu does.
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("access");
        QTest::newRow("cashier") << QStringList{"access_pos"} << false;
        QTest::newRow("menu viewer") << QStringList{"access_pos", "view_menu"} << true;
    }

    void setupActionsNeedBackOfficeAccess()
    {
        QFETCH(QStringList, permissions);
        QFETCH(bool, access);
        CatalogRig rig{bootstrap(QJsonArray()), permissions};
        QCOMPARE(rig.state.canAccessAdmin(), access);
    }

    void workspaceMode()
    {
        CatalogRig rig{bootstrap(QJsonArray())};
        PosCatalogState &state = rig.state;
        QCOMPARE(state.bodyMode(), QStringLiteral("setup"));
        // The empty menu is still the same one. Just the mode switch turns setup into the plain
        // empty message.
        state.setWorkspaceMode(true);
        QCOMPARE(state.bodyMode(), QStringLiteral("empty")); // the waiter never sets a menu up
        QCOMPARE(state.popularIcon(), QStringLiteral("trending_up"));
        // No fixed 130 px cells in the workspace.
        QVERIFY(qAbs(PosCatalogState::gridCellHeight(700, 1000, 800, false, true, 1.0, true) - 156.5 / 0.8567) < 0.01);

        // A tap runs the workspace's handler and nothing else.
        const MenuItem offSlot = itemFrom(item(3, "Lassi", 60, offSchedule()));
        // The tapped item is outside its slot, so the normal road would ask a question. That makes
        // the empty question list below a real check that the handler replaces this road entirely.
        auto handled = std::make_shared<QList<qint64>>();
        state.setItemTapHandler([handled](MenuItem tapped) -> QCoro::Task<void> {
            handled->append(tapped.id);
            co_return;
        });
        RecordingConfirm confirm;
        state.setConfirm(confirm.function());
        posWait(state.onItemTap(offSlot));
        QCOMPARE(*handled, QList<qint64>{3});
        QVERIFY(confirm.asked->isEmpty());
        QCOMPARE(rig.controller.cartLineCount(), 0);
    }

    void layoutDecidesImages()
    {
        // QJsonArray::at returns a copy, so the edited category has to be put back with replace,
        // or the image path would never reach the bootstrap data.
        QJsonArray cats = categories();
        QJsonObject mains = cats.at(0).toObject();
        mains.insert("image_url", "categories/mains.png");
        cats.replace(0, mains);
        CatalogRig rig{bootstrap(cats)};
        PosCatalogState &state = rig.state;
        // Row 0 of the rail is the entry for all items, so Mains, the first category, is row 1.
        const auto mainsImage = [&state] { return state.categoryRows().at(1).toMap().value("imageUrl").toString(); };
        PosCatalogLayoutSettings layout;
        state.setCatalogLayoutObject(&layout);
        // The relative path is resolved against the address of the test server, below /media/, the
        // same as an item photo.
        QCOMPARE(mainsImage(), rig.rig.server.url() + QStringLiteral("/media/categories/mains.png"));
        QCOMPARE(state.categoryRows().at(2).toMap().value("imageUrl").toString(), QString()); // none given
        QVERIFY(state.showImages());
        QVERIFY(state.categoryImages());
        // The state follows the settings object it was given, so changing the layout is enough and
        // it need not be set again.
        layout.setLayout(PosCatalogLayout::ColorCards);
        QVERIFY(!state.showImages());
        QVERIFY(!state.categoryImages());
        // The address is withheld and not just hidden, so the view has nothing to load.
        QCOMPARE(mainsImage(), QString()); // never requested
        // The mixed case: categories have pictures while items do not, so the two flags cannot be
        // derived from each other.
        layout.setLayout(PosCatalogLayout::CategoryImages);
        QVERIFY(!state.showImages());
        QVERIFY(state.categoryImages());
        QVERIFY(!mainsImage().isEmpty());
    }
};

// Creates the application object whose event loop the timers and coroutines need. The moc file is
// included after it because the Q_OBJECT class is declared in this source file and must be known
// before its generated code.
QTEST_MAIN(TestCatalogState)
#include "tst_catalog_state.moc"

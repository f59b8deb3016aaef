// The order card: what it offers and shows for an order map, and its QML,
// loaded without warnings in both themes and clicked through.
#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include "l10n/pos_translation_store.h"
#include "screens/kitchen/kitchen_theme.h"
#include "screens/pos_orders_sheet/order_card_qml_types.h"
#include "screens/pos_orders_sheet/order_card_state.h"
#include "support/qml_screen_harness.h"
#include "theme/pos_theme.h"
#include "widgets/pos_toast_host.h"

namespace {

// JSON written with single quotes, so the tables stay readable.
QVariantMap orderOf(const char *json)
{
    // Every single quote becomes a double one, so a value in these tables cannot hold an
    // apostrophe. Text that fails to parse gives an empty map and no error, and the row then runs
    // on an order without fields.
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object().toVariantMap();
}

// What the order list tells a card besides the order itself. The rows fill it by position as held,
// resume, clear, next, onCart, resuming, so a field added in between would shift the flags after
// it, mostly without a compile error.
struct CardInputs
{
    bool held = false;
    bool resume = false;
    bool clear = false;
    // Status key the advance button leads to. Empty means the list offers no next step.
    QString next;
    bool onCart = false;
    bool resuming = false;
};

// Sets every input, defaults included, so applying a second order to the same card also takes back
// what the first one had switched on.
void apply(PosOrderCardState &card, const QVariantMap &order, const CardInputs &in)
{
    card.setOrder(order);
    card.setHeld(in.held);
    card.setResumeEnabled(in.resume);
    card.setClearHeldEnabled(in.clear);
    card.setNextStatus(in.next);
    // Labels exist here for "ready" and "confirmed" alone. A row with "delivered" or "preparing"
    // gets an empty label, so it can check the kind of button but not its text.
    card.setNextStatusLabel(in.next == u"ready" ? QStringLiteral("Ready") : in.next == u"confirmed" ? QStringLiteral("Accept") : QString());
    card.setIsOnCart(in.onCart);
    card.setResuming(in.resuming);
}

// Keeps the order of the bar, so a comparison with the expected list fails on a swapped icon as
// well as on one too many or too few.
QStringList actionKeys(const PosOrderCardState &card)
{
    QStringList keys;
    for (const QVariant &a : card.iconActions())
        keys << a.toMap().value("key").toString();
    return keys;
}

// Chip labels in display order, so the rows check the sequence along with the wording.
QStringList chipLabels(const PosOrderCardState &card)
{
    QStringList labels;
    for (const QVariant &c : card.chips())
        labels << c.toMap().value("label").toString();
    return labels;
}

} // namespace

// The macro has to stand at global scope, outside the unnamed namespace, and before CardInputs is
// first used as a column type or fetched from a row.
Q_DECLARE_METATYPE(CardInputs)

class TestOrderCard : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    // Runs once before the first test. If the QML engine does not start, Qt Test skips the test
    // functions instead of failing each one.
    void initTestCase()
    {
        // The types are registered before the engine starts, so that QML loaded later can resolve
        // them.
        registerOrderCardQmlTypes();
        QVERIFY(startQml(this));
    }
    void cleanupTestCase() { stopQml(); }
    // Qt Test calls this before each test function and again for each data row, so no row inherits
    // a screen from the one before.
    void init() { resetScreens(); }

    // What the action bar offers, from the order and the list's inputs.
    void actions_data()
    {
        QTest::addColumn<QVariantMap>("order");
        QTest::addColumn<CardInputs>("in");
        QTest::addColumn<QStringList>("icons");
        // Kind of the main button: "resume", "collect", "advance", or empty when there is none.
        QTest::addColumn<QString>("primary");
        // True when Collect has taken the main button and the advance step still needs a place.
        QTest::addColumn<bool>("advanceBelow");
        QTest::addColumn<bool>("markReady");
        QTest::addColumn<bool>("markDone");
        QTest::addColumn<bool>("clearHeld");
        // Held, resume and clear are on and there is no next status. The three rows that share it
        // differ in the order alone, so their different Clear results come from the order.
        const CardInputs heldTab{true, true, true, {}, false, false};
        // The empty next_statuses grants no cancelling, yet Clear is offered because the ticket is
        // local. The next two rows are server tickets, where Clear depends on 'cancelled' being
        // listed.
        QTest::newRow("held local ticket: resume and clear without cancel rights")
            << orderOf("{'is_local':true,'local_uuid':'u1','order_number':'H-1','status':'pending','next_statuses':[]}")
            << heldTab << QStringList{"details", "receipt"} << "resume" << false << false << false << true;
        QTest::newRow("held server ticket without cancel rights: no clear")
            << orderOf("{'id':5,'order_number':'H-2','status':'pending','next_statuses':['confirmed']}") << heldTab
            << QStringList{"details", "receipt"} << "resume" << false << false << false << false;
        // The order has no number, so the receipt icon goes too. Although 'cancelled' is listed, a
        // held ticket gets no cancel icon; Clear takes that role.
        QTest::newRow("held server ticket that may be cancelled: clear")
            << orderOf("{'id':5,'status':'pending','next_statuses':['cancelled']}") << heldTab
            << QStringList{"details"} << "resume" << false << false << false << true;
        // The order itself may be cancelled, but the list passes resume and clear as false, and
        // the card must not offer either on its own. With no next status the main button stays
        // empty.
        QTest::newRow("held payment draft: neither resume nor clear")
            << orderOf("{'id':6,'order_number':'D-1','status':'draft','is_payment_draft':true,'next_statuses':['cancelled']}")
            << CardInputs{true, false, false, {}, false, false} << QStringList{"details", "receipt"} << "" << false
            << false << false << false;
        // The capital C checks that the status is matched without regard to case. The number, the
        // collect flag, the next status and next_statuses would each bring up a button on an open
        // order; cancelled has to beat them all.
        QTest::newRow("cancelled: details only")
            << orderOf("{'id':7,'order_number':'C-1','status':'Cancelled','can_collect_payment':true,"
                         "'next_statuses':['cancelled','ready','delivered']}")
            << CardInputs{false, false, false, "ready", false, false} << QStringList{"details"} << "" << false << false
            << false << false;
        // The advance button already leads to ready, so a separate Mark Ready would double it.
        // Delivered is still listed and not covered by the main button, so Done stays.
        QTest::newRow("preparing with ready and delivered next: advance, then only Done")
            << orderOf("{'id':8,'order_number':'P-1','status':'preparing','next_statuses':['ready','delivered']}")
            << CardInputs{false, false, false, "ready", false, false} << QStringList{"details", "receipt", "kot"}
            << "advance" << false << false << true << false;
        // Collect wins the main button and the step to confirmed moves below it. Ready is listed
        // and differs from that step, so Mark Ready shows as well; delivered is not listed, so
        // Done does not.
        QTest::newRow("collect and advance: advance on a row of its own")
            << orderOf("{'id':9,'order_number':'A-9','status':'pending','can_collect_payment':true,"
                         "'next_statuses':['confirmed','ready','cancelled']}")
            << CardInputs{false, false, false, "confirmed", false, false}
            << QStringList{"details", "receipt", "kot", "cancel"} << "collect" << true << true << false << false;
        // Both ready and delivered are listed, but the order is ready already and the main button
        // leads to delivered, so neither extra button has anything to add.
        QTest::newRow("ready order: neither kitchen button")
            << orderOf("{'id':10,'order_number':'R-1','status':'ready','next_statuses':['delivered','ready']}")
            << CardInputs{false, false, false, "delivered", false, false} << QStringList{"details", "receipt", "kot"}
            << "advance" << false << false << false << false;
        // A number of blanks counts as none, and the id of 11 does not replace it for printing.
        // Without next_statuses there is no cancel icon either.
        QTest::newRow("no number: no printing")
            << orderOf("{'id':11,'order_number':'  ','status':'confirmed'}") << CardInputs{}
            << QStringList{"details"} << "" << false << false << false << false;
    }
    // Each row gets a new card, so these results come from a single apply; reuse of a card is
    // tested separately below.
    void actions()
    {
        QFETCH(QVariantMap, order);
        QFETCH(CardInputs, in);
        QFETCH(QStringList, icons);
        QFETCH(QString, primary);
        QFETCH(bool, advanceBelow);
        QFETCH(bool, markReady);
        QFETCH(bool, markDone);
        QFETCH(bool, clearHeld);
        PosOrderCardState card;
        apply(card, order, in);
        QCOMPARE(actionKeys(card), icons);
        QCOMPARE(card.primary(), primary);
        QCOMPARE(card.advanceBelow(), advanceBelow);
        QCOMPARE(card.showMarkReady(), markReady);
        QCOMPARE(card.showMarkDone(), markDone);
        QCOMPARE(card.canClearHeld(), clearHeld);
    }

    void primaryButton_data()
    {
        QTest::addColumn<QVariantMap>("order");
        QTest::addColumn<CardInputs>("in");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("enabled");
        // Shared by the next three rows, which differ only in the onCart and resuming flags and so
        // show which state wins.
        const QVariantMap held = orderOf("{'local_uuid':'u1','status':'pending'}");
        // Resume is allowed here too, but a ticket already on the cart must not be resumed again,
        // so the button stays visible and disabled.
        QTest::newRow("already on cart") << held << CardInputs{true, true, true, {}, true, false} << "Already on cart"
                                         << "check_circle" << false;
        // The icon is empty while the ticket loads, and the disabled button keeps a second press
        // from starting another resume.
        QTest::newRow("resuming") << held << CardInputs{true, true, true, {}, false, true} << "Loading…" << ""
                                  << false;
        QTest::newRow("resume") << held << CardInputs{true, true, true, {}, false, false} << "Resume ticket"
                                << "play_arrow" << true;
        // The text '12.5' has to be read as a number, and the amount due goes before the total:
        // the label says $12.50 and not $40.00.
        QTest::newRow("collect the amount due given as text")
            << orderOf("{'id':1,'status':'pending','can_collect_payment':true,'amount_due':'12.5','total':40}")
            << CardInputs{} << "Collect $12.50" << "payments" << true;
        QTest::newRow("collect the total without an amount due")
            << orderOf("{'id':1,'status':'pending','can_collect_payment':true,'total':20}") << CardInputs{}
            << "Collect $20.00" << "payments" << true;
        // Nothing due by the amounts (within a tenth of a cent) offers no
        // Collect, whatever the server's flag and status still say.
        QTest::newRow("served, nothing due, status behind: no collect")
            << orderOf("{'id':1,'status':'served','payment_status':'partial','bill_requested':true,"
                       "'can_collect_payment':true,'amount_due':0.0004,'total':27.26}")
            << CardInputs{} << "" << "" << false;
        // With no amount_due the rest is worked out: 27.26 as text less 27.26 as a number leaves
        // 0. Collect drops out despite its flag, and the advance button moves up into the main
        // place.
        QTest::newRow("no amount due given, paid by total and amount paid: advance instead")
            << orderOf("{'id':1,'status':'preparing','can_collect_payment':true,'total':'27.26','amount_paid':27.26,"
                       "'next_statuses':['ready']}")
            << CardInputs{false, false, false, "ready", false, false} << "Ready" << "check" << true;
        // The other side of the limit: 0.01 is more than a tenth of a cent, so it is collected,
        // while 0.0004 in the row above is not.
        QTest::newRow("a cent still due is collected")
            << orderOf("{'id':1,'status':'served','payment_status':'partial','can_collect_payment':true,"
                       "'amount_due':0.01,'total':27.26}")
            << CardInputs{} << "Collect $0.01" << "payments" << true;
        // An amount due of 0 that is present must count as zero. Falling back to the total, as for
        // an order without the field, would offer $20.00.
        QTest::newRow("refunded: nothing to collect")
            << orderOf("{'id':1,'status':'delivered','payment_status':'refunded','can_collect_payment':true,"
                       "'amount_due':0,'total':20}")
            << CardInputs{} << "" << "" << false;
        QTest::newRow("advance with the list's label")
            << orderOf("{'id':1,'status':'preparing','next_statuses':['ready']}")
            << CardInputs{false, false, false, "ready", false, false} << "Ready" << "check" << true;
    }
    void primaryButton()
    {
        QFETCH(QVariantMap, order);
        QFETCH(CardInputs, in);
        QFETCH(QString, label);
        QFETCH(QString, icon);
        QFETCH(bool, enabled);
        PosOrderCardState card;
        apply(card, order, in);
        QCOMPARE(card.primaryLabel(), label);
        QCOMPARE(card.primaryIcon(), icon);
        QCOMPARE(card.primaryEnabled(), enabled);
        QSignalSpy resume(&card, &PosOrderCardState::resumeRequested);
        QSignalSpy collect(&card, &PosOrderCardState::collectRequested);
        QSignalSpy status(&card, &PosOrderCardState::statusRequested);
        // Called directly, with no QML button in between, so a disabled state has to be refused by
        // pressPrimary itself.
        card.pressPrimary();
        // The sum over the three signals proves that an enabled press sends exactly one of them
        // and a disabled press none. It does not tell which one was sent.
        QCOMPARE(resume.size() + collect.size() + status.size(), enabled ? 1 : 0);
    }

    // A card keeps its state as the 10 s reload changes its order: what the
    // order no longer allows must leave the button, as on a fresh card.
    void primaryButtonFollowsTheReloadedOrder_data()
    {
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<CardInputs>("beforeIn");
        QTest::addColumn<QVariantMap>("after");
        QTest::addColumn<CardInputs>("afterIn");
        QTest::newRow("paid in parts: no Collect $0.00")
            << orderOf("{'id':5,'status':'delivered','payment_status':'partial','can_collect_payment':true,"
                       "'amount_due':4.5,'total':9}")
            << CardInputs{}
            << orderOf("{'id':5,'status':'delivered','payment_status':'paid','payment_method':'cash',"
                       "'can_collect_payment':false,'amount_due':0,'total':9}")
            << CardInputs{};
        // The list drops its next status along with the order's step, so the second apply passes
        // an empty status and label over the old ones.
        QTest::newRow("served: no bare check mark")
            << orderOf("{'id':1,'status':'ready','payment_status':'paid','amount_due':0,'next_statuses':['delivered']}")
            << CardInputs{false, false, false, "delivered", false, false}
            << orderOf("{'id':1,'status':'delivered','payment_status':'paid','amount_due':0,'next_statuses':[]}")
            << CardInputs{};
        QTest::newRow("cancelled: no bare check mark")
            << orderOf("{'id':2,'status':'confirmed','next_statuses':['preparing','cancelled']}")
            << CardInputs{false, false, false, "preparing", false, false}
            << orderOf("{'id':2,'status':'cancelled','next_statuses':[]}") << CardInputs{};
    }
    void primaryButtonFollowsTheReloadedOrder()
    {
        QFETCH(QVariantMap, before);
        QFETCH(CardInputs, beforeIn);
        QFETCH(QVariantMap, after);
        QFETCH(CardInputs, afterIn);
        PosOrderCardState card;
        apply(card, before, beforeIn);
        // Makes sure there was a button to lose. Without this a row whose first order offered
        // nothing would pass without testing anything.
        QVERIFY(!card.primary().isEmpty());
        // The same card on purpose: a new one could not show state left over from the first order.
        apply(card, after, afterIn);
        QCOMPARE(card.primary(), QString());
        QCOMPARE(card.primaryLabel(), QString());
        QVERIFY(!card.primaryEnabled());
        // The spies are made after both orders are applied, so they count what the press sends and
        // nothing earlier.
        QSignalSpy status(&card, &PosOrderCardState::statusRequested);
        QSignalSpy collect(&card, &PosOrderCardState::collectRequested);
        card.pressPrimary();
        QCOMPARE(status.size() + collect.size(), 0);
    }

    void relativeTime_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("age");
        // Must stay the same moment as the one passed in relativeTime(), since the ages in the
        // rows are counted back from it.
        const QDateTime now(QDate(2024, 5, 1), QTime(12, 0));
        // The time is local, so the ISO text carries no zone and has to be read back as local
        // time.
        const auto ago = [now](qint64 seconds) { return now.addSecs(-seconds).toString(Qt::ISODate); };
        QTest::newRow("44 s") << ago(44) << "Just now";
        // The first second past "Just now". Minutes are rounded down, so 45 s gives 0 and not 1.
        QTest::newRow("45 s") << ago(45) << "0m ago";
        QTest::newRow("59 min") << ago(59 * 60) << "59m ago";
        QTest::newRow("60 min") << ago(60 * 60) << "1h ago";
        QTest::newRow("24 h") << ago(24 * 3600) << "1d ago";
        // 6 * 24 + 23 is 167 hours, which is 6 whole days; rounding to the nearest would give 7
        // and switch to the date too early.
        QTest::newRow("6 d 23 h") << ago((6 * 24 + 23) * 3600) << "6d ago";
        // From seven days on the date replaces the age: 1 May less 7 days is 24 April, at the same
        // noon.
        QTest::newRow("7 d") << ago(7 * 24 * 3600) << "Apr 24 · 12:00 PM";
        // A time ten minutes ahead, as when two clocks disagree, must not give a negative age.
        QTest::newRow("future") << now.addSecs(600).toString(Qt::ISODate) << "Just now";
        // The text is in UTC with milliseconds, so both must be understood to get back to 125 s,
        // which is 2 whole minutes.
        QTest::newRow("with zone and ms") << now.toUTC().addSecs(-125).toString(Qt::ISODateWithMs) << "2m ago";
        QTest::newRow("unparsable") << "yesterday" << "";
        QTest::newRow("empty") << "" << "";
    }
    void relativeTime()
    {
        QFETCH(QString, createdAt);
        QFETCH(QString, age);
        // The current time is passed in, so the result does not depend on when the test runs.
        QCOMPARE(orderRelativeTime(createdAt, QDateTime(QDate(2024, 5, 1), QTime(12, 0))), age);
    }

    void chips_data()
    {
        QTest::addColumn<QVariantMap>("order");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QStringList>("labels");
        // A payment draft keeps its payment chip even when held, unlike the plain held ticket in
        // the last row, and its pending state is worded differently from an ordinary unpaid order.
        QTest::newRow("draft pending, held")
            << orderOf("{'is_payment_draft':true,'payment_status':'pending','type':'takeaway'}") << true
            << QStringList{"Takeaway", "Payment pending"};
        // The status is trimmed and matched without regard to case before it becomes "Unpaid". A
        // count of 1 takes the singular.
        QTest::newRow("pending, not a draft")
            << orderOf("{'payment_status':' Pending ','item_count':1,'source':'zomato'}") << false
            << QStringList{"Unpaid", "1 item", "Zomato"};
        // Shows the sequence: type, payment, method, item count. The source, when there is one,
        // comes last. The count '3' is text and still has to be read.
        QTest::newRow("paid with method, item count as text")
            << orderOf("{'payment_status':'paid','payment_method':'cash','item_count':'3','type':'dine_in'}")
            << false << QStringList{"Dine in", "Paid", "Cash", "3 items"};
        // The split request takes the place of the partial payment chip. A count that cannot be
        // read shows as 0, whereas an order without item_count gets no count chip at all.
        QTest::newRow("split bill requested, unreadable count")
            << orderOf("{'payment_status':'partial','bill_requested':true,'bill_request':{'is_split':true},"
                         "'item_count':'x'}")
            << false << QStringList{"Split", "0 items"};
        // Card 10.00 and cash 17.26 paid the bill the guest asked for; the
        // status has not caught up, the amounts have.
        QTest::newRow("bill requested, nothing due")
            << orderOf("{'payment_status':'partial','bill_requested':true,'total':27.26,'amount_paid':27.26,"
                         "'amount_due':0}")
            << false << QStringList{"Paid"};
        QTest::newRow("bill requested and paid")
            << orderOf("{'payment_status':'paid','bill_requested':true,'bill_request':{'is_split':true}}") << false
            << QStringList{"Paid"};
        // A count of 0 that is present still gets its chip, so presence of the field decides and
        // not its value.
        QTest::newRow("bill requested, count 0, failed payment hidden by the request")
            << orderOf("{'payment_status':'failed','bill_requested':true,'item_count':0}") << false
            << QStringList{"Bill requested", "0 items"};
        // Method and source would both give "Zomato", and the second one is left out.
        QTest::newRow("paid on the marketplace: its chip once")
            << orderOf("{'payment_status':'paid','payment_method':'zomato','source':'zomato','type':'delivery'}")
            << false << QStringList{"Delivery", "Paid", "Zomato"};
        // Nothing is due here either, but a refund must not turn into "Paid" the way a settled
        // partial payment does.
        QTest::newRow("refunded with nothing due")
            << orderOf("{'payment_status':'refunded','amount_due':0,'total':20}") << false
            << QStringList{"Refunded"};
        QTest::newRow("held ticket: no payment chips")
            << orderOf("{'payment_status':'paid','payment_method':'card','source':'pos'}") << true
            << QStringList{"POS"};
    }
    void chips()
    {
        QFETCH(QVariantMap, order);
        QFETCH(bool, held);
        QFETCH(QStringList, labels);
        PosOrderCardState card;
        card.setOrder(order);
        card.setHeld(held);
        QCOMPARE(chipLabels(card), labels);
    }

    // With no order type the payment chip comes first, so first() is the one under test. The label
    // ignores case but the colour does not: 'paid' is green, 'PAID' has the same label in amber.
    void paymentChipColour()
    {
        PosOrderCardState card;
        card.setOrder(orderOf("{'payment_status':'paid'}"));
        QCOMPARE(card.chips().first().toMap().value("color").value<QColor>().name(), QStringLiteral("#388e3c"));
        card.setOrder(orderOf("{'payment_status':'PAID'}")); // paid in words, not exactly
        QCOMPARE(chipLabels(card).first(), QStringLiteral("Paid"));
        QCOMPARE(card.chips().first().toMap().value("color").value<QColor>().name(), QStringLiteral("#d97706"));
    }

    // Token, number, items, callouts and the kitchen wording on one card each.
    void texts()
    {
        PosOrderCardState card;
        // Of the six entries the 7 is no map and is dropped, which leaves five. Three are shown
        // and the other two become "+2 more". The token is trimmed and cut to its last four
        // characters.
        card.setOrder(orderOf("{'id':42,'token':' AB1234 ','items':[{'name':'Soup'},{'quantity':2,'name':'Naan',"
            "'modifiers':['Butter','Garlic'],'line_total':'3.5'},{},{},{'name':'Tea'},7]}"));
        QCOMPARE(card.tokenText(), QStringLiteral("1234"));
        QCOMPARE(card.tokenCaption(), QStringLiteral("TOKEN"));
        card.setOrder(orderOf("{'token':'L11-38'}"));
        QCOMPARE(card.tokenText(), QStringLiteral("L11-38")); // never cut to another order's "1-38"
        card.setOrder(orderOf("{'id':42,'token':' AB1234 ','items':[{'name':'Soup'},{'quantity':2,'name':'Naan',"
            "'modifiers':['Butter','Garlic'],'line_total':'3.5'},{},{},{'name':'Tea'},7]}"));
        // Without an order number the id stands in, with a # in front.
        QCOMPARE(card.numberText(), QStringLiteral("#42"));
        QCOMPARE(card.items().size(), 3);
        const QVariantMap naan = card.items().at(1).toMap();
        QCOMPARE(naan.value("quantity").toString(), QStringLiteral("2"));
        QCOMPARE(naan.value("modifiers").toString(), QStringLiteral("Butter · Garlic"));
        QCOMPARE(naan.value("amount").toString(), QStringLiteral("$3.50"));
        // The third entry is an empty map. It still takes a line, under a general name, so the
        // cook's count of lines is not silently short.
        QCOMPARE(card.items().at(2).toMap().value("name").toString(), QStringLiteral("Item"));
        // Soup has no quantity, which reads as one.
        QCOMPARE(card.items().first().toMap().value("quantity").toString(), QStringLiteral("1"));
        QCOMPARE(card.moreItemsText(), QStringLiteral("+2 more"));

        // Options as the server sends them (maps) and as a held ticket keeps them, with the size first.
        card.setOrder(orderOf("{'items':[{'name':'Pizza','variant_name':'Large','total':12,'modifiers':[{'modifier_id':506,"
            "'modifier_option_id':9,'name':'Extra cheese','price_adjustment':1.5}]},{'menu_item_name':'Tea',"
            "'modifiers':[{'modifier_option_id':3,'option_name':'No sugar'}]}]}"));
        const QVariantMap pizza = card.items().first().toMap();
        QCOMPARE(pizza.value("modifiers").toString(), QStringLiteral("Large · Extra cheese"));
        // There is no line_total, so total is used as it stands; the 1.50 for the extra cheese is
        // not added on top.
        QCOMPARE(pizza.value("amount").toString(), QStringLiteral("$12.00"));
        // The name is found under menu_item_name, and that of the option under option_name.
        QCOMPARE(card.items().at(1).toMap().value("name").toString(), QStringLiteral("Tea"));
        QCOMPARE(card.items().at(1).toMap().value("modifiers").toString(), QStringLiteral("No sugar"));

        // The opposite extremes: a blank token shows a dash, and a list without a single map gives
        // no items. The reason code is turned into words, and the note is trimmed.
        card.setOrder(orderOf("{'token':'  ','items':[1,'x'],'status':'cancelled','cancel_reason':'duplicate_order',"
            "'cancel_note':' Guest left ','type':'dine_in'}"));
        QCOMPARE(card.tokenText(), QStringLiteral("-"));
        QVERIFY(card.items().isEmpty());
        QVERIFY(card.showCancelCallout());
        QCOMPARE(card.cancelReasonText(), QStringLiteral("Reason: Duplicate order"));
        QCOMPARE(card.cancelNote(), QStringLiteral("Guest left"));
        QCOMPARE(card.markDoneLabel(), QStringLiteral("Delivered"));
        QCOMPARE(card.markReadyLabel(), QStringLiteral("Mark as Ready"));

        // A label sent by the server goes before wording made from the code. The type also changes
        // the last step, from "Delivered" for dine in to "Done" for takeaway.
        card.setOrder(orderOf("{'status':'cancelled','cancel_reason':'x','cancel_reason_label':'Chef ill',"
            "'type':'takeaway'}"));
        QCOMPARE(card.cancelReasonText(), QStringLiteral("Reason: Chef ill"));
        QCOMPARE(card.markDoneLabel(), QStringLiteral("Done"));
        card.setOrder(orderOf("{'status':'pending','cancel_reason':'other'}"));
        QVERIFY(!card.showCancelCallout()); // only a cancelled order says why
    }

    // A catalog's "Token {token}" reads as the bare word on the caption.
    void tokenCaptionFollowsTheCatalog()
    {
        // The store is one shared instance for the whole test program, so what is set here would
        // reach later tests.
        PosTranslationStore &store = PosTranslationStore::instance();
        store.replaceCatalogs({{"hi", {{"ordersTokenLabel", QStringLiteral("टोकन {token}")}}}});
        store.setActiveLocale("hi");
        PosOrderCardState card;
        QCOMPARE(card.tokenCaption(), QStringLiteral("टोकन"));
        // Puts English back for the tests that follow, which compare English text. The card then
        // shows the new caption without being given its order again.
        store.clear();
        store.setActiveLocale("en");
        QCOMPARE(card.tokenCaption(), QStringLiteral("TOKEN"));
    }

    void statusLook()
    {
        PosOrderCardState card;
        card.setOrder(orderOf("{'status':'ready'}"));
        QVERIFY(card.ready());
        QCOMPARE(card.statusTitle(), QStringLiteral("READY"));
        QCOMPARE(card.statusPlate(), card.statusColor()); // solid chip on a ready order
        // A confirmed order takes the background of the kitchen's "new" lane, and a bill request
        // does not change that.
        card.setOrder(orderOf("{'status':'confirmed','bill_requested':true}"));
        QCOMPARE(card.cardBackground(), kitchenLaneCardBackground(QStringLiteral("new")));
        // A status without wording of its own would still need its underscores turned into spaces.
        card.setOrder(orderOf("{'status':'out_for_delivery'}"));
        QCOMPARE(card.statusTitle(), QStringLiteral("OUT FOR DELIVERY"));
        QCOMPARE(card.statusIcon(), QStringLiteral("receipt"));
        card.setOrder(orderOf("{'status':'draft'}"));
        card.setHeld(true);
        QCOMPARE(card.statusTitle(), QStringLiteral("DRAFT (HELD)"));
        QCOMPARE(card.statusIcon(), QStringLiteral("pause"));
        // The card is still marked held from the step before, so the change of title comes from
        // the status alone.
        card.setOrder(orderOf("{'status':'held'}"));
        QCOMPARE(card.statusTitle(), QStringLiteral("HELD TICKET"));
        QCOMPARE(card.statusColor().name(), QStringLiteral("#d97706"));
    }

    // The held list also carries the branch's other open orders; only a
    // parked ticket reads "HELD TICKET" and offers Clear held.
    void heldListKnowsParkedTickets_data()
    {
        QTest::addColumn<QVariantMap>("order");
        QTest::addColumn<bool>("held");
        QTest::newRow("local ticket") << orderOf("{'local_uuid':'u1','status':'draft'}") << true;
        QTest::newRow("parked at the register") << orderOf("{'id':1,'status':'held','source':'pos'}") << true;
        QTest::newRow("pending at the register") << orderOf("{'id':2,'status':'pending','source':'pos'}") << true;
        // Cancelling is allowed in this row and in the online one, so a refused Clear there cannot
        // be put down to absent rights.
        QTest::newRow("sent to the kitchen")
            << orderOf("{'id':3,'status':'confirmed','source':'pos','next_statuses':['cancelled']}") << false;
        QTest::newRow("cooking") << orderOf("{'id':4,'status':'preparing','source':'pos'}") << false;
        // Same pending status as the register's ticket above; the source alone tells them apart.
        QTest::newRow("online order")
            << orderOf("{'id':5,'status':'pending','source':'online','next_statuses':['cancelled']}") << false;
    }
    void heldListKnowsParkedTickets()
    {
        QFETCH(QVariantMap, order);
        QFETCH(bool, held);
        PosOrderCardState card;
        // Resume and clear are switched on for every row, so only the order can hold them back.
        apply(card, order, CardInputs{true, true, true, {}, false, false});
        QCOMPARE(card.statusTitle() == QStringLiteral("HELD TICKET") || card.statusTitle() == QStringLiteral("DRAFT (HELD)"),
                 held);
        // Checked one way only: a parked server ticket without 'cancelled' among its next statuses
        // rightly has no Clear, as in actions().
        if (!held)
            QVERIFY(!card.canClearHeld());
    }

    void copyNumber()
    {
        QObject toastLayer; // stands in for the window's toast layer
        PosToastHost::instance()->attachLayer(&toastLayer);
        PosOrderCardState card;
        card.setOrder(orderOf("{'id':3,'order_number':'#A-12'}"));
        card.copyNumber();
        // The leading # belongs to the display and is not copied.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("A-12"));
        QTRY_COMPARE(PosToastHost::instance()->message(), QStringLiteral("Copied A-12"));
        // The host outlives this function while the layer is a local object, so it is detached
        // before it goes out of scope.
        PosToastHost::instance()->detachLayer(&toastLayer);
    }

    // The view: every variant without warnings in both themes, then taps.
    void viewLoadsAndTakesTaps()
    {
        // A held local ticket, an open order with nearly every button, and a cancelled one. The
        // loop below tells the held one by its local_uuid, and the taps use the second, so the
        // order of the list matters.
        const QStringList variants{
            "{'local_uuid':'u','status':'pending','token':'12','notes':'No onions','items':[{'name':'Dal'}]}",
            "{'id':2,'order_number':'A-2','status':'preparing','next_statuses':['ready','delivered','cancelled'],"
                "'can_collect_payment':true,'total':'18.5','table_name':'T4','customer_name':'Ravi','source':'web',"
                "'payment_status':'pending','item_count':2,'created_at':'2024-05-01T10:00:00Z'}",
            "{'id':3,'order_number':'A-3','status':'cancelled','cancel_reason':'wrong_order','cancel_note':'Typo'}",
        };
        for (bool dark : {false, true}) {
            for (const QString &json : variants) {
                const QByteArray qml = "import \"qrc:/screens/pos_orders_sheet\"\nPosOrderCard { width: 480; held: "
                                       + QByteArray(json.contains("local_uuid") ? "true" : "false")
                                       + "; resumeEnabled: held; clearHeldEnabled: held; nextStatus: held ? \"\" : \"ready\";"
                                         " nextStatusLabel: \"Ready\"; order: " + json.toUtf8() + " }";
                expectCleanLoad(qml, QSize(520, 900), dark);
                // A failed check inside a helper returns from the helper alone, so the loop has to
                // ask and stop by itself.
                if (QTest::currentTestFailed())
                    return;
                resetScreens();
            }
        }

        QQuickItem *card = load("import \"qrc:/screens/pos_orders_sheet\"\nPosOrderCard { width: 480; order: "
                                + variants.at(1).toUtf8() + "; nextStatus: \"ready\"; nextStatusLabel: \"Ready\" }",
                                QSize(520, 900));
        QVERIFY(card);
        // The signals are reached through the loaded QML item, which is known here only as a
        // QQuickItem, so the spies need the string form.
        QSignalSpy details(card, SIGNAL(detailsRequested()));
        QSignalSpy collect(card, SIGNAL(collectRequested()));
        QSignalSpy status(card, SIGNAL(statusRequested(QString)));
        QSignalSpy cancel(card, SIGNAL(cancelRequested()));
        QSignalSpy kot(card, SIGNAL(printKotRequested()));
        QVERIFY(atRest());
        // The order can be collected and has a next status, so Collect is the main button and the
        // step to ready sits below it.
        tap(find("orderPrimary"));
        QCOMPARE(collect.size(), 1);
        tap(find("orderAdvanceBelow"));
        // takeFirst empties the spy, so the check after Mark Done sees its own signal and not this
        // one.
        QCOMPARE(status.takeFirst().first().toString(), QStringLiteral("ready"));
        tap(find("orderMarkDone"));
        QCOMPARE(status.takeFirst().first().toString(), QStringLiteral("delivered"));
        // The advance button already leads to ready, so no second button for it may be in the
        // view.
        QVERIFY(!find("orderMarkReady"));
        // The icon buttons are found by "orderAction_" and the key that iconActions() gives.
        tap(find("orderAction_cancel"));
        QCOMPARE(cancel.size(), 1);
        tap(find("orderAction_kot"));
        QCOMPARE(kot.size(), 1);
        // The customer line has no action of its own, so a tap there counts as one on the body and
        // opens the details.
        tap(find("orderCustomer"));
        QCOMPARE(details.size(), 1);
        tap(find("orderCopyNumber"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("A-2"));
        QCOMPARE(details.size(), 1); // the copy button is no tap on the body
        // Checked once more at the end, since a handler can warn when it runs although the card
        // loaded without a word.
        QVERIFY(capturedQmlWarnings().isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class.
QTEST_MAIN(TestOrderCard)
#include "tst_order_card.moc"

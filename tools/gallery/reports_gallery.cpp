/*
 * Fills the open shift form, the close shift dialog, the reports page and the day-end list with
 * fixed figures for the pictures. Each call first deletes the states of the last scene and clears
 * their properties; a "Reports" scene then gets all four anew under one owner, whichever of them
 * it draws. Further words in the scene name change the typed amounts, the cash case or the page
 * shown. The states share the gallery register's controller, which is null if no register was
 * started.
 */
#include "reports_gallery.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>

#include "register_gallery.h"
#include "screens/reports/day_end_reports.h"
#include "screens/reports/pos_view_reports_page_state.h"
#include "screens/shift/pos_shift_forms.h"
#include "screens/shift/shift_dialogs.h"

namespace {

// Becomes null by itself when the object is deleted, so deleting it again before the next scene
// does no harm.
QPointer<QObject> owner;

PosShiftCloseSummary summary()
{
    PosShiftCloseSummary s;
    s.openingFloat = 100;
    s.ordersCount = 14;
    s.ordersTotal = 842.75;
    s.unpaidOrdersCount = 2;
    s.unpaidOrdersTotal = 36.5;
    s.tipsTotal = 18;
    s.cashFromSales = 312.4;
    s.changeGivenTotal = 47.6;
    s.expectedCash = 364.8;
    s.paymentMethods.insert(QStringLiteral("cash"), PosShiftPaymentMethodTotal{6, 312.4});
    s.paymentMethods.insert(QStringLiteral("card"), PosShiftPaymentMethodTotal{7, 478.35});
    s.paymentMethods.insert(QStringLiteral("upi"), PosShiftPaymentMethodTotal{1, 52});
    return s;
}

PosReportSlice slice(const char *label, double amount, std::optional<qint64> count = std::nullopt)
{
    PosReportSlice s;
    s.label = QString::fromUtf8(label);
    s.amount = amount;
    s.count = count;
    return s;
}

// Matches summary(): channels, order types and payment methods each add up to 842.75 over 14
// orders, and 842.75 / 14 gives the average of 60.20.
PosViewReportData report()
{
    PosViewReportData r;
    r.summary = {{"total_revenue", 842.75}, {"total_orders", 14},   {"average_order", 60.2},
                 {"total_tax", 40.13},      {"items_sold", 51},     {"total_discounts", 12.5},
                 {"total_tips", 18},        {"total_service_charge", 21}, {"total_extra_charges", 0}};
    r.channels = {slice("POS", 512.25, 9), slice("Online", 210.5, 3), slice("Kiosk", 120, 2)};
    r.orderTypes = {slice("Dine in", 460.75, 8), slice("Takeaway", 232, 4), slice("Delivery", 150, 2)};
    r.consolidated = {slice("Card", 478.35, 7), slice("Cash", 312.4, 6), slice("UPI", 52, 1)};
    r.items = {slice("Masala dosa", 168, 14), slice("Filter coffee", 96, 24), slice("Paneer tikka", 154, 7)};
    r.categories = {slice("Mains", 402.5, 20), slice("Drinks", 190, 31), slice("Desserts", 84, 8)};
    return r;
}

} // namespace

void prepareGalleryReports(QQmlEngine &engine, const QString &scene)
{
    // Deletes the states at once, as children of the owner, so none is left when another scene
    // takes the early return below.
    delete owner;
    QQmlContext *context = engine.rootContext();
    for (const char *name : {"shiftForm", "closeShift", "reportsPage", "dayEndList"})
        context->setContextProperty(QString::fromLatin1(name), nullptr);
    if (!scene.startsWith(QLatin1String("Reports")))
        return;
    registerShiftAndReportsQmlTypes();
    owner = new QObject();
    PosController *controller = galleryRegisterController();

    auto *form = new PosOpenShiftFormState(owner);
    form->setDialog(!scene.contains(QLatin1String("Overlay")));
    form->setController(controller);
    // A float typed with a decimal comma is said under the field, never read as 125.
    form->setAmountText(scene.contains(QLatin1String("Comma")) ? QStringLiteral("12,5") : QStringLiteral("150.00"));
    form->setNotesText(QStringLiteral("Counted with Priya"));
    context->setContextProperty(QStringLiteral("shiftForm"), form);

    auto *close = new PosCloseShiftDialogState(owner);
    close->setController(controller);
    // "Over" also holds a cash sale still queued offline and one the server
    // booked 1.78 above what was taken.
    const bool over = scene.contains(QLatin1String("Over"));
    // With 364.80 expected, 6.52 queued and 1.78 booked too high, the drawer should hold 369.54,
    // so 372.00 is 2.46 over. Without "Over", 350.00 is 14.80 short.
    close->showSummary(summary(), over ? PosUnsyncedCash{1, 6.52, {}, 1, -1.78} : PosUnsyncedCash{});
    close->setCountedText(over ? QStringLiteral("372.00") : QStringLiteral("350.00"));
    // A cash sale of 8.89 booked at another register while the count went on.
    if (scene.contains(QLatin1String("Moved"))) {
        // Rebuilds the figures from before that sale: 364.80 - 8.89 = 355.91 expected, and cash of
        // 303.51 from five payments, not six.
        PosShiftCloseSummary before = summary();
        before.cashFromSales -= 8.89;
        before.expectedCash -= 8.89;
        before.paymentMethods[QStringLiteral("cash")] = PosShiftPaymentMethodTotal{5, 303.51};
        // The count equals the earlier expected cash, so it was right before the sale and is 8.89
        // short after it. This replaces the text set above.
        close->setCountedText(QStringLiteral("355.91"));
        close->showFiguresMovedFrom(before);
    }
    context->setContextProperty(QStringLiteral("closeShift"), close);

    auto *page = new PosViewReportsPageState(owner);
    page->setController(controller);
    QList<PosDayRevenue> days;
    // The last day is the 842.75 of report(), so the chart and the totals agree.
    for (const double d : {412.0, 530.5, 388.0, 645.25, 702.0, 590.0, 842.75})
        days.append(PosDayRevenue{d});
    // The third value is an opaque ARGB colour. "Confirmed" has no orders, so the picture also
    // covers a status with a zero count.
    const QList<PosStatusCount> statuses{{"Pending", 2, 0xFFF5A524}, {"Confirmed", 0, 0xFF3B82F6},
                                         {"Preparing", 3, 0xFF8B5CF6}, {"Ready", 1, 0xFF22C55E},
                                         {"Delivered", 12, 0xFF14B8A6}, {"Cancelled", 1, 0xFFEF4444}};
    page->showPreview(scene.contains(QLatin1String("Sales")) ? PosViewReportsPageState::sales
                                                             : PosViewReportsPageState::overview,
                      report(), days, statuses);
    context->setContextProperty(QStringLiteral("reportsPage"), page);

    auto *list = new DayEndReportsState(owner);
    list->setMode(QStringLiteral("print"));
    context->setContextProperty(QStringLiteral("dayEndList"), list);
}
